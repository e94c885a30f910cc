/*
 * Follows the builder from description to graph and back. Factories or setters fill a builder, and
 * createIntoGraph makes a slot, a relationship and, where the builder has criteria, a copy of
 * them, then returns the relationship's uuid, by which the tests find it again. The model's size
 * before and after a call is the common measure: unchanged after a refusal, two more after a
 * success, three more with criteria. Other tests read a relationship back into a builder and check
 * the builder's defaults, repeated use and moves.
 */
#include "EditingFixture.hpp"
#include "UnresolvedRelationshipCriteria.hpp"

#include <vesk/qrv/UnresolvedRelationshipBuilder.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Describing unresolved relationships and putting them into a graph as a slot and a relationship.
namespace {

namespace factory = vesk::qrv::UnresolvedRelationshipBuilderFactory;
using vesk::qrv::CustomProperties;
using vesk::qrv::Graph;
using vesk::qrv::UnresolvedRelationshipBuilder;
using R = vesk::RelationshipType;
using S = vesk::ResolutionType;
using namespace vesk::qrv::test;

class UnresolvedRelationshipTest : public ItemWorld {
public:
    // Criteria of the caller's side, in a model of their own.
    rk::ixo::Model criteriaModel = rk::ixo::Model::create();
    vesk::SymbolResolutionCriteria symbolCriteria(const std::vector<std::u16string>& extensions) const {
        return vesk::qrv::buildSymbolResolutionCriteria(criteriaModel, extensions, false, u"");
    }
    // Base-class criteria, whose type is set by hand. With a type equal to the builder's strategy
    // they get past the mismatch check and reach the one after it.
    vesk::ResolutionCriteria plainCriteria(S type) const {
        return vesk::ResolutionCriteria::Builder(criteriaModel).doSetResolutionType(type).create();
    }
    // Goes through the returned uuid, so a caller that gets a relationship has also checked that
    // the uuid names one in the model.
    vesk::Relationship created(const UnresolvedRelationshipBuilder& builder) {
        return vesk::qrv::findRelationshipByUuid(model(), builder.createIntoGraph(*graph));
    }
    // Yields an empty list for null criteria as well as for criteria that are not symbol criteria,
    // so callers can compare without asking for the kind first.
    static std::vector<std::u16string> extensionsOf(const vesk::ResolutionCriteria& criteria) {
        const auto symbol = vesk::handle_cast<vesk::SymbolResolutionCriteria>(criteria);
        return symbol ? symbol->getFileExtensions() : std::vector<std::u16string>();
    }
};

Raised resolutionMessage(const std::string& id, const std::string& strategy) {
    return message(id, {Arg(strategy)});
}
// Takes the UTF-16 arguments, such as "file path", where the overload above takes the narrow names
// of strategies.
Raised resolutionMessage(const std::string& id, const std::u16string& what) {
    return message(id, {Arg(what)});
}

// The rows follow the order of the checks: criteria that do not fit the strategy, criteria not
// wanted or lacking, no usable extension, no owner, an owner outside the graph. The first row has
// symbol criteria for FILE_PATH, no extensions and no owner, yet only the mismatch is raised.
// Moving a check in createIntoGraph changes which message such a builder gets.
TEST_F(UnresolvedRelationshipTest, CreateIntoGraphRefusesInTheOrderOfItsChecksBeforeMakingAnything) {
    const auto unknown = foreignFile(u"/p/unknown.mdl", foreignStorage("ws"));
    // The handle E3 stays usable after the removal and serves as an owner below, where it must be
    // refused like an item the graph never had.
    graph->removeArtifact(E3);
    const auto doomed = file(u"/p/doomed.mdl", ws);
    // Copied while doomed is still alive. The builder is given this live copy as owner, so the
    // refusal has to come from the graph's own item being destroyed and not from the owner passed
    // in.
    const auto doomedCopy = copyOf(doomed);
    doomed->destroy(); // behind the graph's back: its index entry still holds it
    // Each builder also breaks every check after the one it fails.
    const struct {
        const char* name;
        S strategy;
        vesk::ResolutionCriteria criteria;
        vesk::Item owner;
        Raised expected;
    } cases[] = {
        {"symbol criteria for a file path", S::FILE_PATH, symbolCriteria({}), vesk::Item(),
         resolutionMessage("ResolutionCriteriaTypeMismatch", "FILE_PATH")},
        {"file-path criteria for a symbol", S::SYMBOL_RESOLUTION, plainCriteria(S::FILE_PATH), vesk::Item(),
         resolutionMessage("ResolutionCriteriaTypeMismatch", "SYMBOL_RESOLUTION")},
        {"criteria for another strategy", S{5}, symbolCriteria({}), vesk::Item(),
         resolutionMessage("ResolutionCriteriaTypeMismatch", "?")},
        {"criteria for a file path", S::FILE_PATH, plainCriteria(S::FILE_PATH), vesk::Item(),
         resolutionMessage("NoResolutionCriteriaExpected", u"file path")},
        {"a symbol without criteria", S::SYMBOL_RESOLUTION, vesk::ResolutionCriteria(), vesk::Item(),
         resolutionMessage("ResolutionCriteriaExpected", u"file path")},
        {"a symbol without extensions", S::SYMBOL_RESOLUTION, symbolCriteria({u"", u""}), vesk::Item(),
         message("ExpectedFileEndingMissing")},
        {"no owner", S::SYMBOL_RESOLUTION, symbolCriteria({u"c"}), vesk::Item(),
         message("ResolutionMissingOwner")},
        {"an owner the graph does not know", S::FILE_PATH, vesk::ResolutionCriteria(), unknown,
         invalidElement("Relationship Owner Item")},
        {"an owner removed from the graph", S::FILE_PATH, vesk::ResolutionCriteria(), E3,
         invalidElement("Relationship Owner Item")},
        {"an owner whose item was destroyed in the model", S::FILE_PATH, vesk::ResolutionCriteria(),
         doomedCopy, invalidElement("Relationship Owner Item")},
        {"a slot of another model", S::FILE_PATH, vesk::ResolutionCriteria(),
         vesk::Slot::Builder(elsewhere).create(), invalidElement("Relationship Owner Item")},
    };
    // One measurement serves all rows, since no row may add anything; an element left behind by
    // one refusal would show in that row's check.
    const std::size_t before = model()->size();
    for (const auto& c : cases) {
        // A new builder for each row, because setting null criteria keeps those set before: with a
        // shared one, the symbol row without criteria would inherit the criteria of the row before
        // it.
        UnresolvedRelationshipBuilder builder;
        builder.setRelationshipType(R::REQUIRES);
        builder.setParentAddressResolutionStrategy(c.strategy);
        builder.setParentAddressResolutionCriteria(c.criteria);
        builder.setSource(c.owner);
        EXPECT_EQ(raised([&] { builder.createIntoGraph(*graph); }), c.expected) << c.name;
        EXPECT_EQ(model()->size(), before) << c.name;
    }

    // The same strategy was refused above when it came with criteria, named "?" in the message.
    // Without criteria it passes, and the relationship type, not set here, does not stop it
    // either.
    UnresolvedRelationshipBuilder otherStrategy;
    otherStrategy.setParentAddressResolutionStrategy(S{5});
    otherStrategy.setSource(E1);
    EXPECT_TRUE(created(otherStrategy)) << "another strategy without criteria passes";
}

// The owner's side depends on the factory. The ones "to a file" make the owner the source and the
// slot the destination; the ones "from a file" turn this round and set destinationIsOwner. The
// rows cover both directions for both strategies, with an artifact or a task as owner.
TEST_F(UnresolvedRelationshipTest, TheFactoriesMakeASlotAndARelationshipOnTheOwnersSide) {
    const CustomProperties custom{{u"port", u"in"}, {u"kind", u"signal"}};
    const struct {
        const char* name;
        UnresolvedRelationshipBuilder builder;
        // Some rows hand the factory a copy or a foreign task instead. The relationship must then
        // end at the graph's item that the copy stands for, so copyOf(E1) is expected as E1 and
        // foreignTask("T") as T.
        vesk::Item owner; // the graph's
        bool ownerIsSource;
        R type;
        S strategy;
        // Extensions as the slot's criteria hold them: a missing dot is put in front, empty ones
        // are dropped and duplicates stay. So "c", ".h" and "" become ".c" and ".h", while "m"
        // twice becomes ".m" twice.
        std::vector<std::u16string> extensions;
        // Set only where the strategy is FILE_PATH and the graph has a file at the parent address:
        // "/p/g.mdl" gives G and "/nowhere.mdl" nothing. The symbol rows name "/p/g.mdl" too but
        // stay without a file.
        vesk::Artifact parentFile;
    } cases[] = {
        {"to a file",
         factory::createRelationshipToFile(E1, R::REQUIRES, u"/p/g.mdl", u"blk", {}),
         E1,
         true,
         R::REQUIRES,
         S::FILE_PATH,
         {},
         G},
        {"from a file, owner a copy",
         factory::createRelationshipFromFile(u"/p/g.mdl", u"blk", R::TRACES, copyOf(E1), custom),
         E1,
         false,
         R::TRACES,
         S::FILE_PATH,
         {},
         G},
        {"from a file to a task",
         factory::createRelationshipFromFile(u"/nowhere.mdl", u"blk", R::DERIVES, T, custom),
         T,
         false,
         R::DERIVES,
         S::FILE_PATH,
         {},
         vesk::Artifact()},
        {"symbol to a file",
         factory::createSymbolRelationshipToFile(E1, R::REQUIRES, u"/p/g.mdl", {u"c", u".h", u""}, u"blk",
                                                 true, u"exact", custom),
         E1,
         true,
         R::REQUIRES,
         S::SYMBOL_RESOLUTION,
         {u".c", u".h"},
         vesk::Artifact()},
        {"symbol from a file, owner a copy",
         factory::createSymbolRelationshipFromFile(u"/p/g.mdl", {u"m", u"m"}, u"blk", R::TRACES,
                                                   foreignTask("T"), false, u"", {}),
         T,
         false,
         R::TRACES,
         S::SYMBOL_RESOLUTION,
         {u".m", u".m"},
         vesk::Artifact()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = model()->size();
        const vesk::Relationship r = created(c.builder);
        ASSERT_TRUE(r) << "the uuid finds the relationship";
        const vesk::Slot slot = r->getSlot();
        ASSERT_TRUE(graph->belongsToGraph(slot));
        EXPECT_EQ(r->getType(), c.type);
        // The slot takes the end that the owner does not, so these two lines together pin the
        // direction.
        EXPECT_EQ(r->getSourceItem(), c.ownerIsSource ? c.owner : vesk::Item(slot));
        EXPECT_EQ(r->getDestinationItem(), c.ownerIsSource ? vesk::Item(slot) : c.owner);
        EXPECT_EQ(r->destinationIsOwner, !c.ownerIsSource);
        EXPECT_FALSE(r->getIsConnected());
        EXPECT_TRUE(
            (c.ownerIsSource ? c.owner->getOutgoingRelationships() : c.owner->getIncomingRelationships())
                .contains(r));
        EXPECT_EQ(slot->getParentAddress(), c.builder.getParentAddress());
        EXPECT_EQ(slot->getAddress(), u"blk");
        EXPECT_EQ(slot->getParentAddressResolutionStrategy(), c.strategy);
        EXPECT_EQ(slot->getCustomData(), rk::ixo::TextMap(c.builder.getCustomProperties().begin(),
                                                          c.builder.getCustomProperties().end()));
        EXPECT_EQ(slot->getParentFile(), c.parentFile) << "joined to the file its parent address names";

        const vesk::ResolutionCriteria criteria = slot->getParentAddressResolutionCriteria();
        EXPECT_EQ(static_cast<bool>(criteria), c.strategy == S::SYMBOL_RESOLUTION);
        EXPECT_EQ(extensionsOf(criteria), c.extensions);
        // The slot must not share its criteria with the builder. The builder's own have to stay
        // alive in their model, or it could not be used for another createIntoGraph.
        if (criteria) {
            EXPECT_TRUE(graph->belongsToGraph(criteria)) << "the graph has its own copy";
            EXPECT_FALSE(criteria == c.builder.getParentAddressResolutionCriteria());
            EXPECT_TRUE(c.builder.getParentAddressResolutionCriteria().get()->isLive());
        }
        // Slot and relationship make two; the copied criteria, present only for symbol resolution,
        // make the third.
        EXPECT_EQ(model()->size(), before + (criteria ? 3 : 2));
        EXPECT_EQ(graph->getNumberOfUnresolvedRelationships(), 1u);
        // Each row cleans up after itself, as the count of unresolved relationships above is
        // expected to be exactly one every time.
        graph->removeRelationship(r);
        slot->destroy();
    }
    // Index 3 is the row "symbol to a file", the one built with true and "exact". A row inserted
    // before it would shift the index.
    const auto symbol = vesk::handle_cast<vesk::SymbolResolutionCriteria>(
        cases[3].builder.getParentAddressResolutionCriteria());
    EXPECT_TRUE(symbol->getCaseSensitive());
    EXPECT_EQ(symbol->getCustomCriteria(), u"exact");
}

// Without the switch every row passes. With it, the slot cannot be the artifact or task a rule
// asks for: CONTAINS and DERIVES fail whichever end it takes, even with a task as the source.
// REQUIRES and TRACES pass as long as the owner is an artifact, so the slot itself is accepted
// there, and they fail with a task.
TEST_F(UnresolvedRelationshipTest, WithTheDebugSwitchTheRulesJudgeTheSlotAsNeitherArtifactNorTask) {
    const struct {
        const char* name;
        R type;
        vesk::Item owner;
        bool ownerIsSource;
        Raised debug;
    } cases[] = {
        {"an artifact containing", R::CONTAINS, E1, true, ruleViolation("CONTAINS_1")},
        {"an artifact deriving", R::DERIVES, E1, true, ruleViolation("DERIVES_1")},
        {"a task deriving", R::DERIVES, T, true, ruleViolation("DERIVES_1")},
        {"derived into a task", R::DERIVES, T, false, ruleViolation("DERIVES_1")},
        {"an artifact requiring", R::REQUIRES, E1, true, nothing()},
        {"a task requiring", R::REQUIRES, T, true, ruleViolation("REQUIRES_1")},
        {"traced to a task", R::TRACES, T, false, ruleViolation("TRACES_1")},
        {"traced to an artifact", R::TRACES, E1, false, nothing()},
    };
    for (const bool debug : {false, true}) {
        // A static of the class, so it is not tied to this graph. The pass without it comes first
        // and shows that the same builders are accepted when the rules are not applied.
        Graph::DebugMode = debug;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (debug ? " in debug mode" : ""));
            // Read anew for each row, because what the accepted rows make stays in the model.
            const std::size_t before = model()->size();
            // Every row goes through a symbol factory, so a success brings criteria along and one
            // figure, three, fits them all.
            const auto builder =
                c.ownerIsSource ? factory::createSymbolRelationshipToFile(c.owner, c.type, u"lib", {u"c"},
                                                                          u"x", false, u"", {{u"k", u"v"}})
                                : factory::createSymbolRelationshipFromFile(
                                      u"lib", {u"c"}, u"x", c.type, c.owner, false, u"", {{u"k", u"v"}});
            const Raised expected = debug ? c.debug : nothing();
            EXPECT_EQ(raised([&] { builder.createIntoGraph(*graph); }), expected);
            // Slot, criteria copy and relationship, or nothing at all.
            EXPECT_EQ(model()->size(), before + (expected == nothing() ? 3 : 0));
        }
    }
}

