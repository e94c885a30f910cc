/*
 * Exercises removing, moving and updating items, and checks that the model, the graph's indexes
 * and the lookups by address or custom id still agree afterwards. A removed item must be dead in
 * the model and leave a tombstone under its id; a moved file gets a new id, so its old one is
 * tombstoned and its elements follow. Cascades run through containments and through tasks left
 * without outputs. Several tests attach a store that counts or refuses changes, to check what
 * happens when the model is stopped halfway. Tests whose cases change the graph rebuild it for
 * each case.
 */
#include "EditingFixture.hpp"
#include "StoreStandIn.hpp"

#include <jw/i18n/convert.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using rk::ixo::ModelElement;
using rk::ixo::Uuid;
using vesk::Relationship;
using R = vesk::RelationshipType;
using namespace vesk::qrv::test;

// The tables pass this class by reference to their lambdas, which use the inherited members
// directly, so those have to be public.
class RemovalTest : public ItemWorld {};

// Removal answers false for an item it does not hold and raises nothing. Unlike the ends of a new
// relationship, a copy does not stand for the graph's own item: the foreign file has the address
// of F, and F must survive.
TEST_F(RemovalTest, RemovalRefusesNullItemsAndItemsOutsideTheGraph) {
    auto removedFile = file(u"/p/removed.mdl", ws);
    graph->removeArtifact(removedFile);
    const auto otherStorage = foreignStorage("ws");
    // The qualified name is needed: inside its own initializer, plain slot would already mean this
    // variable.
    const auto slot = GraphEditing::slot(u"/p/f.mdl");
    const struct {
        const char* name;
        std::function<bool()> remove;
    } cases[] = {
        {"null artifact", [&] { return graph->removeArtifact(vesk::Artifact()); }},
        {"artifact of another model",
         [&] { return graph->removeArtifact(foreignFile(u"/p/f.mdl", otherStorage)); }},
        {"removed artifact", [&] { return graph->removeArtifact(removedFile); }},
        {"null task evidence", [&] { return graph->removeTaskEvidence(vesk::TaskEvidence()); }},
        {"task evidence of another model", [&] { return graph->removeTaskEvidence(foreignTask("T")); }},
        {"null item", [&] { return graph->removeItem(vesk::Item()); }},
        {"item of another model", [&] { return graph->removeItem(foreignTask("T")); }},
        {"a slot is no artifact or task", [&] { return graph->removeItem(slot); }},
        {"null storage", [&] { return graph->removeStorage(vesk::ArtifactStorage()); }},
        {"storage of another model", [&] { return graph->removeStorage(otherStorage); }},
        {"null shared property", [&] { return graph->removeSharedProperty(vesk::SharedProperty()); }},
        {"shared property of another model",
         [&] { return graph->removeSharedProperty(foreignProperty("owner", u"me")); }},
    };
    // Taken after the first removal above, so each case is measured against a graph in which
    // nothing more may disappear.
    const std::size_t before = model()->size();
    for (const auto& c : cases) {
        EXPECT_FALSE(c.remove()) << c.name;
        EXPECT_EQ(model()->size(), before) << c.name;
    }
    EXPECT_TRUE(live(slot));
    EXPECT_EQ(graph->getArtifactByAddress(u"/p/f.mdl", "ws"), F);
}

// Removing F has to reach E2 through E1. H, which E2 only requires, is not content: it stays and
// merely loses the incoming relationship.
TEST_F(RemovalTest, RemovingAFileTakesItsNestedContentsAndTombstonesEveryId) {
    draw(F, R::CONTAINS, E1);
    draw(E1, R::CONTAINS, E2);
    draw(F, R::CONTAINS, E3);
    draw(E2, R::REQUIRES, H);
    const std::vector<vesk::Artifact> gone = {F, E1, E2, E3};
    // Collected beforehand, because the tombstones are looked up by id once the artifacts are
    // destroyed.
    std::vector<Uuid> ids;
    ids.reserve(gone.size());
    for (const auto& a : gone)
        ids.push_back(a->getId());

    EXPECT_TRUE(graph->removeArtifact(F));

    for (std::size_t i = 0; i < gone.size(); ++i) {
        EXPECT_FALSE(live(gone[i])) << i;
        EXPECT_TRUE(tombstoned(graph->getArtifactIndex(), ids[i])) << i;
    }
    EXPECT_FALSE(graph->getArtifactByAddress(u"/p/f.mdl", "ws"));
    // Elements are addressed by their own address together with that of their file, so these
    // lookups fail separately from the one for the file.
    for (const char16_t* e : {u"e1", u"e2", u"e3"})
        EXPECT_FALSE(graph->getArtifactByAddress(e, u"/p/f.mdl", "ws"));
    EXPECT_TRUE(live(H));
    EXPECT_TRUE(H->getIncomingRelationships().empty());
    EXPECT_EQ(graph->getArtifactByAddress(u"/p/g.mdl", "ws"), G);
}

