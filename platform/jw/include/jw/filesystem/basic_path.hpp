#pragma once

#include <filesystem>
#include <string>

namespace jw::filesystem {

// A path whose text is UTF-16. On Linux the native form is the text as given, so nothing is rewritten.
class basic_path {
public:
    basic_path() = default;
    explicit basic_path(std::u16string text);

    const std::u16string& u16string() const { return text_; }
    std::string native() const;
    std::filesystem::path std_path() const;
    bool empty() const { return text_.empty(); }

    // Appends plain text, e.g. to form "<path>.old"; no separator is inserted.
    basic_path operator+(const std::u16string& suffix) const;

    bool operator==(const basic_path&) const = default;

private:
    std::u16string text_;
};

using path = basic_path;

} // namespace jw::filesystem
