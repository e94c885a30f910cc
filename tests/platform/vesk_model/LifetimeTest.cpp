/*
 * Checks how long elements live: handles count references, a destroyed element stays readable but
 * empty while a handle remains, and the end of a model kills everything in it. The model holds one
 * reference to each live element and every handle adds another, so the tests compare exact counts.
 * For the end of a whole model, a population with elements of many classes linked to each other is
 * built, the model is ended in two ways, and each element is then expected to be held by its
 * outside handle alone.
 */
#include "Support.hpp"

namespace {

using namespace vesk;
using namespace vesk::test;

TEST(Handles, CountReferencesAsTheyCopyAndDrop) {
    Model m = Model::create();
    Artifact a = Artifact::Builder(m).create();
    // A raw pointer, so that looking at the count does not change it.
    const ArtifactImpl* impl = a.get();
    EXPECT_EQ(impl->referenceCount(), 2u) << "the model's and the handle's";
    {
        Artifact copy = a;
        ModelElement generic = a;
        Item item = a;
        // The two from before plus copy, generic and item. Handles of a base class count just like
        // those of the exact class.
        EXPECT_EQ(impl->referenceCount(), 5u);
        // A move hands over the reference and leaves copy empty, so the count stays at five.
        Artifact moved = std::move(copy);
        EXPECT_EQ(impl->referenceCount(), 5u);
        // A C++ reference and not another handle, so it adds nothing. The assignment below is a
        // self-assignment and must neither drop nor add a reference.
        const Artifact& alias = a;
        a = alias;
        EXPECT_EQ(impl->referenceCount(), 5u);
        generic = ModelElement();
        item.reset();
        // What remains is the model's reference, a and moved.
        EXPECT_EQ(impl->referenceCount(), 3u);
    }
    // Only moved still held a reference when the block ended, since copy had given its own away.
    EXPECT_EQ(impl->referenceCount(), 2u);
    a->destroy();
    // The handle a keeps the element alive here, which is why impl may still be read.
    EXPECT_EQ(impl->referenceCount(), 1u) << "the model let go";
}

TEST(Handles, DestroyedElementIsDeadAndItsHandleStaysSafe) {
    Model m = Model::create();
    TaskEvidence t = TaskEvidence::Builder(m).doSetType("sim").create();
    TaskEvidence other = TaskEvidence::Builder(m).create();
    // Kept from before the end, to show that the model no longer finds the element under it.
    const Uuid uuid = t->getUuid();

    t->destroy();
    EXPECT_FALSE(t->isLive());
    EXPECT_FALSE(t->getModel());
    EXPECT_FALSE(m->findElement(uuid, 1));
    EXPECT_EQ(m->size(), 1u);
    EXPECT_EQ(generic(Query<TaskEvidence>(m).toVector()), std::vector<ModelElement>{other});
    // It keeps its class and uuid, nothing else: as one a store no longer holds.
    EXPECT_EQ(t->getUuid(), uuid);
    // The type was "sim". Reading a dead element gives an empty value and does not fail.
    EXPECT_EQ(t->getType(), "");

    t->destroy();
    // The element no longer knows its model, so the second attempt goes through the model
    // directly. Neither may touch the other evidence.
    m->destroyElement(*t.get());
    EXPECT_EQ(m->size(), 1u) << "destroying again does nothing";
    {
        // Copies on purpose: each takes a reference.
        TaskEvidence copy = t;       // NOLINT(performance-unnecessary-copy-initialization)
        ModelElement generic = copy; // NOLINT(performance-unnecessary-copy-initialization)
        // t, copy and generic. The model's reference went with the first destroy.
        EXPECT_EQ(t.get()->referenceCount(), 3u);
    }
    EXPECT_EQ(t.get()->referenceCount(), 1u);
    t = TaskEvidence(); // the last handle frees it
    EXPECT_TRUE(other->isLive());
}

// One of every class, linked to each other in every way the model knows.
struct Population {
    // Keeps no handle to the model. If it did, dropping the test's own handle would not end the
    // model. Elements are made before those that refer to them.
    explicit Population(const Model& m) {
        storage = ArtifactStorage::Builder(m).doSetCustomId("lib").create();
        file = Artifact::Builder(m).doSetStorage(storage).doSetAddress(u"/f").create();
        element = Artifact::Builder(m).doSetParentArtifact(file).doSetAddress(u"/f/a").create();
        sibling = Artifact::Builder(m).doSetParentArtifact(file).doSetAddress(u"/f/b").create();
        evidence = TaskEvidence::Builder(m).doSetType("sim").create();
        slot = Slot::Builder(m).doSetParentAddress(u"/f").create();
        criteria = SymbolResolutionCriteria::Builder(m).create();
        slot->setParentAddressResolutionCriteria(criteria);
        slot->setHandlingArtifact(element);
        // Comes after the criteria and the parent address are set. The address /f is that of the
        // file, which is then expected to list this slot.
        slot->refresh();
        open = Relationship::Builder(m).doSetSourceItem(file).doSetDestinationItem(slot).create();
        open->setSlot(slot);
        derived = Relationship::Builder(m).doSetSourceItem(evidence).doSetDestinationItem(element).create();
        shared = SharedProperty::Builder(m).doSetName("owner").doSetValue(u"me").create();
        shared->addAssociation(file);
        shared->addAssociation(evidence);
        configuration = qrv::QueryConfiguration::Builder(m).doSetName(u"q").create();
    }
    // Pointers, so that walking the list takes no references.
    std::vector<const ModelElement*> all() const {
        // Must name every element the constructor makes, or the size check in the next test fails.
        // The pointers lead into this object and are good only as long as it lives.
        return {&storage,  &file, &element, &sibling, &evidence,     &slot,
                &criteria, &open, &derived, &shared,  &configuration};
    }

