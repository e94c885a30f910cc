/*
 * Checks how a graph takes in, finds again, links and re-keys its items, and what state it is in
 * after a refusal or a failure. Most tests hold a table of rows, whose lambdas make, remove or
 * look up one kind of item, and a loop that puts the rows through the same steps. The lambdas act
 * on the fixture's graph only when called, so a row can be run repeatedly; the rows share that
 * graph, so their order can matter. Failures are brought about by bad arguments, by a store told
 * to refuse one change, or by hooks that make id functions or builders fail.
 */
#include "EditingFixture.hpp"
#include "StoreStandIn.hpp"

#include <vesk/utils/LogArgNames.hpp>
#include <vesk/utils/LoggerConfig.hpp>
#include <vesk/utils/MemoryLogOutput.hpp>

#include <rk/ixo/Uuid.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using rk::ixo::ModelElement;
using rk::ixo::Uuid;
using namespace vesk::qrv::test;
namespace utils = vesk::utils;

using Created = std::pair<ModelElement, bool>;
// Widens the typed handle to ModelElement, so that rows for artifacts and for task evidence fit
// one std::function type. A result of "nothing made" then compares equal to Created(), a null
// element with false.
template <class T> Created created(const std::pair<T, bool>& made) {
    return {made.first, made.second};
}

// Adds nothing to the fixture. It keeps the tests that need no logger apart from TryCreateLogging,
// whose set-up is process-wide.
class AddingTest : public GraphEditing {};

// The handle is passed by value, but the id is set on the element it refers to. Given an item
// already in the graph, this changes that item in place, which the refusal test relies on.
template <class H> H withRandomId(H item) {
    item->setId(rk::ixo::newRandomUuid());
    return item;
}

