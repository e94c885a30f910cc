/*
 * Queries and changes files through std::filesystem, translating paths, types and times on the
 * way. The error_code overloads report a failure as a code, which status, create_directory and
 * rename turn into a filesystem_error, while set_last_write_time answers false. Times cross as
 * microseconds since 1970, shifted by the file clock's offset. extract_parent_path works on the
 * text alone and never reads the disk.
 */
#include "jw/filesystem/operations.hpp"

#include <chrono>
#include <system_error>

namespace jw::filesystem {
namespace {

namespace stdfs = std::filesystem;
using std::chrono::microseconds;

// Where the file clock's epoch lies after 1970, in microseconds. Converting through this offset in
// microseconds keeps times outside the system clock's nanosecond range from overflowing.
microseconds fileEpochOffset() {
    return std::chrono::floor<microseconds>(
        std::chrono::file_clock::to_sys(stdfs::file_time_type{}).time_since_epoch());
}

// Sub-microsecond parts are floored, so the result never lies after the real time.
std::int64_t toMicros(stdfs::file_time_type time) {
    return (std::chrono::floor<microseconds>(time.time_since_epoch()) + fileEpochOffset()).count();
}

// The system reads a path up to its first NUL: a path holding one would name another file.
bool holdsNul(const basic_path& file) {
    return file.u16string().find(u'\0') != std::u16string::npos;
}

file_status missing() {
    return file_status(file_type::not_found, file_time::neg_infinity());
}

// not_found never gets here from status, which returns earlier for it; devices, sockets and
// undetermined types become other.
file_type typeOf(stdfs::file_type type) {
    switch (type) {
    case stdfs::file_type::regular:
        return file_type::regular;
    case stdfs::file_type::directory:
        return file_type::directory;
    default:
        return file_type::other;
    }
}

} // namespace

file_status status(const basic_path& file) {
    if (holdsNul(file))
        return missing();
    const stdfs::path native = file.std_path();
    std::error_code error;
    const stdfs::file_status found = stdfs::status(native, error);
    // Tested before error, because a missing file may set the code as well and would then throw
    // instead of being reported as not_found.
    if (found.type() == stdfs::file_type::not_found) {
        return missing();
    }
    if (error) {
        throw filesystem_error("status", file, error);
    }
    const stdfs::file_time_type written = stdfs::last_write_time(native, error);
    if (error == std::errc::no_such_file_or_directory) {
        return missing(); // removed since it was looked at
    }
    if (error) {
        throw filesystem_error("last_write_time", file, error);
    }
    return file_status(typeOf(found.type()), file_time::from_micros(toMicros(written)));
}

// Throws where status throws, so a file whose type or time cannot be read gives an exception, not
// false.
bool exists(const basic_path& file) {
    return status(file).type() != file_type::not_found;
}

void create_directory(const basic_path& file) {
    if (holdsNul(file))
        throw filesystem_error("create_directory", file, std::make_error_code(std::errc::invalid_argument));
    std::error_code error;
    // A directory that is already there sets no error, so repeating the call is harmless.
    stdfs::create_directory(file.std_path(), error);
    if (error) {
        throw filesystem_error("create_directory", file, error);
    }
}

void rename(const basic_path& from, const basic_path& to) {
    if (holdsNul(from) || holdsNul(to))
        throw filesystem_error("rename", from, std::make_error_code(std::errc::invalid_argument), to);
    std::error_code error;
    stdfs::rename(from.std_path(), to.std_path(), error);
    if (error) {
        throw filesystem_error("rename", from, error, to);
    }
}

bool set_last_write_time(const basic_path& file, const file_time& time) {
    if (time.kind() != file_time::kind_type::finite) {
        return false;
    }
    using duration = stdfs::file_time_type::duration;
    const microseconds offset = fileEpochOffset();
    // Both limits round inwards, so converting back to clock ticks cannot overflow. With 64-bit
    // nanosecond ticks the minimum, -9223372036854775808, becomes -9223372036854775 microseconds;
    // one microsecond lower would not fit.
    const microseconds lowest = std::chrono::ceil<microseconds>(duration::min()) + offset;
    const microseconds highest = std::chrono::floor<microseconds>(duration::max()) + offset;
    const microseconds wanted(time.micros_since_epoch());
    if (wanted < lowest || wanted > highest) {
        return false;
    }
    const stdfs::file_time_type fileTime(std::chrono::duration_cast<duration>(wanted - offset));
    std::error_code error;
    stdfs::last_write_time(file.std_path(), fileTime, error);
    return !error;
}

namespace detail {

// Trailing and repeated separators are skipped: "/a/b//" gives "/a" and "a//b" gives "a". A single
// name such as "a" has an empty parent. The root is its own parent, so a loop walking upwards must
// stop there.
basic_path extract_parent_path(const basic_path& path) {
    const std::u16string& text = path.u16string();
    const auto lastNonSeparator = text.find_last_not_of(u'/');
    if (lastNonSeparator == std::u16string::npos) {
        return text.empty() ? basic_path() : basic_path(u"/");
    }
    const auto separator = text.rfind(u'/', lastNonSeparator);
    if (separator == std::u16string::npos) {
        return basic_path();
    }
    const auto parentEnd = text.find_last_not_of(u'/', separator);
    // Nothing but separators precedes the last name, as in "/a", so the parent is the root.
    if (parentEnd == std::u16string::npos) {
        return basic_path(u"/");
    }
    return basic_path(text.substr(0, parentEnd + 1));
}

} // namespace detail

} // namespace jw::filesystem
