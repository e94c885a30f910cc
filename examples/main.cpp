// The main road, end to end, as a host script drives it: the module loaded by a host, a graph over
// a store file, a small project of a unit built into it, edits with their cascades, files saved
// and loaded, expressions, a traversal and the unit questions, each host value printed as a
// script would see it. Items come from the artifact model, as another tool would hand them over.
#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <corvel/core/except/IMsgIDException.hpp>
#include <jw/i18n/convert.hpp>
#include <kelo/KOBInterface.hpp>
#include <kelo/testhost/TestHost.hpp>
#include <kelo/testhost/Value.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace kelo::testhost;
using vesk::RelationshipType;

std::string utf8(const std::u16string& s) {
    return jw::i18n::to_string(s);
}

// Tries the conversions one after another. Each gives null for an element of another kind, so the
// first that holds decides the text. An artifact or task evidence shows its address or custom id
// with its type in parentheses, a relationship shows the integer of its type, and anything else
// shows its class name. The dash stands for a null element; show tests for null first and does not
// get here with one.
std::string nameOf(const rk::ixo::ModelElement& e) {
    if (const vesk::Artifact a = vesk::qrv::toArtifact(e))
        return utf8(a->getAddress()) + " (" + a->getType() + ")";
    if (const vesk::TaskEvidence t = vesk::qrv::toTaskEvidence(e))
        return t->getCustomId() + " (" + t->getType() + ")";
    if (const vesk::Relationship r = vesk::qrv::toRelationship(e))
        return "relationship " + std::to_string(static_cast<int>(r->getType()));
    return e ? e.get()->metaClass().getHostClassName() : "-";
}

// A host value the way a script's display shows it: class, size, and what it holds.
std::string show(const Value& v) {
    // The class and size come first for every value, so a cell of two values starts as "cell 1x2
    // {" or "cell 2x1 {", depending on its shape. The branches after this return one by one, and
    // their order decides what a value of each class shows.
    std::string out = v.className() + " " + std::to_string(v.rows()) + "x" + std::to_string(v.cols());
    if (v.className() == "cell") {
        out += " {";
        // Calls show again for each cell, so nested cells print nested braces. The separator is
        // put before every entry but the first, and an empty cell prints as "{}".
        for (std::size_t i = 0; i < v.size(); ++i)
            out += (i ? "; " : "") + show(v.cell(i));
        return out + "}";
    }
    if (v.isObject()) {
        out += " [";
        for (std::size_t i = 0; i < v.size(); ++i) {
            // An object need not wrap a model element. When this gives null, as the condition
            // below allows for, the object's class name is printed in its place.
            const rk::ixo::ModelElement e = v.element(i).modelElement();
            out += (i ? ", " : "") + (e ? nameOf(e) : v.element(i).className());
        }
        return out + "]";
    }
    // Text is handled before the empty check, so an empty text still shows its quotes, while an
    // empty value of another class shows its class and size alone.
    if (v.className() == "char")
        return out + " '" + v.utf8() + "'";
    if (!v.isEmpty())
        return out + " " + std::to_string(v.number());
    return out;
}

// A "uint64 scalar" result, exactly.
std::string hex(const Value& v) {
    // Copies the eight bytes as they are, since a double holds integers exactly only up to 2 to
    // the 53rd and a full 64-bit word would lose its low bits on the way. The value must hold at
    // least eight bytes of data; an empty one must not be passed.
    std::uint64_t word = 0;
    std::memcpy(&word, evGetData(v.get()), sizeof word);
    char out[19];
    // Pads with zeros to 16 digits, so 255 prints as 00000000000000ff; with the terminator that
    // takes 17 of the 19 characters. The cast makes the argument match the llx format where
    // std::uint64_t is unsigned long.
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(word));
    return out;
}

Value kind(RelationshipType type) {
    return enumValue("vesk.RelationshipType", static_cast<std::int32_t>(type));
}

