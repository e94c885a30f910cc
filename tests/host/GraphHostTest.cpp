/*
 * Drives the vesk.Graph class through a test host, so arguments and results cross the same bridge
 * a script would use. Tests build a graph either item by item from natively made elements (Typed)
 * or through the ready-made HostProject, then compare counts, lookups, identity and the class of
 * returned values. Failing calls go through two small helpers that turn an exception into a string
 * to compare. Each test gets its own host from the fixture, and the host values it holds must be
 * destroyed by the time its body ends, because the fixture then compares the number of live
 * bindings with the number at the start.
 */
#include "HostFixture.hpp"

#include "support/ScratchDir.hpp"

#include <corvel/core/except/IMsgIDException.hpp>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

// vesk.Graph as host scripts use it.
namespace {

using namespace kelo::testhost;
using vesk::RelationshipType;

using GraphHost = HostTest;

// Gives the message identifier of a corvel exception, or an empty string when the call returns
// normally, so a missing failure shows up as a mismatch with the expected identifier. Exceptions
// of other types are not caught here and fail the test by themselves.
std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const corvel::core::except::IMsgIDException& e) {
        return e.get_error_id();
    }
    return "";
}

// Counterpart of messageOf for errors that carry only a text: it compares what() instead of an
// identifier. Malformed uuid texts are reported this way.
std::string runtimeErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// Typed items made elsewhere under their computed ids, as another tool would hand them to a script.
struct Typed {
    // Must stay declared before storage: members are initialised in declaration order, and the
    // initialiser of storage calls storageOf, which builds into this model.
    rk::ixo::Model model = rk::ixo::Model::create();
    vesk::ArtifactStorage storage = storageOf("ws");

    vesk::ArtifactStorage storageOf(const std::string& customId) {
        return vesk::ArtifactStorage::Builder(model)
            .doSetCustomId(customId)
            .doSetId(vesk::ArtifactStorage::createId(customId))
            .create();
    }
    // The id is computed from the address together with the storage's id, so the storage must
    // already carry its own id when this runs.
    vesk::Artifact file(const std::u16string& address, const std::string& type) {
        return vesk::Artifact::Builder(model)
            .doSetAddress(address)
            .doSetType(type)
            .doSetStorage(storage)
            .doSetId(vesk::Artifact::createFileId(address, storage->getId()))
            .create();
    }
    // No storage is set on an element; it belongs to one only through its parent. Its id is
    // derived from the parent's id, so the parent has to be complete first, and callers that need
    // both keep the file in a variable.
    vesk::Artifact element(const vesk::Artifact& parent, const std::u16string& address,
                           const std::string& type) {
        return vesk::Artifact::Builder(model)
            .doSetAddress(address)
            .doSetType(type)
            .doSetParentArtifact(parent)
            .doSetId(vesk::Artifact::createElementId(address, parent->getId()))
            .create();
    }
    // Type and custom id together make the id, and the same pair is what getTaskEvidenceByCustomId
    // takes to find the evidence again.
    vesk::TaskEvidence evidence(const std::string& type, const std::string& customId) {
        return vesk::TaskEvidence::Builder(model)
            .doSetType(type)
            .doSetCustomId(customId)
            .doSetId(vesk::TaskEvidence::createId(type, customId))
            .create();
    }
};

// Host numbers are cast to std::size_t so that they compare directly with the unsigned literals
// and with Value::size() in the tests.
std::size_t count(TestHost& host, const Value& graph, const char* method,
                  const std::vector<Value>& args = {}) {
    return static_cast<std::size_t>(host.call(graph, method, args).number());
}

