#pragma once

#include <cstddef>
#include <string>

namespace rk::ixo::io::detail {

// A file to parse, read piece by piece so that a load never holds the whole text, and where its
// content begins: past a UTF-8 byte-order mark and leading whitespace. rkx:io:ReadFailed(path,
// reason) when it cannot be read, rkx:io:EmptyFile(path) when there is no content.
class DocumentText {
public:
    explicit DocumentText(const std::u16string& path);
    ~DocumentText();
    DocumentText(const DocumentText&) = delete;
    DocumentText& operator=(const DocumentText&) = delete;

    // The next bytes of the file, from its first one on, at most `size` of them; 0 at the end.
    std::size_t read(char* into, std::size_t size);

    std::size_t begin() const { return begin_; }
    char first() const { return first_; }

    // For messages, which read the file again: "line L column C" of a byte offset, empty when the
    // file does not reach it (any more).
    std::string position(std::size_t offset) const;
    // Whether an error at this offset is one of running out of text: nothing but whitespace after it.
    bool endsAt(std::size_t offset) const;

private:
    std::u16string path_;
    int fd_ = -1;
    // The first piece, read to find the content's beginning and handed out first.
    std::string head_;
    std::size_t handed_ = 0;
    std::size_t begin_ = 0;
    char first_ = 0;
    mutable std::size_t end_ = 0;
};

} // namespace rk::ixo::io::detail
