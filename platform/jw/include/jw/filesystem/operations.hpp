#pragma once

#include "jw/filesystem/basic_path.hpp"
#include "jw/filesystem/file_status.hpp"
#include "jw/filesystem/file_time.hpp"
#include "jw/filesystem/filesystem_error.hpp"

namespace jw::filesystem {

// A missing path is not an error: it reports not_found with a neg_infinity time, so a file that is not
// there never counts as the latest one. Any other failure throws filesystem_error.
file_status status(const basic_path& path);
bool exists(const basic_path& path);

// Creates one level; the parent must exist. An existing directory is accepted.
void create_directory(const basic_path& path);

// A plain rename: an existing target is replaced as the OS does, so callers check it first.
void rename(const basic_path& from, const basic_path& to);

// Returns false when the time is special, out of the file clock's range, or the OS refuses.
bool set_last_write_time(const basic_path& path, const file_time& time);

namespace detail {
// The directory part: "a/b" for "a/b/c", "/" for "/x", "" for "x". Trailing separators are not a
// level, so "a/b/" gives "a".
basic_path extract_parent_path(const basic_path& path);
} // namespace detail

} // namespace jw::filesystem
