/*
 * Answers the plain kinds, which test nothing but an element's class or relationship type. A
 * single element goes through the switch in matchesKind, while a whole graph goes through
 * forClassOf, which picks the handle class to query. The two paths differ for relationships and
 * shared properties: matchElement can accept them, but matchGraph returns an empty list for their
 * kinds.
 */
#include "ExpressionImpl.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <rk/ixo/query/Query.hpp>

namespace vesk::qrv {

ExpressionImpl::ExpressionImpl(ExpressionType kind) : IExpression(kind) {}

ExpressionImpl::~ExpressionImpl() = default;

bool ExpressionImpl::matchElement(const rk::ixo::ModelElement& element) const {
    return matchesKind(getType(), element);
}

std::vector<vesk::Item> ExpressionImpl::matchGraph(const Graph& graph) const {
    return forClassOf(getType(), [&](auto none) {
        // Only the type of `none` is used, not its value: ANY and ITEM both query vesk::Item, SLOT
        // queries vesk::Slot.
        std::vector<vesk::Item> all;
        rk::ixo::query::Query<decltype(none)>(graph.getModel()).results().appendTo(all);
        return all;
    });
}

IExpression* ExpressionImpl::clone() const {
    return new ExpressionImpl(*this);
}

bool ExpressionImpl::matchesKind(ExpressionType type, const rk::ixo::ModelElement& element) {
    switch (type) {
    case ExpressionType::ANY:
        return true;
    case ExpressionType::ITEM:
        return isItem(element);
    case ExpressionType::ARTIFACT:
        return isArtifact(element);
    case ExpressionType::TASK_EVIDENCE:
        return isTaskEvidence(element);
    case ExpressionType::SLOT:
        return isSlot(element);
    case ExpressionType::RELATIONSHIP:
        return isRelationship(element);
    case ExpressionType::SHARED_PROPERTY:
        return static_cast<bool>(toSharedProperty(element));
    case ExpressionType::RELATIONSHIP_REQUIRES:
        return isRelationshipOfType(element, RelationshipType::REQUIRES);
    case ExpressionType::RELATIONSHIP_CONTAINS:
        return isRelationshipOfType(element, RelationshipType::CONTAINS);
    case ExpressionType::RELATIONSHIP_DERIVES:
        return isRelationshipOfType(element, RelationshipType::DERIVES);
    case ExpressionType::RELATIONSHIP_TRACES:
        return isRelationshipOfType(element, RelationshipType::TRACES);
    // NONE ends here, as do the kinds with constraints, type texts or operands, so a caller must
    // map such a kind to its plain one first.
    default:
        return false;
    }
}

} // namespace vesk::qrv
