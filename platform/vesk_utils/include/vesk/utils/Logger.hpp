#pragma once

#include "vesk/utils/LoggerSettings.hpp"

#include <atomic>
#include <string>

namespace vesk::utils {

// A named source of records. Writes nothing while disabled or while no LoggerConfig is initialised.
class Logger {
public:
    Logger(std::string name, bool flag);

    const std::string& name() const { return settings_.name; }
    const LoggerSettings& settings() const { return settings_; }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    void log(const std::string& function, int line, int level, const std::string& message) const;

private:
    LoggerSettings settings_;
    std::atomic<bool> enabled_{true};
};

} // namespace vesk::utils
