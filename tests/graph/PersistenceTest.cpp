/*
 * Checks that a graph written as XML or JSON reads back as the same graph, and what a load or save
 * does to indexes, query cache and store on the way. The helpers turn model elements into text:
 * graphOf gives one ordered text of a whole graph, while expectSameGraph looks elements up by id
 * and so accepts another model order. FullGraph draws the sample content in fill(), which needs
 * the items of build() first, and StoredGraph does the same over a store file. Tests that loop
 * over kFormats share the fixture's graph between passes, so a pass that changes it must leave it
 * fit for the next.
 */
#include "EditingFixture.hpp"
#include "support/DataSourceDouble.hpp"
#include "support/ScratchDir.hpp"

#include <vesk/qrv/QueryResult.hpp>
#include <vesk/qrv/UnresolvedRelationshipBuilder.hpp>

#include <jw/i18n/convert.hpp>
#include <rk/ixo/query/Query.hpp>

#include <boost/uuid/uuid_io.hpp>

#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>

// Saving a graph to XML and JSON files and loading it onto graphs.
namespace {

namespace fs = std::filesystem;
namespace factory = vesk::qrv::UnresolvedRelationshipBuilderFactory;
using vesk::qrv::Graph;
using R = vesk::RelationshipType;
using namespace vesk::qrv::test;

// The member pointers let one test body serve both formats, called as
// ((*graph).*format->save)(path).
struct Format {
    const char* name;
    const char* extension;
    bool (Graph::*save)(const std::u16string&) const;
    void (Graph::*load)(const std::u16string&);
};
const Format kXml{"XML", ".xml", &Graph::saveAsXml, &Graph::loadFromXml};
const Format kJson{"JSON", ".json", &Graph::saveAsJson, &Graph::loadFromJson};
// Points at the two constants instead of copying them, because the code below tells the formats
// apart by address: a copy of kXml would fail the test for &kXml and be handled as JSON.
const Format* const kFormats[] = {&kXml, &kJson};

// --- a graph as text, items named by id, so that two graphs compare line by line ---------------------

std::string utf8(const std::u16string& text) {
    return jw::i18n::to_string(text);
}

// Entries come in the order the map iterates and nothing is escaped; a map of kind to in gives
// "{kind=in;}", an empty one "{}".
std::string textOf(const rk::ixo::TextMap& map) {
    std::string s = "{";
    for (const auto& [key, value] : map)
        s += utf8(key) + "=" + utf8(value) + ";";
    return s + "}";
}

// Gives the uuid of the model element, which is read apart from the id that getId() returns; an
// empty handle becomes "-" so that a missing reference still shows in the text.
std::string uuidOf(const rk::ixo::ModelElement& e) {
    return e ? boost::uuids::to_string(e.get()->getUuid()) : "-";
}

// Criteria other than symbol criteria show by their type number alone, so a difference in further
// fields of such a type would not be seen.
std::string criteriaOf(const vesk::ResolutionCriteria& criteria) {
    if (!criteria)
        return "none";
    std::string s = "type " + std::to_string(static_cast<int>(criteria->getResolutionType()));
    if (const auto symbol = vesk::handle_cast<vesk::SymbolResolutionCriteria>(criteria)) {
        s += symbol->getCaseSensitive() ? " case" : " nocase";
        s += " [" + utf8(symbol->getCustomCriteria()) + "]";
        for (const std::u16string& extension : symbol->getFileExtensions())
            s += " " + utf8(extension);
    }
    return s;
}

// Leaves out the slot's own uuid and id, so two slots count as alike when their addresses, custom
// data, criteria and handling artifact agree.
std::string slotOf(const vesk::Slot& slot) {
    return "slot " + utf8(slot->getParentAddress()) + "|" +
           std::to_string(static_cast<int>(slot->getParentAddressResolutionStrategy())) + "|" +
           utf8(slot->getAddress()) + " " + textOf(slot->getCustomData()) + " criteria " +
           criteriaOf(slot->getParentAddressResolutionCriteria()) + " handled by " +
           uuidOf(slot->getHandlingArtifact());
}

// An artifact or task evidence by its id, a slot by its content.
std::string endOf(const vesk::Item& item) {
    if (!item)
        return "-";
    // Slots have to be caught before the last line, which would name them by id and hide a change
    // in their addresses or criteria.
    if (const vesk::Slot slot = vesk::qrv::toSlot(item))
        return slotOf(slot);
    return boost::uuids::to_string(item->getId());
}

// Names the ends through endOf and does not print them in full with itemOf. As itemOf prints
// relationships, doing so would recurse without end on two items that are linked.
std::string relationshipOf(const vesk::Relationship& r) {
    return uuidOf(r) + " type " + std::to_string(static_cast<int>(r->getType())) + " " +
           endOf(r->getSourceItem()) + " -> " + endOf(r->getDestinationItem()) +
           (r->destinationIsOwner ? " owned by destination" : "") +
           (r->getIsConnected() ? " connected" : " open") + " on " +
           (r->getSlot() ? slotOf(r->getSlot()) : "-");
}

// One item with everything attached to it. A relationship shows under its source as "out" and
// under its destination as "in", so a loss on one side alone is noticed.
std::string itemOf(const vesk::Item& item) {
    std::string s = uuidOf(item) + " " + endOf(item) + " type " + item->getType() + " custom " +
                    textOf(item->getCustomData()) + " named " + textOf(item->getNamedProperties()) + "\n";
    if (const vesk::Artifact a = vesk::qrv::toArtifact(item)) {
        // An artifact without a storage prints "-", as getCustomId() can't be reached through an
        // empty handle.
        s += "  artifact " + utf8(a->getAddress()) + (a->getIsFile() ? " file" : " element") + " of " +
             endOf(a->getParentArtifact()) + " in " +
             (a->getStorage() ? a->getStorage()->getCustomId() : "-") + " status " +
             std::to_string(a->statusWord) + (a->derivationFlag ? " derived" : "") + " slots " +
             std::to_string(a->getSlots().size()) + "\n";
    }
    if (const vesk::TaskEvidence t = vesk::qrv::toTaskEvidence(item))
        s += "  task " + t->getCustomId() + " at " + std::to_string(t->getTime()) + "\n";
    // Shared properties and relationships are printed in the order the item lists them, so a load
    // that changes that order counts as a difference.
    for (const vesk::SharedProperty& p : item->getSharedProperties())
        s += "  shares " + p->getName() + "=" + utf8(p->getValue()) + "\n";
    for (const vesk::Relationship& r : item->getOutgoingRelationships())
        s += "  out " + relationshipOf(r) + "\n";
    for (const vesk::Relationship& r : item->getIncomingRelationships())
        s += "  in " + relationshipOf(r) + "\n";
    return s;
}

// Shows how many artifacts the storage counts as its own; the artifacts themselves name their
// storage in itemOf.
std::string storageOf(const vesk::ArtifactStorage& s) {
    return uuidOf(s) + " " + boost::uuids::to_string(s->getId()) + " " + s->getCustomId() + " holds " +
           std::to_string(s->getNumberOfArtifacts());
}

// Lists the items the property is on, which is the other side of the "shares" lines in itemOf.
std::string propertyOf(const vesk::SharedProperty& p) {
    std::string s = uuidOf(p) + " " + boost::uuids::to_string(p->getId()) + " " + p->getName() + "=" +
                    utf8(p->getValue()) + " on";
    for (const vesk::Item& item : p->getAssociations())
        s += " " + endOf(item);
    return s;
}

template <class T> std::vector<T> all(const Graph& graph) {
    return rk::ixo::query::Query<T>(graph.getModel()).toVector();
}

// Everything the graph's model holds, in model order.
std::string graphOf(const Graph& graph) {
    // The element count at the end covers elements that none of the three loops prints.
    std::string s;
    for (const auto& storage : all<vesk::ArtifactStorage>(graph))
        s += storageOf(storage) + "\n";
    for (const auto& item : vesk::qrv::collectAllItems(graph.getModel()))
        s += itemOf(item);
    for (const auto& property : all<vesk::SharedProperty>(graph))
        s += propertyOf(property) + "\n";
    return s + std::to_string(graph.getModel()->size()) + " elements";
}

// Every item of `expected` found by id in `actual` and alike there, relationships and their slots
// included; nothing else in `actual`.
void expectSameGraph(const Graph& expected, Graph& actual) {
    // ASSERT_TRUE in here returns from this helper only, so the calling test goes on after a
    // failure.
    for (const auto& item : vesk::qrv::collectAllItems(expected.getModel())) {
        if (vesk::qrv::isSlot(item))
            continue; // compared with the relationships they end
        // Going through getById checks the id index as well as the model; belongsToGraph then
        // tells whether the entry found is one of this graph's own elements.
        const vesk::Item found = actual.getById<vesk::Item>(item->getId());
        ASSERT_TRUE(found) << itemOf(item);
        EXPECT_TRUE(actual.belongsToGraph(found));
        EXPECT_EQ(itemOf(found), itemOf(item));
    }
    for (const auto& storage : all<vesk::ArtifactStorage>(expected)) {
        // The index answers with a pointer to a handle, so both a null pointer and an empty handle
        // count as not found.
        const vesk::ArtifactStorage* found = actual.getStorageIndex().findById(storage->getId());
        ASSERT_TRUE(found != nullptr && *found) << storageOf(storage);
        EXPECT_EQ(storageOf(*found), storageOf(storage));
    }
    for (const auto& property : all<vesk::SharedProperty>(expected)) {
        const vesk::SharedProperty* found = actual.getSharedPropertyIndex().findById(property->getId());
        ASSERT_TRUE(found != nullptr && *found) << propertyOf(property);
        EXPECT_EQ(propertyOf(*found), propertyOf(property));
    }
    // Closes the other direction: the loops only show that what is expected is there, and equal
    // sizes leave no room for extras. The slots skipped above are counted here too.
    EXPECT_EQ(actual.getModel()->size(), expected.getModel()->size());
    EXPECT_EQ(actual.getNumberOfUnresolvedRelationships(), expected.getNumberOfUnresolvedRelationships());
}

// --- the graphs -------------------------------------------------------------------------------------

// The item world with all a file has to carry: a second storage, relationships of every type (one
// drawn twice), unresolved relationships on both sides with and without criteria, one of them
// resolved since, shared properties linked and not, by-name properties, custom data that needs
// escaping, status words, a derivation flag and a task time.
class FullGraph : public ItemWorld {
public:
    void SetUp() override {
        ItemWorld::SetUp();
        fill();
    }
    // Kept apart from SetUp so that a test can draw the content again after renewGraph() and
    // build(). It assigns K anew and uses the items of build(), so it has to come after it.
    void fill() {
        const auto arch = storage("arch");
        K = file(u"/q/k.mdl", arch);
        draw(F, R::CONTAINS, E1);
        draw(E1, R::CONTAINS, E2);
        draw(E1, R::REQUIRES, H);
        draw(E1, R::REQUIRES, H);
        draw(G, R::TRACES, K);
        draw(T, R::DERIVES, G);
        draw(E3, R::DERIVES, T);
        graph->addRelationship(U, R::DERIVES, H, true);
        factory::createRelationshipToFile(E1, R::REQUIRES, u"/q/k.mdl", u"port", {{u"kind", u"in"}})
            .createIntoGraph(*graph);
        factory::createSymbolRelationshipFromFile(u"lib", {u"c", u".h"}, u"sym", R::TRACES, T, true, u"exact",
                                                  {{u"k", u"v"}, {u"l", u"w"}})
            .createIntoGraph(*graph);
        const auto resolved =
            factory::createRelationshipToFile(H, R::REQUIRES, u"/p/f.mdl", u"e3", {}).createIntoGraph(*graph);
        // createIntoGraph hands back a uuid, so the relationship is looked up in the model before
        // its open end is connected to E3.
        graph->connectRelationship(vesk::qrv::findRelationshipByUuid(model(), resolved), E3);
        const auto owner = graph->addSharedProperty(foreignProperty("owner", u"ann"));
        graph->linkSharedProperty(owner, E1);
        graph->linkSharedProperty(owner, T);
        graph->addSharedProperty(foreignProperty("unused", u"x"));
        F->setPropertyValue(u"Version", u"3");
        // Mixes non-ASCII letters, markup characters, quotes, line break, tab and a trailing
        // space. U+0001 is a character that XML 1.0 can't hold even as a character reference, so
        // the format needs an escape of its own. The space after \x01 matters: without it the e of
        // "end" would be read as another hex digit.
        E2->setCustomData(u"note", u"gr\u00f6\u00dfer <&> \"q\"\n\t\x01 end ");
        T->setCustomData(u"run", u"42");
        // Larger than 4294967295, so a time squeezed through 32 bits would come back changed.
        T->setTime(1234567890123);
        vesk::testhooks::setStatusWord(E2, 7);
        vesk::testhooks::setDerivationFlag(G, true);
    }