// What the artifact model hands over: typed items under their computed ids.
struct Delivery {
    // Must stay declared before the storage: members are initialised in declaration order, and the
    // storage is built in this model.
    rk::ixo::Model model = rk::ixo::Model::create();
    vesk::ArtifactStorage storage = vesk::ArtifactStorage::Builder(model)
                                        .doSetCustomId("workspace")
                                        .doSetId(vesk::ArtifactStorage::createId("workspace"))
                                        .create();
    // The id is computed from the address and the storage's id, so the storage needs its own id
    // before a file is made, and the address given to the builder and to createFileId must be the
    // same.
    vesk::Artifact file(const std::u16string& address, const std::string& type) {
        return vesk::Artifact::Builder(model)
            .doSetAddress(address)
            .doSetType(type)
            .doSetStorage(storage)
            .doSetId(vesk::Artifact::createFileId(address, storage->getId()))
            .create();
    }
    // Takes the native parent, not a host value, because the parent's id goes into the element's
    // id. The element is given a parent and no storage.
    vesk::Artifact element(const vesk::Artifact& parent, const std::u16string& address,
                           const std::string& type) {
        return vesk::Artifact::Builder(model)
            .doSetAddress(address)
            .doSetType(type)
            .doSetParentArtifact(parent)
            .doSetId(vesk::Artifact::createElementId(address, parent->getId()))
            .create();
    }
};

} // namespace

