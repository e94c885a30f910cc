/*
 * Maps a numeric log level to its printed name.
 */
#include "vesk/utils/LogLevel.hpp"

namespace vesk::utils {

const char* levelName(int level) {
    // The enum's underlying type is int, so casting any level is well defined; 0 or 6 matches no
    // case.
    switch (static_cast<LogLevel>(level)) {
    case LogLevel::DEBUG:
        return "DEBUG";
    case LogLevel::INFO:
        return "INFO";
    case LogLevel::WARN:
        return "WARN";
    case LogLevel::ERROR:
        return "ERROR";
    case LogLevel::FATAL:
        return "FATAL";
    }
    return "NONE";
}

} // namespace vesk::utils