    ScratchDir dir;
    // Set by fill(), so it refers to the file of the latest fill.
    vesk::Artifact K;

    std::u16string pathFor(const Format& format, const std::string& name = "graph") const {
        return dir.u16(name + format.extension);
    }
    // Uses one path per format, so a second call overwrites the first file. A failed save is
    // reported by EXPECT_TRUE and the path is returned all the same.
    std::u16string saved(const Format& format) const {
        std::u16string path = pathFor(format);
        EXPECT_TRUE(((*graph).*format.save)(path));
        return path;
    }
    static std::shared_ptr<Graph> newGraph() { return std::shared_ptr<Graph>(new Graph(u"", false)); }
};

using PersistenceTest = FullGraph;

TEST_F(PersistenceTest, AGraphComesBackFromEitherFormatOnAnotherGraph) {
    for (const Format* format : kFormats) {
        SCOPED_TRACE(format->name);
        const std::u16string path = saved(*format);
        const auto other = newGraph();
        ((*other).*format->load)(path);
        expectSameGraph(*graph, *other);
        // These lookups go by address and custom id, which expectSameGraph does not try, so they
        // show that those indexes were filled by the load as well.
        EXPECT_TRUE(other->getArtifactByAddress(u"e2", u"/p/f.mdl", "ws"));
        EXPECT_TRUE(other->getTaskEvidenceByCustomId("sim", "U"));
        EXPECT_TRUE(other->getStorageByCustomId("arch"));
    }
}

TEST_F(PersistenceTest, ALoadReplacesItemsTheGraphHeld) {
    for (const Format* format : kFormats) {
        SCOPED_TRACE(format->name);
        const std::u16string path = saved(*format);
        const auto target = newGraph();
        const auto own = target->addStorage(foreignStorage("own"));
        const auto ownFile = target->try_createArtifact(u"/o/x.mdl", own).first;
        target->addRelationship(ownFile, R::REQUIRES, target->try_createTaskEvidence("sim", "X").first,
                                false);
        // Same name as the property in the file but another value. The id is made from name and
        // value, so bob's entry must go and not merge with ann's.
        target->addSharedProperty(foreignProperty("owner", u"bob"));
        ((*target).*format->load)(path);
        expectSameGraph(*graph, *target);
        // The handle still reaches its object after the load, but the object is no longer live.
        EXPECT_FALSE(own.get()->isLive());
        EXPECT_FALSE(target->getStorageByCustomId("own"));
        EXPECT_FALSE(target->getArtifactByAddress(u"/o/x.mdl", "own"));
        EXPECT_FALSE(target->getTaskEvidenceByCustomId("sim", "X"));
        EXPECT_EQ(target->getSharedPropertyIndex().findById(vesk::SharedProperty::createId("owner", u"bob")),
                  nullptr);
        EXPECT_EQ(vesk::qrv::collectAllArtifacts(target->getModel()).size(),
                  vesk::qrv::collectAllArtifacts(model()).size());
    }
}

// Since the XML pass comes first, the JSON pass saves the graph that the XML pass has loaded, so
// the text has to survive both formats in a row.
TEST_F(PersistenceTest, ALoadOntoTheGraphOfTheFileGivesItTheSameItemsAnew) {
    const std::string before = graphOf(*graph);
    const rk::ixo::Uuid e1 = E1.get()->getUuid();
    for (const Format* format : kFormats) {
        SCOPED_TRACE(format->name);
        ((*graph).*format->load)(saved(*format));
        // Compares the whole text, so uuids and model order have to come back too, not just the
        // content.
        EXPECT_EQ(graphOf(*graph), before);
        // E1 keeps the element from before the first load. The lookup by address must lead to a
        // different, live element that carries the same uuid.
        EXPECT_FALSE(E1.get()->isLive());
        const vesk::Artifact again = graph->getArtifactByAddress(u"e1", u"/p/f.mdl", "ws");
        ASSERT_TRUE(again);
        EXPECT_TRUE(graph->belongsToGraph(again));
        EXPECT_EQ(again.get()->getUuid(), e1);
    }
}

TEST_F(PersistenceTest, TheFileOfAnEmptyGraphEmptiesAGraph) {
    for (const Format* format : kFormats) {
        SCOPED_TRACE(format->name);
        const std::u16string path = pathFor(*format, "empty");
        // The temporary graph lives until the end of this statement, long enough for the save.
        EXPECT_TRUE(((*newGraph()).*format->save)(path));
        ((*graph).*format->load)(path);
        EXPECT_EQ(model()->size(), 0u);
        EXPECT_FALSE(graph->getStorageByCustomId("ws"));
        EXPECT_FALSE(graph->getArtifactByAddress(u"/p/f.mdl", "ws"));
        EXPECT_FALSE(graph->getTaskEvidenceByCustomId("sim", "T"));
        // The load has emptied the graph, so it is built and filled again for the next format;
        // otherwise the second pass would empty a graph that is empty already.
        renewGraph();
        build();
        fill();
    }
}

// An element outlives its file when nothing contains it: the file it names is gone, so the saved
// file names none, and loads again.
TEST_F(PersistenceTest, AReferenceToARemovedElementIsSavedAsNone) {
    ASSERT_TRUE(graph->removeArtifact(G));
    // Confirms the starting point: H still refers to G, but G is dead.
    ASSERT_FALSE(H->getParentArtifact().get()->isLive());
    for (const Format* format : kFormats) {
        SCOPED_TRACE(format->name);
        const auto loaded = newGraph();
        ((*loaded).*format->load)(saved(*format));
        // Found by uuid, because an address lookup would need the file that is gone.
        const vesk::Artifact h = vesk::qrv::findArtifactByUuid(loaded->getModel(), H.get()->getUuid());
        ASSERT_TRUE(h);
        EXPECT_FALSE(h->getParentArtifact());
        // Losing the parent must not turn the element into a file.
        EXPECT_FALSE(h->getIsFile());
    }
}

TEST_F(PersistenceTest, ALoadKeepsTheLiveQueryCache) {
    const vesk::qrv::QueryConfigurationFactory configurations;
    const auto files = configurations.createNamedQueryConfiguration(u"SELECT_AllFileArtifacts");
    for (const Format* format : kFormats) {
        SCOPED_TRACE(format->name);
        const auto other = newGraph();
        // Puts the answer of the still empty graph into the cache.
        const auto cached = other->liveQuery(files);
        ASSERT_TRUE(cached);
        EXPECT_TRUE(cached->getSequences().empty());
        ((*other).*format->load)(saved(*format));
        // The load leaves the cached result in place, still empty. The file artifacts show up only
        // once the cache has been cleared and the query runs anew.
        EXPECT_EQ(other->liveQuery(files), cached);
        EXPECT_TRUE(cached->getSequences().empty());
        other->clearLiveQueryResultCache();
        EXPECT_FALSE(other->liveQuery(files)->getSequences().empty()) << "the cached answer was out of date";
    }
}

// A store that notes what it is told, and refuses new elements when asked to.
class RecordingStore : public DataSourceDouble {
public:
    // Call names in order, each followed by a space, as "begin created commit ".
    std::string calls;
    bool refusing = false;

