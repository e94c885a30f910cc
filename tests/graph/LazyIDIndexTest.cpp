/*
 * Runs the same checks over the by-id indexes that a graph keeps for four kinds of model element.
 * Kind<T> selects the index and the id property, and the fixture supplies a graph, elements and,
 * on request, a store to ask. A lookup tries the recorded entries first and turns to the store
 * only on a miss; what the store finds becomes an entry. An entry may hold an empty handle, a
 * tombstone, which still answers lookups but yields to the next add of its id.
 */
#include "StoreStandIn.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>

#include <vesk/ArtifactModel.hpp>

#include <rk/ixo/meta/Type.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace {

using rk::ixo::Uuid;
using vesk::qrv::Graph;
using vesk::qrv::test::StoreStandIn;

// Which index holds each kind and which descriptor its store query constrains.
template <class T> struct Kind;
template <> struct Kind<vesk::Artifact> {
    static auto& index(const Graph& g) { return g.getArtifactIndex(); }
    static rk::ixo::meta::Property descriptor() { return vesk::Item::id(); }
};
// The descriptor is the same as for artifacts, since both kinds take their id from Item; the
// indexes are separate.
template <> struct Kind<vesk::TaskEvidence> {
    static auto& index(const Graph& g) { return g.getTaskEvidenceIndex(); }
    static rk::ixo::meta::Property descriptor() { return vesk::Item::id(); }
};
template <> struct Kind<vesk::ArtifactStorage> {
    static auto& index(const Graph& g) { return g.getStorageIndex(); }
    static rk::ixo::meta::Property descriptor() { return vesk::ArtifactStorage::id(); }
};
template <> struct Kind<vesk::SharedProperty> {
    static auto& index(const Graph& g) { return g.getSharedPropertyIndex(); }
    static rk::ixo::meta::Property descriptor() { return vesk::SharedProperty::id(); }
};

// Every indexed kind has a builder that takes the id.
template <class T> T build(const rk::ixo::Model& model, const Uuid& id) {
    return typename T::Builder(model).doSetId(id).create();
}

// Members are initialised in the order they are declared, so graph has to stay above index, which
// is a reference obtained from it. The fixture shares its name with the class under test, which is
// why that one is written Graph::LazyIDIndex.
template <class T> struct LazyIDIndex : testing::Test {
    std::shared_ptr<Graph> graph{new Graph(u"", false)};
    Graph::LazyIDIndex<T>& index = Kind<T>::index(*graph);
    const Uuid id = rk::ixo::newRandomUuid();

    T make(const Uuid& withId) { return build<T>(graph->getModel(), withId); }
    std::shared_ptr<StoreStandIn> attachStore() { return StoreStandIn::attachTo(graph->getModel()); }
    // Nothing is built here. The lambda builds the element when it is called, in the model it is
    // given, and carries its own copy of the id for that.
    void hold(StoreStandIn& store, const Uuid& heldId) {
        store.hold(heldId,
                   [heldId](const rk::ixo::Model& m) { return rk::ixo::ModelElement(build<T>(m, heldId)); });
    }
};

using IndexedKinds =
    testing::Types<vesk::Artifact, vesk::TaskEvidence, vesk::ArtifactStorage, vesk::SharedProperty>;
TYPED_TEST_SUITE(LazyIDIndex, IndexedKinds);

TYPED_TEST(LazyIDIndex, AddIndexesAnIdOnceAndATombstoneGivesWay) {
    // An empty handle has no id to be indexed under, so add refuses it. The this-> is needed
    // because the base class depends on the type parameter.
    EXPECT_FALSE(this->index.add(TypeParam()));

    const TypeParam first = this->make(this->id);
    const TypeParam second = this->make(this->id);
    EXPECT_TRUE(this->index.add(first));
    EXPECT_FALSE(this->index.add(first));
    EXPECT_FALSE(this->index.add(second)) << "a live entry is never replaced";
    ASSERT_NE(this->index.findById(this->id), nullptr);
    EXPECT_EQ(*this->index.findById(this->id), first);

    *this->index.findById(this->id) = TypeParam();
    // The assignment went through the pointer into the index, so the entry kept its place and lost
    // only its handle. A non-null pointer to an empty handle is what tells a tombstone from a
    // miss.
    TypeParam* tombstone = this->index.findById(this->id);
    ASSERT_NE(tombstone, nullptr) << "a tombstone is an entry";
    EXPECT_FALSE(*tombstone);

    EXPECT_TRUE(this->index.add(second));
    EXPECT_EQ(*this->index.findById(this->id), second);
}

TYPED_TEST(LazyIDIndex, AnEntryWhoseElementWasDestroyedGivesWayAsATombstoneDoes) {
    const TypeParam gone = this->make(this->id);
    ASSERT_TRUE(this->index.add(gone));
    gone->destroy(); // behind the graph's back: the entry still holds it

    const TypeParam again = this->make(this->id);
    EXPECT_TRUE(this->index.add(again));
    ASSERT_NE(this->index.findById(this->id), nullptr);
    EXPECT_EQ(*this->index.findById(this->id), again);
}

