/*
 * Checks how classes are registered, defined and described to the host. A package takes a class
 * record through addClass, and the record's callback runs at the first KOBClass::getClass, filling
 * a builder with superclasses, methods and properties. Signatures are made from type texts, and
 * methods carry an attribute word plus invoker fields that binding a function fills in. Registered
 * packages are shared by the whole process, so the package tests reset them before and after each
 * run.
 */
#include "Support.hpp"

#include <cstring>

namespace {

using namespace kelo;
using namespace kelo::factory;
using namespace kelo::test;
using impl::Invoker;
using impl::InvokerFields;

TEST(Interning, EqualNamesShareOneIdAndMissingNamesGiveTheNullId) {
    const KOBInternedBase a = internal::makeInterned("ktest.A");
    // Joined at run time, this text has another address than the literal above, so equality has to
    // come from the characters and not from the pointer.
    const KOBInternedBase again = internal::makeInterned(std::string("ktest.") + "A");
    const KOBInternedBase b = internal::makeInterned("ktest.B");
    EXPECT_EQ(a, again);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.str(), "ktest.A");
    // A null pointer, an empty literal and an empty std::string all map to the same null id, whose
    // text reads as empty instead of failing.
    for (const KOBInternedBase& none : {internal::makeInterned(static_cast<const char*>(nullptr)),
                                        internal::makeInterned(""), internal::makeInterned(std::string())}) {
        EXPECT_TRUE(none.isNull());
        EXPECT_EQ(none, KOBInternedBase());
        EXPECT_EQ(none.str(), "");
    }
}

// Several tests register classes in ktest, and two of them use the name One. Without the reset,
// the later one would run into kelo:duplicateClass.
class Packages : public ::testing::Test {
protected:
    void SetUp() override { internal::resetModules(); }
    void TearDown() override { internal::resetModules(); }
};

TEST_F(Packages, KeepRecordsInOrderAndNameClassesAfterThemselves) {
    KOBPackage* top = hqGetGlobalPackage("ktest");
    KOBPackage* sub = hqGetSubPackage(top, "sub");
    // Asking again for a package returns the existing object, so callers may look it up each time
    // instead of keeping the pointer.
    EXPECT_EQ(hqGetGlobalPackage("ktest"), top);
    EXPECT_EQ(top->getSubPackage("sub"), sub);
    EXPECT_EQ(sub->getName(), "ktest.sub");

    // The word 2 hands the record over to the package, which is why nothing here deletes it; a
    // record added with 0 stays with the caller.
    top->addClass(new ThingRecord("One", "first"), 2);
    sub->addClass(new ThingRecord("Two", "second"), 2);
    sub->addClass(new ThingRecord("Three", "third"), 2);
    ASSERT_EQ(top->getClassRecords().size(), 1u);
    ASSERT_EQ(sub->getClassRecords().size(), 2u);
    EXPECT_STREQ(sub->getClassRecords()[0]->getShortName(), "Two");
    EXPECT_STREQ(sub->getClassRecords()[1]->getShortName(), "Three");

    // The full name is the package name, a dot and the record's short name: ktest.sub and Three
    // give ktest.sub.Three.
    const KOBClass* three = KOBClass::getClass("ktest.sub.Three");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->getKind(), KOBClass::Kind::Handle);
    EXPECT_EQ(three->getShortName(), "Three");
    EXPECT_EQ(three->getPackage(), sub);
    EXPECT_STREQ(three->getRecord()->getDescription(), "third");
    EXPECT_STREQ(three->getRecord()->getDetailedDescription(), "third");
}

TEST_F(Packages, RefuseASecondClassOfTheSameName) {
    KOBPackage* top = hqGetGlobalPackage("ktest");
    top->addClass(new ThingRecord("One", ""), 2);
    EXPECT_EQ(hostErrorId([&] { top->addClass(new ThingRecord("One", ""), 2); }), "kelo:duplicateClass");
    // The refused record leaves no trace in the list, so the first registration stays in force.
    EXPECT_EQ(top->getClassRecords().size(), 1u);
}

// Counts how often records are freed.
int recordsFreed = 0;
class CountedRecord : public ThingRecord {
public:
    using ThingRecord::ThingRecord;
    ~CountedRecord() override { ++recordsFreed; }
};

