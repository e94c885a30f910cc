#pragma once

#include <kelo/Interned.hpp>
#include <kelo/KOBInterface.hpp>
#include <kelo/evArray.hpp>

#include <cstddef>

namespace kelo {

class KOBClass;

// Element `index` of an object array; null for a hole, an index out of range or another array.
KOBInterfacePtr hqGetArrayElement(const evArray_tag* array, std::size_t index);
// The interface of the object under construction in a constructor's output array.
KOBInterfacePtr kobiGetArrayElement(const evArray_tag* array, std::size_t index);
// Stores the element (null leaves a hole); throws HostError for an index out of range.
void hqSetArrayElement(evArray_tag* array, std::size_t index, const KOBInterfacePtr& element);

// An object array of a known class, every element a hole until set.
evArray_tag* hqCreateKELOMatrix(std::size_t rows, std::size_t cols, const KOBInternedBase& classId);
evArray_tag* hqCreateKELOEmpty(const KOBInternedBase& classId);
// One class among the elements gives that class, several the heterogeneous mixin; an array
// without elements keeps its class.
void hqSetClassOfHeterogeneousArray(evArray_tag* array);

// Whether the value holds class-system objects or enumeration values.
bool hqIsKELO(const evArray_tag* array);
// The class id of a class-system value; null for other arrays.
KOBInternedBase hqGetClassId(const evArray_tag* array);

// Enumeration values: the int32 array of their codes (borrowed; null for other values), and a
// value of an enumeration class made from a copy of such an array.
evArray_tag* hqGetUnderlyingArray(const evArray_tag* value);
evArray_tag* hqCreateBuiltinBasedArrayFromUnderlyingArray(const KOBClass* cls, const evArray_tag* underlying);

} // namespace kelo

using kelo::hqCreateBuiltinBasedArrayFromUnderlyingArray;
using kelo::hqCreateKELOEmpty;
using kelo::hqCreateKELOMatrix;
using kelo::hqGetArrayElement;
using kelo::hqGetUnderlyingArray;
using kelo::hqIsKELO;
using kelo::hqSetArrayElement;
using kelo::hqSetClassOfHeterogeneousArray;
using kelo::kobiGetArrayElement;
