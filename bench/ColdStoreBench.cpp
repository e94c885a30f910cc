// A graph opened cold over its store: each figure in a process of its own, from the open on, over a
// store of the shared topology (Topology.hpp) written through the library (the page cache of the
// system warm).
//
// Figures against their peers: the first lookup after the open; a full walk, cold, against the same
// walk on the graph built in memory and against a recursive CTE over the same store file that reads
// every reached row; one file's elements and a count, cold; loading elements one by one against
// SQLite reading the same rows; building the store against SQLite inserting the same rows, the
// write-ahead log it leaves and the close.
//
// Run without arguments it writes Google Benchmark's JSON (--benchmark_out=<file>); with
// --figure=<name> --store=<file> --n=<relationships> it measures one figure and prints nanoseconds
// (StoreBuild writes the store and prints its build time, log bytes, close time and file bytes);
// --build=<file> --n=<relationships> writes a store and keeps it.
#include "BenchSupport.hpp"
#include "FreshProcess.hpp"
#include "Topology.hpp"

#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <rk/ixo/query/Query.hpp>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::build;
using bench::fileAddress;
using bench::itemsFor;
using bench::kPerFile;
using bench::numbered;
using Clock = std::chrono::steady_clock;

// Reads made by ColdLoadElement and SqliteReadRow, which both divide their total time by it and so
// report nanoseconds per element.
constexpr std::size_t kLookups = 2000;

double nanosSince(Clock::time_point start) {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

// The store file opened read-only by SQLite alone, with the store's own settings.
sqlite3* openPeer(const std::string& store) {
    // The caller closes the handle. Being read-only, the peer cannot change the store that later
    // figures still have to read.
    sqlite3* db = nullptr;
    sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, bench::kPeerSettings, nullptr, nullptr, nullptr);
    return db;
}

// Starts from the one artifact with the root's uuid and follows outgoing relationships with no
// restriction on any of the three expressions. Over the shared topology this should reach each
// item, which ColdWalk checks by count.
std::unique_ptr<vesk::qrv::QueryResult> walk(const vesk::qrv::Graph& graph, const vesk::Artifact& root) {
    vesk::qrv::Query query;
    query.setRootNodeExpression(vesk::qrv::exprArtifact(root.get()->getUuid()));
    query.addOutgoingExpression(vesk::qrv::exprAny(), vesk::qrv::exprAny(), vesk::qrv::exprAny());
    return query.execute(graph);
}

// --- the figures, each measured in a process of its own -------------------------------------------

