/*
 * Gives expressions a stored type and matching over many items, built on matchElement's verdict
 * for one. Both bulk methods keep the order of the items they start from.
 */
#include <vesk/qrv/IExpression.hpp>

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

namespace vesk::qrv {

IExpression::IExpression(ExpressionType kind) : type(kind) {}

IExpression::~IExpression() = default;

int IExpression::getSharingType() const {
    return 0;
}

std::string IExpression::getFullyQualifiedKeloTypeName() const {
    return "vesk.qrv.Expression";
}

std::vector<vesk::Item> IExpression::matchVector(const std::vector<vesk::Item>& items) const {
    std::vector<vesk::Item> matching;
    // A repeated item is tested and kept each time it occurs, and a null handle goes to
    // matchElement as it is.
    for (const vesk::Item& item : items)
        if (matchElement(item))
            matching.push_back(item);
    return matching;
}

std::vector<vesk::Item> IExpression::matchGraph(const Graph& graph) const {
    std::vector<vesk::Item> items = collectAllItems(graph.getModel());
    std::erase_if(items, [this](const vesk::Item& item) { return !matchElement(item); });
    return items;
}

ExpressionType IExpression::getType() const {
    return type;
}

} // namespace vesk::qrv
