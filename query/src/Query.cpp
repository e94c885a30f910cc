#include "ItemKind.hpp"
#include "NamedQueryRegistry.hpp"
#include "Prefetch.hpp"
#include "StepMatcher.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/IExpression.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/query/Messages.hpp>

#include <vesk/ArtifactModel.hpp>

#include <corvel/core/except/Exception.hpp>

#include <algorithm>
#include <cassert>
#include <stdexcept>

namespace vesk::qrv {

using corvel::core::except::throwMessage;

// An item being expanded: its outgoing relationships, then its incoming ones, read through their
// collections' links without a handle for each.
struct Query::Frame {
    vesk::Item item;
    vesk::RelationshipImpl* next;
    // The item's place in the result's item list.
    std::uint32_t position;
    bool incoming;
    bool leaf;
    // The frame of the same item's visit that this one is nested in, as its index plus one (0: none).
    std::uint32_t enclosing;
};

// What a run needs beyond the query's fields: the expanding items and the follow steps worked out.
struct Query::Walk {
    std::vector<Frame> frames;
    StepMatcher outgoing;
    StepMatcher incoming;
    // The innermost open frame of each item, by place in the item list, as its index plus one.
    std::vector<std::uint32_t> innermost;

    std::uint32_t& innermostOf(std::uint32_t position) {
        if (position >= innermost.size())
            innermost.resize(std::max<std::size_t>(2 * innermost.size(), position + 1));
        return innermost[position];
    }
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

Query::Query(const vesk::qrv::QueryConfiguration& from) {
    if (!from)
        throw std::invalid_argument("a query needs a configuration");
    model = rk::ixo::Model::create();
    configuration = from->copyInto(model);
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
    Walk run{{}, StepMatcher(outgoingExpressions), StepMatcher(incomingExpressions), {}};
    walk = &run;
    struct Reset {
        Query& q;
        ~Reset() { q.walk = nullptr; }
    } reset{*this};
    // All roots are recorded before the walk begins.
    const std::vector<vesk::Item> recorded = result->getRootItemsBeforeFinalizing(vesk::Passkey<Query>());
    for (const vesk::Item& root : recorded) {
        accept(root, result->positionOf({}, root));
        expand();
    }
    expanded.clear();
    result->finalize();
    return std::move(result);
}

void Query::accept(const rk::ixo::ModelElement& element, std::uint32_t position) {
    switch (itemKindOf(element)) {
    case ItemKind::ARTIFACT:
        visitArtifact(vesk::Artifact(static_cast<vesk::ArtifactImpl*>(element.get())), position);
        break;
    case ItemKind::TASK_EVIDENCE:
        visitTaskEvidence(vesk::TaskEvidence(static_cast<vesk::TaskEvidenceImpl*>(element.get())), position);
        break;
    case ItemKind::SLOT:
        visitSlot(vesk::Slot(static_cast<vesk::SlotImpl*>(element.get())), position);
        break;
    case ItemKind::NONE:
        break;
    }
}

void Query::expand() {
    std::vector<Frame>& frames = walk->frames;
    // Each open frame is one level of depth: the walk ends at the depth it began.
    [[maybe_unused]] const int baseDepth = currentDepth - static_cast<int>(frames.size());
    // A frame ends as the recursive visit would, lowering the depth and recording a leaf last.
    while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.next == nullptr) {
            if (!f.incoming) {
                f.incoming = true;
                // Without incoming steps nothing there can match: the collection is not read.
                if (!walk->incoming.empty())
                    f.next = f.item->getIncomingRelationships().list().front();
                continue;
            }
            --currentDepth;
            const vesk::Item item = std::move(f.item);
            const bool leaf = f.leaf;
            const std::uint32_t position = f.position;
            const std::uint32_t enclosing = f.enclosing;
            frames.pop_back();
            walk->innermostOf(position) = enclosing;
            // Every relationship of the item is now followed or does not match: the visit this one
            // was nested in would follow nothing more, and its verdict is this one's.
            if (enclosing != 0) {
                Frame& outer = frames[enclosing - 1];
                outer.next = nullptr;
                outer.incoming = true;
                outer.leaf = leaf;
            }
            assert(currentDepth - baseDepth == static_cast<int>(frames.size()));
            if (maximumTraverseDepth < 0)
                markExpanded(position);
            if (leaf)
                result->addLeafItem(item);
            continue;
        }
        const vesk::Relationship r(f.next);
        f.next = f.incoming ? f.next->incomingHook.next : f.next->outgoingHook.next;
        // The next relationship of this item comes after the far end's expansion, which for most
        // items is short: its lines are asked for now.
        prefetchFields(f.next, sizeof(vesk::RelationshipImpl));
        // A relationship followed already can only tell that the item is no leaf: once that is
        // known, it is not matched again.
        const bool followed = result->isRelationshipAlreadyProcessed(r);
        if (followed && !f.leaf)
            continue;
        const vesk::Item other = f.incoming ? r->getSourceItem() : r->getDestinationItem();
        if (!(f.incoming ? walk->incoming : walk->outgoing).matches(f.item, r, other))
            continue;
        f.leaf = false;
        if (followed)
            continue;
        // Records the relationship too. An item's outgoing relationships have it as their source; an
        // incoming one has it only when it joins the item to itself.
        const bool leftIsSource = !f.incoming || other.get() == f.item.get();
        const std::uint32_t position = result->addConnection({}, f.position, r, other, leftIsSource);
        accept(other, position); // may open a frame: f is not used after this
    }
}

void Query::visitArtifact(const vesk::Artifact& artifact, std::uint32_t position) {
    visitItem(artifact, position);
}
void Query::visitTaskEvidence(const vesk::TaskEvidence& evidence, std::uint32_t position) {
    visitItem(evidence, position);
}
void Query::visitSlot(const vesk::Slot& slot, std::uint32_t position) {
    visitItem(slot, position);
}

bool Query::isExpanded(std::uint32_t position) const {
    return position < expanded.size() && expanded[position];
}

void Query::markExpanded(std::uint32_t position) {
    if (position == MembershipTable::kNoPosition)
        return;
    if (position >= expanded.size())
        expanded.resize(std::max<std::size_t>(2 * expanded.size(), position + 1));
    expanded[position] = true;
}

// Opens the item's expansion on the walk's frames, unless the depth stops it. The result holds the
// item already: a root was recorded before the walk, any other item as the far end of the
// connection that led here.
void Query::visitItem(const vesk::Item& item, std::uint32_t position) {
    assert(position != MembershipTable::kNoPosition && "an item reached is recorded before it is visited");
    if (maximumTraverseDepth < 0 && isExpanded(position))
        return;
    if (maximumTraverseDepth >= 0 && currentDepth >= maximumTraverseDepth) {
        result->addLeafItem(item);
        return;
    }
    ++currentDepth;
    std::vector<Frame>& frames = walk->frames;
    std::uint32_t& innermost = walk->innermostOf(position);
    Frame frame{item, nullptr, position, false, true, innermost};
    if (innermost != 0) {
        // A visit of the item is still open: every relationship before the one it looks at next is
        // followed already or does not match, and stays so. This visit starts where that one is,
        // with its verdict, rather than reading those again.
        const Frame& open = frames[innermost - 1];
        frame.next = open.next;
        frame.incoming = open.incoming;
        frame.leaf = open.leaf;
    } else if (!walk->outgoing.empty()) {
        frame.next = item->getOutgoingRelationships().list().front();
    }
    frames.push_back(std::move(frame));
    innermost = static_cast<std::uint32_t>(frames.size());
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
