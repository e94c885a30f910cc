/*
 * Gathers what belongs to one unit, then picks its model parts. The traversal walks from the
 * configured start point through contained and required artifacts, and a bound keeps the required
 * ones from leading out of the unit. The selection runs that traversal by query name with the same
 * configuration, so both answer for the same start point.
 */
#include "NamedQueryFunctions.hpp"
#include "NamedQuerySupport.hpp"

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/Query.hpp>

#include <vesk/ArtifactModel.hpp>

namespace vesk::qrv {

std::unique_ptr<QueryResult> traverseUnitDesign(const vesk::qrv::QueryConfiguration& configuration,
                                                const Graph& graph) {
    const vesk::qrv::QueryConfigurationFactory factory;
    const auto components = named::subQuery(factory, u"SELECT_AllComponents", configuration, graph);
    const auto units = named::subQuery(factory, u"SELECT_AllUnits", configuration, graph);

    // Other units and components, which a requirement does not lead into.
    std::set<boost::uuids::uuid> excluded;
    for (const auto* select : {components.get(), units.get()})
        for (const vesk::Item& item : named::firstItems(*select))
            excluded.insert(item.get()->getUuid());
    const boost::uuids::uuid start = named::startPointUuid(configuration);
    // The start point may be in the set itself, and left there a REQUIRES step back to it would be
    // refused. With units A and B and start A the set becomes {B}: with the switch on, A requiring
    // B is not followed.
    excluded.erase(start);
    const vesk::Artifact startArtifact = findArtifactByUuid(graph.getModel(), start);

    // The switch is read on every run.
    const std::unique_ptr<IExpression> outOfBounds =
        vesk::features::VESKMultiModelUnit
            ? exprArtifact(excluded)
            : exprArtifact(std::string("kf_block_diagram"), std::string("kf_model_file"));
    Query query;
    query.setRootNodeExpression(exprAny());
    // This step has no bound, so an excluded artifact is still reached through one that contains
    // it.
    query.addOutgoingExpression(exprArtifact(), exprRelationshipContains(), exprArtifact());
    query.addOutgoingExpression(exprArtifact(), exprRelationshipRequires(),
                                exprAnd(exprArtifact(), exprNot(outOfBounds)));
    query.setMaximumTraverseDepth(-1);
    return query.execute(vesk::Item(startArtifact));
}

std::unique_ptr<QueryResult> selectUnitDesign(const vesk::qrv::QueryConfiguration& configuration,
                                              const Graph& graph) {
    const vesk::qrv::QueryConfigurationFactory factory;
    const auto design = named::subQuery(factory, u"TRAVERSE_UnitDesign", configuration, graph);
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    for (const vesk::Item& item : design->getItems()) {
        const vesk::Artifact artifact = toArtifact(item);
        // The artifact can be null here, so it is tested before its type is read.
        if (artifact && (artifact->getType() == "kf_block_diagram" || artifact->getType() == "kf_subsystem"))
            select->getSequencesMutable().push_back({item});
    }
    return select;
}

} // namespace vesk::qrv