    void elementCreated(const rk::ixo::ModelElementImpl&) override {
        // Throws before the note, so a refused element leaves no trace in calls.
        if (refusing)
            throw std::runtime_error("store full");
        note("created");
    }
    void allElementsDestroyed() override { note("all destroyed"); }
    void beginTransaction() override { note("begin"); }
    void commitTransaction() override { note("commit"); }
    void elementDestroyed(const rk::ixo::ModelElementImpl&) override { note("destroyed"); }

private:
    // Repeats show once, so that the order reads at a glance.
    void note(const std::string& call) {
        // Only looks at the end of the text: three creations in a row show as one "created ", but
        // a call that comes back after a different one is added again.
        if (!calls.ends_with(call + " "))
            calls += call + " ";
    }
};

TEST_F(PersistenceTest, AStoreTakesTheNewContentsInPlaceOfTheOldInOneTransaction) {
    const std::u16string path = saved(kJson);
    const auto store = std::make_shared<RecordingStore>();
    model()->attachDataSource(store, 0, 1, 0);
    graph->loadFromJson(path);
    // Exact text, so the clearing and the new elements lie between one begin and one commit; a
    // second transaction would add another "begin" after the commit.
    EXPECT_EQ(store->calls, "begin all destroyed created commit ");
}

TEST_F(PersistenceTest, AStoreFailingOnTheNewContentsLeavesIndexesOfWhatTheModelHolds) {
    const std::u16string path = saved(kXml);
    const auto store = std::make_shared<RecordingStore>();
    model()->attachDataSource(store, 0, 1, 0);
    // Switched on after attaching, so that the refusal meets the load and not the attachment.
    store->refusing = true;
    EXPECT_THROW(graph->loadFromXml(path), std::runtime_error);
    // The exception does not bring the old contents back: F is dead, and the model already holds a
    // new element with F's uuid. The address index has to lead to that one, not to the dead F.
    EXPECT_FALSE(F.get()->isLive());
    const vesk::Artifact file = graph->getArtifactByAddress(u"/p/f.mdl", "ws");
    ASSERT_TRUE(file);
    EXPECT_TRUE(graph->belongsToGraph(file)) << "an entry of the old contents";
    EXPECT_EQ(file.get()->getUuid(), F.get()->getUuid());
}

// --- files that do not load, files that cannot be written -------------------------------------------

std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    // A text that lacks the part fails the check above and comes back unchanged; calling replace
    // with npos would throw out_of_range and hide the cause.
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// The full graph over a store file, and its files to spoil.
class StoredGraph : public FullGraph {
public:
    // Does not call the base SetUp: the graph has to be opened on the store file before build()
    // and fill() run, so that their items reach the store.
    void SetUp() override {
        graph.reset(new Graph(store, false));
        build();
        fill();
    }
    // Saves the graph again on each call, so it gives the current content and needs a graph that
    // is still whole.
    std::string goodText(const Format& format) const { return readFile(fs::path(saved(format))); }
    const Format& other(const Format& format) const { return &format == &kXml ? kJson : kXml; }

