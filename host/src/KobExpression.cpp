/*
 * Describes the expression interface to the host under the name vesk.qrv.Expression. It registers
 * no constructor, and two of its matchers are bound directly while matching a graph goes through
 * an adapter.
 */
#include "ClassDefinition.hpp"
#include "ClassRecords.hpp"

namespace vesk::hx {
namespace {

std::vector<vesk::Item> matchGraphAdapter(const vesk::qrv::IExpression& expression,
                                          const std::shared_ptr<vesk::qrv::Graph>& graph) {
    // The native matchGraph is handed the dereferenced graph, so an empty pointer has to be turned
    // into an exception before that.
    if (!graph)
        throw std::invalid_argument("matchGraph needs a graph");
    return expression.matchGraph(*graph);
}

} // namespace

void KobExpression::defineClass(kelo::KOBClassBuilder& builder) {
    using vesk::qrv::IExpression;
    ClassDefinition d(builder, "vesk.qrv.Expression", "Expression");
    d.member("matchElement", &IExpression::matchElement);
    d.member("matchVector", &IExpression::matchVector);
    d.adapter("matchGraph", &matchGraphAdapter);
}

} // namespace vesk::hx
