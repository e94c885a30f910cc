#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct evArray_tag;

namespace kelo::factory {

// The text of a char array or a one-element string array; "" for an empty array. Any other
// value raises HostError "kelo:factory:mustBeString".
std::u16string extractString(const evArray_tag* array);

// Whether the value is a string array with at most one dimension longer than one.
bool isStringVector(const evArray_tag* array);
std::vector<std::u16string> extractFromStringVector(const evArray_tag* array);

// The host's errors for a bad text list; the index is zero-based and named in the text.
[[noreturn]] void errorMustBeCellArray();
[[noreturn]] void errorMustBeString(std::size_t zeroBasedIndex);

namespace detail {

// Makes the host's string types known to signatures; idempotent.
void initStringDataTypes();
bool stringDataTypesInitialized();

} // namespace detail

} // namespace kelo::factory
