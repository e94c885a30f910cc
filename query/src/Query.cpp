#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/IExpression.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/NamedQueryRegistry.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/query/Messages.hpp>

#include <vesk/ArtifactModel.hpp>

#include <corvel/core/except/Exception.hpp>

#include <stdexcept>

namespace vesk::qrv {

using corvel::core::except::throwMessage;

struct Query::Frame {
    vesk::Item item;
    bool incoming;
    vesk::RelationshipCollection::iterator next;
    vesk::RelationshipCollection::iterator end;
    bool leaf;
};

namespace {

void requireExpression(const std::unique_ptr<IExpression>& e, const char* role) {
    if (!e)
        throw std::invalid_argument(std::string("the query needs ") + role);
}

template <class End>
std::vector<vesk::Item>
directQuery(const vesk::Item& item, const std::unique_ptr<IExpression>& relationshipExpression,
            const std::unique_ptr<IExpression>& otherEndExpression, bool incoming, End end) {
    requireExpression(relationshipExpression, "a relationship expression");
    requireExpression(otherEndExpression, "an expression for the other end");
    std::vector<vesk::Item> out;
    if (!item)
        return out;
    const auto& collection = incoming ? item->getIncomingRelationships() : item->getOutgoingRelationships();
    for (const vesk::Relationship& r : collection) {
        const vesk::Item other = end(r);
        if (relationshipExpression->matchElement(r) && otherEndExpression->matchElement(other))
            out.push_back(other);
    }
    return out;
}

} // namespace

Query::Query() : model(rk::ixo::Model::create()) {
    configuration =
        vesk::qrv::QueryConfiguration::Builder(model).doSetQueryType(QueryType::EXPRESSION).create();
    (void)model->freeze();
}

Query::Query(const vesk::qrv::QueryConfiguration& configuration) {
    if (!configuration)
        throw std::invalid_argument("a query needs a configuration");
    model = rk::ixo::Model::create();
    this->configuration = configuration->copyInto(model);
    (void)model->freeze();
}

Query::~Query() = default;

int Query::getSharingType() const {
    return 0;
}

std::string Query::getFullyQualifiedKeloTypeName() const {
    return "vesk.qrv.Query";
}

void Query::throwIfNotExpressionQuery() const {
    if (configuration->getQueryType() != QueryType::EXPRESSION)
        throwMessage(vesk::query::LockedNonExpressionQuery());
}

void Query::setRootNodeExpression(const std::unique_ptr<IExpression>& expression) {
    throwIfNotExpressionQuery();
    setRootNodeExpressionImpl(expression);
}

void Query::addOutgoingExpression(const std::unique_ptr<IExpression>& thisExpression,
                                  const std::unique_ptr<IExpression>& relationshipExpression,
                                  const std::unique_ptr<IExpression>& nextExpression) {
    throwIfNotExpressionQuery();
    addOutgoingExpressionImpl(FollowExpression(thisExpression, relationshipExpression, nextExpression));
}

void Query::addIncomingExpression(const std::unique_ptr<IExpression>& thisExpression,
                                  const std::unique_ptr<IExpression>& relationshipExpression,
                                  const std::unique_ptr<IExpression>& nextExpression) {
    throwIfNotExpressionQuery();
    addIncomingExpressionImpl(FollowExpression(thisExpression, relationshipExpression, nextExpression));
}

void Query::setMaximumTraverseDepth(int depth) {
    throwIfNotExpressionQuery();
    setMaximumTraverseDepthImpl(depth);
}

void Query::setRootNodeExpressionImpl(const std::unique_ptr<IExpression>& expression) {
    requireExpression(expression, "a root expression");
    rootNodeExpression.reset(expression->clone());
}

void Query::addOutgoingExpressionImpl(FollowExpression step) {
    outgoingExpressions.push_back(std::move(step));
}

void Query::addIncomingExpressionImpl(FollowExpression step) {
    incomingExpressions.push_back(std::move(step));
}

void Query::setMaximumTraverseDepthImpl(int depth) {
    maximumTraverseDepth = depth;
}

std::unique_ptr<QueryResult> Query::execute(const std::vector<vesk::Item>& items) {
    throwIfNotExpressionQuery();
    currentDepth = 0;
    // Refused before anything is recorded: no root would otherwise pass for "no match".
    if (!rootNodeExpression)
        throw std::runtime_error("the query has no root expression");
    result = std::make_unique<QueryResult>(QueryResultType::TRAVERSE, configuration);
    std::vector<vesk::Item> candidates;
    candidates.reserve(items.size());
    for (const vesk::Item& item : items)
        if (item)
            candidates.push_back(item);
    return traverse(rootNodeExpression->matchVector(candidates));
}

std::unique_ptr<QueryResult> Query::execute(const vesk::Item& item) {
    return execute(std::vector<vesk::Item>{item});
}

std::unique_ptr<QueryResult> Query::execute(const vesk::qrv::Graph& graph) {
    // One view of a store for the whole walk, rather than one per item it loads.
    rk::ixo::Transaction reading = graph.getModel()->beginTransaction(true);
    currentDepth = 0;
    const NamedQueryRegistry& registry = namedQueryRegistry();
    if (configuration->getQueryType() != QueryType::NAMED) {
        if (!rootNodeExpression)
            throw std::runtime_error("the query has no root expression");
        result = std::make_unique<QueryResult>(QueryResultType::TRAVERSE, configuration);
        return traverse(rootNodeExpression->matchGraph(graph));
    }
    const std::u16string name = configuration->getName();
    const auto found = registry.find(name);
    if (found == registry.end())
        throwMessage(vesk::query::InvalidNamedQueryName(name));
    result = found->second(configuration, graph);
    result->setQueryConfiguration(vesk::Passkey<Query>(), configuration);
    result->finalize();
    return std::move(result);
}

std::unique_ptr<QueryResult> Query::traverse(const std::vector<vesk::Item>& roots) {
    expanded.clear();
    for (const vesk::Item& root : roots)
        result->addRootItem(root);
    // All roots are recorded before the walk begins.
    const std::vector<vesk::Item> recorded = result->getRootItemsBeforeFinalizing(vesk::Passkey<Query>());
    for (const vesk::Item& root : recorded)
        accept(root);
    expanded.clear();
    result->finalize();
    return std::move(result);
}

void Query::accept(const rk::ixo::ModelElement& element) {
    const bool outermost = stack == nullptr;
    std::vector<Frame> frames;
    if (outermost)
        stack = &frames;
    struct Reset {
        Query& q;
        bool outermost;
        ~Reset() {
            if (outermost)
                q.stack = nullptr;
        }
    } reset{*this, outermost};

    if (const vesk::Artifact a = toArtifact(element))
        visitArtifact(a);
    else if (const vesk::TaskEvidence t = toTaskEvidence(element))
        visitTaskEvidence(t);
    else if (const vesk::Slot s = toSlot(element))
        visitSlot(s);
    if (!outermost)
        return;

    // Each frame is an item being expanded: its outgoing relationships, then its incoming ones. A
    // frame ends as the recursive visit would, lowering the depth and recording a leaf last.
    while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.next == f.end) {
            if (!f.incoming) {
                f.incoming = true;
                // Without incoming steps nothing there can match: the collection is not read.
                if (!incomingExpressions.empty()) {
                    const auto& incoming = f.item->getIncomingRelationships();
                    f.next = incoming.begin();
                    f.end = incoming.end();
                }
                continue;
            }
            --currentDepth;
            const vesk::Item item = f.item;
            const bool leaf = f.leaf;
            frames.pop_back();
            if (maximumTraverseDepth < 0)
                expanded.insert(item.get());
            if (leaf)
                result->addLeafItem(item);
            continue;
        }
        const vesk::Relationship r = *f.next;
        ++f.next;
        // A relationship followed already can only tell that the item is no leaf: once that is
        // known, it is not matched again.
        const bool followed = result->isRelationshipAlreadyProcessed(r);
        if (followed && !f.leaf)
            continue;
        const vesk::Item item = f.item;
        const vesk::Item other = f.incoming ? r->getSourceItem() : r->getDestinationItem();
        if (!match(f.incoming ? incomingExpressions : outgoingExpressions, item, r, other))
            continue;
        f.leaf = false;
        if (followed)
            continue;
        // Records the relationship too.
        result->addConnection(item, r, other);
        accept(other); // may open a frame: f is not used after this
    }
}

