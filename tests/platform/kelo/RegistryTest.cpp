/*
 * Checks the pairing of native objects with host objects. Announcing a native pointer gives a host
 * array around the one host object bound to it, and the pairing ends when the host drops that
 * object, when the binding is removed or when the native is destroyed. Arrays held in Owned are
 * destroyed with their scope, so the order of scopes and resets decides which side ends first. The
 * sharing type given to makeThing decides whether a release by the host gives back a reference,
 * and with it whether a test pairs announce with acquireReference.
 */
#include "Support.hpp"

namespace {

using namespace kelo;
using namespace kelo::test;
using factory::basic::BindingRegistry;
using factory::full::acquireReference;
using factory::full::heldReferences;

using Registry = HostTest;

// What the host does for a construction: a fresh, unbound object of the class in the output.
evArray_tag* underConstruction(const KOBInternedBase& id) {
    // The caller owns this array. Its one slot gets a KOBInterface of the class that carries no
    // native until announceForConstructor binds one.
    evArray_tag* out = hqCreateKELOMatrix(1, 1, id);
    hqSetArrayElement(out, 0, std::make_shared<KOBInterface>(*KOBClass::getClass(id)));
    return out;
}

TEST_F(Registry, SamePointerGivesTheSameHostObject) {
    auto thing = makeThing(1);
    auto other = makeThing(1);
    bool first = false;
    // The flags start with the opposite of the expected results, so the test proves that announce
    // writes them in both cases.
    bool second = true;
    Owned a(BindingRegistry::announce(thing.get(), thingId(), first));
    Owned b(BindingRegistry::announce(thing.get(), thingId(), second));
    Owned c(BindingRegistry::announce(other.get(), thingId()));
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    // The two arrays are separate and are destroyed separately; what they share is the host object
    // in element 0.
    EXPECT_EQ(hqGetArrayElement(a.get(), 0), hqGetArrayElement(b.get(), 0));
    EXPECT_NE(hqGetArrayElement(a.get(), 0), hqGetArrayElement(c.get(), 0));
    EXPECT_EQ(evGetNumberOfElements(a.get()), 1u);
    EXPECT_TRUE(evIsClass(a.get(), "ktest.Thing"));
    EXPECT_EQ(hqGetArrayElement(a.get(), 0)->getShareable(thingId()), thing.get());
}

TEST_F(Registry, EveryReturnAcquiresAndDroppingGivesAllBack) {
    const int liveBefore = Thing::live;
    const std::size_t bindingsBefore = BindingRegistry::size();
    std::weak_ptr<Thing> watch;
    evArray_tag* first = nullptr;
    evArray_tag* second = nullptr;
    {
        auto thing = makeThing();
        watch = thing;
        first = BindingRegistry::announce(thing.get(), thingId());
        acquireReference(thing);
        second = BindingRegistry::announce(thing.get(), thingId());
        acquireReference(thing);
        // There is one acquireReference for each announce, so two are held, and with the local
        // pointer the use count is 3. The announce itself adds none.
        EXPECT_EQ(heldReferences(thing.get()), 2u);
        EXPECT_EQ(thing.use_count(), 3);
    }
    // Both arrays refer to one host object, so destroying the first is not the last hold, and both
    // native references stay until the second array goes.
    evDestroyArray(first);
    EXPECT_FALSE(watch.expired()) << "the host still holds the object";
    evDestroyArray(second);
    EXPECT_TRUE(watch.expired()) << "the host's references die with its last hold on the object";
    EXPECT_EQ(Thing::live, liveBefore);
    EXPECT_EQ(BindingRegistry::size(), bindingsBefore);
}

TEST_F(Registry, NativeWithAnotherOwnerOutlivesItsHostObject) {
    auto thing = makeThing();
    {
        Owned host(BindingRegistry::announce(thing.get(), thingId()));
        acquireReference(thing);
    }
    // The inner scope ended the only host array. That released the one acquired reference and
    // dropped the binding, which leaves the local pointer as sole owner.
    EXPECT_EQ(thing.use_count(), 1);
    EXPECT_EQ(heldReferences(thing.get()), 0u);
    EXPECT_EQ(BindingRegistry::lookup(thing.get()), nullptr);
}

TEST_F(Registry, ReleaseGivesBackReferencesOnlyForSharingTypes0And2) {
    struct Case {
        int sharing;
        std::size_t left;
    };
    KOBClassInfo* record = KOBClass::getClass(thingId())->getRecord();
    // Each case acquires one reference before the release, so what is left is 1 - 1 = 0 for types
    // 0 and 2, and 1 for types 1 and 3.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{3, 1}}) {
        auto thing = makeThing(c.sharing);
        acquireReference(thing);
        record->release(static_cast<factory::full::StdShareable*>(thing.get()));
        EXPECT_EQ(heldReferences(thing.get()), c.left) << "sharing type " << c.sharing;
        // Types 1 and 3 still hold their reference here; it would keep the object alive after this
        // pass of the loop.
        factory::full::releaseReference(thing.get());
    }
}

TEST_F(Registry, ReleaseOfNullRemovesNothing) {
    auto thing = makeThing(1);
    Owned host(BindingRegistry::announce(thing.get(), thingId()));
    // Counted after the announce, so the binding of thing is included and would be missed if the
    // null release removed it.
    const std::size_t before = BindingRegistry::size();
    KOBClass::getClass(thingId())->getRecord()->release(nullptr);
    EXPECT_EQ(BindingRegistry::size(), before);
    // An object the host made but nothing was bound to is dropped the same way.
    evDestroyArray(underConstruction(thingId()));
    EXPECT_EQ(BindingRegistry::size(), before);
}

