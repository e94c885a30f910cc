/*
 * Hands records to the current LoggerConfig, using the logger's name as their domain.
 */
#include "vesk/utils/Logger.hpp"

#include "vesk/utils/LoggerConfig.hpp"

#include <utility>

namespace vesk::utils {

Logger::Logger(std::string name, bool flag) : settings_{std::move(name), flag} {}

void Logger::log(const std::string& function, int line, int level, const std::string& message) const {
    if (!isEnabled()) {
        return;
    }
    // This shared pointer keeps the config alive through output(), even if another thread calls
    // shutdown() meanwhile.
    const std::shared_ptr<LoggerConfig> config = LoggerConfig::get();
    if (!config) {
        return;
    }
    config->output(LogParameters{level, settings_.name, function, line, message, settings_});
}

} // namespace vesk::utils
