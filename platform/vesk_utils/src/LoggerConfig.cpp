#include "vesk/utils/LoggerConfig.hpp"

#include "vesk/utils/LogArgNames.hpp"
#include "vesk/utils/LogLevel.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

namespace vesk::utils {
namespace {

struct Instance {
    std::mutex mutex;
    std::shared_ptr<LoggerConfig> config;
};

// Never destroyed, so code that logs while statics are torn down finds a valid (if empty) slot.
Instance& instance() {
    static Instance* const slot = new Instance();
    return *slot;
}

using Args = std::array<std::pair<std::string, std::string>, 6>;

Args formatArgs(const LogParameters& params, const std::string& time) {
    return Args{{{LEVEL_ARG_NAME, levelName(params.level)},
                 {DOMAIN_ARG_NAME, params.domain},
                 {FUNCTION_ARG_NAME, params.function},
                 {LINE_ARG_NAME, std::to_string(params.line)},
                 {TIME_ARG_NAME, time},
                 {MESSAGE_FMT_ARG_NAME, params.message}}};
}

} // namespace

std::shared_ptr<LoggerConfig> LoggerConfig::get() {
    Instance& slot = instance();
    std::lock_guard lock(slot.mutex);
    return slot.config;
}

std::shared_ptr<LoggerConfig> LoggerConfig::initialize() {
    Instance& slot = instance();
    std::lock_guard lock(slot.mutex);
    if (!slot.config) {
        slot.config.reset(new LoggerConfig());
        slot.config->initialised_ = true;
    }
    return slot.config;
}

void LoggerConfig::shutdown() {
    Instance& slot = instance();
    std::lock_guard lock(slot.mutex);
    if (slot.config) {
        slot.config->initialised_ = false;
        slot.config.reset();
    }
}

void LoggerConfig::addOutput(std::weak_ptr<LogOutput> output) {
    std::lock_guard lock(mutex_);
    outputs_.push_back(std::move(output));
}

void LoggerConfig::clearOutputs() {
    std::lock_guard lock(mutex_);
    outputs_.clear();
}

void LoggerConfig::setFatalHandler(FatalHandler handler) {
    std::lock_guard lock(mutex_);
    fatalHandler_ = std::move(handler);
}

std::string LoggerConfig::generateTime() const {
    using namespace std::chrono;
    const auto now = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss clock(now - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

void LoggerConfig::output(const LogParameters& params) {
    if (!isInitialised()) {
        return;
    }
    const std::string time = generateTime();
    FatalHandler fatalHandler;
    {
        std::lock_guard lock(mutex_);
        std::optional<Args> args; // formed only once an output takes the record
        for (const std::weak_ptr<LogOutput>& weak : outputs_) {
            const std::shared_ptr<LogOutput> output = weak.lock();
            if (!output || !output->hasPassedFilters(params) || !output->matches(params)) {
                continue;
            }
            if (!args) {
                args = formatArgs(params, time);
            }
            output->begin();
            for (const auto& [name, text] : *args) {
                output->addArg(name, text);
            }
            output->write();
        }
        if (params.level == static_cast<int>(LogLevel::FATAL)) {
            fatalHandler = fatalHandler_;
        }
    }
    if (fatalHandler) {
        fatalHandler(params);
    }
}

} // namespace vesk::utils
