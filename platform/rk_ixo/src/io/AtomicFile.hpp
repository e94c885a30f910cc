#pragma once

#include <string>

namespace rk::ixo::io::detail {

// Writes a file under a temporary name beside the target and renames it into place on commit, so
// that the target is either the old file or the whole new one. Without a commit the temporary
// file goes. Failures raise rkx:io:WriteFailed(path, reason).
class AtomicFile {
public:
    explicit AtomicFile(const std::u16string& path);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // What is still to be written; callers append to it.
    std::string& buffer() { return buffer_; }
    // Writes the buffer out once it has grown past a chunk.
    void flushIfFull() {
        if (buffer_.size() >= kChunk)
            flush();
    }
    void commit();

private:
    static constexpr std::size_t kChunk = 1 << 20;
    [[noreturn]] void fail(const std::string& what, int error);
    void flush();

    std::u16string path_;
    std::string target_;
    std::string temporary_;
    std::string buffer_;
    int fd_ = -1;
};

} // namespace rk::ixo::io::detail
