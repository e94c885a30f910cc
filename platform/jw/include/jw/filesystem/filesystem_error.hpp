/*
 * Carries a failed file operation as an exception, with readable text for people and the paths and
 * error code for handlers.
 */
#pragma once

#include "jw/filesystem/basic_path.hpp"

#include <stdexcept>
#include <string>
#include <system_error>

namespace jw::filesystem {

// what() reads: <operation> "<path>"[ to "<target>"]: <system error text>
class filesystem_error : public std::runtime_error {
public:
    // Leave the target out for operations on a single path; it is then empty.
    filesystem_error(const std::string& operation, const basic_path& file, std::error_code code,
                     const basic_path& target = basic_path());

    const basic_path& path() const { return path_; }
    const basic_path& target() const { return target_; }
    std::error_code code() const { return code_; }

private:
    basic_path path_;
    basic_path target_;
    std::error_code code_;
};

} // namespace jw::filesystem
