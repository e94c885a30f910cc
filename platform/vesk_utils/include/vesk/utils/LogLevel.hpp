#pragma once

namespace vesk::utils {

enum class LogLevel : int { DEBUG = 1, INFO = 2, WARN = 3, ERROR = 4, FATAL = 5 };

// "DEBUG" .. "FATAL"; "NONE" for any value outside the enum, so a stray level still prints.
const char* levelName(int level);

} // namespace vesk::utils
