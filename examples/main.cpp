// The main road, end to end: a graph over a store file, a small project of two units built into
// it, edits with their cascades, files saved and loaded, expressions, a traversal and the unit
// questions, each step printed as a user would read it.
#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/Query.hpp>

#include <jw/i18n/convert.hpp>
#include <rk/ixo/query/Query.hpp>

#include <filesystem>
#include <iostream>

namespace {

using vesk::RelationshipType;
using vesk::qrv::Graph;

std::string text(const std::u16string& s) {
    return jw::i18n::to_string(s);
}

std::string nameOf(const vesk::Item& item) {
    if (!item)
        return "-";
    if (const vesk::Artifact a = vesk::qrv::toArtifact(item))
        return text(a->getAddress()) + " (" + a->getType() + ")";
    if (const vesk::TaskEvidence t = vesk::qrv::toTaskEvidence(item))
        return t->getCustomId() + " (" + t->getType() + ")";
    return "slot";
}

void counts(const Graph& g, const char* step) {
    std::cout << "  after " << step << ": " << vesk::qrv::collectAllArtifacts(g.getModel()).size()
              << " artifacts, " << vesk::qrv::collectAllTaskEvidences(g.getModel()).size()
              << " task evidences, " << rk::ixo::query::Query<vesk::Relationship>(g.getModel()).count()
              << " relationships\n";
}

// A project as a user would model one: units holding block diagrams in model files, requirements
// reached through links, test cases tracing to the diagrams, results derived by simulations.
struct Project {
    vesk::ArtifactStorage storage;
    vesk::Artifact unit, model, top, pid, requirement, link, test, result;
    vesk::TaskEvidence simulation;
};

Project build(Graph& g) {
    Project p;
    // Items made elsewhere are copied in under their computed ids.
    const rk::ixo::Model elsewhere = rk::ixo::Model::create();
    p.storage = g.addStorage(vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId("workspace").create());
    auto file = [&](const std::u16string& address, const std::string& type) {
        vesk::Artifact a = g.try_createArtifact(address, p.storage).first;
        a->setType(type);
        return a;
    };
    auto element = [&](const vesk::Artifact& parent, const std::u16string& address, const std::string& type) {
        vesk::Artifact a = g.try_createArtifact(address, parent).first;
        a->setType(type);
        g.addRelationship(parent, RelationshipType::CONTAINS, a, false);
        return a;
    };
    p.unit = file(u"/project/controller.unit", "kf_unit");
    auto unitProperty = g.addSharedProperty(
        vesk::SharedProperty::Builder(elsewhere).doSetName("unit").doSetValue(u"controller").create());
    g.linkSharedProperty(unitProperty, p.unit);
    p.model = file(u"/project/controller.mdl", "kf_model_file");
    p.top = element(p.model, u"controller", "kf_block_diagram");
    p.pid = element(p.model, u"controller/pid", "kf_subsystem");
    g.addRelationship(p.top, RelationshipType::CONTAINS, p.pid, false);
    g.addRelationship(p.unit, RelationshipType::REQUIRES, p.model, false);
    p.requirement = file(u"/project/requirements.req", "kf_req");
    p.link = file(u"/project/links/implement-1", "kf_req_link");
    p.link->setCustomData(u"LinkType", u"Implement");
    g.addRelationship(p.top, RelationshipType::TRACES, p.link, false);
    g.addRelationship(p.link, RelationshipType::TRACES, p.requirement, false);
    p.test = file(u"/project/tests/step_response.test", "kf_test_case");
    g.addRelationship(p.test, RelationshipType::TRACES, p.top, false);
    p.result = file(u"/project/results/step_response.res", "kf_test_case_result");
    p.result->setPropertyValue(u"HasSimResult", u"");
    g.addRelationship(p.result, RelationshipType::TRACES, p.test, false);
    p.simulation = g.try_createTaskEvidence("kf_test_sim", "run-1").first;
    p.simulation->setTime(1700000000000ULL);
    g.addRelationship(p.simulation, RelationshipType::DERIVES, p.result, false);
    return p;
}

void printRows(const vesk::qrv::QueryResult& r) {
    for (const auto& row : r.getSequences()) {
        std::cout << "    [";
        for (std::size_t i = 0; i < row.size(); ++i)
            std::cout << (i ? ", " : "") << nameOf(row[i]);
        std::cout << "]\n";
    }
}

} // namespace

