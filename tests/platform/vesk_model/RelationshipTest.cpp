/*
 * Checks that relationships and the items at their ends agree with each other. A relationship has
 * a source and a destination, and an item lists its outgoing and incoming relationships in order,
 * so the tests move an end, add, destroy or reorder and then read both sides back. Two further
 * tests cover whether a relationship counts as connected, which follows from its ends, its
 * recorded slot and its owner flag. The fixture gives each test a fresh model with three items.
 */
#include "Support.hpp"

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace {

using namespace vesk;
using namespace vesk::test;
using Rels = std::vector<Relationship>;

// The type and strategy codes are 32-bit numbers that callers compare with their numbers and name
// at namespace scope.
static_assert(std::is_same_v<std::underlying_type_t<RelationshipType>, std::int32_t>);
static_assert(std::is_same_v<std::underlying_type_t<ResolutionType>, std::int32_t>);
// The enumerators must be usable without their enumeration's name and must compare with plain
// numbers.
static_assert(CONTAINS == RelationshipType::CONTAINS && TRACES == 4 && SYMBOL_RESOLUTION == 1);
// Compile-time check that callers may compare these getters with bare integers. It would stop
// holding if the codes became scoped enumerations, which do not convert to numbers implicitly.
static_assert(requires(const Relationship& r, const Slot& s) {
    { r->getType() == 2 } -> std::same_as<bool>;
    { s->getParentAddressResolutionStrategy() == 0 } -> std::same_as<bool>;
});

class Relationships : public ::testing::Test {
protected:
    // Each call creates another relationship, even between the same two items, and it comes last
    // in both items' lists.
    Relationship make(const Item& source, const Item& destination) {
        return Relationship::Builder(m)
            .doSetType(RelationshipType::TRACES)
            .doSetSourceItem(source)
            .doSetDestinationItem(destination)
            .create();
    }
    static Rels out(const Item& i) { return i->getOutgoingRelationships().toVector(); }
    static Rels in(const Item& i) { return i->getIncomingRelationships().toVector(); }

    // Has to stay the first member: members are initialised in the order of declaration, and the
    // builders below need the model.
    Model m = Model::create();
    Artifact a = Artifact::Builder(m).create();
    Artifact b = Artifact::Builder(m).create();
    // An item of another class than a and b, so the tests also cover ends that are not artifacts.
    TaskEvidence c = TaskEvidence::Builder(m).create();
};

TEST_F(Relationships, BuilderJoinsTheSourcesOutgoingAndTheDestinationsIncoming) {
    Relationship r = make(a, c);
    EXPECT_EQ(r->getSourceItem(), a);
    EXPECT_EQ(r->getDestinationItem(), c);
    EXPECT_EQ(out(a), Rels{r});
    EXPECT_EQ(in(c), Rels{r});
    EXPECT_TRUE(in(a).empty());
    EXPECT_TRUE(out(c).empty());
    EXPECT_TRUE(a->getOutgoingRelationships().contains(r));
    EXPECT_EQ(a->getOutgoingRelationships().front(), r);

    // A relationship from an item to itself appears once in each of the two lists.
    Relationship loop = make(b, b);
    EXPECT_EQ(out(b), Rels{loop});
    EXPECT_EQ(in(b), Rels{loop});

    Relationship loose = Relationship::Builder(m).create();
    EXPECT_FALSE(loose->getSourceItem());
    EXPECT_EQ(out(a), Rels{r});
}

TEST_F(Relationships, SettingAnEndMovesItAndKeepsTheOrderOfTheRest) {
    Relationship r1 = make(a, b), r2 = make(a, b), r3 = make(a, b);

    // Taking r2 out of r1, r2, r3 leaves r1, r3. Its old place is not kept, so after the return
    // below the order is r1, r3, r2.
    r2->setSourceItem(c);
    EXPECT_EQ(out(a), (Rels{r1, r3}));
    EXPECT_EQ(out(c), Rels{r2});
    EXPECT_EQ(in(b), (Rels{r1, r2, r3})) << "the other end stays";

    r2->setSourceItem(a);
    EXPECT_EQ(out(a), (Rels{r1, r3, r2})) << "a returning relationship comes last";
    EXPECT_TRUE(out(c).empty());

    r1->setDestinationItem(c);
    EXPECT_EQ(in(b), (Rels{r2, r3}));
    EXPECT_EQ(in(c), Rels{r1});

    // A null item clears the end: r1 leaves c's incoming list and keeps its source.
    r1->setDestinationItem(Item());
    EXPECT_FALSE(r1->getDestinationItem());
    EXPECT_TRUE(in(c).empty());
    EXPECT_EQ(out(a), (Rels{r1, r3, r2}));
}

TEST_F(Relationships, AddingAgainIsANoOp) {
    Relationship r1 = make(a, b), r2 = make(a, b);
    a->addOutgoingRelationship(r1);
    b->addIncomingRelationship(r1);
    // Setting an end to the item it already has must not remove and append again, or r1 would move
    // behind r2.
    r1->setSourceItem(a);
    r1->setDestinationItem(b);
    EXPECT_EQ(out(a), (Rels{r1, r2}));
    EXPECT_EQ(in(b), (Rels{r1, r2}));
    // Only the end itself takes a relationship in.
    c->addOutgoingRelationship(r1);
    c->addIncomingRelationship(r1);
    EXPECT_TRUE(out(c).empty());
    EXPECT_TRUE(in(c).empty());
    EXPECT_EQ(out(a), (Rels{r1, r2}));
}

TEST_F(Relationships, DestroyedRelationshipLeavesBothCollections) {
    Relationship r1 = make(a, b), r2 = make(a, b);
    r1->destroy();
    EXPECT_EQ(out(a), Rels{r2});
    EXPECT_EQ(in(b), Rels{r2});
    EXPECT_FALSE(r1->getSourceItem());
    EXPECT_FALSE(r1->getDestinationItem());
}

TEST_F(Relationships, DestroyedItemLeavesItsRelationshipsInTheModelWithThatEndNull) {
    // The item b is the destination of the first, the source of the second and both ends of the
    // third.
    Relationship into = make(a, b), from = make(b, c), loop = make(b, b);
    b->destroy();
    for (const Relationship& r : {into, from, loop})
        EXPECT_TRUE(r->isLive());
    // Destroying an item does not take its relationships along; the model still counts three.
    EXPECT_EQ(Query<Relationship>(m).count(), 3u);
    EXPECT_EQ(into->getSourceItem(), a);
    EXPECT_FALSE(into->getDestinationItem());
    EXPECT_EQ(out(a), Rels{into});
    EXPECT_FALSE(from->getSourceItem());
    EXPECT_EQ(from->getDestinationItem(), c);
    EXPECT_EQ(in(c), Rels{from});
    EXPECT_FALSE(loop->getSourceItem());
    EXPECT_FALSE(loop->getDestinationItem());
}

// Where the slot sits. None also covers a slot that is recorded but stands at neither end.
enum class End { None, Source, Destination };

struct Connection {
    const char* name;
    bool hasSlot;
    End slotAt;
    bool destinationIsOwner;
    bool connected;
};

// The end that does not own is the open one: the destination while destinationIsOwner is false,
// the source when it is true. A relationship is unconnected when its recorded slot stands at the
// open end. In "slot at the open source" the destination owns, so the source is open and holds the
// slot, which gives false; the same slot at a closed end gives true.
const Connection kConnections[] = {
    {"no slot", false, End::None, false, true},
    {"no slot, destination owns", false, End::None, true, true},
    {"slot elsewhere", true, End::None, false, true},
    {"slot at the open destination", true, End::Destination, false, false},
    {"slot at the closed source", true, End::Source, false, true},
    {"slot at the open source", true, End::Source, true, false},
    {"slot at the closed destination", true, End::Destination, true, true},
};

TEST_F(Relationships, ConnectedUnlessTheOpenEndIsTheSlot) {
    const Property isConnected = Relationship::metaClass().findProperty(u"IsConnected");
    for (const Connection& k : kConnections) {
        Slot slot = Slot::Builder(m).create();
        // Both branches of each conditional are wrapped as Item to give the expression one type.
        Relationship r = Relationship::Builder(m)
                             .doSetSourceItem(k.slotAt == End::Source ? Item(slot) : Item(a))
                             .doSetDestinationItem(k.slotAt == End::Destination ? Item(slot) : Item(b))
                             .doSetDestinationIsOwner(k.destinationIsOwner)
                             .create();
        if (k.hasSlot)
            r->setSlot(slot);
        EXPECT_EQ(r->getIsConnected(), k.connected) << k.name;
        // The connected state must read the same through reflection as through the getter.
        EXPECT_TRUE(r->getValue(isConnected) == Value(Type::boolean(), k.connected)) << k.name;
    }
}

// Starts with the slot at the open end for either owner, then connects the relationship in two
// ways: by flipping the owner, and by putting an item in the slot's place.
TEST_F(Relationships, OwnerDecidesTheOpenEndAndAnArtifactThereConnects) {
    const Property owner = Relationship::metaClass().findProperty(u"DestinationIsOwner");
    for (bool destinationIsOwner : {false, true}) {
        Slot slot = Slot::Builder(m).create();
        Relationship r = Relationship::Builder(m)
                             .doSetSourceItem(destinationIsOwner ? Item(slot) : Item(a))
                             .doSetDestinationItem(destinationIsOwner ? Item(b) : Item(slot))
                             .doSetDestinationIsOwner(destinationIsOwner)
                             .create();
        r->setSlot(slot);
        ASSERT_FALSE(r->getIsConnected()) << destinationIsOwner;
        // With the other end owning, the slot's end is the closed one.
        r->setValue(owner, Value(Type::boolean(), !destinationIsOwner));
        EXPECT_TRUE(r->getIsConnected()) << destinationIsOwner;
        r->setValue(owner, Value(Type::boolean(), destinationIsOwner));
        EXPECT_FALSE(r->getIsConnected()) << destinationIsOwner;

        // Replaces the open end, which is the source when the destination owns and the destination
        // otherwise.
        if (destinationIsOwner)
            r->setSourceItem(c);
        else
            r->setDestinationItem(c);
        EXPECT_TRUE(r->getIsConnected()) << destinationIsOwner;
        EXPECT_EQ(r->getSlot(), slot) << "the slot stays recorded";
    }
}

TEST_F(Relationships, OrderPutsTheNamedFirstAndTheOthersAfter) {
    Relationship r1 = make(a, b), r2 = make(a, b), r3 = make(a, b), r4 = make(a, b);
    // Shares the destination b but starts at c, so it belongs to b's incoming list and not to a's
    // outgoing one.
    Relationship foreign = make(c, b);

    // The foreign relationship is skipped, and r2 and r4, which are not named, follow in the order
    // they had.
    a->orderOutgoingRelationships({r3, foreign, r1});
    EXPECT_EQ(out(a), (Rels{r3, r1, r2, r4}));

    b->orderIncomingRelationships({r4, r3, r2, r1, foreign});
    EXPECT_EQ(in(b), (Rels{r4, r3, r2, r1, foreign}));

    // The stored order, written back as a whole, is what a load restores.
    const Property outgoing = Item::metaClass().findProperty(u"OutgoingRelationships");
    const Value stored = a->getValue(outgoing);
    // Changes the order to r4, r3, r1, r2, so that writing the stored value back has something to
    // undo.
    a->orderOutgoingRelationships({r4});
    a->setValue(outgoing, stored);
    EXPECT_TRUE(a->getValue(outgoing) == stored);
    EXPECT_EQ(out(a), (Rels{r3, r1, r2, r4}));
}

} // namespace
