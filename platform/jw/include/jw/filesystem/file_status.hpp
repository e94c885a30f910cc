/*
 * Pairs the type of a path with its last write time, both given at construction and readable
 * afterwards without setters.
 */
#pragma once

#include "jw/filesystem/file_time.hpp"

namespace jw::filesystem {

enum class file_type { not_found, regular, directory, other };

class file_status {
public:
    file_status(file_type type, file_time lastWriteTime);

    file_type type() const { return type_; }
    const file_time& last_write_time() const { return lastWriteTime_; }

private:
    file_type type_;
    file_time lastWriteTime_;
};

} // namespace jw::filesystem
