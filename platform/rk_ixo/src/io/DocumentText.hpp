#pragma once

#include <string>

namespace rk::ixo::io::detail {

// The whole content of a file; rkx:io:ReadFailed(path, reason) when it cannot be read.
std::string readFile(const std::u16string& path);

} // namespace rk::ixo::io::detail
