#include "AtomicFile.hpp"

#include <rk/ixo/Uuid.hpp>
#include <rk/ixo/io/IoMessages.hpp>

#include <corvel/core/except/Exception.hpp>
#include <jw/i18n/convert.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rk::ixo::io::detail {
namespace {

std::string randomSuffix() {
    static constexpr char kDigits[] = "0123456789abcdef";
    const Uuid u = newRandomUuid();
    std::string s = ".tmp";
    for (std::size_t i = 0; i < 6; ++i) {
        s += kDigits[u.data[i] >> 4];
        s += kDigits[u.data[i] & 0xF];
    }
    return s;
}

// The file a path names, past the links on its way, so that the rename replaces that file and not
// a link to it. A link to no file names the file it would be.
std::string fileNamedBy(std::string path) {
    for (int links = 0; links < 40; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        if (target.front() == '/' || slash == std::string::npos)
            path = std::move(target);
        else
            path.replace(slash + 1, std::string::npos, target);
    }
    return path;
}

} // namespace

AtomicFile::AtomicFile(const std::u16string& path)
    : path_(path), target_(fileNamedBy(jw::i18n::to_string(path))) {
    // The system reads a path up to its first NUL: the file written would be another one.
    if (path.find(u'\0') != std::u16string::npos)
        fail("no file has a name with a NUL character", EINVAL);
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        fail("cannot replace it", EISDIR);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = target_ + randomSuffix();
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt == 8)) {
            const int error = errno;
            temporary_.clear();
            fail("cannot create a file beside it", error);
        }
    }
    // The new file keeps the permissions of the one it replaces.
    if (exists)
        (void)::fchmod(fd_, old.st_mode & 07777);
    buffer_.reserve(kChunk + kChunk / 4);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

void AtomicFile::fail(const std::string& what, int error) {
    corvel::core::except::throwMessage(msg::WriteFailed(path_, what + ": " + std::strerror(error)));
}

void AtomicFile::flush() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("writing failed", n < 0 ? errno : ENOSPC);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void AtomicFile::commit() {
    flush();
    // On disk before the rename, so that a crash cannot leave a renamed but empty file.
    if (::fsync(fd_) != 0)
        fail("writing failed", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        fail("writing failed", errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail("cannot replace it", errno);
    temporary_.clear();
}

} // namespace rk::ixo::io::detail