TEST_F(Packages, OwnRecordsAddedWithWord2AndFreeThemWithNqFree) {
    // The counter is a global that outlives a single run, so it starts from zero here.
    recordsFreed = 0;
    // Placed in calloc'd memory as modules do; the deleting destructor gives it back with nqFree.
    void* memory = std::calloc(1, sizeof(CountedRecord));
    hqGetGlobalPackage("ktest")->addClass(new (memory) CountedRecord("Owned", ""), 2);
    // Lives on the stack and is added with 0, so the package must not free it.
    CountedRecord kept("Kept", "");
    hqGetGlobalPackage("ktest")->addClass(&kept, 0);
    // The reset has to happen inside the test: kept is destroyed at the closing brace, before
    // TearDown runs, and the package would still refer to it until then.
    internal::resetModules();
    // Counts Owned alone. The destructor of kept adds one more, but only after this check.
    EXPECT_EQ(recordsFreed, 1);
    EXPECT_EQ(KOBClass::getClass("ktest.Owned"), nullptr);
}

TEST_F(Packages, ClassIsDefinedOnFirstUseOnly) {
    int definitions = 0;
    hqGetGlobalPackage("ktest")->addClass(
        new ThingRecord("Lazy", "", [&](KOBClassBuilder&) { ++definitions; }), 2);
    // Adding the record does not run its callback. The first getClass does, and the second reuses
    // the result, so the count ends at 1.
    EXPECT_EQ(definitions, 0);
    KOBClass::getClass("ktest.Lazy");
    KOBClass::getClass("ktest.Lazy");
    EXPECT_EQ(definitions, 1);
}

// Does nothing when called. The tests need its address only, since they inspect the bindings and
// do not invoke a method through them.
void noInvoke(const InvokerFields&, const KOBClient*, int&, KOBValue*, int, const KOBValue*) {}
std::shared_ptr<Thing> create() {
    return makeThing();
}
int freeFunction(int x) {
    return x;
}

TEST_F(Packages, BuilderTakesSuperclassAndMembersInOrder) {
    hqGetGlobalPackage("ktest")->addClass(
        new ThingRecord("Built", "",
                        [](KOBClassBuilder& b) {
                            // Runs before the first createSignature, which refuses type texts it
                            // does not know with kelo:unknownType.
                            detail::initStringDataTypes();
                            EXPECT_STREQ(b.getConstructorName(), "Built");
                            b.addSuperclass(internal::makeInterned(kHeterogeneousMixinName), 0, 0, true);
                            auto* ctor = new impl::KeloConstructor(b.getConstructorName(),
                                                                   MethodAttributes(0), "Built");
                            // The arguments are the description, the result type and the owning
                            // class; null means no owning class, and further texts would be
                            // argument types.
                            ctor->setSignature(Invoker::createSignature("Built", "ktest.Built", nullptr));
                            ctor->setCreator(&noInvoke, &create);
                            // The constructor goes through addMethod like any other method and
                            // comes first, so it is expected at index 0 of getMethods().
                            b.addMethod(ctor);
                            auto* m = new impl::MethodImpl("size", MethodAttributes(0), "");
                            m->setSignature(Invoker::createSignature("", "uint64 scalar", "ktest.Built",
                                                                     "char", "KeloFactoryString vector"));
                            b.addMethod(m);
                            b.addProperty(new impl::PropertyImpl("P", "", 0x2000000, nullptr));
                        }),
        2);
    // The callback above runs inside this call, so its own expectation is evaluated here and not
    // when the record is added.
    const KOBClass* cls = KOBClass::getClass("ktest.Built");
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->getSuperclasses().size(), 1u);
    EXPECT_EQ(cls->getSuperclasses()[0].id.str(), kHeterogeneousMixinName);
    EXPECT_TRUE(cls->isSameOrDerivedFrom(internal::makeInterned(kHeterogeneousMixinName)));
    // Both the constructor and size are counted here, while getConstructors() below picks out the
    // one constructor.
    ASSERT_EQ(cls->getMethods().size(), 2u);
    EXPECT_TRUE(cls->getMethods()[0]->isConstructor());
    EXPECT_STREQ(cls->getMethods()[0]->getName(), "Built");
    const KOBSignature* sig = cls->getMethods()[1]->getSignature();
    EXPECT_EQ(sig->getResultType(), "uint64 scalar");
    EXPECT_EQ(sig->getOwningClass(), std::optional<std::string>("ktest.Built"));
    EXPECT_EQ(sig->getArgumentTypes(), (std::vector<std::string>{"char", "KeloFactoryString vector"}));
    EXPECT_EQ(cls->getConstructors().size(), 1u);
    EXPECT_EQ(cls->findMethods("size").size(), 1u);
    ASSERT_NE(cls->findProperty("P"), nullptr);
    // The property word 0x2000000 reads as set access 2 and leaves get access at 0, so the two are
    // held in separate parts of the word.
    EXPECT_EQ(cls->findProperty("P")->getSetAccess(), 2);
    EXPECT_EQ(cls->findProperty("P")->getGetAccess(), 0);
}

