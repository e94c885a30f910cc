#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/NamedQueryFunctions.hpp>
#include <vesk/qrv/NamedQuerySupport.hpp>
#include <vesk/qrv/Query.hpp>

#include <vesk/ArtifactModel.hpp>

namespace vesk::qrv {
namespace {

// One row per root of a query that takes no step, run straight on the graph.
std::unique_ptr<QueryResult> selectRoots(const vesk::qrv::QueryConfiguration& configuration,
                                         const Graph& graph, const std::unique_ptr<IExpression>& root,
                                         int depth, bool artifactsOnly) {
    Query query;
    query.setRootNodeExpression(root);
    query.setMaximumTraverseDepth(depth);
    const std::unique_ptr<QueryResult> traversal = query.execute(graph);
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    for (const vesk::Item& item : traversal->getRootItems())
        if (!artifactsOnly || toArtifact(item))
            select->getSequencesMutable().push_back({item});
    return select;
}

std::unique_ptr<IExpression> carrying(const char16_t* sharedPropertyName) {
    return exprAnd(exprArtifact(), exprArtifact({}, {}, {ExpressionConstraint(sharedPropertyName, {})}));
}

} // namespace

std::unique_ptr<QueryResult> selectAllUnits(const vesk::qrv::QueryConfiguration& configuration,
                                            const Graph& graph) {
    return selectRoots(configuration, graph, carrying(u"unit"), 1, false);
}

std::unique_ptr<QueryResult> selectAllComponents(const vesk::qrv::QueryConfiguration& configuration,
                                                 const Graph& graph) {
    return selectRoots(configuration, graph, carrying(u"component"), 1, false);
}

std::unique_ptr<QueryResult>
selectAllModelAndLibraryBlockDiagrams(const vesk::qrv::QueryConfiguration& configuration,
                                      const Graph& graph) {
    return selectRoots(configuration, graph, exprArtifact(std::string("kf_block_diagram")), 0, true);
}

std::unique_ptr<QueryResult> selectAllFileArtifacts(const vesk::qrv::QueryConfiguration& configuration,
                                                    const Graph& graph) {
    return selectRoots(configuration, graph,
                       exprArtifact({ExpressionConstraint(u"IsFile", {u"true"})}, {}, {}), 0, true);
}

} // namespace vesk::qrv
