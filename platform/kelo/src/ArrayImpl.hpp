#pragma once

#include <kelo/Interned.hpp>
#include <kelo/KOBInterface.hpp>
#include <kelo/evArray.hpp>

#include <cstddef>
#include <string>
#include <vector>

// One host value. Which members hold data depends on the class id.
struct evArray_tag {
    evClassID classId = evUNKNOWN_CLASS;
    std::size_t dims[2] = {0, 0};
    // Numeric and logical data, column-major; imag only for complex arrays.
    std::vector<unsigned char> real;
    std::vector<unsigned char> imag;
    bool complex = false;
    // Char arrays: one row of text.
    std::u16string chars;
    std::vector<std::u16string> strings;
    // Owned; null is a missing cell.
    std::vector<evArray_tag*> cells;
    // Class-system values: object arrays hold interfaces (null is a hole), enumeration values
    // hold their int32 codes in `underlying`.
    std::vector<kelo::KOBInterfacePtr> objects;
    kelo::KOBInternedBase objectClass;
    evArray_tag* underlying = nullptr;

    evArray_tag() = default;
    evArray_tag(const evArray_tag&) = delete;
    evArray_tag& operator=(const evArray_tag&) = delete;
    ~evArray_tag();

    std::size_t count() const noexcept { return dims[0] * dims[1]; }
};

namespace kelo::internal {

std::size_t elementSize(evClassID classId);
std::string toUtf8(const std::u16string& text);
std::u16string toUtf16(const std::string& text);

} // namespace kelo::internal