    // The initializer may use dir because base class members are constructed before those of the
    // derived class.
    std::u16string store = dir.u16("graph.db");
};

// The error names leave out the prefix "rkx:io:", which the test puts in front. The content is a
// function because a case may need a fresh save in the format under test.
struct BadFile {
    const char* label;
    std::function<std::string(const Format&)> content; // none: no file at all
    const char* xmlError;
    const char* jsonError;
};

TEST_F(StoredGraph, AFileThatDoesNotLoadGetsItsErrorAndLeavesGraphAndStoreAsTheyWere) {
    const auto uuid = [](const rk::ixo::ModelElement& e) { return uuidOf(e); };
    const auto format = [](const char* xml, const char* json) {
        // Captures by value, since xml and json are parameters that end when the outer lambda
        // returns. The cases below can capture by reference because they run while the test's
        // locals still exist.
        return [=](const Format& f) { return std::string(&f == &kXml ? xml : json); };
    };
    const BadFile files[] = {
        {"empty", format("", ""), "EmptyFile", "EmptyFile"},
        {"truncated",
         [&](const Format& f) {
             // Half of a good text starts correctly and breaks off before the closing parts.
             const std::string good = goodText(f);
             return good.substr(0, good.size() / 2);
         },
         "TruncatedFile", "TruncatedFile"},
        {"neither XML nor JSON", format("hello, world", "hello, world"), "MalformedXml", "MalformedJson"},
        {"the other format", [&](const Format& f) { return goodText(other(f)); }, "OtherFormat",
         "OtherFormat"},
        {"wrong root", format("<project version=\"4\"/>", "[1, 2]"), "WrongRoot", "WrongRoot"},
        {"unknown class",
         [&](const Format& f) { return replaceFirst(goodText(f), "vesk.ArtifactStorage", "vesk.Nothing"); },
         "UnknownClass", "UnknownClass"},
        {"dangling reference",
         [&](const Format& f) {
             // Changes one place only. The other places that name the storage keep the old uuid,
             // so definition and references no longer meet.
             return replaceFirst(goodText(f), uuid(ws), boost::uuids::to_string(rk::ixo::newRandomUuid()));
         },
         "DanglingReference", "DanglingReference"},
        {"duplicate element uuid",
         [&](const Format& f) { return replaceFirst(goodText(f), uuid(F), uuid(ws)); },
         "DuplicateElementUuid", "DuplicateElementUuid"},
        {"another package version",
         [&](const Format& f) {
             std::string text = goodText(f);
             // Searches from "packageVersion" on, so that the same characters earlier in the file
             // are left alone.
             const std::size_t at = text.find(vesk::MetaPackageVesk::kVersion, text.find("packageVersion"));
             return text.replace(at, std::string(vesk::MetaPackageVesk::kVersion).size(), "0.9");
         },
         "PackageVersion", "PackageVersion"},
        {"no file", nullptr, "ReadFailed", "ReadFailed"},
    };
    // Taken once, before the loop: the graph must stay the same through the whole run of bad
    // files, not merely from one to the next.
    const std::string before = graphOf(*graph);
    const std::size_t relationshipsOfF = F->getOutgoingRelationships().size();
    for (const BadFile& bad : files) {
        for (const Format* f : kFormats) {
            SCOPED_TRACE(std::string(bad.label) + " as " + f->name);
            const std::u16string path = pathFor(*f, "bad");
            // The cases share one path per format, so without this the "no file" case would find
            // the file of the case before it.
            fs::remove(fs::path(path));
            // The nullptr in the last case makes an empty std::function, which tests false;
            // nothing is written then.
            if (bad.content)
                writeFile(fs::path(path), bad.content(*f));
            const Raised error = raised([&] { ((*graph).*f->load)(path); });
            // The "neither XML nor JSON" case, for example, expects "rkx:io:MalformedXml" for XML
            // and "rkx:io:MalformedJson" for JSON.
            EXPECT_EQ(error.errorId, std::string("rkx:io:") + (f == &kXml ? bad.xmlError : bad.jsonError));
            // Has to stop the test here, because front() on an empty container is undefined.
            ASSERT_FALSE(error.args.empty());
            EXPECT_EQ(error.args.front(), Arg(path)) << "the message names the file";

            EXPECT_EQ(graphOf(*graph), before);
            // Equal text would not be enough, as a load can put new elements with the old uuids in
            // place. The indexes must still lead to the handles held since set-up.
            EXPECT_EQ(graph->getStorageByCustomId("ws"), ws);
            EXPECT_EQ(graph->getArtifactByAddress(u"/p/f.mdl", "ws"), F);
            EXPECT_EQ(graph->getArtifactByAddress(u"e1", u"/p/f.mdl", "ws"), E1);
            EXPECT_EQ(graph->getTaskEvidenceByCustomId("sim", "T"), T);
            EXPECT_EQ(graph->getById<vesk::Item>(K->getId()), K);
            EXPECT_TRUE(graph->belongsToGraph(E1));

            // Another graph on the same store file, opened while the first is still in use, shows
            // what the store holds apart from what the first graph has in memory.
            const Graph second(store, true);
            const vesk::Artifact file = second.getArtifactByAddress(u"/p/f.mdl", "ws");
            ASSERT_TRUE(file) << "the store lost the file";
            EXPECT_EQ(uuid(file), uuid(F));
            EXPECT_EQ(file->getOutgoingRelationships().size(), relationshipsOfF);
            EXPECT_TRUE(second.getArtifactByAddress(u"e1", u"/p/f.mdl", "ws"));
            EXPECT_TRUE(second.getTaskEvidenceByCustomId("sim", "T"));
            EXPECT_TRUE(second.getStorageByCustomId("arch"));
        }
    }
}

TEST_F(StoredGraph, ALoadReachesTheStore) {
    for (const Format* format : kFormats) {
        SCOPED_TRACE(format->name);
        const auto small = newGraph();
        const auto own = small->addStorage(foreignStorage("own"));
        small->try_createArtifact(u"/o/x.mdl", own);
        const std::u16string path = pathFor(*format, "small");
        ((*small).*format->save)(path);
        ((*graph).*format->load)(path);

        // Reads the store through a graph of its own, so the result can't come from the memory of
        // the graph that did the load.
        const Graph second(store, true);
        EXPECT_TRUE(second.getArtifactByAddress(u"/o/x.mdl", "own"));
        EXPECT_FALSE(second.getArtifactByAddress(u"/p/f.mdl", "ws"));
        EXPECT_FALSE(second.getStorageByCustomId("ws"));

        // And back: a store that held less takes the full graph.
        renewGraph();
        build();
        fill();
        const std::u16string fullPath = saved(*format);
        // Goes back to the store file and loads the full content over it: the third graph has to
        // find e2 and no longer x.mdl. This also leaves a graph on the store for the next pass.
        graph.reset(new Graph(store, false));
        ((*graph).*format->load)(fullPath);
        const Graph third(store, true);
        EXPECT_TRUE(third.getArtifactByAddress(u"e2", u"/p/f.mdl", "ws"));
        EXPECT_FALSE(third.getArtifactByAddress(u"/o/x.mdl", "own"));
    }
}

// The parts of `text` that begin with `start`, up to `last`, the other way round; a JSON part ends
// before the comma that follows it.
std::string reversedParts(const std::string& text, const std::string& start, std::size_t last, bool commas) {
    // For example, "[x1,x2,x3]" with start "x", last 9 and commas on has starts 1, 4 and 7. The
    // parts "x1", "x2" and "x3" give "[x3,x2,x1]".
    std::vector<std::size_t> starts;
    for (std::size_t at = text.find(start); at != std::string::npos && at < last;
         at = text.find(start, at + 1))
        starts.push_back(at);
    // Without a match there is no first start to cut at, so the text goes back as it came.
    if (starts.empty())
        return text;
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // A part runs up to the next start, less the comma directly before it in JSON; the final
        // part runs up to last.
        const std::size_t to = i + 1 < starts.size() ? starts[i + 1] - (commas ? 1 : 0) : last;
        parts.push_back(text.substr(starts[i], to - starts[i]));
    }
    std::string out = text.substr(0, starts.front());
    // The commas taken off above are put back between the parts, with none before the first one
    // written.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        out += (it == parts.rbegin() || !commas ? "" : ",") + *it;
    return out + text.substr(last);
}

