// A small module written the way real modules register and invoke their classes, so that the
// test host can be tried without one.
#include <kelo/kelo.hpp>

#include <corvel/core/except/bad_alloc.hpp>
#include <vesk/Enums.hpp>
#include <vesk/Item.hpp>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

using namespace kelo;
using namespace kelo::factory;
using impl::Invoker;
using impl::InvokerFields;

namespace {

// Goes up in the constructor of Counter and down in its destructor. The tests read it to see
// whether the host has really let go of a native.
int liveCounters = 0;

// A native of sharing type 0: each time it goes out to the host a reference must be acquired,
// since the host gives one back for it on release. Its value is public because the free function
// addTo changes it directly.
class Counter : public full::StdShareable {
public:
    explicit Counter(int start) : value_(start) { ++liveCounters; }
    ~Counter() override { --liveCounters; }
    int getSharingType() const override { return 0; }
    std::string getFullyQualifiedKeloTypeName() const override { return "kfake.Counter"; }

    void increment() { ++value_; }
    // A negative start wraps around in the unsigned result: -1 reads as 18446744073709551615.
    std::uint64_t value() const { return static_cast<std::uint64_t>(value_); }
    // Needs an object already owned by a shared_ptr; otherwise shared_from_this throws. The cast
    // is needed because the weak self is typed as the base class.
    std::shared_ptr<Counter> self() { return std::static_pointer_cast<Counter>(shared_from_this()); }
    const std::vector<std::u16string>& labels() const { return labels_; }
    void setLabels(const std::vector<std::u16string>& labels) { labels_ = labels; }
    void fail(const std::string& why) { throw std::runtime_error(why); }
    vesk::RelationshipType kind() const { return kind_; }
    void setKind(const vesk::RelationshipType& kind) { kind_ = kind; }
    const std::u16string& label() const { return label_; }
    void setLabel(const std::u16string& label) { label_ = label; }
    std::uint64_t total() const { return value() * 10; }

