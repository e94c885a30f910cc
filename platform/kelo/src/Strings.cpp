/*
 * Reads text out of host arrays, raises the errors for values of the wrong kind and holds the flag
 * for the string types. initStringDataTypes has to run before makeSignature meets a string type.
 * The flag is atomic and is not cleared again here.
 */
#include "ArrayImpl.hpp"

#include <kelo/HostError.hpp>
#include <kelo/factory/Strings.hpp>

#include <atomic>

namespace kelo::factory {
namespace {

std::atomic<bool> stringTypes{false};

} // namespace

std::u16string extractString(const evArray_tag* array) {
    // An empty array of any class reads as empty text, not only an empty char array.
    if (array == nullptr || array->count() == 0)
        return {};
    if (array->classId == evCHAR_CLASS)
        return array->chars;
    if (array->classId == evSTRING_CLASS && array->count() == 1)
        return array->strings.front();
    throw HostError("kelo:factory:mustBeStringScalar",
                    "Value must be a string scalar or a character vector.");
}

bool isStringVector(const evArray_tag* array) {
    // 1x4 and 4x1 pass, 2x2 does not.
    return array != nullptr && array->classId == evSTRING_CLASS &&
           (array->dims[0] <= 1 || array->dims[1] <= 1);
}

std::vector<std::u16string> extractFromStringVector(const evArray_tag* array) {
    // No error here: a value of another kind looks like an empty list.
    if (!isStringVector(array))
        return {};
    return array->strings;
}

void errorMustBeCellArray() {
    throw HostError("kelo:factory:mustBeCellArray",
                    "Value must be a string array or a cell array of character vectors.");
}

void errorMustBeString(std::size_t zeroBasedIndex) {
    throw HostError("kelo:factory:mustBeString",
                    "Cell " + std::to_string(zeroBasedIndex) + " (zero-based) must be a character vector.");
}

namespace detail {

void initStringDataTypes() {
    stringTypes = true;
}
bool stringDataTypesInitialized() {
    return stringTypes.load();
}

} // namespace detail

} // namespace kelo::factory
