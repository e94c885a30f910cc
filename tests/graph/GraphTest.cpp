/*
 * Checks the graph's lookups, guards, clearing and destruction in memory, without a store file.
 * The fixture builds items in the graph's model and enters them in the matching index under ids
 * derived from their texts, so lookups that compute the same ids find them. Where a store matters,
 * a StoreStandIn is attached to the model, told which id it holds and how to build the item, and
 * later examined for what it was asked. Much turns on three states of an index: no entry for an
 * id, an entry emptied into a tombstone, and an entry whose item was destroyed.
 */
#include "StoreStandIn.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrvmsg/Messages.hpp>

#include <vesk/ArtifactModel.hpp>

#include <corvel/core/except/Exception.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using rk::ixo::ModelElement;
using rk::ixo::Uuid;
using vesk::qrv::Graph;
using vesk::qrv::test::StoreStandIn;
using Arg = lumvrex::BaseMsgID::Arg;

// A graph without a store, and builders that put items into its model under the ids their
// addressing data gives, indexed as the adding members will index them.
struct GraphTest : testing::Test {
    // The empty path is what leaves the model without a data source. Held by pointer so that a
    // test can end the graph early and look at what remains.
    std::shared_ptr<Graph> graph{new Graph(u"", false)};

    const rk::ixo::Model& model() const { return graph->getModel(); }

    // Enters the item in the index and hands it back, so a builder chain can be wrapped in one
    // expression. Without the entry a lookup would find nothing, as the builders put items in the
    // model only.
    template <class T> static T indexed(T item, Graph::LazyIDIndex<T>& index) {
        index.add(item);
        return item;
    }
    vesk::ArtifactStorage storage(const std::string& customId) {
        return indexed(vesk::ArtifactStorage::Builder(model())
                           .doSetCustomId(customId)
                           .doSetId(vesk::ArtifactStorage::createId(customId))
                           .create(),
                       graph->getStorageIndex());
    }
    vesk::Artifact file(const std::u16string& address, const vesk::ArtifactStorage& in) {
        return indexed(vesk::Artifact::Builder(model())
                           .doSetAddress(address)
                           .doSetStorage(in)
                           .doSetId(vesk::Artifact::createFileId(address, in->getId()))
                           .create(),
                       graph->getArtifactIndex());
    }
    // The id builds on the parent's id, and a file's on its storage's, so the parent must already
    // have its own: "ws" gives the storage id, that and `/p/a.mdl` the file id, that and `blk` the
    // element id.
    vesk::Artifact element(const std::u16string& address, const vesk::Artifact& parent) {
        return indexed(vesk::Artifact::Builder(model())
                           .doSetAddress(address)
                           .doSetParentArtifact(parent)
                           .doSetId(vesk::Artifact::createElementId(address, parent->getId()))
                           .create(),
                       graph->getArtifactIndex());
    }
    // A given `id` replaces the derived one. It is there to let a task evidence share the id of an
    // artifact.
    vesk::TaskEvidence task(const std::string& type, const std::string& customId, const Uuid* id = nullptr) {
        return indexed(vesk::TaskEvidence::Builder(model())
                           .doSetType(type)
                           .doSetCustomId(customId)
                           .doSetId(id != nullptr ? *id : vesk::TaskEvidence::createId(type, customId))
                           .create(),
                       graph->getTaskEvidenceIndex());
    }
    vesk::SharedProperty sharedProperty(const std::string& name, const std::u16string& value) {
        return indexed(vesk::SharedProperty::Builder(model())
                           .doSetName(name)
                           .doSetValue(value)
                           .doSetId(vesk::SharedProperty::createId(name, value))
                           .create(),
                       graph->getSharedPropertyIndex());
    }
};

TEST_F(GraphTest, ANewGraphHasAnEmptyModelOfItsOwnAndNoStore) {
    Graph other(u"", true);
    // The fixture's graph was made with the flag false and `other` with true; without a path the
    // two must look the same.
    for (const Graph* g : {graph.get(), &other}) {
        ASSERT_TRUE(g->getModel());
        EXPECT_EQ(g->getModel()->size(), 0u);
        EXPECT_EQ(g->getModel()->getDataSource(), nullptr);
        EXPECT_EQ(g->getSharingType(), 0);
        EXPECT_EQ(g->getFullyQualifiedKeloTypeName(), "vesk.Graph");
    }
    EXPECT_FALSE(graph->getModel() == other.getModel());
    EXPECT_FALSE(Graph::DebugMode);
}

