/*
 * Exercises the test hooks against a live model: giving an element another uuid, writing two
 * artifact fields directly, and arming builders to fail a set number of times. Each test gets its
 * own model from the fixture, while the hooks' armed failures are state shared by the whole
 * process, which the inherited TearDown clears. The builder failures are checked by running one
 * table of build functions through the same steps, so a new builder is covered by adding a row.
 */
#include "Support.hpp"

#include <stdexcept>

namespace {

using namespace vesk;
using namespace vesk::test;

const Uuid kNew{{0x5e}};

class TestHooks : public HookedTest {
protected:
    Model m = Model::create();
};

TEST_F(TestHooks, ElementUuidMovesTheElementInTheModel) {
    Artifact a = Artifact::Builder(m).doSetType("t").create();
    Artifact b = Artifact::Builder(m).create();
    // Read before the move, since afterwards the element no longer gives it.
    const Uuid old = a->getUuid();

    testhooks::setElementUuid(a, kNew);
    EXPECT_EQ(a->getUuid(), kNew);
    EXPECT_EQ(m->findElement(kNew, 1), a);
    EXPECT_FALSE(m->findElement(old, 1));
    EXPECT_EQ(m->size(), 2u);
    EXPECT_EQ(Query<Artifact>(m).toVector(), (std::vector<Artifact>{a, b}))
        << "its place in model order stays";

    // A refused move has to leave both elements as they were: kNew still finds a, and b is still
    // found under its own uuid.
    EXPECT_EQ(errorIdOf([&] { testhooks::setElementUuid(b, kNew); }), "rkx:messages:DuplicateElementUuid");
    EXPECT_EQ(m->findElement(kNew, 1), a);
    EXPECT_EQ(m->findElement(b->getUuid(), 1), b);

    // Destroying it afterwards takes it out under the uuid it has now.
    a->destroy();
    EXPECT_FALSE(m->findElement(kNew, 1));
    EXPECT_EQ(m->size(), 1u);
    testhooks::setElementUuid(a, old);
    EXPECT_EQ(a->getUuid(), kNew) << "a dead element belongs to no model to move in";
    // An empty handle is accepted as well; the call only has to return without throwing.
    testhooks::setElementUuid(ModelElement(), old);
}

TEST_F(TestHooks, StatusWordAndDerivationFlagReachTheFieldsAndTheirProperties) {
    Artifact a = Artifact::Builder(m).create();
    const Property status = Artifact::metaClass().findProperty(u"StatusWord");
    const Property derived = Artifact::metaClass().findProperty(u"DerivationFlag");
    EXPECT_EQ(a->statusWord, 0u);
    EXPECT_FALSE(a->derivationFlag);

    // With all 32 bits set, a value narrowed on its way to the property would not compare equal.
    testhooks::setStatusWord(a, 0xffffffffu);
    testhooks::setDerivationFlag(a, true);
    EXPECT_EQ(a->statusWord, 0xffffffffu);
    EXPECT_TRUE(a->derivationFlag);
    EXPECT_TRUE(a->getValue(status) == Value(Type::uint32(), std::uint32_t{0xffffffffu}));
    EXPECT_TRUE(a->getValue(derived) == Value(Type::boolean(), true));

    testhooks::setDerivationFlag(a, false);
    EXPECT_FALSE(a->derivationFlag);
}

struct Build {
    const char* name;
    std::function<ModelElement(const Model&)> build;
};

const Build kBuilds[] = {
    {"artifact", [](const Model& m) { return Artifact::Builder(m).create(); }},
    {"task evidence", [](const Model& m) { return TaskEvidence::Builder(m).create(); }},
    {"slot", [](const Model& m) { return Slot::Builder(m).create(); }},
    {"relationship", [](const Model& m) { return Relationship::Builder(m).create(); }},
    {"shared property", [](const Model& m) { return SharedProperty::Builder(m).create(); }},
    {"storage", [](const Model& m) { return ArtifactStorage::Builder(m).create(); }},
    {"criteria", [](const Model& m) { return ResolutionCriteria::Builder(m).create(); }},
    {"symbol criteria", [](const Model& m) { return SymbolResolutionCriteria::Builder(m).create(); }},
    {"configuration", [](const Model& m) { return qrv::QueryConfiguration::Builder(m).create(); }},
    {"factory configuration",
     [](const Model&) {
         // The factory is not handed the model, so the unchanged size proves little for this row;
         // the two throws and the build that then succeeds are its real test.
         return ModelElement(qrv::QueryConfigurationFactory().createNamedQueryConfiguration(u"q"));
     }},
};

TEST_F(TestHooks, BuilderFailureFailsExactlyTheNextBuildsAndMakesNothing) {
    for (const Build& b : kBuilds) {
        // Read again for each row, because the successful build that ends a row can add to the
        // shared model.
        const std::size_t before = m->size();
        // Two failures are armed and three builds follow. The third succeeds only if the first two
        // used up the count, which also leaves nothing armed for the next row.
        testhooks::failBuilders(2);
        EXPECT_THROW(b.build(m), std::runtime_error) << b.name;
        EXPECT_THROW(b.build(m), std::runtime_error) << b.name;
        EXPECT_EQ(m->size(), before) << b.name;
        EXPECT_TRUE(b.build(m)) << b.name;
    }
}

TEST_F(TestHooks, ResetDisarmsAndIdentityFailuresSpareTheBuilders) {
    testhooks::failBuilders(1);
    // Runs while a builder failure is armed, and must neither throw.
    EXPECT_NO_THROW(ArtifactStorage::createId("s"));
    // Without this the armed failure would still be waiting and the next build would throw.
    testhooks::reset();
    EXPECT_TRUE(Artifact::Builder(m).create());
    testhooks::failIdFunctions(1);
    EXPECT_TRUE(Artifact::Builder(m).create());
}

} // namespace