int main() {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vesk_example_" + std::to_string(::getpid()));
    const auto store = folder / "project" / "graph.store";
    std::filesystem::create_directories(folder);

    auto graph = std::shared_ptr<Graph>(new Graph(jw::i18n::to_ustring(store.string()), false));
    std::cout << "graph over the store " << store.string() << "\n";
    Project p = build(*graph);
    counts(*graph, "building the project");

    // Edits: a slot stands for a file not in the graph yet; a move re-keys a file and its elements.
    auto scratch = graph->try_createArtifact(u"/project/scratch.mdl", p.storage).first;
    auto scratchBlock = graph->try_createArtifact(u"scratch/block", scratch).first;
    graph->addRelationship(scratch, RelationshipType::CONTAINS, scratchBlock, false);
    counts(*graph, "adding a scratch model");
    graph->removeArtifact(scratch);
    counts(*graph, "removing it (its block goes with it)");
    graph->moveArtifact(p.model, vesk::ArtifactStorage(), u"/project/controller_v2.mdl");
    std::cout << "  moved the model: found at the new address " << std::boolalpha
              << static_cast<bool>(graph->getArtifactByAddress(u"/project/controller_v2.mdl", "workspace"))
              << ", its diagram re-keyed "
              << static_cast<bool>(
                     graph->getArtifactByAddress(u"controller", u"/project/controller_v2.mdl", "workspace"))
              << "\n";

    // A second graph over the same store finds what the first wrote.
    {
        Graph again(jw::i18n::to_ustring(store.string()), false);
        std::cout << "a second graph over the store finds the test case by address: "
                  << static_cast<bool>(
                         again.getArtifactByAddress(u"/project/tests/step_response.test", "workspace"))
                  << "\n";
    }

    // Files: saved in both forms, each loaded into a new graph where every item is found by id.
    for (const char* format : {"xml", "json"}) {
        const auto file = jw::i18n::to_ustring((folder / (std::string("graph.") + format)).string());
        const bool xml = std::string(format) == "xml";
        xml ? graph->saveAsXml(file) : graph->saveAsJson(file);
        Graph loaded(u"", false);
        xml ? loaded.loadFromXml(file) : loaded.loadFromJson(file);
        std::size_t found = 0, all = 0;
        for (const vesk::Artifact& a : vesk::qrv::collectAllArtifacts(graph->getModel())) {
            ++all;
            found += loaded.getById<vesk::Item>(a->getId()) ? 1 : 0;
        }
        std::cout << "saved and loaded as " << format << ": " << found << " of " << all
                  << " artifacts found by id\n";
    }

    // Expressions select start items by type, parent type, uuid and constraints.
    using namespace vesk::qrv;
    struct Selection {
        const char* what;
        std::unique_ptr<IExpression> expression;
    } selections[] = {
        {"block diagrams", exprArtifact(std::string("kf_block_diagram"))},
        {"block diagrams in model files",
         exprArtifact(std::string("kf_block_diagram"), std::string("kf_model_file"))},
        {"the unit by uuid", exprArtifact(p.unit->getUuid())},
        {"implement links", exprArtifact({ExpressionConstraint(u"Type", {u"kf_req_link"})},
                                         {ExpressionConstraint(u"LinkType", {u"Implement"})}, {})},
    };
    for (const Selection& s : selections) {
        std::cout << "expression for " << s.what << ":";
        for (const vesk::Item& item : s.expression->matchGraph(*graph))
            std::cout << " " << nameOf(item);
        std::cout << "\n";
    }

    // A traversal down the containment of the model.
    Query down;
    down.setRootNodeExpression(exprArtifact(p.model->getUuid()));
    down.addOutgoingExpression(exprAny(), exprRelationshipContains(), exprAny());
    const auto traversal = down.execute(*graph);
    std::cout << "traversal from the model: " << traversal->getItems().size() << " items, "
              << traversal->getRelationships().size() << " relationships, checksum " << std::hex
              << traversal->getChecksum() << std::dec << ", errors " << traversal->hasError() << "\n";
    for (const Connection& c : traversal->getConnections())
        std::cout << "    " << nameOf(c.getLeftItem()) << " contains " << nameOf(c.getRightItem()) << "\n";

    // The unit questions for the unit, answered through the graph's live-query cache.
    QueryConfigurationFactory factory;
    for (const char16_t* name :
         {u"SELECT_AllUnits", u"SELECT_UnitDesign", u"SELECT_UnitRequirements",
          u"SELECT_UnitTestCasesAndRequirements", u"SELECT_UnitTestCasesWithLatestResults"}) {
        auto configuration = factory.createNamedQueryConfiguration(name);
        // The unit's design starts at the unit, its test questions at the block diagram tested.
        const bool design = std::u16string(name) == u"SELECT_UnitDesign" ||
                            std::u16string(name) == u"SELECT_UnitRequirements";
        configuration->setParameter(u"StartPointUuid", uuidToUString((design ? p.unit : p.top)->getUuid()));
        Query named(configuration);
        const auto answer = named.execute(*graph);
        std::cout << text(name) << ":\n";
        printRows(*answer);
    }

    graph.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