// Runs one graph through its whole life: fill, query, move, remove, export, import and reopen. The
// expected numbers build on each other, so adding or dropping an item early on changes the later
// counts too.
TEST_F(GraphHost, AScriptBuildsAGraphOverAStoreSavesItAndFindsItAgain) {
    vesk::qrv::test::ScratchDir dir;
    const std::string store = (dir / "project.store").string();
    // Widens the path byte by byte, which gives the right text only while the scratch path is
    // plain ASCII.
    const std::u16string storeText(store.begin(), store.end());
    Typed typed;
    {
        // The graph and the values taken from it live in this inner block, so they are released
        // before the same store is opened a second time below. The scratch directory is declared
        // outside and outlasts both graphs.
        Value graph = host->construct("vesk.Graph", {text(storeText)});
        EXPECT_TRUE(std::filesystem::exists(store));
        Value storage = host->call(graph, "addStorage", {element(typed.storage)});
        // Kept as a native handle because the block added next needs it as parent, both for the
        // link and for computing its id.
        vesk::Artifact nativeFile = typed.file(u"/p/a.mdl", "model");
        Value fileA = host->call(graph, "addArtifact", {element(nativeFile)});
        Value blockA =
            host->call(graph, "addArtifact", {element(typed.element(nativeFile, u"a/ctrl", "block"))});
        // This route takes an address and an owner, and the owner's class decides the kind of
        // artifact: a storage gives a file, a file gives an element. No type is passed, which is
        // why blockB is not counted under "block" below.
        Value fileB = host->call(graph, "try_createArtifact", {text(u"/p/b.mdl"), storage});
        Value blockB = host->call(graph, "try_createArtifact", {text(u"b/ctrl"), fileB});
        Value review = host->call(graph, "addTaskEvidence", {element(typed.evidence("review", "r-1"))});
        Value test = host->call(graph, "try_createTaskEvidence", {text("test"), text("t-1")});
        Value property = host->call(
            graph, "addSharedProperty",
            {element(
                vesk::SharedProperty::Builder(typed.model).doSetName("owner").doSetValue(u"team").create())});
        EXPECT_EQ(property.className(), "vesk.SharedProperty");

        host->call(graph, "addRelationship", {fileA, relationshipType(RelationshipType::CONTAINS), blockA});
        host->call(graph, "addRelationship", {fileB, relationshipType(RelationshipType::CONTAINS), blockB});
        host->call(graph, "addRelationship", {review, relationshipType(RelationshipType::DERIVES), fileA});
        // The ends are named by element uuid here, not by the computed id. The last argument is
        // the destination-is-owner flag.
        host->call(graph, "addRelationshipByUuid",
                   {text(HostProject::uuidOf(test)), relationshipType(RelationshipType::TRACES),
                    text(HostProject::uuidOf(blockA)), logical(false)});

        // Four artifacts (two files, two blocks) and two evidences make six items; the storage and
        // the shared property are not counted as items.
        EXPECT_EQ(count(*host, graph, "getNumberOfItems"), 6u);
        EXPECT_EQ(count(*host, graph, "getNumberOfArtifacts"), 4u);
        EXPECT_EQ(count(*host, graph, "getNumberOfArtifacts", {text("block")}), 1u);
        EXPECT_EQ(count(*host, graph, "getNumberOfTaskEvidences"), 2u);
        EXPECT_EQ(count(*host, graph, "getNumberOfRelationships"), 4u);
        EXPECT_EQ(
            count(*host, graph, "getNumberOfRelationships", {relationshipType(RelationshipType::CONTAINS)}),
            2u);
        EXPECT_EQ(count(*host, graph, "getNumberOfSharedProperties"), 1u);

        // A file is found by address and storage custom id, an element by its own address, then
        // its file's address, then the storage. The results must be the same objects as those
        // returned on adding, not equal copies.
        EXPECT_TRUE(
            host->call(graph, "getArtifactByAddress", {text(u"/p/a.mdl"), text("ws")}).sameObjectAs(fileA));
        EXPECT_TRUE(
            host->call(graph, "getArtifactByAddress", {text(u"a/ctrl"), text(u"/p/a.mdl"), text("ws")})
                .sameObjectAs(blockA));
        EXPECT_TRUE(
            host->call(graph, "getTaskEvidenceByCustomId", {text("test"), text("t-1")}).sameObjectAs(test));
        EXPECT_TRUE(host->call(graph, "getStorageByCustomId", {text("ws")}).sameObjectAs(storage));
        EXPECT_EQ(host->call(graph, "getAllElementsOf", {fileA}).size(), 1u);
        EXPECT_EQ(host->call(graph, "getAllFileArtifacts").size(), 2u);

        // Moving a file takes its elements along; removing an element takes its relationships.
        Value other = host->call(graph, "addStorage", {element(typed.storageOf("other"))});
        Value moved = host->call(graph, "moveArtifact", {fileB, other, text(u"/q/b.mdl")});
        EXPECT_TRUE(host->call(graph, "getArtifactByAddress", {text(u"/q/b.mdl"), text("other")})
                        .sameObjectAs(moved));
        EXPECT_TRUE(host->call(graph, "getArtifactByAddress", {text(u"/p/b.mdl"), text("ws")}).isEmpty());
        EXPECT_TRUE(host->call(graph, "removeItem", {blockA}).logical());
        // Two of the four relationships ended at blockA: the CONTAINS from fileA and the TRACES
        // from the test evidence. The CONTAINS from fileB to blockB and the DERIVES from the
        // review to fileA remain.
        EXPECT_EQ(count(*host, graph, "getNumberOfRelationships"), 2u);

        EXPECT_TRUE(host->call(graph, "saveAsXml", {text(storeText + u".xml")}).logical());
        EXPECT_TRUE(host->call(graph, "saveAsJson", {text(storeText + u".json")}).logical());
        host->call(graph, "clearLiveQueryResultCache", {}, 0);

        // Each copy starts without a store, so its content comes from the exported file alone. The
        // export followed the removal, hence 6 - 1 = 5 items and 4 - 2 = 2 relationships, with
        // fileB already at its new address.
        for (const char* load : {"loadFromXml", "loadFromJson"}) {
            Value copy = host->construct("vesk.Graph");
            host->call(copy, load,
                       {text(storeText + (load == std::string("loadFromXml") ? u".xml" : u".json"))}, 0);
            EXPECT_EQ(count(*host, copy, "getNumberOfItems"), 5u) << load;
            EXPECT_EQ(count(*host, copy, "getNumberOfRelationships"), 2u) << load;
            EXPECT_FALSE(
                host->call(copy, "getArtifactByAddress", {text(u"/q/b.mdl"), text("other")}).isEmpty());
        }
    }
    // Everything the first graph did is in the store.
    Value reopened = host->construct("vesk.Graph", {text(storeText)});
    // Four artifacts less the removed blockA. The lookup of b/ctrl under /q/b.mdl in "other" shows
    // that the move was stored for the file's element as well.
    EXPECT_EQ(count(*host, reopened, "getNumberOfArtifacts"), 3u);
    EXPECT_FALSE(host->call(reopened, "getTaskEvidenceByCustomId", {text("review"), text("r-1")}).isEmpty());
    EXPECT_FALSE(
        host->call(reopened, "getArtifactByAddress", {text(u"b/ctrl"), text(u"/q/b.mdl"), text("other")})
            .isEmpty());
}

