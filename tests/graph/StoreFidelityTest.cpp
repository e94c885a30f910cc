/*
 * Builds small models in a graph kept in a database file, lets go of that graph, opens a new one
 * over the same file and checks what it answers. The fixture's current graph and its path are the
 * state that steps of a test share. Handles taken before a reopen belong to the former graph, so
 * the tests look elements up again by address, or compare uuids and counts. Some tests go past the
 * graph and read or rewrite the file through SQLite itself. Others check who may open a store, and
 * how much a question loads.
 */
#include "EditingFixture.hpp"
#include "RelationshipRules.hpp"
#include "support/ScratchDir.hpp"

#include <vesk/qrv/UnresolvedRelationshipBuilder.hpp>

#include <zel_datasource/DataSource.hpp>

#include <boost/uuid/uuid_io.hpp>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// A graph opened over the store of another answers as that graph did, for what the reopened graph
// has not loaded yet as well.
namespace {

namespace fs = std::filesystem;
namespace factory = vesk::qrv::UnresolvedRelationshipBuilderFactory;
using vesk::qrv::Graph;
using R = vesk::RelationshipType;
using namespace vesk::qrv::test;

class StoreFidelity : public GraphEditing {
public:
    // Must stay declared before path, whose initializer uses it: members are initialized in the
    // order of their declaration.
    ScratchDir dir;
    std::u16string path = (dir / "graph.db").u16string();

    // Puts a writing graph over path in place of the fixture's own; the second argument is the
    // read-only flag. The SetUp of the base class is not called from here.
    void SetUp() override { graph.reset(new Graph(path, false)); }
    // The graph over the store again, nothing loaded.
    void reopen(bool readOnly = false) {
        // The old graph has to go before the new one is constructed. With the second line alone,
        // the new Graph would be built while the old one still held the store, and a second writer
        // is refused.
        graph.reset();
        graph.reset(new Graph(path, readOnly));
    }
    // Gives "-" for an empty handle, so that a missing element shows up as a difference in a
    // compared list and is not dereferenced.
    static std::string uuidText(const rk::ixo::ModelElement& e) {
        return e ? boost::uuids::to_string(e.get()->getUuid()) : "-";
    }
    std::vector<std::string> uuidsOf(const std::vector<vesk::Artifact>& artifacts) {
        std::vector<std::string> out;
        out.reserve(artifacts.size());
        for (const auto& a : artifacts)
            out.push_back(uuidText(a));
        return out;
    }
};

TEST_F(StoreFidelity, ASaveRightAfterOpeningWritesEveryStoredElement) {
    const auto ws = storage("ws");
    const auto f = file(u"/p/f.mdl", ws);
    draw(f, R::CONTAINS, element(u"e", f));
    reopen();
    // The reopen stands before the loop, so the XML save is the one that meets a graph with
    // nothing loaded. Each save is paired with the load that reads its format.
    for (auto [save, load] : {std::pair{&Graph::saveAsXml, &Graph::loadFromXml},
                              std::pair{&Graph::saveAsJson, &Graph::loadFromJson}}) {
        const std::u16string file = (dir / "saved").u16string();
        EXPECT_TRUE(((*graph).*save)(file));
        Graph copy(u"", false);
        (copy.*load)(file);
        const auto loaded = copy.getArtifactByAddress(u"/p/f.mdl", "ws");
        ASSERT_TRUE(loaded);
        // The one relationship is the CONTAINS from the file to e. It shows that the save wrote
        // relationships too, not just the two artifacts.
        EXPECT_EQ(loaded->getOutgoingRelationships().size(), 1u);
        EXPECT_TRUE(copy.getArtifactByAddress(u"e", u"/p/f.mdl", "ws"));
    }
}

TEST_F(StoreFidelity, RemovingAStorageRemovesItsFilesThatAreNotLoaded) {
    const auto ws = storage("ws");
    file(u"/p/a.mdl", ws);
    file(u"/p/b.mdl", ws);
    reopen();
    // The graph has loaded neither file here, so the removal has to reach their rows through the
    // store and not through the objects in memory.
    ASSERT_TRUE(graph->removeStorage(graph->getStorageByCustomId("ws")));
    EXPECT_FALSE(graph->getArtifactByAddress(u"/p/a.mdl", "ws"));
    EXPECT_TRUE(graph->getAllFileArtifacts().empty());
    // The checks above could pass with the files merely hidden in memory. A fresh graph shows
    // whether their rows have left the store; a.mdl is asked for before this reopen and b.mdl
    // after it.
    reopen();
    EXPECT_FALSE(graph->getArtifactByAddress(u"/p/b.mdl", "ws"));
    EXPECT_TRUE(graph->getAllFileArtifacts().empty());
}

TEST_F(StoreFidelity, AMovedFileTakesItsSlotsAlong) {
    struct Case {
        const char* label;
        bool slotFirst; // the slot made before its file was added
        bool reopened;
    };
    // Crosses both orders of making the slot and its file with both states of the graph. A slot
    // names its file by address, so it can exist before that file does.
    for (const Case& c :
         {Case{"in memory", false, false}, Case{"slot first, in memory", true, false},
          Case{"over the store", false, true}, Case{"slot first, over the store", true, true}}) {
        SCOPED_TRACE(c.label);
        renewGraph();
        // Each case gets a database named after its label, so no case finds the files of another
        // under the same addresses.
        graph.reset(new Graph((dir / (std::string(c.label) + ".db")).u16string(), false));
        const auto ws = storage("ws");
        const auto owner = file(u"/p/owner.mdl", ws);
        vesk::Relationship open;
        if (c.slotFirst)
            open = unresolved(owner, R::REQUIRES, false, slot(u"/p/f.mdl"));
        const auto f = file(u"/p/f.mdl", ws);
        if (!c.slotFirst)
            open = unresolved(owner, R::REQUIRES, false, slot(u"/p/f.mdl"));
        // This store is not the one at path, so reopen() would open the wrong one. The same two
        // steps are done by hand, again with the old graph released first.
        if (c.reopened) {
            const std::u16string p = (dir / (std::string(c.label) + ".db")).u16string();
            graph.reset();
            graph.reset(new Graph(p, false));
        }
        const auto moved = graph->moveArtifact(graph->getArtifactByAddress(u"/p/f.mdl", "ws"),
                                               vesk::ArtifactStorage(), u"/p/g.mdl");
        ASSERT_TRUE(moved);
        // Looked up again because in the reopened cases the handle from before belongs to a graph
        // that is gone. The owner itself was not moved; just the slot it requires must now name
        // g.mdl instead of f.mdl.
        const auto o = graph->getArtifactByAddress(u"/p/owner.mdl", "ws");
        ASSERT_EQ(o->getOutgoingRelationships().size(), 1u);
        const vesk::Slot s = o->getOutgoingRelationships().front()->getSlot();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->getParentAddress(), u"/p/g.mdl");
    }
}

