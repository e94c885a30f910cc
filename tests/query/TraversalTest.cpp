#include "TraversalFixture.hpp"
#include "support/ScratchDir.hpp"

#include <pthread.h>

#include <filesystem>
#include <functional>

namespace vesk::qrv::test {
namespace {

std::unique_ptr<QueryResult> run(const std::unique_ptr<Query>& query, const std::vector<Item>& roots) {
    return query->execute(roots);
}

// F contains E1 and E2, E1 contains E3, T traces to E1 and contains E2, S traces to E2, E3 requires
// F. The walk takes CONTAINS outgoing and TRACES incoming, each split over two steps by the kind of
// an end, so it meets E2 twice (from T and from F), comes back to T and S along incoming
// relationships and never takes the REQUIRES back to F.
TEST_F(SmallGraph, ListsFollowTheWalkOrder) {
    const Artifact f = file("F");
    const Artifact e1 = element("E1", f), e2 = element("E2", f), e3 = element("E3", f);
    const TaskEvidence t = task("T");
    const Slot s = slot("S");
    link(f, e1, RelationshipType::CONTAINS);
    link(f, e2, RelationshipType::CONTAINS);
    link(e1, e3, RelationshipType::CONTAINS);
    link(t, e1, RelationshipType::TRACES);
    link(t, e2, RelationshipType::CONTAINS);
    link(s, e2, RelationshipType::TRACES);
    link(e3, f);

    Query query;
    query.setRootNodeExpression(exprArtifact(f.get()->getUuid()));
    query.addOutgoingExpression(exprTaskEvidence(), exprRelationshipContains(), exprAny());
    query.addOutgoingExpression(exprArtifact(), exprRelationshipContains(), exprAny());
    query.addIncomingExpression(exprAny(), exprRelationshipTraces(), exprTaskEvidence());
    query.addIncomingExpression(exprAny(), exprRelationshipTraces(), exprSlot());
    const std::unique_ptr<QueryResult> first = query.execute(graph);

    EXPECT_EQ(listsOf(*first),
              (Lists{
                  .roots = "F",
                  .items = "F E1 E3 T E2 S",
                  .leaves = "E3 S",
                  .artifacts = "F E1 E3 E2",
                  .taskEvidences = "T",
                  .slots = "S",
                  .relationships = "F>E1 E1>E3 T>E1 T>E2 S>E2 F>E2",
                  .connections = "F(F>E1)E1 E1(E1>E3)E3 E1(T>E1)T T(T>E2)E2 E2(S>E2)S F(F>E2)E2",
              }));
    EXPECT_EQ(first->getConfiguration()->getQueryType(), QueryType::EXPRESSION);

    const std::unique_ptr<QueryResult> second = query.execute(graph);
    EXPECT_EQ(listsOf(*second), listsOf(*first)) << "a run leaves the query as it was";
    EXPECT_EQ(second->getChecksum(), first->getChecksum());
}

TEST_F(SmallGraph, DepthBoundsTheWalk) {
    const std::vector<Artifact> abcd = chain("ABCD");
    const struct {
        int depth;
        std::string items, leaves, relationships;
    } cases[] = {
        {0, "A", "A", ""},
        {1, "A B", "B", "A>B"},
        {2, "A B C", "C", "A>B B>C"},
        {-1, "A B C D", "D", "A>B B>C C>D"},
        {-7, "A B C D", "D", "A>B B>C C>D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const Lists lists = listsOf(*run(walkQuery({.depth = c.depth}), {abcd[0]}));
        EXPECT_EQ(lists.roots, "A");
        EXPECT_EQ(lists.items, c.items);
        EXPECT_EQ(lists.leaves, c.leaves);
        EXPECT_EQ(lists.relationships, c.relationships);
        EXPECT_EQ(lists.connections.empty(), c.relationships.empty());
    }
}

TEST_F(SmallGraph, WithoutFollowStepsEveryRootIsALeaf) {
    const std::vector<Artifact> abc = chain("ABC");
    const Lists lists = listsOf(*run(walkQuery({.outgoing = false}), {abc[2], abc[0]}));
    EXPECT_EQ(lists, (Lists{.roots = "C A", .items = "C A", .leaves = "C A", .artifacts = "C A"}));
}

TEST_F(SmallGraph, CycleEndsWithEachRelationshipFollowedOnce) {
    const std::vector<Artifact> ab = chain("AB");
    link(ab[1], ab[0]);
    const Lists lists = listsOf(*run(walkQuery(), {ab[0]}));
    EXPECT_EQ(lists.items, "A B");
    EXPECT_EQ(lists.leaves, "");
    EXPECT_EQ(lists.connections, "A(A>B)B B(B>A)A");
}

// A relationship that both an outgoing and an incoming step accept is followed once, from the end
// reached first; at the other end it still counts, so that end is no leaf.
TEST_F(SmallGraph, RelationshipMatchedFromBothEndsIsFollowedOnce) {
    const std::vector<Artifact> ab = chain("AB");
    const struct {
        const char* name;
        Walk walk;
        Item root;
        std::string leaves, connections;
    } cases[] = {
        {"outgoing only, from A", {}, ab[0], "B", "A(A>B)B"},
        {"both ways, from A", {.incoming = true}, ab[0], "", "A(A>B)B"},
        {"both ways, from B", {.incoming = true}, ab[1], "", "B(A>B)A"},
        {"incoming only, from B", {.outgoing = false, .incoming = true}, ab[1], "A", "B(A>B)A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lists lists = listsOf(*run(walkQuery(c.walk), {c.root}));
        EXPECT_EQ(lists.leaves, c.leaves);
        EXPECT_EQ(lists.connections, c.connections);
        EXPECT_EQ(lists.relationships, "A>B");
    }
}

// R reaches Y first through A, at the depth limit, and then directly, one level higher, from where
// Y's own relationship is taken.
TEST_F(SmallGraph, ItemMetAtTheDepthLimitAndLaterBelowItIsLeafAndExpanded) {
    const Artifact r = file("R"), a = file("A"), y = file("Y"), z = file("Z");
    link(r, a);
    link(a, y);
    link(r, y);
    link(y, z);
    const Lists lists = listsOf(*run(walkQuery({.depth = 2}), {r}));
    EXPECT_EQ(lists.items, "R A Y Z");
    EXPECT_EQ(lists.leaves, "Y Z");
    EXPECT_EQ(lists.relationships, "R>A A>Y R>Y Y>Z");
}

// With depth 1 the first root's walk stops at B; B's own walk as a root then takes B>C.
TEST_F(SmallGraph, SecondRootReachedFromTheFirstIsWalkedAgainAsRoot) {
    const std::vector<Artifact> abc = chain("ABC");
    const Lists lists = listsOf(*run(walkQuery({.depth = 1}), {abc[0], abc[1]}));
    EXPECT_EQ(lists.roots, "A B");
    EXPECT_EQ(lists.items, "A B C");
    EXPECT_EQ(lists.leaves, "B C");
    EXPECT_EQ(lists.relationships, "A>B B>C");
}

TEST_F(SmallGraph, AllRootsComeBeforeWhatTheyReach) {
    const std::vector<Artifact> ab = chain("AB");
    const Artifact c = file("C");
    const Lists lists = listsOf(*run(walkQuery(), {ab[0], c}));
    EXPECT_EQ(lists.roots, "A C");
    EXPECT_EQ(lists.items, "A C B");
    EXPECT_EQ(lists.leaves, "B C");
}

// The root expression accepts null items too, so only the query can be dropping them.
TEST_F(SmallGraph, RepeatedAndNullRootsAreDropped) {
    const std::vector<Artifact> ab = chain("AB");
    const Item& a = ab[0];
    const Item null;
    const struct {
        const char* name;
        std::vector<Item> roots;
        std::string expectedRoots, items;
    } cases[] = {
        {"twice the same", {a, a}, "A", "A B"},
        {"nulls around an item", {null, a, null}, "A", "A B"},
        {"one null", {null}, "", ""},
        {"only nulls", {null, null}, "", ""},
        {"nothing", {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QueryResult> result = run(walkQuery(), c.roots);
        EXPECT_EQ(names(result->getRootItems()), c.expectedRoots);
        EXPECT_EQ(names(result->getItems()), c.items);
        if (c.items.empty()) {
            EXPECT_EQ(result->getChecksum(), 0u);
            EXPECT_FALSE(result->hasError());
        }
    }
    const std::unique_ptr<QueryResult> single = walkQuery()->execute(null);
    EXPECT_TRUE(single->getItems().empty());
    EXPECT_EQ(single->getChecksum(), 0u);
}

TEST_F(SmallGraph, RunOnAGraphStartsFromTheRootExpressionsStartSet) {
    const Artifact a = file("A");
    const TaskEvidence t1 = task("T1"), t2 = task("T2");
    link(t2, a);
    Query query;
    query.setRootNodeExpression(exprTaskEvidence());
    query.addOutgoingExpression(exprAny(), exprAny(), exprAny());
    const Lists lists = listsOf(*query.execute(graph));
    EXPECT_EQ(lists.roots, "T1 T2");
    EXPECT_EQ(lists.items, "T1 T2 A");
    EXPECT_EQ(lists.leaves, "T1 A");
}

// Every expression-only operation on a named query, and on a configuration of an unknown type, is
// refused; the configuration the query holds is still the one it was given.
TEST_F(SmallGraph, NamedConfigurationLocksTheExpressionOperations) {
    const Artifact a = file("A");
    const struct {
        const char* name;
        std::function<void(Query&)> call;
    } cases[] = {
        {"depth", [](Query& q) { q.setMaximumTraverseDepth(2); }},
        {"root", [](Query& q) { q.setRootNodeExpression(exprAny()); }},
        {"empty root, lock first", [](Query& q) { q.setRootNodeExpression(nullptr); }},
        {"outgoing", [](Query& q) { q.addOutgoingExpression(exprAny(), exprAny(), exprAny()); }},
        {"incoming", [](Query& q) { q.addIncomingExpression(exprAny(), exprAny(), exprAny()); }},
        {"items", [&](Query& q) { q.execute(std::vector<Item>{a}); }},
        {"item", [&](Query& q) { q.execute(Item(a)); }},
        {"null item", [](Query& q) { q.execute(Item()); }},
    };
    const QueryConfigurationFactory factory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Query named(factory.createNamedQueryConfiguration(u"NoSuchQuery"));
        EXPECT_EQ(raised([&] { c.call(named); }), lockedQuery());
        EXPECT_EQ(raised([&] { named.execute(graph); }), invalidName("NoSuchQuery"));

        Query otherType(
            QueryConfiguration::Builder(factory.getModel()).doSetQueryType(QueryType{2}).create());
        EXPECT_EQ(raised([&] { c.call(otherType); }), lockedQuery());
        EXPECT_EQ(raised([&] { otherType.execute(graph); }), "runtime_error")
            << "runs as an expression query";
    }
}

TEST_F(SmallGraph, NamesAreMatchedExactly) {
    const QueryConfigurationFactory factory;
    for (const std::string name :
         {"select_allunits", "SELECT_ALLUNITS", "SELECT_AllUnits ", " SELECT_AllUnits", "", "NoSuchQuery"}) {
        SCOPED_TRACE(name);
        Query query(factory.createNamedQueryConfiguration(wide(name)));
        EXPECT_EQ(raised([&] { query.execute(graph); }), invalidName(name));
    }
}

// Each refusal leaves the query as it was: a root over exprAny and no follow step, so a run from A
// records A alone.
TEST_F(SmallGraph, EmptyArgumentsAreRefusedBeforeAnyChange) {
    const std::vector<Artifact> ab = chain("AB");
    const std::unique_ptr<IExpression> any = exprAny(), none;
    const struct {
        const char* name;
        std::function<void(Query&)> call;
    } cases[] = {
        {"root", [&](Query& q) { q.setRootNodeExpression(none); }},
        {"outgoing, this", [&](Query& q) { q.addOutgoingExpression(none, any, any); }},
        {"outgoing, relationship", [&](Query& q) { q.addOutgoingExpression(any, none, any); }},
        {"outgoing, next", [&](Query& q) { q.addOutgoingExpression(any, any, none); }},
        {"incoming, this", [&](Query& q) { q.addIncomingExpression(none, any, any); }},
        {"incoming, next", [&](Query& q) { q.addIncomingExpression(any, any, none); }},
        {"direct incoming, relationship", [&](Query& q) { q.directIncomingQuery(ab[1], none, any); }},
        {"direct outgoing, other end", [&](Query& q) { q.directOutgoingQuery(ab[0], any, none); }},
        {"direct query of a null item", [&](Query& q) { q.directOutgoingQuery(Item(), none, any); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Query> query = walkQuery({.outgoing = false, .incoming = false});
        EXPECT_EQ(raised([&] { c.call(*query); }), "invalid_argument");
        const Lists lists = listsOf(*query->execute(Item(ab[0])));
        EXPECT_EQ(lists.items, "A");
        EXPECT_EQ(lists.relationships, "");
    }
    EXPECT_EQ(raised([&] { FollowExpression{any, none, any}; }), "invalid_argument");
    EXPECT_EQ(raised([] { Query{QueryConfiguration()}; }), "invalid_argument");
}

TEST_F(SmallGraph, RunWithoutRootExpressionIsRefused) {
    const Artifact a = file("A");
    Query query;
    query.addOutgoingExpression(exprAny(), exprAny(), exprAny());
    EXPECT_EQ(raised([&] { query.execute(graph); }), "runtime_error");
    EXPECT_EQ(raised([&] { query.execute(std::vector<Item>{a}); }), "runtime_error");
    query.setRootNodeExpression(exprAny());
    EXPECT_EQ(names(query.execute(graph)->getItems()), "A") << "the refusals left nothing behind";
}

// S requires and traces X, Y contains X, X requires Z.
TEST_F(SmallGraph, DirectQueriesTakeOneStepAndKeepRepeats) {
    const Artifact s = file("S"), x = file("X"), y = file("Y"), z = file("Z"), lone = file("L");
    link(s, x);
    link(s, x, RelationshipType::TRACES);
    link(y, x, RelationshipType::CONTAINS);
    link(x, z);
    const struct {
        const char* name;
        bool incoming;
        Item item;
        std::unique_ptr<IExpression> relationship, otherEnd;
        std::string expected;
    } cases[] = {
        {"incoming, all", true, x, exprAny(), exprAny(), "S S Y"},
        {"incoming, traces", true, x, exprRelationshipTraces(), exprAny(), "S"},
        {"incoming, other end rejected", true, x, exprAny(), exprNot(exprItem(s.get()->getUuid())), "Y"},
        {"outgoing, all", false, x, exprAny(), exprAny(), "Z"},
        {"outgoing of a source", false, s, exprAny(), exprAny(), "X X"},
        {"no relationships", true, lone, exprAny(), exprAny(), ""},
        {"null item", true, Item(), exprAny(), exprAny(), ""},
    };
    const Query query;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(c.incoming ? query.directIncomingQuery(c.item, c.relationship, c.otherEnd)
                                   : query.directOutgoingQuery(c.item, c.relationship, c.otherEnd)),
                  c.expected);
    }
}

// Runs the call on a thread whose stack holds a few hundred frames at most, so a walk that took a
// frame per step could not get far.
void onSmallStack(const std::function<void()>& call) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::size_t{256} * 1024);
    pthread_t thread;
    auto body = [](void* c) -> void* {
        (*static_cast<const std::function<void()>*>(c))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&call)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Built with the model's builders in one transaction: the graph's checked members would spend the
// time on rule checks and index entries the walk never reads.
TEST(DeepChain, UnlimitedDepthWalksAMillionStepsOnASmallStack) {
    constexpr std::size_t steps = 1'000'000;
    Graph graph(u"", false);
    const rk::ixo::Model& model = graph.getModel();
    std::vector<TaskEvidence> chain;
    chain.reserve(steps + 1);
    {
        auto tx = model->beginTransaction(false);
        for (std::size_t i = 0; i <= steps; ++i) {
            chain.push_back(TaskEvidence::Builder(model).create());
            if (i > 0)
                Relationship::Builder(model)
                    .doSetType(RelationshipType::DERIVES)
                    .doSetSourceItem(chain[i - 1])
                    .doSetDestinationItem(chain[i])
                    .create();
        }
        tx.commit();
    }
    const std::unique_ptr<Query> query = walkQuery();
    std::unique_ptr<QueryResult> result;
    onSmallStack([&] { result = query->execute(Item(chain.front())); });
    ASSERT_TRUE(result);
    ASSERT_EQ(result->getRelationships().size(), steps);
    ASSERT_EQ(result->getItems().size(), steps + 1);
    EXPECT_TRUE(result->getItems().back() == chain.back());
    ASSERT_EQ(result->getLeafItems().size(), 1u);
    EXPECT_TRUE(result->getLeafItems().front() == chain.back());
}

// The first road a caller takes, as the README shows it: run again over the store it left, as a
// script reopening its project does, it finds what is there and answers as before.
TEST(FirstRoad, RunsAgainOverTheStoreItLeft) {
    // The store's folder is not there yet: the graph makes it, as on a script's first run.
    const ScratchDir scratch("vesk-road");
    const std::filesystem::path folder = scratch / "project";
    const auto road = [&] {
        auto graph = std::shared_ptr<Graph>(new Graph((folder / "graph.store").u16string(), false));
        rk::ixo::Model elsewhere = rk::ixo::Model::create();
        vesk::ArtifactStorage storage = graph->getStorageByCustomId("ws");
        if (!storage)
            storage =
                graph->addStorage(vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId("ws").create());
        auto model = graph->try_createArtifact(u"/project/controller.mdl", storage).first;
        auto diagram = graph->try_createArtifact(u"controller", model).first;
        if (!graph->getRelationship(model, vesk::RelationshipType::CONTAINS, diagram))
            graph->addRelationship(model, vesk::RelationshipType::CONTAINS, diagram, false);
        EXPECT_EQ(graph->getArtifactByAddress(u"controller", u"/project/controller.mdl", "ws"), diagram);
        Query query;
        query.setRootNodeExpression(exprArtifact(model->getUuid()));
        query.addOutgoingExpression(exprAny(), exprRelationshipContains(), exprAny());
        const std::unique_ptr<QueryResult> result = query.execute(*graph);
        EXPECT_EQ(result->getItems().size(), 2u);
        return result->getChecksum();
    };
    const std::uint64_t first = road();
    EXPECT_EQ(road(), first);
}

} // namespace
} // namespace vesk::qrv::test
