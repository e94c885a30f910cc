#pragma once

#include <cstddef>

// Host arrays: every host value is one of these, with a class id and two dimensions. Arrays are
// column-major; an index is linear. Unless a function says it adopts or borrows, the caller owns
// what it creates and destroys it with evDestroyArray.
struct evArray_tag;

using evClassID = int;
inline constexpr evClassID evUNKNOWN_CLASS = 0;
inline constexpr evClassID evCELL_CLASS = 1;
inline constexpr evClassID evLOGICAL_CLASS = 3;
inline constexpr evClassID evCHAR_CLASS = 4;
inline constexpr evClassID evDOUBLE_CLASS = 6;
inline constexpr evClassID evINT32_CLASS = 12;
inline constexpr evClassID evINT64_CLASS = 14;
inline constexpr evClassID evUINT64_CLASS = 15;
// Arrays of whole strings, as opposed to char arrays holding one text.
inline constexpr evClassID evSTRING_CLASS = 20;
// Class-system values: arrays of host objects and enumeration values.
inline constexpr evClassID evKELO_CLASS = 21;

enum evComplexity { evREAL = 0, evCOMPLEX = 1 };

// Numeric and logical arrays, zero-filled. Class ids: logical, double, int32, int64, uint64.
evArray_tag* evCreateNumericMatrix(std::size_t rows, std::size_t cols, evClassID classId,
                                   evComplexity complexity);
evArray_tag* evCreateDoubleScalar(double value);
evArray_tag* evCreateLogicalScalar(bool value);

// Char arrays: a 1xN row holding the text up to its first NUL; the empty text gives 0x0.
evArray_tag* evCreateString_UTF16(const char16_t* text);
evArray_tag* evCreateString(const char* utf8);

// String arrays, every element the empty string until set.
evArray_tag* evCreateStringArray(std::size_t rows, std::size_t cols);
void evSetString_UTF16(evArray_tag* strings, std::size_t index, const char16_t* text);
// Borrowed; null when the array is no string array or the index is out of range.
const char16_t* evGetString_UTF16(const evArray_tag* strings, std::size_t index);

// Cell arrays, every cell missing until set.
evArray_tag* evCreateCellMatrix(std::size_t rows, std::size_t cols);
// Adopts the value (null makes the cell missing) and destroys what the cell held.
void evSetCell(evArray_tag* cells, std::size_t index, evArray_tag* value);
// Borrowed; null for a missing cell, an index out of range or an array that is no cell array.
evArray_tag* evGetCell(const evArray_tag* cells, std::size_t index);

// A deep copy; object arrays share their host objects, as copies of host values do.
evArray_tag* evDuplicateArray(const evArray_tag* array);
void evDestroyArray(evArray_tag* array);

evClassID evGetClassID(const evArray_tag* array);
// "double", "char", "cell", ...; for class-system values the host class name.
const char* evGetClassName(const evArray_tag* array);
// Whether the array is of that class; class-system values also answer for their superclasses.
bool evIsClass(const evArray_tag* array, const char* className);

std::size_t evGetNumberOfDimensions(const evArray_tag* array);
const std::size_t* evGetDimensions(const evArray_tag* array);
std::size_t evGetM(const evArray_tag* array);
std::size_t evGetN(const evArray_tag* array);
// The product of the dimensions.
std::size_t evGetNumberOfElements(const evArray_tag* array);
bool evIsEmpty(const evArray_tag* array);
bool evIsCell(const evArray_tag* array);
bool evIsChar(const evArray_tag* array);
bool evIsLogical(const evArray_tag* array);
// Numeric classes only; logical arrays are not numeric.
bool evIsNumeric(const evArray_tag* array);
bool evIsComplex(const evArray_tag* array);

// The real data of a numeric or logical array; null for other arrays.
void* evGetData(evArray_tag* array);
const void* evGetData(const evArray_tag* array);
// Element 0 of a numeric or logical array as a double; 0 for anything else.
double evGetScalar(const evArray_tag* array);

// A NUL-terminated copy of a char array's text (a 1x1 string array counts as text); null for other
// arrays. Free the UTF-8 copy with evFree and the UTF-16 copy with evFreeEx, never the other way.
char* evArrayToString_UTF8(const evArray_tag* array);
void evFree(void* buffer);
char16_t* evArrayToString_UTF16(const evArray_tag* array);
void evFreeEx(void* buffer);
