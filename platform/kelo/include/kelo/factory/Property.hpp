#pragma once

#include <kelo/KOBMethodInfo.hpp>
#include <kelo/ObjectManager.hpp>
#include <kelo/factory/KeloMethod.hpp>
#include <kelo/factory/StdShareable.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace kelo::factory::impl {

// Property records; they own their getter and setter.
class PropertyImpl : public KOBPropertyInfo {
public:
    PropertyImpl(std::string name, std::string description, std::uint32_t attributes,
                 KOBPropertyGetter* getter, KOBPropertySetter* setter = nullptr)
        : getter_(getter), setter_(setter), name_(std::move(name)), description_(std::move(description)),
          word_(attributes) {}

    const char* getName() const override { return name_.c_str(); }
    const char* getDescription() const override { return description_.c_str(); }
    std::uint32_t getAttributeWord() const override { return word_; }
    const KOBPropertyGetter* getGetter() const override { return getter_.get(); }
    const KOBPropertySetter* getSetter() const override { return setter_.get(); }

private:
    // First, so that they own what they were given before the strings are copied.
    std::unique_ptr<KOBPropertyGetter> getter_;
    std::unique_ptr<KOBPropertySetter> setter_;
    std::string name_;
    std::string description_;
    std::uint32_t word_;
};

// The native object of a shareable class T behind a host value: element 0 under its own class;
// null for an empty value or another class.
template <class T> T* selfOf(const KOBValue& object) {
    const evArray_tag* array = object.getArray();
    if (array == nullptr || evGetNumberOfElements(array) == 0)
        return nullptr;
    const KOBInterfacePtr element = hqGetArrayElement(array, 0);
    if (!element)
        return nullptr;
    return dynamic_cast<T*>(element->getShareable(element->getClassId()));
}

// Reads through a const member function of T and converts the value with the module's marshal.
template <class T, class Ret> class ClassGetter : public KOBPropertyGetter {
public:
    using Member = Ret (T::*)() const;
    using Value = std::remove_cvref_t<Ret>;
    using Marshal = void (*)(const Value& value, KOBValue& result);

    ClassGetter(std::string typeText, Member member, Marshal marshal)
        : typeText_(std::move(typeText)), member_(member), marshal_(marshal) {}

    const char* getTypeText() const override { return typeText_.c_str(); }
    void get(const KOBClient*, const KOBValue& object, KOBValue& result) const override {
        const T* self = selfOf<T>(object);
        validateSelfPointer(self);
        marshal_((self->*member_)(), result);
    }

private:
    std::string typeText_;
    Member member_;
    Marshal marshal_;
};

// Converts the new value first, as invokers do, then writes through a member function of T.
template <class T, class Arg> class ClassSetter : public KOBPropertySetter {
public:
    using Member = void (T::*)(Arg);
    using Value = std::remove_cvref_t<Arg>;
    using Unmarshal = Value (*)(const KOBValue& value);

    ClassSetter(Member member, Unmarshal unmarshal) : member_(member), unmarshal_(unmarshal) {}

    void set(const KOBClient*, const KOBValue& object, const KOBValue& value) const override {
        Value v = unmarshal_(value);
        T* self = selfOf<T>(object);
        validateSelfPointer(self);
        (self->*member_)(std::move(v));
    }

private:
    Member member_;
    Unmarshal unmarshal_;
};

} // namespace kelo::factory::impl
