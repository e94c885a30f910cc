// Traversals over files in a REQUIRES tree of fan-out 8, each file holding 49 elements in a CONTAINS
// tree of fan-out 8, with DERIVES across items at random: 1.25 relationships per item. One outgoing
// step accepts every relationship, the depth is unlimited and the walk from the first file reaches
// every item. Sizes count relationships.
//
// The walk (its result freed outside the timing) and the freeing of its result, against Boost.Graph's
// depth_first_search over the same edges (the limit) and a recursive CTE of an in-memory SQLite
// database over an indexed edge table, once giving the reached nodes and once every followed edge
// as a row (the peers). Then a hit in the live-query cache against a bare ordered-map lookup by uuid
// of the same size.
#include "BenchSupport.hpp"
#include "LiveQueryCache.hpp"
#include "Topology.hpp"

#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/IExpression.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/qrv/QueryConfiguration.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/depth_first_search.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using rk::ixo::Uuid;

struct Edge {
    std::uint32_t source, destination;
    vesk::RelationshipType type;
};

// The shared topology as numbered items and the edges between them, in the order they were made.
struct Topology {
    std::size_t items = 0;
    std::vector<Edge> edges;
};

const Topology& topology(std::size_t relationships) {
    static std::map<std::size_t, Topology> cache;
    auto& t = cache[relationships];
    if (t.items == 0) {
        struct EdgeMaker {
            Topology& t;
            std::uint32_t file(std::size_t, const std::u16string&) { return next(); }
            std::uint32_t element(std::uint32_t, const std::u16string&) { return next(); }
            void relate(vesk::RelationshipType type, std::uint32_t source, std::uint32_t destination) {
                t.edges.push_back({source, destination, type});
            }
            std::uint32_t next() { return static_cast<std::uint32_t>(t.items++); }
        } maker{t};
        bench::shape(maker, relationships);
    }
    return t;
}

struct BuiltGraph {
    std::unique_ptr<vesk::qrv::Graph> graph;
    vesk::Item root;
};

// Kept until the process ends and never destroyed: at exit the model framework's own statics may go
// first.
BuiltGraph& builtGraph(std::size_t relationships) {
    static auto& cache = *new std::map<std::size_t, BuiltGraph>;
    auto& g = cache[relationships];
    if (!g.graph) {
        g.graph = std::make_unique<vesk::qrv::Graph>(u"", false);
        const rk::ixo::Model& model = g.graph->getModel();
        auto tx = model->beginTransaction(false);
        g.root = bench::build(model, relationships).front();
        tx.commit();
    }
    return g;
}

std::unique_ptr<vesk::qrv::Query> walkQuery() {
    auto query = std::make_unique<vesk::qrv::Query>();
    query->setRootNodeExpression(vesk::qrv::exprAny());
    query->addOutgoingExpression(vesk::qrv::exprAny(), vesk::qrv::exprAny(), vesk::qrv::exprAny());
    return query;
}

void checkWalk(benchmark::State& state, const vesk::qrv::QueryResult& result, std::size_t relationships) {
    const Topology& t = topology(relationships);
    if (result.getRelationships().size() != t.edges.size() || result.getItems().size() != t.items)
        state.SkipWithError("the walk missed relationships");
}

void Traversal(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto& g = builtGraph(n);
    const auto query = walkQuery();
    for (auto _ : state) {
        std::unique_ptr<vesk::qrv::QueryResult> result = query->execute(g.root);
        state.PauseTiming();
        checkWalk(state, *result, n);
        result.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * topology(n).edges.size()));
    // Each reached item is expanded once and looks at all of its outgoing relationships.
    const std::unique_ptr<vesk::qrv::QueryResult> once = query->execute(g.root);
    std::size_t examined = 0;
    for (const vesk::Item& item : once->getItems())
        examined += item->getOutgoingRelationships().size();
    state.counters["examined_per_followed"] =
        static_cast<double>(examined) / static_cast<double>(once->getRelationships().size());
}

// Times `step` alone on the result of a fresh walk; the result is freed untimed unless the step
// frees it.
template <class Step> void timeOnResult(benchmark::State& state, Step step) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto& g = builtGraph(n);
    const auto query = walkQuery();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<vesk::qrv::QueryResult> result = query->execute(g.root);
        checkWalk(state, *result, n);
        state.ResumeTiming();
        step(result);
        state.PauseTiming();
        result.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * topology(n).edges.size()));
}

// What letting go of a walk's result costs.
void ResultFree(benchmark::State& state) {
    timeOnResult(state, [](std::unique_ptr<vesk::qrv::QueryResult>& result) { result.reset(); });
}

// A result makes its connections when they are first asked for: what that first request costs.
void ResultConnections(benchmark::State& state) {
    timeOnResult(state, [](std::unique_ptr<vesk::qrv::QueryResult>& result) {
        benchmark::DoNotOptimize(result->getConnections().data());
    });
}

using Adjacency = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;

struct CountEdges : boost::default_dfs_visitor {
    std::size_t* examined;
    void examine_edge(Adjacency::edge_descriptor, const Adjacency&) const { ++*examined; }
};

void BoostGraphDfs(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Topology& t = topology(n);
    Adjacency graph(t.items);
    for (const Edge& e : t.edges)
        boost::add_edge(e.source, e.destination, graph);
    std::vector<boost::default_color_type> colors(t.items);
    const auto colorMap =
        boost::make_iterator_property_map(colors.begin(), boost::get(boost::vertex_index, graph));
    std::size_t examined = 0;
    for (auto _ : state) {
        std::fill(colors.begin(), colors.end(), boost::white_color);
        examined = 0;
        boost::depth_first_visit(graph, 0, CountEdges{{}, &examined}, colorMap);
        benchmark::DoNotOptimize(examined);
    }
    if (examined != t.edges.size())
        state.SkipWithError("the search missed edges");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * t.edges.size()));
}

