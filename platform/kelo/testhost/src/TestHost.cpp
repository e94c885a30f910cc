/*
 * Loads a module, runs its entry point and then carries out constructions, calls and property
 * accesses on the classes it registered. A call finds the class, collects the registrations that
 * could apply, grades each against the arguments, converts the arguments by the types of the
 * winner and reads the result slot back by its type text. Grading and conversion belong together:
 * toSlot relies on score having turned away what it cannot convert. The registered classes live
 * outside the host object, so construction and destruction reset them, and only while no host
 * objects are alive.
 */
#include <kelo/HostError.hpp>
#include <kelo/KOBClass.hpp>
#include <kelo/KOBClassInfo.hpp>
#include <kelo/KOBInterface.hpp>
#include <kelo/KOBPackage.hpp>
#include <kelo/ObjectManager.hpp>
#include <kelo/TypeText.hpp>
#include <kelo/testhost/TestHost.hpp>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

namespace kelo::testhost {
namespace {

// Lies below every total a fitting candidate can reach, including the 0 of a call without
// arguments.
constexpr int kRefused = -1;

using TK = TypeText::Kind;

// Cuts at the first dot, so "libab.so.1" gives "ab". A path without a slash works as well: npos +
// 1 wraps to 0 and the whole text is kept.
std::string moduleNameOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.rfind("lib", 0) == 0)
        name = name.substr(3);
    return name.substr(0, name.find('.'));
}

// Entry points have C++ linkage, in the global namespace, without parameters.
std::string mangledEntry(const std::string& name) {
    // "PXInitialize_ab" has 15 characters and becomes "_Z15PXInitialize_abv"; the v stands for the
    // empty parameter list.
    return "_Z" + std::to_string(name.size()) + name + "v";
}

using EntryPoint = void (*)();

EntryPoint findEntry(void* handle, const std::string& name) {
    void* symbol = dlsym(handle, mangledEntry(name).c_str());
    EntryPoint entry = nullptr;
    // Copies the bits because a cast from an object pointer to a function pointer is only
    // conditionally supported in C++. A symbol that was not found stays null, which the callers
    // test for.
    std::memcpy(&entry, &symbol, sizeof entry);
    return entry;
}

bool isScalarNumber(const evArray_tag* v) {
    return evGetNumberOfElements(v) == 1 && (evIsNumeric(v) || evIsLogical(v)) && !evIsComplex(v);
}

// Enumeration values are host values too, but they rest on an underlying array of codes and so do
// not count as objects here.
bool isObjectArray(const evArray_tag* v) {
    return hqIsKELO(v) && hqGetUnderlyingArray(v) == nullptr;
}

// Every object of the array is of the class or derived from it.
bool allOf(const evArray_tag* v, const KOBInternedBase& id) {
    // An empty array gives false although nothing in it contradicts the class; classScore grades
    // empty arrays by their own class instead.
    if (!isObjectArray(v) || evIsEmpty(v))
        return false;
    // A position without an object does not count against the array.
    for (std::size_t i = 0; i < evGetNumberOfElements(v); ++i)
        if (const KOBInterfacePtr o = hqGetArrayElement(v, i); o && !o->isA(id))
            return false;
    return true;
}

bool isTextValue(const evArray_tag* v) {
    return evIsChar(v) || (evGetClassID(v) == evSTRING_CLASS && evGetNumberOfElements(v) == 1);
}

int classScore(const TypeText& t, const evArray_tag* v) {
    const KOBInternedBase id = internal::makeInterned(t.className);
    const KOBClass* cls = KOBClass::getClass(id);
    // Has to come before allOf, which gives false for enumeration values. No value is refused, but
    // one of another class gets the lowest grade.
    if (t.kind == TK::Class && cls != nullptr && cls->getKind() == KOBClass::Kind::Enumeration)
        return hqIsKELO(v) && evIsClass(v, t.className.c_str()) ? 3 : 1; // the invoker reads 0
    if (allOf(v, id))
        return 3;
    // An empty array of the class (or one derived from it) is an argument of that class; any
    // other empty array fits every class alike.
    if (evIsEmpty(v)) {
        const KOBClass* own = hqIsKELO(v) ? KOBClass::getClass(hqGetClassId(v)) : nullptr;
        return own != nullptr && own->isSameOrDerivedFrom(id) ? 3 : 2;
    }
    // Model elements of another class reach the binding layer, which gives a null handle.
    const bool element = cls != nullptr && (cls->getKind() == KOBClass::Kind::Element ||
                                            cls->getKind() == KOBClass::Kind::Model);
    // Only a single-class parameter is this lenient; a class vector refuses objects of a foreign
    // class.
    return element && t.kind == TK::Class && isObjectArray(v) ? 1 : kRefused;
}