double figure(const std::string& name, const std::string& store, std::size_t relationships) {
    // Runs the one figure named and returns nanoseconds. An implausible result either throws or
    // comes back as -1, which main turns into exit status 1.
    const std::u16string path = std::filesystem::path(store).u16string();
    // Taken before anything is opened. The figures that measure from the open use it; those with
    // setup to leave out take a second reading of their own.
    const auto start = Clock::now();
    if (name == "ColdFirstLookup") {
        vesk::qrv::Graph graph(path, false);
        if (!graph.getArtifactByAddress(fileAddress(0), "ws"))
            throw std::runtime_error("the root file is not there");
        // The time is computed before the graph goes out of scope, so closing the store is not
        // part of the figure.
        return nanosSince(start);
    }
    if (name == "ColdWalk") {
        vesk::qrv::Graph graph(path, false);
        // The figure covers the open, the lookup of the root by address and the walk itself.
        const auto result = walk(graph, graph.getArtifactByAddress(fileAddress(0), "ws"));
        // The clock is read before the check, so the check costs the figure nothing.
        const double ns = nanosSince(start);
        // A walk that stops short would look fast, so the time counts only if the number of items
        // matches the topology, the root included.
        if (result->getItems().size() != itemsFor(relationships))
            throw std::runtime_error("the walk reached " + std::to_string(result->getItems().size()) +
                                     " items");
        return ns;
    }
    // Needs no store: it builds the same topology in memory and starts the clock after that, so
    // only the walk is measured.
    if (name == "MemoryWalk") {
        vesk::qrv::Graph graph(u"", false);
        const auto items = build(graph.getModel(), relationships);
        const auto begin = Clock::now();
        const auto result = walk(graph, items.front());
        return nanosSince(begin);
    }
    if (name == "ColdElementsOfFile") {
        vesk::qrv::Graph graph(path, false);
        // Picks the file in the middle of the store: with 100 files, the one at index 50.
        const auto file =
            graph.getArtifactByAddress(fileAddress(itemsFor(relationships) / kPerFile / 2), "ws");
        const std::size_t found = graph.getAllElementsOf(file).size();
        const double ns = nanosSince(start);
        // kPerFile counts the file itself, so one less is expected as elements.
        if (found != kPerFile - 1)
            throw std::runtime_error("a file of " + std::to_string(found) + " elements");
        return ns;
    }
    if (name == "ColdCount") {
        vesk::qrv::Graph graph(path, false);
        const std::size_t count = rk::ixo::query::Query<vesk::Relationship>(graph.getModel()).count();
        const double ns = nanosSince(start);
        if (count == 0)
            throw std::runtime_error("no relationships counted");
        return ns;
    }
    if (name == "ColdLoadAll") {
        // Every row, class by class: the store's speed of handing over elements in bulk.
        vesk::qrv::Graph graph(path, false);
        // Artifacts and relationships both become elements of the model, so its size has to exceed
        // the number of items alone; otherwise the load was incomplete and the figure is -1.
        graph.getModel()->loadAll();
        const std::size_t made = graph.getModel()->size();
        const double ns = nanosSince(start);
        return made > itemsFor(relationships) ? ns : -1;
    }
    if (name == "SqliteReadAll") {
        // Timed from the start like ColdLoadAll, so opening the database and preparing the
        // statement count on both sides.
        sqlite3* db = openPeer(store);
        sqlite3_stmt* all = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT seq, uuid, class, data FROM zel_elements WHERE class = ?1 ORDER BY seq",
                           -1, &all, nullptr);
        std::size_t rows = 0, bytes = 0;
        // Reads one class after the other in seq order, rebinding the same statement, to follow
        // the bulk load of ColdLoadAll.
        for (const char* c : {"vesk.Artifact", "vesk.Relationship"}) {
            sqlite3_bind_text(all, 1, c, -1, SQLITE_STATIC);
            while (sqlite3_step(all) == SQLITE_ROW) {
                // The summed sizes feed the check at the end: rows without any data make the
                // figure fail.
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(all, 3));
                ++rows;
            }
            sqlite3_reset(all);
        }
        const double ns = nanosSince(start);
        sqlite3_finalize(all);
        sqlite3_close(db);
        return rows > itemsFor(relationships) && bytes > 0 ? ns : -1;
    }
    if (name == "ColdLoadElement") {
        // Elements one by one, each a miss of the index that the store answers; per element.
        vesk::qrv::Graph graph(path, false);
        const std::size_t files = itemsFor(relationships) / kPerFile;
        // The fixed seed draws the same elements in each run, so repeated runs stay comparable.
        std::mt19937_64 random(3);
        std::vector<rk::ixo::Uuid> ids;
        for (std::size_t i = 0; i < kLookups; ++i) {
            const std::u16string file = fileAddress(random() % files);
            // Yields numbers from 1 to kPerFile - 1, as one of the kPerFile places belongs to the
            // file.
            const std::string a = numbered("e", 1 + random() % (kPerFile - 1));
            // An element's id derives from its address and its file's id, and that in turn from
            // the file's address and the storage's id. The name is widened character by character,
            // which holds for ASCII only.
            ids.push_back(vesk::Artifact::createElementId(
                std::u16string(a.begin(), a.end()),
                vesk::Artifact::createFileId(file, vesk::ArtifactStorage::createId("ws"))));
        }
        // Opening the graph and deriving the ids are over by now; only the lookups are timed.
        const auto begin = Clock::now();
        for (const rk::ixo::Uuid& id : ids)
            if (graph.getArtifactIndex().findById(id) == nullptr)
                throw std::runtime_error("an element is missing");
        return nanosSince(begin) / kLookups;
    }
    if (name == "SqliteReadRow") {
        sqlite3* db = openPeer(store);
        std::vector<std::string> uuids;
        sqlite3_stmt* all = nullptr;
        sqlite3_prepare_v2(db, "SELECT uuid FROM zel_elements WHERE class = 'vesk.Artifact'", -1, &all,
                           nullptr);
        // The column's memory is valid only until the next step, so the 16 bytes are copied out.
        while (sqlite3_step(all) == SQLITE_ROW)
            uuids.emplace_back(static_cast<const char*>(sqlite3_column_blob(all, 0)), 16);
        sqlite3_finalize(all);
        std::mt19937_64 random(3);
        sqlite3_stmt* one = nullptr;
        sqlite3_prepare_v2(db, "SELECT class, data FROM zel_elements WHERE uuid = ?", -1, &one, nullptr);
        const auto begin = Clock::now();
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < kLookups; ++i) {
            // SQLITE_STATIC spares the copy; it is allowed because the list of uuids does not
            // change while the statement is in use.
            sqlite3_bind_blob(one, 1, uuids[random() % uuids.size()].data(), 16, SQLITE_STATIC);
            if (sqlite3_step(one) == SQLITE_ROW)
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(one, 1));
            sqlite3_reset(one);
        }
        const double ns = nanosSince(begin) / kLookups;
        sqlite3_finalize(one);
        sqlite3_close(db);
        return bytes > 0 ? ns : -1;
    }
    if (name == "SqliteRecursiveCte") {
        // Every relationship row out of every reached item, and every reached item's row.
        sqlite3* db = openPeer(store);
        sqlite3_stmt* root = nullptr;
        // The root is the artifact with the lowest seq, the first one written.
        sqlite3_prepare_v2(db,
                           "SELECT uuid FROM zel_elements WHERE class = 'vesk.Artifact' ORDER BY seq LIMIT 1",
                           -1, &root, nullptr);
        sqlite3_step(root);
        // Copied, because finalizing the statement frees the column's memory while the uuid is
        // still needed for the next query.
        const std::string rootUuid(static_cast<const char*>(sqlite3_column_blob(root, 0)), 16);
        sqlite3_finalize(root);
        sqlite3_stmt* cte = nullptr;
        // UNION without ALL drops items already reached, so an item with several incoming
        // relationships is expanded once and a cycle ends. The inner count takes the length of the
        // data of each outgoing relationship, which brings those rows into the work.
        sqlite3_prepare_v2(
            db,
            "WITH RECURSIVE reach(uuid) AS (SELECT ?1 UNION SELECT r.k_DestinationItem FROM "
            "zel_elements r JOIN reach ON r.k_SourceItem = reach.uuid) "
            "SELECT e.data, (SELECT count(length(r.data)) FROM zel_elements r WHERE r.k_SourceItem "
            "= e.uuid) FROM reach JOIN zel_elements e ON e.uuid = reach.uuid",
            -1, &cte, nullptr);
        sqlite3_bind_blob(cte, 1, rootUuid.data(), 16, SQLITE_STATIC);
        std::size_t rows = 0;
        while (sqlite3_step(cte) == SQLITE_ROW)
            ++rows;
        const double ns = nanosSince(start);
        sqlite3_finalize(cte);
        sqlite3_close(db);
        // The query returns one row per reached item, the root included, so it must match the same
        // number as ColdWalk.
        if (rows != itemsFor(relationships))
            throw std::runtime_error("the CTE reached " + std::to_string(rows) + " items");
        return ns;
    }
    throw std::runtime_error("no figure " + name);
}

