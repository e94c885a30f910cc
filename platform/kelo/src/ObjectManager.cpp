/*
 * Creates and reads the arrays that carry class-system values. Such an array comes in two forms
 * under one class id: an object array holds host objects in objects, while an enumeration value
 * holds an int32 array in underlying. Element access works on the first form alone, and
 * objectClass names the class for both.
 */
#include "ArrayImpl.hpp"

#include <kelo/HostError.hpp>
#include <kelo/KOBClass.hpp>
#include <kelo/ObjectManager.hpp>

#include <cstring>

namespace kelo {
namespace {

bool isObjectArray(const evArray_tag* a) {
    return a != nullptr && a->classId == evKELO_CLASS && a->underlying == nullptr;
}

// Looking the class up also runs its definition if that has not happened yet.
const KOBClass& knownClass(const KOBInternedBase& classId) {
    const KOBClass* cls = KOBClass::getClass(classId);
    if (cls == nullptr)
        throw HostError("kelo:unknownClass", "No host class '" + classId.str() + "'.");
    return *cls;
}

} // namespace

// Null can mean a hole, an index past the end or an array that holds no objects; hqSetArrayElement
// throws for the last two.
KOBInterfacePtr hqGetArrayElement(const evArray_tag* array, std::size_t index) {
    if (!isObjectArray(array) || index >= array->objects.size())
        return nullptr;
    return array->objects[index];
}

KOBInterfacePtr kobiGetArrayElement(const evArray_tag* array, std::size_t index) {
    return hqGetArrayElement(array, index);
}

void hqSetArrayElement(evArray_tag* array, std::size_t index, const KOBInterfacePtr& element) {
    if (!isObjectArray(array) || index >= array->objects.size())
        throw HostError("kelo:badIndex", "Index " + std::to_string(index) + " is outside the object array.");
    array->objects[index] = element;
}

evArray_tag* hqCreateKELOMatrix(std::size_t rows, std::size_t cols, const KOBInternedBase& classId) {
    // Checked before the allocation, so that an unknown class throws without leaking the array.
    // The new elements start as null holes.
    knownClass(classId);
    auto* a = new evArray_tag;
    a->classId = evKELO_CLASS;
    a->objectClass = classId;
    a->dims[0] = rows;
    a->dims[1] = cols;
    a->objects.resize(rows * cols);
    return a;
}

evArray_tag* hqCreateKELOEmpty(const KOBInternedBase& classId) {
    return hqCreateKELOMatrix(0, 0, classId);
}

// Settles the array's class from its elements, skipping holes. Elements of classes A, hole, A give
// A; A and B give the heterogeneous mixin, even if B derives from A, because ids are compared
// exactly. An empty array or one with nothing but holes keeps the class it had.
void hqSetClassOfHeterogeneousArray(evArray_tag* array) {
    if (!isObjectArray(array))
        return;
    KOBInternedBase settled;
    for (const KOBInterfacePtr& e : array->objects) {
        if (!e)
            continue;
        if (!settled) {
            settled = e->getClassId();
        } else if (!(settled == e->getClassId())) {
            array->objectClass = internal::makeInterned(kHeterogeneousMixinName);
            return;
        }
    }
    if (settled)
        array->objectClass = settled;
}

bool hqIsKELO(const evArray_tag* array) {
    return array != nullptr && array->classId == evKELO_CLASS;
}

KOBInternedBase hqGetClassId(const evArray_tag* array) {
    return hqIsKELO(array) ? array->objectClass : KOBInternedBase();
}

// Gives null for object arrays, so it also tells the two forms apart.
evArray_tag* hqGetUnderlyingArray(const evArray_tag* value) {
    return hqIsKELO(value) ? value->underlying : nullptr;
}

evArray_tag* hqCreateBuiltinBasedArrayFromUnderlyingArray(const KOBClass* cls,
                                                          const evArray_tag* underlying) {
    if (cls == nullptr || cls->getKind() != KOBClass::Kind::Enumeration)
        throw HostError("kelo:notAnEnumeration", "Values can only be made of an enumeration class.");
    if (underlying == nullptr || underlying->classId != evINT32_CLASS || underlying->complex)
        throw HostError("kelo:badUnderlyingArray",
                        "Values of '" + cls->getName() + "' are made from a real int32 array.");
    auto* a = new evArray_tag;
    a->classId = evKELO_CLASS;
    a->objectClass = cls->getId();
    a->dims[0] = underlying->dims[0];
    a->dims[1] = underlying->dims[1];
    // The value keeps the duplicate and not the array passed in, which stays with the caller.
    a->underlying = evDuplicateArray(underlying);
    return a;
}

} // namespace kelo
