/*
 * Checks the traversal query by running it beside a second, simpler walk over the same graph,
 * follow steps, depth limit and roots. Each test builds its graph through the SmallGraph fixture,
 * gives the steps to a Query, then hands the same step vectors to ReferenceWalk, whose run() has
 * to come before lists() and checksum(). Both sides match with the library's expressions, so a
 * difference points at the walk, its order or its bookkeeping. The lists are compared as lines of
 * names, hence in order, while the reference checksum takes uuids in sorted order.
 */
#include "TraversalFixture.hpp"

#include <vesk/qrv/ModelHelpers.hpp>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>

// Random graphs walked by the query and by a plain recursive walk written straight from the rules of
// a traversal, with its own lists, its own uuid maps and its own checksum: every list and the
// checksum must agree. The graphs have cycles, self loops and parallel relationships; the runs
// random follow steps, depths, and roots with repeats and nulls.
//
// VESK_TRAVERSAL_RUNS and VESK_TRAVERSAL_SEED make a longer run of other seeds.
namespace vesk::qrv::test {
namespace {

int setting(const char* name, int otherwise) {
    // A variable that is set but does not start with a number reads as 0 through atoi, not as the
    // default.
    const char* value = std::getenv(name);
    return value != nullptr ? std::atoi(value) : otherwise;
}

using Expression = std::unique_ptr<IExpression>;

// Move-only, since it owns its expressions. All three must be set: match() dereferences them
// without a null check.
struct Step {
    Expression self, relationship, next;
};

// The checksum's two functions, computed again here from their definitions.
std::uint64_t uuidHash(const boost::uuids::uuid& u) {
    std::uint64_t s = 0;
    // The shifts use the running value, so the order of the bytes counts: a first byte of 1 gives
    // 0x9e3779ba, and the next byte is mixed with that.
    for (const std::uint8_t b : u.data)
        s ^= b + 0x9e3779b9ULL + (s << 6) + (s >> 2);
    return s;
}

// Unsigned arithmetic wraps modulo 2^64 by design. The result depends on the order in which keys
// are folded in, so callers need a fixed order.
std::uint64_t combine(std::uint64_t h, std::uint64_t k) {
    const std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    k *= m;
    k ^= k >> 47;
    k *= m;
    h ^= k;
    h *= m;
    return h + 0xe6546b64ULL;
}

// The walk as the rules give it: recursive, one ordered map per collection.
class ReferenceWalk {
public:
    // Keeps references to both step vectors, which therefore have to outlive the walk; a temporary
    // vector would dangle. A negative limit means no limit.
    ReferenceWalk(const std::vector<Step>& outgoingSteps, const std::vector<Step>& incomingSteps, int limit)
        : outgoing(outgoingSteps), incoming(incomingSteps), depthLimit(limit) {}

    // Meant for one call per object, since nothing is reset. Nulls go before matching, and a
    // repeated root counts once, by uuid. All roots enter the item list before the first visit, so
    // they precede whatever the walk finds.
    void run(const IExpression& rootExpression, const std::vector<Item>& given) {
        std::vector<Item> nonNull;
        for (const Item& item : given)
            if (item)
                nonNull.push_back(item);
        for (const Item& root : rootExpression.matchVector(nonNull))
            if (rootUuids.insert(root->getUuid()).second) {
                roots.push_back(root);
                addItem(root);
            }
        for (const Item& root : std::vector<Item>(roots))
            accept(root);
    }

    Lists lists() const {
        using G = SmallGraph;
        std::string connectionNames;
        // Spells a connection just as SmallGraph::name does for a Connection, since the two texts
        // are compared.
        for (const auto& [left, relationship, right] : connections)
            connectionNames += (connectionNames.empty() ? "" : " ") + G::name(left) + "(" +
                               G::name(relationship) + ")" + G::name(right);
        // The order must follow the fields of Lists: all are strings, so a swap would still
        // compile.
        return {G::names(roots),     G::names(items), G::names(leaves),        G::names(artifacts),
                G::names(evidences), G::names(slots), G::names(relationships), connectionNames};
    }

    // Folds in the item uuids first, then left, relationship and right for each connection. Both
    // maps iterate in uuid order, so the order of discovery does not matter, except that the side
    // a relationship was first met from decides which end is left.
    std::uint64_t checksum() const {
        std::uint64_t h = 0;
        for (const auto& [uuid, item] : itemByUuid)
            h = combine(h, uuidHash(uuid));
        for (const auto& [uuid, ends] : connectionByUuid) {
            h = combine(h, uuidHash(ends.first));
            h = combine(h, uuidHash(uuid));
            h = combine(h, uuidHash(ends.second));
        }
        return h;
    }

private:
    // One step has to match in all three parts; parts of different steps do not add up. With no
    // steps nothing matches, so that direction is not followed.
    static bool match(const std::vector<Step>& steps, const Item& item, const Relationship& relationship,
                      const Item& other) {
        for (const Step& s : steps)
            if (s.self->matchElement(item) && s.relationship->matchElement(relationship) &&
                s.next->matchElement(other))
                return true;
        return false;
    }

