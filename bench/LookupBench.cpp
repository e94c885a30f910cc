// Lookups by id: hits in the graph's index against a bare hash map (the limit), and misses that
// the store answers against a plain SQLite point select by primary key (the peer).
#include "BenchSupport.hpp"

#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>

#include <rk/ixo/query/Query.hpp>

#include <jw/i18n/convert.hpp>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <unordered_map>

namespace {

using rk::ixo::Uuid;

// A graph with n artifacts in its index, and their ids in the order the benchmarks ask for them.
// IndexHit, GetItemById and UnorderedMapHit share one such pair per size, so all three look up the
// same artifacts.
struct IndexedGraph {
    std::shared_ptr<vesk::qrv::Graph> graph;
    std::vector<Uuid> ids;
};

// Builds the graph on the first request for a size and returns the kept one afterwards. The
// reference stays valid while other sizes are added, because std::map does not move its elements.
IndexedGraph& indexedGraph(std::size_t n) {
    // Never destroyed: graphs that outlive main would go after the framework's own statics.
    static auto& cache = *new std::map<std::size_t, IndexedGraph>;
    auto& g = cache[n];
    if (!g.graph) {
        g.graph = std::shared_ptr<vesk::qrv::Graph>(new vesk::qrv::Graph(u"", false));
        g.ids = bench::shuffledIds(n);
        // Each artifact is created in the graph's model and then added to the index by hand,
        // before any timing starts.
        for (const Uuid& id : g.ids)
            g.graph->getArtifactIndex().add(
                vesk::Artifact::Builder(g.graph->getModel()).doSetId(id).create());
        // Reordered after filling, so that the lookups do not follow the order in which the
        // artifacts were created.
        g.ids = bench::shuffled(g.ids);
    }
    return g;
}

void IndexHit(benchmark::State& state) {
    auto& g = indexedGraph(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        auto* entry = g.graph->getArtifactIndex().findById(g.ids[i]);
        benchmark::DoNotOptimize(entry);
        // Wraps by comparison, which keeps a division out of the timed loop: with 1000 ids, index
        // 999 is followed by 0.
        i = i + 1 == g.ids.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// The public lookup of an item: the artifact index, then the task evidence index.
void GetItemById(benchmark::State& state) {
    auto& g = indexedGraph(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const vesk::Item item = g.graph->getById<vesk::Item>(g.ids[i]);
        benchmark::DoNotOptimize(item.get());
        i = i + 1 == g.ids.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// The map is filled from a query on the same model, outside the timed loop. Every id asked for is
// therefore present, and find never returns end().
void UnorderedMapHit(benchmark::State& state) {
    auto& g = indexedGraph(static_cast<std::size_t>(state.range(0)));
    std::unordered_map<Uuid, vesk::Artifact, rk::ixo::UuidHash> map;
    map.max_load_factor(1.0);
    rk::ixo::query::Query<vesk::Artifact> all(g.graph->getModel());
    for (const vesk::Artifact& a : all.toVector())
        map.emplace(a->getId(), a);
    std::size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(g.ids[i]);
        benchmark::DoNotOptimize(it);
        i = i + 1 == g.ids.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// A store file holding n task evidences, written once per size.
const std::vector<Uuid>& storeWith(std::size_t n, std::u16string& path) {
    static auto& cache = *new std::map<std::size_t, std::pair<std::u16string, std::vector<Uuid>>>;
    auto& entry = cache[n];
    // An empty path marks a size whose store is not written yet.
    if (entry.first.empty()) {
        entry.first = jw::i18n::to_ustring(bench::scratch().file("lookup_" + std::to_string(n) + ".db"));
        entry.second = bench::shuffledIds(n, 3);
        // Local to this block, so this graph is gone before StoreMiss opens the file with one of
        // its own.
        vesk::qrv::Graph graph(entry.first, false);
        auto tx = graph.getModel()->beginTransaction(false);
        for (const Uuid& id : entry.second)
            vesk::TaskEvidence::Builder(graph.getModel()).doSetId(id).doSetType("kf_test_sim").create();
        tx.commit();
        entry.second = bench::shuffled(entry.second);
    }
    path = entry.first;
    return entry.second;
}

// Each id is asked for once per graph, since a repeated question could be answered from what the
// index already holds. With 1000 ids, iteration 1001 first opens a new graph on the same file,
// with the clock stopped.
void StoreMiss(benchmark::State& state) {
    std::u16string path;
    const auto& ids = storeWith(static_cast<std::size_t>(state.range(0)), path);
    auto graph = std::make_unique<vesk::qrv::Graph>(path, true);
    std::size_t i = 0;
    for (auto _ : state) {
        if (i == ids.size()) {
            state.PauseTiming();
            graph = std::make_unique<vesk::qrv::Graph>(path, true);
            i = 0;
            state.ResumeTiming();
        }
        auto* entry = graph->getTaskEvidenceIndex().findById(ids[i++]);
        benchmark::DoNotOptimize(entry);
    }
    state.SetItemsProcessed(state.iterations());
}

void SqlitePointSelect(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string file = bench::scratch().file("peer_" + std::to_string(n) + ".db");
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // The settings and the CREATE TABLE run as one string, so non-empty settings must end with a
    // semicolon. IF NOT EXISTS matters because the framework may call this function several times
    // for one size, each time on the same file.
    sqlite3_exec(db,
                 (std::string(bench::kPeerSettings) +
                  "CREATE TABLE IF NOT EXISTS t(id BLOB PRIMARY KEY, type TEXT, data BLOB);")
                     .c_str(),
                 nullptr, nullptr, nullptr);
    const auto ids = bench::shuffledIds(n, 3);
    sqlite3_stmt* ins = nullptr;
    // One transaction around all inserts; otherwise each would be committed by itself.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO t VALUES(?, 'kf_test_sim', zeroblob(40))", -1, &ins,
                       nullptr);
    for (const Uuid& id : ids) {
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so ids must stay alive and
        // unchanged while the statement uses it. The same holds for order in the timed loop.
        sqlite3_bind_blob(ins, 1, id.data, 16, SQLITE_STATIC);
        sqlite3_step(ins);
        // A statement that has been stepped must be reset before a new value can be bound.
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const auto order = bench::shuffled(ids);
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db, "SELECT type, data FROM t WHERE id = ?", -1, &sel, nullptr);
    std::size_t i = 0;
    for (auto _ : state) {
        sqlite3_bind_blob(sel, 1, order[i].data, 16, SQLITE_STATIC);
        // The blob pointer is valid only until the statement is stepped, reset or finalized, so it
        // is used before the reset.
        if (sqlite3_step(sel) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_blob(sel, 1));
        sqlite3_reset(sel);
        i = i + 1 == order.size() ? 0 : i + 1;
    }
    // Finalized first, because sqlite3_close refuses to close a connection that still has open
    // statements.
    sqlite3_finalize(sel);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(IndexHit)->Apply(bench::decades<1000, 1000000>);
BENCHMARK(GetItemById)->Apply(bench::decades<1000, 1000000>);
BENCHMARK(UnorderedMapHit)->Apply(bench::decades<1000, 1000000>);
// The two benchmarks that work on a file get a lower upper bound than the in-memory ones, and the
// same one as each other, so that their sizes can be compared.
BENCHMARK(StoreMiss)->Apply(bench::decades<1000, 100000>);
BENCHMARK(SqlitePointSelect)->Apply(bench::decades<1000, 100000>);

BENCHMARK_MAIN();
