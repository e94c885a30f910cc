// Traversals that follow every relationship both ways with unlimited depth from one item, in
// relationships followed per second: the query against a depth-first search of the same topology
// over an adjacency list (the limit) and a recursive CTE over an indexed edge table (the peer).
// Then a hit in the live-query cache against a bare ordered-map lookup by uuid of the same size.
#include "BenchSupport.hpp"

#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/IExpression.hpp>
#include <vesk/qrv/LiveQueryCache.hpp>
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

// One file in twenty; each file holds its elements in a binary CONTAINS tree. Every file but the
// first requires an earlier file, so everything is connected; random REQUIRES and TRACES between
// elements and DERIVES between files come on top, about 1.55 relationships per item in all.
struct Topology {
    std::size_t items = 0, files = 0;
    std::vector<Edge> edges;
};

Topology generate(std::size_t n) {
    Topology t;
    t.items = n;
    t.files = std::max<std::size_t>(1, n / 20);
    const std::size_t f = t.files;
    std::mt19937_64 gen(5);
    auto below = [&](std::size_t bound) { return static_cast<std::uint32_t>(gen() % bound); };
    auto element = [&] { return static_cast<std::uint32_t>(f + below(n - f)); };
    for (std::size_t i = f; i < n; ++i) {
        const std::size_t file = (i - f) % f, k = (i - f) / f;
        const std::size_t container = k == 0 ? file : f + ((k - 1) / 2) * f + file;
        t.edges.push_back({static_cast<std::uint32_t>(container), static_cast<std::uint32_t>(i),
                           vesk::RelationshipType::CONTAINS});
    }
    for (std::size_t file = 1; file < f; ++file)
        t.edges.push_back({static_cast<std::uint32_t>(file), below(file), vesk::RelationshipType::REQUIRES});
    for (std::size_t i = 0; i < n / 4; ++i) {
        t.edges.push_back({element(), element(), vesk::RelationshipType::REQUIRES});
        t.edges.push_back({element(), element(), vesk::RelationshipType::TRACES});
    }
    for (std::size_t i = 0; i < n / 10 && f > 1; ++i)
        t.edges.push_back({below(f), below(f), vesk::RelationshipType::DERIVES});
    return t;
}

const Topology& topology(std::size_t n) {
    static std::map<std::size_t, Topology> cache;
    auto& t = cache[n];
    if (t.items == 0)
        t = generate(n);
    return t;
}

struct BuiltGraph {
    std::unique_ptr<vesk::qrv::Graph> graph;
    vesk::Item root;
};

// Built with the model's builders: the benchmark is about the walk, not the checked editing members.
// Kept until the process ends and never destroyed: at exit the model framework's own statics may go
// first.
BuiltGraph& builtGraph(std::size_t n) {
    static auto& cache = *new std::map<std::size_t, BuiltGraph>;
    auto& g = cache[n];
    if (!g.graph) {
        const Topology& t = topology(n);
        g.graph = std::make_unique<vesk::qrv::Graph>(u"", false);
        const rk::ixo::Model& model = g.graph->getModel();
        auto tx = model->beginTransaction(false);
        const vesk::ArtifactStorage storage =
            vesk::ArtifactStorage::Builder(model).doSetCustomId("ws").create();
        std::vector<vesk::Artifact> items;
        items.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            vesk::Artifact::Builder b(model);
            if (i < t.files)
                b.doSetType("kf_model_file").doSetStorage(storage);
            else
                b.doSetType("kf_subsystem").doSetParentArtifact(items[(i - t.files) % t.files]);
            items.push_back(b.create());
        }
        for (const Edge& e : t.edges)
            vesk::Relationship::Builder(model)
                .doSetType(e.type)
                .doSetSourceItem(items[e.source])
                .doSetDestinationItem(items[e.destination])
                .create();
        tx.commit();
        g.root = items[n / 2];
    }
    return g;
}

