/*
 * Gives the class, method and property records their default behaviour and storage, and turns type
 * texts into checked signatures. makeSignature sends the result type, the owning class and the
 * arguments through TypeText::parse before it builds a KOBSignature, so a bad text fails when the
 * signature is made and not at a call. A call enters through one of the invoke methods, which pass
 * their stored fields on to the invoker function held in those fields. Signatures that name a
 * string type also depend on state kept elsewhere: the string types must have been set up first.
 */
#include <kelo/HostError.hpp>
#include <kelo/KOBClassInfo.hpp>
#include <kelo/KOBMethodInfo.hpp>
#include <kelo/TypeText.hpp>
#include <kelo/factory/KeloMethod.hpp>
#include <kelo/factory/Strings.hpp>

#include <corvel/core/except/bad_alloc.hpp>

#include <cstdlib>

// Counterpart of the calloc in zeroFilled. Both operator delete functions end here, so the two
// sides must stay with the same allocator.
void nqFree(void* memory) noexcept {
    std::free(memory);
}

namespace kelo {
namespace {

// The block is zeroed before the record's constructor runs. A failed allocation has to leave as an
// exception, because an operator new of this form may not return null.
void* zeroFilled(std::size_t size) {
    void* p = std::calloc(1, size);
    if (p == nullptr)
        throw corvel::core::except::bad_alloc();
    return p;
}

} // namespace

void* KOBClassInfo::operator new(std::size_t size) {
    return zeroFilled(size);
}
void KOBClassInfo::operator delete(void* memory) noexcept {
    nqFree(memory);
}

KOBClassInfo::~KOBClassInfo() = default;
const char* KOBClassInfo::getShortName() const {
    return "";
}
const char* KOBClassInfo::getDescription() const {
    return "";
}
const char* KOBClassInfo::getDetailedDescription() const {
    return getDescription();
}
void KOBClassInfo::defineClass(KOBClassBuilder&) {}
bool KOBClassInfo::hasValueSemantics() const {
    return true;
}
void KOBClassInfo::release(void*) {}
bool KOBClassInfo::isFactoryClass() const {
    return false;
}
bool KOBClassInfo::isHandleClass() const {
    return false;
}
bool KOBClassInfo::isSealed() const {
    return false;
}
bool KOBClassInfo::isAbstract() const {
    return false;
}
bool KOBClassInfo::isHidden() const {
    return false;
}

void* KOBMethodInfo::operator new(std::size_t size) {
    return zeroFilled(size);
}
void KOBMethodInfo::operator delete(void* memory) noexcept {
    nqFree(memory);
}

KOBMethodInfo::~KOBMethodInfo() = default;
bool KOBMethodInfo::isConstructor() const {
    return false;
}

// The bits are tested in a fixed order and the first one set decides: a word with both kAccess1
// and kAccess2 gives 1. With none of the three set the result is 0.
int KOBMethodInfo::getAccess() const {
    const std::uint32_t w = getAttributeWord();
    if ((w & method_bits::kAccess1) != 0)
        return 1;
    if ((w & method_bits::kAccess2) != 0)
        return 2;
    if ((w & method_bits::kAccess5) != 0)
        return 5;
    return 0;
}

KOBPropertyGetter::~KOBPropertyGetter() = default;
KOBPropertySetter::~KOBPropertySetter() = default;
KOBPropertyInfo::~KOBPropertyInfo() = default;

// Checks nothing itself; makeSignature has the texts checked before it gets here.
KOBSignature::KOBSignature(std::string description, std::string resultType,
                           std::optional<std::string> owningClass, std::vector<std::string> argumentTypes)
    : description_(std::move(description)), resultType_(std::move(resultType)),
      owningClass_(std::move(owningClass)), argumentTypes_(std::move(argumentTypes)) {}

// Result "void", no owning class and the arguments "char" and "any" give "void (none) (char,
// any)".
std::string KOBSignature::toString() const {
    std::string s = resultType_ + " (" + owningClass_.value_or("none") + ") (";
    for (std::size_t i = 0; i < argumentTypes_.size(); ++i)
        s += (i == 0 ? "" : ", ") + argumentTypes_[i];
    return s + ")";
}

// Does not throw for a text it cannot place: t then keeps the kind it was constructed with, and
// the caller has to look at it.
TypeText TypeText::parse(std::string_view text) {
    TypeText t;
    if (text == "logical scalar")
        t.kind = Kind::Logical;
    else if (text == "int32 scalar")
        t.kind = Kind::Int32;
    else if (text == "uint64 scalar")
        t.kind = Kind::UInt64;
    else if (text == "char")
        t.kind = Kind::Char;
    else if (text == "KeloFactoryString scalar")
        t.kind = Kind::String;
    else if (text == "KeloFactoryString vector")
        t.kind = Kind::StringVector;
    else if (text == "any")
        t.kind = Kind::Any;
    else if (text == "void")
        t.kind = Kind::Void;
    else if (!text.empty() && text.find(' ') == std::string_view::npos) {
        // Any other single word counts as a class name, whether or not such a class is registered.
        // "int32" without " scalar" therefore ends up here as a class and not as a number.
        t.kind = Kind::Class;
        t.className = std::string(text);
    } else {
        // "pkg.Item vector" has 15 characters; without the 7 of the suffix the name "pkg.Item" is
        // left. The strict size test keeps a bare " vector" from giving an empty name.
        constexpr std::string_view suffix = " vector";
        if (text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix) {
            const std::string_view name = text.substr(0, text.size() - suffix.size());
            // A space left in the name means it is no class name, as in "int32 scalar vector".
            if (name.find(' ') == std::string_view::npos && name.rfind("KeloFactoryString", 0) != 0) {
                t.kind = Kind::ClassVector;
                t.className = std::string(name);
            }
        }
    }
    return t;
}

namespace factory {

KeloMethod::KeloMethod(std::string name, MethodAttributes attributes, std::string description)
    : name_(std::move(name)), description_(std::move(description)), word_(attributes.word()) {}

namespace impl {
namespace {

// The flag tells the two places apart: "void" passes as a result and throws as an argument.
void checkType(const std::string& text, bool result) {
    const TypeText t = TypeText::parse(text);
    if (t.kind == TypeText::Kind::Unknown)
        throw HostError("kelo:unknownType", "Unknown type '" + text + "' in a signature.");
    if (t.kind == TypeText::Kind::Void && !result)
        throw HostError("kelo:unknownType", "'void' can only be a result type.");
    // Only the two string kinds wait for initStringDataTypes; "char" is accepted before it has
    // run.
    if ((t.kind == TypeText::Kind::String || t.kind == TypeText::Kind::StringVector) &&
        !detail::stringDataTypesInitialized())
        throw HostError("kelo:unknownType",
                        "Type '" + text + "' is unknown before the string types are set up.");
}

// Does not return, so the invoke methods can use the invoker pointer right after their null check.
[[noreturn]] void noInvoker(const char* name) {
    throw HostError("kelo:noInvoker", "Method '" + std::string(name) + "' has no invoker.");
}

} // namespace

std::unique_ptr<KOBSignature> Invoker::makeSignature(std::string_view description,
                                                     std::string_view resultType,
                                                     const std::optional<std::string>& owningClass,
                                                     std::vector<std::string> arguments) {
    const std::string result(resultType);
    checkType(result, true);
    // Only the Class kind will do, so "any", "char" or "Item vector" is refused as an owner.
    // Registration of the class is not looked up.
    if (owningClass && TypeText::parse(*owningClass).kind != TypeText::Kind::Class)
        throw HostError("kelo:unknownType", "Owning class '" + *owningClass + "' is no class name.");
    for (const std::string& a : arguments)
        checkType(a, false);
    return std::make_unique<KOBSignature>(std::string(description), result, owningClass,
                                          std::move(arguments));
}

// The invoker gets the whole fields record besides the arguments, so one function can serve
// several registrations. What it writes to outputCount reaches the caller through the reference.
void KeloConstructor::invoke(const KOBClient* client, int& outputCount, KOBValue* outputs, int inputCount,
                             const KOBValue* inputs) const {
    if (fields_.invoker == nullptr)
        noInvoker(getName());
    fields_.invoker(fields_, client, outputCount, outputs, inputCount, inputs);
}

void MethodImpl::invoke(const KOBClient* client, int& outputCount, KOBValue* outputs, int inputCount,
                        const KOBValue* inputs) const {
    if (fields_.invoker == nullptr)
        noInvoker(getName());
    fields_.invoker(fields_, client, outputCount, outputs, inputCount, inputs);
}

void validateSelfPointer(const void* object) {
    if (object == nullptr)
        throw HostError("kelo:invalidObject", "Invalid or deleted object.");
}

// The pointer is the object only if the fields say that the object comes first. Otherwise it is an
// ordinary first argument, for which null is no error here.
void validateSelfPointer(const void* objectOrFirstArgument, const InvokerFields& fields) {
    if (fields.objectFirst())
        validateSelfPointer(objectOrFirstArgument);
}

} // namespace impl
} // namespace factory
} // namespace kelo
