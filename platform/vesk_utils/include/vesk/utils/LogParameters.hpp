/*
 * Carries one log record from Logger::log() to the outputs' filters and the fatal handler.
 */
#pragma once

#include "vesk/utils/LoggerSettings.hpp"

#include <string>

namespace vesk::utils {

struct LogParameters {
    int level = 0;
    std::string domain;
    std::string function;
    int line = 0;
    std::string message;
    LoggerSettings settings;
};

} // namespace vesk::utils