// What happens to a relationship depends on its owner. The one E1 owns outlives H and falls back
// to its slot, as if disconnected without keeping the handling artifact; the one H owns is removed
// with it.
TEST_F(RemovalTest, RemovingTheConnectedEndOfAnotherItemsRelationshipLeavesItUnresolvedOnItsSlot) {
    for (const bool destinationIsOwner : {false, true}) {
        SCOPED_TRACE(destinationIsOwner ? "open source" : "open destination");
        // H is removed in each pass, so the second one needs a new graph.
        renewGraph();
        build();
        const Relationship r = unresolved(E1, R::REQUIRES, destinationIsOwner);
        const vesk::Slot s = r->getSlot();
        s->setHandlingArtifact(H);
        graph->connectRelationship(r, H);
        // H also owns a relationship of its own to a slot: that one goes with H.
        const Relationship own = unresolved(H, R::TRACES, destinationIsOwner);

        EXPECT_TRUE(graph->removeArtifact(H));

        EXPECT_FALSE(live(H));
        // A live relationship is a precondition for the lines below, which read its ends.
        ASSERT_TRUE(live(r));
        EXPECT_FALSE(r->getIsConnected());
        EXPECT_EQ(destinationIsOwner ? r->getSourceItem() : r->getDestinationItem(), vesk::Item(s));
        EXPECT_EQ(destinationIsOwner ? r->getDestinationItem() : r->getSourceItem(), vesk::Item(E1));
        EXPECT_FALSE(s->getHandlingArtifact());
        EXPECT_FALSE(live(own));
        // Also shows that H's own relationship no longer counts as unresolved.
        EXPECT_EQ(graph->getAllUnresolvedRelationships(), std::vector<Relationship>{r});
    }
}

// Counts what the model tells its store it destroyed.
class DestructionCounter : public StoreStandIn {
public:
    // Keyed by the address of the element, so that a second report for the same element shows up
    // as a count of two.
    void elementDestroyed(const rk::ixo::ModelElementImpl& e) override { ++destroyed[&e]; }
    std::map<const rk::ixo::ModelElementImpl*, int> destroyed;
};

// E1 can be reached twice: as the artifact asked for, and as the content of the containment that
// goes with it. The second way must not destroy it again.
TEST_F(RemovalTest, AnArtifactThatItsContainersContainmentTakesIsDestroyedOnce) {
    auto store = std::make_shared<DestructionCounter>();
    // Attached before the relationships are drawn, and nothing is destroyed until the removal, so
    // the counts belong to that one call.
    model()->attachDataSource(store, 2, 1, 0);
    const Relationship containment = draw(F, R::CONTAINS, E1);
    const Relationship needs = draw(E1, R::REQUIRES, E2);
    const Uuid id = E1->getId();

    EXPECT_TRUE(graph->removeArtifact(E1));

    EXPECT_FALSE(live(E1));
    EXPECT_FALSE(live(containment));
    EXPECT_FALSE(live(needs));
    EXPECT_EQ(store->destroyed[E1.get()], 1);
    // Three elements went: E1, its containment and its requirement. The lookup in the line above
    // cannot hide a missing E1, since an entry added by it would hold zero and fail there.
    EXPECT_EQ(store->destroyed.size(), 3u);
    EXPECT_TRUE(live(F));
    EXPECT_TRUE(F->getOutgoingRelationships().empty());
    EXPECT_TRUE(tombstoned(graph->getArtifactIndex(), id));
}

