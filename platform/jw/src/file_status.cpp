/*
 * Pairs a file's type with its last write time, unchanged.
 */
#include "jw/filesystem/file_status.hpp"

namespace jw::filesystem {

file_status::file_status(file_type type, file_time lastWriteTime)
    : type_(type), lastWriteTime_(lastWriteTime) {}

} // namespace jw::filesystem
