/*
 * Selects items by exact type text and, when a parent type is set, by the type of the parent
 * artifact too. Both paths first map the typed kind to its plain class kind. A single element is
 * then tested directly, whereas a graph is answered by a query constrained on the type, with
 * parentMatches applied to the hits.
 */
#include "ExpressionImplItemType.hpp"

#include "ExpressionImpl.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/ArtifactModel.hpp>

#include <rk/ixo/query/Query.hpp>

namespace vesk::qrv {
namespace {

// The typed kinds 22 to 25 test the class of the plain kinds 3 to 6.
ExpressionType classKindOf(ExpressionType kind) {
    switch (kind) {
    case ExpressionType::ITEM_OF_TYPE:
        return ExpressionType::ITEM;
    case ExpressionType::ARTIFACT_OF_TYPE:
        return ExpressionType::ARTIFACT;
    case ExpressionType::TASK_EVIDENCE_OF_TYPE:
        return ExpressionType::TASK_EVIDENCE;
    case ExpressionType::SLOT_OF_TYPE:
        return ExpressionType::SLOT;
    default:
        return ExpressionType::NONE;
    }
}

} // namespace

ExpressionImplItemType::ExpressionImplItemType(ExpressionType kind, const std::string& itemType,
                                               const std::string& parentItemType)
    : IExpression(kind), type(itemType), parentType(parentItemType) {}

ExpressionImplItemType::~ExpressionImplItemType() = default;

bool ExpressionImplItemType::matchElement(const rk::ixo::ModelElement& element) const {
    // This test must come first: the handle from toItem is dereferenced below without a null
    // check, which relies on the element being an item. A kind that maps to NONE also leaves here.
    if (!ExpressionImpl::matchesKind(classKindOf(getType()), element))
        return false;
    return toItem(element)->getType() == type && parentMatches(element);
}

std::vector<vesk::Item> ExpressionImplItemType::matchGraph(const Graph& graph) const {
    return ExpressionImpl::forClassOf(classKindOf(getType()),
                                      [&](auto none) { return collectOfType<decltype(none)>(graph); });
}

IExpression* ExpressionImplItemType::clone() const {
    return new ExpressionImplItemType(*this);
}

bool ExpressionImplItemType::parentMatches(const rk::ixo::ModelElement& element) const {
    if (parentType.empty())
        return true;
    // A file artifact has no parent and never matches.
    const vesk::Artifact artifact = toArtifact(element);
    // An element that is no artifact gets a null parent and so fails, since the parent type is
    // known to be non-empty here.
    const vesk::Artifact parent = artifact ? artifact->getParentArtifact() : vesk::Artifact();
    return parent && parent->getType() == parentType;
}

template <class T> std::vector<vesk::Item> ExpressionImplItemType::collectOfType(const Graph& graph) const {
    rk::ixo::query::Query<T> query(graph.getModel());
    // This constraint stands in for the type comparison in matchElement, so the loop below tests
    // the parent alone.
    query.constrain(vesk::Item::type(), 0, rk::ixo::Value(rk::ixo::meta::Type::stdString(), type));
    std::vector<vesk::Item> items;
    // The index knows its size: one allocation for the answer.
    items.reserve(query.count());
    auto results = query.results();
    // Without a parent type each hit belongs in the answer and is appended in bulk; with one, the
    // reserved size is just an upper bound.
    if (parentType.empty()) {
        results.appendTo(items);
        return items;
    }
    for (T element = results.next(); element; element = results.next())
        if (parentMatches(element))
            items.push_back(std::move(element));
    return items;
}

} // namespace vesk::qrv