int main() {
    // The process id in the name keeps runs at the same time out of each other's folder, which
    // matters because the whole folder is deleted at the end.
    const auto folder =
        std::filesystem::temp_directory_path() / ("vesk_example_" + std::to_string(::getpid()));
    const std::u16string store = jw::i18n::to_ustring((folder / "project" / "graph.store").string());
    std::filesystem::create_directories(folder);
    {
        // Declared first in this block, so it is destroyed last: the host values below go before
        // the host that made them, and all of them are gone before the folder is removed.
        TestHost host(VESK_QRV_MODULE);
        std::cout << "module " << host.moduleName() << " loaded; classes in vesk.qrv:";
        for (const std::string& name : host.classNames("vesk.qrv"))
            std::cout << " " << name;
        std::cout << "\n";

        Value graph = host.construct("vesk.Graph", {text(store)});
        std::cout << "graph over the store " << utf8(store) << "\n";
        // Holds the graph by reference and asks it afresh on each call, so it must not be called
        // once the graph value has been emptied near the end.
        auto counts = [&](const char* step) {
            std::cout << "  after " << step << ": " << host.call(graph, "getNumberOfArtifacts").number()
                      << " artifacts, " << host.call(graph, "getNumberOfTaskEvidences").number()
                      << " task evidences, " << host.call(graph, "getNumberOfRelationships").number()
                      << " relationships\n";
        };

        // The project: a unit requiring its model file, a block diagram tested by a test case whose
        // result a simulation derived, and a requirement reached through an implement link.
        Delivery d;
        Value storage = host.call(graph, "addStorage", {element(d.storage)});
        // Gives back the host value that the graph returns for the artifact. The relationships
        // below are made between these returned values, not between the native items of the
        // delivery.
        auto add = [&](const vesk::Artifact& a) { return host.call(graph, "addArtifact", {element(a)}); };
        auto relate = [&](const Value& from, RelationshipType type, const Value& to) {
            return host.call(graph, "addRelationship", {from, kind(type), to});
        };
        // Kept as a native item as well, since the two elements below need it as their parent.
        const vesk::Artifact nativeModel = d.file(u"/project/controller.mdl", "kf_model_file");
        Value unit = add(d.file(u"/project/controller.unit", "kf_unit"));
        Value model = add(nativeModel);
        Value top = add(d.element(nativeModel, u"controller", "kf_block_diagram"));
        // The parent is the file, as for the block above, although the address reads as nested.
        // That the block lies under the controller block is said by the relationship from top to
        // pid further down, so pid is contained twice: by the file and by the block.
        Value pid = add(d.element(nativeModel, u"controller/pid", "kf_subsystem"));
        relate(model, RelationshipType::CONTAINS, top);
        relate(model, RelationshipType::CONTAINS, pid);
        relate(top, RelationshipType::CONTAINS, pid);
        relate(unit, RelationshipType::REQUIRES, model);
        vesk::Artifact nativeLink = d.file(u"/project/links/implement-1", "kf_req_link");
        // Set before the item is handed to the graph. The LinkType constraint further down asks
        // for this very value, so the two have to change together.
        nativeLink->setCustomData(u"LinkType", u"Implement");
        Value link = add(nativeLink);
        Value requirement = add(d.file(u"/project/requirements.req", "kf_req"));
        relate(top, RelationshipType::TRACES, link);
        relate(link, RelationshipType::TRACES, requirement);
        Value test = add(d.file(u"/project/tests/step_response.test", "kf_test_case"));
        relate(test, RelationshipType::TRACES, top);
        vesk::Artifact nativeResult = d.file(u"/project/results/step_response.res", "kf_test_case_result");
        nativeResult->setPropertyValue(u"HasSimResult", u"");
        Value result = add(nativeResult);
        relate(result, RelationshipType::TRACES, test);
        // The id is computed from the same type and custom id that the builder gets, so a change
        // to one of them has to be made in both places.
        Value simulation =
            host.call(graph, "addTaskEvidence",
                      {element(vesk::TaskEvidence::Builder(d.model)
                                   .doSetType("kf_test_sim")
                                   .doSetCustomId("run-1")
                                   .doSetTime(1700000000000ULL)
                                   .doSetId(vesk::TaskEvidence::createId("kf_test_sim", "run-1"))
                                   .create())});
        relate(simulation, RelationshipType::DERIVES, result);
        // Marking the unit is the artifact model's business; its own classes do it for a script.
        Value unitProperty = host.call(graph, "addSharedProperty",
                                       {element(vesk::SharedProperty::Builder(d.model)
                                                    .doSetName("unit")
                                                    .doSetValue(u"controller")
                                                    .create())});
        // Reaches the C++ graph behind the host value to link the property directly. Both
        // arguments are taken from what the graph returned, not from the delivery's own items.
        dynamic_cast<vesk::qrv::Graph*>(graph.object()->getShareable(graph.object()->getClassId()))
            ->linkSharedProperty(vesk::qrv::toSharedProperty(unitProperty.modelElement()),
                                 vesk::qrv::toItem(unit.modelElement()));
        // Handed over by now are eight artifacts, one task evidence and nine relationships, which
        // is what to compare the printed counts with.
        counts("building the project");

        // Edits: a scratch model and its block come and go together; a move re-keys a file.
        Value scratch = host.call(graph, "try_createArtifact", {text(u"/project/scratch.mdl"), storage});
        // The second argument is the owner: the storage for the file above, the file itself for
        // this block. The containment is still related separately below.
        Value block = host.call(graph, "try_createArtifact", {text(u"scratch/block"), scratch});
        relate(scratch, RelationshipType::CONTAINS, block);
        counts("adding a scratch model");
        // Only the file is passed; the block and the CONTAINS relationship are left to the
        // cascade, so the counts before and after show whether it worked.
        host.call(graph, "removeArtifact", {scratch});
        counts("removing it (its block goes with it)");
        // The empty storage fills the place of the storage argument, as only the address is new
        // here.
        host.call(graph, "moveArtifact",
                  {model, emptyOf("vesk.ArtifactStorage"), text(u"/project/controller_v2.mdl")});
        // Asks for the element "controller" by its own address, its file's new address and the
        // storage's custom id, so it looks for the block under the moved file and not for the file
        // itself.
        std::cout << "  moved the model; found at its new address: "
                  << show(host.call(
                         graph, "getArtifactByAddress",
                         {text(u"controller"), text(u"/project/controller_v2.mdl"), text("workspace")}))
                  << "\n";
        std::cout << "  the test case by id: "
                  << show(host.call(
                         graph, "getItem",
                         {text(vesk::qrv::uuidToUString(vesk::qrv::toItem(test.modelElement())->getId()))}))
                  << "\n";

        // One graph writes to a store at a time: a second one would not know the first one's items.
        try {
            // Expected to throw, which needs the first graph to be still alive here. The result is
            // not kept, and should the call succeed, nothing is printed and the run goes on.
            host.construct("vesk.Graph", {text(store)});
        } catch (const corvel::core::except::IMsgIDException& e) {
            std::cout << "a second graph over the store while this one writes: " << e.get_error_id() << "\n";
        }

        // The word is used for the file name and both method names: "Xml" gives graph.Xml,
        // saveAsXml and loadFromXml.
        for (const char* format : {"Xml", "Json"}) {
            const std::u16string file =
                jw::i18n::to_ustring((folder / (std::string("graph.") + format)).string());
            host.call(graph, std::string("saveAs") + format, {text(file)});
            // Made without a store path, so it does not compete for the store that the first graph
            // is still writing.
            Value loaded = host.construct("vesk.Graph");
            host.call(loaded, std::string("loadFrom") + format, {text(file)}, 0);
            std::cout << "saved and loaded as " << format << ": "
                      << host.call(loaded, "getNumberOfItems").number() << " items, "
                      << host.call(loaded, "getNumberOfRelationships").number() << " relationships\n";
        }

        // Expressions select start items by type, parent type and constraints.
        const std::string factory = "vesk.qrv.ExpressionFactory";
        Value constraint =
            host.construct("vesk.qrv.ExpressionConstraint", {text(u"Type"), cellOfTexts({u"kf_req_link"})});
        Value custom =
            host.construct("vesk.qrv.ExpressionConstraint", {text(u"LinkType"), stringArray({u"Implement"})});
        // The first two differ only in the parent type, and both elements built above have a model
        // file as their parent. The third passes two lists: one constrains the type, the other the
        // LinkType set as custom data on the link.
        const std::vector<std::pair<const char*, Value>> selections = {
            {"block diagrams", host.callStatic(factory, "exprArtifact", {text("kf_block_diagram")})},
            {"block diagrams in model files",
             host.callStatic(factory, "exprArtifact", {text("kf_block_diagram"), text("kf_model_file")})},
            {"implement links",
             host.callStatic(factory, "exprArtifact", {objects({constraint}), objects({custom})})},
        };
        for (const auto& [what, expression] : selections)
            std::cout << "expression for " << what << ": "
                      << show(host.call(expression, "matchGraph", {graph})) << "\n";

        // A traversal down the containment of the model.
        Value down = host.construct("vesk.qrv.Query");
        // The query is executed on the whole graph below, not on a start item, so this expression
        // picks where the walk begins.
        host.call(down, "setRootNodeExpression",
                  {host.callStatic(factory, "exprArtifact", {text("kf_model_file")})}, 0);
        Value any = host.callStatic(factory, "exprAny");
        // Either end may be any item and only the relationship is restricted, so the walk follows
        // CONTAINS alone. Three such relationships lie below the model: file to top, file to pid
        // and top to pid. The item pid is thus the end of two of them.
        host.call(down, "addOutgoingExpression",
                  {any, host.callStatic(factory, "exprRelationshipContains"), any}, 0);
        Value traversal = host.call(down, "execute", {graph});
        std::cout << "traversal from the model: items " << show(host.call(traversal, "getItems"))
                  << ", checksum " << hex(host.get(traversal, "Checksum")) << ", errors "
                  << host.get(traversal, "HasErrors").logical() << "\n";
        Value connections = host.call(traversal, "getConnections");
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Value c = connections.element(i);
            std::cout << "    " << show(host.call(c, "getLeftItem")) << " contains "
                      << show(host.call(c, "getRightItem")) << "\n";
        }

        // The unit questions, each from a configuration of the artifact model.
        vesk::qrv::QueryConfigurationFactory configurations;
        for (const char16_t* name :
             {u"SELECT_AllUnits", u"SELECT_UnitDesign", u"SELECT_UnitRequirements",
              u"SELECT_UnitTestCasesAndRequirements", u"SELECT_UnitTestCasesWithLatestResults"}) {
            vesk::qrv::QueryConfiguration configuration = configurations.createNamedQueryConfiguration(name);
            // Compared as strings, since comparing the pointers would compare addresses and not
            // text. These two questions start from the unit; the other three, SELECT_AllUnits
            // among them, are given the block diagram.
            const bool design = std::u16string(name) == u"SELECT_UnitDesign" ||
                                std::u16string(name) == u"SELECT_UnitRequirements";
            // The uuid is read from the element at this point, after the move above, and not from
            // a copy taken when the project was built.
            configuration->setParameter(
                u"StartPointUuid",
                vesk::qrv::uuidToUString((design ? unit : top).modelElement().get()->getUuid()));
            Value question = host.construct("vesk.qrv.Query", {element(configuration)});
            Value answer = host.call(question, "execute", {graph});
            std::cout << utf8(name) << " (checksum " << hex(host.get(answer, "Checksum")) << "):\n    "
                      << show(host.call(answer, "getSequences")) << "\n";
        }

        // The next session: the graph over the store again, once this one has let go of it.
        graph = Value();
        // The same path that was refused while the first graph was alive. What is printed next
        // therefore comes from what that graph left in the store.
        Value again = host.construct("vesk.Graph", {text(store)});
        std::cout << "the graph over the store again holds "
                  << host.call(again, "getNumberOfArtifacts").number()
                  << " artifacts; all items: " << show(host.call(again, "getAllItems")) << "\n";
    }
    // Stands outside the block so that the host, the graphs and their hold on the store file are
    // gone before the files are deleted.
    std::filesystem::remove_all(folder);
    return 0;
}