// Grades how well a value suits a parameter: 3 for a value of the parameter's own kind, 2 or 1 for
// a looser fit, kRefused for none. choose adds the grades up over all arguments, while set only
// asks whether the value is refused.
int score(const TypeText& t, const evArray_tag* v) {
    switch (t.kind) {
    case TK::Logical:
        // NaN is neither true nor false.
        if (!isScalarNumber(v) || std::isnan(evGetScalar(v)))
            return kRefused;
        return evIsLogical(v) ? 3 : 2;
    case TK::Int32: {
        if (!isScalarNumber(v))
            return kRefused;
        const double d = evGetScalar(v);
        // NaN fails the first comparison, since it equals nothing. An infinity equals its own
        // floor and is caught by the range tests.
        if (d != std::floor(d) || d < std::numeric_limits<std::int32_t>::min() ||
            d > std::numeric_limits<std::int32_t>::max())
            return kRefused;
        // An int32 7 scores 3, a double 7 scores 2 and a logical true 1. With overloads for int32
        // and logical, true therefore goes to the logical one (3 against 1), while a double 7 ties
        // at 2.
        return evGetClassID(v) == evINT32_CLASS ? 3 : evIsLogical(v) ? 1 : 2;
    }
    case TK::UInt64: {
        // Logicals are refused outright, while an Int32 parameter takes them with grade 1.
        if (!isScalarNumber(v) || evIsLogical(v))
            return kRefused;
        const double d = evGetScalar(v);
        return d == std::floor(d) && d >= 0 ? (evGetClassID(v) == evUINT64_CLASS ? 3 : 2) : kRefused;
    }
    case TK::Char:
    case TK::String:
        // An empty char array is text already and scores 3; another empty value, such as [],
        // scores 1. A string array with two elements is refused.
        return isTextValue(v) ? 3 : evIsEmpty(v) ? 1 : kRefused;
    case TK::StringVector:
        // Anything reaches the binding layer, which refuses what is no text list itself.
        return evGetClassID(v) == evSTRING_CLASS || evIsCell(v) ? 3 : 1;
    case TK::Any:
        // Beats a loose fit of 1 and loses to an exact 3, so a specific overload wins where it
        // really fits.
        return 2;
    case TK::Class:
    case TK::ClassVector:
        return classScore(t, v);
    default:
        return kRefused;
    }
}

// Expects a value that score has accepted for the same type and does not check it again.
KOBValue toSlot(const TypeText& t, evArray_tag* v) {
    switch (t.kind) {
    case TK::Logical:
        return KOBValue::fromWord(evGetScalar(v) != 0 ? 1 : 0);
    case TK::Int32:
        // The step through int64 keeps the sign: -1 becomes a word with all 64 bits set, of which
        // fromSlot reads the low 32 and gets -1 again. A direct conversion of a negative double to
        // an unsigned type would be undefined.
        return KOBValue::fromWord(static_cast<std::uint64_t>(static_cast<std::int64_t>(evGetScalar(v))));
    case TK::UInt64:
        return KOBValue::fromWord(static_cast<std::uint64_t>(evGetScalar(v)));
    default:
        return KOBValue(v);
    }
}

bool isWord(const TypeText& t) {
    return t.kind == TK::Logical || t.kind == TK::Int32 || t.kind == TK::UInt64;
}

// Array results are adopted: the Value returned destroys the array later, so a slot may be read
// this way only once. A null array reads as [].
Value fromSlot(const TypeText& t, const KOBValue& slot) {
    switch (t.kind) {
    case TK::Void:
        return Value();
    case TK::Logical:
        return logical(slot.getWord() != 0);
    case TK::Int32:
        return int32(static_cast<std::int32_t>(slot.getWord() & 0xFFFFFFFFu));
    case TK::UInt64: {
        Value v(evCreateNumericMatrix(1, 1, evUINT64_CLASS, evREAL));
        // The word is copied bit by bit, because a detour through double would lose digits above
        // 2^53.
        const std::uint64_t w = slot.getWord();
        std::memcpy(evGetData(v.get()), &w, sizeof w);
        return v;
    }
    default:
        return slot.getArray() == nullptr ? Value() : Value(slot.getArray());
    }
}