TEST_F(UnresolvedRelationshipTest, EveryCreateIntoGraphMakesANewSlotAndRelationship) {
    const auto builder = factory::createSymbolRelationshipToFile(E1, R::REQUIRES, u"/p/g.mdl", {u"c"}, u"blk",
                                                                 false, u"", {{u"k", u"v"}});
    const vesk::Relationship first = created(builder);
    // The second call takes the overload for a shared pointer, which has to make the same things
    // as the one for a reference.
    const vesk::Relationship second =
        vesk::qrv::findRelationshipByUuid(model(), builder.createIntoGraph(std::shared_ptr<Graph>(graph)));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_FALSE(first == second);
    EXPECT_FALSE(first->getSlot() == second->getSlot());
    // Even the criteria are copied per call; one copy shared by both slots would tie them
    // together.
    EXPECT_FALSE(first->getSlot()->getParentAddressResolutionCriteria() ==
                 second->getSlot()->getParentAddressResolutionCriteria());
    EXPECT_EQ(vesk::qrv::collectAllSlots(model()).size(), 2u);
    EXPECT_EQ(graph->getNumberOfUnresolvedRelationships(), 2u);
    EXPECT_EQ(E1->getOutgoingRelationships().size(), 2u);
    // The builder comes out of both calls with its owner and criteria as they were, the extension
    // "c" in its normalised form ".c".
    EXPECT_EQ(builder.getRelationshipOwner(), E1);
    EXPECT_EQ(extensionsOf(builder.getParentAddressResolutionCriteria()), std::vector<std::u16string>{u".c"});
}

