#pragma once

#include <kelo/KOBInterface.hpp>
#include <kelo/ObjectManager.hpp>
#include <kelo/evArray.hpp>
#include <kelo/factory/StdShareable.hpp>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The factory layer's conversions of host values to native values, one policy per kind of value.
namespace kelo::factory {

struct StringPolicy {};           // "char": UTF-8 text
struct UnicodeStringPolicy {};    // "KeloFactoryString scalar": UTF-16 text
struct StringCollectionPolicy {}; // "KeloFactoryString vector": a list of UTF-16 texts
// Arrays of shareable objects of class T, kept as Storage (a shared pointer to T).
template <class T, class Base, class Storage>
struct HeterogeneousShareableArrayPolicyWithTemplatizedStorage {};

template <class Policy> struct Marshaler;

namespace impl {

std::string utf8Of(const evArray_tag* array);
std::vector<std::u16string> textListOf(const evArray_tag* array);

// A new owner of a shareable object; std::bad_weak_ptr once no owner is left.
template <class T> std::shared_ptr<T> lockShared(T* object) {
    if (object == nullptr)
        return nullptr;
    const std::shared_ptr<full::StdShareable> owner(object->weak_from_this());
    return std::shared_ptr<T>(owner, object);
}

// The object of a host object as T, looked up under the host object's own class.
template <class T> T* shareableOf(const KOBInterfacePtr& element) {
    if (!element)
        return nullptr;
    return dynamic_cast<T*>(element->getShareable(element->getClassId()));
}

} // namespace impl

template <> struct Marshaler<StringPolicy> {
    // A copy of the text up to its first NUL; "" for a value that holds no text.
    template <class T> static T FromM(const evArray_tag* array) {
        static_assert(std::is_same_v<T, std::string>);
        return impl::utf8Of(array);
    }
};

template <> struct Marshaler<UnicodeStringPolicy> {
    // Raises HostError "kelo:factory:mustBeStringScalar" for a value that is no text.
    template <class T> static T FromM(const evArray_tag* array);
};

template <> struct Marshaler<StringCollectionPolicy> {
    // An absent value gives the empty list; a string array its strings; a cell array the texts of
    // its cells. Anything else raises errorMustBeCellArray, a cell that is no text errorMustBeString.
    template <class T> static T FromM(const evArray_tag* array) {
        static_assert(std::is_same_v<T, std::vector<std::u16string>>);
        return impl::textListOf(array);
    }
};

template <class T, class Base, class Storage>
struct Marshaler<HeterogeneousShareableArrayPolicyWithTemplatizedStorage<T, Base, Storage>> {
    // One shared owner per element, in linear order; an element without an object of T is null.
    template <class V> static V FromM(const evArray_tag* array) {
        V out;
        if (array == nullptr || evIsEmpty(array))
            return out;
        const std::size_t n = evGetNumberOfElements(array);
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(Storage(impl::lockShared(impl::shareableOf<T>(hqGetArrayElement(array, i)))));
        return out;
    }
};

} // namespace kelo::factory
