/*
 * Checks that one project gives the same answers from whichever graph holds it: in memory, loaded
 * from XML or JSON, over a store, or in a child process. build makes and edits the project and
 * leaves the names of its elements in the fixture's fields. answers then asks a graph through the
 * host and joins the replies of five sections into one text, which the tests compare as a whole.
 * The lookups and queries read those fields, so build has to run before answers, and the fields
 * describe the latest build only.
 */
#include "ScriptFixture.hpp"

#include "support/ElementTexts.hpp"
#include "support/NamedQueryNames.hpp"
#include "support/ProjectBuilder.hpp"
#include "support/ScratchDir.hpp"

#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/QueryConfigurationFactory.hpp>

#include <vesk/SymbolResolutionCriteria.hpp>

#include <jw/i18n/convert.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// A script's whole session: it builds a project, edits it, asks it, saves it, loads it into new
// graphs and opens its store again; every graph answers the script alike.
namespace vesk::hx::test {
namespace {

using namespace kelo::testhost;
using vesk::RelationshipType;

using vesk::qrv::test::exactText;
using vesk::qrv::test::textOf;
using vesk::qrv::test::u8;

// An empty handle gives "null", so an absent parent, storage or end shows in the text instead of
// being dereferenced.
std::string uuidOf(const rk::ixo::ModelElement& element) {
    return element ? u8(vesk::qrv::uuidToUString(element.get()->getUuid())) : "null";
}

// Keeps the order of the vector, so two graphs that hold the same elements in another order give
// different texts. Each uuid is followed by a space: two elements read "[a b ]", none "[]".
template <class H> std::string uuidsOf(const std::vector<H>& elements) {
    std::string s = "[";
    for (const H& e : elements)
        s += uuidOf(e) + " ";
    return s + "]";
}

// Both addresses go through exactText, and the slot's own data follows them.
std::string describeSlot(const vesk::Slot& slot) {
    return uuidOf(slot) + " " + exactText(slot->getParentAddress()) + "|" + exactText(slot->getAddress()) +
           vesk::qrv::test::slotDataOf(slot);
}

// The type is written as its number and both ends as uuids. Ownership, connection and slot are
// part of the text, so a relationship that comes back from a file or store with the right ends but
// another state still differs.
std::string describeRelationship(const vesk::Relationship& r) {
    return uuidOf(r) + " " + std::to_string(static_cast<int>(r->getType())) + " " +
           uuidOf(r->getSourceItem()) + " -> " + uuidOf(r->getDestinationItem()) +
           (r->destinationIsOwner ? " owned by destination" : "") +
           (r->getIsConnected() ? " connected" : " open") +
           (r->getSlot() ? " on " + describeSlot(r->getSlot()) : "");
}

// Describes what the item's kinds have in common first, then what only an artifact or a task
// evidence has. Relationships appear by uuid alone, since contents describes each of them in full,
// and in the order the item gives them, so that order is compared too.
std::string describeItem(const vesk::Item& item) {
    std::string s = uuidOf(item) + " type " + item->getType() + " custom " + textOf(item->getCustomData()) +
                    " named " + textOf(item->getNamedProperties()) + " shares " +
                    uuidsOf(item->getSharedProperties());
    // The conversion doubles as the test of kind: an item that is no artifact gives an empty
    // handle and adds nothing here. The same holds for task evidence below.
    if (const vesk::Artifact a = vesk::qrv::toArtifact(item))
        s += " at " + exactText(a->getAddress()) + " parent " + uuidOf(a->getParentArtifact()) + " storage " +
             uuidOf(a->getStorage()) + " slots " + uuidsOf(a->getSlots());
    if (const vesk::TaskEvidence t = vesk::qrv::toTaskEvidence(item))
        s += " task " + t->getCustomId() + " at " + std::to_string(t->getTime());
    for (const vesk::Relationship& r : item->getOutgoingRelationships())
        s += "\n    out " + uuidOf(r);
    for (const vesk::Relationship& r : item->getIncomingRelationships())
        s += "\n    in " + uuidOf(r);
    return s;
}

// Holds the project's names between build and the sections. The sections are const and take the
// graph as an argument, so one set of names can be put to many graphs in turn.
class ScriptFlow : public HostTest {
protected:
    // What `ask` gives in a child process, which has read no store yet.
    static std::string inAnotherProcess(const std::function<std::string()>& ask) {
        // The child works on its own copy of this process's memory, so nothing it computes there
        // reaches the parent. Its answers travel through a file in a scratch directory made before
        // the fork, whose path both sides know.
        const vesk::qrv::test::ScratchDir dir;
        const std::filesystem::path out = dir / "answers.txt";
        const pid_t child = fork();
        if (child == 0) {
            // The stream is a temporary, so it is flushed and closed at the end of this statement.
            // That has to happen before _exit, which flushes no C++ streams.
            std::ofstream(out) << ask();
            // Ends the child without running destructors or exit handlers, so it neither goes on
            // with the test run nor tears down the fixture and directories it shares by name with
            // the parent.
            _exit(0);
        }
        int status = 0;
        // The file is complete only once the child has ended, so the wait comes before the read.
        waitpid(child, &status, 0);
        // Only a child that came as far as _exit(0) passes. One killed by a signal fails
        // WIFEXITED, and the raw status is printed.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The elements of a host array, each with its host class.
    static std::string listed(const Value& array) {
        // Starts with the class of the array itself, so that empty arrays of different classes
        // still give different texts.
        std::string s = array.className() + "[";
        for (std::size_t i = 0; i < array.size(); ++i)
            s += array.element(i).className() + ":" + uuidOf(array.element(i).modelElement()) + " ";
        return s + "]";
    }
    // Host enumerations are made from their number, so the native value is cast to the 32-bit
    // integer that enumValue takes.
    static Value type(RelationshipType t) {
        return enumValue("vesk.RelationshipType", static_cast<std::int32_t>(t));
    }
    // The relationship types that counts, collections and lookups go through. lookups asks once
    // per type for each pair of uuids, so another entry here adds a whole round of pairs.
    static constexpr RelationshipType kTypes[] = {RelationshipType::REQUIRES, RelationshipType::CONTAINS,
                                                  RelationshipType::DERIVES, RelationshipType::TRACES};

    // What the graph tells a script, section by section.
    std::string counts(const Value& g) const {
        std::string s;
        for (const char* method : {"getNumberOfItems", "getNumberOfArtifacts", "getNumberOfTaskEvidences",
                                   "getNumberOfSlots", "getNumberOfRelationships",
                                   "getNumberOfSharedProperties", "getNumberOfUnresolvedRelationships"})
            s += std::string(method) + " " + std::to_string(host->call(g, method).number()) + "\n";
        // The empty type and "none" are asked as well: whatever a graph answers to them, the
        // others have to answer the same.
        for (const char* itemType : {"kf_model_file", "kf_block_diagram", "kf_test_sim", "", "none"})
            for (const char* method :
                 {"getNumberOfItems", "getNumberOfArtifacts", "getNumberOfTaskEvidences", "getNumberOfSlots"})
                s += std::string(method) + "(" + itemType + ") " +
                     std::to_string(host->call(g, method, {text(itemType)}).number()) + "\n";
        for (const RelationshipType t : kTypes)
            s += "getNumberOfRelationships(" + std::to_string(static_cast<int>(t)) + ") " +
                 std::to_string(host->call(g, "getNumberOfRelationships", {type(t)}).number()) + "\n";
        return s;
    }
    // Asks for the lists behind the numbers of counts. Elements are written in the order the host
    // returns them, so the order has to survive saving, loading and reopening as well.
    std::string collections(const Value& g) const {
        std::string s;
        for (const char* method :
             {"getAllItems", "getAllArtifacts", "getAllTaskEvidences", "getAllSlots", "getAllRelationships",
              "getAllSharedProperties", "getAllUnresolvedRelationships", "getAllFileArtifacts"})
            s += std::string(method) + " " + listed(host->call(g, method)) + "\n";
        for (const char* itemType : {"kf_model_file", "kf_block_diagram", "kf_test_sim", ""})
            for (const char* method :
                 {"getAllItems", "getAllArtifacts", "getAllTaskEvidences", "getAllSlots"})
                s += std::string(method) + "(" + itemType + ") " +
                     listed(host->call(g, method, {text(itemType)})) + "\n";
        for (const RelationshipType t : kTypes)
            for (const char* method : {"getAllRelationships", "getAllUnresolvedRelationships"})
                s += std::string(method) + "(" + std::to_string(static_cast<int>(t)) + ") " +
                     listed(host->call(g, method, {type(t)})) + "\n";
        // The files come from the graph under test, so their order decides the order of these
        // lines.
        const Value files = host->call(g, "getAllFileArtifacts");
        for (std::size_t i = 0; i < files.size(); ++i)
            s += "getAllElementsOf " + listed(host->call(g, "getAllElementsOf", {files.element(i)})) + "\n";
        return s;
    }
    // Every item, relationship and shared property as the graph's handles give it.
    std::string contents(const Value& g) const {
        // The host supplies the lists, but the details are read from the native handles behind the
        // elements. This compares data the other sections show only as uuids, such as custom data,
        // slots and property values.
        std::string s;
        const Value items = host->call(g, "getAllItems");
        for (std::size_t i = 0; i < items.size(); ++i)
            s += describeItem(vesk::handle_cast<vesk::Item>(items.element(i).modelElement())) + "\n";
        const Value relationships = host->call(g, "getAllRelationships");
        for (std::size_t i = 0; i < relationships.size(); ++i)
            s += describeRelationship(
                     vesk::handle_cast<vesk::Relationship>(relationships.element(i).modelElement())) +
                 "\n";
        const Value properties = host->call(g, "getAllSharedProperties");
        for (std::size_t i = 0; i < properties.size(); ++i) {
            // Values go through exactText because build gives one property a lone surrogate
            // followed by a null character.
            const auto p = vesk::handle_cast<vesk::SharedProperty>(properties.element(i).modelElement());
            s += uuidOf(p) + " " + p->getName() + "=" + exactText(p->getValue()) + " on " +
                 uuidsOf(p->getAssociations()) + "\n";
        }
        return s;
    }
    // Asks by address, custom id, id and uuid, using what build stored. The names need not exist
    // in the graph asked: after another project was loaded they are the old project's, and "none"
    // is then an answer to compare like any other.
    std::string lookups(const Value& g) const {
        std::string s;
        // An empty value has no model element to read, so it is written as "none" before anything
        // is asked of it.
        const auto add = [&](const std::string& what, const Value& found) {
            s += what + " " +
                 (found.isEmpty() ? "none" : found.className() + ":" + uuidOf(found.modelElement())) + "\n";
        };
        // The file is asked for at its new address and then at the one it left, so a graph that
        // still answers for the old place stands out. The address goes in here as narrow text and
        // below as UTF-16.
        add("moved file", host->call(g, "getArtifactByAddress", {text(u8(moved)), text("elsewhere")}));
        add("old place", host->call(g, "getArtifactByAddress", {text(u8(movedFrom)), text("project")}));
        add("moved element", host->call(g, "getArtifactByAddress",
                                        {text(u"alpha/Controller"), text(moved), text("elsewhere")}));
        add("run", host->call(g, "getTaskEvidenceByCustomId", {text("kf_test_sim"), text("run1")}));
        add("storage", host->call(g, "getStorageByCustomId", {text("elsewhere")}));
        // Each id is put to all five getters, also those of another kind than its element, so that
        // wrong-kind answers are compared too. Six ids give 30 lines.
        for (const std::u16string& id : ids)
            for (const char* method :
                 {"getItem", "getArtifact", "getTaskEvidence", "getSharedProperty", "getStorage"})
                add(std::string(method) + " " + u8(id), host->call(g, method, {text(id)}));
        // The ten uuids include two items that build removes and one relationship, so lookups for
        // deleted elements and for the wrong kind are part of the answers.
        for (const std::u16string& uuid : uuids) {
            for (const char* method :
                 {"getItemByUuid", "getArtifactByUuid", "getTaskEvidenceByUuid", "getRelationshipByUuid",
                  "getSharedPropertyByUuid", "getStorageByUuid"})
                add(std::string(method) + " " + u8(uuid), host->call(g, method, {text(uuid)}));
            for (const char* method : {"hasItemByUuid", "hasArtifactByUuid", "hasRelationshipByUuid"})
                s += std::string(method) + " " +
                     std::to_string(host->call(g, method, {text(uuid)}).logical()) + "\n";
        }
        // Relationships between every two of the project's items, and the elements of each.
        for (const std::u16string& from : uuids)
            for (const std::u16string& to : uuids)
                for (const RelationshipType t : kTypes) {
                    // Ten uuids in both roles and four types make 400 combinations. The ends are
                    // looked up in the graph each time, as a script would do it.
                    const std::vector<Value> ends{host->call(g, "getItemByUuid", {text(from)}), type(t),
                                                  host->call(g, "getItemByUuid", {text(to)})};
                    const Value found = host->call(g, "getRelationship", ends);
                    // Pairs without a relationship are left out to keep the text short. If
                    // hasRelationship says yes while getRelationship finds nothing, a line with
                    // "none" is written, so that disagreement stays visible.
                    if (!found.isEmpty() || host->call(g, "hasRelationship", ends).logical())
                        add("relationship " + u8(from) + " " + u8(to), found);
                }
        for (const std::u16string& uuid : uuids) {
            const Value artifact = host->call(g, "getArtifactByUuid", {text(uuid)});
            // The list is appended inside the lambda, and raised then adds an empty text. If the
            // call raises instead, the lambda appends nothing and the line ends with the error's
            // identifier, so errors are compared like results.
            s += "elements of " + u8(uuid) + " ";
            s += raised([&] { s += listed(host->call(g, "getAllElementsOf", {artifact})); }) + "\n";
        }
        return s;
    }
    // Runs the named queries first and hand-built traversals after them. Both need unit, which
    // build sets to the uuid of the top element.
    std::string queries(const Value& g) const {
        std::string s;
        std::vector<std::u16string> names(std::begin(vesk::qrv::test::kUnitQueries),
                                          std::end(vesk::qrv::test::kUnitQueries));
        names.insert(names.end(), std::begin(vesk::qrv::test::kWholeGraphQueries),
                     std::end(vesk::qrv::test::kWholeGraphQueries));
        // Asked backwards too, so that each one meets the cache as another order leaves it.
        std::vector<std::string> lines(names.size());
        // Only the order of asking changes, not the order of the text. With five names and
        // backwards set, k = 0 runs name 4 and stores its line in lines[4], so both directions
        // give the same text if the results agree.
        for (std::size_t k = 0; k < names.size(); ++k) {
            const std::size_t i = backwards ? names.size() - 1 - k : k;
            vesk::qrv::QueryConfiguration config = configurations.createNamedQueryConfiguration(names[i]);
            config->setParameter(u"StartPointUuid", unit);
            const Value result =
                host->call(host->construct("vesk.qrv.Query", {element(config)}), "execute", {g});
            // The checksum stands for the whole result, so a difference here says which query
            // differs but not where.
            lines[i] = u8(names[i]) + " " + std::to_string(checksumOf(host->get(result, "Checksum"))) +
                       " errors " + std::to_string(host->get(result, "HasErrors").logical()) + "\n";
        }
        for (const std::string& line : lines)
            s += line;
        // Walks from start items of every kind of root, out along anything and back along traces.
        const auto make = [&](const char* method, const std::vector<Value>& args = {}) {
            // A local shorthand for the expression factory, since this class derives from HostTest
            // and not from ScriptTest, which has its own helper.
            return host->callStatic("vesk.qrv.ExpressionFactory", method, args);
        };
        const auto constraints = [&](const std::u16string& name, const std::vector<std::u16string>& values) {
            return objects(
                {host->construct("vesk.qrv.ExpressionConstraint", {text(name), cellOfTexts(values)})});
        };
        const Value none = emptyOf("vesk.qrv.ExpressionConstraint");
        const Value roots[] = {
            make("exprArtifact", {text("kf_model_file")}),
            make("exprArtifact", {text("kf_subsystem"), text("kf_model_file")}),
            make("exprArtifact", {constraints(u"IsFile", {u"false"})}),
            make("exprItem", {none, constraints(u"Colour", {})}),
            make("exprItem", {none, none, constraints(u"owner", {u"abe", u"team"})}),
            make("exprItem", {constraints(u"Id", ids)}),
            make("exprItemUuid", {text(unit)}),
            make("exprSlot"),
            make("exprOr", {make("exprSlot"), make("exprTaskEvidence", {text("kf_test_sim")})}),
            make("exprNot", {make("exprArtifact")}),
        };
        // Every root expression gets a new query with the same two walks, so the lines differ only
        // by where the walk starts. Here the result is written out in full beside its checksum,
        // with connections given only as a number.
        for (const Value& root : roots) {
            const Value query = host->construct("vesk.qrv.Query");
            host->call(query, "setRootNodeExpression", {root}, 0);
            host->call(query, "addOutgoingExpression", {make("exprAny"), make("exprAny"), make("exprAny")},
                       0);
            host->call(query, "addIncomingExpression",
                       {make("exprAny"), make("exprRelationshipTraces"), make("exprAny")}, 0);
            const Value result = host->call(query, "execute", {g});
            s += "traversal " + std::to_string(checksumOf(host->get(result, "Checksum"))) + " roots " +
                 listed(host->call(result, "getRootItems")) + " items " +
                 listed(host->call(result, "getItems")) + " leaves " +
                 listed(host->call(result, "getLeafItems")) + " relationships " +
                 listed(host->call(result, "getRelationships")) + " connections " +
                 std::to_string(host->call(result, "getConnections").size()) + "\n";
        }
        return s;
    }
    // Copies the eight bytes as they are, because a double holds integers exactly only up to 2^53
    // and a checksum may use all 64 bits. The value must therefore hold at least one unsigned
    // 64-bit element.
    static std::uint64_t checksumOf(const Value& v) {
        std::uint64_t out = 0;
        std::memcpy(&out, evGetData(v.get()), sizeof out);
        return out;
    }

    using Section = std::string (ScriptFlow::*)(const Value&) const;
    // The position in this table is the number used in the order lists of the tests: 0 is counts
    // and 4 is queries. It also fixes the order of the sections in the finished text, so moving an
    // entry changes what those lists mean.
    static constexpr Section kSections[] = {&ScriptFlow::counts, &ScriptFlow::lookups,
                                            &ScriptFlow::collections, &ScriptFlow::contents,
                                            &ScriptFlow::queries};

    // The sections in the order given, put back in the usual order; the named queries are asked
    // backwards unless the usual order starts.
    std::string answers(const Value& g, const std::vector<std::size_t>& order) const {
        // With {4, 3, 2, 1, 0} the queries run first, on a graph that has answered nothing else in
        // this call, and their text goes to parts[4]; counts runs last and goes to parts[0]. The
        // order must not be empty, since its front is read, and its numbers must be below five.
        std::vector<std::string> parts(std::size(kSections));
        backwards = order.front() != 0;
        for (const std::size_t i : order)
            parts[i] = (this->*kSections[i])(g);
        std::string s;
        for (const std::string& p : parts)
            s += p + "----\n";
        return s;
    }

    // The project of a unit, made by its tools and then edited by the script: an owned
    // relationship, unresolved ends of both strategies, one of them connected, a move to another
    // storage, an update, removals with their cascades.
    void build(const Value& g) {
        // One test builds a project in each round of a loop, and names left from the round before
        // would shift the positions that the edits rely on.
        ids.clear();
        uuids.clear();
        auto* graph = nativeOf<vesk::qrv::Graph>(g);
        // Artifacts, storages and shared properties made with a builder start out in this separate
        // model and are then handed to the graph.
        rk::ixo::Model scratch = rk::ixo::Model::create();
        vesk::qrv::test::ProjectBuilder p(*graph);
        const vesk::Artifact top = vesk::qrv::test::buildSmallUnit(p);
        const auto artifact = [&](const char* name) { return vesk::qrv::toArtifact(p[name]); };
        const vesk::Artifact model = artifact("alpha.mdl"), controller = artifact("alpha/Controller"),
                             library = artifact("lib.slx"), requirements = artifact("requirements.slreqx"),
                             req = artifact("REQ-1"), nominal = artifact("Nominal"), set = artifact("Run1"),
                             overload = artifact("Overload");
        // An ordinary entry to compare beside the odd ones that follow. Controller's custom data
        // is written out by describeItem.
        controller->setCustomData(u"Colour", u"red");
        // Texts no file format carries as they are, and the largest time.
        controller->setCustomData(std::u16string(u"odd\xD800", 4),
                                  std::u16string(u"\0\x01<&\"\xDFFF\xFFFF", 7));
        // The text holds "]]>", which ends a CDATA section in XML, and a lone low surrogate, which
        // is not valid UTF-16. The lengths given with these literals count code units and keep
        // embedded nulls from cutting the text short.
        controller->setPropertyValue(u"Note", std::u16string(u"]]>\xDC00", 4));
        const vesk::TaskEvidence review =
            graph->try_createTaskEvidence("review", std::string("r\0\x7F\xFF", 4)).first;
        // All 64 bits set, 18446744073709551615. A format that passes the time through a double or
        // a signed number would change it.
        review->setTime(~std::uint64_t{0});
        graph->addRelationship(review, RelationshipType::DERIVES, controller, false);
        p.share(controller, "owner", u"team");
        // Two shared properties of one name, linked in the other order than they were made.
        const auto shared = [&](const std::u16string& value) {
            return graph->addSharedProperty(
                vesk::SharedProperty::Builder(scratch).doSetName("owner").doSetValue(value).create());
        };
        const vesk::SharedProperty zed = shared(u"zed"), abe = shared(u"abe");
        // The address itself carries a lone surrogate and a control character, so addresses and
        // not only values have to survive each format.
        const vesk::Artifact odd =
            graph->try_createArtifact(std::u16string(u"odd\xD800\x01", 5), model).first;
        graph->addRelationship(model, RelationshipType::CONTAINS, odd, false);
        graph->linkSharedProperty(shared(std::u16string(u"\xDBFF\0", 2)), odd);
        graph->linkSharedProperty(abe, nominal);
        graph->linkSharedProperty(zed, nominal);
        graph->linkSharedProperty(zed, set);
        // Kept as a uuid and not as a handle, because the queries are also put to graphs that hold
        // their own copy of this element.
        unit = vesk::qrv::uuidToUString(top.get()->getUuid());
        moved = u"/elsewhere/alpha.mdl";
        // Read before the move below changes the model's address. lookups asks for the old place
        // with it, and a later edit moves the file back there.
        movedFrom = model->getAddress();

        // The script's own part.
        const Value m = element(model), t = element(top), c = element(controller), o = element(overload);
        // Overload is the source here and is removed at the end of build, so that removal has a
        // relationship to deal with.
        host->call(g, "addRelationship", {o, type(RelationshipType::REQUIRES), c, logical(true)});
        // Creates the relationship in the graph and gives back its uuid as text, which is how the
        // steps below find it again.
        const auto unresolved = [&](const char* method, const std::vector<Value>& args) {
            const Value builder = host->callStatic("vesk.qrv.UnresolvedRelationshipBuilder", method, args);
            return host->call(builder, "createIntoGraph", {g}).text();
        };
        // The library this points to is removed further down, so its uuid is not kept.
        unresolved("createRelationshipToFile",
                   {c, type(RelationshipType::REQUIRES), text(library->getAddress()), text("lib")});
        const std::u16string symbol =
            unresolved("createSymbolRelationshipFromFile",
                       {text(u"/nowhere/other.mdl"), cellOfTexts({u"c", u".h"}), text("sym"),
                        type(RelationshipType::TRACES), t, logical(true), text("exact")});
        const std::u16string toConnect =
            unresolved("createRelationshipToFile", {t, type(RelationshipType::REQUIRES),
                                                    text(requirements->getAddress()), text("REQ-1")});
        // Reaches the slot of the symbol relationship through its native handle and marks it, so
        // that a slot's custom data is part of what has to be carried along.
        vesk::handle_cast<vesk::Relationship>(
            host->call(g, "getRelationshipByUuid", {text(symbol)}).modelElement())
            ->getSlot()
            ->setCustomData(u"Origin", u"script");
        // Drawn after the open end was made, before it is connected to the same item.
        host->call(g, "addRelationship", {element(nominal), type(RelationshipType::TRACES), element(req)});
        const Value open = host->call(g, "getRelationshipByUuid", {text(toConnect)});
        host->call(g, "connectRelationship", {open, element(req)}, 0);

        const Value other = host->call(
            g, "addStorage",
            {element(vesk::ArtifactStorage::Builder(scratch).doSetCustomId("elsewhere").create())});
        host->call(g, "moveArtifact", {m, other, text(moved)});
        // Has the address and parent of the existing REQ-1 and adds a Revision, which gives
        // updateArtifact something to bring over.
        const vesk::Artifact newer = vesk::Artifact::Builder(scratch)
                                         .doSetAddress(u"REQ-1")
                                         .doSetType("kf_req")
                                         .doSetParentArtifact(requirements)
                                         .create();
        newer->setCustomData(u"Revision", u"2");
        EXPECT_TRUE(host->call(g, "updateArtifact", {element(req), element(newer)}).logical());
        // The removals come last, since the steps above still use Overload as an end and the
        // library's address.
        EXPECT_TRUE(host->call(g, "removeItem", {element(p["Overload"])}).logical());
        EXPECT_TRUE(host->call(g, "removeItem", {element(library)}).logical());

        // Only items that are still in the graph go into ids; the removed ones are asked for by
        // uuid alone.
        for (const vesk::Artifact& a : {model, top, controller, req, nominal, set})
            ids.push_back(vesk::qrv::uuidToUString(a->getId()));
        // The position matters, because the edit in a later test picks elements by number: 0 is
        // the model, 2 the controller, 3 REQ-1 and 4 Nominal. The uuids of the two removed items,
        // 6 and 7, are read through handles still held here.
        for (const vesk::Artifact& a : {model, top, controller, req, nominal, set, library, overload})
            uuids.push_back(vesk::qrv::uuidToUString(a.get()->getUuid()));
        // Position 8, the relationship that was connected to REQ-1. Position 9 below is the
        // requirements file. New entries belong after these two.
        uuids.push_back(toConnect);
        uuids.push_back(vesk::qrv::uuidToUString(requirements.get()->getUuid()));
    }
    vesk::qrv::QueryConfigurationFactory configurations;
    std::u16string unit, moved, movedFrom;
    // Set by answers and read by queries. It is mutable because both are const.
    mutable bool backwards = false;
    std::vector<std::u16string> ids, uuids;
};

// The first answers of the graph that build edited are the measure for all that follows: the same
// graph asked again, copies from both file formats, the reopened store, another process, and
// stores that took in a file.
TEST_F(ScriptFlow, EveryGraphOfTheProjectAnswersTheScriptAlike) {
    vesk::qrv::test::ScratchDir dir;
    // The name has a space and characters outside ASCII, so paths are tried as well as contents.
    // Both export files take their names from it.
    const std::u16string store = jw::i18n::to_ustring((dir / "Projekt ü ✓.store").string());
    const std::u16string xml = store + u".xml", json = store + u".json";
    const std::vector<std::size_t> usual{0, 1, 2, 3, 4}, reversed{4, 3, 2, 1, 0};
    std::string expected;
    {
        // The inner scope lets this graph go before others open the same store.
        Value g = host->construct("vesk.Graph", {text(store)});
        build(g);
        expected = answers(g, usual);
        EXPECT_TRUE(host->call(g, "saveAsXml", {text(xml)}).logical());
        EXPECT_TRUE(host->call(g, "saveAsJson", {text(json)}).logical());
        // The second pass meets whatever the first one left cached, so this fails if an answer
        // depends on what was asked earlier.
        EXPECT_EQ(answers(g, reversed), expected) << "asked in another order";
    }
    for (const auto& [file, load] : {std::pair{xml, "loadFromXml"}, std::pair{json, "loadFromJson"}}) {
        SCOPED_TRACE(load);
        // Each order gets a newly loaded copy. Otherwise the second pass would meet the caches of
        // the first and not show what happens when the queries are asked first.
        for (const auto& order : {usual, reversed}) {
            const Value copy = host->construct("vesk.Graph");
            host->call(copy, load, {text(file)}, 0);
            EXPECT_EQ(answers(copy, order), expected);
        }
    }
    for (const auto& order : {usual, reversed}) {
        SCOPED_TRACE("over the store");
        const Value reopened = host->construct("vesk.Graph", {text(store)});
        EXPECT_EQ(answers(reopened, order), expected);
    }
    // The graph is constructed inside the lambda and so in the child, after the fork.
    EXPECT_EQ(
        inAnotherProcess([&] { return answers(host->construct("vesk.Graph", {text(store)}), reversed); }),
        expected);

    // A file loaded onto a graph over a store: the store takes it, and a graph opened anew over it
    // answers as the graph the file was saved from.
    const std::u16string second = jw::i18n::to_ustring((dir / "second.store").string());
    // The XML goes onto a store that does not exist yet, the JSON onto the one that already holds
    // the project, so loading is tried both into an empty store and over existing contents.
    for (const auto& [target, file, load] :
         {std::tuple{second, xml, "loadFromXml"}, std::tuple{store, json, "loadFromJson"}}) {
        SCOPED_TRACE(load);
        {
            const Value onStore = host->construct("vesk.Graph", {text(target)});
            host->call(onStore, load, {text(file)}, 0);
            EXPECT_EQ(answers(onStore, usual), expected);
        }
        // Opened only after onStore has left its scope, so the answers come from what the load put
        // into the store.
        for (const auto& order : {usual, reversed})
            EXPECT_EQ(answers(host->construct("vesk.Graph", {text(target)}), order), expected);
    }
}

// Applies the same edits to a graph in memory and to one over the store. Both descend from a
// single build, one by way of the XML file, so the uuids kept in the fixture name the same
// elements in each.
TEST_F(ScriptFlow, EditsOfAGraphOverItsStoreAnswerAsTheSameEditsInMemory) {
    vesk::qrv::test::ScratchDir dir;
    const std::u16string store = jw::i18n::to_ustring((dir / "project.store").string());
    const std::u16string xml = store + u".xml";
    {
        const Value g = host->construct("vesk.Graph", {text(store)});
        build(g);
        EXPECT_TRUE(host->call(g, "saveAsXml", {text(xml)}).logical());
    }
    // Edits that make nothing new, so that both graphs name every element alike: the files move,
    // one of them with the slot of a connected relationship, the open end of the symbol relationship is
    // connected, an element and a relationship go with their cascades, and so does the storage the file moved
    // to.
    const auto edit = [&](const Value& g) {
        // Elements are looked up in the graph being edited, because a handle from one graph would
        // not belong to the other.
        const auto byUuid = [&](const char* method, const std::u16string& uuid) {
            return host->call(g, method, {text(uuid)});
        };
        // Takes the model back to its first storage and address. It must leave "elsewhere" before
        // that storage is removed at the end of the edits.
        host->call(g, "moveArtifact",
                   {byUuid("getArtifactByUuid", uuids[0]),
                    host->call(g, "getStorageByCustomId", {text("project")}), text(movedFrom)});
        host->call(g, "moveArtifact",
                   {byUuid("getArtifactByUuid", uuids[9]),
                    host->call(g, "getStorageByCustomId", {text("elsewhere")}),
                    text(u"/moved/requirements.slreqx")});
        const Value open = host->call(g, "getAllUnresolvedRelationships", {type(RelationshipType::TRACES)});
        // Guards element(0) below. In a lambda the assertion returns only from the lambda, so the
        // test itself goes on with the remaining edits skipped.
        ASSERT_EQ(open.size(), 1u);
        host->call(g, "connectRelationship", {open.element(0), byUuid("getArtifactByUuid", uuids[4])}, 0);
        EXPECT_TRUE(host->call(g, "removeItem", {byUuid("getItemByUuid", uuids[2])}).logical());
        // This is the relationship build connected to REQ-1, whose file was moved just before.
        EXPECT_TRUE(
            host->call(g, "removeRelationship", {byUuid("getRelationshipByUuid", uuids[8])}).logical());
        // Comes last, since the requirements file was moved into this storage above and is meant
        // to be there when it goes.
        EXPECT_TRUE(
            host->call(g, "removeStorage", {host->call(g, "getStorageByCustomId", {text("elsewhere")})})
                .logical());
    };
    const Value memory = host->construct("vesk.Graph");
    host->call(memory, "loadFromXml", {text(xml)}, 0);
    edit(memory);
    const std::vector<std::size_t> usual{0, 1, 2, 3, 4}, reversed{4, 3, 2, 1, 0};
    const std::string expected = answers(memory, usual);
    {
        // The edits are not followed by any save. The checks after this scope open the store again
        // and so show whether the edits reached it by themselves.
        const Value reopened = host->construct("vesk.Graph", {text(store)});
        edit(reopened);
        EXPECT_EQ(answers(reopened, reversed), expected);
    }
    EXPECT_EQ(answers(host->construct("vesk.Graph", {text(store)}), usual), expected);
    EXPECT_EQ(
        inAnotherProcess([&] { return answers(host->construct("vesk.Graph", {text(store)}), reversed); }),
        expected);
}

// Loads a different project over a store that already holds one. Nothing of the old project may
// show afterwards, neither in the graph that did the load nor in those that open the store later.
TEST_F(ScriptFlow, AnotherProjectLoadedOntoAStoreTakesItsPlaceThere) {
    vesk::qrv::test::ScratchDir dir;
    const std::u16string other = jw::i18n::to_ustring((dir / "other.xml").string());
    {
        // The file with the other project is written once and serves both rounds.
        const Value small = host->construct("vesk.Graph");
        const HostProject project(*host, small);
        EXPECT_TRUE(host->call(small, "saveAsXml", {text(other)}).logical());
    }
    const std::vector<std::size_t> usual{0, 1, 2, 3, 4}, reversed{4, 3, 2, 1, 0};
    // The rounds differ in whether the graph has already answered for the old project when the
    // load comes. Each has a store of its own, so the second does not start from what the first
    // left.
    for (const bool askedFirst : {false, true}) {
        SCOPED_TRACE(askedFirst ? "the store asked before the load" : "nothing asked before the load");
        const std::u16string store =
            jw::i18n::to_ustring((dir / (askedFirst ? "asked.store" : "project.store")).string());
        // The graph is a temporary and gone after this statement; the project stays in the store
        // and its names in the fixture.
        build(host->construct("vesk.Graph", {text(store)}));
        // What the project's lookups find once the other project has taken its place.
        const Value memory = host->construct("vesk.Graph");
        host->call(memory, "loadFromXml", {text(other)}, 0);
        // Made anew in each round, because the lookups ask with the names that this round's build
        // left behind.
        const std::string expected = answers(memory, usual);
        {
            const Value onStore = host->construct("vesk.Graph", {text(store)});
            // The answers are dropped: the call is there to fill the graph's caches with the old
            // project before the load.
            if (askedFirst)
                answers(onStore, usual);
            host->call(onStore, "loadFromXml", {text(other)}, 0);
            // A load leaves the live queries answered before it in the cache.
            host->call(onStore, "clearLiveQueryResultCache", {}, 0);
            EXPECT_EQ(answers(onStore, reversed), expected);
        }
        // A graph opened after the load has no earlier answers of its own to fall back on, so this
        // checks the store's contents alone.
        EXPECT_EQ(answers(host->construct("vesk.Graph", {text(store)}), usual), expected);
        EXPECT_EQ(
            inAnotherProcess([&] { return answers(host->construct("vesk.Graph", {text(store)}), reversed); }),
            expected);
    }
}

} // namespace
} // namespace vesk::hx::test
