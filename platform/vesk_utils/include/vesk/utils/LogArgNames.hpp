#pragma once

namespace vesk::utils {

// The names under which LoggerConfig hands each record's parts to an output, in this order.
inline constexpr const char* LEVEL_ARG_NAME = "level";
inline constexpr const char* DOMAIN_ARG_NAME = "domain";
inline constexpr const char* FUNCTION_ARG_NAME = "function";
inline constexpr const char* LINE_ARG_NAME = "line";
inline constexpr const char* TIME_ARG_NAME = "time";
inline constexpr const char* MESSAGE_FMT_ARG_NAME = "message";

} // namespace vesk::utils
