#pragma once

#include "vesk/utils/LogOutput.hpp"
#include "vesk/utils/LogParameters.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::utils {

// The process-wide logging setup. Until initialize() there is none, and loggers write nothing.
class LoggerConfig {
public:
    using FatalHandler = std::function<void(const LogParameters&)>;

    static std::shared_ptr<LoggerConfig> get();
    static std::shared_ptr<LoggerConfig> initialize();
    // Drops the process-wide config; one still held elsewhere stops writing.
    static void shutdown();

    // Held weakly: an output that has been destroyed is skipped.
    void addOutput(std::weak_ptr<LogOutput> output);
    void clearOutputs();
    // Called for every FATAL record, after the lock is released, so it may log again.
    void setFatalHandler(FatalHandler handler);

    bool isInitialised() const { return initialised_; }

    // ISO-8601 UTC with milliseconds, e.g. 2024-05-01T12:34:56.789Z.
    std::string generateTime() const;

    void output(const LogParameters& params);

private:
    LoggerConfig() = default;
    void writeRecord(const LogParameters& params, const std::string& time);

    std::atomic<bool> initialised_{false};
    // Recursive: an output may add or clear outputs while it writes.
    std::recursive_mutex mutex_;
    std::vector<std::weak_ptr<LogOutput>> outputs_;
    FatalHandler fatalHandler_;
};

} // namespace vesk::utils