    int value_;
    std::vector<std::u16string> labels_;
    // The braces give code 0, the same code that unmarshalKind returns for a value that does not
    // fit.
    vesk::RelationshipType kind_{};
    std::u16string label_;
};

class Tag : public full::StdShareable {
public:
    explicit Tag(std::u16string text) : text_(std::move(text)) {}
    int getSharingType() const override { return 0; }
    std::string getFullyQualifiedKeloTypeName() const override { return "kfake.sub.Tag"; }
    std::u16string text() const { return text_; }

private:
    std::u16string text_;
};

// Conversions.

void oneOutput(int& outputCount) {
    // The caller may ask for 0 outputs and still receive a result. Any count above 0 is left as it
    // was asked for.
    if (outputCount == 0)
        outputCount = 1;
}

// Returns null instead of raising when the array is empty, when its object has no native under
// hostName or when the native is of another type. The invokers then let validateSelfPointer raise
// the error. The pointer owns nothing and relies on the host object inside value.
template <class T> T* unmarshalSelf(const KOBValue& value, const char* hostName) {
    const evArray_tag* a = value.getArray();
    if (evGetNumberOfElements(a) == 0)
        return nullptr;
    // Only the first object counts; further elements are ignored.
    const KOBInterfacePtr element = hqGetArrayElement(a, 0);
    return element ? dynamic_cast<T*>(element->getShareable(internal::makeInterned(hostName))) : nullptr;
}

// Turns the borrowed pointer into a shared one, so the native stays alive for the whole call even
// if the host lets go of it. Null stays null.
std::shared_ptr<Counter> unmarshalShared(const KOBValue& value) {
    Counter* c = unmarshalSelf<Counter>(value, "kfake.Counter");
    return c == nullptr ? nullptr : c->self();
}

template <class T> evArray_tag* marshalShared(const std::shared_ptr<T>& object, const char* declared) {
    // The object's own type name wins; the declared name is needed only for null, which becomes an
    // empty array of that class.
    const std::string name = object ? object->getFullyQualifiedKeloTypeName() : declared;
    evArray_tag* out = basic::BindingRegistry::announce(object.get(), internal::makeInterned(name));
    // Taken on every return, even if the host object already existed, because the host's release
    // gives all of them back together. Types 1 and 3 get nothing back on release, so a reference
    // acquired for them would never end.
    if (object && (object->getSharingType() == 0 || object->getSharingType() == 2))
        full::acquireReference(object);
    return out;
}

// Gives a null handle for an empty array, for a missing object and for an element that is not of
// H's class, so a native function sees a null and no error.
template <class H> H unmarshalElement(const KOBValue& value) {
    const evArray_tag* a = value.getArray();
    if (evGetNumberOfElements(a) == 0)
        return H();
    const KOBInterfacePtr element = hqGetArrayElement(a, 0);
    auto* impl =
        element ? element->getElement(internal::makeInterned(H::metaClass().getHostClassName())) : nullptr;
    // The static cast rests on the lookup above, which was made under H's own class name and found
    // nothing for any other kind of element.
    return impl == nullptr ? H() : H(static_cast<typename H::Impl*>(impl));
}

template <class H> evArray_tag* marshalElement(const H& element) {
    // Uses the class of the element and not of the handle, so a vesk::Item that refers to an
    // artifact goes out as vesk.Artifact. A null handle falls back to the class of H.
    const auto& mc = element ? element.get()->metaClass() : H::metaClass();
    bool created = false;
    const rk::ixo::ModelElementImpl* impl = element.get();
    evArray_tag* out =
        basic::BindingRegistry::announce(impl, internal::makeInterned(mc.getHostClassName()), created);
    // Unlike the shareables above, an element gets one reference for its host object and not one
    // for each return, so nothing is added when announce finds an existing object.
    if (created && impl != nullptr)
        impl->addRef();
    return out;
}

// Tries the accepted forms in turn: no array gives an empty list, a string row or column is taken
// whole, and a cell array is read cell by cell. Everything else is refused.
std::vector<std::u16string> unmarshalTexts(const evArray_tag* a) {
    if (a == nullptr)
        return {};
    if (isStringVector(a))
        return extractFromStringVector(a);
    // A char array ends here as well: it is text, but neither a string vector nor a cell array.
    if (!evIsCell(a))
        errorMustBeCellArray();
    std::vector<std::u16string> out;
    out.reserve(evGetNumberOfElements(a));
    for (std::size_t i = 0; i < evGetNumberOfElements(a); ++i) {
        const evArray_tag* c = evGetCell(a, i);
        // A cell that was never filled is null and is refused like one that holds no text. The
        // index in the error counts from zero.
        if (c == nullptr || !evIsChar(c))
            errorMustBeString(i);
        char16_t* buffer = evArrayToString_UTF16(c);
        if (buffer == nullptr)
            continue;
        out.emplace_back(buffer);
        // The buffer belongs to this function, and the text was copied out of it on the line
        // before.
        evFreeEx(buffer);
    }
    return out;
}

evArray_tag* marshalTexts(const std::vector<std::u16string>& texts) {
    // Always one column, so n texts give n x 1 and an empty list gives 0 x 1.
    evArray_tag* out = evCreateCellMatrix(texts.size(), 1);
    for (std::size_t i = 0; i < texts.size(); ++i)
        evSetCell(out, i, evCreateString_UTF16(texts[i].c_str()));
    return out;
}

void marshalKind(const vesk::RelationshipType& kind, KOBValue& result) {
    evArray_tag* codes = evCreateNumericMatrix(1, 1, 12, evREAL);
    const auto code = static_cast<std::int32_t>(kind);
    // The code travels as the raw bytes of a 32-bit integer, the same form in which unmarshalKind
    // reads it back.
    std::memcpy(evGetData(codes), &code, sizeof code);
    result = hqCreateBuiltinBasedArrayFromUnderlyingArray(
        KOBClass::getClass(internal::makeInterned("vesk.RelationshipType")), codes);
    // The array of codes is only the raw material of the enum value and still belongs to this
    // function, so it is destroyed once the result has been built.
    evDestroyArray(codes);
}

vesk::RelationshipType unmarshalKind(const KOBValue& value) {
    const evArray_tag* a = value.getArray();
    // The checks run before the data is touched, because the read below expects an enum array with
    // at least one code. What does not pass becomes code 0, without an error.
    if (evGetNumberOfElements(a) == 0 || !hqIsKELO(a) || !evIsClass(a, "vesk.RelationshipType"))
        return vesk::RelationshipType{};
    std::int32_t code;
    std::memcpy(&code, evGetData(hqGetUnderlyingArray(a)), sizeof code);
    return static_cast<vesk::RelationshipType>(code);
}

void marshalText(const std::u16string& text, KOBValue& result) {
    result = evCreateString_UTF16(text.c_str());
}
std::u16string unmarshalText(const KOBValue& value) {
    // An array that is not a single text raises a host error here, before the setter runs.
    return extractString(value.getArray());
}
// Numbers travel as a plain word in the value, so no array is created.
void marshalWord(const std::uint64_t& v, KOBValue& result) {
    result.setWord(v);
}

// Natives.

std::shared_ptr<Counter> newCounter() {
    // Handing the object to a shared_ptr at once also sets its weak self, which self and the
    // acquired references depend on.
    return std::shared_ptr<Counter>(new Counter(0));
}
std::shared_ptr<Counter> newCounterFrom(int start) {
    return std::shared_ptr<Counter>(new Counter(start));
}
std::shared_ptr<Tag> newTag(const std::u16string& text) {
    return std::shared_ptr<Tag>(new Tag(text));
}
std::shared_ptr<Counter> makeCounter(int start) {
    return newCounterFrom(start);
}
void addTo(Counter& self, const std::shared_ptr<Counter>& other) {
    // The first argument is added to the second and stays unchanged: with 2 and 3, other becomes
    // 5.
    other->value_ += self.value_;
}
vesk::Item echo(const vesk::Item& item) {
    // Returns a handle to the same element, which lets the tests compare object identity across
    // the round trip.
    return item;
}

// Invokers.

template <class T>
void construct(const InvokerFields&, const std::shared_ptr<T>& object, const char* declared, int& outputCount,
               KOBValue* outputs) {
    const std::string name = object ? object->getFullyQualifiedKeloTypeName() : declared;
    // The host has already put an unbound object into the first output, so the native is bound to
    // that one and no new array is made. The final true allows a native that already has a host
    // object to move over to this one.
    basic::BindingRegistry::announceForConstructor(object.get(), internal::makeInterned(name),
                                                   outputs[0].getArray(), true);
    // Comes after the binding, so if that raises, no reference is left behind without a host
    // object to give it back.
    if (object && (object->getSharingType() == 0 || object->getSharingType() == 2))
        full::acquireReference(object);
    oneOutput(outputCount);
}

void invokeNewCounter(const InvokerFields& f, const KOBClient*, int& n, KOBValue* out, int, const KOBValue*) {
    (void)kobiGetArrayElement(out[0].getArray(), 0);
    // The creator was stored by addConstructor, and the type named here must match it exactly,
    // since f.function calls it with that signature.
    construct(f, f.function<std::shared_ptr<Counter>()>()(), "kfake.Counter", n, out);
}

void invokeNewCounterFrom(const InvokerFields& f, const KOBClient*, int& n, KOBValue* out, int,
                          const KOBValue* in) {
    // The low 32 bits of the word are taken as a signed number: 7 stays 7, and 0xFFFFFFFF becomes
    // -1.
    const auto start = static_cast<std::int32_t>(in[0].getWord() & 0xFFFFFFFFu);
    construct(f, f.function<std::shared_ptr<Counter>(int)>()(start), "kfake.Counter", n, out);
}

void invokeNewTag(const InvokerFields& f, const KOBClient*, int& n, KOBValue* out, int, const KOBValue* in) {
    // Converted before the creator is called, so an argument that is no text raises its error
    // before a Tag exists.
    const std::u16string text = extractString(in[0].getArray());
    construct(f, f.function<std::shared_ptr<Tag>(const std::u16string&)>()(text), "kfake.sub.Tag", n, out);
}

void invokeVoid(const InvokerFields& f, const KOBClient*, int&, KOBValue*, int, const KOBValue* in) {
    Counter* self = unmarshalSelf<Counter>(in[0], "kfake.Counter");
    // Must come before the call, because an empty object arrives as null. This check raises the
    // kelo:invalidObject that the caller sees.
    impl::validateSelfPointer(self);
    (self->*f.member<void (Counter::*)()>())();
}

void invokeValue(const InvokerFields& f, const KOBClient*, int& n, KOBValue* out, int, const KOBValue* in) {
    Counter* self = unmarshalSelf<Counter>(in[0], "kfake.Counter");
    impl::validateSelfPointer(self);
    // The result is declared as a uint64 scalar and goes out as a word. The count is raised only
    // after the native has returned, so a throwing native leaves it alone.
    out[0].setWord((self->*f.member<std::uint64_t (Counter::*)() const>())());
    oneOutput(n);
}

void invokeSelf(const InvokerFields& f, const KOBClient*, int& n, KOBValue* out, int, const KOBValue* in) {
    Counter* self = unmarshalSelf<Counter>(in[0], "kfake.Counter");
    impl::validateSelfPointer(self);
    // Returning the object itself finds its existing host object and adds one more reference to
    // it.
    out[0] = marshalShared((self->*f.member<std::shared_ptr<Counter> (Counter::*)()>())(), "kfake.Counter");
    oneOutput(n);
}

void invokeLabels(const InvokerFields& f, const KOBClient*, int& n, KOBValue* out, int, const KOBValue* in) {
    Counter* self = unmarshalSelf<Counter>(in[0], "kfake.Counter");
    impl::validateSelfPointer(self);
    out[0] = marshalTexts((self->*f.member<const std::vector<std::u16string>& (Counter::*)() const>())());
    oneOutput(n);
}

void invokeSetLabels(const InvokerFields& f, const KOBClient*, int&, KOBValue*, int, const KOBValue* in) {
    Counter* self = unmarshalSelf<Counter>(in[0], "kfake.Counter");
    // The argument is converted before self is checked, so when both are wrong the caller gets the
    // error about the list.
    const std::vector<std::u16string> labels = unmarshalTexts(in[1].getArray());
    impl::validateSelfPointer(self);
    (self->*f.member<void (Counter::*)(const std::vector<std::u16string>&)>())(labels);
}

void invokeFail(const InvokerFields& f, const KOBClient*, int&, KOBValue*, int, const KOBValue* in) {
    Counter* self = unmarshalSelf<Counter>(in[0], "kfake.Counter");
    char* buffer = evArrayToString_UTF8(in[1].getArray());
    const std::string why(buffer);
    // Freed as soon as the text is copied, because both the check and the native below may throw.
    evFree(buffer);
    impl::validateSelfPointer(self);
    (self->*f.member<void (Counter::*)(const std::string&)>())(why);
}

void invokeAddTo(const InvokerFields& f, const KOBClient*, int&, KOBValue*, int, const KOBValue* in) {
    Counter* self = unmarshalSelf<Counter>(in[0], "kfake.Counter");
    // Held as a shared pointer until the adapter has returned.
    const std::shared_ptr<Counter> other = unmarshalShared(in[1]);
    // An adapter gets its object as the first argument, so self is checked as in a method. It is
    // then passed by reference, which is why null must not get through.
    impl::validateSelfPointer(self, f);
    f.function<void(Counter&, const std::shared_ptr<Counter>&)>()(*self, other);
}

void invokeMake(const InvokerFields& f, const KOBClient*, int& n, KOBValue* out, int, const KOBValue* in) {
    const auto start = static_cast<std::int32_t>(in[0].getWord() & 0xFFFFFFFFu);
    // A static method has no self. The address of a local is passed instead, which cannot be null.
    impl::validateSelfPointer(&start, f);
    out[0] = marshalShared(f.function<std::shared_ptr<Counter>(int)>()(start), "kfake.Counter");
    oneOutput(n);
}

void invokeEcho(const InvokerFields& f, const KOBClient*, int& n, KOBValue* out, int, const KOBValue* in) {
    // May be a null handle, and the check below still passes, since it gets the address of the
    // handle and not of the element.
    const vesk::Item item = unmarshalElement<vesk::Item>(in[0]);
    impl::validateSelfPointer(&item, f);
    out[0] = marshalElement(f.function<vesk::Item(const vesk::Item&)>()(item));
    oneOutput(n);
}

void invokeTagText(const InvokerFields& f, const KOBClient*, int& n, KOBValue* out, int, const KOBValue* in) {
    Tag* self = unmarshalSelf<Tag>(in[0], "kfake.sub.Tag");
    impl::validateSelfPointer(self);
    // The text is a temporary that lives until the end of this statement, so its characters stay
    // valid while the host string is made from them.
    out[0] = evCreateString_UTF16((self->*f.member<std::u16string (Tag::*)() const>())().c_str());
    oneOutput(n);
}

// Definitions.

template <class PMF>
void addMember(KOBClassBuilder& b, const char* name, Invoker::Function invoker, PMF member,
               const char* result, std::unique_ptr<KOBSignature> signature) {
    (void)result;
    // The unique_ptr frees the method if setting the signature or binding it throws. Only the
    // finished method is released to the builder.
    auto m = std::make_unique<impl::MethodImpl>(name, MethodAttributes(0), "");
    m->setSignature(std::move(signature));
    m->bindMember(invoker, member);
    b.addMethod(m.release());
}

template <class Fn>
void addFunction(KOBClassBuilder& b, const char* name, std::uint32_t word, Invoker::Function invoker, Fn* fn,
                 std::unique_ptr<KOBSignature> signature) {
    // The word separates the two uses of free functions: addTo passes 0x1000 and gets its object
    // as the first argument, while make and echo pass 0 and have no object.
    auto m = std::make_unique<impl::MethodImpl>(name, MethodAttributes(word), "");
    m->setSignature(std::move(signature));
    m->bindFunction(invoker, fn);
    b.addMethod(m.release());
}

template <class T, class... Args>
void addConstructor(KOBClassBuilder& b, std::uint32_t word, Invoker::Function invoker,
                    std::shared_ptr<T> (*creator)(Args...), std::unique_ptr<KOBSignature> signature) {
    // The constructor object lives in memory from calloc, so it is built with placement new, and
    // on failure its memory goes back through nqFree and not through delete.
    void* memory = std::calloc(1, sizeof(impl::KeloConstructor));
    if (memory == nullptr)
        throw corvel::core::except::bad_alloc();
    impl::KeloConstructor* c = nullptr;
    try {
        // The description is read while signature still owns the object; after the move further
        // down the pointer would be null.
        c = new (memory) impl::KeloConstructor(b.getConstructorName(), MethodAttributes(word),
                                               signature->getDescription());
    } catch (...) {
        // Placement new runs the constructor but frees nothing when it throws, so the raw memory
        // must be given back by hand.
        nqFree(memory);
        throw;
    }
    c->setSignature(std::move(signature));
    c->setCreator(invoker, creator);
    b.addMethod(c);
}

// Describes Counter to the host. Registering the record does not run defineClass; that waits until
// the class is first used, for instance looked up.
class KobCounter : public StdShareableHandleClassInfo<Counter> {
public:
    using StdShareableHandleClassInfo::StdShareableHandleClassInfo;