TEST_F(Packages, FailedDefinitionKeepsWhatWasAdded) {
    hqGetGlobalPackage("ktest")->addClass(
        new ThingRecord("Broken", "",
                        [](KOBClassBuilder& b) {
                            b.addProperty(new impl::PropertyImpl("P", "", 0, nullptr));
                            throw std::runtime_error("definition failed");
                        }),
        2);
    EXPECT_THROW(KOBClass::getClass("ktest.Broken"), std::runtime_error);
    // The second lookup returns the class with P in place. Running the callback again would throw
    // again, so a failed definition is not retried.
    EXPECT_NE(KOBClass::getClass("ktest.Broken")->findProperty("P"), nullptr);
}

TEST(Signature, OwningClassIsOptionalAndArgumentsKeepTheirOrder) {
    detail::initStringDataTypes();
    const std::string item = "vesk.Item";
    auto none = Invoker::createSignature("d", "void", nullptr);
    auto owned = Invoker::createSignature("", "vesk.qrv.Expression", item, "char", item, "int32 scalar",
                                          "logical scalar", "KeloFactoryString scalar",
                                          "vesk.RelationshipType", "vesk.qrv.ExpressionConstraint vector");
    EXPECT_EQ(none->getDescription(), "d");
    EXPECT_FALSE(none->getOwningClass().has_value());
    EXPECT_TRUE(none->getArgumentTypes().empty());
    EXPECT_EQ(owned->getOwningClass(), std::optional<std::string>("vesk.Item"));
    // The owning class is not counted: item is passed first as the owner and again as the second
    // argument type, and only the latter is among the seven, at index 1.
    ASSERT_EQ(owned->getArgumentTypes().size(), 7u);
    EXPECT_EQ(owned->getArgumentTypes()[1], "vesk.Item");
    EXPECT_EQ(owned->getArgumentTypes()[6], "vesk.qrv.ExpressionConstraint vector");
}

TEST(Signature, UnknownTypeTextsAreRefused) {
    detail::initStringDataTypes();
    // An element class whose meta class has no host name gives an empty text: a fault to see.
    for (const char* bad : {"", "double scalar", "no such type"})
        EXPECT_EQ(hostErrorId([&] { Invoker::createSignature("", "void", nullptr, bad); }),
                  "kelo:unknownType")
            << bad;
    // Here void is refused as an argument although it is valid as a result, and an empty text is
    // refused as a result too.
    EXPECT_EQ(hostErrorId([] { Invoker::createSignature("", "void", nullptr, "void"); }), "kelo:unknownType");
    EXPECT_EQ(hostErrorId([] { Invoker::createSignature("", "", nullptr); }), "kelo:unknownType");
}

// An attribute word with the values expected from it. The access member is a small number, not a
// flag, chosen by bits: 0x40 gives 5, 0x80 gives 1, 0x100 gives 2, and none of them gives 0.
struct WordCase {
    std::uint32_t word;
    bool locked, hidden, sealed, isStatic, abstract, destructible, overridesAll, objectFirst;
    int access;
};

class AttributeWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(AttributeWord, ReadsAsTheHostDecodesIt) {
    const WordCase& c = GetParam();
    const impl::MethodImpl m("m", MethodAttributes(c.word), "");
    // This flag is inverted: a word of 0 means locked, and setting 0x1 clears it.
    EXPECT_EQ(m.isLocked(), c.locked);
    EXPECT_EQ(m.isHidden(), c.hidden);
    EXPECT_EQ(m.isSealed(), c.sealed);
    EXPECT_EQ(m.isStatic(), c.isStatic);
    EXPECT_EQ(m.isAbstract(), c.abstract);
    EXPECT_EQ(m.isDestructible(), c.destructible);
    EXPECT_EQ(m.overridesAllSignatures(), c.overridesAll);
    EXPECT_EQ(m.takesObjectFirst(), c.objectFirst);
    EXPECT_EQ(m.getAccess(), c.access);
}

