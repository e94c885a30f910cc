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

} // namespace

DocumentText::DocumentText(const std::u16string& path) {
    const std::string native = jw::i18n::to_string(path);
    Descriptor file{::open(native.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        fail(path, errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        fail(path, errno);
    if (S_ISDIR(st.st_mode))
        fail(path, EISDIR);
    std::string& content = bytes_;
    // Read to the end rather than trust the size, which a file that is being written changes.
    content.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 1 << 16);
    std::size_t used = 0;
    for (;;) {
        if (used == content.size())
            content.resize(content.size() * 2);
        const ssize_t n = ::read(file.fd, content.data() + used, content.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(path, errno);
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    content.resize(used);

    const std::string_view bom = "\xEF\xBB\xBF";
    begin_ = std::string_view(content).substr(0, 3) == bom ? 3 : 0;
    constexpr const char* kSpace = " \t\r\n";
    begin_ = content.find_first_not_of(kSpace, begin_);
    if (begin_ == std::string::npos)
        corvel::core::except::throwMessage(msg::EmptyFile(path));
    end_ = content.find_last_not_of(kSpace) + 1;
}

} // namespace rk::ixo::io::detail
