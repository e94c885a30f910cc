#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rk::ixo::io::detail {

// The bytes of a file to parse, and where its content begins and ends: past a UTF-8 byte-order
// mark and around surrounding whitespace. rkx:io:ReadFailed(path, reason) when it cannot be read,
// rkx:io:EmptyFile(path) when there is no content.
class DocumentText {
public:
    explicit DocumentText(const std::u16string& path);

    std::string_view bytes() const { return bytes_; }
    std::size_t begin() const { return begin_; }
    char first() const { return bytes_[begin_]; }
    // Whether an error at this offset is one of running out of text.
    bool endsAt(std::size_t offset) const { return offset + 1 >= end_; }

private:
    std::string bytes_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

} // namespace rk::ixo::io::detail