TEST_F(StoreFidelity, AnItemLoadedFromTheStoreHasItsSharedData) {
    const auto ws = storage("ws");
    const auto f = file(u"/p/f.mdl", ws);
    // The property is linked to the file and is no part of the file's own address, so loading the
    // file by address has to bring the link along.
    graph->linkSharedProperty(graph->addSharedProperty(foreignProperty("unit", u"u1")), f);
    reopen();
    const auto loaded = graph->getArtifactByAddress(u"/p/f.mdl", "ws");
    EXPECT_TRUE(loaded->hasSharedData("unit"));
    EXPECT_TRUE(loaded->findSharedProperty("unit", u"u1"));
}

// The model is a chain, f contains e1 and e1 contains e2, with T1 deriving e2 at its end. To find
// that, a check on f has to follow two containment steps through rows that are not loaded.
TEST_F(StoreFidelity, RulesInDebugModeSeeRelationshipsOfItemsNotLoaded) {
    const auto ws = storage("ws");
    const auto f = file(u"/p/f.mdl", ws);
    const auto e1 = element(u"e1", f);
    const auto e2 = element(u"e2", f);
    draw(f, R::CONTAINS, e1);
    draw(e1, R::CONTAINS, e2);
    draw(task("T1"), R::DERIVES, e2);
    const auto t2 = task("T2");
    draw(e1, R::REQUIRES, t2);
    reopen();
    // Set after the model is built and reopened, just before the checks that are meant to run
    // under it.
    Graph::DebugMode = true;
    const auto fileAgain = graph->getArtifactByAddress(u"/p/f.mdl", "ws");
    const auto taskAgain = graph->getTaskEvidenceByCustomId("sim", "T2");
    // T2 is fed by e1 of f: DERIVES_2. A task under f derives e2 already: DERIVES_3 (checked by
    // a task without that input).
    EXPECT_EQ(raised([&] { vesk::qrv::checkRelationshipRules(taskAgain, R::DERIVES, fileAgain); }),
              ruleViolation("DERIVES_2"));
    // T3 is created on the spot and has no input from f, so the rule about fed tasks does not
    // apply to it and the one about T1 comes to light.
    EXPECT_EQ(raised([&] {
                  vesk::qrv::checkRelationshipRules(graph->try_createTaskEvidence("sim", "T3").first,
                                                    R::DERIVES, fileAgain);
              }),
              ruleViolation("DERIVES_3"));
}