// Our file with its elements, and the properties of each, the other way round, as another writer
// may put them: relationships before their ends, elements before their files, shared properties
// before the items they are on, references before the addresses.
std::string withElementsReversed(const Format& format, const std::string& text) {
    const bool xml = &format == &kXml;
    // Both markers include the indentation, so the end of a nested object at another depth in the
    // JSON is not mistaken for the end of an element's properties.
    const std::string elementEnd = xml ? "  </element>\n" : "\n      }";
    std::string elements;
    std::size_t at = 0;
    // Each element's properties first, then the elements.
    for (std::size_t end = text.find(elementEnd); end != std::string::npos;
         end = text.find(elementEnd, at + 1)) {
        const std::string element = text.substr(at, end - at);
        // In JSON the quote has to follow exactly eight spaces after the line break, so deeper
        // lines stay inside the property they belong to.
        elements += reversedParts(element, xml ? "    <property " : "\n        \"", element.size(), !xml);
        // The end marker stays at the head of the next piece, ahead of its first property, where
        // reversedParts leaves it. The next search starts one character further on so as not to
        // find the same marker again.
        at = end;
    }
    elements += text.substr(at);
    // Should the written layout no longer match the markers, nothing would be reversed; this check
    // then fails, so the test can't pass on an untouched file.
    EXPECT_NE(elements, text);
    // For XML the last element includes its closing line, whose 13 characters are two spaces, the
    // ten of the tag and the line break. For JSON the elements stop before the bracket that closes
    // the list.
    const std::size_t last = xml ? elements.rfind("  </element>\n") + 13 : elements.rfind("\n  ]\n}");
    return reversedParts(elements, xml ? "  <element " : "\n    {\n", last, !xml);
}

