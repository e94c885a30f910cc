#include "DocumentText.hpp"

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

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

[[noreturn]] void fail(const std::u16string& path, int error) {
    corvel::core::except::throwMessage(msg::ReadFailed(path, std::string(std::strerror(error))));
}

// Reads to the end rather than trusting the size, which a file that is being written changes. The
// buffer is left uninitialised: filling it first would cost as much as the read.
std::unique_ptr<char[]> readAll(const std::u16string& path, std::size_t& size) {
    const std::string native = jw::i18n::to_string(path);
    Descriptor file{::open(native.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        fail(path, errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        fail(path, errno);
    if (S_ISDIR(st.st_mode))
        fail(path, EISDIR);
    std::size_t capacity = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 2 : 1 << 16;
    std::unique_ptr<char[]> data(new char[capacity]);
    size = 0;
    for (;;) {
        // Always room for a NUL after the text.
        if (size + 1 == capacity) {
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
            capacity *= 2;
        }
        const ssize_t n = ::read(file.fd, data.get() + size, capacity - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(path, errno);
        if (n == 0) {
            data[size] = '\0';
            return data;
        }
        size += static_cast<std::size_t>(n);
    }
}

} // namespace

DocumentText::DocumentText(const std::u16string& path) : path_(path) {
    data_ = readAll(path, size_);
    const std::string_view text = bytes();
    begin_ = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    constexpr const char* kSpace = " \t\r\n";
    begin_ = text.find_first_not_of(kSpace, begin_);
    if (begin_ == std::string_view::npos)
        corvel::core::except::throwMessage(msg::EmptyFile(path));
    end_ = text.find_last_not_of(kSpace) + 1;
}

std::string_view DocumentText::original() const {
    if (!changed_)
        return bytes();
    if (original_.empty()) {
        try {
            std::size_t size = 0;
            const std::unique_ptr<char[]> again = readAll(path_, size);
            original_.assign(again.get(), size);
        } catch (const std::exception&) {
            // Gone since: the message says where by element alone.
        }
    }
    return original_;
}

} // namespace rk::ixo::io::detail
