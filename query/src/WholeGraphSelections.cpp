#include "NamedQueryFunctions.hpp"
#include "NamedQuerySupport.hpp"

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/Query.hpp>

#include <vesk/ArtifactModel.hpp>

#include <rk/ixo/query/Query.hpp>

#include <algorithm>

namespace vesk::qrv {
namespace {

// One row per artifact of the expression's start set, in its order: the roots, repeats dropped, of a
// query without steps run on the graph to depth 0, which the start set needs no walk to give.
std::unique_ptr<QueryResult> selectRoots(const vesk::qrv::QueryConfiguration& configuration,
                                         const Graph& graph, const std::unique_ptr<IExpression>& root) {
    const rk::ixo::Transaction reading = graph.getModel()->beginTransaction(true);
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    for (vesk::Item& item : root->matchGraph(graph))
        if (toArtifact(item))
            select->getSequencesMutable().push_back({std::move(item)});
    return select;
}

// One row per artifact carrying a shared property of that name, in model order: what filtering
// every artifact for the property would give, read from the few shared properties instead.
std::unique_ptr<QueryResult> selectCarriers(const vesk::qrv::QueryConfiguration& configuration,
                                            const Graph& graph, const std::string& name) {
    const rk::ixo::Model& model = graph.getModel();
    const rk::ixo::Transaction reading = model->beginTransaction(true);
    std::vector<vesk::Artifact> carriers;
    for (const vesk::SharedProperty& property : rk::ixo::query::Query<vesk::SharedProperty>(model).toVector())
        if (property->getName() == name)
            for (const vesk::Item& item : property->getAssociations())
                if (vesk::Artifact artifact = toArtifact(item))
                    carriers.push_back(std::move(artifact));
    std::sort(carriers.begin(), carriers.end(), [](const vesk::Artifact& a, const vesk::Artifact& b) {
        return a.get()->sequence() < b.get()->sequence();
    });
    carriers.erase(std::unique(carriers.begin(), carriers.end()), carriers.end());
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    for (vesk::Artifact& artifact : carriers)
        select->getSequencesMutable().push_back({std::move(artifact)});
    return select;
}

} // namespace

std::unique_ptr<QueryResult> selectAllUnits(const vesk::qrv::QueryConfiguration& configuration,
                                            const Graph& graph) {
    return selectCarriers(configuration, graph, "unit");
}

std::unique_ptr<QueryResult> selectAllComponents(const vesk::qrv::QueryConfiguration& configuration,
                                                 const Graph& graph) {
    return selectCarriers(configuration, graph, "component");
}

std::unique_ptr<QueryResult>
selectAllModelAndLibraryBlockDiagrams(const vesk::qrv::QueryConfiguration& configuration,
                                      const Graph& graph) {
    return selectRoots(configuration, graph, exprArtifact(std::string("kf_block_diagram")));
}

std::unique_ptr<QueryResult> selectAllFileArtifacts(const vesk::qrv::QueryConfiguration& configuration,
                                                    const Graph& graph) {
    return selectRoots(configuration, graph,
                       exprArtifact({ExpressionConstraint(u"IsFile", {u"true"})}, {}, {}));
}

} // namespace vesk::qrv
