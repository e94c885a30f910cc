/*
 * Opens graphs over real store files in scratch directories and checks both the files and what the
 * next graph reads back. Items are written through one graph, and after it has gone another over
 * the same path has to answer from the file. SQLite is also used directly, to leave a write-ahead
 * log behind as a killed process would and to read values without going through a graph. The last
 * test forks a child that dies at a chosen row change, and the parent then judges the store the
 * child left.
 */
#include "ConnectToZEL.hpp"
#include "support/ScratchDir.hpp"

#include <vesk/qrv/ArtifactUtils.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/ArtifactModel.hpp>
#include <vesk/TestHooks.hpp>

#include <corvel/core/except/IMsgIDException.hpp>
#include <zel_datasource/DataSource.hpp>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Over the real store file.
namespace {

namespace fs = std::filesystem;
using vesk::qrv::Graph;
using vesk::qrv::test::readFile;
using vesk::qrv::test::ScratchDir;
using vesk::qrv::test::writeFile;

// Letting go of the returned pointer ends the graph and its hold on the store. The tests use that:
// `graphAt(path).reset()` makes or opens a store and closes it again in one statement, and an
// unnamed result lasts until the end of its statement.
std::shared_ptr<Graph> graphAt(const fs::path& path, bool flag = false) {
    return std::shared_ptr<Graph>(new Graph(path.u16string(), flag));
}

// A storage of another model, carrying the id its custom id gives.
vesk::ArtifactStorage storage(const char* id) {
    const rk::ixo::Model elsewhere = rk::ixo::Model::create();
    return vesk::ArtifactStorage::Builder(elsewhere)
        .doSetCustomId(id)
        .doSetId(vesk::ArtifactStorage::createId(id))
        .create();
}

TEST(GraphStore, AGraphWithAPathMakesTheStoreInAMissingDirectoryAndAttachesIt) {
    const struct {
        // The flag shows in toDataSourceSync, which is 1 without it and 0 with it; toModelSync is
        // 2 both times.
        bool flag;
        int toDataSource;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        ScratchDir dir;
        const fs::path path = dir / "stores/graph.db";
        auto graph = graphAt(path, c.flag);
        EXPECT_TRUE(fs::is_regular_file(path));
        ASSERT_NE(graph->getModel()->getDataSource(), nullptr);
        EXPECT_EQ(graph->getModel()->toModelSync(), 2);
        EXPECT_EQ(graph->getModel()->toDataSourceSync(), c.toDataSource);
    }
}

TEST(GraphStore, AStoreOfAnotherVersionIsKeptAsideAndReplaced) {
    ScratchDir dir;
    const fs::path path = dir / "graph.db";
    // In the first round the old store goes to `graph.db.old`. In the second that name is taken,
    // so it has to go to `graph.db.old.1` and leave the first backup in place.
    for (const char* backup : {"graph.db.old", "graph.db.old.1"}) {
        // Clears away the new store the previous round left at the path. In the first round there
        // is nothing to remove, which is no error.
        fs::remove(path);
        zel_datasource::DataSource::writeEmptyStore(path.u16string(), "0.0-earlier");
        auto graph = graphAt(path);
        EXPECT_TRUE(fs::exists(dir / backup)) << backup;
        EXPECT_NE(graph->getModel()->getDataSource(), nullptr);
    }
    EXPECT_TRUE(fs::exists(path));
}

// The store as its process leaves it when killed after committing `sql` and before its log went
// back into the file: the commit is in the log beside it only.
void leaveInLog(const fs::path& store, const char* sql) {
    // The log must carry the store's name with `-wal` added, since that is where SQLite looks for
    // it. An ASSERT that fails in this helper ends the helper only, and the calling test runs on.
    const fs::path log = store.string() + "-wal";
    const fs::path file = store.string() + ".crash", fileLog = store.string() + ".crash-wal";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    // WAL mode sends the commit to the log, and an autocheckpoint of 0 keeps SQLite from moving it
    // into the store file by itself.
    for (const char* step : {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0", sql})
        ASSERT_EQ(sqlite3_exec(db, step, nullptr, nullptr, nullptr), SQLITE_OK) << step;
    // Both files are copied while the connection is open. Closing the last connection writes the
    // log back into the store and deletes it, which would undo the state wanted here.
    fs::copy_file(store, file);
    fs::copy_file(log, fileLog);
    sqlite3_close(db);
    // The copies replace what the clean close left. The shared-memory file is not needed, as
    // SQLite rebuilds it from the log.
    fs::rename(file, store);
    fs::rename(fileLog, log);
}

// The first column of the first row that `sql` gives over the store, as text; empty for none.
std::string firstValueOf(const fs::path& store, const char* sql) {
    // Both pointers start as null because finalizing a null statement and closing a null
    // connection do nothing, so a failed open or prepare can take the same way out.
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    std::string value;
    // Read-only, so asking about a missing file fails and does not create one.
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    // The text has been copied into `value` by now; the pointer SQLite gave for it is valid no
    // longer than the statement.
    sqlite3_finalize(query);
    sqlite3_close(db);
    return value;
}

// What the old store's last commit left in its log goes aside with it; the new store at the path
// takes up nothing of the old one, so the next graph opens it as it is.
TEST(GraphStore, AStoreOfAnotherVersionIsKeptAsideWithWhatItsLogHeld) {
    ScratchDir dir;
    const fs::path path = dir / "graph.db";
    zel_datasource::DataSource::writeEmptyStore(path.u16string(), "0.0-earlier");
    // From here the file itself says `0.0-earlier` and its log says `0.0-last`, so the value read
    // later tells whether the log was taken into account.
    leaveInLog(path, "UPDATE zel_meta SET value = '0.0-last' WHERE key = 'package_version'");
    {
        const rk::ixo::Model elsewhere = rk::ixo::Model::create();
        // The graph is a temporary and closes at the end of this statement, before the files are
        // examined.
        graphAt(path)->addStorage(vesk::ArtifactStorage::Builder(elsewhere)
                                      .doSetCustomId("ws")
                                      .doSetId(vesk::ArtifactStorage::createId("ws"))
                                      .create());
    }
    // `0.0-last` can be read here only if the log was moved along under the backup's name. A
    // backup of the file alone would give `0.0-earlier`.
    EXPECT_EQ(firstValueOf(dir / "graph.db.old", "SELECT value FROM zel_meta WHERE key = 'package_version'"),
              "0.0-last");
    // Had the old log stayed at the path, this open could read `0.0-last` from it, take the new
    // store for one of another version and move it to `graph.db.old.1`.
    const auto reopened = graphAt(path);
    EXPECT_FALSE(fs::exists(dir / "graph.db.old.1")) << "the new store was refused in turn";
    EXPECT_TRUE(reopened->getStorageByCustomId("ws"));
}

TEST(GraphStore, AFileThatIsNotAStoreStopsTheGraphAndStaysAsItWas) {
    ScratchDir dir;
    const fs::path path = dir / "graph.db";
    writeFile(path, "not a store at all");
    try {
        graphAt(path);
        ADD_FAILURE() << "nothing thrown";
    } catch (const corvel::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessage().catalog, "vyt_zel:datasource");
        // A version mismatch is the case in which a store is put aside and replaced. The error
        // here has to be a different one, because this file must stay where it is.
        EXPECT_NE(e.get_error_id(), "vyt_zel:datasource:PackageVersionMismatch");
    }
    EXPECT_EQ(readFile(path), "not a store at all");
    EXPECT_FALSE(fs::exists(dir / "graph.db.old"));
}

// The system reads a path only up to a NUL character: no store or folder may appear at the path
// cut short there.
TEST(GraphStore, AStorePathWithANulCharacterIsRefusedRatherThanCutShort) {
    ScratchDir dir;
    // The length is given because construction from the pointer alone would stop at the NUL and
    // yield an empty string. The result is the NUL followed by `x`.
    const std::u16string nul(u"\0x", 2);
    // The folder is the file system's to refuse, the store file the store's.
    const struct {
        const char* name;
        std::u16string path;
        // Where the store or folder would appear if the path ended at the NUL: `graph` for the
        // first case, `stores` for the second.
        fs::path cut;
        std::string errorId;
    } cases[] = {
        {"in the file name", (dir / "graph").u16string() + nul + u".db", dir / "graph",
         "vyt_zel:datasource:CannotOpen"},
        {"in the folder's name", (dir / "stores").u16string() + nul + u"/graph.db", dir / "stores",
         "a file-system error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Remains if the constructor throws nothing, so the failure then reads "nothing" against
        // the expected error.
        std::string errorId = "nothing";
        try {
            std::shared_ptr<Graph>(new Graph(c.path, false));
        } catch (const corvel::core::except::IMsgIDException& e) {
            errorId = e.get_error_id();
        } catch (const std::exception&) {
            // A standard exception without a message id is reduced to this label, as the test
            // depends on which side refused the path and not on the wording.
            errorId = "a file-system error";
        }
        EXPECT_EQ(errorId, c.errorId);
        EXPECT_FALSE(fs::exists(c.cut));
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST(GraphStore, ConnectingTellsWhetherTheStoreFileIsNew) {
    ScratchDir dir;
    const jw::filesystem::basic_path path((dir / "graph.db").u16string());
    const rk::ixo::Model first = rk::ixo::Model::create();
    EXPECT_TRUE(vesk::connectToZEL(path, first, 2, 1, 0));
    EXPECT_NE(first->getDataSource(), nullptr);
    // The first model is done with the store before the second connects, so the second call meets
    // an existing file that is not in use.
    first->destroy();

    const rk::ixo::Model second = rk::ixo::Model::create();
    EXPECT_FALSE(vesk::connectToZEL(path, second, 2, 1, 0));
    EXPECT_FALSE(fs::exists(dir / "graph.db.old"));
}

TEST(GraphStore, ItemsOfOneGraphAreFoundByTheNextOverTheSameStore) {
    ScratchDir dir;
    const fs::path path = dir / "graph.db";
    vesk::Uuid taskId;
    {
        auto writer = graphAt(path);
        // The items are built straight in the model and not through the graph's adding members.
        // Each is given the id that the create functions derive from its texts, since the reader's
        // lookups compute that same id and would miss an item without it.
        const rk::ixo::Model& m = writer->getModel();
        auto ws = vesk::ArtifactStorage::Builder(m)
                      .doSetCustomId("ws")
                      .doSetId(vesk::ArtifactStorage::createId("ws"))
                      .create();
        auto mdl = vesk::Artifact::Builder(m)
                       .doSetAddress(u"/p/a.mdl")
                       .doSetStorage(ws)
                       .doSetId(vesk::Artifact::createFileId(u"/p/a.mdl", ws->getId()))
                       .create();
        vesk::Artifact::Builder(m)
            .doSetAddress(u"blk")
            .doSetParentArtifact(mdl)
            .doSetId(vesk::Artifact::createElementId(u"blk", mdl->getId()))
            .create();
        taskId = vesk::TaskEvidence::createId("sim", "run-1");
        vesk::TaskEvidence::Builder(m).doSetType("sim").doSetCustomId("run-1").doSetId(taskId).create();
    }

    auto reader = graphAt(path);
    const vesk::ArtifactStorage ws = reader->getStorageByCustomId("ws");
    ASSERT_TRUE(ws);
    EXPECT_EQ(ws->getCustomId(), "ws");
    const vesk::Artifact mdl = reader->getArtifactByAddress(u"/p/a.mdl", "ws");
    ASSERT_TRUE(mdl);
    EXPECT_EQ(mdl->getAddress(), u"/p/a.mdl");
    const vesk::Artifact blk = reader->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws");
    ASSERT_TRUE(blk);
    EXPECT_EQ(blk->getParentArtifact(), mdl);
    EXPECT_TRUE(reader->getTaskEvidenceByCustomId("sim", "run-1"));
    EXPECT_TRUE(reader->getById<vesk::Item>(taskId));

    *reader->getArtifactIndex().findById(mdl->getId()) = vesk::Artifact();
    // The empty handle assigned above leaves the entry in place as a tombstone. The lookup stops
    // there and does not go on to the store, which would bring the file back.
    EXPECT_FALSE(reader->getArtifactByAddress(u"/p/a.mdl", "ws"))
        << "removed, though the store still holds it";
}

// Questions over every item of a kind see what the store holds, not only what was loaded.
TEST(GraphStore, CountsAndCollectionsOfAReopenedGraphCoverTheStore) {
    ScratchDir dir;
    const fs::path path = dir / "graph.db";
    {
        auto writer = graphAt(path);
        const rk::ixo::Model& m = writer->getModel();
        auto ws = vesk::ArtifactStorage::Builder(m)
                      .doSetCustomId("ws")
                      .doSetId(vesk::ArtifactStorage::createId("ws"))
                      .create();
        for (const char16_t* address : {u"/p/a.mdl", u"/p/b.mdl", u"/p/c.mdl"})
            vesk::Artifact::Builder(m)
                .doSetAddress(address)
                .doSetStorage(ws)
                .doSetId(vesk::Artifact::createFileId(address, ws->getId()))
                .create();
        vesk::TaskEvidence::Builder(m)
            .doSetType("sim")
            .doSetCustomId("run-1")
            .doSetId(vesk::TaskEvidence::createId("sim", "run-1"))
            .create();
    }
    auto reader = graphAt(path);
    // One of them loaded on its own first: it is counted once.
    ASSERT_TRUE(reader->getArtifactByAddress(u"/p/b.mdl", "ws"));
    EXPECT_EQ(vesk::qrv::collectAllArtifacts(reader->getModel()).size(), 3u);
    // Three files and one task evidence. The storage is not counted as an item.
    EXPECT_EQ(vesk::qrv::collectAllItems(reader->getModel()).size(), 4u);
    EXPECT_EQ(reader->getAllFileArtifacts().size(), 3u);
}

// A store file removed after a crash leaves its log behind: the new store made at the path takes
// none of it up, and the log is kept aside.
TEST(GraphStore, ANewStoreTakesUpNothingOfALogLeftWithoutItsFile) {
    ScratchDir dir;
    const fs::path path = dir / "graph.db";
    graphAt(path).reset();
    // The table exists in the log alone; the store file beside it knows nothing of it.
    leaveInLog(path, "CREATE TABLE earlier(x)");
    // Removes the store file only and leaves its `-wal` file at the path.
    fs::remove(path);
    graphAt(path).reset();
    // A replayed log would give "1". An unreadable store would give an empty string, so "0" also
    // shows that the new file is a working database.
    EXPECT_EQ(firstValueOf(path, "SELECT count(*) FROM sqlite_master WHERE name = 'earlier'"), "0");
    EXPECT_TRUE(fs::exists(path.string() + "-wal.old"));
}

// A graph whose file was removed keeps what it opened; a new store made at the path meanwhile is
// another file, and the first graph going away touches none of its side files.
TEST(GraphStore, AGraphOverARemovedFileLeavesTheNewStoreAtThePathAlone) {
    ScratchDir dir;
    const fs::path path = dir / "graph.db";
    auto first = graphAt(path);
    first->addStorage(storage("old"));
    // `first` is still open, and an open file that has been unlinked stays usable through the
    // descriptors already held.
    fs::remove(path);
    const auto second = graphAt(path);
    second->addStorage(storage("new"));
    // `second` is still open, so the storage it just wrote may be in its log and not yet in the
    // file. If `first` deleted side files by name while closing, it would delete that log.
    first.reset();
    const Graph reader(path.u16string(), true);
    EXPECT_TRUE(reader.getStorageByCustomId("new"));
    EXPECT_FALSE(reader.getStorageByCustomId("old"));
}

// Row changes the store's connections have made in this process; the process dies at the one after
// `killAt`, as a kill at that moment would end it.
int rowChanges = 0;
// Set in the forked child, which has its own copy of both counters; the parent's stay at 0.
int killAt = 0;

// Counts first and compares afterwards: with `killAt` 0 the process dies at the first change, with
// 2 it lets two pass and dies at the third. `_exit` runs no destructors, so nothing is rolled back
// or closed on the way out. Status 3 tells the parent this was the kill and not a finished edit.
void dieAtRowChange(void*, int, const char*, const char*, sqlite3_int64) {
    if (++rowChanges > killAt)
        ::_exit(3);
}

// Has the signature of an SQLite extension's entry point. Registered as an automatic extension, it
// runs for each connection opened afterwards, which is how the hook gets into connections the
// graph opens for itself.
int watchRowChanges(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_update_hook(db, &dieAtRowChange, nullptr);
    return SQLITE_OK;
}

// An edit that writes several rows, killed after each of them in turn in a child process: the store
// the next graph opens holds all of the edit or none of it.
TEST(GraphStore, AWriterKilledInTheMiddleOfAnEditLeavesAllOfItOrNone) {
    constexpr int kElements = 5;
    // One digit names the element, so `kElements` may not exceed 10.
    const auto element = [](int i) { return u"e" + std::u16string(1, static_cast<char16_t>(u'0' + i)); };
    const auto fileA = [](const Graph& g) { return g.getArtifactByAddress(u"/p/a.mdl", "ws"); };
    const auto fileB = [](const Graph& g) { return g.getArtifactByAddress(u"/p/b.mdl", "ws"); };
    // The file found by its address, carrying it, and every element found under it.
    const auto fileWithElementsAt = [&](const Graph& g, const std::u16string& address) {
        const vesk::Artifact file = g.getArtifactByAddress(address, "ws");
        // Comparing the address catches a half-written move, in which the file is already found
        // under the new id but still carries its old address.
        bool all = file && file->getAddress() == address;
        for (int i = 0; i < kElements; ++i)
            all = all && g.getArtifactByAddress(element(i), address, "ws");
        return all;
    };
    const auto property = [](const Graph& g, const std::string& name, const std::u16string& value) {
        const auto* p = g.getSharedPropertyIndex().findById(vesk::SharedProperty::createId(name, value));
        // A missing entry and a tombstone are both a no. Name and value are compared as well,
        // since the id could have been written without them.
        return p != nullptr && *p && (*p)->getName() == name && (*p)->getValue() == value;
    };
    const auto filesAt = [](const Graph& g, const std::u16string& address) {
        // Counts by address over all files and not by id, so that a file stored before it was
        // given its id still shows up.
        int n = 0;
        for (const vesk::Artifact& f : g.getAllFileArtifacts())
            n += f->getAddress() == address ? 1 : 0;
        return n;
    };
    const auto outgoing = [](const vesk::Artifact& a, vesk::RelationshipType type) {
        vesk::Relationship found;
        for (const vesk::Relationship& r : a->getOutgoingRelationships().toVector())
            if (r->getType() == type)
                found = r;
        return found;
    };
    const auto slotConnectedTo = [&](const Graph& g, bool connected) {
        const vesk::Relationship r = outgoing(fileA(g), vesk::RelationshipType::REQUIRES);
        // The relationship's flag and the slot's handling artifact must agree: connected means the
        // slot is handled by b.mdl, disconnected means it is not. With only one of the two
        // written, the answer is false for both values of `connected`, and the test fails.
        return r && r->getIsConnected() == connected &&
               (r->getSlot()->getHandlingArtifact() == fileB(g)) == connected;
    };
    const auto slotAt = [&](const Graph& g, const std::u16string& parentAddress,
                            const std::u16string& address) {
        const vesk::Slot slot = outgoing(fileA(g), vesk::RelationshipType::REQUIRES)->getSlot();
        return slot->getParentAddress() == parentAddress && slot->getAddress() == address;
    };
    const rk::ixo::Model elsewhere = rk::ixo::Model::create();
    const struct {
        const char* name;
        std::function<void(Graph&)> edit;
        // Of the graph over the store after the kill: whether it holds the edit, and whether it
        // holds what was there before it.
        std::function<bool(const Graph&)> done, before;
    } cases[] = {
        {"moving a file with its elements", [&](Graph& g) { g.moveArtifact(fileA(g), {}, u"/p/moved.mdl"); },
         [&](const Graph& g) { return fileWithElementsAt(g, u"/p/moved.mdl"); },
         [&](const Graph& g) { return fileWithElementsAt(g, u"/p/a.mdl"); }},
        {"changing a shared property",
         [](Graph& g) {
             // Name and value both change, and the id with them. The property is passed as the
             // index's own entry.
             g.changeSharedProperty(
                 *g.getSharedPropertyIndex().findById(vesk::SharedProperty::createId("owner", u"me")),
                 "keeper", u"you");
         },
         [&](const Graph& g) { return property(g, "keeper", u"you"); },
         [&](const Graph& g) { return property(g, "owner", u"me"); }},
        {"adding a file that carries no id",
         [&](Graph& g) {
             // No id is set, so the graph has to supply it. A file stored without one would be
             // counted by filesAt yet not found by its address, making both `done` and `before`
             // false.
             g.addArtifact(vesk::Artifact::Builder(elsewhere)
                               .doSetAddress(u"/p/new.mdl")
                               .doSetStorage(storage("ws"))
                               .create());
         },
         [&](const Graph& g) {
             return filesAt(g, u"/p/new.mdl") == 1 && g.getArtifactByAddress(u"/p/new.mdl", "ws");
         },
         [&](const Graph& g) { return filesAt(g, u"/p/new.mdl") == 0; }},
        {"removing a containment",
         [&](Graph& g) { g.removeRelationship(outgoing(fileA(g), vesk::RelationshipType::CONTAINS)); },
         [&](const Graph& g) {
             // The contained element has to go together with the relationship; one gone without
             // the other is neither state.
             return !outgoing(fileA(g), vesk::RelationshipType::CONTAINS) &&
                    !g.getArtifactByAddress(element(0), u"/p/a.mdl", "ws");
         },
         [&](const Graph& g) {
             return outgoing(fileA(g), vesk::RelationshipType::CONTAINS) &&
                    g.getArtifactByAddress(element(0), u"/p/a.mdl", "ws");
         }},
        {"disconnecting a relationship",
         [&](Graph& g) {
             g.disconnectRelationship(outgoing(fileA(g), vesk::RelationshipType::REQUIRES), false);
         },
         [&](const Graph& g) { return slotConnectedTo(g, false); },
         [&](const Graph& g) { return slotConnectedTo(g, true); }},
        {"moving a slot",
         [&](Graph& g) {
             // Changes two values at once, from (`/p/b.mdl`, empty) to (`/p/c.mdl`, `x`), and a
             // mixture of them matches neither check.
             g.moveSlot(outgoing(fileA(g), vesk::RelationshipType::REQUIRES)->getSlot(), u"/p/c.mdl", u"x");
         },
         [&](const Graph& g) { return slotAt(g, u"/p/c.mdl", u"x"); },
         [&](const Graph& g) { return slotAt(g, u"/p/b.mdl", u""); }},
        {"updating an artifact",
         [&](Graph& g) {
             const vesk::Artifact source =
                 vesk::Artifact::Builder(elsewhere).doSetAddress(u"/p/b.mdl").doSetType("diagram").create();
             // Makes the source unhealthy, so the update has a status to carry over besides the
             // type.
             vesk::testhooks::setStatusWord(source, 7);
             g.updateArtifact(fileB(g), source);
         },
         [&](const Graph& g) {
             return fileB(g)->getType() == "diagram" && !vesk::qrv::utils::isHealthy(fileB(g));
         },
         [&](const Graph& g) {
             return fileB(g)->getType().empty() && vesk::qrv::utils::isHealthy(fileB(g));
         }},
    };
    for (const auto& c : cases) {
        bool finished = false;
        // If an edit makes n row changes, the rounds 0 to n-1 are killed and round n runs to its
        // end, which stops the loop. The limit of 100 keeps it from running on for ever; the check
        // after the loop reports an edit that did not finish.
        for (int at = 0; !finished && at < 100; ++at) {
            SCOPED_TRACE(std::string(c.name) + ", killed after row change " + std::to_string(at));
            // A new store for each round, because the round before may have left the edit done.
            ScratchDir dir;
            const fs::path path = dir / "graph.db";
            {
                // The graph lives in its own block so that it is closed before the fork; an SQLite
                // connection must not be carried into a child process.
                auto g = graphAt(path);
                const auto ws = g->addStorage(storage("ws"));
                const auto file = g->try_createArtifact(u"/p/a.mdl", ws).first;
                for (int i = 0; i < kElements; ++i)
                    g->try_createArtifact(element(i), file);
                g->addRelationship(file, vesk::RelationshipType::CONTAINS,
                                   g->getArtifactByAddress(element(0), u"/p/a.mdl", "ws"), false);
                const auto other = g->try_createArtifact(u"/p/b.mdl", ws).first;
                const auto open = vesk::Slot::Builder(g->getModel()).doSetParentAddress(u"/p/b.mdl").create();
                // Builds the connected state that slotConnectedTo expects: the relationship ends
                // at b.mdl and has a slot, and the next line makes b.mdl that slot's handling
                // artifact.
                g->addRelationship(file, vesk::RelationshipType::REQUIRES, other, false)->setSlot(open);
                open->setHandlingArtifact(other);
                g->addSharedProperty(vesk::SharedProperty::Builder(elsewhere)
                                         .doSetName("owner")
                                         .doSetValue(u"me")
                                         .doSetId(vesk::SharedProperty::createId("owner", u"me"))
                                         .create());
            }
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // The child leaves through `_exit` on both ways out. A normal return would run the
            // rest of the test in two processes and let the child's ScratchDir clean up the
            // directory the parent still needs.
            if (child == 0) {
                killAt = at;
                // Has to come before graphAt, as connections that are already open do not get the
                // hook.
                sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watchRowChanges));
                // The graph is a temporary, so closing it is also part of what may be interrupted.
                c.edit(*graphAt(path));
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            // A child ended by a signal has crashed, which is different from the planned exit, and
            // stops the test here.
            ASSERT_TRUE(WIFEXITED(status));
            const auto g = graphAt(path);
            const bool done = c.done(*g);
            // Exactly one of the two must hold. Both false means part of the edit was stored; both
            // true means the old state survived beside the new.
            EXPECT_TRUE(done != c.before(*g)) << "done " << done;
            finished = WEXITSTATUS(status) == 0;
            // A finished child must have stored the edit. A killed one may have stored it too, if
            // the commit came before the change it died at.
            EXPECT_TRUE(done || !finished);
        }
        EXPECT_TRUE(finished) << c.name;
    }
}

} // namespace