// Each row sets at most one bit, so a wrong mask shows up as a specific wrong field.
INSTANTIATE_TEST_SUITE_P(
    Words, AttributeWord,
    ::testing::Values(WordCase{0, true, false, false, false, false, false, false, false, 0},
                      WordCase{0x1, false, false, false, false, false, false, false, false, 0},
                      WordCase{0x2, true, true, false, false, false, false, false, false, 0},
                      WordCase{0x4, true, false, true, false, false, false, false, false, 0},
                      WordCase{0x8, true, false, false, true, false, false, false, false, 0},
                      WordCase{0x10, true, false, false, false, true, false, false, false, 0},
                      WordCase{0x20, true, false, false, false, false, true, false, false, 0},
                      WordCase{0x40, true, false, false, false, false, false, false, false, 5},
                      WordCase{0x80, true, false, false, false, false, false, false, false, 1},
                      WordCase{0x100, true, false, false, false, false, false, false, false, 2},
                      WordCase{0x200, true, false, false, false, false, false, true, false, 0},
                      WordCase{0x1000, true, false, false, false, false, false, false, true, 0}));

struct Plain {
    int twice(int x) const { return 2 * x; }
};

TEST(Binding, MemberBindingClearsObjectFirstAndKeepsTheMemberPointer) {
    impl::MethodImpl m("twice", MethodAttributes(0x1000), "");
    m.bindMember(&noInvoke, &Plain::twice);
    // Binding a member drops the 0x1000 bit, since the object arrives as this and not as the first
    // argument.
    EXPECT_EQ(m.getAttributeWord(), 0u);
    // The template argument must be the exact type that was bound, const included, because the
    // pointer is stored without its type.
    const auto member = m.getInvokerFields().member<int (Plain::*)(int) const>();
    EXPECT_EQ((Plain{}.*member)(21), 42);
    EXPECT_EQ(m.getInvokerFields().third, 0u) << "no this-adjustment for a plain class";
}

TEST(Binding, FreeFunctionIsStaticUnlessItTakesTheObjectFirst) {
    impl::MethodImpl staticMethod("f", MethodAttributes(0), "");
    staticMethod.bindFunction(&noInvoke, &freeFunction);
    // With no object-first bit set, binding a free function adds 0x8, the static bit. With 0x1000
    // set, as for the adapter below, the word stays unchanged.
    EXPECT_EQ(staticMethod.getAttributeWord(), 0x8u);
    EXPECT_FALSE(staticMethod.getInvokerFields().objectFirst());
    EXPECT_EQ(staticMethod.getInvokerFields().function<int(int)>()(5), 5);

    impl::MethodImpl adapter("f", MethodAttributes(0x1000), "");
    adapter.bindFunction(&noInvoke, &freeFunction);
    EXPECT_EQ(adapter.getAttributeWord(), 0x1000u);
    // The third field depends on the kind of binding: for a free function it says whether the
    // object comes first, for a member it is the this-adjustment.
    EXPECT_EQ(adapter.getInvokerFields().third, 1u);
}

TEST(Binding, SelfCheckStopsOnlyAMissingObject) {
    const int argument = 0;
    const InvokerFields staticFields = InvokerFields::forFunction(&noInvoke, &freeFunction, 0);
    const InvokerFields adapterFields = InvokerFields::forFunction(&noInvoke, &freeFunction, 1);
    EXPECT_EQ(hostErrorId([] { impl::validateSelfPointer(nullptr); }), "kelo:invalidObject");
    EXPECT_EQ(hostErrorId([&] { impl::validateSelfPointer(nullptr, adapterFields); }), "kelo:invalidObject");
    EXPECT_NO_THROW(impl::validateSelfPointer(&argument));
    EXPECT_NO_THROW(impl::validateSelfPointer(&argument, staticFields));
    // The one case in which null passes: a function that takes no object has nothing to check. The
    // adapter fields above refuse the same null.
    EXPECT_NO_THROW(impl::validateSelfPointer(nullptr, staticFields));
}

TEST(Binding, MethodRecordsAreZeroFilledAndFreedWithNqFree) {
    // A record type with a member its constructor leaves alone, read back right after new.
    struct Probe : impl::MethodImpl {
        Probe() : MethodImpl("p", MethodAttributes(0), "") {}
        unsigned char untouched[64];
    };
    std::unique_ptr<Probe> p(new Probe);
    // The constructor does not write these bytes, so zeros must come from the memory that new
    // supplied.
    for (unsigned char c : p->untouched)
        ASSERT_EQ(c, 0);
    EXPECT_EQ(p->getInvokerFields().invoker, nullptr);
    int count = 0;
    KOBValue none[1];
    // A method that was never bound raises a host error when invoked instead of calling through
    // its null invoker.
    EXPECT_EQ(hostErrorId([&] { p->invoke(nullptr, count, none, 0, none); }), "kelo:noInvoker");
}

} // namespace