// The lookups are given only names and addresses, never the random id, so they find the copy only
// if the graph indexed it under the id computed from those.
TEST_F(AddingTest, AddingCopiesAnItemIntoTheGraphUnderItsComputedIdWhateverIdItCarried) {
    const struct {
        const char* name;
        std::function<ModelElement()> add;
        std::function<ModelElement()> lookup;
    } cases[] = {
        {"storage", [&] { return graph->addStorage(withRandomId(foreignStorage("ws"))); },
         [&] { return graph->getStorageByCustomId("ws"); }},
        {"file",
         [&] { return graph->addArtifact(withRandomId(foreignFile(u"/p/a.mdl", foreignStorage("ws")))); },
         [&] { return graph->getArtifactByAddress(u"/p/a.mdl", "ws"); }},
        {"element",
         [&] {
             return graph->addArtifact(
                 withRandomId(foreignElement(u"blk", foreignFile(u"/p/a.mdl", foreignStorage("ws")))));
         },
         [&] { return graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws"); }},
        {"task evidence", [&] { return graph->addTaskEvidence(withRandomId(foreignTask("run-1"))); },
         [&] { return graph->getTaskEvidenceByCustomId("sim", "run-1"); }},
        {"shared property",
         [&] { return graph->addSharedProperty(withRandomId(foreignProperty("owner", u"me"))); },
         [&] {
             return *graph->getSharedPropertyIndex().findById(vesk::SharedProperty::createId("owner", u"me"));
         }},
    };
    // The rows run in dependency order: the file needs the storage "ws" of the first row, and the
    // element needs the file of the second. Moving a row ahead of its parent would turn the add
    // into a refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each row, since each one adds. Growth by exactly one shows that only the
        // item itself is copied: the element arrives with a foreign file and a foreign storage
        // behind it, and neither may come along.
        const std::size_t before = model()->size();
        const ModelElement copy = c.add();
        EXPECT_TRUE(graph->belongsToGraph(copy));
        EXPECT_EQ(c.lookup(), copy);
        EXPECT_EQ(model()->size(), before + 1);
    }
    // The foreign items pointed at parents in another model. Their copies must point at the
    // graph's own storage and file instead, or the graph would hold references leading out of its
    // model.
    const auto mdl = graph->getArtifactByAddress(u"/p/a.mdl", "ws");
    EXPECT_EQ(mdl->getStorage(), graph->getStorageByCustomId("ws"));
    EXPECT_EQ(graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws")->getParentArtifact(), mdl);
}

// Covers three grounds for refusal: a null handle, a parent the graph does not hold, and an id
// already taken. A parent that exists only on the foreign item counts as missing, as with the
// storage "other".
TEST_F(AddingTest, AddingRefusesNullItemsMissingStoragesOrParentsAndDuplicates) {
    const auto ws = storage("ws");
    const auto mdl = file(u"/p/a.mdl", ws);
    const auto blk = element(u"blk", mdl);
    const auto run = task("run-1");
    const auto prop = graph->addSharedProperty(foreignProperty("owner", u"me"));
    // Items of this graph carrying ids that are not the computed ones: refused by their own id.
    const auto oddStorage = withRandomId(storage("odd"));
    const auto oddFile = withRandomId(file(u"/p/odd.mdl", ws));
    const auto oddTask = withRandomId(task("odd"));
    const auto oddProperty = withRandomId(graph->addSharedProperty(foreignProperty("odd", u"odd")));

    // The expected errors are built with the table, before any case runs, so they hold the ids the
    // items had at that point.
    const struct {
        const char* name;
        std::function<void()> add;
        Raised expected;
    } cases[] = {
        {"null storage", [&] { graph->addStorage(vesk::ArtifactStorage()); }, invalidElement("Storage")},
        {"null artifact", [&] { graph->addArtifact(vesk::Artifact()); }, invalidElement("Artifact")},
        {"null task evidence", [&] { graph->addTaskEvidence(vesk::TaskEvidence()); },
         invalidElement("Task Evidence")},
        {"null shared property", [&] { graph->addSharedProperty(vesk::SharedProperty()); },
         invalidElement("Shared Property")},
        {"file before its storage",
         [&] { graph->addArtifact(foreignFile(u"/p/b.mdl", foreignStorage("other"))); },
         invalidElement("Storage")},
        {"file without a storage",
         [&] { graph->addArtifact(vesk::Artifact::Builder(elsewhere).doSetAddress(u"/p/c.mdl").create()); },
         invalidElement("Storage")},
        {"element before its file",
         [&] { graph->addArtifact(foreignElement(u"blk", foreignFile(u"/p/b.mdl", foreignStorage("ws")))); },
         invalidElement("Parent Artifact")},
        {"storage of this graph", [&] { graph->addStorage(oddStorage); }, notUnique(oddStorage->getId())},
        {"artifact of this graph", [&] { graph->addArtifact(oddFile); }, notUnique(oddFile->getId())},
        {"task evidence of this graph", [&] { graph->addTaskEvidence(oddTask); },
         notUnique(oddTask->getId())},
        {"shared property of this graph", [&] { graph->addSharedProperty(oddProperty); },
         notUnique(oddProperty->getId())},
        {"storage again", [&] { graph->addStorage(foreignStorage("ws")); }, notUnique(ws->getId())},
        {"file again", [&] { graph->addArtifact(foreignFile(u"/p/a.mdl", foreignStorage("ws"))); },
         notUnique(mdl->getId())},
        {"element again",
         [&] { graph->addArtifact(foreignElement(u"blk", foreignFile(u"/p/a.mdl", foreignStorage("ws")))); },
         notUnique(blk->getId())},
        {"task evidence again", [&] { graph->addTaskEvidence(foreignTask("run-1")); },
         notUnique(run->getId())},
        {"shared property again", [&] { graph->addSharedProperty(foreignProperty("owner", u"me")); },
         notUnique(prop->getId())},
    };
    // Taken once, after all the set-up, because no case may change the size. Checking it inside
    // the loop ties a stray element to the case that left it.
    const std::size_t before = model()->size();
    for (const auto& c : cases) {
        EXPECT_EQ(raised(c.add), c.expected) << c.name;
        EXPECT_EQ(model()->size(), before) << c.name;
    }
}

// Removal leaves a tombstone in the index under the item's id. An add must treat such an id as
// free, not as a duplicate, and put the new item in its place.
TEST_F(AddingTest, AnIdWhoseItemWasRemovedTakesANewItem) {
    file(u"/p/a.mdl", storage("ws")); // the file of the element
    const struct {
        const char* name;
        std::function<ModelElement()> add;
        std::function<bool(const ModelElement&)> remove;
        std::function<ModelElement()> lookup;
    } cases[] = {
        {"storage", [&] { return graph->addStorage(foreignStorage("tmp")); },
         [&](const ModelElement& e) {
             // The table hands over plain elements, so each remover casts back to the type its
             // method takes. Artifacts and task evidence go through the general removeItem here,
             // while the refusing-store test below uses the typed removers.
             return graph->removeStorage(vesk::handle_cast<vesk::ArtifactStorage>(e));
         },
         [&] { return graph->getStorageByCustomId("tmp"); }},
        {"file", [&] { return graph->addArtifact(foreignFile(u"/p/b.mdl", foreignStorage("ws"))); },
         [&](const ModelElement& e) { return graph->removeItem(vesk::handle_cast<vesk::Item>(e)); },
         [&] { return graph->getArtifactByAddress(u"/p/b.mdl", "ws"); }},
        {"element",
         [&] {
             return graph->addArtifact(
                 foreignElement(u"blk", foreignFile(u"/p/a.mdl", foreignStorage("ws"))));
         },
         [&](const ModelElement& e) { return graph->removeItem(vesk::handle_cast<vesk::Item>(e)); },
         [&] { return graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws"); }},
        {"task evidence", [&] { return graph->addTaskEvidence(foreignTask("run-1")); },
         [&](const ModelElement& e) { return graph->removeItem(vesk::handle_cast<vesk::Item>(e)); },
         [&] { return graph->getTaskEvidenceByCustomId("sim", "run-1"); }},
        {"shared property", [&] { return graph->addSharedProperty(foreignProperty("owner", u"me")); },
         [&](const ModelElement& e) {
             return graph->removeSharedProperty(vesk::handle_cast<vesk::SharedProperty>(e));
         },
         [&] {
             // Also called after the removal, when the id is still found but with a null item
             // behind it. The dereference therefore gives a null handle, which is what the check
             // for a removed item expects.
             return *graph->getSharedPropertyIndex().findById(vesk::SharedProperty::createId("owner", u"me"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Adds and removes in one step. It asserts, because the checks below mean something only
        // once the id belongs to a removed item.
        ASSERT_TRUE(c.remove(c.add()));
        EXPECT_FALSE(c.lookup());
        // Declared outside the lambda so that the new item outlives the call to raised, which
        // reports only the error.
        ModelElement again;
        EXPECT_EQ(raised([&] { again = c.add(); }), nothing());
        EXPECT_TRUE(graph->belongsToGraph(again));
        EXPECT_EQ(c.lookup(), again);
    }
}

// A copy keeps in the model the id that its store refused to take: it is indexed under it, also
// where a removed item had left a tombstone, and a second add of the same item is refused.
TEST_F(AddingTest, AnAddWhoseIdTheStoreRefusesStillIndexesTheCopy) {
    // Attached before any item is made, so that the id changes of every row pass through it. It
    // refuses nothing until refusedChange names a property.
    auto store = std::make_shared<RefusingStore>();
    model()->attachDataSource(store, 2, 1, 0);
    const auto ws = storage("ws");
    file(u"/p/a.mdl", ws);
    // Made without ids of their own, so that each copy's id changes when the graph sets it; the
    // storage and the file they are found under carry the graph's ids.
    const auto foreignWs = foreignStorage("ws");
    const auto foreignA = foreignFile(u"/p/a.mdl", foreignWs);
    const struct {
        const char* name;
        std::function<ModelElement()> add;
        std::function<void()> remove;
        std::function<ModelElement()> lookup;
    } cases[] = {
        {"storage",
         [&] {
             return graph->addStorage(
                 vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId("tmp").create());
         },
         [&] { graph->removeStorage(graph->getStorageByCustomId("tmp")); },
         [&] { return graph->getStorageByCustomId("tmp"); }},
        {"file",
         [&] {
             return graph->addArtifact(vesk::Artifact::Builder(elsewhere)
                                           .doSetAddress(u"/p/b.mdl")
                                           .doSetStorage(foreignWs)
                                           .create());
         },
         [&] { graph->removeArtifact(graph->getArtifactByAddress(u"/p/b.mdl", "ws")); },
         [&] { return graph->getArtifactByAddress(u"/p/b.mdl", "ws"); }},
        {"element",
         [&] {
             return graph->addArtifact(vesk::Artifact::Builder(elsewhere)
                                           .doSetAddress(u"blk")
                                           .doSetParentArtifact(foreignA)
                                           .create());
         },
         [&] { graph->removeArtifact(graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws")); },
         [&] { return graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws"); }},
        {"task evidence",
         [&] {
             return graph->addTaskEvidence(
                 vesk::TaskEvidence::Builder(elsewhere).doSetType("sim").doSetCustomId("run-1").create());
         },
         [&] { graph->removeTaskEvidence(graph->getTaskEvidenceByCustomId("sim", "run-1")); },
         [&] { return graph->getTaskEvidenceByCustomId("sim", "run-1"); }},
        {"shared property",
         [&] {
             return graph->addSharedProperty(
                 vesk::SharedProperty::Builder(elsewhere).doSetName("owner").doSetValue(u"me").create());
         },
         [&] {
             graph->removeSharedProperty(
                 *graph->getSharedPropertyIndex().findById(vesk::SharedProperty::createId("owner", u"me")));
         },
         [&] {
             return *graph->getSharedPropertyIndex().findById(vesk::SharedProperty::createId("owner", u"me"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first add and the removal succeed and leave a tombstone under the id. The refused
        // add then has to replace that tombstone, the harder case than an id the index has never
        // seen.
        c.add();
        c.remove();
        ASSERT_FALSE(c.lookup());
        // Set for this one add only. The exception reaches the caller, yet the model already holds
        // the copy with its new id, so the index has to be brought up to date on the way out.
        store->refusedChange = u"Id";
        EXPECT_THROW(c.add(), std::runtime_error);
        // Cleared before the last add, so that its refusal can only come from the graph's
        // uniqueness check and not from the store.
        store->refusedChange.clear();
        const ModelElement copy = c.lookup();
        EXPECT_TRUE(graph->belongsToGraph(copy));
        // Had the index missed the copy, this add would go through and leave two items with the
        // same id in the model.
        EXPECT_EQ(raised([&] { c.add(); }).errorId, "vesk:qrvmsg:UniquenessConstraintViolation");
    }
}

// Each row has an address or id of its own. If two shared one, the second row's first call would
// find the item already there and give false instead of true.
TEST_F(AddingTest, TryCreateMakesAnItemOnceAndThenGivesItBack) {
    const auto ws = storage("ws");
    const auto mdl = file(u"/p/a.mdl", ws);
    const struct {
        const char* name;
        std::function<Created()> make;
        std::function<ModelElement()> lookup;
    } cases[] = {
        {"file", [&] { return created(graph->try_createArtifact(u"/p/b.mdl", ws)); },
         [&] { return graph->getArtifactByAddress(u"/p/b.mdl", "ws"); }},
        // A copy of the graph's storage or file from another model stands for it.
        {"file in a copy of the storage",
         [&] { return created(graph->try_createArtifact(u"/p/c.mdl", foreignStorage("ws"))); },
         [&] { return graph->getArtifactByAddress(u"/p/c.mdl", "ws"); }},
        {"element", [&] { return created(graph->try_createArtifact(u"blk", mdl)); },
         [&] { return graph->getArtifactByAddress(u"blk", u"/p/a.mdl", "ws"); }},
        {"element in a copy of the file",
         [&] {
             return created(
                 graph->try_createArtifact(u"sub", foreignFile(u"/p/a.mdl", foreignStorage("ws"))));
         },
         [&] { return graph->getArtifactByAddress(u"sub", u"/p/a.mdl", "ws"); }},
        {"task evidence", [&] { return created(graph->try_createTaskEvidence("sim", "run-1")); },
         [&] { return graph->getTaskEvidenceByCustomId("sim", "run-1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Created first = c.make();
        EXPECT_TRUE(first.second);
        EXPECT_TRUE(graph->belongsToGraph(first.first));
        EXPECT_EQ(c.lookup(), first.first);
        // The same call again must give the same element with false. Comparing the whole pair
        // catches both a second item and a wrong flag.
        EXPECT_EQ(c.make(), Created(first.first, false));
    }
    // The rows that passed foreign copies must have ended up under the graph's own storage and
    // file, found by way of the copy's id, with no reference into the other model.
    const auto inCopy = graph->getArtifactByAddress(u"/p/c.mdl", "ws");
    EXPECT_EQ(inCopy->getStorage(), ws);
    EXPECT_EQ(graph->getArtifactByAddress(u"sub", u"/p/a.mdl", "ws")->getParentArtifact(), mdl);
}

// The process-wide logger setup, with one output that keeps what it is given.
class TryCreateLogging : public GraphEditing {
protected:
    void SetUp() override { utils::LoggerConfig::initialize()->addOutput(records); }
    // The logger is process-wide, so it is shut down before the next test can write to this one's
    // output. One test has already shut it down by then, so shutdown is called twice there.
    void TearDown() override {
        utils::LoggerConfig::shutdown();
        GraphEditing::TearDown();
    }
    // Made with the fixture object, so it exists when SetUp hands it to the logger. The fixture
    // shares ownership and can still read and clear the records after the logger has been shut
    // down.
    std::shared_ptr<utils::MemoryLogOutput> records = std::make_shared<utils::MemoryLogOutput>();
};

// Having no parent to create in is an ordinary answer and not a failure: the caller gets a null
// item and false, and the log stays empty. The next test covers the failures that do write a
// record.
TEST_F(TryCreateLogging, NothingToMakeInGivesNothingAndLogsNothing) {
    const auto ws = storage("ws");
    // The handle is kept past the removal, since it is what the "removed storage" row passes; the
    // same goes for the file below.
    auto removed = storage("removed");
    graph->removeStorage(removed);
    auto gone = file(u"/p/gone.mdl", ws);
    graph->removeArtifact(gone);
    // Taken after the two removals, so that they do not count as a change made by the cases.
    const std::size_t before = model()->size();

    const struct {
        const char* name;
        std::function<Created()> make;
    } cases[] = {
        {"null storage",
         [&] { return created(graph->try_createArtifact(u"/p/a.mdl", vesk::ArtifactStorage())); }},
        {"storage the graph does not hold",
         [&] { return created(graph->try_createArtifact(u"/p/a.mdl", foreignStorage("other"))); }},
        {"removed storage", [&] { return created(graph->try_createArtifact(u"/p/a.mdl", removed)); }},
        {"null parent", [&] { return created(graph->try_createArtifact(u"blk", vesk::Artifact())); }},
        {"parent the graph does not hold",
         [&] {
             return created(
                 graph->try_createArtifact(u"blk", foreignFile(u"/p/b.mdl", foreignStorage("ws"))));
         }},
        {"removed parent", [&] { return created(graph->try_createArtifact(u"blk", gone)); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.make(), Created()) << c.name;
    EXPECT_EQ(model()->size(), before);
    // Checked once for all the rows, as a record from any of them is already wrong.
    EXPECT_TRUE(records->records().empty());
}

// Compared as a whole with the function name in the record. The two try_createArtifact overloads
// differ only in their second parameter, so the full signature tells which one logged; changing a
// signature means changing these strings too.
const std::string kInStorage = "std::pair<vesk::Artifact, bool> vesk::qrv::Graph::try_createArtifact(const "
                               "ustring&, const vesk::ArtifactStorage&)";
const std::string kUnderParent = "std::pair<vesk::Artifact, bool> vesk::qrv::Graph::try_createArtifact(const "
                                 "ustring&, const vesk::Artifact&)";
const std::string kTaskEvidence = "std::pair<vesk::TaskEvidence, bool> "
                                  "vesk::qrv::Graph::try_createTaskEvidence(const string&, const string&)";
const std::string kIdFailed = "Creation or validation of ID failed.";

// A failing id function and a failing builder are separate steps with separate messages. Both must
// end in a null result, an unchanged model and, while the logger runs, exactly one error record.
TEST_F(TryCreateLogging, AFailureGivesNothingAndWritesOneErrorRecordUnlessLoggingIsOff) {
    const auto ws = storage("ws");
    const auto mdl = file(u"/p/a.mdl", ws);
    // Held as std::function so that each row can carry the hook that makes its own step fail.
    const std::function<void(int)> failIds = vesk::testhooks::failIdFunctions;
    const std::function<void(int)> failBuilds = vesk::testhooks::failBuilders;
    const struct {
        const char* name;
        std::function<void(int)> arm;
        std::function<Created()> make;
        std::string function;
        std::string message;
    } cases[] = {
        {"file id", failIds, [&] { return created(graph->try_createArtifact(u"/p/b.mdl", ws)); }, kInStorage,
         kIdFailed},
        {"file build", failBuilds, [&] { return created(graph->try_createArtifact(u"/p/b.mdl", ws)); },
         kInStorage, "Building of artifact failed."},
        {"element id", failIds, [&] { return created(graph->try_createArtifact(u"blk", mdl)); }, kUnderParent,
         kIdFailed},
        {"element build", failBuilds, [&] { return created(graph->try_createArtifact(u"blk", mdl)); },
         kUnderParent, "Building of artifact failed."},
        {"task evidence id", failIds, [&] { return created(graph->try_createTaskEvidence("sim", "run-1")); },
         kTaskEvidence, kIdFailed},
        {"task evidence build", failBuilds,
         [&] { return created(graph->try_createTaskEvidence("sim", "run-1")); }, kTaskEvidence,
         "Building of task evidence failed."},
    };
    const std::size_t before = model()->size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so that the count of one below belongs to this call alone.
        records->clear();
        // Armed only now, after the storage and the file were made, so that the failure falls on
        // the call under test and not on the set-up.
        c.arm(1);
        EXPECT_EQ(c.make(), Created());
        EXPECT_EQ(model()->size(), before);
        // Asserts rather than expects, because front() on an empty list is undefined.
        ASSERT_EQ(records->records().size(), 1u);
        const auto& record = records->records().front();
        EXPECT_EQ(record.at(utils::LEVEL_ARG_NAME), "ERROR");
        EXPECT_EQ(record.at(utils::DOMAIN_ARG_NAME), "Graph");
        EXPECT_EQ(record.at(utils::FUNCTION_ARG_NAME), c.function);
        EXPECT_EQ(record.at(utils::MESSAGE_FMT_ARG_NAME), c.message);
        // Only the form is checked, since the number itself moves with edits to the source that
        // logs. The test for emptiness is needed because all_of is true for an empty string.
        const std::string line = record.at(utils::LINE_ARG_NAME);
        EXPECT_TRUE(!line.empty() && std::all_of(line.begin(), line.end(), ::isdigit)) << line;
    }

    // The same failures again with no logger running: the results must stay the same, and nothing
    // may reach the old output, which is emptied first so that the last check sees only new
    // records.
    utils::LoggerConfig::shutdown();
    records->clear();
    for (const auto& c : cases) {
        c.arm(1);
        EXPECT_EQ(c.make(), Created()) << c.name;
    }
    EXPECT_EQ(model()->size(), before);
    EXPECT_TRUE(records->records().empty());
}

// An output whose writing fails, as a full disk or a closed stream would make it.
class FailingLogOutput : public utils::LogOutput {
public:
    void begin() override {}
    void addArg(const std::string&, const std::string&) override {}
    // Only the write throws; begin and addArg succeed. The failure thus comes at the end, after
    // the arguments have been handed over.
    void write() override { throw std::runtime_error("log output failed"); }
};

TEST_F(TryCreateLogging, AFailingLogOutputStillGivesNothing) {
    const auto failing = std::make_shared<FailingLogOutput>();
    // Added after the recording output that SetUp put in place. That order lets the recorder get
    // its record before this one throws, which the count of one below depends on.
    utils::LoggerConfig::get()->addOutput(failing);
    const auto ws = storage("ws");
    const auto mdl = file(u"/p/a.mdl", ws);
    const struct {
        const char* name;
        std::function<Created()> make;
    } cases[] = {
        {"file", [&] { return created(graph->try_createArtifact(u"/p/b.mdl", ws)); }},
        {"element", [&] { return created(graph->try_createArtifact(u"blk", mdl)); }},
        {"task evidence", [&] { return created(graph->try_createTaskEvidence("sim", "run-1")); }},
    };
    const std::size_t before = model()->size();
    // Runs both hooks over all the rows, so the log call on the id path and the one on the build
    // path each meet the throwing output.
    for (const auto& arm : {vesk::testhooks::failIdFunctions, vesk::testhooks::failBuilders}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            records->clear();
            arm(1);
            // Starts out as true, which no failed call returns. If the call threw and left it
            // unassigned, the comparison with Created() would fail as well.
            Created made{ModelElement(), true};
            EXPECT_NO_THROW(made = c.make());
            EXPECT_EQ(made, Created());
            EXPECT_EQ(records->records().size(), 1u) << "the outputs before it still have the record";
        }
    }
    EXPECT_EQ(model()->size(), before);
}

// The steps form one sequence, each relying on the links the one before left. The result tells
// whether anything changed, so repeating a link or an unlink gives false without an error.
TEST_F(AddingTest, LinkingAndUnlinkingTellWhetherTheAssociationsChanged) {
    const auto prop = graph->addSharedProperty(foreignProperty("owner", u"me"));
    const auto run = task("run-1");
    EXPECT_FALSE(graph->unlinkSharedProperty(prop, run)) << "not linked yet";
    EXPECT_TRUE(graph->linkSharedProperty(prop, run));
    EXPECT_FALSE(graph->linkSharedProperty(prop, run)) << "already linked";
    // The link is checked from both ends, from the property to the item and from the item to the
    // property by name and value.
    EXPECT_TRUE(prop->isAssociated(run));
    EXPECT_EQ(run->findSharedProperty("owner", u"me"), prop);
    EXPECT_TRUE(graph->unlinkSharedProperty(prop, run));
    EXPECT_FALSE(prop->isAssociated(run));
    EXPECT_FALSE(graph->unlinkSharedProperty(prop, run)) << "no longer linked";
}

// The foreign property and task repeat the names and values of the graph's own, so they are
// refused for belonging to another model, not for being unknown. This is stricter than
// try_createArtifact, which accepts a copy of a parent in place of the original.
TEST_F(AddingTest, SharedPropertyMembersRefusePropertiesAndItemsOutsideTheGraph) {
    const auto prop = graph->addSharedProperty(foreignProperty("owner", u"me"));
    const auto run = task("run-1");
    const auto foreign = foreignProperty("owner", u"me");
    const auto copyOfRun = foreignTask("run-1");
    using Member = std::function<void(const vesk::SharedProperty&, const vesk::Item&)>;
    // changeSharedProperty has no item argument, so takesItem lets the loop leave out the rows
    // where only the item is wrong. Link and unlink run all five cases and change runs three,
    // which makes 13 calls.
    const struct {
        const char* name;
        Member member;
        bool takesItem;
    } members[] = {
        {"link", [&](const vesk::SharedProperty& p, const vesk::Item& i) { graph->linkSharedProperty(p, i); },
         true},
        {"unlink",
         [&](const vesk::SharedProperty& p, const vesk::Item& i) { graph->unlinkSharedProperty(p, i); },
         true},
        {"change",
         [&](const vesk::SharedProperty& p, const vesk::Item&) {
             graph->changeSharedProperty(p, "owner", u"you");
         },
         false},
    };
    const struct {
        const char* name;
        vesk::SharedProperty property;
        vesk::Item item;
        Raised expected;
    } cases[] = {
        {"null property", vesk::SharedProperty(), run, invalidExternalElement("Property")},
        {"property of another model", foreign, run, invalidExternalElement("Property")},
        {"the property is judged first", foreign, vesk::Item(), invalidExternalElement("Property")},
        {"null item", prop, vesk::Item(), invalidExternalElement("Linked Item")},
        {"copy of an item", prop, copyOfRun, invalidExternalElement("Linked Item")},
    };
    for (const auto& m : members)
        for (const auto& c : cases)
            if (m.takesItem || c.expected == invalidExternalElement("Property")) {
                EXPECT_EQ(raised([&] { m.member(c.property, c.item); }), c.expected)
                    << m.name << ": " << c.name;
            }
    // The foreign property matches this one in name and value, so a call that resolved it to the
    // graph's own would show here as a link or a changed value.
    EXPECT_EQ(prop->getNumberOfAssociations(), 0u);
    EXPECT_EQ(prop->getValue(), u"me");
}

TEST_F(AddingTest, ChangingASharedPropertyReKeysItUnlessAnotherHasTheNewNameAndValue) {
    const auto prop = graph->addSharedProperty(foreignProperty("owner", u"me"));
    const auto other = graph->addSharedProperty(foreignProperty("owner", u"them"));
    auto& index = graph->getSharedPropertyIndex();
    // Copied before any change, because the property's own id is replaced further down and the old
    // one is still needed for the index checks.
    const Uuid oldId = prop->getId();

    // The id computed for the new name and value is the one the property already has. The
    // uniqueness check must not take the property for a duplicate of itself, nor may re-keying
    // drop its entry.
    graph->changeSharedProperty(prop, "owner", u"me");
    EXPECT_EQ(*index.findById(oldId), prop) << "its own name and value keep it under its id";

    // The clash has to be found before anything is written: the value, the id and both index
    // entries are then checked to be as they were.
    EXPECT_EQ(raised([&] { graph->changeSharedProperty(prop, "owner", u"them"); }),
              notUnique(other->getId()));
    EXPECT_EQ(prop->getValue(), u"me");
    EXPECT_EQ(other->getValue(), u"them");
    EXPECT_EQ(prop->getId(), oldId);
    EXPECT_EQ(*index.findById(oldId), prop);
    EXPECT_EQ(*index.findById(other->getId()), other);

    graph->changeSharedProperty(prop, "holder", u"you");
    const Uuid newId = vesk::SharedProperty::createId("holder", u"you");
    EXPECT_EQ(prop->getName(), "holder");
    EXPECT_EQ(prop->getValue(), u"you");
    EXPECT_EQ(prop->getId(), newId);
    EXPECT_EQ(*index.findById(newId), prop);
    // The old id is not simply forgotten: its entry becomes a tombstone, as it does after a
    // removal.
    EXPECT_TRUE(tombstoned(index, oldId));
}

// The model keeps the new id that the store refused to take: the index follows it, also where a
// removed property had left a tombstone, so the property cannot be added a second time.
TEST_F(AddingTest, AChangeWhoseNewIdTheStoreRefusesStillIndexesThePropertyUnderTheIdItCarries) {
    auto store = std::make_shared<RefusingStore>();
    model()->attachDataSource(store, 2, 1, 0);
    // Adds and removes a property with the very name and value that the change aims for, so the
    // new id already has a tombstone when the change gets there.
    graph->removeSharedProperty(graph->addSharedProperty(foreignProperty("holder", u"you")));
    const auto prop = graph->addSharedProperty(foreignProperty("owner", u"me"));
    const Uuid newId = vesk::SharedProperty::createId("holder", u"you");
    // Refuses only the id change, so the exception comes from that step of the re-keying; it is
    // cleared again before the add at the end.
    store->refusedChange = u"Id";
    EXPECT_THROW(graph->changeSharedProperty(prop, "holder", u"you"), std::runtime_error);
    store->refusedChange.clear();
    // The id in the model is the new one in spite of the exception. If it were not, the index
    // checks below would be asking about the wrong id, hence the assertion.
    ASSERT_EQ(prop->getId(), newId);
    EXPECT_EQ(*graph->getSharedPropertyIndex().findById(newId), prop);
    EXPECT_EQ(raised([&] { graph->addSharedProperty(foreignProperty("holder", u"you")); }), notUnique(newId));
}

// Re-keying must give up the entry under the old id only if that entry is the property being
// changed. Here it belongs to another one, which would otherwise vanish from the index while still
// in the model.
TEST_F(AddingTest, ChangingAPropertyThatRepeatsAnotherOnesIdLeavesTheOtherIndexed) {
    const auto prop = graph->addSharedProperty(foreignProperty("owner", u"me"));
    const auto twin = graph->addSharedProperty(foreignProperty("twin", u"x"));
    // Sets the id directly on the element, past the graph, so the index still maps this id to prop
    // while twin carries it too.
    twin->setId(prop->getId());

    graph->changeSharedProperty(twin, "twin", u"y");
    EXPECT_EQ(*graph->getSharedPropertyIndex().findById(prop->getId()), prop);
    EXPECT_EQ(*graph->getSharedPropertyIndex().findById(vesk::SharedProperty::createId("twin", u"y")), twin);
}

} // namespace
