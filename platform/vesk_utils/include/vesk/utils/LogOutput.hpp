#pragma once

#include "vesk/utils/LogParameters.hpp"

#include <string>

namespace vesk::utils {

// One destination for records. LoggerConfig calls begin(), then addArg() once per part, then write(),
// all under its lock, so an output may keep the record being built in plain members.
class LogOutput {
public:
    virtual ~LogOutput();

    virtual bool hasPassedFilters(const LogParameters& params) const;
    virtual bool matches(const LogParameters& params) const;

    virtual void begin() = 0;
    virtual void addArg(const std::string& name, const std::string& text) = 0;
    virtual void write() = 0;

    // 0 lets every record through.
    void setMinimumLevel(int level) { minimumLevel_ = level; }
    int minimumLevel() const { return minimumLevel_; }

private:
    int minimumLevel_ = 0;
};

} // namespace vesk::utils