    void accept(const rk::ixo::ModelElement& element) {
        if (const Artifact a = toArtifact(element))
            visit(a);
        else if (const TaskEvidence t = toTaskEvidence(element))
            visit(t);
        else if (const Slot s = toSlot(element))
            visit(s);
    }

    void visit(const Item& item) {
        addItem(item);
        // depth counts the visits open above this one. With limit 0 the roots are leaves and
        // nothing is followed; with limit 1 the roots' relationships are followed and the items
        // they lead to are leaves, even if they have matching relationships of their own.
        if (depthLimit >= 0 && depth >= depthLimit) {
            addLeaf(item);
            return;
        }
        ++depth;
        bool leaf = true;
        const auto follow = [&](const RelationshipCollection& collection, const std::vector<Step>& steps,
                                bool out) {
            for (const Relationship& r : collection.toVector()) {
                const Item other = out ? r->getDestinationItem() : r->getSourceItem();
                if (!match(steps, item, r, other))
                    continue;
                // Cleared before the check for a relationship already taken: an item whose
                // matching relationships were all walked earlier is no leaf. Walking a>b both
                // ways, b matches a>b again as incoming, skips it, and still is not a leaf.
                leaf = false;
                if (relationshipUuids.count(r->getUuid()) != 0)
                    continue;
                // Must come before accept(), because it marks the relationship as taken. Without
                // that, a self loop or cycle would recurse without end.
                addConnection(item, r, other);
                accept(other);
            }
        };
        // Outgoing before incoming fixes the order of the lists. A self loop that matches both
        // ways is taken as outgoing.
        follow(item->getOutgoingRelationships(), outgoing, true);
        follow(item->getIncomingRelationships(), incoming, false);
        --depth;
        if (leaf)
            addLeaf(item);
    }

    // The first arrival fixes an item's place in the lists; later ones change nothing.
    void addItem(const Item& item) {
        if (!itemByUuid.emplace(item->getUuid(), item).second)
            return;
        items.push_back(item);
        if (const Artifact a = toArtifact(item))
            artifacts.push_back(a);
        else if (const TaskEvidence t = toTaskEvidence(item))
            evidences.push_back(t);
        else if (const Slot s = toSlot(item))
            slots.push_back(s);
    }

    // Entries are never withdrawn: an item cut off at the depth limit stays a leaf even if a
    // shallower visit later follows its relationships.
    void addLeaf(const Item& item) {
        if (leafUuids.insert(item->getUuid()).second)
            leaves.push_back(item);
    }

    void addConnection(const Item& left, const Relationship& r, const Item& right) {
        if (!connectionByUuid.emplace(r->getUuid(), std::make_pair(left->getUuid(), right->getUuid())).second)
            return;
        connections.emplace_back(left, r, right);
        // Left, relationship, right is the order of discovery that the lists show. For an incoming
        // relationship, left is its destination, the item the walk stood on.
        addItem(left);
        if (relationshipUuids.insert(r->getUuid()).second)
            relationships.push_back(r);
        addItem(right);
    }