TEST_F(StoredGraph, AFileWithItsElementsInAnotherOrderLoadsTheSameGraphAndStore) {
    // Both texts are taken before the loop, because the first pass loads the reversed file onto
    // the graph and so changes its order.
    const std::string texts[] = {goodText(kXml), goodText(kJson)};
    for (std::size_t i = 0; i < 2; ++i) {
        const Format& format = *kFormats[i];
        SCOPED_TRACE(format.name);
        const std::u16string ours = pathFor(format, "ours");
        writeFile(fs::path(ours), texts[i]);
        const auto expected = newGraph();
        ((*expected).*format.load)(ours);
        const std::u16string theirs = pathFor(format, "theirs");
        writeFile(fs::path(theirs), withElementsReversed(format, texts[i]));

        ((*graph).*format.load)(theirs);
        // Shows that the reversal reached the model: its first item is the last one of the graph
        // loaded from our own order. Otherwise the comparison below would prove little.
        ASSERT_EQ(uuidOf(vesk::qrv::collectAllItems(model()).front()),
                  uuidOf(vesk::qrv::collectAllItems(expected->getModel()).back()));
        expectSameGraph(*expected, *graph);
        // Lets go of the old graph first. reset(new Graph(...)) alone would construct the new
        // graph on the store file while the old one is still open on it.
        graph.reset();
        graph.reset(new Graph(store, false));
        // A save loads whatever the store holds.
        ((*graph).*format.save)(pathFor(format, "all"));
        expectSameGraph(*expected, *graph);
    }
}

