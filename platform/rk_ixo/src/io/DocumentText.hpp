#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace rk::ixo::io::detail {

// The bytes of a file to parse, and where its content begins and ends: past a UTF-8 byte-order
// mark and around surrounding whitespace. rkx:io:ReadFailed(path, reason) when it cannot be read,
// rkx:io:EmptyFile(path) when there is no content.
class DocumentText {
public:
    explicit DocumentText(const std::u16string& path);

    std::string_view bytes() const { return {data_.get(), size_}; }
    // For a parser that works in place, which changes the bytes: one more than bytes(), a NUL that
    // the parser may overwrite with its terminator instead of the last byte of the text.
    char* changeableBytes() {
        changed_ = true;
        return data_.get();
    }
    // The bytes as the file has them, to count lines in for messages; read again once changed.
    std::string_view original() const;

    std::size_t begin() const { return begin_; }
    char first() const { return data_[begin_]; }
    // Whether an error at this offset is one of running out of text.
    bool endsAt(std::size_t offset) const { return offset + 1 >= end_; }

private:
    std::u16string path_;
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool changed_ = false;
    mutable std::string original_;
};

} // namespace rk::ixo::io::detail
