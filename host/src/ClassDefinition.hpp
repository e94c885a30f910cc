/*
 * Turns native functions and member pointers into records that a host class builder accepts. Each
 * template deduces the result and parameter types from the pointer it is given, asks Converted for
 * their host type texts to form a signature, and pairs the callable with the matching invoker
 * instantiation. Methods pass through add and properties through addProperty, while constructors
 * build their own record type. The host name given at construction is reused in the signatures, so
 * it must be set before a member is added.
 */
#pragma once

#include "Invokers.hpp"

#include <kelo/KOBClassBuilder.hpp>
#include <kelo/factory/KeloMethod.hpp>
#include <kelo/factory/Property.hpp>

#include <cstdint>
#include <memory>
#include <string>

// Adds a host class's members through the class builder, one complete record at a time, with
// the signature, invoker and callable that each binding kind gives.
namespace vesk::hx {

namespace words {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kHidden = 0x2;
inline constexpr std::uint32_t kObjectFirst = 0x1000;
inline constexpr std::uint32_t kReadOnlyProperty = 0x2000000;
} // namespace words

// void needs its own branch because it has no Convert specialisation; if constexpr keeps the other
// branch from being instantiated for it.
template <class R> std::string resultTypeText() {
    if constexpr (std::is_void_v<R>)
        return "void";
    else
        return Converted<R>::typeText();
}

// A plain function whose address makeGetter can pass on. V needs a Convert with an out function,
// so a type that converts only inward, such as int, fails to compile as a property.
template <class V> void marshalValue(const V& value, KOBValue& slot) {
    Convert<V>::out(value, slot);
}
template <class V> V unmarshalValue(const KOBValue& slot) {
    return Convert<V>::in(slot);
}

class ClassDefinition {
public:
    // Sets up the string types first, as every definition must.
    ClassDefinition(kelo::KOBClassBuilder& builder, std::string hostName, std::string constructorDescription);

    void heterogeneousSuperclass();

    // The creator's parameter list becomes the signature's inputs and the host name its output.
    // Each call adds one constructor record, named by the builder.
    template <class T, class... A>
    void constructor(std::shared_ptr<T> (*creator)(A...), std::uint32_t word = 0) {
        using Record = kelo::factory::impl::KeloConstructor;
        // The unique_ptr frees the record if the signature or creator step throws; release happens
        // only once it is complete.
        std::unique_ptr<Record> record(new Record(
            builder_.getConstructorName(), kelo::factory::MethodAttributes(word), constructorDescription_));
        record->setSignature(kelo::factory::impl::Invoker::createSignature(
            constructorDescription_, hostName_, nullptr, Converted<A>::typeText()...));
        record->setCreator(&invoke::constructor<std::shared_ptr<T>(A...)>, creator);
        builder_.addMethod(record.release());
    }

    template <class PMF> void member(const char* name, PMF pmf) {
        add(name, words::kNone, [&](auto& record) {
            record.setSignature(memberSignature(pmf));
            record.bindMember(&invoke::member<PMF>, pmf);
        });
    }

    // For free functions that act on an object. Self is the first native parameter, so the host
    // name is put ahead of the other input types: fn(Self&, int) gets the inputs host name, then
    // "int32 scalar".
    template <class R, class Self, class... A> void adapter(const char* name, R (*fn)(Self&, A...)) {
        add(name, words::kObjectFirst, [&](auto& record) {
            record.setSignature(kelo::factory::impl::Invoker::createSignature(
                "", resultTypeText<R>(), nullptr, hostName_, Converted<A>::typeText()...));
            record.bindFunction(&invoke::adapter<R(Self&, A...)>, fn);
        });
    }

    template <class R, class... A> void staticMethod(const char* name, R (*fn)(A...)) {
        add(name, words::kNone, [&](auto& record) {
            record.setSignature(kelo::factory::impl::Invoker::createSignature(
                "", resultTypeText<R>(), nullptr, Converted<A>::typeText()...));
            record.bindFunction(&invoke::staticMethod<R(A...)>, fn);
        });
    }

    // Without a setter the host may only read the property.
    template <class T, class Ret>
    void property(const char* name, Ret (T::*getter)() const, std::uint32_t word) {
        addProperty(name, word, makeGetter(getter), nullptr);
    }

    // Arg keeps its exact form for the setter call, while Value drops reference and const: for
    // const std::u16string& the host value is read with unmarshalValue<std::u16string>.
    template <class T, class Ret, class Arg>
    void property(const char* name, Ret (T::*getter)() const, void (T::*setter)(Arg)) {
        using Value = std::remove_cvref_t<Arg>;
        auto get = makeGetter(getter);
        addProperty(
            name, words::kNone, std::move(get),
            std::make_unique<kelo::factory::impl::ClassSetter<T, Arg>>(setter, &unmarshalValue<Value>));
    }

private:
    // Record is local to this function, which is why the callers' lambdas take auto&. The fill
    // step runs before the builder sees the record, so a throw inside it leaves the builder
    // unchanged.
    template <class Fill> void add(const char* name, std::uint32_t word, Fill&& fill) {
        using Record = kelo::factory::impl::MethodImpl;
        std::unique_ptr<Record> record(new Record(name, kelo::factory::MethodAttributes(word), ""));
        fill(*record);
        builder_.addMethod(record.release());
    }

    // Two overloads are needed because const is part of a member pointer's type. Both must produce
    // the same signature layout.
    template <class R, class C, class... A>
    std::unique_ptr<kelo::KOBSignature> memberSignature(R (C::*)(A...)) {
        return kelo::factory::impl::Invoker::createSignature("", resultTypeText<R>(), hostName_,
                                                             Converted<A>::typeText()...);
    }
    template <class R, class C, class... A>
    std::unique_ptr<kelo::KOBSignature> memberSignature(R (C::*)(A...) const) {
        return kelo::factory::impl::Invoker::createSignature("", resultTypeText<R>(), hostName_,
                                                             Converted<A>::typeText()...);
    }

    template <class T, class Ret>
    static std::unique_ptr<kelo::KOBPropertyGetter> makeGetter(Ret (T::*getter)() const) {
        using Value = std::remove_cvref_t<Ret>;
        return std::make_unique<kelo::factory::impl::ClassGetter<T, Ret>>(Convert<Value>::typeText(), getter,
                                                                          &marshalValue<Value>);
    }

    void addProperty(const char* name, std::uint32_t word, std::unique_ptr<kelo::KOBPropertyGetter> getter,
                     std::unique_ptr<kelo::KOBPropertySetter> setter);

    // Held by reference, so the builder must outlive this object.
    kelo::KOBClassBuilder& builder_;
    std::string hostName_;
    std::string constructorDescription_;
};

} // namespace vesk::hx