struct Candidate {
    const KOBMethodInfo* method = nullptr;
    std::vector<TypeText> types; // of the arguments after the object
};

// The best fit; the first registered wins a tie.
const Candidate* choose(const std::vector<Candidate>& candidates, const std::vector<Value>& args) {
    // The result points into candidates, so the vector must stay alive and unchanged as long as
    // the choice is used.
    const Candidate* best = nullptr;
    int bestScore = kRefused;
    for (const Candidate& c : candidates) {
        if (c.types.size() != args.size())
            continue;
        int total = 0;
        for (std::size_t i = 0; i < args.size() && total != kRefused; ++i) {
            const int s = score(c.types[i], args[i].get());
            // A refusal replaces the sum instead of being added, and it ends the loop; good grades
            // elsewhere cannot make up for it.
            total = s == kRefused ? kRefused : total + s;
        }
        // The strict comparison keeps the earlier candidate. For a double 7 and a char array,
        // (int32 scalar, char) and (any, char) both reach 2 + 3 = 5, so the one registered first
        // is taken.
        if (total != kRefused && total > bestScore) {
            best = &c;
            bestScore = total;
        }
    }
    return best;
}

// With from at 1 the leading object type is left out, so that the list lines up with the script
// arguments.
std::vector<TypeText> parseAll(const std::vector<std::string>& texts, std::size_t from) {
    std::vector<TypeText> out;
    for (std::size_t i = from; i < texts.size(); ++i)
        out.push_back(TypeText::parse(texts[i]));
    return out;
}

[[noreturn]] void noMatch(const std::string& what, const std::string& cls, const std::vector<Value>& args) {
    std::ostringstream s;
    s << "No " << what << " of class " << cls << " takes (";
    for (std::size_t i = 0; i < args.size(); ++i)
        s << (i == 0 ? "" : ", ") << args[i].className();
    s << ").";
    throw HostError("kelo:noMatchingSignature", s.str());
}

// The class whose methods a value's calls go to: that of a heterogeneous array's first object.
const KOBClass& dispatchClass(const Value& object) {
    if (!object.isObject())
        throw HostError("kelo:notAnObject", "Value of class " + object.className() + " has no methods.");
    const KOBClass* cls = KOBClass::getClass(hqGetClassId(object.get()));
    // If the first position holds no object, the mixin class itself stays in charge.
    if (cls != nullptr && cls->getKind() == KOBClass::Kind::Mixin && object.object())
        cls = &object.object()->getClass();
    if (cls == nullptr)
        throw HostError("kelo:unknownClass", "No host class " + object.className() + ".");
    return *cls;
}

} // namespace

TestHost::TestHost(const std::string& modulePath) : TestHost(modulePath, moduleNameOf(modulePath)) {}

TestHost::TestHost(const std::string& modulePath, const std::string& moduleName) : moduleName_(moduleName) {
    // Must come before the reset: objects that are still alive refer to the classes it would drop.
    if (internal::liveHostObjects() != 0)
        throw HostError("kelo:testhost:busy", "Host objects of an earlier host are still alive.");
    internal::resetModules();
    // Kept loaded: native objects and statics of the module may outlive this host.
    handle_ = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle_ == nullptr)
        throw HostError("kelo:testhost:loadFailed", dlerror());
    const EntryPoint initialize = findEntry(handle_, "PXInitialize_" + moduleName_);
    if (initialize == nullptr) {
        // The destructor does not run when this constructor throws, so each failure after dlopen
        // has to close the handle itself.
        dlclose(handle_);
        throw HostError("kelo:testhost:noEntryPoint",
                        "Module " + modulePath + " has no PXInitialize_" + moduleName_);
    }
    try {
        initialize();
    } catch (...) {
        // The entry point may have registered some classes before it failed; they go before the
        // handle is closed.
        internal::resetModules();
        dlclose(handle_);
        throw;
    }
}