// Callers built against the builder's interface pass the graph's pointer by value: without that
// overload this does not build.
[[maybe_unused]] constexpr boost::uuids::uuid (UnresolvedRelationshipBuilder::*kCreateIntoSharedGraph)(
    std::shared_ptr<Graph>) const = &UnresolvedRelationshipBuilder::createIntoGraph;

TEST_F(UnresolvedRelationshipTest, AnEmptyGraphPointerIsRefusedBeforeAnythingIsMade) {
    const auto builder = factory::createRelationshipToFile(E1, R::REQUIRES, u"/p/g.mdl", u"blk", {});
    const std::size_t before = model()->size();
    try {
        builder.createIntoGraph(std::shared_ptr<Graph>());
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        // Looks only for the word "graph", so the rest of the message can be reworded. The type
        // matters as well: another exception would escape this catch and fail the test.
        EXPECT_NE(std::string(e.what()).find("graph"), std::string::npos) << e.what();
    }
    EXPECT_EQ(model()->size(), before);
}

TEST_F(UnresolvedRelationshipTest, ARelationshipIsReadBackAsTheBuilderThatMadeIt) {
    const CustomProperties custom{{u"port", u"in"}, {u"kind", u"signal"}};
    // The two directions with both strategies. The first and last owners are copies, the others
    // the graph's items, and custom properties are given in some and left empty in others, so that
    // neither case is lost on the way back.
    const UnresolvedRelationshipBuilder builders[] = {
        factory::createRelationshipToFile(copyOf(E1), R::REQUIRES, u"/p/g.mdl", u"blk", custom),
        factory::createRelationshipFromFile(u"/p/g.mdl", u"blk", R::TRACES, T, {}),
        factory::createSymbolRelationshipToFile(E1, R::REQUIRES, u"lib", {u"c", u"h"}, u"sym", true, u"exact",
                                                {}),
        factory::createSymbolRelationshipFromFile(u"lib", {u"c"}, u"sym", R::DERIVES, foreignTask("T"), false,
                                                  u"", custom),
    };
    for (const auto& builder : builders) {
        // The position in the array names the row. This works because builder is a reference into
        // the array; with a loop variable by value the subtraction would mean nothing.
        SCOPED_TRACE(std::to_string(&builder - builders));
        const vesk::Relationship r = created(builder);
        const UnresolvedRelationshipBuilder back = factory::createRelationshipFromRelationship(r);
        EXPECT_EQ(back.getRelationshipType(), builder.getRelationshipType());
        EXPECT_EQ(back.getParentAddress(), builder.getParentAddress());
        EXPECT_EQ(back.getParentAddressResolutionStrategy(), builder.getParentAddressResolutionStrategy());
        EXPECT_EQ(back.getAddress(), builder.getAddress());
        EXPECT_EQ(back.isRelationshipOwnerSource(), builder.isRelationshipOwnerSource());
        EXPECT_EQ(back.getCustomProperties(), builder.getCustomProperties());
        EXPECT_TRUE(graph->belongsToGraph(back.getRelationshipOwner())) << "the graph's own item";
        // Compared by id, as the builder may hold a copy of the owner while the one read back is
        // the graph's item.
        EXPECT_EQ(back.getRelationshipOwner()->getId(), builder.getRelationshipOwner()->getId());

        const vesk::ResolutionCriteria criteria = back.getParentAddressResolutionCriteria();
        EXPECT_EQ(static_cast<bool>(criteria),
                  static_cast<bool>(builder.getParentAddressResolutionCriteria()));
        EXPECT_EQ(extensionsOf(criteria), extensionsOf(builder.getParentAddressResolutionCriteria()));
        if (criteria) {
            // The builder read back owns its criteria, so using or changing it does not reach into
            // the slot it was read from.
            EXPECT_FALSE(graph->belongsToGraph(criteria)) << "a copy of its own, not the slot's";
            EXPECT_FALSE(criteria == builder.getParentAddressResolutionCriteria());
        }
        // What it reads back makes the same again.
        const vesk::Relationship again = created(back);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->getSlot()->getParentAddress(), r->getSlot()->getParentAddress());
        // Had reading back lost the direction, the second relationship would have its owner on the
        // other end.
        EXPECT_EQ(again->destinationIsOwner, r->destinationIsOwner);
    }
    // The loop compares the extensions only. Case sensitivity and custom criteria are checked here
    // on the third builder, the one made with true and "exact".
    const auto symbol = vesk::handle_cast<vesk::SymbolResolutionCriteria>(
        factory::createRelationshipFromRelationship(created(builders[2]))
            .getParentAddressResolutionCriteria());
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->getCaseSensitive());
    EXPECT_EQ(symbol->getCustomCriteria(), u"exact");
}