    void defineClass(KOBClassBuilder& b) override {
        // Called before the signatures below, some of which name the KeloFactoryString types.
        detail::initStringDataTypes();
        const char* self = "kfake.Counter";
        const std::string item = vesk::Item::metaClass().getHostClassName();
        // Two constructors under one name differ only in their arguments: none here, one int32
        // scalar in the next, and the host picks the one that fits.
        addConstructor(b, 0, &invokeNewCounter, &newCounter,
                       Invoker::createSignature("Counter", self, nullptr));
        addConstructor(b, 0, &invokeNewCounterFrom, &newCounterFrom,
                       Invoker::createSignature("Counter", self, nullptr, "int32 scalar"));
        addMember(b, "increment", &invokeVoid, &Counter::increment, "void",
                  Invoker::createSignature("", "void", self));
        addMember(b, "value", &invokeValue, &Counter::value, "uint64 scalar",
                  Invoker::createSignature("", "uint64 scalar", self));
        addMember(b, "self", &invokeSelf, &Counter::self, self, Invoker::createSignature("", self, self));
        addMember(b, "labels", &invokeLabels, &Counter::labels, "",
                  Invoker::createSignature("", "KeloFactoryString vector", self));
        addMember(b, "setLabels", &invokeSetLabels, &Counter::setLabels, "",
                  Invoker::createSignature("", "void", self, "KeloFactoryString vector"));
        addMember(b, "fail", &invokeFail, &Counter::fail, "",
                  Invoker::createSignature("", "void", self, "char"));
        // No self type is given; the object appears as the first of two ordinary arguments, in the
        // order in which invokeAddTo reads them.
        addFunction(b, "addTo", 0x1000, &invokeAddTo, &addTo,
                    Invoker::createSignature("", "void", nullptr, self, self));
        addFunction(b, "make", 0, &invokeMake, &makeCounter,
                    Invoker::createSignature("", self, nullptr, "int32 scalar"));
        // The class name comes from the element's metaclass, so the signature and the lookup in
        // unmarshalElement agree.
        addFunction(b, "echo", 0, &invokeEcho, &echo, Invoker::createSignature("", item, nullptr, item));

        // The getter and setter go through the pair marshalKind and unmarshalKind, so a value of
        // another class is stored as code 0 and not refused.
        b.addProperty(new impl::PropertyImpl("Kind", "", 0,
                                             new impl::ClassGetter<Counter, vesk::RelationshipType>(
                                                 "vesk.RelationshipType", &Counter::kind, &marshalKind),
                                             new impl::ClassSetter<Counter, const vesk::RelationshipType&>(
                                                 &Counter::setKind, &unmarshalKind)));
        b.addProperty(new impl::PropertyImpl(
            "Label", "", 0,
            new impl::ClassGetter<Counter, const std::u16string&>("KeloFactoryString scalar", &Counter::label,
                                                                  &marshalText),
            new impl::ClassSetter<Counter, const std::u16string&>(&Counter::setLabel, &unmarshalText)));
        // Has a getter and no setter, which makes the property read-only for scripts.
        b.addProperty(new impl::PropertyImpl(
            "Total", "", 0x2000000,
            new impl::ClassGetter<Counter, std::uint64_t>("uint64 scalar", &Counter::total, &marshalWord)));
    }
};

class KobTag : public StdShareableHandleClassInfo<Tag> {
public:
    using StdShareableHandleClassInfo::StdShareableHandleClassInfo;