    ArtifactStorage storage;
    Artifact file, element, sibling;
    TaskEvidence evidence;
    Slot slot;
    SymbolResolutionCriteria criteria;
    Relationship open, derived;
    SharedProperty shared;
    qrv::QueryConfiguration configuration;
};

TEST(Handles, PopulatedModelHoldsWhatWasMade) {
    Model m = Model::create();
    const Population p(m);
    EXPECT_EQ(m->size(), p.all().size());
    for (const ModelElement* e : p.all()) {
        EXPECT_TRUE((*e)->isLive());
        EXPECT_EQ(m->findElement((*e)->getUuid(), 1), *e);
    }
    EXPECT_EQ(p.file->getSlots(), std::vector<Slot>{p.slot});
}

struct Ending {
    const char* name;
    // Takes the handle by reference, because one of the endings works by replacing it.
    std::function<void(Model&)> end;
};

// The first leaves the test with a null handle, the second with a handle to a destroyed model. The
// elements must end up the same either way.
const Ending kEndings[] = {
    {"last handle goes", [](Model& m) { m = Model(); }},
    {"destroy", [](Model& m) { m->destroy(); }},
};

TEST(Handles, EndOfTheModelKillsEveryElementAndOutsideHandlesSurvive) {
    for (const Ending& ending : kEndings) {
        Model m = Model::create();
        // Outlives the model's end, so each element is still held by exactly one handle when it is
        // looked at.
        const Population p(m);
        ending.end(m);
        for (const ModelElement* e : p.all()) {
            const std::string what = std::string(ending.name) + ": " + e->get()->metaClass().getName();
            EXPECT_FALSE(e->get()->isLive()) << what;
            EXPECT_FALSE(e->get()->getModel()) << what;
            // Only the outside handle: the dead elements hold on to each other no more.
            EXPECT_EQ(e->get()->referenceCount(), 1u) << what;
        }
        // All these links were set by the population. Reading them from dead elements must give
        // null, empty or zero.
        EXPECT_FALSE(p.file->getStorage()) << ending.name;
        EXPECT_TRUE(p.file->getOutgoingRelationships().empty()) << ending.name;
        EXPECT_FALSE(p.file->hasSharedData()) << ending.name;
        EXPECT_TRUE(p.file->getSlots().empty()) << ending.name;
        EXPECT_EQ(p.storage->getNumberOfArtifacts(), 0u) << ending.name;
        EXPECT_EQ(p.shared->getNumberOfAssociations(), 0u) << ending.name;
        EXPECT_FALSE(p.open->getSourceItem()) << ending.name;
        EXPECT_FALSE(p.slot->getParentAddressResolutionCriteria()) << ending.name;
        // True only after destroy, where the model can still be asked. It must be empty and refuse
        // to build new elements with an error.
        if (m) {
            EXPECT_TRUE(m->isDestroyed());
            EXPECT_EQ(m->size(), 0u);
            EXPECT_FALSE(m->findElement(p.file->getUuid(), 1));
            EXPECT_EQ(errorIdOf([&] { Artifact::Builder(m).create(); }), "rkx:messages:ModelDestroyed");
        }
    }
}

TEST(Handles, ModelWithoutOutsideHandlesFreesEverything) {
    // Nothing to look at afterwards: the sanitizers report what the model's end frees twice or never.
    Model m = Model::create();
    // Once the temporary is gone, only the model and the links between elements hold them. Those
    // links must not keep elements alive after the model ends.
    Population{m}; // NOLINT(bugprone-unused-raii): made and dropped at once, on purpose
    m = Model();
    EXPECT_FALSE(m);
}

} // namespace