TEST_F(Registry, RemoveLeavesTheHostObjectWithoutNative) {
    auto thing = makeThing(1);
    Owned host(BindingRegistry::announce(thing.get(), thingId()));
    BindingRegistry::remove(thing.get());
    // The host array stays valid after the removal and only its object has lost the native. The
    // next announce therefore finds no binding and reports a new object.
    EXPECT_EQ(hqGetArrayElement(host.get(), 0)->getShareable(thingId()), nullptr);
    bool created = false;
    Owned again(BindingRegistry::announce(thing.get(), thingId(), created));
    EXPECT_TRUE(created);
}

// Only announced objects ask the registry when they end: every way of being announced counts, and a
// copy of an announced object is another object.
TEST_F(Registry, AnAnnouncedObjectThatEndsLeavesItsHostObjectWithoutNative) {
    for (const bool byConstructor : {false, true}) {
        auto thing = makeThing(1);
        Owned host(byConstructor ? underConstruction(thingId())
                                 : BindingRegistry::announce(thing.get(), thingId()));
        if (byConstructor)
            BindingRegistry::announceForConstructor(thing.get(), thingId(), host.get(), false);
        const KOBInterfacePtr object = kobiGetArrayElement(host.get(), 0);
        // The copy has its own address and was never announced, so its end must leave the
        // original's binding alone.
        auto copy = std::make_shared<Thing>(*thing);
        copy.reset();
        EXPECT_EQ(object->getShareable(thingId()), thing.get()) << byConstructor;
        // Nothing acquired a reference, so this is the last owner, and the native ends while the
        // host object is still alive.
        thing.reset();
        EXPECT_EQ(object->getShareable(thingId()), nullptr) << byConstructor;
    }
}

TEST_F(Registry, NullAnnouncesAsAnEmptyArrayOfTheClass) {
    bool created = true;
    // The cast gives the null a pointer type, since announce also accepts model element pointers.
    // Starting created at true shows that a null clears the flag.
    Owned a(BindingRegistry::announce(static_cast<const factory::full::StdShareable*>(nullptr), thingId(),
                                      created));
    EXPECT_FALSE(created);
    EXPECT_TRUE(evIsEmpty(a.get()));
    EXPECT_TRUE(evIsClass(a.get(), "ktest.Thing"));
}

TEST_F(Registry, UnknownClassOrAClassOfAnotherKindIsRefused) {
    auto thing = makeThing(1);
    EXPECT_EQ(hostErrorId([&] { BindingRegistry::announce(thing.get(), idOf("ktest.Nothing")); }),
              "kelo:unknownClass");
    EXPECT_EQ(hostErrorId([&] { BindingRegistry::announce(thing.get(), KOBInternedBase()); }),
              "kelo:unknownClass");
    // The class vesk.Item exists but describes model elements, so a shareable cannot be announced
    // under it.
    EXPECT_EQ(hostErrorId([&] { BindingRegistry::announce(thing.get(), idOf("vesk.Item")); }),
              "kelo:classKindMismatch");
    // The refused calls must not leave a binding behind.
    EXPECT_EQ(BindingRegistry::lookup(thing.get()), nullptr);
}

TEST_F(Registry, ConstructorBindsTheObjectUnderConstruction) {
    Owned out(underConstruction(thingId()));
    auto thing = makeThing(1);
    BindingRegistry::announceForConstructor(thing.get(), thingId(), out.get(), true);
    const KOBInterfacePtr object = kobiGetArrayElement(out.get(), 0);
    EXPECT_EQ(BindingRegistry::lookup(thing.get()), object);
    bool created = true;
    Owned again(BindingRegistry::announce(thing.get(), thingId(), created));
    // The binding made by the constructor counts like one made by announce: the native is found
    // again and no second host object appears.
    EXPECT_FALSE(created);
    EXPECT_EQ(hqGetArrayElement(again.get(), 0), object);

    auto second = makeThing(1);
    // The final true lets a native move away from an earlier host object. It does not let a host
    // object that already has a native take another.
    EXPECT_EQ(hostErrorId(
                  [&] { BindingRegistry::announceForConstructor(second.get(), thingId(), out.get(), true); }),
              "kelo:alreadyBound");
}

TEST_F(Registry, ConstructorTakesOverAnExistingBindingOnlyWhenAsked) {
    auto thing = makeThing(1);
    Owned earlier(BindingRegistry::announce(thing.get(), thingId()));
    Owned out(underConstruction(thingId()));
    EXPECT_EQ(hostErrorId(
                  [&] { BindingRegistry::announceForConstructor(thing.get(), thingId(), out.get(), false); }),
              "kelo:alreadyBound");
    // The refused attempt left out unbound, so the same object can be used again. Now the binding
    // moves to it, and the earlier host object stays behind without a native.
    BindingRegistry::announceForConstructor(thing.get(), thingId(), out.get(), true);
    EXPECT_EQ(BindingRegistry::lookup(thing.get()), kobiGetArrayElement(out.get(), 0));
    EXPECT_EQ(hqGetArrayElement(earlier.get(), 0)->getShareable(thingId()), nullptr);
}

} // namespace