// Writes fail once a file grows past the limit, as on a full disk.
class FileSizeLimit {
public:
    // A write past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that the save can report. The signal is set first, so
    // the limit is not in force under the default action.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Lowers the soft limit only; the hard limit stays, so the destructor may raise the soft
        // one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the steps in reverse: the limit is lifted before the signal gets its old handler
    // back.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    // Limit and signal belong to the whole process, so a copy would put them back a second time,
    // perhaps while the original still needs them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(PersistenceTest, AFailedSaveLeavesWhatWasAtThePath) {
    const fs::path folder = dir / "folder";
    fs::create_directory(folder);
    writeFile(folder / "inside", "kept");
    const fs::path old = dir / "old";
    // The checks capture by reference the paths declared above, which live as long as the test.
    const struct {
        const char* label;
        fs::path path;
        std::function<void()> check;
        rlim_t limit;
    } cases[] = {
        {"folder missing", dir / "missing/graph", [&] { EXPECT_FALSE(fs::exists(dir / "missing")); },
         RLIM_INFINITY},
        {"path is a folder", folder,
         [&] {
             EXPECT_TRUE(fs::is_directory(folder));
             EXPECT_EQ(readFile(folder / "inside"), "kept");
         },
         RLIM_INFINITY},
        {"write cut short", old,
         [&] {
             EXPECT_EQ(readFile(old), "old content");
             // The two entries are folder and old; a third would be a partly written file that the
             // failed save left behind.
             EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
                 << "nothing left beside it";
         },
         512},
    };
    for (const auto& c : cases) {
        for (const Format* format : kFormats) {
            SCOPED_TRACE(std::string(c.label) + " as " + format->name);
            // Written afresh before the limit applies, so each pass starts from the same old
            // content.
            writeFile(old, "old content");
            Raised error;
            {
                // The inner block ends the limit before the checks run, so that it can't affect
                // what they or the test framework write.
                const FileSizeLimit limit(c.limit);
                error = raised([&] { ((*graph).*format->save)(c.path.u16string()); });
            }
            EXPECT_EQ(error.errorId, "rkx:io:WriteFailed");
            ASSERT_FALSE(error.args.empty());
            EXPECT_EQ(error.args.front(), Arg(c.path.u16string()));
            c.check();
        }
    }
}

