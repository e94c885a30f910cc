/*
 * Makes the native Query available to the host as vesk.qrv.Query. defineClass ties host names to
 * constructors and adapters, and only setMaximumTraverseDepth goes straight to the native method.
 * On the way in, the adapters turn shared expressions into clones held by unique_ptr; on the way
 * out, they turn the query's unique result into a shared one.
 */
#include "ClassDefinition.hpp"
#include "ClassRecords.hpp"

namespace vesk::hx {
namespace {

using vesk::qrv::IExpression;
using vesk::qrv::Query;
using vesk::qrv::QueryResult;
using Expression = std::shared_ptr<IExpression>;

std::shared_ptr<Query> newQuery() {
    return std::shared_ptr<Query>(new Query());
}

std::shared_ptr<Query> newQueryWithConfiguration(const vesk::qrv::QueryConfiguration& configuration) {
    return std::shared_ptr<Query>(new Query(configuration));
}

// The query keeps clones; the host's expressions stay its own.
std::unique_ptr<IExpression> cloneOf(const Expression& expression, const char* role) {
    // Tested before the clone because clone() is called through the pointer. The role completes
    // the message, e.g. "the query needs a root expression".
    if (!expression)
        throw std::invalid_argument(std::string("the query needs ") + role);
    return std::unique_ptr<IExpression>(expression->clone());
}

void setRootNodeExpressionAdapter(Query& query, const Expression& expression) {
    const auto root = cloneOf(expression, "a root expression");
    // Query receives a const reference to the unique_ptr, so it cannot move the clone out; this
    // function still owns it and frees it on return.
    query.setRootNodeExpression(root);
}

// Taking the Query method as a template argument lets one body serve both directions, while each
// instantiation remains a plain function whose address can be registered.
template <void (Query::*Add)(const std::unique_ptr<IExpression>&, const std::unique_ptr<IExpression>&,
                             const std::unique_ptr<IExpression>&)>
void addExpressionTriple(Query& query, const Expression& self, const Expression& relationship,
                         const Expression& next) {
    // All three clones exist before the query is touched, so a null argument leaves it unchanged.
    // The order decides which error is seen: with both next and self null, the message names the
    // next expression.
    const auto c = cloneOf(next, "a next expression");
    const auto b = cloneOf(relationship, "a relationship expression");
    const auto a = cloneOf(self, "a this expression");
    (query.*Add)(a, b, c);
}

std::shared_ptr<QueryResult> shareResult(std::unique_ptr<QueryResult> result) {
    return std::shared_ptr<QueryResult>(std::move(result));
}

// Without a graph the query is not run: the answer is an empty, unfinished traverse result.
std::shared_ptr<QueryResult> executeOnGraphAdapter(Query& query,
                                                   const std::shared_ptr<vesk::qrv::Graph>& graph) {
    if (!graph)
        return std::make_shared<QueryResult>(vesk::qrv::QueryResultType::TRAVERSE);
    return shareResult(query.execute(*graph));
}

std::shared_ptr<QueryResult> executeOnItemsAdapter(Query& query, const std::vector<vesk::Item>& items) {
    return shareResult(query.execute(items));
}

} // namespace

void KobQuery::defineClass(kelo::KOBClassBuilder& builder) {
    ClassDefinition d(builder, "vesk.qrv.Query", "Query");
    d.constructor(&newQuery);
    d.constructor(&newQueryWithConfiguration);
    d.adapter("setRootNodeExpression", &setRootNodeExpressionAdapter);
    d.adapter("addOutgoingExpression", &addExpressionTriple<&Query::addOutgoingExpression>);
    d.adapter("addIncomingExpression", &addExpressionTriple<&Query::addIncomingExpression>);
    // Both execute adapters share one host name and differ in their second parameter: a graph or a
    // list of items.
    d.adapter("execute", &executeOnGraphAdapter);
    d.adapter("execute", &executeOnItemsAdapter);
    d.member("setMaximumTraverseDepth", &Query::setMaximumTraverseDepth);
}

} // namespace vesk::hx
