#pragma once

#include <kelo/KOBValue.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelo {

// A member's declared types, as host type texts: result, owning class (none for free functions)
// and arguments, without the object for member bindings.
class KOBSignature {
public:
    KOBSignature(std::string description, std::string resultType, std::optional<std::string> owningClass,
                 std::vector<std::string> argumentTypes);

    const std::string& getDescription() const { return description_; }
    const std::string& getResultType() const { return resultType_; }
    const std::optional<std::string>& getOwningClass() const { return owningClass_; }
    const std::vector<std::string>& getArgumentTypes() const { return argumentTypes_; }
    // "result (owner) (arg, arg)" for messages.
    std::string toString() const;

private:
    std::string description_;
    std::string resultType_;
    std::optional<std::string> owningClass_;
    std::vector<std::string> argumentTypes_;
};

// Bits of a method's or constructor's attribute word.
namespace method_bits {
inline constexpr std::uint32_t kUnlocked = 0x1;
inline constexpr std::uint32_t kHidden = 0x2;
inline constexpr std::uint32_t kSealed = 0x4;
inline constexpr std::uint32_t kStatic = 0x8;
inline constexpr std::uint32_t kAbstract = 0x10;
inline constexpr std::uint32_t kDestructible = 0x20;
inline constexpr std::uint32_t kAccess5 = 0x40;
inline constexpr std::uint32_t kAccess1 = 0x80;
inline constexpr std::uint32_t kAccess2 = 0x100;
inline constexpr std::uint32_t kOverridesAll = 0x200;
// The factory layer's: the callable is a free function taking the object first.
inline constexpr std::uint32_t kObjectFirst = 0x1000;
} // namespace method_bits

// Bits of a property's attribute word; 0 leaves every attribute at its default.
namespace property_bits {
inline constexpr std::uint32_t kHidden = 0x2;
inline constexpr std::uint32_t kConstant = 0x4;
inline constexpr std::uint32_t kDependent = 0x8;
inline constexpr int kGetAccessShift = 22;
inline constexpr int kSetAccessShift = 24;
inline constexpr std::uint32_t kAccessMask = 0x3;
} // namespace property_bits

// A method or constructor record as the host reads it. Records are zero-filled and freed with
// nqFree, like class records.
class KOBMethodInfo {
public:
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* memory) noexcept;
    static void operator delete(void*, void*) noexcept {}

    KOBMethodInfo() = default;
    KOBMethodInfo(const KOBMethodInfo&) = delete;
    KOBMethodInfo& operator=(const KOBMethodInfo&) = delete;
    virtual ~KOBMethodInfo();

    virtual const char* getName() const = 0;
    virtual const char* getDescription() const = 0;
    // Null until the record is given one.
    virtual const KOBSignature* getSignature() const = 0;
    virtual std::uint32_t getAttributeWord() const = 0;
    virtual bool isConstructor() const;
    virtual void invoke(const KOBClient* client, int& outputCount, KOBValue* outputs, int inputCount,
                        const KOBValue* inputs) const = 0;

    bool isLocked() const { return (getAttributeWord() & method_bits::kUnlocked) == 0; }
    bool isHidden() const { return (getAttributeWord() & method_bits::kHidden) != 0; }
    bool isSealed() const { return (getAttributeWord() & method_bits::kSealed) != 0; }
    bool isStatic() const { return (getAttributeWord() & method_bits::kStatic) != 0; }
    bool isAbstract() const { return (getAttributeWord() & method_bits::kAbstract) != 0; }
    bool isDestructible() const { return (getAttributeWord() & method_bits::kDestructible) != 0; }
    bool overridesAllSignatures() const { return (getAttributeWord() & method_bits::kOverridesAll) != 0; }
    bool takesObjectFirst() const { return (getAttributeWord() & method_bits::kObjectFirst) != 0; }
    // 1 for 0x80, 2 for 0x100, 5 for 0x40, else 0.
    int getAccess() const;
};

// Reads a property for the host: the object comes as its host array, the result as a slot
// whose meaning the type text gives.
class KOBPropertyGetter {
public:
    virtual ~KOBPropertyGetter();
    virtual const char* getTypeText() const = 0;
    virtual void get(const KOBClient* client, const KOBValue& object, KOBValue& result) const = 0;
};

class KOBPropertySetter {
public:
    virtual ~KOBPropertySetter();
    virtual void set(const KOBClient* client, const KOBValue& object, const KOBValue& value) const = 0;
};

class KOBPropertyInfo {
public:
    KOBPropertyInfo() = default;
    KOBPropertyInfo(const KOBPropertyInfo&) = delete;
    KOBPropertyInfo& operator=(const KOBPropertyInfo&) = delete;
    virtual ~KOBPropertyInfo();

    virtual const char* getName() const = 0;
    virtual const char* getDescription() const = 0;
    virtual std::uint32_t getAttributeWord() const = 0;
    virtual const KOBPropertyGetter* getGetter() const = 0;
    // Null for a property that the host may not write.
    virtual const KOBPropertySetter* getSetter() const = 0;

    bool isHidden() const { return (getAttributeWord() & property_bits::kHidden) != 0; }
    bool isConstant() const { return (getAttributeWord() & property_bits::kConstant) != 0; }
    bool isDependent() const { return (getAttributeWord() & property_bits::kDependent) != 0; }
    int getGetAccess() const {
        return static_cast<int>((getAttributeWord() >> property_bits::kGetAccessShift) &
                                property_bits::kAccessMask);
    }
    int getSetAccess() const {
        return static_cast<int>((getAttributeWord() >> property_bits::kSetAccessShift) &
                                property_bits::kAccessMask);
    }
};

} // namespace kelo