    const std::vector<Step>& outgoing;
    const std::vector<Step>& incoming;
    const int depthLimit;
    // Visits now open; back to 0 whenever a root's walk ends.
    int depth = 0;
    std::vector<Item> roots, items, leaves;
    std::vector<Artifact> artifacts;
    std::vector<TaskEvidence> evidences;
    std::vector<Slot> slots;
    std::vector<Relationship> relationships;
    std::vector<std::tuple<Item, Relationship, Item>> connections;
    std::set<boost::uuids::uuid> rootUuids, leafUuids, relationshipUuids;
    // Ordered maps on purpose: checksum() relies on iterating by uuid.
    std::map<boost::uuids::uuid, Item> itemByUuid;
    // Relationship uuid to the uuids of its left and right items.
    std::map<boost::uuids::uuid, std::pair<boost::uuids::uuid, boost::uuids::uuid>> connectionByUuid;
};

// Random items of every kind named i0, i1, ... and random relationships between them, self loops and
// parallel ones included.
std::vector<Item> randomGraph(SmallGraph& g, std::mt19937& random, int fewestItems = 1, int mostItems = 24) {
    // Gives 0 to n-1, so n must be positive. The output of mt19937 is fixed by the standard,
    // unlike that of the library distributions, so a seed draws the same numbers everywhere.
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<Item> items;
    std::vector<Artifact> files;
    const int count = fewestItems + below(mostItems - fewestItems + 1);
    for (int i = 0; i < count; ++i) {
        const std::string name = "i" + std::to_string(i);
        // An element needs a file as parent, so kind 3 is drawn only once there is a file.
        const int kind = below(files.empty() ? 3 : 4);
        if (kind == 0)
            files.push_back(g.file(name)), items.push_back(files.back());
        else if (kind == 1)
            items.push_back(g.task(name));
        else if (kind == 2)
            items.push_back(g.slot(name));
        else
            items.push_back(
                g.element(name, files[static_cast<std::size_t>(below(static_cast<int>(files.size())))]));
    }
    const RelationshipType types[] = {RelationshipType::CONTAINS, RelationshipType::REQUIRES,
                                      RelationshipType::DERIVES, RelationshipType::TRACES};
    // From none to three per item on average.
    const int relationships = below(3 * count + 1);
    for (int i = 0; i < relationships; ++i) {
        const Item& source = items[static_cast<std::size_t>(below(count))];
        // One draw in eight forces a self loop; the other draws can still hit the source by
        // chance. Parallel relationships arise when a pair is drawn again.
        const Item& destination = below(8) == 0 ? source : items[static_cast<std::size_t>(below(count))];
        g.link(source, destination, types[below(4)]);
    }
    return items;
}

// Expressions of every shape a follow step is made of: those the walk answers itself and others.
Expression randomEnd(std::mt19937& random, int itemCount) {
    // The default takes two of the eight values. The index is below itemCount, which must not be
    // 0, so the name is one that randomGraph gave.
    switch (random() % 8) {
    case 0:
        return exprArtifact();
    case 1:
        return exprTaskEvidence();
    case 2:
        return exprSlot();
    case 3:
        return exprItem("i" + std::to_string(random() % static_cast<unsigned>(itemCount)));
    case 4:
        return exprNot(exprSlot());
    case 5:
        return exprItem();
    default:
        return exprAny();
    }
}

Expression randomRelationship(std::mt19937& random) {
    switch (random() % 8) {
    case 0:
        return exprRelationshipContains();
    case 1:
        return exprRelationshipRequires();
    case 2:
        return exprRelationshipDerives();
    case 3:
        return exprRelationshipTraces();
    case 4:
        return exprOr(exprRelationshipContains(), exprRelationshipTraces());
    case 5:
        return exprRelationship();
    default:
        return exprAny();
    }
}

// Gives 0 to 3 steps; an empty list leaves that direction unfollowed.
std::vector<Step> randomSteps(std::mt19937& random, int itemCount) {
    std::vector<Step> steps(random() % 4);
    // Braced initialisation evaluates left to right, so the draws have a fixed order. As arguments
    // of an ordinary function call they would not, and a seed could give other steps with another
    // compiler.
    for (Step& s : steps)
        s = Step{randomEnd(random, itemCount), randomRelationship(random), randomEnd(random, itemCount)};
    return steps;
}

TEST_F(SmallGraph, WalkAgreesWithAPlainRecursiveWalkOnRandomGraphs) {
    const int runs = setting("VESK_TRAVERSAL_RUNS", 400);
    const auto seed = static_cast<unsigned>(setting("VESK_TRAVERSAL_SEED", 1));
    for (int run = 0; run < runs; ++run) {
        // Each run has its own generator, so it does not depend on the runs before it: seed 2, run
        // 5 starts from 200011. Seeds next to each other share no runs below 100003 runs.
        std::mt19937 random(seed * 100003U + static_cast<unsigned>(run));
        // The fixture's graph serves all runs, and each run names its items from i0 again.
        graph.clear();
        const std::vector<Item> items = randomGraph(*this, random);
        const int count = static_cast<int>(items.size());
        const std::vector<Step> outgoing = randomSteps(random, count);
        const std::vector<Step> incoming = randomSteps(random, count);
        // Four of the nine entries are negative, so unlimited walks are frequent; -4 checks that
        // any negative depth means the same as -1.
        const int depths[] = {-1, -1, -1, -4, 0, 1, 2, 3, 6};
        const int depth = depths[random() % std::size(depths)];
        const Expression rootExpression = random() % 4 == 0 ? exprNot(exprSlot()) : exprAny();
        std::vector<Item> roots;
        for (int i = 1 + static_cast<int>(random() % 4); i > 0; --i) {
            // 0 gives a null root, 1 gives the same item twice in a row, so one to four rounds
            // make at most eight roots.
            const unsigned pick = random() % 6;
            roots.push_back(pick == 0 ? Item() : items[random() % items.size()]);
            if (pick == 1)
                roots.push_back(roots.back());
        }

        Query query;
        query.setRootNodeExpression(rootExpression);
        // The steps are const here, so the query cannot move the expressions out of them, and the
        // reference walk can use them afterwards.
        for (const Step& s : outgoing)
            query.addOutgoingExpression(s.self, s.relationship, s.next);
        for (const Step& s : incoming)
            query.addIncomingExpression(s.self, s.relationship, s.next);
        query.setMaximumTraverseDepth(depth);
        const std::unique_ptr<QueryResult> result = query.execute(roots);

        ReferenceWalk reference(outgoing, incoming, depth);
        reference.run(*rootExpression, roots);
        // Stops at the first mismatch; the seed and run number in the message are enough to repeat
        // it.
        ASSERT_EQ(listsOf(*result), reference.lists()) << "run " << run << " of seed " << seed;
        ASSERT_EQ(result->getChecksum(), reference.checksum()) << "run " << run << " of seed " << seed;
    }
}

// Results of thousands of items order their uuids for the checksum another way than small ones.
TEST_F(SmallGraph, AWalkOverThousandsOfItemsAgreesToo) {
    for (unsigned run = 0; run < 3; ++run) {
        std::mt19937 random(run);
        graph.clear();
        // The reference walk nests one visit for each relationship on its path, and up to 12000
        // links are drawn here, so larger graphs need more stack.
        const std::vector<Item> items = randomGraph(*this, random, 3000, 4000);
        std::vector<Step> outgoing;
        outgoing.push_back(Step{exprAny(), exprAny(), exprAny()});
        Query query;
        query.setRootNodeExpression(exprAny());
        query.addOutgoingExpression(outgoing[0].self, outgoing[0].relationship, outgoing[0].next);
        const std::unique_ptr<QueryResult> result = query.execute(items);

        // Named rather than passed as a temporary, because the reference walk only refers to it.
        const std::vector<Step> incoming;
        ReferenceWalk reference(outgoing, incoming, -1);
        reference.run(*exprAny(), items);
        ASSERT_EQ(listsOf(*result), reference.lists()) << "run " << run;
        ASSERT_EQ(result->getChecksum(), reference.checksum()) << "run " << run;
    }
}

// A hub that every item it reaches leads back to: the walk meets the hub again inside its own open
// visits, level after level, and must still see it as a visit from the start of its relationships.
TEST_F(SmallGraph, AWalkThatMeetsAHubAgainFromEveryItemItReachesAgreesToo) {
    const Artifact hub = file("hub");
    std::vector<Item> items = {hub};
    for (int i = 0; i < 300; ++i) {
        const Artifact e = element("e" + std::to_string(i), hub);
        link(hub, e, RelationshipType::TRACES);
        link(e, hub, RelationshipType::REQUIRES);
        // Adds 43 parallel traces, and the next condition 28 self loops, for 671 links in all with
        // the 600 above.
        if (i % 7 == 0)
            link(hub, e, RelationshipType::TRACES);
        if (i % 11 == 0)
            link(e, e, RelationshipType::CONTAINS);
        items.push_back(e);
    }
    const struct {
        const char* name;
        bool outgoing, incoming;
        Expression relationship;
        // Each deeper level uses up a relationship not taken before, so with 671 links a limit of
        // 1000 is never reached, while 3 and 40 can cut the walk short.
        int depth;
    } cases[] = {
        {"outgoing, unlimited", true, false, exprAny(), -1},
        {"both ways, unlimited", true, true, exprAny(), -1},
        {"both ways, three deep", true, true, exprAny(), 3},
        {"outgoing, deeper than the hub's relationships", true, false, exprAny(), 1000},
        {"incoming requirements, unlimited", false, true, exprRelationshipRequires(), -1},
        {"traces both ways, forty deep", true, true, exprRelationshipTraces(), 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> outgoing, incoming;
        // The table is const and a step owns its expressions, so each direction gets a clone.
        if (c.outgoing)
            outgoing.push_back(Step{exprAny(), Expression(c.relationship->clone()), exprAny()});
        if (c.incoming)
            incoming.push_back(Step{exprAny(), Expression(c.relationship->clone()), exprAny()});
        Query query;
        query.setRootNodeExpression(exprAny());
        for (const Step& s : outgoing)
            query.addOutgoingExpression(s.self, s.relationship, s.next);
        for (const Step& s : incoming)
            query.addIncomingExpression(s.self, s.relationship, s.next);
        query.setMaximumTraverseDepth(c.depth);
        // The hub is at index 0, so these are e0, the hub and e149: the walk starts from an outer
        // item, and the hub may already have been visited when its turn as a root comes.
        const std::vector<Item> roots = {items[1], hub, items[150]};
        const std::unique_ptr<QueryResult> result = query.execute(roots);

        ReferenceWalk reference(outgoing, incoming, c.depth);
        reference.run(*exprAny(), roots);
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the trace names
        // the case.
        EXPECT_EQ(listsOf(*result), reference.lists());
        EXPECT_EQ(result->getChecksum(), reference.checksum());
    }
}

} // namespace
} // namespace vesk::qrv::test
