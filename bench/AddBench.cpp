// Building a graph: n files with m elements each through try_createArtifact, each element drawn
// into its file by a CONTAINS relationship. In memory against plain structs in a hash map (the
// limit); over a store against the same rows inserted into SQLite directly in one transaction
// (the peer). Memory per item is what the heap grew by.
#include "BenchSupport.hpp"

#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/Graph.hpp>

#include <jw/i18n/convert.hpp>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <unordered_map>

namespace {

// A file and its ten elements make up eleven items, so the benchmarks divide the item count by
// kElementsPerFile + 1, rounding down: 1000 items become 90 files with 900 elements, 990 artifacts
// in all.
constexpr int kElementsPerFile = 10;

// Counts the bytes currently handed out by the allocator's arenas, so temporaries freed between
// two readings drop out of their difference.
std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Depends on nothing but the index, so the plain map and the SQLite rows get the same file
// addresses as the graph: 3 gives /project/model_3.
std::u16string addressOf(std::int64_t i) {
    return u"/project/model_" + jw::i18n::to_ustring(std::to_string(i));
}

// The rate counter is divided by the measured time, so the items of one iteration are first
// multiplied by the iterations: 1000 items in 5 iterations over 0.5 s give 10000 per second. The
// bytes are those of a single iteration and are not scaled.
void report(benchmark::State& state, std::int64_t items, std::size_t bytes) {
    state.counters["items_per_second"] = benchmark::Counter(
        static_cast<double>(items) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_item"] = static_cast<double>(bytes) / static_cast<double>(items);
}

// Leaves transactions to the caller: the in-memory benchmark calls it bare, the store benchmark
// wraps it in one. The storage has to exist before the first file, which takes it as its parent.
void fill(vesk::qrv::Graph& graph, std::int64_t files) {
    auto storage = vesk::ArtifactStorage::Builder(graph.getModel()).doSetCustomId("ws").create();
    for (std::int64_t f = 0; f < files; ++f) {
        auto file = graph.try_createArtifact(addressOf(f), storage).first;
        for (int e = 0; e < kElementsPerFile; ++e) {
            // The addresses block_0 to block_9 repeat in each file, so it is the parent passed
            // along that tells the elements of different files apart.
            auto element =
                graph.try_createArtifact(u"block_" + jw::i18n::to_ustring(std::to_string(e)), file).first;
            graph.addRelationship(file, vesk::RelationshipType::CONTAINS, element, false);
        }
    }
}

void GraphAdd(benchmark::State& state) {
    const std::int64_t items = state.range(0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Read before the graph exists, so the graph's own fixed size is spread over the items
        // too.
        const std::size_t before = heapInUse();
        auto graph = std::make_unique<vesk::qrv::Graph>(u"", false);
        // try_create needs the storage indexed; the storage itself is not counted.
        fill(*graph, items / (kElementsPerFile + 1));
        // Must be read while the graph is still alive. Each iteration overwrites it, so the last
        // one is reported.
        bytes = heapInUse() - before;
        state.PauseTiming();
        // Destroyed by hand inside the pause; left to the end of the scope, the teardown would be
        // timed.
        graph.reset();
        state.ResumeTiming();
    }
    report(state, items, bytes);
}

// Containment is reduced to a list of ids in the file's entry and a parent id in the element's,
// with no relationship object in between.
struct PlainArtifact {
    rk::ixo::Uuid id;
    std::u16string address;
    rk::ixo::Uuid parent;
    std::vector<rk::ixo::Uuid> contains;
};

void PlainMapAdd(benchmark::State& state) {
    const std::int64_t items = state.range(0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        auto map = std::make_unique<std::unordered_map<rk::ixo::Uuid, PlainArtifact, rk::ixo::UuidHash>>();
        const auto storageId = vesk::ArtifactStorage::createId("ws");
        for (std::int64_t f = 0; f < items / (kElementsPerFile + 1); ++f) {
            const auto fileId = vesk::Artifact::createFileId(addressOf(f), storageId);
            // The lookup inserts an empty entry, which the next two lines fill. The reference is
            // not used after the elements go in.
            auto& file = (*map)[fileId];
            file.id = fileId;
            file.address = addressOf(f);
            for (int e = 0; e < kElementsPerFile; ++e) {
                const std::u16string address = u"block_" + jw::i18n::to_ustring(std::to_string(e));
                const auto id = vesk::Artifact::createElementId(address, fileId);
                auto& element = (*map)[id];
                // Replaces the empty entry the lookup has just made. The file is then looked up
                // again by id to append the containment, so an element costs two hash lookups.
                element = PlainArtifact{id, address, fileId, {}};
                (*map)[fileId].contains.push_back(id);
            }
        }
        bytes = heapInUse() - before;
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    report(state, items, bytes);
}

void StoreGraphAdd(benchmark::State& state) {
    const std::int64_t items = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = bench::scratch().file("add_" + std::to_string(items) + ".db");
        // Each iteration starts from an empty store; removing a file that does not exist is not an
        // error. Opening the graph stays outside the timing, as creating the tables does for the
        // peer.
        std::filesystem::remove(file);
        auto graph = std::make_unique<vesk::qrv::Graph>(jw::i18n::to_ustring(file), false);
        state.ResumeTiming();
        // One transaction spans the whole fill, and its commit is timed, matching the BEGIN and
        // COMMIT of SqliteInsert.
        auto tx = graph->getModel()->beginTransaction(false);
        fill(*graph, items / (kElementsPerFile + 1));
        tx.commit();
        state.PauseTiming();
        graph.reset();
        state.ResumeTiming();
    }
    // Memory is not measured over a store, so bytes_per_item shows zero here.
    report(state, items, 0);
}

// The same artifacts and containments as rows: one table of artifacts with an id index, one of
// relationships, in one transaction.
void SqliteInsert(benchmark::State& state) {
    const std::int64_t items = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = bench::scratch().file("peer_add_" + std::to_string(items) + ".db");
        std::filesystem::remove(file);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // The UNIQUE columns bring an index of their own, so an artifact row updates two indexes
        // and a relationship row three.
        sqlite3_exec(
            db,
            (std::string(bench::kPeerSettings) +
             "CREATE TABLE artifact(uuid BLOB NOT NULL UNIQUE, id BLOB, address TEXT, parent BLOB, data "
             "BLOB);"
             "CREATE INDEX artifact_id ON artifact(id);"
             "CREATE TABLE relationship(uuid BLOB NOT NULL UNIQUE, type INTEGER, source BLOB, destination "
             "BLOB);"
             "CREATE INDEX relationship_source ON relationship(source);"
             "CREATE INDEX relationship_destination ON relationship(destination);")
                .c_str(),
            nullptr, nullptr, nullptr);
        sqlite3_stmt* art = nullptr;
        sqlite3_stmt* rel = nullptr;
        // Prepared once, outside the timing, and reused for each row. The 60 zero bytes of data
        // and the type 2 are constants in the statements and need no binding.
        sqlite3_prepare_v2(db, "INSERT INTO artifact VALUES(?, ?, ?, ?, zeroblob(60))", -1, &art, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO relationship VALUES(?, 2, ?, ?)", -1, &rel, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const auto storageId = vesk::ArtifactStorage::createId("ws");
        // Returns the fresh random uuid of the row, which the caller needs as the parent of
        // elements and as both ends of a relationship; the id derived from the address is just
        // another column.
        auto insertArtifact = [&](const rk::ixo::Uuid& id, const std::string& address,
                                  const rk::ixo::Uuid* parent) {
            const rk::ixo::Uuid uuid = rk::ixo::newRandomUuid();
            // SQLITE_TRANSIENT makes SQLite copy the value during the call, so locals and
            // temporaries may be bound.
            sqlite3_bind_blob(art, 1, uuid.data, 16, SQLITE_TRANSIENT);
            sqlite3_bind_blob(art, 2, id.data, 16, SQLITE_TRANSIENT);
            sqlite3_bind_text(art, 3, address.c_str(), -1, SQLITE_TRANSIENT);
            // Bindings survive sqlite3_reset, so a missing parent has to be bound as null
            // explicitly; otherwise a file would take over the parent of the element inserted
            // before it.
            if (parent != nullptr)
                sqlite3_bind_blob(art, 4, parent->data, 16, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(art, 4);
            sqlite3_step(art);
            // A statement that has been stepped must be reset before it accepts new bindings.
            sqlite3_reset(art);
            return uuid;
        };
        for (std::int64_t f = 0; f < items / (kElementsPerFile + 1); ++f) {
            const auto fileId = vesk::Artifact::createFileId(addressOf(f), storageId);
            const auto fileUuid = insertArtifact(fileId, jw::i18n::to_string(addressOf(f)), nullptr);
            for (int e = 0; e < kElementsPerFile; ++e) {
                const std::u16string address = u"block_" + jw::i18n::to_ustring(std::to_string(e));
                const auto id = vesk::Artifact::createElementId(address, fileId);
                const auto uuid = insertArtifact(id, jw::i18n::to_string(address), &fileUuid);
                const rk::ixo::Uuid r = rk::ixo::newRandomUuid();
                sqlite3_bind_blob(rel, 1, r.data, 16, SQLITE_TRANSIENT);
                sqlite3_bind_blob(rel, 2, fileUuid.data, 16, SQLITE_TRANSIENT);
                sqlite3_bind_blob(rel, 3, uuid.data, 16, SQLITE_TRANSIENT);
                sqlite3_step(rel);
                sqlite3_reset(rel);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        // Both statements go before the connection, as sqlite3_close refuses to close while a
        // statement is still open.
        sqlite3_finalize(art);
        sqlite3_finalize(rel);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    report(state, items, 0);
}

} // namespace

// Sizes run 1000, 10000, 100000 and 1000000 unless BENCH_MAX caps them.
BENCHMARK(GraphAdd)->Apply(bench::decades<1000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainMapAdd)->Apply(bench::decades<1000, 1000000>)->Unit(benchmark::kMillisecond);
// Fixed at one iteration, so each size writes its database file once instead of as often as the
// framework would choose.
BENCHMARK(StoreGraphAdd)->Apply(bench::decades<1000, 1000000>)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SqliteInsert)->Apply(bench::decades<1000, 1000000>)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
