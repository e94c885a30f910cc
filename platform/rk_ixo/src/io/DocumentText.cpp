/*
 * Opens a file, finds where its content starts and hands its bytes out piece by piece. The
 * constructor reads up to 64 KiB into head_, skips a byte-order mark and whitespace, and moves the
 * descriptor back to just behind head_ if it had to look further. read() hands out head_ first and
 * then goes to the descriptor, so bytes come in file order, the skipped ones included. position()
 * and endsAt() open the file anew and leave that reading undisturbed.
 */
#include "DocumentText.hpp"

#include <rk/ixo/io/IoMessages.hpp>

#include <corvel/core/except/Exception.hpp>
#include <jw/i18n/convert.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace rk::ixo::io::detail {
namespace {

constexpr std::size_t kPiece = 1 << 16;
constexpr const char* kSpace = " \t\r\n";

[[noreturn]] void fail(const std::u16string& path, int error) {
    corvel::core::except::throwMessage(msg::ReadFailed(path, std::string(std::strerror(error))));
}

int open(const std::u16string& path) {
    // The system reads a path up to its first NUL: the file read would be another one.
    if (path.find(u'\0') != std::u16string::npos)
        fail(path, ENOENT);
    const std::string native = jw::i18n::to_string(path);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // Taken before close(), which may overwrite errno.
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        fail(path, error);
    }
    return fd;
}

// Reads to the end rather than trusting the size, which a file that is being written changes.
std::size_t readSome(const std::u16string& path, int fd, char* into, std::size_t size) {
    // A read that a signal interrupts is tried again. The count may be less than size before the
    // end of the file; 0 alone means the end.
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            fail(path, errno);
    }
}

// Hands the file's pieces to `take` from the start, until it returns false; false when the file
// cannot be read again.
bool readAgain(const std::u16string& path, const std::function<bool(std::string_view, std::size_t)>& take) {
    try {
        const int fd = open(path);
        const std::unique_ptr<int, void (*)(int*)> closing(new int(fd), [](int* f) {
            ::close(*f);
            delete f;
        });
        const std::unique_ptr<char[]> piece(new char[kPiece]);
        for (std::size_t at = 0;;) {
            const std::size_t n = readSome(path, fd, piece.get(), kPiece);
            if (n == 0 || !take({piece.get(), n}, at))
                return true;
            at += n;
        }
    } catch (const std::exception&) {
        // Gone since: the message says where by element alone.
        return false;
    }
}

} // namespace

DocumentText::DocumentText(const std::u16string& path) : path_(path), fd_(open(path)) {
    try {
        head_.resize(kPiece);
        head_.resize(readSome(path_, fd_, head_.data(), kPiece));
        // With a mark, two newlines and then a brace, begin_ goes from 3 to 5 and first_ is the
        // brace. It is npos when the piece is empty or all whitespace.
        begin_ = std::string_view(head_).substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
        begin_ = head_.find_first_not_of(kSpace, begin_);
        if (begin_ != std::string::npos) {
            first_ = head_[begin_];
            return;
        }
        // Whitespace past the first piece: looked through, then the reading goes on after the piece.
        std::unique_ptr<char[]> piece(new char[kPiece]);
        for (std::size_t at = head_.size();;) {
            const std::size_t n = readSome(path_, fd_, piece.get(), kPiece);
            if (n == 0)
                corvel::core::except::throwMessage(msg::EmptyFile(path));
            const std::string_view s(piece.get(), n);
            if (const std::size_t i = s.find_first_not_of(kSpace); i != std::string_view::npos) {
                begin_ = at + i;
                first_ = s[i];
                break;
            }
            at += n;
        }
        // The search moved the descriptor past head_, but read() continues from it once head_ is
        // handed out.
        if (::lseek(fd_, static_cast<off_t>(head_.size()), SEEK_SET) < 0)
            fail(path_, errno);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

DocumentText::~DocumentText() {
    ::close(fd_);
}

std::size_t DocumentText::read(char* into, std::size_t size) {
    if (handed_ < head_.size()) {
        const std::size_t n = std::min(size, head_.size() - handed_);
        std::memcpy(into, head_.data() + handed_, n);
        handed_ += n;
        if (handed_ == head_.size()) {
            // Swapping frees the piece's memory, which clear() would keep. With head_ empty and
            // handed_ at 0, later calls go to the descriptor.
            std::string().swap(head_);
            handed_ = 0;
        }
        return n;
    }
    return readSome(path_, fd_, into, size);
}

std::string DocumentText::position(std::size_t offset) const {
    std::size_t lines = 0, lineStart = 0, size = 0;
    const bool read = readAgain(path_, [&](std::string_view piece, std::size_t at) {
        const std::string_view before =
            piece.substr(0, std::min(piece.size(), offset - std::min(offset, at)));
        for (std::size_t i = before.find('\n'); i != std::string_view::npos; i = before.find('\n', i + 1)) {
            ++lines;
            lineStart = at + i + 1;
        }
        size = at + piece.size();
        return size < offset;
    });
    if (!read || offset > size)
        return {};
    return "line " + std::to_string(lines + 1) + " column " + std::to_string(offset - lineStart + 1);
}

bool DocumentText::endsAt(std::size_t offset) const {
    // end_ is the offset just past the last byte that is not whitespace, kept after the first
    // call; 0 means not looked for yet. With content up to byte 9 it is 10, so offset 9 is at the
    // end and 8 is not.
    if (end_ == 0)
        readAgain(path_, [&](std::string_view piece, std::size_t at) {
            if (const std::size_t i = piece.find_last_not_of(kSpace); i != std::string_view::npos)
                end_ = at + i + 1;
            return true;
        });
    return offset + 1 >= end_;
}

} // namespace rk::ixo::io::detail