TEST_F(GraphHost, WithoutAPathThereIsNoStore) {
    vesk::qrv::test::ScratchDir dir;
    // The {} becomes the end iterator, so the distance is the number of directory entries. A
    // directory iterator can be walked only once, which is why the second count starts from a new
    // one.
    const auto before = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    Value a = host->construct("vesk.Graph");
    // An empty path behaves like a missing one: the graph is made without an error and starts with
    // no items.
    Value b = host->construct("vesk.Graph", {text(u"")});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before);
    for (const Value& g : {a, b})
        EXPECT_EQ(count(*host, g, "getNumberOfItems"), 0u);
}

// Items have two uuids that must not be mixed up: the computed id and the uuid of the model
// element. The table tries lookups with the matching text, with the other kind of text and with
// the text of an element of another class.
TEST_F(GraphHost, LookupsByIdAndByElementUuid) {
    HostProject p(*host, host->construct("vesk.Graph"));
    Value property = host->call(
        p.graph, "addSharedProperty",
        {element(
            vesk::SharedProperty::Builder(p.elsewhere).doSetName("owner").doSetValue(u"team").create())});
    // Reads the computed id from whichever class the value holds; HostProject::idOf covers items
    // only, while storages and shared properties are needed here too. The last cast is not
    // checked, so values of other classes must not be passed.
    const auto id = [](const Value& v) {
        const rk::ixo::ModelElement e = v.modelElement();
        if (auto item = vesk::handle_cast<vesk::Item>(e))
            return vesk::qrv::uuidToUString(item->getId());
        if (auto storage = vesk::handle_cast<vesk::ArtifactStorage>(e))
            return vesk::qrv::uuidToUString(storage->getId());
        return vesk::qrv::uuidToUString(vesk::handle_cast<vesk::SharedProperty>(e)->getId());
    };
    const auto uuid = &HostProject::uuidOf;
    struct Case {
        const char* method; // the get form; has... is checked alongside where there is one
        std::u16string text;
        // Points into p or at property, both of which outlive the table.
        const Value* expected; // null: the null result of the declared class
        const char* declared;
    };
    // For example, the uuid of block finds nothing through getArtifact but finds block through
    // getArtifactByUuid, and its id does the reverse. A storage's id given to getItem also yields
    // an empty result, not an error.
    const std::vector<Case> cases = {
        {"Item", id(p.evidence), &p.evidence, "vesk.Item"},
        {"Item", id(p.file), &p.file, "vesk.Item"},
        {"Item", id(p.storage), nullptr, "vesk.Item"},
        {"Item", id(property), nullptr, "vesk.Item"},
        {"ItemByUuid", uuid(p.evidence), &p.evidence, "vesk.Item"},
        {"Artifact", id(p.block), &p.block, "vesk.Artifact"},
        {"Artifact", uuid(p.block), nullptr, "vesk.Artifact"},
        {"ArtifactByUuid", uuid(p.block), &p.block, "vesk.Artifact"},
        {"ArtifactByUuid", id(p.block), nullptr, "vesk.Artifact"},
        {"ArtifactByUuid", uuid(p.evidence), nullptr, "vesk.Artifact"},
        {"TaskEvidence", id(p.evidence), &p.evidence, "vesk.TaskEvidence"},
        {"TaskEvidenceByUuid", uuid(p.evidence), &p.evidence, "vesk.TaskEvidence"},
        {"RelationshipByUuid", uuid(p.contains), &p.contains, "vesk.Relationship"},
        {"SharedProperty", id(property), &property, "vesk.SharedProperty"},
        {"SharedPropertyByUuid", uuid(property), &property, "vesk.SharedProperty"},
        {"Storage", id(p.storage), &p.storage, "vesk.ArtifactStorage"},
        {"StorageByUuid", uuid(p.storage), &p.storage, "vesk.ArtifactStorage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method));
        Value found = host->call(p.graph, std::string("get") + c.method, {text(c.text)});
        if (c.expected != nullptr) {
            EXPECT_TRUE(found.sameObjectAs(*c.expected));
        } else {
            EXPECT_TRUE(found.isEmpty());
            // Even an empty result must carry the declared class, so a script can tell which kind
            // of null it received.
            EXPECT_EQ(found.className(), c.declared);
        }
        // rfind with position 0 tests for a prefix. It leaves out the two Storage rows, for which
        // no has form is called; for the others, has must agree with whether get finds something.
        if (std::string(c.method).rfind("Storage", 0) != 0) {
            EXPECT_EQ(host->call(p.graph, std::string("has") + c.method, {text(c.text)}).logical(),
                      c.expected != nullptr);
        }
    }

    // The id written in every accepted form; anything else is no uuid text.
    std::u16string plain = id(p.file);
    std::u16string digits;
    for (char16_t ch : plain)
        if (ch != u'-')
            digits += ch;
    std::u16string upper = plain;
    // std::toupper is defined only for values that fit an unsigned char, which holds for the hex
    // digits and hyphens of a uuid text.
    for (char16_t& ch : upper)
        ch = static_cast<char16_t>(std::toupper(ch));
    for (const std::u16string& form : {digits, u"{" + plain + u"}", upper})
        EXPECT_TRUE(host->call(p.graph, "getArtifact", {text(form)}).sameObjectAs(p.file));
    // Text that is no uuid raises an error in the has forms as well, instead of answering false. A
    // well-formed uuid that matches nothing gives an empty result or false.
    for (const char* method : {"getArtifact", "hasArtifact", "getItemByUuid", "hasRelationshipByUuid"})
        EXPECT_EQ(runtimeErrorOf([&] { host->call(p.graph, method, {text(u"abc")}); }), "invalid uuid string")
            << method;

    // The lookup is directional: source, type, destination. With the ends swapped, the same
    // CONTAINS relationship is not found.
    EXPECT_TRUE(host->call(p.graph, "getRelationship",
                           {p.file, HostProject::kind(RelationshipType::CONTAINS), p.block})
                    .sameObjectAs(p.contains));
    EXPECT_TRUE(host->call(p.graph, "getRelationship",
                           {p.block, HostProject::kind(RelationshipType::CONTAINS), p.file})
                    .isEmpty());

    // Taken as text before the removal, so that the lookups afterwards do not have to read it from
    // the removed element.
    const std::u16string blockId = id(p.block);
    EXPECT_TRUE(host->call(p.graph, "removeArtifact", {p.block}).logical());
    EXPECT_FALSE(host->call(p.graph, "hasArtifact", {text(blockId)}).logical());
    EXPECT_TRUE(host->call(p.graph, "getArtifact", {text(blockId)}).isEmpty());
}

// Covers the calls that change a graph, including the ones meant to fail. The steps share one
// project, so the relationship counts and the removals at the end depend on what came before.
TEST_F(GraphHost, EditingAdapters) {
    HostProject p(*host, host->construct("vesk.Graph"));
    // Get-or-create gives what is there, and a failed creation gives the null result quietly.
    EXPECT_TRUE(
        host->call(p.graph, "try_createArtifact", {text(u"/p/model.mdl"), p.storage}).sameObjectAs(p.file));
    EXPECT_TRUE(
        host->call(p.graph, "try_createArtifact", {text(u"controller"), p.file}).sameObjectAs(p.block));
    EXPECT_TRUE(host->call(p.graph, "try_createTaskEvidence", {text("review"), text("r-1")})
                    .sameObjectAs(p.evidence));
    // An empty array of class vesk.ArtifactStorage stands for a null storage. Creation cannot
    // succeed without an owner, and the outcome is an empty vesk.Artifact, not an exception.
    Value failed =
        host->call(p.graph, "try_createArtifact", {text(u"/p/x.mdl"), emptyOf("vesk.ArtifactStorage")});
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(failed.className(), "vesk.Artifact");

    // The destination-is-owner flag: false unless given.
    const auto ownerFlag = [](const Value& r) {
        // Read from the native relationship behind the host value, so the check sees what was
        // stored and not what the bridge reports.
        return vesk::handle_cast<vesk::Relationship>(r.modelElement())->destinationIsOwner;
    };
    Value second = host->call(p.graph, "try_createArtifact", {text(u"other"), p.file});
    Value three = host->call(p.graph, "addRelationship",
                             {p.file, HostProject::kind(RelationshipType::REQUIRES), second});
    Value four = host->call(p.graph, "addRelationship",
                            {p.block, HostProject::kind(RelationshipType::REQUIRES), second, logical(true)});
    EXPECT_FALSE(ownerFlag(three));
    EXPECT_TRUE(ownerFlag(four));

    // By element uuid only; a malformed text changes nothing.
    const std::size_t before = count(*host, p.graph, "getNumberOfRelationships");
    Value byUuid =
        host->call(p.graph, "addRelationshipByUuid",
                   {text(HostProject::uuidOf(p.evidence)), HostProject::kind(RelationshipType::TRACES),
                    text(HostProject::uuidOf(second)), logical(false)});
    EXPECT_EQ(byUuid.className(), "vesk.Relationship");
    // The computed ids are well-formed uuids, so parsing succeeds, but no element has them as its
    // uuid and the call fails on the lookup. The next case fails earlier, while parsing, and
    // therefore with a different kind of error.
    EXPECT_EQ(messageOf([&] {
                  host->call(p.graph, "addRelationshipByUuid",
                             {text(HostProject::idOf(p.evidence)),
                              HostProject::kind(RelationshipType::TRACES), text(HostProject::idOf(p.block)),
                              logical(false)});
              }),
              "vesk:qrvmsg:InvalidElement");
    EXPECT_EQ(runtimeErrorOf([&] {
                  host->call(p.graph, "addRelationshipByUuid",
                             {text(u"not-a-uuid"), HostProject::kind(RelationshipType::TRACES),
                              text(HostProject::uuidOf(p.block)), logical(false)});
              }),
              "invalid uuid string");
    // Of the three addRelationshipByUuid calls only the first went through, so neither failure
    // left a relationship behind.
    EXPECT_EQ(count(*host, p.graph, "getNumberOfRelationships"), before + 1);

    // Empty arrays reach updateArtifact as null artifacts.
    EXPECT_EQ(messageOf([&] {
                  host->call(p.graph, "updateArtifact", {empty(), p.file});
              }),
              "vesk:qrvmsg:InvalidElement");
    // Pins only the class of the result, not whether it is true or false.
    EXPECT_TRUE(host->call(p.graph, "updateArtifact", {p.file, p.file}).className() == "logical");

    // An unresolved relationship is connected to the artifact it names.
    Value builder = host->callStatic(
        "vesk.qrv.UnresolvedRelationshipBuilder", "createRelationshipToFile",
        {p.evidence, HostProject::kind(RelationshipType::TRACES), text(u"/p/later.mdl"), text(u"")});
    host->call(builder, "createIntoGraph", {p.graph});
    EXPECT_EQ(count(*host, p.graph, "getNumberOfUnresolvedRelationships"), 1u);
    Value unresolved = host->call(p.graph, "getAllUnresolvedRelationships");
    // Has to be an ASSERT: element(0) is used below, and with an empty array the test must stop
    // here.
    ASSERT_EQ(unresolved.size(), 1u);
    EXPECT_EQ(
        host->call(p.graph, "getAllUnresolvedRelationships", {HostProject::kind(RelationshipType::TRACES)})
            .size(),
        1u);
    EXPECT_TRUE(
        host->call(p.graph, "getAllUnresolvedRelationships", {HostProject::kind(RelationshipType::CONTAINS)})
            .isEmpty());
    // Compared with each other rather than with a fixed number: the list and the count have to
    // treat unresolved relationships alike.
    EXPECT_EQ(host->call(p.graph, "getAllRelationships").size(),
              count(*host, p.graph, "getNumberOfRelationships"));
    // Uses the very address given to createRelationshipToFile above. Connecting the two then
    // brings the number of unresolved relationships back to 0.
    Value later = host->call(p.graph, "try_createArtifact", {text(u"/p/later.mdl"), p.storage});
    host->call(p.graph, "connectRelationship", {unresolved.element(0), later}, 0);
    EXPECT_EQ(count(*host, p.graph, "getNumberOfUnresolvedRelationships"), 0u);

    // Each removal must report true, so its target has to be in the graph when its turn comes; the
    // storage that holds the files goes last. The names are compared through std::string because
    // == on two const char* would compare pointers.
    for (const char* remove : {"removeRelationship", "removeTaskEvidence", "removeStorage"}) {
        const Value& target = remove == std::string("removeRelationship")   ? p.contains
                              : remove == std::string("removeTaskEvidence") ? p.evidence
                                                                            : p.storage;
        EXPECT_TRUE(host->call(p.graph, remove, {target}).logical()) << remove;
    }
}

// For each kind, the getNumberOf and getAll forms must give the same number, with a type filter
// and without one. The type "A" is used for both files and for the evidence, so that filtering
// items has to reach across classes.
TEST_F(GraphHost, CountsMatchCollectionsWithAndWithoutAType) {
    Value graph = host->construct("vesk.Graph");
    Typed typed;
    host->call(graph, "addStorage", {element(typed.storage)});
    vesk::Artifact one = typed.file(u"/p/1.mdl", "A");
    host->call(graph, "addArtifact", {element(one)});
    host->call(graph, "addArtifact", {element(typed.file(u"/p/2.mdl", "A"))});
    host->call(graph, "addArtifact", {element(typed.element(one, u"blk", "B"))});
    host->call(graph, "addTaskEvidence", {element(typed.evidence("A", "e-1"))});

    struct Case {
        const char* kind;
        // Empty means the call without a type, which is different from passing an empty text.
        std::vector<Value> args;
        std::size_t expected;
    };
    // Items of type "A" are the two files and the evidence, 3 in all; the block of type "B" is the
    // fourth item. An empty type is still a filter and matches none of these artifacts, so it
    // gives 0, not 3.
    const std::vector<Case> cases = {
        {"Items", {}, 4},
        {"Items", {text("A")}, 3},
        {"Artifacts", {}, 3},
        {"Artifacts", {text("A")}, 2},
        {"Artifacts", {text("B")}, 1},
        {"Artifacts", {text("none")}, 0},
        {"Artifacts", {text("")}, 0},
        {"TaskEvidences", {}, 1},
        {"TaskEvidences", {text("A")}, 1},
        {"Slots", {}, 0},
        {"Slots", {text("A")}, 0},
        {"Relationships", {}, 0},
        {"SharedProperties", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.args.empty() ? "" : " " + c.args[0].utf8()));
        EXPECT_EQ(count(*host, graph, (std::string("getNumberOf") + c.kind).c_str(), c.args), c.expected);
        EXPECT_EQ(host->call(graph, std::string("getAll") + c.kind, c.args).size(), c.expected);
    }
    Value all = host->call(graph, "getAllItems", {text("A")});
    // The result mixes artifacts with a task evidence, so it cannot be an array of either class
    // and comes back as the heterogeneous one.
    EXPECT_EQ(all.className(), "pevrix.mixin.Heterogeneous");

    // One relationship of each type.
    Value a = host->call(graph, "getArtifactByAddress", {text(u"/p/1.mdl"), text("ws")});
    Value b = host->call(graph, "getArtifactByAddress", {text(u"/p/2.mdl"), text("ws")});
    Value blk = host->call(graph, "getArtifactByAddress", {text(u"blk"), text(u"/p/1.mdl"), text("ws")});
    Value e = host->call(graph, "getTaskEvidenceByCustomId", {text("A"), text("e-1")});
    host->call(graph, "addRelationship", {a, HostProject::kind(RelationshipType::CONTAINS), blk});
    host->call(graph, "addRelationship", {a, HostProject::kind(RelationshipType::REQUIRES), b});
    host->call(graph, "addRelationship", {e, HostProject::kind(RelationshipType::DERIVES), b});
    // Kept so that the filtered list can be checked for this exact relationship, not just for its
    // length.
    Value traces =
        host->call(graph, "addRelationship", {blk, HostProject::kind(RelationshipType::TRACES), b});
    EXPECT_EQ(
        count(*host, graph, "getNumberOfRelationships", {HostProject::kind(RelationshipType::CONTAINS)}), 1u);
    EXPECT_EQ(host->call(graph, "getAllRelationships").size(), 4u);
    Value onlyTraces =
        host->call(graph, "getAllRelationships", {HostProject::kind(RelationshipType::TRACES)});
    ASSERT_EQ(onlyTraces.size(), 1u);
    EXPECT_TRUE(onlyTraces.element(0).sameObjectAs(traces));
    // A plain number is accepted in place of the enum value; since it matches none of the four
    // relationships, the result is an empty array and not an error.
    EXPECT_TRUE(host->call(graph, "getAllRelationships", {number(4)}).isEmpty());
}

