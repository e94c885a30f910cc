/*
 * Runs edits through a graph over a store file, lets that graph go, and checks what a second graph
 * over the same path finds. The fixture's `graph` is pointed at a store-backed graph at the start
 * of a test, so the inherited helpers build their items there. What crosses a reopen is ids,
 * addresses or items of a foreign model, because the items of a graph are destroyed with it. The
 * old graph is reset in a statement of its own first: `graph.reset(new Graph(...))` alone would
 * construct the new graph while the old one still held the store.
 */
#include "EditingFixture.hpp"
#include "support/ScratchDir.hpp"

#include <memory>
#include <string>
#include <vector>

// Edits of a graph over a store file, seen by the next graph over the same file.
namespace {

using rk::ixo::Uuid;
using vesk::qrv::Graph;
using R = vesk::RelationshipType;
using namespace vesk::qrv::test;

class EditingStoreTest : public GraphEditing {
public:
    ScratchDir dir;
    // Initialised from `dir`, so it has to stay declared after it.
    std::u16string path = (dir / "graph.db").u16string();
};

TEST_F(EditingStoreTest, EveryAdditionChangeAndRemovalReachesTheStore) {
    // Declared outside the block to outlive the first graph. These are the elements' own uuids,
    // not the ids derived from addresses, so a match later shows that the same element came back
    // and not another one under the same address.
    Uuid fileUuid, elementUuid, movedUuid, taskUuid, propertyUuid;
    {
        graph.reset(new Graph(path, false));
        const auto ws = storage("ws");
        const auto other = storage("other");
        graph->removeStorage(storage("tmp"));
        const auto mdl = graph->addArtifact(foreignFile(u"/p/a.mdl", foreignStorage("ws")));
        // The element arrives under a second foreign copy of `/p/a.mdl`. That copy gives the same
        // id as the file added just above, and the element is expected under that one file.
        const auto blk =
            graph->addArtifact(foreignElement(u"blk", foreignFile(u"/p/a.mdl", foreignStorage("ws"))));
        element(u"sub", mdl);
        graph->removeArtifact(file(u"/p/gone.mdl", ws));
        const auto moved = file(u"/p/old.mdl", ws);
        // Placed under the file before the move on purpose: an element's id is made from its
        // file's id, so moving the file has to give `inner` a new id as well. It is looked up
        // below at both the new and the old address.
        element(u"inner", moved);
        graph->moveArtifact(moved, other, u"/q/new.mdl");
        const auto run = task("run-1");
        graph->removeTaskEvidence(graph->addTaskEvidence(foreignTask("run-2")));
        const auto prop = graph->addSharedProperty(foreignProperty("owner", u"me"));
        // A property's id comes from its name and value, so this edit moves it from the id of
        // ("owner", "me") to the id of ("owner", "you") while its uuid stays.
        graph->changeSharedProperty(prop, "owner", u"you");
        graph->removeSharedProperty(graph->addSharedProperty(foreignProperty("kept", u"no")));
        fileUuid = mdl.get()->getUuid();
        elementUuid = blk.get()->getUuid();
        movedUuid = moved.get()->getUuid();
        taskUuid = run.get()->getUuid();
        propertyUuid = prop.get()->getUuid();
        graph.reset();
    }

    graph.reset(new Graph(path, false));
    // An empty handle gives a default uuid instead of being dereferenced, so a failed lookup shows
    // up as a mismatch and the remaining checks still run.
    const auto uuidOf = [](const rk::ixo::ModelElement& e) { return e ? e.get()->getUuid() : Uuid(); };
    EXPECT_TRUE(graph->getStorageByCustomId("ws"));
    EXPECT_TRUE(graph->getStorageByCustomId("other"));
    EXPECT_FALSE(graph->getStorageByCustomId("tmp"));
    EXPECT_EQ(uuidOf(graph->getArtifactByAddress(u"/p/a.mdl", "ws")), fileUuid);
    EXPECT_EQ(uuidOf(graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws")), elementUuid);
    EXPECT_TRUE(graph->getArtifactByAddress(u"sub", u"/p/a.mdl", "ws"));
    EXPECT_FALSE(graph->getArtifactByAddress(u"/p/gone.mdl", "ws"));
    EXPECT_EQ(uuidOf(graph->getArtifactByAddress(u"/q/new.mdl", "other")), movedUuid);
    EXPECT_TRUE(graph->getArtifactByAddress(u"inner", u"/q/new.mdl", "other"));
    EXPECT_FALSE(graph->getArtifactByAddress(u"/p/old.mdl", "ws"));
    EXPECT_FALSE(graph->getArtifactByAddress(u"inner", u"/p/old.mdl", "ws"));
    EXPECT_EQ(uuidOf(graph->getTaskEvidenceByCustomId("sim", "run-1")), taskUuid);
    EXPECT_FALSE(graph->getTaskEvidenceByCustomId("sim", "run-2"));
    auto& properties = graph->getSharedPropertyIndex();
    const auto* changed = properties.findById(vesk::SharedProperty::createId("owner", u"you"));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(uuidOf(*changed), propertyUuid);
    EXPECT_EQ((*changed)->getValue(), u"you");
    EXPECT_EQ(properties.findById(vesk::SharedProperty::createId("owner", u"me")), nullptr);
    EXPECT_EQ(properties.findById(vesk::SharedProperty::createId("kept", u"no")), nullptr);
}

TEST_F(EditingStoreTest, RelationshipsAndTheirCascadesReachTheStore) {
    {
        graph.reset(new Graph(path, false));
        const auto ws = storage("ws");
        const auto mdl = file(u"/p/a.mdl", ws);
        const auto blk = element(u"blk", mdl);
        const auto sub = element(u"sub", mdl);
        const auto run = task("run-1");
        draw(run, R::DERIVES, mdl);
        draw(mdl, R::CONTAINS, blk);
        draw(blk, R::CONTAINS, sub);
        graph->removeRelationship(draw(mdl, R::REQUIRES, blk));
        const auto other = file(u"/p/b.mdl", ws);
        // Begins on a slot and is then connected to `mdl`. It keeps the slot, which the end of
        // this test depends on: when `mdl` is removed, the relationship has somewhere to fall back
        // to.
        const auto open = unresolved(other, R::TRACES, false);
        graph->connectRelationship(open, mdl);
        const auto gone = task("run-2");
        // Takes away the one relationship `run-2` has, and the task evidence is expected to go
        // with it.
        graph->removeRelationship(draw(gone, R::DERIVES, other));
        graph.reset();
    }

    // Each item's relationships are read before the items at their other ends are looked up: the
    // store loads a relationship twice when both its ends were loaded before either collection.
    graph.reset(new Graph(path, false));
    const auto blk = graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws");
    ASSERT_TRUE(blk);
    EXPECT_EQ(blk->getIncomingRelationships().size(), 1u) << "the removed one is gone";
    const auto mdl = graph->getArtifactByAddress(u"/p/a.mdl", "ws");
    ASSERT_TRUE(mdl);
    EXPECT_EQ(graph->getContainer(blk), vesk::Item(mdl));
    EXPECT_EQ(graph->getContents(mdl), std::vector<vesk::Artifact>{blk});
    // The two are DERIVES from `run-1` and TRACES from `/p/b.mdl`.
    EXPECT_EQ(mdl->getIncomingRelationships().size(), 2u);
    const auto run = graph->getTaskEvidenceByCustomId("sim", "run-1");
    const auto other = graph->getArtifactByAddress(u"/p/b.mdl", "ws");
    EXPECT_TRUE(graph->getRelationship(run, R::DERIVES, mdl));
    const vesk::Relationship traces = graph->getRelationship(other, R::TRACES, mdl);
    ASSERT_TRUE(traces);
    EXPECT_TRUE(traces->getSlot());
    EXPECT_FALSE(graph->getTaskEvidenceByCustomId("sim", "run-2")) << "its only output was removed";

    // One removal takes four items: `mdl`, then `blk` and `sub` beneath it, and `run-1`, which has
    // lost its only output. `/p/b.mdl` stays, and so does its TRACES relationship, now
    // unconnected.
    EXPECT_TRUE(graph->removeArtifact(mdl));
    graph.reset(); // the next writer opens once this one has let go
    graph.reset(new Graph(path, false));
    EXPECT_FALSE(graph->getArtifactByAddress(u"/p/a.mdl", "ws"));
    EXPECT_FALSE(graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws"));
    EXPECT_FALSE(graph->getArtifactByAddress(u"sub", u"/p/a.mdl", "ws"));
    EXPECT_FALSE(graph->getTaskEvidenceByCustomId("sim", "run-1"));
    const auto owner = graph->getArtifactByAddress(u"/p/b.mdl", "ws");
    ASSERT_TRUE(owner);
    ASSERT_EQ(owner->getOutgoingRelationships().size(), 1u);
    const vesk::Relationship back = owner->getOutgoingRelationships().front();
    EXPECT_FALSE(back->getIsConnected()) << "back on its slot";
    EXPECT_EQ(back->getDestinationItem(), vesk::Item(back->getSlot()));
}

// A caller may pass an end as the very handle an index entry holds, as findById gives it; looking
// the other end up in the store records what it finds and may move those entries.
TEST_F(EditingStoreTest, AnEndHeldByTheIndexStaysValidWhileTheOtherIsFoundInTheStore) {
    graph.reset(new Graph(path, false));
    const auto ws = storage("ws");
    std::vector<std::u16string> addresses;
    // The letters a to x give 24 files, so `loaded` below runs from 1 to 22 and
    // `addresses[loaded]` is in range each time.
    for (char16_t c = u'a'; c <= u'x'; ++c) {
        addresses.push_back(u"/p/" + std::u16string(1, c) + u".mdl");
        file(addresses.back(), ws);
    }
    const auto idOf = [](const std::u16string& address) {
        return vesk::Artifact::createFileId(address, vesk::ArtifactStorage::createId("ws"));
    };
    // However many items are loaded already, one more lookup grows the index at some point.
    for (std::size_t loaded = 1; loaded + 1 < addresses.size(); ++loaded) {
        SCOPED_TRACE(loaded);
        graph.reset();
        graph.reset(new Graph(path, false));
        for (std::size_t i = 0; i < loaded; ++i)
            graph->getArtifactByAddress(addresses[i], "ws");
        // A reference to the index's own entry, not a copy of the handle. Taking a copy here would
        // leave the test with nothing to prove.
        const vesk::Artifact& held = *graph->getArtifactIndex().findById(idOf(addresses[0]));
        // A separate handle to the same file, to compare with after the entries may have moved.
        const vesk::Artifact kept = held;
        // The first address not loaded yet, so the graph has to go to the store for this end while
        // `held` still refers into the index.
        const auto copy = foreignFile(addresses[loaded], foreignStorage("ws"));
        const vesk::Relationship r = graph->addRelationship(copy, R::REQUIRES, held, false);
        EXPECT_EQ(r->getDestinationItem(), vesk::Item(kept));

        // The same situation is set up again for the reading side: the source is once more unknown
        // to the index when getRelationship looks for it.
        graph.reset();
        graph.reset(new Graph(path, false));
        for (std::size_t i = 0; i < loaded; ++i)
            graph->getArtifactByAddress(addresses[i], "ws");
        const vesk::Artifact& again = *graph->getArtifactIndex().findById(idOf(addresses[0]));
        EXPECT_TRUE(graph->getRelationship(copy, R::REQUIRES, again));
    }
}

// Destroyed in the model behind the graph's back: no item by id, its id free for a new item, and
// the same after a reopen, before anything is looked up.
TEST_F(EditingStoreTest, AnItemDestroyedInTheModelIsNoItemNowOrAfterAReopen) {
    Uuid goneId, remadeUuid;
    {
        graph.reset(new Graph(path, false));
        const auto ws = storage("ws");
        const auto gone = file(u"/p/gone.mdl", ws);
        const auto twin = file(u"/p/twin.mdl", ws);
        goneId = gone->getId();
        // Bypasses the graph, so its index still has an entry for the id, holding an item that is
        // no longer live.
        gone->destroy();
        EXPECT_FALSE(graph->getById<vesk::Item>(goneId));
        twin->destroy();
        // `created` must be true: the dead entry under this same id may not pass for an existing
        // file.
        const auto [remade, created] = graph->try_createArtifact(u"/p/twin.mdl", ws);
        ASSERT_TRUE(created);
        remadeUuid = remade.get()->getUuid();
        graph.reset();
    }
    graph.reset(new Graph(path, false));
    EXPECT_FALSE(graph->getById<vesk::Item>(goneId));
    const auto remade = graph->getArtifactByAddress(u"/p/twin.mdl", "ws");
    ASSERT_TRUE(remade);
    EXPECT_EQ(remade.get()->getUuid(), remadeUuid);
}

} // namespace