TestHost::~TestHost() {
    // The terminate function is optional, unlike the initialize function. It runs before the count
    // below, so objects it lets go of are no longer counted.
    if (const EntryPoint terminate = findEntry(handle_, "PXTerminate_" + moduleName_))
        terminate();
    // With objects left over, a reset would take their classes away, so a message is all that
    // happens. The next TestHost then refuses to start until they are gone.
    if (internal::liveHostObjects() != 0)
        std::fprintf(stderr,
                     "kelo testhost: %zu host objects outlive the host; its classes stay registered\n",
                     internal::liveHostObjects());
    else
        internal::resetModules();
    // RTLD_NODELETE keeps the code mapped after this, so surviving native objects can still run
    // their destructors.
    dlclose(handle_);
}

std::vector<std::string> TestHost::classNames(const std::string& package) const {
    std::vector<std::string> out;
    KOBPackage* p = nullptr;
    std::size_t start = 0;
    // For "a.b" the first round takes "a" and moves start to 2, the second takes "b" and moves it
    // to 4, past the size of 3. The condition includes equality, so the body runs once even for an
    // empty name and p gets a value.
    while (start <= package.size()) {
        const std::size_t dot = std::min(package.find('.', start), package.size());
        const std::string part = package.substr(start, dot - start);
        p = p == nullptr ? hqGetGlobalPackage(part.c_str()) : hqGetSubPackage(p, part.c_str());
        start = dot + 1;
    }
    for (const KOBClassInfo* record : p->getClassRecords())
        out.push_back(package + "." + record->getShortName());
    return out;
}

KOBClass& TestHost::classOf(const std::string& name) const {
    KOBClass* cls = KOBClass::getClass(name);
    if (cls == nullptr)
        throw HostError("kelo:unknownClass", "No host class " + name + ".");
    return *cls;
}

Value TestHost::invoke(const KOBMethodInfo& method, std::vector<KOBValue>& inputs, int outputCount) {
    // Stored before the call, so lastMethod also names a method that threw.
    lastMethod_ = &method;
    const TypeText result = TypeText::parse(method.getSignature()->getResultType());
    KOBValue outputs[1];
    // Goes in as the number of outputs wanted and comes back as whatever the invoker left in it.
    int count = outputCount;
    try {
        method.invoke(&client_, count, outputs, static_cast<int>(inputs.size()), inputs.data());
    } catch (...) {
        lastOutputCount_ = count;
        // The method may have stored a result before it threw, and no Value owns that array yet. A
        // word slot holds a number, which must not be taken for a pointer.
        if (!isWord(result) && result.kind != TK::Void)
            evDestroyArray(outputs[0].getArray());
        throw;
    }
    lastOutputCount_ = count;
    return fromSlot(result, outputs[0]);
}

Value TestHost::construct(const std::string& className, const std::vector<Value>& args) {
    KOBClass& cls = classOf(className);
    std::vector<Candidate> candidates;
    for (const KOBMethodInfo* m : cls.getConstructors())
        candidates.push_back({m, parseAll(m->getSignature()->getArgumentTypes(), 0)});
    const Candidate* chosen = choose(candidates, args);
    if (chosen == nullptr)
        noMatch("constructor", className, args);

    std::vector<KOBValue> inputs;
    for (std::size_t i = 0; i < args.size(); ++i)
        inputs.push_back(toSlot(chosen->types[i], args[i].get()));
    // The object exists before its constructor is called: a 1x1 array holding a new interface
    // object of the class. If the constructor throws, under destroys the array on the way out.
    Value under(hqCreateKELOMatrix(1, 1, cls.getId()));
    hqSetArrayElement(under.get(), 0, std::make_shared<KOBInterface>(cls));

    lastMethod_ = chosen->method;
    // The output slot serves as an input here and carries the array to be filled. under keeps
    // owning it, which is why the result does not go through fromSlot; that would adopt the same
    // array a second time.
    KOBValue outputs[1] = {KOBValue(under.get())};
    int count = 0;
    chosen->method->invoke(&client_, count, outputs, static_cast<int>(inputs.size()), inputs.data());
    // Reached only when the constructor returns; after an exception the earlier count stays,
    // unlike in invoke.
    lastOutputCount_ = count;
    return under;
}