TEST_F(UnresolvedRelationshipTest, OnlyARelationshipWithASlotIsReadBack) {
    // Joins two items directly, so it has no slot and there is no address to describe. It is
    // refused with the same error as a null relationship.
    const vesk::Relationship drawn = draw(E1, R::REQUIRES, H);
    for (const vesk::Relationship& r : {vesk::Relationship(), drawn})
        EXPECT_EQ(raised([&] { factory::createRelationshipFromRelationship(r); }),
                  invalidElement("Relationship"));
}

TEST_F(UnresolvedRelationshipTest, ANewBuilderHasTypeZeroAndNullCriteriaKeepTheEarlierOnes) {
    UnresolvedRelationshipBuilder builder;
    EXPECT_EQ(builder.getRelationshipType(), R{0});
    EXPECT_EQ(builder.getParentAddressResolutionStrategy(), S::FILE_PATH);
    EXPECT_TRUE(builder.isRelationshipOwnerSource());
    const auto criteria = symbolCriteria({u"c"});
    builder.setParentAddressResolutionCriteria(criteria);
    // Null is ignored here and does not clear what was set, so a caller cannot use it to take
    // criteria away again.
    builder.setParentAddressResolutionCriteria(vesk::ResolutionCriteria());
    EXPECT_EQ(builder.getParentAddressResolutionCriteria(), criteria);
}

