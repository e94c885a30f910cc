#pragma once

#include "HostClassName.hpp"

#include <kelo/Interned.hpp>
#include <kelo/KOBValue.hpp>
#include <kelo/ObjectManager.hpp>
#include <kelo/evArray.hpp>
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/factory/Marshaler.hpp>
#include <kelo/factory/References.hpp>

#include <rk/ixo/Model.hpp>
#include <rk/ixo/ModelElement.hpp>
#include <rk/ixo/meta/MetaClass.hpp>
#include <vesk/ArtifactModel.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Host values to native values and back, chosen by the native type of a parameter or result.
// Each conversion also names the host type text that signatures carry for it.
namespace vesk::hx {

using kelo::KOBInternedBase;
using kelo::KOBValue;

KOBInternedBase internedClass(const std::string& name);
// A host value that holds nothing: an absent slot or an array without elements.
bool isEmptyValue(const evArray_tag* array);
// The interface of element 0; null for an empty value.
kelo::KOBInterfacePtr firstObject(const KOBValue& slot);
// Element 0 of an announced 1x1 array, the array itself destroyed.
kelo::KOBInterfacePtr takeFirstObject(evArray_tag* announced);

template <class T> struct Convert;

// Shareable objects -------------------------------------------------------------------------------

template <class T> KOBInternedBase shareableClassId() {
    static const KOBInternedBase id = internedClass(hostClassName<T>);
    return id;
}

// The object of a member or adapter call; the invoker holds no ownership of it.
template <class T> T* unmarshalSelf(const KOBValue& slot) {
    const kelo::KOBInterfacePtr object = firstObject(slot);
    if (!object)
        return nullptr;
    return dynamic_cast<T*>(object->getShareable(shareableClassId<std::remove_const_t<T>>()));
}

// A new owner of the object behind the value; null for an empty value. An object that no owner
// keeps any more, or a host object whose native object is gone, raises std::bad_weak_ptr.
template <class T> std::shared_ptr<T> unmarshalShared(const KOBValue& slot) {
    const kelo::KOBInterfacePtr object = firstObject(slot);
    if (!object)
        return nullptr;
    T* native = dynamic_cast<T*>(object->getShareable(shareableClassId<T>()));
    if (native == nullptr)
        throw std::bad_weak_ptr();
    return kelo::factory::impl::lockShared(native);
}

// The class an object announces itself under: its own name, or the declared class for null.
template <class T> KOBInternedBase classIdOf(const T* object) {
    if (object == nullptr)
        return shareableClassId<T>();
    return internedClass(object->getFullyQualifiedKeloTypeName());
}

void acquireForHost(const std::shared_ptr<kelo::factory::full::StdShareable>& object);

template <class T> evArray_tag* marshalSharedHandle(const std::shared_ptr<T>& object) {
    evArray_tag* out = kelo::factory::basic::BindingRegistry::announce(object.get(), classIdOf(object.get()));
    acquireForHost(object);
    return out;
}

template <class T> struct Convert<std::shared_ptr<T>> {
    static_assert(std::is_base_of_v<kelo::factory::full::StdShareable, T>);
    static std::string typeText() { return hostClassName<T>; }
    static std::shared_ptr<T> in(const KOBValue& slot) { return unmarshalShared<T>(slot); }
    static void out(const std::shared_ptr<T>& object, KOBValue& slot) { slot = marshalSharedHandle(object); }
};

template <class T> struct Convert<std::vector<std::shared_ptr<T>>> {
    using Policy =
        kelo::factory::HeterogeneousShareableArrayPolicyWithTemplatizedStorage<T, T, std::shared_ptr<T>>;
    static std::string typeText() { return std::string(hostClassName<T>) + " vector"; }
    static std::vector<std::shared_ptr<T>> in(const KOBValue& slot) {
        return kelo::factory::Marshaler<Policy>::template FromM<std::vector<std::shared_ptr<T>>>(
            slot.getArray());
    }
    // 1xN of the declared class, each object under its own class with a host reference.
    static void out(const std::vector<std::shared_ptr<T>>& objects, KOBValue& slot) {
        evArray_tag* array = hqCreateKELOMatrix(1, objects.size(), shareableClassId<T>());
        try {
            for (std::size_t i = 0; i < objects.size(); ++i)
                hqSetArrayElement(array, i, takeFirstObject(marshalSharedHandle(objects[i])));
            hqSetClassOfHeterogeneousArray(array);
        } catch (...) {
            evDestroyArray(array);
            throw;
        }
        slot = array;
    }
};

// Model elements and models ---------------------------------------------------------------------

template <class H> inline constexpr bool isElementHandle = std::is_base_of_v<rk::ixo::ModelElement, H>;

template <class H> KOBInternedBase declaredClassId() {
    static const KOBInternedBase id = internedClass(H::metaClass().getHostClassName());
    return id;
}

KOBInternedBase elementClassId(const rk::ixo::ModelElementImpl& element);

// Null for an empty value or an object without a native element of H's class; no further test.
template <class H> H unmarshalElement(const KOBValue& slot) {
    const kelo::KOBInterfacePtr object = firstObject(slot);
    if (!object)
        return H();
    return H(static_cast<typename H::Impl*>(object->getElement(declaredClassId<H>())));
}

template <class H> std::vector<H> unmarshalElementVector(const KOBValue& slot) {
    std::vector<H> out;
    const evArray_tag* array = slot.getArray();
    if (isEmptyValue(array))
        return out;
    const std::size_t n = evGetNumberOfElements(array);
    out.reserve(n);
    const KOBInternedBase id = declaredClassId<H>();
    for (std::size_t i = 0; i < n; ++i) {
        const kelo::KOBInterfacePtr object = hqGetArrayElement(array, i);
        out.push_back(object ? H(static_cast<typename H::Impl*>(object->getElement(id))) : H());
    }
    return out;
}

// The element's host object under its own class; a new host object keeps one element reference.
evArray_tag* announceElement(const rk::ixo::ModelElementImpl* element, const KOBInternedBase& declared);

template <class H> evArray_tag* marshalElement(const H& element) {
    return announceElement(element.get(), declaredClassId<H>());
}

evArray_tag* marshalElementVector(const std::vector<const rk::ixo::ModelElementImpl*>& elements,
                                  const KOBInternedBase& declared);

template <class H> evArray_tag* marshalElementVector(const std::vector<H>& elements) {
    std::vector<const rk::ixo::ModelElementImpl*> impls;
    impls.reserve(elements.size());
    for (const H& e : elements)
        impls.push_back(e.get());
    return marshalElementVector(impls, declaredClassId<H>());
}

template <class H>
requires isElementHandle<H>
struct Convert<H> {
    static std::string typeText() { return H::metaClass().getHostClassName(); }
    static H in(const KOBValue& slot) { return unmarshalElement<H>(slot); }
    static void out(const H& element, KOBValue& slot) { slot = marshalElement(element); }
};

template <class H>
requires isElementHandle<H>
struct Convert<std::vector<H>> {
    static std::string typeText() { return H::metaClass().getHostClassName(); }
    static std::vector<H> in(const KOBValue& slot) { return unmarshalElementVector<H>(slot); }
    static void out(const std::vector<H>& elements, KOBValue& slot) { slot = marshalElementVector(elements); }
};

template <> struct Convert<rk::ixo::Model> {
    static std::string typeText();
    static rk::ixo::Model in(const KOBValue& slot);
    static void out(const rk::ixo::Model& model, KOBValue& slot);
};

// Scalars, texts and enumerations ---------------------------------------------------------------

template <> struct Convert<bool> {
    static std::string typeText() { return "logical scalar"; }
    static bool in(const KOBValue& slot) { return slot.getWord() != 0; }
    static void out(bool value, KOBValue& slot) { slot.setWord(value ? 1 : 0); }
};

template <> struct Convert<int> {
    static std::string typeText() { return "int32 scalar"; }
    static int in(const KOBValue& slot) { return static_cast<std::int32_t>(slot.getWord() & 0xFFFFFFFFu); }
};

template <> struct Convert<std::uint64_t> {
    static std::string typeText() { return "uint64 scalar"; }
    static void out(std::uint64_t value, KOBValue& slot) { slot.setWord(value); }
};

template <> struct Convert<std::string> {
    static std::string typeText() { return "char"; }
    static std::string in(const KOBValue& slot) {
        return kelo::factory::Marshaler<kelo::factory::StringPolicy>::FromM<std::string>(slot.getArray());
    }
};

template <> struct Convert<std::u16string> {
    static std::string typeText() { return "KeloFactoryString scalar"; }
    static std::u16string in(const KOBValue& slot) {
        return kelo::factory::Marshaler<kelo::factory::UnicodeStringPolicy>::FromM<std::u16string>(
            slot.getArray());
    }
    static void out(const std::u16string& text, KOBValue& slot) { slot = evCreateString_UTF16(text.c_str()); }
};

evArray_tag* marshalTextVector(const std::vector<std::u16string>& texts);

template <> struct Convert<std::vector<std::u16string>> {
    static std::string typeText() { return "KeloFactoryString vector"; }
    static std::vector<std::u16string> in(const KOBValue& slot) {
        return kelo::factory::Marshaler<kelo::factory::StringCollectionPolicy>::FromM<
            std::vector<std::u16string>>(slot.getArray());
    }
    static void out(const std::vector<std::u16string>& texts, KOBValue& slot) {
        slot = marshalTextVector(texts);
    }
};

// The code of an enumeration value of that class; 0 for anything else, never an error.
std::int32_t enumerationCode(const evArray_tag* value, const char* enumerationClass);
evArray_tag* enumerationValue(std::int32_t code, const char* enumerationClass);

template <class E, const char* ClassName> struct EnumerationConvert {
    static std::string typeText() { return ClassName; }
    static E in(const KOBValue& slot) { return static_cast<E>(enumerationCode(slot.getArray(), ClassName)); }
    static void out(E value, KOBValue& slot) {
        slot = enumerationValue(static_cast<std::int32_t>(value), ClassName);
    }
};

inline constexpr char kRelationshipTypeClass[] = "vesk.RelationshipType";
inline constexpr char kResolutionTypeClass[] = "vesk.ResolutionType";

template <>
struct Convert<vesk::RelationshipType> : EnumerationConvert<vesk::RelationshipType, kRelationshipTypeClass> {
};
template <>
struct Convert<vesk::ResolutionType> : EnumerationConvert<vesk::ResolutionType, kResolutionTypeClass> {};

inline vesk::RelationshipType unmarshalRelationshipType(const KOBValue& slot) {
    return Convert<vesk::RelationshipType>::in(slot);
}

// "any": the callable made the host value itself.
template <> struct Convert<evArray_tag*> {
    static std::string typeText() { return "any"; }
    static void out(evArray_tag* value, KOBValue& slot) { slot = value; }
};

template <class T> using Converted = Convert<std::remove_cvref_t<T>>;

} // namespace vesk::hx