    void defineClass(KOBClassBuilder& b) override {
        detail::initStringDataTypes();
        // With the mixin as a superclass, a Tag can lead an array of different classes and still
        // have its methods found.
        b.addSuperclass(internal::makeInterned(kHeterogeneousMixinName), 0, 0, true);
        // The word 2 makes this constructor read back as hidden; it can still be called.
        addConstructor(b, 2, &invokeNewTag, &newTag,
                       Invoker::createSignature("Tag", "kfake.sub.Tag", nullptr, "KeloFactoryString scalar"));
        addMember(b, "text", &invokeTagText, &Tag::text, "",
                  Invoker::createSignature("", "KeloFactoryString scalar", "kfake.sub.Tag"));
    }
};

template <class Record>
void registerRecord(KOBPackage* package, const char* shortName, const char* description) {
    // Follows the same pattern as addConstructor: zeroed raw memory, placement new, and nqFree if
    // the record's constructor throws. The package gets the record only once it is complete.
    void* memory = std::calloc(1, sizeof(Record));
    if (memory == nullptr)
        throw corvel::core::except::bad_alloc();
    Record* record = nullptr;
    try {
        record = new (memory) Record(shortName, description);
    } catch (...) {
        nqFree(memory);
        throw;
    }
    package->addClass(record, 2);
}

} // namespace

// The host finds this function by name, built from the module name kelo_fakemod, so the two must
// change together. It only registers the records, and the second one goes into the subpackage,
// which makes its full name kfake.sub.Tag.
void PXInitialize_kelo_fakemod() {
    KOBPackage* top = hqGetGlobalPackage("kfake");
    registerRecord<KobCounter>(top, "Counter", "Counts.");
    registerRecord<KobTag>(hqGetSubPackage(top, "sub"), "Tag", "Names a thing.");
}

void PXTerminate_kelo_fakemod() {}

// For the tests: native counters alive now.
extern "C" int kelo_fakemod_liveCounters() {
    // Exported with C linkage, so the tests can find it with dlsym under its plain name.
    return liveCounters;
}
