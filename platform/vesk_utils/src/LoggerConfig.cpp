#include "vesk/utils/LoggerConfig.hpp"

#include "vesk/utils/LogArgNames.hpp"
#include "vesk/utils/LogLevel.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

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

// The pass this thread is in, writing one record to the outputs of a config.
struct Pass {
    const LoggerConfig* config;
    std::vector<std::pair<LogParameters, std::string>> records; // logged meanwhile, with their times
};
thread_local Pass* writing = nullptr;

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
    std::string time = generateTime();
    // An output that logs while it writes is on this thread, under the lock: its record waits for
    // the pass to end, so that no output sees a record begin inside another.
    if (writing != nullptr && writing->config == this) {
        writing->records.emplace_back(params, std::move(time));
        return;
    }
    writeRecord(params, time);
}

void LoggerConfig::writeRecord(const LogParameters& params, const std::string& time) {
    Pass pass{this, {}};
    FatalHandler fatalHandler;
    // An output that fails keeps no later one from the record, nor a fatal record from its handler,
    // nor the records logged meanwhile from theirs; the first failure reaches the caller once every
    // output has had its turn.
    std::exception_ptr failure;
    const auto keepFirstFailure = [&failure] {
        if (!failure) {
            failure = std::current_exception();
        }
    };
    {
        std::lock_guard lock(mutex_);
        Pass* const outer = std::exchange(writing, &pass);
        const struct Restore {
            Pass* outer;
            ~Restore() { writing = outer; }
        } restore{outer};
        std::optional<Args> args; // formed only once an output takes the record
        // By index, and only the outputs there when the pass began: an output may add or clear
        // outputs while it writes.
        const std::size_t count = outputs_.size();
        for (std::size_t i = 0; i < count && i < outputs_.size(); ++i) {
            try {
                const std::shared_ptr<LogOutput> output = outputs_[i].lock();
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
            } catch (...) {
                keepFirstFailure();
            }
        }
        if (params.level == static_cast<int>(LogLevel::FATAL)) {
            fatalHandler = fatalHandler_;
        }
    }
    if (fatalHandler) {
        fatalHandler(params);
    }
    for (const auto& [record, recordTime] : pass.records) {
        try {
            writeRecord(record, recordTime);
        } catch (...) {
            keepFirstFailure();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace vesk::utils
