#pragma once

#include <string>

namespace vesk::utils {

// What a Logger was created with, passed along with each record so outputs can tell loggers apart.
struct LoggerSettings {
    std::string name;
    bool flag = false;
};

} // namespace vesk::utils