// --- the driver -----------------------------------------------------------------------------------

struct Built {
    // Times are in nanoseconds, sizes in bytes.
    double build = 0, close = 0;
    std::uintmax_t log = 0, file = 0;
};

// Builds the store through the library in one transaction, then closes it.
Built buildStore(const std::string& store, std::size_t relationships) {
    // Replaces any store already at that path. The build time runs from the open through the
    // commit; the close is timed separately.
    Built b;
    std::filesystem::remove(store);
    auto start = Clock::now();
    auto graph = std::make_unique<vesk::qrv::Graph>(std::filesystem::path(store).u16string(), false);
    {
        // The inner scope ends the transaction object before the graph it belongs to is closed.
        auto tx = graph->getModel()->beginTransaction(false);
        build(graph->getModel(), relationships);
        tx.commit();
    }
    b.build = nanosSince(start);
    std::error_code ec;
    // The log has to be measured before the close, since closing the last connection normally
    // moves the log into the main file and deletes it. With the error code, a missing log does not
    // throw but yields the largest value of the type.
    b.log = std::filesystem::file_size(store + "-wal", ec);
    start = Clock::now();
    graph.reset();
    b.close = nanosSince(start);
    // Measured after the close, once the contents of the log have reached the main file.
    b.file = std::filesystem::file_size(store);
    return b;
}

