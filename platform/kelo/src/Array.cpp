/*
 * Implements the host's array values: creating, querying, copying and destroying them, and turning
 * their text into C buffers. An array's class id decides which storage holds its elements: raw
 * bytes for numbers and logicals, UTF-16 text for char, a list of strings, or owned pointers to
 * further arrays for cells. The create functions return a heap array that the caller owns until it
 * goes to evDestroyArray or is handed to a cell by evSetCell. Text is held as UTF-16 and converted
 * from or to UTF-8 at the edges. Queries tolerate a null array, while a bad class id or index on
 * creating or setting raises HostError.
 */
#include "ArrayImpl.hpp"

#include <kelo/HostError.hpp>
#include <kelo/KOBClass.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Cells and the underlying array are owned, so deletion recurses through nested arrays. An array
// may therefore sit in one cell of one parent at a time. Unset cells are null, which delete
// ignores.
evArray_tag::~evArray_tag() {
    for (evArray_tag* cell : cells)
        delete cell;
    delete underlying;
}

namespace kelo::internal {

// Zero doubles as the answer "not stored as raw bytes", which creation, evIsNumeric, evGetData and
// evGetScalar rely on. A class added here also needs its own case in evGetScalar, whose default
// reads eight bytes as a double.
std::size_t elementSize(evClassID classId) {
    switch (classId) {
    case evLOGICAL_CLASS:
        return 1;
    case evINT32_CLASS:
        return 4;
    case evDOUBLE_CLASS:
    case evINT64_CLASS:
    case evUINT64_CLASS:
        return 8;
    default:
        return 0;
    }
}

std::string toUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bound on i + 1 is tested before the next unit is read, so a high surrogate at the
        // end of the text falls through to the replacement. Example: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Decodes by lead byte: its high bits give the number of continuation bytes, its low bits the
// first part of the code point. Malformed input does not fail; it yields U+FFFD and decoding
// resumes one byte further on.
std::u16string toUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        std::size_t extra = 0;
        char32_t c = b;
        if (b < 0x80) {
            extra = 0;
        } else if ((b >> 5) == 0x6) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b >> 4) == 0xE) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b >> 3) == 0x1E) {
            extra = 3;
            c = b & 0x07;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up, cannot start a sequence.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Settled before the loop so that s[i + k] stays inside the text. Example: the two bytes
        // E2 82 have extra = 2 and 0 + 2 >= 2, so E2 is replaced, and then 82, now a stray
        // continuation, is replaced as well.
        bool bad = i + extra >= n; // a sequence cut short
        for (std::size_t k = 1; !bad && k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                bad = true;
            else
                c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (bad) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        i += extra + 1;
        // Beyond 16 bits a surrogate pair is needed. Example: 0x1F600 less 0x10000 is 0xF600,
        // whose upper bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

} // namespace kelo::internal

namespace {

using kelo::internal::elementSize;

// Empty text becomes 0 by 0, other text a single row. The width counts UTF-16 units, so a
// character stored as a surrogate pair counts twice. The size must be read before the text is
// moved away.
evArray_tag* makeText(std::u16string text) {
    auto* a = new evArray_tag;
    a->classId = evCHAR_CLASS;
    a->dims[0] = text.empty() ? 0 : 1;
    a->dims[1] = text.size();
    a->chars = std::move(text);
    return a;
}

// Guards textOf, which takes the front of the string list and so needs exactly one element there.
bool isText(const evArray_tag* a) {
    return a != nullptr && (a->classId == evCHAR_CLASS || (a->classId == evSTRING_CLASS && a->count() == 1));
}

std::u16string textOf(const evArray_tag* a) {
    return a->classId == evCHAR_CLASS ? a->chars : a->strings.front();
}

const char* builtinName(evClassID id) {
    switch (id) {
    case evCELL_CLASS:
        return "cell";
    case evLOGICAL_CLASS:
        return "logical";
    case evCHAR_CLASS:
        return "char";
    case evDOUBLE_CLASS:
        return "double";
    case evINT32_CLASS:
        return "int32";
    case evINT64_CLASS:
        return "int64";
    case evUINT64_CLASS:
        return "uint64";
    case evSTRING_CLASS:
        return "string";
    default:
        return "unknown";
    }
}

// Deep copy: nested cells and the underlying array are duplicated recursively, so that both arrays
// can be destroyed independently. The fields are copied by hand, and one added to the struct is
// lost on duplication unless it is added here too.
evArray_tag* copyOf(const evArray_tag* a) {
    auto* c = new evArray_tag;
    c->classId = a->classId;
    c->dims[0] = a->dims[0];
    c->dims[1] = a->dims[1];
    c->real = a->real;
    c->imag = a->imag;
    c->complex = a->complex;
    c->chars = a->chars;
    c->strings = a->strings;
    c->objects = a->objects;
    c->objectClass = a->objectClass;
    c->cells.reserve(a->cells.size());
    for (const evArray_tag* cell : a->cells)
        c->cells.push_back(cell == nullptr ? nullptr : copyOf(cell));
    c->underlying = a->underlying == nullptr ? nullptr : copyOf(a->underlying);
    return c;
}

} // namespace

// The class is checked before anything is allocated. Elements start at zero; a 2 by 3 int32 matrix
// gets 2 * 3 * 4 = 24 bytes.
evArray_tag* evCreateNumericMatrix(std::size_t rows, std::size_t cols, evClassID classId,
                                   evComplexity complexity) {
    const std::size_t size = elementSize(classId);
    if (size == 0)
        throw kelo::HostError("kelo:badClassId", "No numeric class with id " + std::to_string(classId) + ".");
    auto* a = new evArray_tag;
    a->classId = classId;
    a->dims[0] = rows;
    a->dims[1] = cols;
    a->real.assign(rows * cols * size, 0);
    // Logicals have no imaginary part, so a request for a complex one quietly gives a real array.
    a->complex = complexity == evCOMPLEX && classId != evLOGICAL_CLASS;
    if (a->complex)
        a->imag.assign(rows * cols * size, 0);
    return a;
}

evArray_tag* evCreateDoubleScalar(double value) {
    evArray_tag* a = evCreateNumericMatrix(1, 1, evDOUBLE_CLASS, evREAL);
    std::memcpy(a->real.data(), &value, sizeof value);
    return a;
}

evArray_tag* evCreateLogicalScalar(bool value) {
    evArray_tag* a = evCreateNumericMatrix(1, 1, evLOGICAL_CLASS, evREAL);
    a->real[0] = value ? 1 : 0;
    return a;
}

// The text is copied up to its first NUL; null gives an empty char array.
evArray_tag* evCreateString_UTF16(const char16_t* text) {
    return makeText(text == nullptr ? std::u16string() : std::u16string(text));
}

evArray_tag* evCreateString(const char* utf8) {
    return makeText(utf8 == nullptr ? std::u16string() : kelo::internal::toUtf16(utf8));
}

evArray_tag* evCreateStringArray(std::size_t rows, std::size_t cols) {
    auto* a = new evArray_tag;
    a->classId = evSTRING_CLASS;
    a->dims[0] = rows;
    a->dims[1] = cols;
    a->strings.resize(rows * cols);
    return a;
}

// The index is linear and zero-based. The text is copied, and null stores an empty string.
void evSetString_UTF16(evArray_tag* strings, std::size_t index, const char16_t* text) {
    if (strings == nullptr || strings->classId != evSTRING_CLASS || index >= strings->count())
        throw kelo::HostError("kelo:badIndex",
                              "Index " + std::to_string(index) + " is outside the string array.");
    strings->strings[index] = text == nullptr ? std::u16string() : std::u16string(text);
}

// The pointer belongs to the array and holds until that element is set again or the array is
// destroyed. Unlike the setter, a bad index gives null instead of an error.
const char16_t* evGetString_UTF16(const evArray_tag* strings, std::size_t index) {
    if (strings == nullptr || strings->classId != evSTRING_CLASS || index >= strings->count())
        return nullptr;
    return strings->strings[index].c_str();
}

evArray_tag* evCreateCellMatrix(std::size_t rows, std::size_t cols) {
    auto* a = new evArray_tag;
    a->classId = evCELL_CLASS;
    a->dims[0] = rows;
    a->dims[1] = cols;
    a->cells.assign(rows * cols, nullptr);
    return a;
}

// Takes ownership of the value even on failure, which is why it is deleted before the throw; the
// caller must not free it either way.
void evSetCell(evArray_tag* cells, std::size_t index, evArray_tag* value) {
    if (cells == nullptr || cells->classId != evCELL_CLASS || index >= cells->count()) {
        delete value;
        throw kelo::HostError("kelo:badIndex",
                              "Index " + std::to_string(index) + " is outside the cell array.");
    }
    // The previous content dies here, along with pointers to it obtained from evGetCell. The new
    // value must therefore not be the array already in this cell.
    delete cells->cells[index];
    cells->cells[index] = value;
}

// The result is still owned by the cell array and must not be destroyed by the caller. Null means
// a bad index, another class or a cell not yet set.
evArray_tag* evGetCell(const evArray_tag* cells, std::size_t index) {
    if (cells == nullptr || cells->classId != evCELL_CLASS || index >= cells->count())
        return nullptr;
    return cells->cells[index];
}

evArray_tag* evDuplicateArray(const evArray_tag* array) {
    return array == nullptr ? nullptr : copyOf(array);
}

void evDestroyArray(evArray_tag* array) {
    delete array;
}

evClassID evGetClassID(const evArray_tag* array) {
    return array == nullptr ? evUNKNOWN_CLASS : array->classId;
}

const char* evGetClassName(const evArray_tag* array) {
    if (array == nullptr)
        return "unknown";
    if (array->classId == evKELO_CLASS)
        return array->objectClass.c_str();
    return builtinName(array->classId);
}

// Built-in classes match by exact name. For host objects the class is looked up by name and base
// classes match too; a class that is not found matches nothing.
bool evIsClass(const evArray_tag* array, const char* className) {
    if (array == nullptr || className == nullptr)
        return false;
    if (array->classId != evKELO_CLASS)
        return std::strcmp(builtinName(array->classId), className) == 0;
    const kelo::KOBClass* cls = kelo::KOBClass::getClass(array->objectClass);
    return cls != nullptr && cls->isSameOrDerivedFrom(kelo::internal::makeInterned(className));
}

std::size_t evGetNumberOfDimensions(const evArray_tag*) {
    return 2;
}
const std::size_t* evGetDimensions(const evArray_tag* array) {
    return array == nullptr ? nullptr : array->dims;
}
std::size_t evGetM(const evArray_tag* array) {
    return array == nullptr ? 0 : array->dims[0];
}
std::size_t evGetN(const evArray_tag* array) {
    return array == nullptr ? 0 : array->dims[1];
}
std::size_t evGetNumberOfElements(const evArray_tag* array) {
    return array == nullptr ? 0 : array->count();
}
bool evIsEmpty(const evArray_tag* array) {
    return evGetNumberOfElements(array) == 0;
}
bool evIsCell(const evArray_tag* array) {
    return array != nullptr && array->classId == evCELL_CLASS;
}
bool evIsChar(const evArray_tag* array) {
    return array != nullptr && array->classId == evCHAR_CLASS;
}
bool evIsLogical(const evArray_tag* array) {
    return array != nullptr && array->classId == evLOGICAL_CLASS;
}
// Logicals have raw storage as well, so they must be excluded by name.
bool evIsNumeric(const evArray_tag* array) {
    return array != nullptr && array->classId != evLOGICAL_CLASS && elementSize(array->classId) != 0;
}
bool evIsComplex(const evArray_tag* array) {
    return array != nullptr && array->complex;
}

// Points at the real part inside the array; text, cells and objects give null.
void* evGetData(evArray_tag* array) {
    return array == nullptr || elementSize(array->classId) == 0 ? nullptr : array->real.data();
}
const void* evGetData(const evArray_tag* array) {
    return array == nullptr || elementSize(array->classId) == 0 ? nullptr : array->real.data();
}

// Reads the real part of the first element. Zero also stands for an empty or non-numeric array, so
// callers that must tell these apart have to check first. 64-bit integers beyond 2^53 may be
// rounded: 9007199254740993 comes back as 9007199254740992.
double evGetScalar(const evArray_tag* array) {
    if (array == nullptr || array->count() == 0 || elementSize(array->classId) == 0)
        return 0;
    const unsigned char* p = array->real.data();
    switch (array->classId) {
    case evLOGICAL_CLASS:
        return p[0] != 0 ? 1 : 0;
    case evINT32_CLASS: {
        std::int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case evINT64_CLASS: {
        std::int64_t v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<double>(v);
    }
    case evUINT64_CLASS: {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<double>(v);
    }
    // The size check above leaves just doubles for this case.
    default: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    }
}

// The buffer comes from malloc and must go back through evFree. Null means that the value holds no
// single text or that memory ran out.
char* evArrayToString_UTF8(const evArray_tag* array) {
    if (!isText(array))
        return nullptr;
    const std::string text = kelo::internal::toUtf8(textOf(array));
    auto* buffer = static_cast<char*>(std::malloc(text.size() + 1));
    if (buffer == nullptr)
        return nullptr;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

void evFree(void* buffer) {
    std::free(buffer);
}

// The buffer must go back through evFreeEx. Null means no single text; running out of memory
// throws here.
char16_t* evArrayToString_UTF16(const evArray_tag* array) {
    if (!isText(array))
        return nullptr;
    const std::u16string text = textOf(array);
    // Another allocator than evArrayToString_UTF8's, so that a buffer freed the wrong way shows.
    auto* buffer = new char16_t[text.size() + 1];
    // The length is in bytes and includes the terminator: "abc" copies (3 + 1) * 2 = 8.
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return buffer;
}

// The cast restores the element type used in new[], which delete[] requires. Null is accepted.
void evFreeEx(void* buffer) {
    delete[] static_cast<char16_t*>(buffer);
}