// The edge table of the topology in an in-memory database, indexed by source.
sqlite3* edgeTable(const Topology& t) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, bench::kPeerSettings, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE e(id INTEGER PRIMARY KEY, src INTEGER, dst INTEGER, type INTEGER); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO e(src, dst, type) VALUES(?, ?, ?)", -1, &ins, nullptr);
    for (const Edge& e : t.edges) {
        sqlite3_bind_int64(ins, 1, e.source);
        sqlite3_bind_int64(ins, 2, e.destination);
        sqlite3_bind_int64(ins, 3, static_cast<std::int64_t>(e.type));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT; CREATE INDEX e_src ON e(src); ANALYZE;", nullptr, nullptr, nullptr);
    return db;
}

// Steps through every row of the statement from the root, reading its columns; the rows.
std::size_t rowsFrom(sqlite3_stmt* statement, int columns) {
    sqlite3_bind_int64(statement, 1, 0);
    std::size_t rows = 0;
    std::int64_t sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sum += sqlite3_column_int64(statement, c);
        ++rows;
    }
    sqlite3_reset(statement);
    benchmark::DoNotOptimize(sum);
    return rows;
}

void runCte(benchmark::State& state, const char* sql, int columns, bool edges) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Topology& t = topology(n);
    sqlite3* db = edgeTable(t);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = rowsFrom(statement, columns);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (rows != (edges ? t.edges.size() : t.items))
        state.SkipWithError("the query missed rows");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * t.edges.size()));
}

void SqliteCteReached(benchmark::State& state) {
    runCte(
        state,
        "WITH RECURSIVE r(n) AS (SELECT ?1 UNION SELECT e.dst FROM e JOIN r ON e.src = r.n) SELECT n FROM r",
        1, false);
}

// The recursion runs over edges: each followed edge is a row, with its ends.
void SqliteCteEdges(benchmark::State& state) {
    runCte(state,
           "WITH RECURSIVE w(id, src, dst) AS (SELECT id, src, dst FROM e WHERE src = ?1"
           " UNION SELECT e.id, e.src, e.dst FROM e JOIN w ON e.src = w.dst) SELECT id, src, dst FROM w",
           3, true);
}

// n configurations, each with a cache entry, and the order in which they are asked for. Named ones
// differ in their start point and derive their uuid from their content whenever asked; expression
// ones report a uuid drawn when they were made.
struct CachedConfigurations {
    rk::ixo::Model model;
    std::vector<vesk::qrv::QueryConfiguration> asked;
    vesk::qrv::Graph::LiveQueryResultCache cache;
    std::shared_ptr<const vesk::qrv::QueryResult> result;
};

CachedConfigurations& cachedConfigurations(std::size_t n, bool named) {
    static auto& cache = *new std::map<std::pair<std::size_t, bool>, CachedConfigurations>;
    auto& c = cache[{n, named}];
    if (!c.model) {
        c.model = rk::ixo::Model::create();
        auto result = std::shared_ptr<vesk::qrv::QueryResult>(
            new vesk::qrv::QueryResult(vesk::qrv::QueryResultType::SELECT));
        result->finalize();
        c.result = result;
        std::vector<vesk::qrv::QueryConfiguration> made;
        for (const Uuid& start : bench::shuffledIds(n)) {
            vesk::qrv::QueryConfiguration::Builder b(c.model);
            if (named)
                b.doSetQueryType(vesk::qrv::QueryType::NAMED)
                    .doSetName(u"SELECT_UnitDesign")
                    .doSetParameter(u"StartPointUuid", vesk::qrv::uuidToUString(start));
            else
                b.doSetQueryType(vesk::qrv::QueryType::EXPRESSION);
            made.push_back(b.create());
            // Entries as storeLiveQueryResult makes them, all sharing one result to spare memory.
            c.cache.emplace(made.back()->getConfigurationUuid(), c.result);
        }
        std::mt19937_64 gen(11);
        std::shuffle(made.begin(), made.end(), gen);
        c.asked = std::move(made);
    }
    return c;
}

// What a hit of Graph::liveQuery does besides its null check: the configuration's uuid, one lookup
// and a reference taken on the result.
void LiveQueryCacheHit(benchmark::State& state) {
    auto& c = cachedConfigurations(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    std::size_t i = 0;
    for (auto _ : state) {
        std::shared_ptr<const vesk::qrv::QueryResult> hit =
            vesk::qrv::findLiveQueryResult(c.cache, c.asked[i]);
        benchmark::DoNotOptimize(hit.get());
        i = i + 1 == c.asked.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void OrderedMapHit(benchmark::State& state) {
    auto& c = cachedConfigurations(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    std::vector<Uuid> keys;
    for (const auto& configuration : c.asked)
        keys.push_back(configuration->getConfigurationUuid());
    const std::map<Uuid, std::shared_ptr<const vesk::qrv::QueryResult>> map(c.cache.begin(), c.cache.end());
    std::size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(keys[i]);
        benchmark::DoNotOptimize(it->second.get());
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(Traversal)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(ResultFree)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(ResultConnections)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BoostGraphDfs)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteCteReached)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteCteEdges)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(LiveQueryCacheHit)->ArgsProduct({bench::sizes(10000, 1000000), {1, 0}})->ArgNames({"n", "named"});
BENCHMARK(OrderedMapHit)->ArgsProduct({bench::sizes(10000, 1000000), {1, 0}})->ArgNames({"n", "named"});

BENCHMARK_MAIN();