Value TestHost::call(const Value& object, const std::string& method, const std::vector<Value>& args,
                     int outputCount) {
    const KOBClass& cls = dispatchClass(object);
    std::vector<Candidate> candidates;
    for (const KOBMethodInfo* m : cls.findMethods(method)) {
        const KOBSignature* sig = m->getSignature();
        if (m->isStatic())
            continue;
        // The receiver's class is found in one of two places: as the first argument type if the
        // method takes the object first, otherwise as the owning class. Either way it must be the
        // object's class or a base of it.
        if (m->takesObjectFirst()) {
            const auto& types = sig->getArgumentTypes();
            if (!types.empty() && cls.isSameOrDerivedFrom(internal::makeInterned(types.front())))
                candidates.push_back({m, parseAll(types, 1)});
        } else if (sig->getOwningClass() &&
                   cls.isSameOrDerivedFrom(internal::makeInterned(*sig->getOwningClass()))) {
            candidates.push_back({m, parseAll(sig->getArgumentTypes(), 0)});
        }
    }
    const Candidate* chosen = choose(candidates, args);
    if (chosen == nullptr)
        noMatch("method " + method, cls.getName(), args);
    // The object takes slot 0 in both forms, so args[i] lands in inputs[i + 1] while its type is
    // still types[i].
    std::vector<KOBValue> inputs{KOBValue(object.get())};
    for (std::size_t i = 0; i < args.size(); ++i)
        inputs.push_back(toSlot(chosen->types[i], args[i].get()));
    return invoke(*chosen->method, inputs, outputCount);
}

Value TestHost::callStatic(const std::string& className, const std::string& method,
                           const std::vector<Value>& args, int outputCount) {
    const KOBClass& cls = classOf(className);
    std::vector<Candidate> candidates;
    // Instance methods of the same name are passed over, and no object goes into the inputs.
    for (const KOBMethodInfo* m : cls.findMethods(method))
        if (m->isStatic())
            candidates.push_back({m, parseAll(m->getSignature()->getArgumentTypes(), 0)});
    const Candidate* chosen = choose(candidates, args);
    if (chosen == nullptr)
        noMatch("static method " + method, className, args);
    std::vector<KOBValue> inputs;
    for (std::size_t i = 0; i < args.size(); ++i)
        inputs.push_back(toSlot(chosen->types[i], args[i].get()));
    return invoke(*chosen->method, inputs, outputCount);
}

Value TestHost::get(const Value& object, const std::string& property) {
    const KOBClass& cls = dispatchClass(object);
    const KOBPropertyInfo* p = cls.findProperty(property);
    if (p == nullptr || p->getGetter() == nullptr)
        throw HostError("kelo:noProperty",
                        "Class " + cls.getName() + " has no readable property " + property + ".");
    if (p->getGetAccess() != 0)
        throw HostError("kelo:getAccessDenied", "Property " + property + " cannot be read.");
    // Property access bypasses invoke, so lastMethod and lastOutputCount keep what the last call
    // left.
    KOBValue result;
    p->getGetter()->get(&client_, KOBValue(object.get()), result);
    return fromSlot(TypeText::parse(p->getGetter()->getTypeText()), result);
}

void TestHost::set(const Value& object, const std::string& property, const Value& value) {
    const KOBClass& cls = dispatchClass(object);
    const KOBPropertyInfo* p = cls.findProperty(property);
    if (p == nullptr)
        throw HostError("kelo:noProperty", "Class " + cls.getName() + " has no property " + property + ".");
    if (p->getSetter() == nullptr || p->getSetAccess() != 0)
        throw HostError("kelo:setAccessDenied", "Property " + property + " cannot be set.");
    // The type text comes from the getter. A property that can only be set counts as "any", which
    // score accepts for every value and toSlot passes on as an array.
    const TypeText type = TypeText::parse(p->getGetter() == nullptr ? "any" : p->getGetter()->getTypeText());
    if (score(type, value.get()) == kRefused)
        throw HostError("kelo:badPropertyValue", "Property " + property + " does not take a value of class " +
                                                     value.className() + ".");
    p->getSetter()->set(&client_, KOBValue(object.get()), toSlot(type, value.get()));
}

} // namespace kelo::testhost