// SQLite inserting the rows of a built store into a table of the same shape, in one transaction.
double insertRows(const std::string& store) {
    // The peer lies next to the store and is removed at the end; the store itself is only read.
    const std::string peer = store + ".peer";
    std::filesystem::remove(peer);
    sqlite3* db = nullptr;
    sqlite3_open(peer.c_str(), &db);
    sqlite3_exec(db, bench::kPeerSettings, nullptr, nullptr, nullptr);
    sqlite3_stmt* schema = nullptr;
    // Attaching the store lets one connection read its schema and rows and write the peer. The
    // path is bound as a parameter, so quotes in it do no harm.
    sqlite3_prepare_v2(db, "ATTACH ?1 AS source", -1, &schema, nullptr);
    sqlite3_bind_text(schema, 1, store.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(schema);
    sqlite3_finalize(schema);
    // The same tables and indexes, empty; then the rows, read first, inserted one by one.
    std::vector<std::string> ddl;
    sqlite3_stmt* q = nullptr;
    // The indexes SQLite makes by itself for UNIQUE have no SQL text and are skipped; they
    // reappear when the table is created.
    sqlite3_prepare_v2(db, "SELECT sql FROM source.sqlite_schema WHERE sql IS NOT NULL AND name LIKE 'zel_%'",
                       -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW)
        ddl.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    // The stored statements name no database, so they create the tables in the peer and not in the
    // attached store.
    for (const std::string& s : ddl)
        sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr);
    // All rows are held in memory before the clock starts, so reading the store is not charged to
    // the inserts. Memory use therefore grows with the store.
    std::vector<std::vector<std::string>> rows;
    int columns = 0;
    sqlite3_prepare_v2(db, "SELECT * FROM source.zel_elements", -1, &q, nullptr);
    columns = sqlite3_column_count(q);
    while (sqlite3_step(q) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(static_cast<std::size_t>(columns));
        // Each column is fetched as bytes; an integer arrives as its decimal text. Null and a blob
        // of length zero both become an empty string.
        for (int c = 0; c < columns; ++c)
            row.emplace_back(static_cast<const char*>(sqlite3_column_blob(q, c)) == nullptr
                                 ? std::string()
                                 : std::string(static_cast<const char*>(sqlite3_column_blob(q, c)),
                                               static_cast<std::size_t>(sqlite3_column_bytes(q, c))));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(q);
    // Has to come after the reading statement is finalized, which would otherwise keep the store
    // locked, and before the transaction begins.
    sqlite3_exec(db, "DETACH source", nullptr, nullptr, nullptr);
    if (rows.empty())
        throw std::runtime_error("the store holds no rows");
    // Builds one placeholder per column: four columns give VALUES(?, ?, ?, ?).
    std::string insert = "INSERT INTO zel_elements VALUES(?";
    for (int c = 1; c < columns; ++c)
        insert += ", ?";
    insert += ")";
    const auto start = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, insert.c_str(), -1, &q, nullptr);
    for (const auto& row : rows) {
        // The first column goes back from decimal text to an integer, so "42" is bound as the
        // number 42 again.
        sqlite3_bind_int64(q, 1, std::strtoll(row[0].c_str(), nullptr, 10));
        for (int c = 1; c < columns; ++c) {
            // The empty string stands for null here, as set up when the rows were read.
            if (row[c].empty())
                sqlite3_bind_null(q, c + 1);
            else
                sqlite3_bind_blob(q, c + 1, row[c].data(), static_cast<int>(row[c].size()), SQLITE_STATIC);
        }
        sqlite3_step(q);
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The commit is inside the time, as it is in the library's build; closing and removing the
    // peer are not.
    const double ns = nanosSince(start);
    sqlite3_close(db);
    std::filesystem::remove(peer);
    return ns;
}

// The build and the peer's inserts in turn, each in a fresh process: the least of `runs` of each.
// The store of the last build stays for the figures that read it.
std::pair<Built, double> bestBuild(const char* self, const std::string& store, std::size_t relationships,
                                   int runs) {
    Built best;
    double inserts = -1;
    const std::string sized = " --store=" + store + " --n=" + std::to_string(relationships);
    for (int run = 0; run < runs; ++run) {
        // Parses the four numbers main prints for StoreBuild, in the same order: build time, log
        // bytes, close time, file bytes. A change to either format needs the other changed too.
        const std::string line = bench::runSelf(self, "--figure=StoreBuild" + sized);
        Built b;
        if (std::sscanf(line.c_str(), "%lf %ju %lf %ju", &b.build, &b.log, &b.close, &b.file) != 4)
            throw std::runtime_error("StoreBuild printed " + line);
        // Keeps the whole record of the fastest build, so the log, close and file figures belong
        // to that run and are not minima of their own.
        if (run == 0 || b.build < best.build)
            best = b;
        // Has to follow the build within the run, as it reads the rows of the store just written.
        const double ns =
            std::strtod(bench::runSelf(self, "--figure=SqliteInsertRows" + sized).c_str(), nullptr);
        inserts = run == 0 ? ns : std::min(inserts, ns);
    }
    return {best, inserts};
}

// Starts this same program again for each figure, so that no figure finds caches or heap left over
// from another.
int drive(const char* self, const std::string& out) {
    const char* figures[] = {"ColdFirstLookup",    "ColdWalk",     "MemoryWalk",      "SqliteRecursiveCte",
                             "ColdElementsOfFile", "ColdCount",    "ColdLoadElement", "SqliteReadRow",
                             "ColdLoadAll",        "SqliteReadAll"};
    std::vector<std::string> entries;
    // Sizes are 10000, 100000 and 1000000 relationships unless BENCH_MAX caps them.
    for (const std::int64_t n : bench::sizes(10000, 1000000)) {
        const std::string store = bench::scratch().file("cold_" + std::to_string(n) + ".db");
        const auto size = static_cast<std::size_t>(n);
        // The largest size is measured once, the smaller ones three times with the best kept.
        const int runs = n >= 1000000 ? 1 : 3;
        // Comes before the other figures because they open the store its last build leaves behind.
        const auto [b, rawInserts] = bestBuild(self, store, size, runs);
        std::printf("%zu relationships: built in %.3g s, log %.3g MB, closed in %.3g s, file %.3g MB; raw "
                    "inserts %.3g s\n",
                    size, b.build / 1e9, static_cast<double>(b.log) / 1e6, b.close / 1e9,
                    static_cast<double>(b.file) / 1e6, rawInserts / 1e9);
        // The extra text is a piece of JSON that starts with its own comma, to be appended to the
        // fields of the entry.
        entries.push_back(bench::entry("StoreBuild", size, b.build,
                                       ", \"log_bytes\": " + std::to_string(b.log) +
                                           ", \"file_bytes\": " + std::to_string(b.file)));
        entries.push_back(bench::entry("StoreClose", size, b.close));
        entries.push_back(bench::entry("SqliteInsertRows", size, rawInserts));
        for (const char* f : figures) {
            const double ns = bench::bestOf(
                self, "--figure=" + std::string(f) + " --store=" + store + " --n=" + std::to_string(size),
                runs);
            std::printf("  %-20s %12.4g ms\n", f, ns / 1e6);
            std::fflush(stdout);
            entries.push_back(bench::entry(f, size, ns));
        }
        // Removed before the next size, so the stores do not pile up on the disk.
        std::filesystem::remove(store);
    }
    // Written once after the last size; a run that breaks off earlier does not get here.
    bench::writeJson(self, out, entries);
    return 0;
}

} // namespace