// One builder passes through a move construction and then a move assignment onto a builder that
// already exists, as the two are separate operations and either could leave a member behind.
TEST_F(UnresolvedRelationshipTest, AMovedBuilderTakesEverythingAlong) {
    UnresolvedRelationshipBuilder assigned;
    vesk::ResolutionCriteria criteria;
    {
        auto source = factory::createSymbolRelationshipFromFile(u"lib", {u"c"}, u"sym", R::TRACES, E1, true,
                                                                u"exact", {{u"k", u"v"}});
        // The handle is taken before the moves, so that the checks below can tell the same
        // criteria from a copy made on the way.
        criteria = source.getParentAddressResolutionCriteria();
        UnresolvedRelationshipBuilder moved(std::move(source));
        assigned = std::move(moved);
    }
    EXPECT_EQ(assigned.getRelationshipType(), R::TRACES);
    EXPECT_EQ(assigned.getParentAddress(), u"lib");
    EXPECT_EQ(assigned.getAddress(), u"sym");
    EXPECT_EQ(assigned.getParentAddressResolutionStrategy(), S::SYMBOL_RESOLUTION);
    EXPECT_EQ(assigned.getParentAddressResolutionCriteria(), criteria);
    // Source and moved are both gone by now. The criteria can still be live only if the model
    // holding them passed to assigned and did not end with either of the two.
    EXPECT_TRUE(criteria.get()->isLive()) << "its private model came along";
    EXPECT_EQ(assigned.getRelationshipOwner(), E1);
    EXPECT_FALSE(assigned.isRelationshipOwnerSource());
    EXPECT_EQ(assigned.getCustomProperties(), (CustomProperties{{u"k", u"v"}}));
    // Beyond holding the right values, the moved builder must still work: this call copies the
    // criteria into the graph from the model that was moved.
    EXPECT_TRUE(created(assigned));
}

} // namespace