// With nothing in the graph there is no element to take a class from, so the class of each empty
// list has to come from the declaration of the method.
TEST_F(GraphHost, AnEmptyGraphCountsZeroAndListsEmptyArraysOfTheDeclaredClass) {
    Value graph = host->construct("vesk.Graph");
    // Pairs the suffix of the method names with the class expected for the empty list. Unresolved
    // relationships have no class of their own and are listed as vesk.Relationship.
    const std::vector<std::pair<const char*, const char*>> kinds = {
        {"Items", "vesk.Item"},
        {"Artifacts", "vesk.Artifact"},
        {"TaskEvidences", "vesk.TaskEvidence"},
        {"Slots", "vesk.Slot"},
        {"Relationships", "vesk.Relationship"},
        {"SharedProperties", "vesk.SharedProperty"},
        {"UnresolvedRelationships", "vesk.Relationship"}};
    for (const auto& [kind, cls] : kinds) {
        EXPECT_EQ(count(*host, graph, (std::string("getNumberOf") + kind).c_str()), 0u) << kind;
        Value list = host->call(graph, std::string("getAll") + kind);
        EXPECT_TRUE(list.isEmpty()) << kind;
        EXPECT_EQ(list.className(), cls) << kind;
    }
    // Checked apart from the table because its class does not follow the suffix: file artifacts
    // are listed as plain vesk.Artifact.
    EXPECT_EQ(host->call(graph, "getAllFileArtifacts").className(), "vesk.Artifact");
}

} // namespace