void Traversal(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto& g = builtGraph(n);
    vesk::qrv::Query query;
    query.setRootNodeExpression(vesk::qrv::exprAny());
    query.addOutgoingExpression(vesk::qrv::exprAny(), vesk::qrv::exprRelationship(), vesk::qrv::exprAny());
    query.addIncomingExpression(vesk::qrv::exprAny(), vesk::qrv::exprRelationship(), vesk::qrv::exprAny());
    std::size_t followed = 0;
    for (auto _ : state) {
        const std::unique_ptr<vesk::qrv::QueryResult> result = query.execute(g.root);
        followed = result->getRelationships().size();
    }
    if (followed != topology(n).edges.size())
        state.SkipWithError("the walk missed relationships");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * followed));
    // Each reached item is expanded once and looks at all of its relationships.
    auto degree = [](const vesk::Item& item) {
        return item->getOutgoingRelationships().size() + item->getIncomingRelationships().size();
    };
    std::size_t examined = 0;
    const std::unique_ptr<vesk::qrv::QueryResult> once = query.execute(g.root);
    for (const vesk::Item& item : once->getItems())
        examined += degree(item);
    state.counters["examined_per_followed"] = static_cast<double>(examined) / static_cast<double>(followed);
}

using Adjacency = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;

struct CountEdges : boost::default_dfs_visitor {
    std::size_t* examined;
    void examine_edge(Adjacency::edge_descriptor, const Adjacency&) const { ++*examined; }
};

void BoostGraphDfs(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Topology& t = topology(n);
    Adjacency graph(n);
    for (const Edge& e : t.edges)
        boost::add_edge(e.source, e.destination, graph);
    std::vector<boost::default_color_type> colors(n);
    const auto colorMap =
        boost::make_iterator_property_map(colors.begin(), boost::get(boost::vertex_index, graph));
    std::size_t examined = 0;
    for (auto _ : state) {
        std::fill(colors.begin(), colors.end(), boost::white_color);
        examined = 0;
        boost::depth_first_visit(graph, n / 2, CountEdges{{}, &examined}, colorMap);
        benchmark::DoNotOptimize(examined);
    }
    // Each undirected edge is examined from both ends.
    if (examined != 2 * t.edges.size())
        state.SkipWithError("the search missed edges");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * t.edges.size()));
}

void SqliteRecursiveCte(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Topology& t = topology(n);
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE e(src INTEGER, dst INTEGER, type INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO e VALUES(?, ?, ?)", -1, &ins, nullptr);
    for (const Edge& e : t.edges) {
        sqlite3_bind_int64(ins, 1, e.source);
        sqlite3_bind_int64(ins, 2, e.destination);
        sqlite3_bind_int64(ins, 3, static_cast<std::int64_t>(e.type));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT; CREATE INDEX e_src ON e(src); CREATE INDEX e_dst ON e(dst); ANALYZE;", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* reach = nullptr;
    sqlite3_prepare_v2(db,
                       "WITH RECURSIVE r(n) AS (SELECT ?1"
                       " UNION SELECT e.dst FROM e JOIN r ON e.src = r.n"
                       " UNION SELECT e.src FROM e JOIN r ON e.dst = r.n)"
                       " SELECT count(*) FROM r",
                       -1, &reach, nullptr);
    std::int64_t reached = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(reach, 1, static_cast<std::int64_t>(n / 2));
        if (sqlite3_step(reach) == SQLITE_ROW)
            reached = sqlite3_column_int64(reach, 0);
        sqlite3_reset(reach);
    }
    sqlite3_finalize(reach);
    sqlite3_close(db);
    if (reached != static_cast<std::int64_t>(n))
        state.SkipWithError("the query missed items");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * t.edges.size()));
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
BENCHMARK(BoostGraphDfs)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteRecursiveCte)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(LiveQueryCacheHit)->ArgsProduct({bench::sizes(10000, 1000000), {1, 0}})->ArgNames({"n", "named"});
BENCHMARK(OrderedMapHit)->ArgsProduct({bench::sizes(10000, 1000000), {1, 0}})->ArgNames({"n", "named"});

BENCHMARK_MAIN();