// A task lives as long as it has an output. Losing an input does not matter: in the last case E1
// feeds T, and T stays after E1 is removed.
TEST_F(RemovalTest, ATaskEvidenceGoesWithTheLastArtifactItDerived) {
    const struct {
        const char* name;
        std::function<void(RemovalTest&)> derive;
        std::function<bool(RemovalTest&)> remove;
        bool taskStays;
    } cases[] = {
        {"its only output", [](RemovalTest& w) { w.draw(w.T, R::DERIVES, w.E1); },
         [](RemovalTest& w) { return w.graph->removeArtifact(w.E1); }, false},
        {"another output left",
         [](RemovalTest& w) {
             // Two outputs, of which only E1 is removed; H keeps T alive.
             w.draw(w.T, R::DERIVES, w.E1);
             w.draw(w.T, R::DERIVES, w.H);
         },
         [](RemovalTest& w) { return w.graph->removeArtifact(w.E1); }, true},
        {"the file of its output, through containment",
         [](RemovalTest& w) {
             // The cascade has to change direction here: down from F to its content E1, then back
             // up to T, which has lost its only output.
             w.draw(w.F, R::CONTAINS, w.E1);
             w.draw(w.T, R::DERIVES, w.E1);
         },
         [](RemovalTest& w) { return w.graph->removeArtifact(w.F); }, false},
        {"an input only", [](RemovalTest& w) { w.draw(w.E1, R::DERIVES, w.T); },
         [](RemovalTest& w) { return w.graph->removeArtifact(w.E1); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renewGraph();
        build();
        c.derive(*this);
        const Uuid id = T->getId();
        EXPECT_TRUE(c.remove(*this));
        EXPECT_EQ(live(T), c.taskStays);
        EXPECT_EQ(graph->getTaskEvidenceByCustomId("sim", "T"), c.taskStays ? T : vesk::TaskEvidence());
        // The tombstone must match the outcome both ways, since a tombstone for a task that stayed
        // would hide it from lookups.
        EXPECT_EQ(tombstoned(graph->getTaskEvidenceIndex(), id), !c.taskStays);
    }
}

// Far deeper than a thread's stack holds with a call or two per link.
constexpr int kDeepChain = 50000;

// Three kinds of chain cover the ways a removal can spread: contained artifacts, contained tasks,
// and tasks that lose their only output. A removal that called itself for each link would run out
// of stack, so pending items have to be held elsewhere.
TEST_F(RemovalTest, ACascadeDownAChainFarDeeperThanTheStackTakesEveryLink) {
    const struct {
        const char* name;
        // Link i of the chain, drawn from the one before it.
        std::function<vesk::Item(RemovalTest&, const vesk::Item& before, int i)> link;
        std::function<bool(RemovalTest&, const vesk::Item& first)> remove;
    } cases[] = {
        {"elements that contain the next, from their file",
         [](RemovalTest& w, const vesk::Item& before, int i) -> vesk::Item {
             vesk::Artifact e = w.element(jw::i18n::to_ustring("c" + std::to_string(i)), w.F);
             // The first link hangs on the file itself, so that removing F starts the cascade.
             // Each later element is contained by the one before it.
             w.draw(before ? before : vesk::Item(w.F), R::CONTAINS, e);
             return e;
         },
         [](RemovalTest& w, const vesk::Item&) { return w.graph->removeArtifact(w.F); }},
        {"task evidences that contain the next",
         [](RemovalTest& w, const vesk::Item& before, int i) -> vesk::Item {
             vesk::TaskEvidence t = w.task("c" + std::to_string(i));
             if (before)
                 w.draw(before, R::CONTAINS, t);
             return t;
         },
         [](RemovalTest& w, const vesk::Item& first) {
             // This chain has no file above it, so its first task evidence is the one to remove.
             return w.graph->removeTaskEvidence(vesk::qrv::toTaskEvidence(first));
         }},
        {"task evidences that derive the one before, the first deriving an element",
         [](RemovalTest& w, const vesk::Item& before, int i) -> vesk::Item {
             vesk::TaskEvidence t = w.task("d" + std::to_string(i));
             // The first task derives E1, the next one derives that task, and so on. Removing E1
             // leaves the first without an output, its removal does the same to the second, and
             // the cascade climbs to the end.
             w.draw(t, R::DERIVES, before ? before : vesk::Item(w.E1));
             return t;
         },
         [](RemovalTest& w, const vesk::Item&) { return w.graph->removeArtifact(w.E1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renewGraph();
        build();
        std::vector<vesk::Item> chain;
        chain.reserve(kDeepChain);
        // The first call gets a null item in place of a previous link, which the link functions
        // test for.
        for (int i = 0; i < kDeepChain; ++i)
            chain.push_back(c.link(*this, chain.empty() ? vesk::Item() : chain.back(), i));
        // The id and the kind of the last link are read now, as the link will be dead when its
        // index is checked.
        const Uuid lastId = chain.back()->getId();
        const bool artifacts = vesk::qrv::isArtifact(chain.back());

        EXPECT_TRUE(c.remove(*this, chain.front()));

        EXPECT_FALSE(live(chain.front()));
        EXPECT_FALSE(live(chain.back()));
        // Checking both ends is not enough, because a cascade could skip links in the middle.
        EXPECT_EQ(std::count_if(chain.begin(), chain.end(), [](const vesk::Item& i) { return live(i); }), 0);
        EXPECT_TRUE(artifacts ? tombstoned(graph->getArtifactIndex(), lastId)
                              : tombstoned(graph->getTaskEvidenceIndex(), lastId));
        EXPECT_TRUE(live(G));
        EXPECT_TRUE(live(H));
    }
}

// T is placed in the middle: it derives E1 and H, and is fed by E2 and U. The artifacts on either
// side stay, but U is a task that had T as its only output, so it goes as well.
TEST_F(RemovalTest, RemovingATaskEvidenceRemovesItsRelationshipsButNotTheArtifacts) {
    const std::vector<Relationship> relationships = {draw(T, R::DERIVES, E1), draw(T, R::DERIVES, H),
                                                     draw(E2, R::DERIVES, T), draw(U, R::DERIVES, T)};
    const Uuid id = T->getId();

    EXPECT_TRUE(graph->removeTaskEvidence(T));

    EXPECT_FALSE(live(T));
    EXPECT_TRUE(tombstoned(graph->getTaskEvidenceIndex(), id));
    for (const auto& r : relationships)
        EXPECT_FALSE(live(r));
    for (const ModelElement& e : {ModelElement(E1), ModelElement(H), ModelElement(E2)})
        EXPECT_TRUE(live(e));
    EXPECT_FALSE(live(U)) << "its only output was T";
}

// removeItem must choose by the kind of item and then cascade like the specific members: F takes
// its content E1, and H takes U, which derived nothing else. H belongs to G, so it is still there
// after F has gone.
TEST_F(RemovalTest, RemoveItemRemovesArtifactsAndTaskEvidencesAsTheirOwnMembersDo) {
    draw(F, R::CONTAINS, E1);
    draw(U, R::DERIVES, H);
    const Uuid fileId = F->getId(), taskId = T->getId();
    EXPECT_TRUE(graph->removeItem(F));
    EXPECT_TRUE(graph->removeItem(T));
    EXPECT_TRUE(graph->removeItem(H));
    EXPECT_FALSE(live(E1));
    EXPECT_FALSE(live(U));
    EXPECT_TRUE(tombstoned(graph->getArtifactIndex(), fileId));
    EXPECT_TRUE(tombstoned(graph->getTaskEvidenceIndex(), taskId));
}

// The files go first, through the same cascade as a single removal, so their contained elements go
// too. E2 is an element of F but no containment was drawn to it, and that relationship is what the
// cascade follows.
TEST_F(RemovalTest, RemovingAStorageRemovesItsFilesWithTheirContentsThenItself) {
    const auto other = storage("other");
    // A file in a second storage, to show that the removal is limited to the files of the one
    // given.
    const auto K = file(u"/p/k.mdl", other);
    draw(F, R::CONTAINS, E1);
    draw(G, R::CONTAINS, H);
    const Uuid storageId = ws->getId();

    EXPECT_TRUE(graph->removeStorage(ws));

    for (const ModelElement& e :
         {ModelElement(ws), ModelElement(F), ModelElement(G), ModelElement(E1), ModelElement(H)})
        EXPECT_FALSE(live(e));
    EXPECT_TRUE(live(E2)) << "an element no containment holds stays";
    EXPECT_TRUE(tombstoned(graph->getStorageIndex(), storageId));
    EXPECT_FALSE(graph->getStorageByCustomId("ws"));
    EXPECT_EQ(graph->getArtifactByAddress(u"/p/k.mdl", "other"), K);

    // The custom id and the file address can be used again: neither tombstones nor old entries may
    // stand in the way of new items.
    const auto again = storage("ws");
    EXPECT_EQ(graph->getStorageByCustomId("ws"), again);
    EXPECT_TRUE(file(u"/p/f.mdl", again));
}

TEST_F(RemovalTest, RemovingASharedPropertyEndsItsAssociations) {
    // The graph returns a property of its own for the foreign one, and the link and the removal
    // need that one.
    const auto prop = graph->addSharedProperty(foreignProperty("owner", u"me"));
    graph->linkSharedProperty(prop, F);
    const Uuid id = prop->getId();
    EXPECT_TRUE(graph->removeSharedProperty(prop));
    EXPECT_FALSE(live(prop));
    EXPECT_TRUE(tombstoned(graph->getSharedPropertyIndex(), id));
    // Looked at from the artifact's side, which must not keep an association to a destroyed
    // property.
    EXPECT_TRUE(F->getSharedProperties().empty());
}

// The refused item stays whole in the model, and so it stays the graph's item for its id: a
// tombstone would hide it, and let a second copy in under the same id.
TEST_F(RemovalTest, AnItemTheStoreRefusesToRemoveIsStillFoundByItsId) {
    auto store = std::make_shared<RefusingStore>();
    model()->attachDataSource(store, 2, 1, 0);
    // The items are made before any refusal is set, so that only the removals meet it.
    const auto other = storage("other");
    const auto prop = graph->addSharedProperty(foreignProperty("owner", u"me"));
    draw(G, R::CONTAINS, H);
    const struct {
        const char* name;
        // The element the store refuses to destroy. It need not be the one passed to the removal:
        // in the containment case G is removed and its content H is refused.
        ModelElement refused;
        std::function<bool()> remove;
        std::function<ModelElement()> found;
    } cases[] = {
        {"artifact", E3, [&] { return graph->removeArtifact(E3); },
         [&] { return graph->getArtifactByAddress(u"e3", u"/p/f.mdl", "ws"); }},
        {"artifact a containment takes", H, [&] { return graph->removeArtifact(G); },
         [&] { return graph->getArtifactByAddress(u"h", u"/p/g.mdl", "ws"); }},
        {"task evidence", U, [&] { return graph->removeTaskEvidence(U); },
         [&] { return graph->getTaskEvidenceByCustomId("sim", "U"); }},
        {"storage", other, [&] { return graph->removeStorage(other); },
         [&] { return graph->getStorageByCustomId("other"); }},
        {"shared property", prop, [&] { return graph->removeSharedProperty(prop); },
         [&] { return *graph->getSharedPropertyIndex().findById(prop->getId()); }},
    };
    for (const auto& c : cases) {
        // Replaces the refusal of the previous case, so each case has just one protected element.
        store->refusedDestruction = {c.refused.get()};
        // The error of the store reaches the caller; the graph must neither swallow it nor retire
        // the index entry before the model has let go of the item.
        EXPECT_THROW(c.remove(), std::runtime_error) << c.name;
        EXPECT_TRUE(live(c.refused)) << c.name;
        EXPECT_EQ(c.found(), c.refused) << c.name;
    }
    // G was the artifact to be removed when its content H was refused, and it has to remain
    // findable too.
    EXPECT_EQ(graph->getArtifactByAddress(u"/p/g.mdl", "ws"), G);
}

// Two items under one id: only the one the index holds is the graph's item for that id.
TEST_F(RemovalTest, RemovingOrMovingAnItemThatRepeatsAnotherOnesIdLeavesTheOtherIndexed) {
    using W = RemovalTest;
    // As a load leaves them: two files with one id, indexed by the first in model order.
    const auto fileTwin = [](W& w) {
        // Built straight in the model, because the graph would find F under this id. The twin has
        // its own address but the id of F.
        auto twin = vesk::Artifact::Builder(w.model())
                        .doSetAddress(u"/p/twin.mdl")
                        .doSetStorage(w.ws)
                        .doSetId(w.F->getId())
                        .create();
        // Fills the index from the model, where F comes first and so keeps the entry for the
        // shared id.
        w.graph->getArtifactIndex().populateAll();
        return twin;
    };
    const struct {
        const char* name;
        std::function<ModelElement(W&)> indexed;
        std::function<ModelElement(W&)> twin;
        std::function<void(W&, const ModelElement&)> act;
        std::function<ModelElement(W&)> lookup;
    } cases[] = {
        {"removed artifact", [](W& w) { return w.F; }, fileTwin,
         [](W& w, const ModelElement& twin) {
             EXPECT_TRUE(w.graph->removeArtifact(vesk::handle_cast<vesk::Artifact>(twin)));
         },
         [](W& w) { return w.graph->getArtifactByAddress(u"/p/f.mdl", "ws"); }},
        {"moved artifact", [](W& w) { return w.F; }, fileTwin,
         [](W& w, const ModelElement& twin) {
             const auto moved = vesk::handle_cast<vesk::Artifact>(twin);
             // The null storage means that the present one is kept. The move gives the twin an id
             // of its own, under which it is found, while the entry of F must not be taken for its
             // old one.
             EXPECT_EQ(w.graph->moveArtifact(moved, vesk::ArtifactStorage(), u"/p/moved.mdl"), moved);
             EXPECT_EQ(w.graph->getArtifactByAddress(u"/p/moved.mdl", "ws"), moved);
         },
         [](W& w) { return w.graph->getArtifactByAddress(u"/p/f.mdl", "ws"); }},
        {"task evidence", [](W& w) { return w.T; },
         [](W& w) {
             auto twin = w.task("twin");
             // The task is made under its own custom id and given the id of T afterwards, in the
             // model only, so the index still leads to T.
             twin->setId(w.T->getId());
             return twin;
         },
         [](W& w, const ModelElement& twin) {
             EXPECT_TRUE(w.graph->removeItem(vesk::handle_cast<vesk::Item>(twin)));
         },
         [](W& w) { return w.graph->getTaskEvidenceByCustomId("sim", "T"); }},
        {"storage", [](W& w) { return w.ws; },
         [](W& w) {
             auto twin = w.storage("twin");
             twin->setId(w.ws->getId());
             return twin;
         },
         [](W& w, const ModelElement& twin) {
             EXPECT_TRUE(w.graph->removeStorage(vesk::handle_cast<vesk::ArtifactStorage>(twin)));
         },
         [](W& w) { return w.graph->getStorageByCustomId("ws"); }},
        {"shared property",
         [](W& w) { return w.graph->addSharedProperty(w.foreignProperty("owner", u"me")); },
         [](W& w) {
             auto twin = w.graph->addSharedProperty(w.foreignProperty("twin", u"x"));
             // The id of a shared property is computed from its name and value. Setting it by hand
             // produces the clash without adding a second property of that name and value.
             twin->setId(vesk::SharedProperty::createId("owner", u"me"));
             return twin;
         },
         [](W& w, const ModelElement& twin) {
             EXPECT_TRUE(w.graph->removeSharedProperty(vesk::handle_cast<vesk::SharedProperty>(twin)));
         },
         [](W& w) {
             return *w.graph->getSharedPropertyIndex().findById(
                 vesk::SharedProperty::createId("owner", u"me"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renewGraph();
        build();
        const ModelElement indexed = c.indexed(*this);
        const ModelElement twin = c.twin(*this);
        // The case is meaningful only if the original still holds the entry after the twin was
        // made, so anything else ends the test.
        ASSERT_EQ(c.lookup(*this), indexed);

        c.act(*this, twin);

        // Retiring an entry by id alone would fail here: the entry may be cleared only if it holds
        // the very item that is removed or moved.
        EXPECT_EQ(c.lookup(*this), indexed);
        EXPECT_TRUE(live(indexed));
    }
}

// A caller may hand over the very handle an index entry holds, as findById gives it: retiring that
// entry must not take the item out from under the member.
TEST_F(RemovalTest, MembersGivenTheHandleAnIndexEntryHoldsActOnThatItem) {
    using W = RemovalTest;
    // Computed once outside the table; the lambdas that use it capture it by reference.
    const auto propertyId = vesk::SharedProperty::createId("owner", u"me");
    const struct {
        const char* name;
        std::function<ModelElement(W&)> item;
        std::function<void(W&)> act;
        std::function<ModelElement(W&)> lookupAfter;
        bool liveAfter;
    } cases[] = {
        {"removed artifact", [](W& w) { return w.F; },
         [](W& w) {
             // The result of findById is passed on without a copy. The parameter may then refer to
             // the entry itself, which becomes empty once the member retires it.
             EXPECT_TRUE(w.graph->removeArtifact(*w.graph->getArtifactIndex().findById(w.F->getId())));
         },
         [](W& w) { return w.graph->getArtifactByAddress(u"/p/f.mdl", "ws"); }, false},
        {"removed task evidence", [](W& w) { return w.T; },
         [](W& w) {
             EXPECT_TRUE(
                 w.graph->removeTaskEvidence(*w.graph->getTaskEvidenceIndex().findById(w.T->getId())));
         },
         [](W& w) { return w.graph->getTaskEvidenceByCustomId("sim", "T"); }, false},
        {"removed storage", [](W& w) { return w.ws; },
         [](W& w) {
             EXPECT_TRUE(w.graph->removeStorage(*w.graph->getStorageIndex().findById(w.ws->getId())));
         },
         [](W& w) { return w.graph->getStorageByCustomId("ws"); }, false},
        {"removed shared property",
         [&](W& w) { return w.graph->addSharedProperty(w.foreignProperty("owner", u"me")); },
         [&](W& w) {
             EXPECT_TRUE(
                 w.graph->removeSharedProperty(*w.graph->getSharedPropertyIndex().findById(propertyId)));
         },
         [&](W& w) { return *w.graph->getSharedPropertyIndex().findById(propertyId); }, false},
        {"moved file", [](W& w) { return w.G; },
         [](W& w) {
             // Has to be a reference to the entry. A copied handle would keep the file on its own,
             // and the case would no longer test anything.
             const vesk::Artifact& entry = *w.graph->getArtifactIndex().findById(w.G->getId());
             EXPECT_EQ(w.graph->moveArtifact(entry, vesk::ArtifactStorage(), u"/p/moved.mdl"), w.G);
         },
         [](W& w) { return w.graph->getArtifactByAddress(u"/p/moved.mdl", "ws"); }, true},
        {"changed shared property",
         [&](W& w) { return w.graph->addSharedProperty(w.foreignProperty("owner", u"me")); },
         [&](W& w) {
             // A new value gives the property a new id, so the entry that was handed over is
             // retired and another one is made under the id for "you".
             w.graph->changeSharedProperty(*w.graph->getSharedPropertyIndex().findById(propertyId), "owner",
                                           u"you");
         },
         [](W& w) {
             return *w.graph->getSharedPropertyIndex().findById(
                 vesk::SharedProperty::createId("owner", u"you"));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renewGraph();
        build();
        // A handle of its own, independent of the index, so that the item can still be examined
        // after its entry has changed.
        const ModelElement item = c.item(*this);
        c.act(*this);
        EXPECT_EQ(live(item), c.liveAfter);
        // For removed items an empty handle is expected. The shared property lookup dereferences
        // the result of findById, so the retired entry must still exist and be empty.
        EXPECT_EQ(c.lookupAfter(*this), c.liveAfter ? item : ModelElement());
    }
}

// The checks run in a fixed order: first whether the artifact belongs to the graph, then whether
// it is a file, and last the storage. Cases with two faults at once show which is reported.
TEST_F(RemovalTest, MovingRefusesWhatIsNotAFileOfTheGraphAndStoragesOutsideIt) {
    auto removed = file(u"/p/removed.mdl", ws);
    graph->removeArtifact(removed);
    auto removedStorage = storage("removed");
    graph->removeStorage(removedStorage);
    const auto otherStorage = foreignStorage("ws");
    // An empty storage stands for keeping the present one, so it is not an error in itself.
    const auto none = vesk::ArtifactStorage();
    const struct {
        const char* name;
        vesk::Artifact file;
        vesk::ArtifactStorage storage;
        Raised expected;
    } cases[] = {
        {"null file", vesk::Artifact(), none, invalidExternalElement("Artifact")},
        {"file of another model", foreignFile(u"/p/f.mdl", otherStorage), none,
         invalidExternalElement("Artifact")},
        {"removed file", removed, none, invalidExternalElement("Artifact")},
        {"the file is judged first", vesk::Artifact(), otherStorage, invalidExternalElement("Artifact")},
        {"element", E1, none, message("NoFileArtifact")},
        {"element before storage", E1, otherStorage, message("NoFileArtifact")},
        {"storage of another model", F, otherStorage, invalidExternalElement("new storage")},
        {"removed storage", F, removedStorage, invalidExternalElement("new storage")},
    };
    const Uuid id = F->getId();
    for (const auto& c : cases)
        EXPECT_EQ(raised([&] { graph->moveArtifact(c.file, c.storage, u"/q/f.mdl"); }), c.expected) << c.name;
    // F was passed with unusable storages, so its address, id and index entry must show no trace
    // of a move begun and given up.
    EXPECT_EQ(F->getAddress(), u"/p/f.mdl");
    EXPECT_EQ(F->getId(), id);
    EXPECT_EQ(graph->getArtifactByAddress(u"/p/f.mdl", "ws"), F);
}

// The target place is worked out first, with an empty address or a null storage meaning the
// present one. If a file is already there, that file is returned, be it F itself or another, and F
// is not touched.
TEST_F(RemovalTest, AMoveToWhereAFileAlreadyIsGivesThatFileAndChangesNothing) {
    const auto other = storage("other");
    const auto K = file(u"/p/k.mdl", other);
    const auto s = slot(u"/p/f.mdl");
    const struct {
        const char* name;
        vesk::ArtifactStorage storage;
        std::u16string address;
        vesk::Artifact expected;
    } cases[] = {
        {"nothing new", vesk::ArtifactStorage(), u"", F},
        {"its own place", ws, u"/p/f.mdl", F},
        {"another file's address", vesk::ArtifactStorage(), u"/p/g.mdl", G},
        {"another file's place in another storage", other, u"/p/k.mdl", K},
    };
    const Uuid fileId = F->getId(), elementId = E1->getId();
    // One graph serves for all cases, since none of them may change anything.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graph->moveArtifact(F, c.storage, c.address), c.expected);
        EXPECT_EQ(F->getAddress(), u"/p/f.mdl");
        EXPECT_EQ(F->getStorage(), ws);
        EXPECT_EQ(F->getId(), fileId);
        EXPECT_EQ(E1->getId(), elementId);
        EXPECT_EQ(graph->getArtifactByAddress(u"/p/f.mdl", "ws"), F);
        EXPECT_EQ(graph->getArtifactByAddress(u"e1", u"/p/f.mdl", "ws"), E1);
        // The slot names its file by path, so a move carried out by mistake would show here too.
        EXPECT_EQ(s->getParentFile(), F);
    }
}

TEST_F(RemovalTest, AMoveOntoTheIdOfAFileDestroyedInTheModelMovesTheFile) {
    const auto gone = file(u"/p/gone.mdl", ws);
    gone->destroy(); // behind the graph's back: its index entry still holds it
    // The entry for the target id holds a dead file. It must not count as a file already there, or
    // the call would return it and F would not move.
    EXPECT_EQ(graph->moveArtifact(F, vesk::ArtifactStorage(), u"/p/gone.mdl"), F);
    EXPECT_EQ(F->getAddress(), u"/p/gone.mdl");
    EXPECT_EQ(graph->getArtifactByAddress(u"/p/gone.mdl", "ws"), F);
}

// The model keeps an id the store refused to take: the index follows the model, also where the
// new id held a tombstone, so that the file is found where it now is and not made there again.
TEST_F(RemovalTest, AMoveWhoseNewIdTheStoreRefusesStillIndexesTheFileUnderTheIdItCarries) {
    auto store = std::make_shared<RefusingStore>();
    model()->attachDataSource(store, 2, 1, 0);
    // Creates and removes a file at the target address, which leaves a tombstone under the id that
    // F is about to take.
    graph->removeArtifact(file(u"/p/k.mdl", ws));
    store->refusedChange = u"Id";
    EXPECT_THROW(graph->moveArtifact(F, vesk::ArtifactStorage(), u"/p/k.mdl"), std::runtime_error);
    // Lifted again so that the lookups and the creation below run without the store's refusal.
    store->refusedChange.clear();
    // The address carries on from here only if the model really kept the new id despite the
    // exception; otherwise the checks below would test a different situation.
    ASSERT_EQ(F->getId(), vesk::Artifact::createFileId(u"/p/k.mdl", ws->getId()));
    EXPECT_EQ(graph->getArtifactByAddress(u"/p/k.mdl", "ws"), F);
    // False means that nothing was created. An index that missed the new id would let a second
    // file in at the same address.
    EXPECT_EQ(graph->try_createArtifact(u"/p/k.mdl", ws), std::make_pair(F, false));
}

// A file's id is computed from its address and storage, so changing either one changes the id. The
// ids of its elements change along with it, and the old ones must all be retired.
TEST_F(RemovalTest, AMoveReKeysTheFileAndItsElementsAndTakesItsFilePathSlotsAlong) {
    const struct {
        const char* name;
        bool newStorage;
        std::u16string address;
        std::u16string expectedAddress;
    } cases[] = {
        {"new address", false, u"/q/f.mdl", u"/q/f.mdl"},
        {"new storage, same address", true, u"", u"/p/f.mdl"},
        {"new storage and address", true, u"/q/f.mdl", u"/q/f.mdl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renewGraph();
        build();
        const auto other = storage("other");
        // The custom ids of the storages in which the old and the new place are looked up; they
        // are equal when only the address changes.
        const std::string from = "ws", to = c.newStorage ? "other" : "ws";
        const vesk::Slot byPath = slot(u"/p/f.mdl");
        byPath->setAddress(u"inside");
        // A slot the file holds that is resolved by symbol: its parent address is not a path.
        const vesk::Slot bySymbol = slot(u"/p/f.mdl");
        // With this strategy the parent address is a symbol that merely looks like the file's
        // path, so the move must leave it as it is.
        bySymbol->setParentAddressResolutionStrategy(vesk::ResolutionType::SYMBOL_RESOLUTION);
        const Relationship r = draw(E1, R::REQUIRES, H);
        // Saved before the move overwrites them, to check afterwards that each one has become a
        // tombstone.
        const Uuid oldIds[] = {F->getId(), E1->getId(), E2->getId()};

        EXPECT_EQ(graph->moveArtifact(F, c.newStorage ? other : vesk::ArtifactStorage(), c.address), F);

        EXPECT_EQ(F->getAddress(), c.expectedAddress);
        EXPECT_EQ(F->getStorage(), c.newStorage ? other : ws);
        EXPECT_EQ(F->getId(), vesk::Artifact::createFileId(c.expectedAddress, F->getStorage()->getId()));
        EXPECT_EQ(graph->getArtifactByAddress(c.expectedAddress, to), F);
        EXPECT_FALSE(graph->getArtifactByAddress(u"/p/f.mdl", from));
        // Elements are found through the new address of their file, although they were not passed
        // to the move themselves.
        EXPECT_EQ(graph->getArtifactByAddress(u"e1", c.expectedAddress, to), E1);
        EXPECT_EQ(graph->getArtifactByAddress(u"e2", c.expectedAddress, to), E2);
        EXPECT_FALSE(graph->getArtifactByAddress(u"e1", u"/p/f.mdl", from));
        for (const Uuid& id : oldIds)
            EXPECT_TRUE(tombstoned(graph->getArtifactIndex(), id));
        EXPECT_EQ(byPath->getParentAddress(), c.expectedAddress);
        EXPECT_EQ(byPath->getAddress(), u"inside");
        EXPECT_EQ(byPath->getParentFile(), F);
        EXPECT_EQ(bySymbol->getParentAddress(), u"/p/f.mdl");
        EXPECT_EQ(r->getSourceItem(), vesk::Item(E1)) << "relationships stay as they were";
        EXPECT_EQ(graph->getArtifactByAddress(u"/p/g.mdl", "ws"), G);
    }
}

// Callers built against the graph's interface pass the slot by value.
static_assert(
    std::is_same_v<decltype(&vesk::qrv::Graph::moveSlot),
                   void (vesk::qrv::Graph::*)(vesk::Slot, const std::u16string&, const std::u16string&)>);

// The parent address decides which file holds the slot. Each move looks that file up again, takes
// the slot away from the old one, and leaves it without a parent if no file has that address.
TEST_F(RemovalTest, MovingASlotSetsItsAddressesAndJoinsItToTheFileItNames) {
    const auto s = slot(u"/p/f.mdl");
    s->setAddress(u"inside");
    graph->moveSlot(s, u"/p/g.mdl", u"");
    EXPECT_EQ(s->getParentAddress(), u"/p/g.mdl");
    EXPECT_EQ(s->getAddress(), u"inside") << "an empty address keeps the old one";
    EXPECT_EQ(s->getParentFile(), G);
    EXPECT_TRUE(F->getSlots().empty());

    graph->moveSlot(s, u"/p/nowhere.mdl", u"elsewhere");
    EXPECT_EQ(s->getAddress(), u"elsewhere");
    EXPECT_FALSE(s->getParentFile());

    // A null slot is ignored without an error, unlike a null file in moveArtifact.
    EXPECT_EQ(raised([&] { graph->moveSlot(vesk::Slot(), u"/p/f.mdl", u"x"); }), nothing());
}

// Taking over an address this way is not a move: the id stays the same and nothing is re-indexed.
// The lookup goes by the id computed from the address asked for, so G is still found under its old
// address and not under the new one.
TEST_F(RemovalTest, UpdatingAnArtifactTakesOverTheSourceButKeepsItsIdAndIndexEntry) {
    const auto source =
        vesk::Artifact::Builder(elsewhere).doSetAddress(u"/p/new.mdl").doSetType("model").create();
    const Uuid id = G->getId();
    EXPECT_TRUE(graph->updateArtifact(G, source));
    EXPECT_EQ(G->getAddress(), u"/p/new.mdl");
    EXPECT_EQ(G->getType(), "model");
    EXPECT_EQ(G->getId(), id);
    EXPECT_EQ(graph->getArtifactByAddress(u"/p/g.mdl", "ws"), G);
    EXPECT_FALSE(graph->getArtifactByAddress(u"/p/new.mdl", "ws"));

    // Either argument being null is refused with the same error, and in the second call F must
    // keep its address.
    EXPECT_EQ(raised([&] { graph->updateArtifact(vesk::Artifact(), source); }), invalidElement("Artifact"));
    EXPECT_EQ(raised([&] { graph->updateArtifact(F, vesk::Artifact()); }), invalidElement("Artifact"));
    EXPECT_EQ(F->getAddress(), u"/p/f.mdl");
}

} // namespace
