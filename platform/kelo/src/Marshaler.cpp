/*
 * Turns host arrays into C++ strings and lists of strings, copying the text out of buffers that
 * the host allocates and that are freed here.
 */
#include <kelo/factory/Marshaler.hpp>
#include <kelo/factory/Strings.hpp>

namespace kelo::factory {

template <> std::u16string Marshaler<UnicodeStringPolicy>::FromM<std::u16string>(const evArray_tag* array) {
    return extractString(array);
}

namespace impl {

std::string utf8Of(const evArray_tag* array) {
    char* buffer = array == nullptr ? nullptr : evArrayToString_UTF8(array);
    if (buffer == nullptr)
        return {};
    std::string text(buffer);
    evFree(buffer);
    return text;
}

// Takes a string vector or a cell array of char arrays; null gives an empty list. A missing or
// non-char cell is reported with its index.
std::vector<std::u16string> textListOf(const evArray_tag* array) {
    if (array == nullptr)
        return {};
    if (isStringVector(array))
        return extractFromStringVector(array);
    if (!evIsCell(array))
        errorMustBeCellArray();
    const std::size_t n = evGetNumberOfElements(array);
    std::vector<std::u16string> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const evArray_tag* cell = evGetCell(array, i);
        if (cell == nullptr || !evIsChar(cell))
            errorMustBeString(i);
        char16_t* buffer = evArrayToString_UTF16(cell);
        // A cell without a buffer is left out, so the list can be shorter than n.
        if (buffer == nullptr)
            continue;
        out.emplace_back(buffer);
        evFreeEx(buffer);
    }
    return out;
}

} // namespace impl
} // namespace kelo::factory