TEST_F(GraphTest, LookupsByAddressAndCustomIdComputeTheIdFromTheTextsAlone) {
    const auto ws = storage("ws");
    const auto mdl = file(u"/p/a.mdl", ws);
    const auto blk = element(u"blk", mdl);
    const auto run = task("sim", "run-1");
    // A file indexed under a storage the graph does not hold is found all the same.
    const auto ghostly =
        vesk::Artifact::Builder(model())
            .doSetAddress(u"/p/g.mdl")
            .doSetId(vesk::Artifact::createFileId(u"/p/g.mdl", vesk::ArtifactStorage::createId("ghost")))
            .create();
    graph->getArtifactIndex().add(ghostly);

    const struct {
        const char* name;
        // Called in the loop below, so a lookup runs under the name of its own case.
        std::function<ModelElement()> lookup;
        // The common handle type lets storages, artifacts and task evidences share one table. An
        // empty one stands for not found.
        ModelElement expected;
    } cases[] = {
        {"storage", [&] { return graph->getStorageByCustomId("ws"); }, ws},
        {"file", [&] { return graph->getArtifactByAddress(u"/p/a.mdl", "ws"); }, mdl},
        {"element", [&] { return graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws"); }, blk},
        {"task evidence", [&] { return graph->getTaskEvidenceByCustomId("sim", "run-1"); }, run},
        {"file of a storage not in the graph",
         [&] { return graph->getArtifactByAddress(u"/p/g.mdl", "ghost"); }, ghostly},
        {"unknown storage", [&] { return graph->getStorageByCustomId("WS"); }, ModelElement()},
        {"file in another storage", [&] { return graph->getArtifactByAddress(u"/p/a.mdl", "other"); },
         ModelElement()},
        {"address in another case", [&] { return graph->getArtifactByAddress(u"/P/a.mdl", "ws"); },
         ModelElement()},
        {"element looked up as a file", [&] { return graph->getArtifactByAddress(u"blk", "ws"); },
         ModelElement()},
        {"element of another file", [&] { return graph->getArtifactByAddress(u"blk", u"/p/g.mdl", "ws"); },
         ModelElement()},
        {"task evidence of another type", [&] { return graph->getTaskEvidenceByCustomId("test", "run-1"); },
         ModelElement()},
    };
    // The misses follow from the ids. `blk` as a file is hashed with the storage's id and not with
    // its parent's, so it gives another id than the element has, and texts that differ in case
    // give different ids too.
    for (const auto& c : cases)
        EXPECT_EQ(c.lookup(), c.expected) << c.name;
}

TEST_F(GraphTest, GetByIdFindsArtifactsFirstThenTaskEvidencesAndNothingElse) {
    const auto ws = storage("ws");
    const auto mdl = file(u"/p/a.mdl", ws);
    const auto run = task("sim", "run-1");
    const Uuid sharedId = mdl->getId();
    // Lives in another index than the file, so both can hold the same id without one replacing the
    // other.
    const auto twin = task("sim", "twin", &sharedId);
    const auto prop = sharedProperty("owner", u"me");
    const auto slot = vesk::Slot::Builder(model()).create();

    const struct {
        const char* name;
        Uuid id;
        ModelElement expected;
    } cases[] = {
        {"an artifact shadows a task evidence with its id", sharedId, mdl},
        {"task evidence", run->getId(), run},
        {"storage", ws->getId(), ModelElement()},
        {"shared property", prop->getId(), ModelElement()},
        {"slot", slot->getId(), ModelElement()},
        {"unknown", rk::ixo::newRandomUuid(), ModelElement()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(graph->getById<vesk::Item>(c.id), c.expected) << c.name;

    *graph->getArtifactIndex().findById(sharedId) = vesk::Artifact();
    EXPECT_EQ(graph->getById<vesk::Item>(sharedId), twin) << "a removed artifact no longer shadows";

    // Destroyed in the model behind the graph's back: the entries still hold them, but neither is live.
    const auto other = file(u"/p/b.mdl", ws);
    // Read while the file is still live, then given to a task evidence as well. Destroying the
    // file has to uncover that evidence, and destroying the evidence leaves nothing to find.
    const Uuid otherId = other->getId();
    const auto otherTwin = task("sim", "other twin", &otherId);
    other->destroy();
    EXPECT_EQ(graph->getById<vesk::Item>(otherId), otherTwin) << "a destroyed artifact does not shadow";
    otherTwin->destroy();
    EXPECT_FALSE(graph->getById<vesk::Item>(otherId)) << "a destroyed task evidence is not found";
}

TEST_F(GraphTest, ARemovedArtifactIsNotFoundByAddressEvenWhenTheStoreHoldsIt) {
    auto store = StoreStandIn::attachTo(model());
    const auto mdl = file(u"/p/a.mdl", storage("ws"));
    const Uuid id = mdl->getId();
    store->hold(id, [id](const rk::ixo::Model& m) {
        return ModelElement(vesk::Artifact::Builder(m).doSetId(id).create());
    });

    *graph->getArtifactIndex().findById(id) = vesk::Artifact();
    EXPECT_FALSE(graph->getArtifactByAddress(u"/p/a.mdl", "ws"));
    // The tombstone must answer by itself. Going on to the store would bring the removed file
    // back.
    EXPECT_TRUE(store->asks.empty());
}

TEST_F(GraphTest, ALookupByAddressAsksTheStoreOnceForWhatItHolds) {
    auto store = StoreStandIn::attachTo(model());
    const Uuid fileId = vesk::Artifact::createFileId(u"/p/a.mdl", vesk::ArtifactStorage::createId("ws"));
    const Uuid elementId = vesk::Artifact::createElementId(u"blk", fileId);
    store->hold(elementId, [elementId](const rk::ixo::Model& m) {
        return ModelElement(vesk::Artifact::Builder(m).doSetId(elementId).create());
    });

    const vesk::Artifact found = graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getId(), elementId);
    EXPECT_EQ(graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws"), found);
    // One ask for two lookups: what the store gave is recorded in the index and serves the second.
    // It also shows that the missing file and storage are not asked for on the way.
    EXPECT_EQ(store->asks.size(), 1u);
}

TEST_F(GraphTest, ClearDestroysEveryElementAndEmptiesTheIndexesButKeepsModelAndStore) {
    auto store = StoreStandIn::attachTo(model());
    // The address and uuid are noted to tell a model that was emptied from one that was replaced
    // by a new one.
    const rk::ixo::Model::Impl* modelBefore = model().get();
    const Uuid modelUuid = model()->getUuid();
    const auto ws = storage("ws");
    const auto mdl = file(u"/p/a.mdl", ws);
    const auto blk = element(u"blk", mdl);
    const auto run = task("sim", "run-1");
    const auto prop = sharedProperty("owner", u"me");
    // Taken before the clearing, as the items are no longer live after it.
    const Uuid wsId = ws->getId(), mdlId = mdl->getId(), blkId = blk->getId(), runId = run->getId(),
               propId = prop->getId();

    graph->clear();

    EXPECT_EQ(model().get(), modelBefore);
    EXPECT_EQ(model()->getUuid(), modelUuid);
    EXPECT_EQ(model()->size(), 0u);
    EXPECT_EQ(model()->getDataSource(), store.get());
    for (const ModelElement& e :
         {ModelElement(ws), ModelElement(mdl), ModelElement(blk), ModelElement(run), ModelElement(prop)})
        EXPECT_FALSE(e.get()->isLive());
    // No entry at all, not even a tombstone; what the store held is no longer the model's, so it is
    // not asked.
    EXPECT_EQ(graph->getStorageIndex().findById(wsId), nullptr);
    EXPECT_EQ(graph->getArtifactIndex().findById(mdlId), nullptr);
    EXPECT_EQ(graph->getArtifactIndex().findById(blkId), nullptr);
    EXPECT_EQ(graph->getTaskEvidenceIndex().findById(runId), nullptr);
    EXPECT_EQ(graph->getSharedPropertyIndex().findById(propId), nullptr);
    EXPECT_TRUE(store->asks.empty());

    const auto again = file(u"/p/a.mdl", storage("ws"));
    // The same texts give the same ids as before, so a leftover entry would stand exactly where
    // the new file goes.
    EXPECT_EQ(graph->getArtifactByAddress(u"/p/a.mdl", "ws"), again) << "nothing in the way of adding again";
}

TEST_F(GraphTest, GuardsRefuseNullItemsAndItemsOutsideTheGraphWithTheirRole) {
    const rk::ixo::Model elsewhere = rk::ixo::Model::create();
    const auto own = task("sim", "run-1");
    // Built in the graph's own model, so it is refused for being destroyed and not for belonging
    // elsewhere.
    auto destroyed = vesk::TaskEvidence::Builder(model()).create();
    destroyed->destroy();

    const struct {
        const char* name;
        vesk::Item item;
        bool belongs;
    } cases[] = {
        {"null", vesk::Item(), false},
        {"own", own, true},
        {"of another model", vesk::TaskEvidence::Builder(elsewhere).create(), false},
        {"destroyed", destroyed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Belonging takes a live item of this graph's model; the three other cases each lack one
        // part of that.
        EXPECT_EQ(graph->belongsToGraph(c.item), c.belongs);
        try {
            // Must agree with belongsToGraph for each case: it throws exactly where that says no,
            // and the message carries the role text passed in.
            graph->throwIfNotValidInModel(c.item, "Linked Item");
            EXPECT_TRUE(c.belongs) << "nothing thrown";
        } catch (const corvel::core::except::Exception<vesk::qrvmsg::InvalidExternalElement>& e) {
            EXPECT_FALSE(c.belongs);
            EXPECT_EQ(e.message().args, std::vector<Arg>{Arg(std::string("Linked Item"))});
        }
        try {
            // The weaker guard. It goes by whether the handle itself tests true, so an item of
            // another model passes here although the guard above refuses it.
            graph->throwIfNotValid(c.item, "Source Item");
            EXPECT_TRUE(c.item) << "nothing thrown";
        } catch (const corvel::core::except::Exception<vesk::qrvmsg::InvalidElement>& e) {
            EXPECT_FALSE(c.item);
            EXPECT_EQ(e.message().args, std::vector<Arg>{Arg(std::string("Source Item"))});
        }
    }
}

TEST_F(GraphTest, TheUniquenessTestRefusesALiveArtifactWithTheIdOnly) {
    auto store = StoreStandIn::attachTo(model());
    auto& index = graph->getArtifactIndex();
    const auto mdl = file(u"/p/a.mdl", storage("ws"));
    const Uuid held = rk::ixo::newRandomUuid();
    store->hold(held, [held](const rk::ixo::Model& m) {
        return ModelElement(vesk::Artifact::Builder(m).doSetId(held).create());
    });

    // The first id is refused because of its index entry, the second because of what the store
    // holds.
    for (const Uuid& id : {mdl->getId(), held}) {
        try {
            index.throwIfNotUniqueId(id);
            ADD_FAILURE() << "nothing thrown";
        } catch (const corvel::core::except::Exception<vesk::qrvmsg::UniquenessConstraintViolation>& e) {
            EXPECT_EQ(e.message().args, std::vector<Arg>{Arg(vesk::qrv::uuidToUString(id))});
        }
    }

    *index.findById(mdl->getId()) = vesk::Artifact();
    // The id of a removed artifact is free again, so the same address can be added anew.
    EXPECT_NO_THROW(index.throwIfNotUniqueId(mdl->getId())) << "tombstone";
    // This makes a second storage element with the same id as the first. The file's id depends on
    // that id and the address, so it does not matter which of the two is passed.
    const auto gone = file(u"/p/b.mdl", storage("ws"));
    const Uuid goneId = gone->getId();
    gone->destroy();
    EXPECT_NO_THROW(index.throwIfNotUniqueId(goneId)) << "an entry holding a destroyed artifact";
    EXPECT_NO_THROW(index.throwIfNotUniqueId(rk::ixo::newRandomUuid())) << "no entry";
}

TEST_F(GraphTest, DestructionDestroysTheModelEvenWhileOthersHoldItsHandles) {
    auto store = StoreStandIn::attachTo(model());
    // A second handle to the model, so that its end cannot come from the last handle going away.
    // The graph has to destroy the model itself.
    const rk::ixo::Model kept = model();
    const auto mdl = file(u"/p/a.mdl", storage("ws"));

    graph.reset();

    EXPECT_TRUE(kept->isDestroyed());
    // The handle outlasts the graph and still reaches its element, which reports that it is no
    // longer live.
    EXPECT_FALSE(mdl.get()->isLive());
    EXPECT_TRUE(store->detached);
}

} // namespace
