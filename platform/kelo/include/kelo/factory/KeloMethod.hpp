#pragma once

#include <kelo/KOBMethodInfo.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kelo::factory {

class MethodAttributes {
public:
    constexpr explicit MethodAttributes(std::uint32_t word = 0) noexcept : word_(word) {}
    constexpr std::uint32_t word() const noexcept { return word_; }

private:
    std::uint32_t word_;
};

// The factory layer's method record: name, description, signature and attribute word.
class KeloMethod : public KOBMethodInfo {
public:
    KeloMethod(std::string name, MethodAttributes attributes, std::string description);

    const char* getName() const override { return name_.c_str(); }
    const char* getDescription() const override { return description_.c_str(); }
    const KOBSignature* getSignature() const override { return signature_.get(); }
    std::uint32_t getAttributeWord() const override { return word_; }

    void setSignature(std::unique_ptr<KOBSignature> signature) { signature_ = std::move(signature); }
    void setAttributes(MethodAttributes attributes) { word_ = attributes.word(); }

private:
    std::string name_;
    std::string description_;
    std::unique_ptr<KOBSignature> signature_;
    std::uint32_t word_;
};

namespace impl {

struct InvokerFields;

// The owning class of a signature: a class name, or none (nullptr) for free functions.
class OwningClass {
public:
    OwningClass(std::nullptr_t) noexcept {}
    OwningClass(const char* name) {
        if (name != nullptr)
            name_ = name;
    }
    OwningClass(const std::string& name) : name_(name) {}
    const std::optional<std::string>& name() const noexcept { return name_; }

private:
    std::optional<std::string> name_;
};

class Invoker {
public:
    // What the host calls: the record's invoker fields, then the call's slots.
    using Function = void (*)(const InvokerFields& fields, const KOBClient* client, int& outputCount,
                              KOBValue* outputs, int inputCount, const KOBValue* inputs);

    // Throws HostError for a type text the host does not know (the string types need
    // detail::initStringDataTypes first) or "void" anywhere but the result.
    template <class... Types>
    static std::unique_ptr<KOBSignature>
    createSignature(std::string_view description, std::string_view resultType, const OwningClass& owningClass,
                    const Types&... argumentTypes) {
        static_assert(sizeof...(Types) <= 7, "at most seven arguments");
        std::vector<std::string> arguments;
        (arguments.emplace_back(std::string_view(argumentTypes)), ...);
        return makeSignature(description, resultType, owningClass.name(), std::move(arguments));
    }

private:
    static std::unique_ptr<KOBSignature> makeSignature(std::string_view description,
                                                       std::string_view resultType,
                                                       const std::optional<std::string>& owningClass,
                                                       std::vector<std::string> arguments);
};

// The invoker and the two words of its callable: a member function pointer (address and
// this-adjustment), or a free function and its third word (the object-first flag, or 0).
struct InvokerFields {
    Invoker::Function invoker = nullptr;
    std::uintptr_t callable = 0;
    std::uintptr_t third = 0;

    template <class PMF> static InvokerFields forMember(Invoker::Function invoker, PMF member) noexcept {
        static_assert(std::is_member_function_pointer_v<PMF>);
        static_assert(sizeof(PMF) == 2 * sizeof(std::uintptr_t));
        InvokerFields f;
        f.invoker = invoker;
        std::uintptr_t words[2];
        std::memcpy(words, &member, sizeof words);
        f.callable = words[0];
        f.third = words[1];
        return f;
    }
    template <class Fn>
    static InvokerFields forFunction(Invoker::Function invoker, Fn* function, std::uintptr_t third) noexcept {
        static_assert(std::is_function_v<Fn>);
        static_assert(sizeof(Fn*) == sizeof(std::uintptr_t));
        InvokerFields f;
        f.invoker = invoker;
        std::memcpy(&f.callable, &function, sizeof function);
        f.third = third;
        return f;
    }
    template <class PMF> PMF member() const noexcept {
        static_assert(sizeof(PMF) == 2 * sizeof(std::uintptr_t));
        const std::uintptr_t words[2] = {callable, third};
        PMF m;
        std::memcpy(&m, words, sizeof m);
        return m;
    }
    template <class Fn> Fn* function() const noexcept {
        Fn* fn;
        std::memcpy(&fn, &callable, sizeof fn);
        return fn;
    }
    bool objectFirst() const noexcept { return third != 0; }
};

// Constructor records: the constructor invoker and the creator, a free function returning
// std::shared_ptr<T>; the third word stays 0.
class KeloConstructor : public KeloMethod {
public:
    using KeloMethod::KeloMethod;

    template <class T, class... Args>
    void setCreator(Invoker::Function invoker, std::shared_ptr<T> (*creator)(Args...)) noexcept {
        fields_ = InvokerFields::forFunction(invoker, creator, 0);
    }
    void setInvokerFields(const InvokerFields& fields) noexcept { fields_ = fields; }
    const InvokerFields& getInvokerFields() const noexcept { return fields_; }

    bool isConstructor() const override { return true; }
    void invoke(const KOBClient* client, int& outputCount, KOBValue* outputs, int inputCount,
                const KOBValue* inputs) const override;

private:
    InvokerFields fields_;
};

// Method records. Binding a member function clears the object-first bit; binding a free function
// makes it static unless the word has the object-first bit, which then sets the third word.
class MethodImpl : public KeloMethod {
public:
    using KeloMethod::KeloMethod;

    template <class PMF> void bindMember(Invoker::Function invoker, PMF member) {
        setAttributes(MethodAttributes(getAttributeWord() & ~method_bits::kObjectFirst));
        fields_ = InvokerFields::forMember(invoker, member);
    }
    template <class Fn> void bindFunction(Invoker::Function invoker, Fn* function) {
        const bool objectFirst = (getAttributeWord() & method_bits::kObjectFirst) != 0;
        if (!objectFirst)
            setAttributes(MethodAttributes(getAttributeWord() | method_bits::kStatic));
        fields_ = InvokerFields::forFunction(invoker, function, objectFirst ? 1 : 0);
    }
    void setInvokerFields(const InvokerFields& fields) noexcept { fields_ = fields; }
    const InvokerFields& getInvokerFields() const noexcept { return fields_; }

    void invoke(const KOBClient* client, int& outputCount, KOBValue* outputs, int inputCount,
                const KOBValue* inputs) const override;

private:
    InvokerFields fields_;
};

// The host's check before a call: a missing object stops it with HostError "kelo:invalidObject".
void validateSelfPointer(const void* object);
// With the invoker fields: for an object-first binding the pointer is the object and is checked
// as above; for a static method it is the address of the first argument and always passes.
void validateSelfPointer(const void* objectOrFirstArgument, const InvokerFields& fields);

} // namespace impl

} // namespace kelo::factory