TYPED_TEST(LazyIDIndex, AnEntryFoundStaysInPlaceWhileMoreItemsJoin) {
    const TypeParam first = this->make(this->id);
    ASSERT_TRUE(this->index.add(first));
    TypeParam* entry = this->index.findById(this->id);
    ASSERT_NE(entry, nullptr);
    // Each round offers one duplicate, which is refused, and one fresh id, which is taken, so the
    // index grows from 1 to 101 entries. Callers may keep the pointer from findById across such
    // growth.
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(this->index.add(this->make(this->id)));
        EXPECT_TRUE(this->index.add(this->make(rk::ixo::newRandomUuid())));
    }
    EXPECT_EQ(*entry, first);
    EXPECT_EQ(this->index.findById(this->id), entry);

    *entry = TypeParam();
    const TypeParam second = this->make(this->id);
    EXPECT_TRUE(this->index.add(second));
    EXPECT_EQ(*entry, second) << "a tombstone is filled where it is";
}

TYPED_TEST(LazyIDIndex, WithoutAStoreAMissIsNullAndTheModelIsNotSearched) {
    // The element exists in the graph's model but was never added, so a null result shows that a
    // miss does not fall back to scanning the model.
    this->make(this->id);
    EXPECT_EQ(this->index.findById(this->id), nullptr);
}

TYPED_TEST(LazyIDIndex, TheStoreIsAskedOnlyOnAMissAndWhatItFindsIsRecorded) {
    auto store = this->attachStore();
    this->hold(*store, this->id);

    TypeParam* found = this->index.findById(this->id);
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(*found);
    EXPECT_EQ((*found)->getId(), this->id);
    // The first lookup missed and led to a single question, which names the id property of the
    // kind and carries the id as a uuid-typed value.
    ASSERT_EQ(store->asks.size(), 1u);
    EXPECT_EQ(store->asks[0].property, Kind<TypeParam>::descriptor());
    EXPECT_EQ(store->asks[0].value, rk::ixo::Value(rk::ixo::meta::Type::uuid(), this->id));

    EXPECT_EQ(this->index.findById(this->id), found);
    EXPECT_EQ(store->asks.size(), 1u) << "a recorded hit is not asked for again";

    const Uuid missing = rk::ixo::newRandomUuid();
    EXPECT_EQ(this->index.findById(missing), nullptr);
    EXPECT_EQ(this->index.findById(missing), nullptr);
    // One question for the recorded hit plus two for the missing id make 3: a miss leaves nothing
    // behind that would spare the next question.
    EXPECT_EQ(store->asks.size(), 3u) << "an id the store lacks is asked for each time";
}

TYPED_TEST(LazyIDIndex, ATombstoneIsNotAskedAboutEvenWhenTheStoreHoldsTheId) {
    auto store = this->attachStore();
    ASSERT_TRUE(this->index.add(this->make(this->id)));
    *this->index.findById(this->id) = TypeParam();
    // The store could now deliver the element, so the empty list of questions below proves that
    // the tombstone itself ended the lookup.
    this->hold(*store, this->id);

    TypeParam* entry = this->index.findById(this->id);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(*entry);
    EXPECT_TRUE(store->asks.empty());
}

TYPED_TEST(LazyIDIndex, AFailingStoreCountsAsNotFoundAndLeavesNoEntry) {
    auto store = this->attachStore();
    this->hold(*store, this->id);
    store->failing = true;
    EXPECT_EQ(this->index.findById(this->id), nullptr);

    // The same id is found once the store works again. Had the failure been recorded as a
    // tombstone, this lookup would return an empty handle without asking.
    store->failing = false;
    TypeParam* found = this->index.findById(this->id);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(*found);
}

TYPED_TEST(LazyIDIndex, PopulateAllRebuildsFromTheModelAndTheFirstOfASharedIdWins) {
    const Uuid other = rk::ixo::newRandomUuid();
    const Uuid removed = rk::ixo::newRandomUuid();
    const TypeParam gone = this->make(removed);
    ASSERT_TRUE(this->index.add(gone));
    *this->index.findById(removed) = TypeParam();
    // Destroyed so that the rebuild finds no live element with this id; the tombstone set above is
    // then the only trace of it.
    gone->destroy();

    const TypeParam first = this->make(this->id);
    const TypeParam single = this->make(other);
    const TypeParam later = this->make(this->id);
    // The later element is indexed on purpose: the rebuild must drop it for first, which was
    // created earlier under the same id.
    ASSERT_TRUE(this->index.add(later)) << "indexed before the rebuild";

    this->index.populateAll();

    ASSERT_NE(this->index.findById(this->id), nullptr);
    EXPECT_EQ(*this->index.findById(this->id), first);
    ASSERT_NE(this->index.findById(other), nullptr);
    EXPECT_EQ(*this->index.findById(other), single);
    // No store is attached, so null here means there is no entry at all; a surviving tombstone
    // would give a non-null pointer.
    EXPECT_EQ(this->index.findById(removed), nullptr) << "the old map, tombstones included, is gone";
}

} // namespace
