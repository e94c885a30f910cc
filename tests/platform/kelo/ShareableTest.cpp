#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/factory/StdShareable.hpp>

#include <gtest/gtest.h>

namespace {

using kelo::factory::basic::BindingRegistry;

class Thing : public kelo::factory::full::StdShareable {
public:
    int getSharingType() const override { return 0; }
    std::string getFullyQualifiedKeloTypeName() const override { return "test.Thing"; }
};

TEST(StdShareable, WeakSelfIsSetByTheOwningSharedPointer) {
    auto thing = std::shared_ptr<Thing>(new Thing);
    EXPECT_EQ(thing->shared_from_this().get(), thing.get());

    Thing unowned;
    EXPECT_THROW((void)unowned.shared_from_this(), std::bad_weak_ptr);
}

TEST(StdShareable, DestructionRetractsTheBinding) {
    int hostObject = 0;
    const std::size_t before = BindingRegistry::size();
    {
        auto thing = std::shared_ptr<Thing>(new Thing);
        BindingRegistry::bind(thing.get(), &hostObject);
        EXPECT_EQ(BindingRegistry::lookup(thing.get()), &hostObject);
        EXPECT_EQ(BindingRegistry::size(), before + 1);
    }
    EXPECT_EQ(BindingRegistry::size(), before);
}

} // namespace
