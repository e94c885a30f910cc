/*
 * Checks what StdShareable brings to its subclasses: a weak self that works once a shared_ptr owns
 * the object, and a destructor that takes the object's binding out of the registry.
 */
#include "Support.hpp"

namespace {

using kelo::factory::basic::BindingRegistry;
using namespace kelo::test;

class Standalone : public kelo::factory::full::StdShareable {
public:
    int getSharingType() const override { return 0; }
    std::string getFullyQualifiedKeloTypeName() const override { return "test.Standalone"; }
};

TEST(StdShareable, WeakSelfIsSetByTheOwningSharedPointer) {
    auto thing = std::shared_ptr<Standalone>(new Standalone);
    EXPECT_EQ(thing->shared_from_this().get(), thing.get());

    // No shared_ptr owns this object, so its weak self is unset and asking for it throws.
    Standalone unowned;
    EXPECT_THROW((void)unowned.shared_from_this(), std::bad_weak_ptr);
}

using StdShareableHost = HostTest;

TEST_F(StdShareableHost, DestructionRetractsTheBinding) {
    const std::size_t before = BindingRegistry::size();
    // Sharing type 1: the host holds no reference, so the native can go first.
    auto thing = makeThing(1);
    Owned host(BindingRegistry::announce(thing.get(), thingId()));
    const kelo::KOBInterfacePtr object = kelo::hqGetArrayElement(host.get(), 0);
    EXPECT_EQ(BindingRegistry::lookup(thing.get()), object);
    EXPECT_EQ(BindingRegistry::size(), before + 1);

    // This is the only owner, so the native dies here, while both host and object still hold the
    // host side.
    thing.reset();
    EXPECT_EQ(BindingRegistry::size(), before);
    EXPECT_EQ(object->getShareable(thingId()), nullptr);
}

} // namespace
