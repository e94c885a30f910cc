/*
 * Finds elements by membership in a set of uuids. A single element is looked up in the set, while
 * a graph is searched the other way round, from each listed uuid to its item.
 */
#include "ExpressionImplItemUuid.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

namespace vesk::qrv {

ExpressionImplItemUuid::ExpressionImplItemUuid(ExpressionType kind, const std::set<boost::uuids::uuid>& ids)
    : IExpression(kind), uuids(ids) {}

ExpressionImplItemUuid::~ExpressionImplItemUuid() = default;

bool ExpressionImplItemUuid::matchElement(const rk::ixo::ModelElement& element) const {
    // The null test guards the uuid read. An empty set matches nothing.
    return element && uuids.count(element.get()->getUuid()) != 0;
}

std::vector<vesk::Item> ExpressionImplItemUuid::matchGraph(const Graph& graph) const {
    std::vector<vesk::Item> items;
    for (const boost::uuids::uuid& uuid : uuids)
        if (vesk::Item item = findItemByUuid(graph.getModel(), uuid))
            items.push_back(std::move(item));
    return items;
}

IExpression* ExpressionImplItemUuid::clone() const {
    return new ExpressionImplItemUuid(*this);
}

} // namespace vesk::qrv