void Query::visitArtifact(const vesk::Artifact& artifact) {
    visitItem(artifact);
}
void Query::visitTaskEvidence(const vesk::TaskEvidence& evidence) {
    visitItem(evidence);
}
void Query::visitSlot(const vesk::Slot& slot) {
    visitItem(slot);
}

void Query::visitItem(const vesk::Item& item) {
    enter(item);
}

void Query::enter(const vesk::Item& item) {
    // The result holds the item already: a root was recorded before the walk, any other item as
    // the far end of the connection that led here.
    if (maximumTraverseDepth < 0 && expanded.count(item.get()) != 0)
        return;
    if (maximumTraverseDepth >= 0 && currentDepth >= maximumTraverseDepth) {
        result->addLeafItem(item);
        return;
    }
    ++currentDepth;
    if (outgoingExpressions.empty()) {
        stack->push_back(Frame{item, false, {}, {}, true});
        return;
    }
    const auto& outgoing = item->getOutgoingRelationships();
    stack->push_back(Frame{item, false, outgoing.begin(), outgoing.end(), true});
}

bool Query::match(const std::vector<FollowExpression>& steps, const vesk::Item& item,
                  const vesk::Relationship& relationship, const vesk::Item& other) const {
    for (const FollowExpression& step : steps)
        if (step.getThisExpression()->matchElement(item) &&
            step.getRelationshipExpression()->matchElement(relationship) &&
            step.getNextExpression()->matchElement(other))
            return true;
    return false;
}

std::vector<vesk::Item>
Query::directIncomingQuery(const vesk::Item& item, const std::unique_ptr<IExpression>& relationshipExpression,
                           const std::unique_ptr<IExpression>& otherEndExpression) const {
    return directQuery(item, relationshipExpression, otherEndExpression, true,
                       [](const vesk::Relationship& r) { return r->getSourceItem(); });
}

std::vector<vesk::Item>
Query::directOutgoingQuery(const vesk::Item& item, const std::unique_ptr<IExpression>& relationshipExpression,
                           const std::unique_ptr<IExpression>& otherEndExpression) const {
    return directQuery(item, relationshipExpression, otherEndExpression, false,
                       [](const vesk::Relationship& r) { return r->getDestinationItem(); });
}

} // namespace vesk::qrv