TEST_F(StoreFidelity, AReadingGraphForgetsTheStoreOnceALoadReplacedItsContents) {
    const auto ws = storage("ws");
    file(u"/p/old.mdl", ws);
    Graph other(u"", false);
    other.try_createArtifact(u"/p/new.mdl", other.addStorage(foreignStorage("ws")));
    const std::u16string saved = (dir / "new.xml").u16string();
    other.saveAsXml(saved);
    // A read-only graph cannot write the loaded contents back, so the file still holds old.mdl.
    // Any lookup that fell back to the store after the load would find it.
    reopen(true);
    graph->loadFromXml(saved);
    EXPECT_TRUE(graph->getArtifactByAddress(u"/p/new.mdl", "ws"));
    EXPECT_FALSE(graph->getArtifactByAddress(u"/p/old.mdl", "ws"));
    // A count of 2 would mean that the row of old.mdl was mixed in with the loaded file.
    EXPECT_EQ(graph->getAllFileArtifacts().size(), 1u);
}

TEST_F(StoreFidelity, ALoadedFileIsExactlyWhatTheStoreHoldsAfterwards) {
    const auto ws = storage("ws");
    const auto a = file(u"/p/a.mdl", ws);
    const auto b = file(u"/p/b.mdl", ws);
    draw(a, R::TRACES, b);
    const std::u16string saved = (dir / "graph.json").u16string();
    graph->saveAsJson(saved);
    // Added after the save, so it is in the store but not in the saved file. The load has to
    // delete its row although the graph never loaded it.
    file(u"/p/c.mdl", ws);
    reopen();
    graph->loadFromJson(saved); // the same uuids as the rows not loaded
    // Everything from here on is answered from what the load wrote to the store, not from the
    // objects it left in memory.
    reopen();
    EXPECT_EQ(graph->getAllFileArtifacts().size(), 2u);
    EXPECT_FALSE(graph->getArtifactByAddress(u"/p/c.mdl", "ws"));
    ASSERT_TRUE(graph->getArtifactByAddress(u"/p/a.mdl", "ws"));
    EXPECT_EQ(graph->getArtifactByAddress(u"/p/a.mdl", "ws")->getOutgoingRelationships().size(), 1u);
    sqlite3* db = nullptr;
    // A second, read-only connection beside the open graph, which sees what the graph has
    // committed.
    ASSERT_EQ(sqlite3_open_v2(fs::path(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    // Rows are compared with distinct uuids: if the load had added its elements beside the old
    // rows of the same uuid, the first count would be higher than the second. A failed prepare
    // leaves q null, and the step below then does not return SQLITE_ROW.
    sqlite3_prepare_v2(db, "SELECT count(*), count(DISTINCT uuid) FROM zel_elements", -1, &q, nullptr);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(q, 0), 4) << "a storage, two files and their relationship";
    EXPECT_EQ(sqlite3_column_int(q, 1), 4);
    sqlite3_finalize(q);
    sqlite3_close(db);
}

// What another program may leave of a store it worked on: pages of another size, rows written back
// in another order, its log in another mode. The graph over it answers as before.
TEST_F(StoreFidelity, AStoreRewrittenByAnotherProgramAnswersAsBefore) {
    const auto ws = storage("ws");
    const auto a = file(u"/p/a.mdl", ws);
    const auto b = file(u"/p/b.mdl", ws);
    const auto e1 = element(u"e1", a);
    const auto e2 = element(u"e2", a);
    // e2 is contained before e1 although it was made after it, so the order of the relationships
    // differs from that of the elements and mixing them up changes the saved text.
    draw(a, R::CONTAINS, e2);
    draw(a, R::CONTAINS, e1);
    draw(e1, R::TRACES, b);
    draw(task("T"), R::DERIVES, a);
    const auto owner = graph->addSharedProperty(foreignProperty("owner", u"ann"));
    graph->linkSharedProperty(owner, e2);
    graph->linkSharedProperty(owner, b);
    factory::createRelationshipToFile(e1, R::REQUIRES, u"/p/b.mdl", u"port", {{u"kind", u"in"}})
        .createIntoGraph(*graph);
    // Turns the whole graph into one comparable text. What stands before "elements" is left out of
    // the comparison; if the key were missing, find would give npos and substr would throw.
    const auto answers = [&] {
        const std::u16string saved = (dir / "answers.json").u16string();
        graph->saveAsJson(saved); // loads every stored element
        const std::string text = readFile(fs::path(saved));
        return text.substr(text.find("\"elements\""));
    };
    const std::string before = answers();
    // The journal mode is set to DELETE first because SQLite does not change the page size of a
    // database in WAL mode. The rewrites add up: each one works on the store as the one before
    // left it, and nothing restores it in between.
    const struct {
        const char* label;
        const char* sql;
    } rewrites[] = {
        {"vacuumed into smaller pages", "PRAGMA journal_mode=DELETE; PRAGMA page_size=512; VACUUM;"},
        {"vacuumed into larger pages", "PRAGMA journal_mode=DELETE; PRAGMA page_size=65536; VACUUM;"},
        {"rows written back the other way round",
         "CREATE TEMP TABLE e AS SELECT * FROM zel_elements; DELETE FROM zel_elements; "
         "INSERT INTO zel_elements SELECT * FROM e ORDER BY seq DESC; "
         "CREATE TEMP TABLE l AS SELECT * FROM zel_links; DELETE FROM zel_links; "
         "INSERT INTO zel_links SELECT * FROM l ORDER BY rowid DESC; VACUUM;"},
        {"its log left in rollback mode", "PRAGMA journal_mode=DELETE;"},
    };
    for (const auto& rewrite : rewrites) {
        SCOPED_TRACE(rewrite.label);
        // The graph must release the file first: SQLite needs it to itself to leave WAL mode and
        // to vacuum.
        graph.reset();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(fs::path(path).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        char* error = nullptr;
        // The message is streamed only when the check fails, so a null error on success is not
        // printed; sqlite3_free takes null as well.
        EXPECT_EQ(sqlite3_exec(db, rewrite.sql, nullptr, nullptr, &error), SQLITE_OK) << error;
        sqlite3_free(error);
        sqlite3_close(db);
        // The reading graph comes first, so that it meets the file as the rewrite left it, before
        // a writing graph has opened it.
        for (const bool readOnly : {true, false}) {
            reopen(readOnly);
            EXPECT_EQ(answers(), before) << (readOnly ? "reading" : "writing");
        }
        const auto found = graph->getArtifactByAddress(u"e1", u"/p/a.mdl", "ws");
        ASSERT_TRUE(found);
        EXPECT_EQ(graph->getContainer(found), graph->getArtifactByAddress(u"/p/a.mdl", "ws"));
    }
}

TEST_F(StoreFidelity, ARefusedOpenLeavesNoSideFiles) {
    storage("ws");
    // Makes the database larger than the 4096 bytes kept below, so that the copy is a truncated
    // database and not a whole one.
    for (int i = 0; i < 200; ++i)
        task("run-" + std::to_string(i));
    graph.reset();
    std::string bytes = readFile(fs::path(path));
    const fs::path cut = dir / "cut.db";
    // The stream is a temporary and closes at the end of this statement, so the bytes are written
    // out before the graph opens the file.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 4096);
    EXPECT_NE(raised([&] { Graph g(cut.u16string(), false); }).errorId, "");
    // The suffixes SQLite adds to a database's name for its log, shared memory and rollback
    // journal.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(cut.string() + suffix)) << suffix;
}

TEST_F(StoreFidelity, ModelOrderIsTheOrderOfMakingWhateverTheOrderOfLoading) {
    const auto ws = storage("ws");
    std::vector<std::string> made;
    for (const char16_t* a : {u"/p/1.mdl", u"/p/2.mdl", u"/p/3.mdl"})
        made.push_back(uuidText(file(a, ws)));
    reopen();
    // Loads 3 and then 2, and leaves 1 to the question below. An answer in order of loading would
    // be 3, 2, 1, while the expected one is 1, 2, 3.
    for (const char16_t* a : {u"/p/3.mdl", u"/p/2.mdl"})
        graph->getArtifactByAddress(a, "ws");
    EXPECT_EQ(uuidsOf(graph->getAllFileArtifacts()), made);
}

TEST_F(StoreFidelity, AReferenceToARemovedRowReadsAsADestroyedElement) {
    const auto ws = storage("ws");
    const auto f = file(u"/p/f.mdl", ws);
    element(u"loose", f); // no containment: it outlives its file
    // Taken while the file is still live, to ask for it by uuid after its row is gone.
    const vesk::Uuid fileUuid = f.get()->getUuid();
    graph->removeArtifact(f);
    reopen();
    const auto loose = graph->getArtifactByAddress(u"loose", u"/p/f.mdl", "ws");
    ASSERT_TRUE(loose);
    // The row of loose still refers to the removed file. That reference must not lead to a member
    // of the graph, and the lookup by uuid below must not find the file either.
    EXPECT_FALSE(graph->belongsToGraph(loose->getParentArtifact()));
    EXPECT_FALSE(vesk::qrv::findItemByUuid(model(), fileUuid));
}

// In memory every reference to a destroyed element is to that one element: so over the store too,
// for rows loaded before it was destroyed and after.
TEST_F(StoreFidelity, ADestroyedElementIsOneElementToRowsLoadedBeforeAndAfter) {
    const auto ws = storage("ws");
    const auto f = file(u"/p/f.mdl", ws);
    element(u"a", f);
    element(u"b", f);
    reopen();
    const auto a = graph->getArtifactByAddress(u"a", u"/p/f.mdl", "ws");
    // Loads the file through a, so that a holds the live object which the next step destroys. b is
    // not loaded until after that.
    ASSERT_TRUE(a->getParentArtifact());
    ASSERT_TRUE(graph->removeArtifact(graph->getArtifactByAddress(u"/p/f.mdl", "ws")));
    const auto b = graph->getArtifactByAddress(u"b", u"/p/f.mdl", "ws");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getParentArtifact(), a->getParentArtifact());
    EXPECT_FALSE(b->getParentArtifact().get()->isLive());
    // The rule has to see a and b as elements of the same file. With a separate destroyed parent
    // for each, they would look like elements of two files.
    EXPECT_EQ(raised([&] { vesk::qrv::checkRelationshipRules(a, R::CONTAINS, b); }), nothing())
        << "elements of one file";
}

TEST_F(StoreFidelity, ATestHookThatChangesAUuidChangesTheStoreToo) {
    const auto ws = storage("ws");
    const auto f = file(u"/p/f.mdl", ws);
    const auto e = element(u"e", f);
    draw(f, R::CONTAINS, e);
    vesk::Uuid fixed{};
    fixed.data[15] = 7;
    // Both e, as the element's parent, and the CONTAINS relationship refer to f, so their stored
    // references have to follow the new uuid. The parent and the relationship count are checked
    // below.
    vesk::testhooks::setElementUuid(f, fixed);
    reopen();
    const auto again = graph->getArtifactByAddress(u"/p/f.mdl", "ws");
    ASSERT_TRUE(again);
    EXPECT_EQ(again.get()->getUuid(), fixed);
    EXPECT_EQ(graph->getArtifactByAddress(u"e", u"/p/f.mdl", "ws")->getParentArtifact(), again);
    EXPECT_EQ(again->getOutgoingRelationships().size(), 1u);
}

TEST_F(StoreFidelity, ASecondWritingGraphOverTheStoreIsRefused) {
    storage("ws");
    EXPECT_EQ(raised([&] { Graph second(path, false); }).errorId, "vyt_zel:datasource:StoreInUse");
    // A reader is let in beside the writer. It stays open to the end, so the last graph also shows
    // that a reader does not keep the next writer out.
    Graph reader(path, true);
    EXPECT_TRUE(reader.getStorageByCustomId("ws"));
    graph.reset();
    Graph next(path, false);
    EXPECT_TRUE(next.getStorageByCustomId("ws"));
}

// A question that the store's indexes answer loads the rows of its answer and a few more, never a
// whole class: the store holds some 140 elements, each question's answer a handful.
TEST_F(StoreFidelity, QuestionsOfAReopenedGraphLoadOnlyWhatTheyAnswerWith) {
    const auto ws = storage("ws");
    const auto other = storage("other");
    for (int f = 0; f < 12; ++f) {
        // Addresses run from /p/fa.mdl to /p/fl.mdl. The file with f == 3 is /p/fd.mdl, the one
        // the questions are asked about and the only one with a deriving task.
        const std::u16string address = u"/p/f" + std::u16string(1, static_cast<char16_t>(u'a' + f)) + u".mdl";
        const auto parent = file(address, ws);
        for (const char16_t* e : {u"e1", u"e2", u"e3", u"e4"})
            draw(parent, R::CONTAINS, element(e, parent));
        slot(address);
        slot(address);
        if (f == 3) {
            graph->addRelationship(task("T"), R::DERIVES, parent, true);
            vesk::testhooks::setDerivationFlag(parent, true);
        }
    }
    for (int f = 0; f < 6; ++f)
        file(u"/q/g" + std::u16string(1, static_cast<char16_t>(u'a' + f)) + u".mdl", other);

    struct Case {
        const char* question;
        std::function<std::size_t(Graph&, const vesk::Artifact& file)> ask;
        std::size_t answer;
    };
    // Runs inside the question, so the element it loads counts towards that question's limit.
    const auto elementOf = [](Graph& g, const vesk::Artifact& f) {
        return g.getArtifactByAddress(u"e2", f->getAddress(), "ws");
    };
    const Case cases[] = {
        {"elements of a file", [](Graph& g, const vesk::Artifact& f) { return g.getAllElementsOf(f).size(); },
         4},
        {"slots of a file", [](Graph&, const vesk::Artifact& f) { return f->getSlots().size(); }, 2},
        {"files of a storage",
         [](Graph& g, const vesk::Artifact&) {
             return g.getStorageByCustomId("other")->getArtifacts().size();
         },
         6},
        {"contents of a file", [](Graph& g, const vesk::Artifact& f) { return g.getContents(f).size(); }, 4},
        {"container of an element",
         [&](Graph& g, const vesk::Artifact& f) {
             return g.getContainer(elementOf(g, f)) == f ? std::size_t{1} : std::size_t{0};
         },
         1},
        {"task that derived an element's file",
         [&](Graph& g, const vesk::Artifact& f) {
             return g.getDerivingTaskEvidence(elementOf(g, f)) ? 1u : 0u;
         },
         1},
    };
    for (const bool readOnly : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.question) + (readOnly ? ", reading graph" : ""));
            // A new graph for each question, so that nothing loaded for an earlier one makes a
            // later one look cheap.
            reopen(readOnly);
            const auto f = graph->getArtifactByAddress(u"/p/fd.mdl", "ws");
            ASSERT_TRUE(f);
            // Taken after the file itself is loaded, so only what the question adds is counted.
            const std::size_t before = model()->size();
            EXPECT_EQ(c.ask(*graph, f), c.answer);
            // Leaves room for a relationship beside each element of the answer, and six more. For
            // the four elements of a file that is 2 * 4 + 6 = 14, well below the 48 elements of
            // all twelve files.
            EXPECT_LE(model()->size() - before, 2 * c.answer + 6) << "of " << model()->size() << " loaded";
        }
}