// The same program is driver and measured process. A build request comes first, then the two
// figures that write files, then any other named figure; with no figure given it drives the full
// run.
int main(int argc, char** argv) {
    return bench::guardedMain(argc, argv, [&](std::map<std::string, std::string> args) {
        // Keeps the store it builds; the insert comparison removes only its own peer file.
        if (args.count("build") != 0) {
            // A store to look at: --build=<file> --n=<relationships>.
            const Built b = buildStore(args["build"], std::stoul(args["n"]));
            std::printf("built in %.3g s, raw inserts %.3g s\n", b.build / 1e9,
                        insertRows(args["build"]) / 1e9);
            return 0;
        }
        const std::string figureName = args.count("figure") != 0 ? args["figure"] : "";
        if (figureName == "StoreBuild") {
            const Built b = buildStore(args["store"], std::stoul(args["n"]));
            // This line is the interface to bestBuild, which reads it back with a matching format.
            std::printf("%.0f %ju %.0f %ju\n", b.build, b.log, b.close, b.file);
            return 0;
        }
        if (figureName == "SqliteInsertRows") {
            std::printf("%.0f\n", insertRows(args["store"]));
            return 0;
        }
        if (!figureName.empty()) {
            // Prints the figure as a bare number for the parent process to read; a negative one
            // also sets a failing exit status.
            const double ns = figure(figureName, args["store"], std::stoul(args["n"]));
            std::printf("%.0f\n", ns);
            return ns < 0 ? 1 : 0;
        }
        // argv[0] is passed on so that the driver can start itself again; the results go to
        // cold_store.json by default.
        return drive(argv[0], bench::jsonOut(args, "cold_store.json"));
    });
}
