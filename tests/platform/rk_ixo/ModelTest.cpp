/*
 * Checks the rules a model keeps by itself, with no data source attached: what it finds by uuid,
 * what it refuses to create, and what freezing, clearing and destroying leave behind. Refusals are
 * compared by message id, so the wrong error fails a test just as a missing one does. Element
 * handles are read after their element or model is gone, which must stay possible. The last test
 * checks that a Value's type and payload fit together.
 */
#include <vesk/ArtifactModel.hpp>

#include <corvel/core/except/Exception.hpp>
#include <rk/ixo/Messages.hpp>

#include <gtest/gtest.h>

namespace {

using corvel::core::except::IMsgIDException;
using rk::ixo::Model;
using rk::ixo::ModelElement;

// Gives the message id of the exception f throws, or an empty string when f returns normally, so a
// missing error shows up as a mismatch. Exceptions of other kinds pass through and fail the test.
std::string errorIdOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const IMsgIDException& e) {
        return e.get_error_id();
    }
    return "";
}

TEST(Model, FindsElementsByElementUuidOnly) {
    Model m = Model::create();
    vesk::TaskEvidence t = vesk::TaskEvidence::Builder(m).doSetType("sim").create();
    EXPECT_EQ(m->findElement(t->getUuid(), 1), t);
    EXPECT_FALSE(m->findElement(rk::ixo::newRandomUuid(), 1));
    EXPECT_EQ(m->size(), 1u);
}

TEST(Model, RefusesWhatCannotBeMade) {
    Model m = Model::create();
    vesk::Artifact a = vesk::Artifact::Builder(m).create();
    const rk::ixo::Uuid taken = a->getUuid();
    EXPECT_EQ(errorIdOf([&] { m->createElement(vesk::Artifact::metaClass(), &taken, nullptr); }),
              "rkx:messages:DuplicateElementUuid");
    EXPECT_EQ(errorIdOf([&] { m->createElement(vesk::Item::metaClass(), nullptr, nullptr); }),
              "rkx:messages:AbstractClass");
    // Still only the first element: a refused creation leaves nothing half made in the model.
    EXPECT_EQ(m->size(), 1u);
}

TEST(Model, FreezeLastsAsLongAsItsFreezer) {
    Model m = Model::create();
    {
        rk::ixo::Freezer f = m->freeze();
        EXPECT_TRUE(m->isFrozen());
        EXPECT_EQ(errorIdOf([&] { vesk::Artifact::Builder(m).create(); }), "rkx:messages:ModelFrozen");
    }
    EXPECT_FALSE(m->isFrozen());
    EXPECT_TRUE(vesk::Artifact::Builder(m).create());
}

TEST(Model, DestroyedModelKeepsHandlesSafe) {
    ModelElement kept;
    {
        Model m = Model::create();
        vesk::ArtifactStorage s = vesk::ArtifactStorage::Builder(m).doSetCustomId("s").create();
        kept = vesk::Artifact::Builder(m).doSetStorage(s).create();
        EXPECT_TRUE(kept->isLive());
    }
    // The model went away with m at the end of the block, although kept still refers to one of its
    // elements: an element handle does not keep its model alive.
    EXPECT_FALSE(kept->isLive());
    EXPECT_FALSE(kept->getModel());
    ModelElement copy = kept;
    EXPECT_EQ(copy, kept);
}

TEST(Model, DestroyAllContentsKeepsTheModel) {
    Model m = Model::create();
    vesk::Artifact a = vesk::Artifact::Builder(m).create();
    const rk::ixo::Uuid id = m->getUuid();
    m->destroyAllContents();
    EXPECT_EQ(m->size(), 0u);
    EXPECT_FALSE(a->isLive());
    EXPECT_EQ(m->getUuid(), id);
    EXPECT_TRUE(vesk::Artifact::Builder(m).create());
    // Clearing left a model that could create again; after this call the same creation is refused.
    m->destroy();
    EXPECT_EQ(errorIdOf([&] { vesk::Artifact::Builder(m).create(); }), "rkx:messages:ModelDestroyed");
}

TEST(Model, ChangedElementUuidIsFoundUnderTheNewOne) {
    Model m = Model::create();
    vesk::Artifact a = vesk::Artifact::Builder(m).create();
    const rk::ixo::Uuid old = a->getUuid();
    const rk::ixo::Uuid nil{};
    // The lookup entry has to move along with the element's uuid, or the old one would still find
    // it.
    m->changeElementUuid(*a.get(), nil);
    EXPECT_EQ(m->findElement(nil, 0), a);
    EXPECT_FALSE(m->findElement(old, 0));
}

TEST(Value, TypeAndPayloadMustAgree) {
    using rk::ixo::Value;
    namespace t = rk::ixo::meta;
    // The constructor itself refuses the pair, so this mismatch never gets as far as a comparison.
    EXPECT_THROW(Value(t::Type::boolean(), std::u16string(u"x")), std::invalid_argument);
    EXPECT_EQ(Value(t::Type::string(), std::u16string(u"x")), Value(t::Type::string(), std::u16string(u"x")));
    // Same payload kind, different type: not equal.
    EXPECT_FALSE(Value(t::Type::uint32(), std::uint32_t{1}) == Value(t::Type::uint32(), std::uint32_t{2}));
    EXPECT_FALSE(Value(t::Type::stdString(), std::string("a")) == Value());
}

} // namespace