// Removing a file keeps its elements that nothing contains; moving another file onto its place
// re-keys that file's element of the same address onto the id the kept element still holds, so two
// live artifacts carry one id. The graph keeps the one it indexed first, the kept element; over the
// store (and after a load) the id finds the element made first, the moved one.
// Expected: the reopened graph finds what the graph found before it let go of the store.
// Not mended: which of the two an id must find is a choice of the identity rules, not of the store.
TEST_F(StoreFidelity, DISABLED_AnIdTwoArtifactsCarryAfterAMoveFindsTheSameOneOnceReopened) {
    const auto ws = storage("ws");
    // The order of making matters: b.mdl and its x come before a.mdl and its x. The x under a.mdl
    // is kept when its file goes, and the move then brings the older x to the same address.
    const auto moved = file(u"/p/b.mdl", ws);
    element(u"x", moved);
    const auto removed = file(u"/p/a.mdl", ws);
    element(u"x", removed);
    ASSERT_TRUE(graph->removeArtifact(removed));
    ASSERT_EQ(graph->moveArtifact(moved, vesk::ArtifactStorage(), u"/p/a.mdl"), moved);
    const std::string before = uuidText(graph->getArtifactByAddress(u"x", u"/p/a.mdl", "ws"));
    reopen();
    EXPECT_EQ(uuidText(graph->getArtifactByAddress(u"x", u"/p/a.mdl", "ws")), before);
}

} // namespace
