#include "NamedQueryFunctions.hpp"
#include "NamedQuerySupport.hpp"

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Query.hpp>

#include <vesk/ArtifactModel.hpp>

#include <unordered_set>

namespace vesk::qrv {
namespace {

// From every artifact of the unit's design along TRACES (backwards downstream, forwards upstream)
// and down CONTAINS, from everything reached.
std::unique_ptr<QueryResult> associations(const vesk::qrv::QueryConfiguration& configuration,
                                          const Graph& graph, bool downstream) {
    const vesk::qrv::QueryConfigurationFactory factory;
    const auto design = named::subQuery(factory, u"TRAVERSE_UnitDesign", configuration, graph);
    const std::vector<vesk::Item> roots(design->getArtifacts().begin(), design->getArtifacts().end());
    Query query;
    query.setRootNodeExpression(exprAny());
    if (downstream)
        query.addIncomingExpression(exprArtifact(), exprRelationshipTraces(), exprArtifact());
    else
        query.addOutgoingExpression(exprArtifact(), exprRelationshipTraces(), exprArtifact());
    query.addOutgoingExpression(exprArtifact(), exprRelationshipContains(), exprArtifact());
    return query.execute(roots);
}

} // namespace

std::unique_ptr<QueryResult>
traverseUnitDownstreamAssociations(const vesk::qrv::QueryConfiguration& configuration, const Graph& graph) {
    return associations(configuration, graph, true);
}

std::unique_ptr<QueryResult>
traverseUnitUpstreamAssociations(const vesk::qrv::QueryConfiguration& configuration, const Graph& graph) {
    return associations(configuration, graph, false);
}

std::unique_ptr<QueryResult> selectUnitAssociations(const vesk::qrv::QueryConfiguration& configuration,
                                                    const Graph& graph) {
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    const vesk::qrv::QueryConfigurationFactory factory;
    const auto upstream =
        named::subQuery(factory, u"TRAVERSE_UnitUpstreamAssociations", configuration, graph);
    const auto downstream =
        named::subQuery(factory, u"TRAVERSE_UnitDownstreamAssociations", configuration, graph);
    // Repeats go by element, in the order first met: a row that does not depend on where elements
    // sit in memory, so its checksum is the same from run to run.
    std::unordered_set<vesk::Artifact> seen(upstream->getArtifacts().size());
    QueryResult::Row row;
    for (const auto* traversal : {upstream.get(), downstream.get()})
        for (const vesk::Artifact& artifact : traversal->getArtifacts())
            if (seen.insert(artifact).second)
                row.push_back(artifact);
    select->getSequencesMutable().push_back(std::move(row));
    return select;
}

} // namespace vesk::qrv
