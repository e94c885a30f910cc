/*
 * Checks shared properties, which pair a name with a value and can be associated with several
 * items. The link is readable from both sides: the property lists its items, and an item finds the
 * property by name and value. The tests associate, rename, change the value, unlink or destroy,
 * and then ask both sides, which must agree.
 */
#include "Support.hpp"

namespace {

using namespace vesk;
using namespace vesk::test;

class SharedProperties : public ::testing::Test {
protected:
    // Nothing stops two properties from having the same name and value; each call makes a separate
    // element.
    SharedProperty make(const std::string& name, const std::u16string& value) {
        return SharedProperty::Builder(m).doSetName(name).doSetValue(value).create();
    }

    Model m = Model::create();
    Artifact a = Artifact::Builder(m).create();
    TaskEvidence t = TaskEvidence::Builder(m).create();
    SharedProperty owner = make("owner", u"x");
};

TEST_F(SharedProperties, AssociationShowsOnBothSides) {
    owner->addAssociation(a);
    EXPECT_TRUE(owner->isAssociated(a));
    EXPECT_EQ(owner->getAssociations(), std::vector<Item>{a});
    EXPECT_TRUE(a->hasSharedData());
    EXPECT_TRUE(a->hasSharedData("owner"));
    EXPECT_EQ(a->findSharedProperty("owner", u"x"), owner);
    EXPECT_EQ(a->getSharedProperties(), std::vector<SharedProperty>{owner});
    // A lookup needs both parts to match: first the right name with a wrong value, then a wrong
    // name with the right value.
    EXPECT_FALSE(a->findSharedProperty("owner", u"y"));
    EXPECT_FALSE(a->findSharedProperty("x", u"x"));
    EXPECT_FALSE(t->hasSharedData());
    EXPECT_FALSE(owner->isAssociated(t));

    owner->addAssociation(a);
    owner->addAssociation(Item());
    EXPECT_EQ(owner->getNumberOfAssociations(), 1u) << "adding again or adding null does nothing";
    EXPECT_EQ(a->getSharedProperties().size(), 1u);

    owner->addAssociation(t);
    EXPECT_EQ(owner->getAssociations(), (std::vector<Item>{a, t}));
    EXPECT_EQ(t->findSharedProperty("owner", u"x"), owner);
}

// Properties of one name can sit on the same item together, and the lookup goes by their current
// value. After "y" becomes "z", the item answers to "z" and no longer to "y".
TEST_F(SharedProperties, ItemTellsApartPropertiesOfOneNameByValue) {
    SharedProperty other = make("owner", u"y");
    owner->addAssociation(a);
    other->addAssociation(a);
    EXPECT_EQ(a->findSharedProperty("owner", u"x"), owner);
    EXPECT_EQ(a->findSharedProperty("owner", u"y"), other);
    other->setValue(u"z");
    EXPECT_EQ(a->findSharedProperty("owner", u"z"), other);
    EXPECT_FALSE(a->findSharedProperty("owner", u"y"));
}

TEST_F(SharedProperties, RenamingMovesTheAssociationUnderTheNewName) {
    // Linked to a but not to t, so the rename has to treat the two items differently: a still has
    // a property called "owner" afterwards, t has none.
    SharedProperty stays = make("owner", u"y");
    owner->addAssociation(a);
    owner->addAssociation(t);
    stays->addAssociation(a);

    owner->setName("lead");
    EXPECT_EQ(owner->getName(), "lead");
    for (const Item& i : {Item(a), Item(t)}) {
        EXPECT_TRUE(i->hasSharedData("lead"));
        EXPECT_EQ(i->findSharedProperty("lead", u"x"), owner);
        EXPECT_FALSE(i->findSharedProperty("owner", u"x"));
    }
    EXPECT_FALSE(t->hasSharedData("owner")) << "no empty entry is left behind";
    EXPECT_EQ(a->findSharedProperty("owner", u"y"), stays) << "the other property of the old name stays";

    owner->setName("lead");
    // The two are the renamed property and the one that stays; a repeated rename must not list the
    // first twice.
    EXPECT_EQ(a->getSharedProperties().size(), 2u) << "renaming to the same name changes nothing";
}

TEST_F(SharedProperties, UnlinkingOrDestroyingEitherSideCleansBoth) {
    // One way to end the link between a property and an item, with which of the two should be live
    // afterwards.
    struct Case {
        const char* name;
        std::function<void(const SharedProperty&, const Artifact&)> apply;
        bool propertyLives;
        bool itemLives;
    };
    const Case cases[] = {
        {"association removed",
         [](const SharedProperty& p, const Artifact& i) { EXPECT_TRUE(p->removeAssociation(i)); }, true,
         true},
        {"property destroyed", [](const SharedProperty& p, const Artifact&) { p->destroy(); }, false, true},
        {"item destroyed", [](const SharedProperty&, const Artifact& i) { i->destroy(); }, true, false},
    };
    for (const Case& c : cases) {
        Artifact item = Artifact::Builder(m).create();
        // Has the same name and value as the fixture's owner. That one is not associated with
        // anything in this test, so lookups on the items can find only p.
        SharedProperty p = make("owner", u"x");
        p->addAssociation(item);
        p->addAssociation(t);
        c.apply(p, item);
        EXPECT_EQ(p->isLive(), c.propertyLives) << c.name;
        EXPECT_EQ(item->isLive(), c.itemLives) << c.name;
        // In two of the cases one side has been destroyed by now. A destroyed property or item
        // must still answer these questions, and answer as unlinked.
        EXPECT_FALSE(p->isAssociated(item)) << c.name;
        EXPECT_FALSE(item->hasSharedData("owner")) << c.name;
        EXPECT_FALSE(item->findSharedProperty("owner", u"x")) << c.name;
        // The other item keeps its link unless the property itself went.
        EXPECT_EQ(t->findSharedProperty("owner", u"x") == p, c.propertyLives) << c.name;
        EXPECT_EQ(p->getAssociations(), c.propertyLives ? std::vector<Item>{t} : std::vector<Item>{})
            << c.name;
        // Returns false when there is no link left to remove; in the first case the earlier call
        // returned true.
        EXPECT_FALSE(p->removeAssociation(item)) << c.name;
        // Leaves t clean for the next case.
        if (p->isLive())
            p->removeAssociation(t);
    }
    EXPECT_FALSE(t->hasSharedData());
}

} // namespace
