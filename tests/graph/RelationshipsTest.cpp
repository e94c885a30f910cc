/*
 * Exercises how the graph adds, finds, connects, disconnects, counts and removes relationships. An
 * unresolved relationship has an owner at one end and a slot at the other; connecting puts an item
 * in the slot's place, and disconnecting brings the slot back. Most tests run a table of cases on
 * one graph, so refused calls must leave it as it was, while the rule table builds a new graph for
 * each pass. Graph::DebugMode is a static switch that decides whether the full rules are checked,
 * so tests that depend on it set it around the calls they judge.
 */
#include "EditingFixture.hpp"

#include <rk/ixo/Uuid.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using rk::ixo::ModelElement;
using vesk::Relationship;
using vesk::qrv::Graph;
using R = vesk::RelationshipType;
using namespace vesk::qrv::test;

// The rule table below reaches the inherited members through a reference to this class, from
// lambdas inside a class derived from it. That compiles only while those members are public.
class RelationshipsTest : public ItemWorld {};

// The graph takes the given ends as a way to name its own items: it looks them up by id and joins
// what it finds. A copy from another model must therefore never end up inside the relationship.
TEST_F(RelationshipsTest, ARelationshipJoinsTheGraphsOwnItemsAlsoWhenGivenTheirCopies) {
    const struct {
        const char* name;
        vesk::Item source;
        vesk::Item destination;
    } cases[] = {
        {"own items", E1, H},
        {"copies from another model", copyOf(E1), copyOf(H)},
        {"copy of a task evidence", foreignTask("T"), copyOf(E2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Relationship r = graph->addRelationship(c.source, R::REQUIRES, c.destination, true);
        // The lines below dereference the relationship, so a failure has to stop the test here.
        ASSERT_TRUE(graph->belongsToGraph(r));
        const vesk::Item s = r->getSourceItem(), d = r->getDestinationItem();
        EXPECT_TRUE(graph->belongsToGraph(s));
        EXPECT_TRUE(graph->belongsToGraph(d));
        // Ids are compared instead of handles, because for a copy the graph's own item is a
        // different element with the same id.
        EXPECT_EQ(s->getId(), c.source->getId());
        EXPECT_EQ(d->getId(), c.destination->getId());
        EXPECT_EQ(r->getType(), R::REQUIRES);
        EXPECT_TRUE(r->destinationIsOwner);
        // Both items must list the relationship as well, since lookups and removals start from the
        // items' own lists.
        EXPECT_TRUE(s->getOutgoingRelationships().contains(r));
        EXPECT_TRUE(d->getIncomingRelationships().contains(r));
        EXPECT_TRUE(r->getIsConnected());
    }
}

// The table also fixes the order of the checks: with both ends null the source is reported. The
// rule against one item at both ends is applied to the items found, so E1 and a copy of E1 count
// as the same one.
TEST_F(RelationshipsTest, AddingARelationshipRefusesEndsTheGraphCannotFindAndOneItemAtBothEnds) {
    const auto unknown = foreignFile(u"/p/unknown.mdl", foreignStorage("ws"));
    // The uuid of the model element, which is not the id that getId returns. A storage has such a
    // uuid too, but it is not an item and so is refused as an end.
    const auto uuidOf = [](const ModelElement& e) { return e.get()->getUuid(); };
    const struct {
        const char* name;
        std::function<void()> add;
        Raised expected;
    } cases[] = {
        {"null source", [&] { draw(vesk::Item(), R::REQUIRES, H); }, invalidElement("Source Item")},
        {"unknown source", [&] { draw(unknown, R::REQUIRES, H); }, invalidElement("Source Item")},
        {"source before destination", [&] { draw(vesk::Item(), R::REQUIRES, vesk::Item()); },
         invalidElement("Source Item")},
        {"null destination", [&] { draw(E1, R::REQUIRES, vesk::Item()); },
         invalidElement("Destination Item")},
        {"unknown destination", [&] { draw(E1, R::REQUIRES, unknown); }, invalidElement("Destination Item")},
        {"one item", [&] { draw(E1, R::CONTAINS, E1); }, ruleViolation("RELATIONSHIP_1")},
        {"an item and its copy", [&] { draw(E1, R::TRACES, copyOf(E1)); }, ruleViolation("RELATIONSHIP_1")},
        {"by uuid, unknown source",
         [&] { graph->addRelationshipByUuid(rk::ixo::newRandomUuid(), R::REQUIRES, uuidOf(H), false); },
         invalidElement("Source Item")},
        {"by uuid, a storage is no item",
         [&] { graph->addRelationshipByUuid(uuidOf(E1), R::REQUIRES, uuidOf(ws), false); },
         invalidElement("Destination Item")},
        {"by uuid, one item",
         [&] { graph->addRelationshipByUuid(uuidOf(E1), R::REQUIRES, uuidOf(E1), false); },
         ruleViolation("RELATIONSHIP_1")},
    };
    // A refused call must not leave a half-made relationship behind, which the number of elements
    // in the model would show.
    const std::size_t before = model()->size();
    for (const auto& c : cases) {
        EXPECT_EQ(raised(c.add), c.expected) << c.name;
        EXPECT_EQ(model()->size(), before) << c.name;
    }
}

TEST_F(RelationshipsTest, ByUuidTheEndsAreFoundByElementUuid) {
    // The uuids come from the elements themselves, through get(), and not from getId:
    // addRelationshipByUuid looks its ends up by the former.
    const Relationship r =
        graph->addRelationshipByUuid(T.get()->getUuid(), R::DERIVES, E1.get()->getUuid(), true);
    EXPECT_EQ(r->getSourceItem(), T);
    EXPECT_EQ(r->getDestinationItem(), E1);
    EXPECT_TRUE(r->destinationIsOwner);
}

// Only the outgoing relationships of the source are considered, so swapping the ends finds
// nothing. An end that is null or unknown gives an empty handle and raises no error.
TEST_F(RelationshipsTest, GetRelationshipGivesTheFirstOfTheSourceWithThatTypeAndDestinationId) {
    const Relationship first = draw(E1, R::REQUIRES, H);
    // The graph does not merge equal relationships. With two that match, the lookup has to settle
    // on the one drawn first.
    const Relationship second = draw(E1, R::REQUIRES, H);
    // Drawn after two of another type, so the lookup has to pass over those before it reaches this
    // one.
    const Relationship traces = draw(E1, R::TRACES, E2);
    EXPECT_FALSE(first == second) << "drawn twice, two relationships";
    const struct {
        const char* name;
        vesk::Item source;
        R type;
        vesk::Item destination;
        Relationship expected;
    } cases[] = {
        {"own items", E1, R::REQUIRES, H, first},
        {"copies", copyOf(E1), R::REQUIRES, copyOf(H), first},
        {"another type", E1, R::CONTAINS, H, Relationship()},
        {"second type of the source", E1, R::TRACES, E2, traces},
        {"another destination", E1, R::REQUIRES, E2, Relationship()},
        {"the other way round", H, R::REQUIRES, E1, Relationship()},
        {"null destination", E1, R::REQUIRES, vesk::Item(), Relationship()},
        {"null source", vesk::Item(), R::REQUIRES, H, Relationship()},
        {"unknown source", foreignTask("nobody"), R::REQUIRES, H, Relationship()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(graph->getRelationship(c.source, c.type, c.destination), c.expected) << c.name;
}

// The flag decides which end is open: when the destination owns the relationship, the source is
// the slot, otherwise the destination is. E1 is the owner in both passes.
TEST_F(RelationshipsTest, ConnectingPutsTheItemAtTheOpenEndAndKeepsTheSlot) {
    for (const bool destinationIsOwner : {false, true}) {
        SCOPED_TRACE(destinationIsOwner);
        const Relationship r = unresolved(E1, R::REQUIRES, destinationIsOwner);
        const vesk::Slot s = r->getSlot();
        EXPECT_FALSE(r->getIsConnected());
        EXPECT_EQ(graph->getNumberOfUnresolvedRelationships(), 1u);

        // Given as a copy, so the handle comparisons below also prove that the graph put its own H
        // at the open end.
        graph->connectRelationship(r, copyOf(H));

        EXPECT_TRUE(r->getIsConnected());
        EXPECT_EQ(r->getSlot(), s);
        EXPECT_EQ(destinationIsOwner ? r->getSourceItem() : r->getDestinationItem(), vesk::Item(H));
        EXPECT_EQ(destinationIsOwner ? r->getDestinationItem() : r->getSourceItem(), vesk::Item(E1));
        // H stands opposite the owner, so it lists the relationship as outgoing exactly when the
        // destination is the owner.
        const auto& atH = destinationIsOwner ? H->getOutgoingRelationships() : H->getIncomingRelationships();
        EXPECT_TRUE(atH.contains(r));
        // The slot is still reachable through getSlot, which disconnecting needs later, but it no
        // longer counts as an end of the relationship.
        EXPECT_TRUE(s->getIncomingRelationships().empty());
        EXPECT_TRUE(s->getOutgoingRelationships().empty());
        EXPECT_EQ(graph->getNumberOfUnresolvedRelationships(), 0u);
        graph->removeRelationship(r);
    }
}

// The item is checked before the relationship, which the case with both missing shows. The cases
// share the same relationships, so no refusal may change them.
TEST_F(RelationshipsTest, ConnectingRefusesMissingEndsAConnectedRelationshipAndTheOwnerItself) {
    const Relationship open = unresolved(E1, R::REQUIRES, false);
    const Relationship connected = draw(E1, R::REQUIRES, H);
    // The graph has no relationship from E2 to H, so this one cannot be matched. The copy with the
    // ends of the connected one is matched to it, and is then refused as already connected.
    const Relationship foreign = foreignRelationship(E2, R::REQUIRES, H);
    const struct {
        const char* name;
        Relationship relationship;
        vesk::Artifact item;
        Raised expected;
    } cases[] = {
        {"null item", open, vesk::Artifact(), invalidElement("New Owning Item")},
        {"unknown item", open, foreignFile(u"/p/unknown.mdl", foreignStorage("ws")),
         invalidElement("New Owning Item")},
        {"item before relationship", Relationship(), vesk::Artifact(), invalidElement("New Owning Item")},
        {"null relationship", Relationship(), H, invalidElement("Relationship")},
        {"relationship the graph does not have", foreign, H, invalidElement("Relationship")},
        {"connected", connected, E2, message("AlreadyConnected")},
        {"connected, found through its copy", foreignRelationship(E1, R::REQUIRES, H), E2,
         message("AlreadyConnected")},
        {"its own owner", open, E1, ruleViolation("RELATIONSHIP_1")},
        {"a copy of its owner", open, copyOf(E1), ruleViolation("RELATIONSHIP_1")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raised([&] { graph->connectRelationship(c.relationship, c.item); }), c.expected) << c.name;
    EXPECT_FALSE(open->getIsConnected());
    EXPECT_EQ(connected->getDestinationItem(), vesk::Item(H));
}

// Four passes cover both values of keep with either end open. Whatever the flags, the slot returns
// to the end it had, and H drops the relationship.
TEST_F(RelationshipsTest, DisconnectingPutsTheSlotBackAndClearsItsHandlingArtifactUnlessKept) {
    for (const bool keep : {false, true})
        for (const bool destinationIsOwner : {false, true}) {
            SCOPED_TRACE(std::string(keep ? "keep" : "clear") + (destinationIsOwner ? ", source open" : ""));
            const Relationship r = unresolved(E1, R::TRACES, destinationIsOwner);
            const vesk::Slot s = r->getSlot();
            // Set before connecting, so the passes that keep it also show that connecting leaves
            // the handling artifact alone.
            s->setHandlingArtifact(H);
            graph->connectRelationship(r, H);

            graph->disconnectRelationship(r, keep);

            EXPECT_FALSE(r->getIsConnected());
            EXPECT_EQ(destinationIsOwner ? r->getSourceItem() : r->getDestinationItem(), vesk::Item(s));
            EXPECT_FALSE(H->getIncomingRelationships().contains(r) ||
                         H->getOutgoingRelationships().contains(r));
            EXPECT_EQ(s->getHandlingArtifact(), keep ? H : vesk::Artifact());
            EXPECT_EQ(graph->getNumberOfUnresolvedRelationships(), 1u) << "counted again";
            // The relationship is unresolved again at this point. Left in the graph, it would make
            // the next pass count two instead of one.
            graph->removeRelationship(r);
        }
}

// With nothing connected the call returns quietly and, even with keep set to false, does not clear
// the slot's handling artifact. A relationship drawn between two items has no slot to fall back
// to, so disconnecting it is an error.
TEST_F(RelationshipsTest, DisconnectingAnUnresolvedRelationshipChangesNothing) {
    const Relationship r = unresolved(E1, R::TRACES, false);
    const vesk::Slot s = r->getSlot();
    s->setHandlingArtifact(H);
    const struct {
        const char* name;
        Relationship relationship;
        bool keep;
        Raised expected;
    } cases[] = {
        {"unresolved", r, false, nothing()},
        {"connected without a slot", draw(E1, R::REQUIRES, H), false, message("DisconnectNoSlot")},
        {"null", Relationship(), true, invalidElement("Relationship")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raised([&] { graph->disconnectRelationship(c.relationship, c.keep); }), c.expected)
            << c.name;
    EXPECT_EQ(r->getDestinationItem(), vesk::Item(s));
    EXPECT_EQ(s->getHandlingArtifact(), H);
    // The index refers to the position in the table: the second case must stay the connected one.
    EXPECT_TRUE(cases[1].relationship->getIsConnected());
}

// Four relationships start with an open end and one of them is connected afterwards, which leaves
// three. The one drawn between E1 and H is not counted at any point.
TEST_F(RelationshipsTest, UnresolvedRelationshipsAreCountedAndListedInModelOrderAndByType) {
    EXPECT_EQ(graph->getNumberOfUnresolvedRelationships(), 0u);
    const Relationship needs1 = unresolved(E1, R::REQUIRES, false);
    draw(E1, R::REQUIRES, H);
    const Relationship traces = unresolved(E2, R::TRACES, true);
    const Relationship needs2 = unresolved(H, R::REQUIRES, false);
    const Relationship connectedLater = unresolved(G, R::TRACES, false);
    // From here on it has both a slot and an item. Having a slot is therefore not enough to be
    // listed as unresolved.
    graph->connectRelationship(connectedLater, F);

    EXPECT_EQ(graph->getNumberOfUnresolvedRelationships(), 3u);
    // The expected order is that in which they were created, whichever item owns them and
    // whichever end is open.
    EXPECT_EQ(graph->getAllUnresolvedRelationships(), (std::vector<Relationship>{needs1, traces, needs2}));
    EXPECT_EQ(graph->getAllUnresolvedRelationships(R::REQUIRES), (std::vector<Relationship>{needs1, needs2}));
    EXPECT_EQ(graph->getAllUnresolvedRelationships(R::TRACES), std::vector<Relationship>{traces});
    EXPECT_TRUE(graph->getAllUnresolvedRelationships(R::CONTAINS).empty());
}

// The cases run one after another on the same graph, and their order matters. T derives both E3
// and H: removing the first derivation leaves it one output, and removing the second leaves it
// none, so only then does T go.
TEST_F(RelationshipsTest, RemovingARelationshipCascadesIntoContentsAndTasksLeftWithoutOutputs) {
    // Has the same ends and type as the graph's own containment drawn next. Removal must not take
    // one for the other, although connecting does match a relationship by its ends.
    const Relationship foreign = foreignRelationship(F, R::CONTAINS, E1);
    const Relationship fContainsE1 = draw(F, R::CONTAINS, E1);
    // Gives the containment case a second level: removing F's hold on E1 takes E1, and with it E2.
    draw(E1, R::CONTAINS, E2);
    const Relationship needs = draw(E3, R::REQUIRES, H);
    const Relationship traces = draw(H, R::TRACES, E3);
    const Relationship tDerivesE3 = draw(T, R::DERIVES, E3);
    const Relationship tDerivesH = draw(T, R::DERIVES, H);
    const Relationship uDerivesG = draw(U, R::DERIVES, G);
    const std::size_t before = model()->size();

    EXPECT_FALSE(graph->removeRelationship(Relationship()));
    EXPECT_FALSE(graph->removeRelationship(foreign)) << "not looked up by its ends";
    EXPECT_TRUE(graph->belongsToGraph(fContainsE1));
    EXPECT_EQ(model()->size(), before);

    const struct {
        const char* name;
        Relationship relationship;
        std::vector<ModelElement> gone;
    } cases[] = {
        {"requires", needs, {}},
        {"traces", traces, {}},
        {"containment, recursively", fContainsE1, {E1, E2}},
        {"derivation with another output left", tDerivesE3, {}},
        {"last output", tDerivesH, {T}},
        {"only output", uDerivesG, {U}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ids are read before the removal, while the items are live; afterwards they serve to
        // look into the indexes.
        const std::vector<boost::uuids::uuid> ids = [&] {
            std::vector<boost::uuids::uuid> out;
            for (const ModelElement& e : c.gone)
                out.push_back(vesk::handle_cast<vesk::Item>(e)->getId());
            return out;
        }();
        EXPECT_TRUE(graph->removeRelationship(c.relationship));
        EXPECT_FALSE(c.relationship.get()->isLive());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            EXPECT_FALSE(c.gone[i].get()->isLive());
            EXPECT_FALSE(graph->getById<vesk::Item>(ids[i]));
            // The table holds artifacts as well as task evidences, so the tombstone may be in
            // either index.
            EXPECT_TRUE(tombstoned(graph->getArtifactIndex(), ids[i]) ||
                        tombstoned(graph->getTaskEvidenceIndex(), ids[i]));
        }
    }
    // A cascade goes from container to content and from an output to the task that derived it. The
    // container F and the derived artifacts E3, H and G therefore outlive the relationships.
    for (const ModelElement& e : {ModelElement(F), ModelElement(E3), ModelElement(H), ModelElement(G)})
        EXPECT_TRUE(e.get()->isLive());
}

// The content of a containment may be a task evidence, and it must then be retired in its own
// index, or its custom id would still lead to a destroyed task.
TEST_F(RelationshipsTest, AContainedTaskEvidenceGoesWithItsContainmentAndItsIndexEntry) {
    const Relationship r = draw(F, R::CONTAINS, T);
    const auto id = T->getId();
    EXPECT_TRUE(graph->removeRelationship(r));
    EXPECT_FALSE(T.get()->isLive());
    EXPECT_TRUE(tombstoned(graph->getTaskEvidenceIndex(), id));
    EXPECT_FALSE(graph->getTaskEvidenceByCustomId("sim", "T"));
    EXPECT_FALSE(graph->getById<vesk::Item>(id));
    // The second value tells whether a new task evidence was made. False would mean that the old
    // entry was still being found.
    EXPECT_EQ(graph->try_createTaskEvidence("sim", "T").second, true) << "the id is free again";
}

// The verdict of a call: the rule that failed, or "" when the relationship was made.
template <class F> std::string verdict(F&& call) {
    try {
        call();
    } catch (const corvel::core::except::Exception<vesk::qrvmsg::RuleViolation>& e) {
        return std::get<std::string>(e.message().args.at(0));
    }
    return "";
}

// Compared as a whole, which keeps this refusal apart from the plain DERIVES_2 of a file that
// feeds its own task.
const char* const kOutputTasks =
    "DERIVES_2 (additional constraint that output tasks shall not have artifact outputs yet)";

// Each case runs in a fresh graph, once drawn by addRelationship and once connected: the open end of
// an unresolved relationship of the other end takes the artifact end.
TEST_F(RelationshipsTest, InDebugModeEveryRuleIsCheckedWhenDrawingAndWhenConnecting) {
    using World = RelationshipsTest;
    const auto none = [](World&) {};
    const struct {
        const char* name;
        std::function<void(World&)> setup;
        // The ends are functions because each pass rebuilds the items. Handles stored in the table
        // would still point to the items of an earlier graph.
        std::function<vesk::Item(World&)> source;
        R type;
        std::function<vesk::Item(World&)> destination;
        const char* expected;
    } cases[] = {
        {"file contains own element", none, [](World& w) { return w.F; }, R::CONTAINS,
         [](World& w) { return w.E1; }, ""},
        {"task contains", none, [](World& w) { return w.T; }, R::CONTAINS, [](World& w) { return w.E1; },
         "CONTAINS_1"},
        {"file contains file", none, [](World& w) { return w.F; }, R::CONTAINS, [](World& w) { return w.G; },
         "CONTAINS_2"},
        {"file contains another file's element", none, [](World& w) { return w.F; }, R::CONTAINS,
         [](World& w) { return w.H; }, "CONTAINS_3"},
        {"element contains sibling", none, [](World& w) { return w.E1; }, R::CONTAINS,
         [](World& w) { return w.E2; }, ""},
        {"requires between artifacts", none, [](World& w) { return w.E1; }, R::REQUIRES,
         [](World& w) { return w.H; }, ""},
        {"requires a task", none, [](World& w) { return w.E1; }, R::REQUIRES, [](World& w) { return w.T; },
         "REQUIRES_1"},
        {"traces between artifacts", none, [](World& w) { return w.H; }, R::TRACES,
         [](World& w) { return w.E1; }, ""},
        {"traces a task", none, [](World& w) { return w.E1; }, R::TRACES, [](World& w) { return w.T; },
         "TRACES_1"},
        {"derives between artifacts", none, [](World& w) { return w.F; }, R::DERIVES,
         [](World& w) { return w.E1; }, "DERIVES_1"},
        {"task derives artifact", none, [](World& w) { return w.T; }, R::DERIVES,
         [](World& w) { return w.E1; }, ""},
        {"artifact into a task with task outputs", [](World& w) { w.draw(w.T, R::DERIVES, w.U); },
         [](World& w) { return w.E1; }, R::DERIVES, [](World& w) { return w.T; }, ""},
        {"artifact into a task with an artifact output downstream",
         [](World& w) {
             // Together with the next line this puts an artifact two steps below T. The case
             // before draws only this step and is accepted.
             w.draw(w.T, R::DERIVES, w.U);
             w.draw(w.U, R::TRACES, w.H);
         },
         [](World& w) { return w.E1; }, R::DERIVES, [](World& w) { return w.T; }, kOutputTasks},
        {"task fed by another file", [](World& w) { w.draw(w.H, R::DERIVES, w.T); },
         [](World& w) { return w.T; }, R::DERIVES, [](World& w) { return w.E2; }, ""},
        {"task fed by the file", [](World& w) { w.draw(w.F, R::DERIVES, w.T); }, [](World& w) { return w.T; },
         R::DERIVES, [](World& w) { return w.E2; }, "DERIVES_2"},
        {"same deriver again", [](World& w) { w.draw(w.T, R::DERIVES, w.E1); }, [](World& w) { return w.T; },
         R::DERIVES, [](World& w) { return w.E1; }, ""},
        {"second deriver", [](World& w) { w.draw(w.U, R::DERIVES, w.E1); }, [](World& w) { return w.T; },
         R::DERIVES, [](World& w) { return w.E1; }, "DERIVES_3"},
    };
    for (const auto& c : cases)
        for (const bool connecting : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (connecting ? ", connecting" : ", drawing"));
            renewGraph();
            build();
            // The previous pass left the checks on. They must be off while the setup draws, so
            // that only the relationship under test is judged.
            Graph::DebugMode = false;
            c.setup(*this);
            const vesk::Item source = c.source(*this);
            const vesk::Item destination = c.destination(*this);
            if (!connecting) {
                Graph::DebugMode = true;
                // Taken after the setup, which may have given the source relationships already: in
                // the case of the same deriver T starts with one and ends with two.
                const std::size_t before = source->getOutgoingRelationships().size();
                EXPECT_EQ(verdict([&] { draw(source, c.type, destination); }), c.expected);
                // An empty expected text means acceptance, so its first character tells whether
                // one relationship must have been added.
                EXPECT_EQ(source->getOutgoingRelationships().size(), before + (*c.expected == 0 ? 1 : 0));
                continue;
            }
            // The artifact end is connected; the other end owns the relationship.
            const vesk::Artifact destinationArtifact = vesk::qrv::toArtifact(destination);
            // connectRelationship accepts only an artifact, so the artifact end has to be the open
            // one. For E1 deriving into T the destination is no artifact: T becomes the owner, the
            // source stays open and E1 is connected there. For T deriving E1 it is the other way
            // round.
            const bool openSource = !destinationArtifact;
            // Made while the checks are still off, so the verdict below comes from the connecting
            // alone.
            const Relationship r = unresolved(openSource ? destination : source, c.type, openSource);
            Graph::DebugMode = true;
            EXPECT_EQ(verdict([&] {
                          graph->connectRelationship(r, openSource ? vesk::qrv::toArtifact(source)
                                                                   : destinationArtifact);
                      }),
                      c.expected);
            // A refused connection has to leave the slot in place.
            EXPECT_EQ(r->getIsConnected(), *c.expected == 0);
        }
}

TEST_F(RelationshipsTest, InDebugModeATaskEvidenceWithAnArtifactsIdConnectsAsThatTask) {
    // An open source of a derivation: the relationship itself is an incoming derivation of the
    // destination whose source is still the slot.
    const Relationship r = unresolved(E1, R::DERIVES, true);
    // The parameter must be an artifact, yet the graph looks it up by id, and this id belongs to
    // the task evidence T. What gets connected is therefore T.
    const auto asArtifact = vesk::Artifact::Builder(elsewhere).doSetId(T->getId()).create();
    Graph::DebugMode = true;
    EXPECT_EQ(verdict([&] { graph->connectRelationship(r, asArtifact); }), "DERIVES_3");
    // The refusal left the source open, so the very same call can be repeated without the checks
    // and then succeeds.
    Graph::DebugMode = false;
    graph->connectRelationship(r, asArtifact);
    EXPECT_EQ(r->getSourceItem(), vesk::Item(T));
}

// Each of these breaks a rule that the debug checks would report: CONTAINS_1 for a task that
// contains, CONTAINS_2 for a file in a file, DERIVES_1 between artifacts. Without the switch all
// of them go in, by drawing and by connecting.
TEST_F(RelationshipsTest, WithoutDebugModeOnlyTheOneItemRuleApplies) {
    EXPECT_EQ(raised([&] { draw(T, R::CONTAINS, U); }), nothing());
    EXPECT_EQ(raised([&] { draw(F, R::CONTAINS, G); }), nothing());
    EXPECT_EQ(raised([&] { draw(F, R::DERIVES, E1); }), nothing());
    const Relationship r = unresolved(T, R::CONTAINS, false);
    EXPECT_EQ(raised([&] { graph->connectRelationship(r, H); }), nothing());
    EXPECT_TRUE(r->getIsConnected());
}

} // namespace