// The system reads a path only up to a NUL character: a save or a load there must not reach the
// file named by the part before it.
TEST_F(PersistenceTest, APathWithANulCharacterIsRefusedRatherThanCutShort) {
    const fs::path cut = dir / "a";
    // The length has to be given: built from the pointer alone, the string would stop at the NUL
    // and be empty. The path then reads "a", NUL, "b", and cut short it would be the path of cut.
    const std::u16string path = cut.u16string() + std::u16string(u"\0b", 2);
    for (const Format* format : kFormats) {
        SCOPED_TRACE(format->name);
        // The pass before left a file here, which would make the check that nothing was written
        // fail.
        fs::remove(cut);
        Raised error = raised([&] { ((*graph).*format->save)(path); });
        EXPECT_EQ(error.errorId, "rkx:io:WriteFailed");
        ASSERT_FALSE(error.args.empty());
        EXPECT_EQ(error.args.front(), Arg(path));
        EXPECT_FALSE(fs::exists(cut)) << "written to the path cut short";

        ((*graph).*format->save)(cut.u16string());
        // Now a good file stands at the short path, and the refused save must neither change nor
        // remove it.
        const std::string before = readFile(cut);
        EXPECT_EQ(raised([&] { ((*graph).*format->save)(path); }).errorId, "rkx:io:WriteFailed");
        EXPECT_EQ(readFile(cut), before);

        const auto other = newGraph();
        EXPECT_EQ(raised([&] { ((*other).*format->load)(path); }).errorId, "rkx:io:ReadFailed");
        // The file at the short path is a good one in this format, so a load that stopped at the
        // NUL would have succeeded and f.mdl would be found here.
        EXPECT_FALSE(other->getArtifactByAddress(u"/p/f.mdl", "ws")) << "read from the path cut short";
    }
}

} // namespace
