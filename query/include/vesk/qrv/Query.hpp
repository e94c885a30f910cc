#pragma once

#include <vesk/qrv/Export.hpp>
#include <vesk/qrv/FollowExpression.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <vesk/Handles.hpp>

#include <kelo/factory/StdShareable.hpp>
#include <rk/ixo/Model.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::qrv {

class Graph;
class IExpression;

// A question about a graph: an expression query walks from the items its root expression selects
// along the relationships its follow steps accept, up to a depth; a named query runs the function
// registered under its configuration's name.
class VESK_QRV_EXPORT Query : public kelo::factory::full::StdShareable {
public:
    // An expression query with a configuration of its own.
    Query();
    // A query of that configuration, copied into the query's model; std::invalid_argument for none.
    explicit Query(const vesk::qrv::QueryConfiguration& configuration);
    ~Query() override;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    int getSharingType() const override;
    std::string getFullyQualifiedKeloTypeName() const override;

    // Expression queries only; each keeps clones, and refuses an empty expression.
    void setRootNodeExpression(const std::unique_ptr<IExpression>& expression);
    void addOutgoingExpression(const std::unique_ptr<IExpression>& thisExpression,
                               const std::unique_ptr<IExpression>& relationshipExpression,
                               const std::unique_ptr<IExpression>& nextExpression);
    void addIncomingExpression(const std::unique_ptr<IExpression>& thisExpression,
                               const std::unique_ptr<IExpression>& relationshipExpression,
                               const std::unique_ptr<IExpression>& nextExpression);
    // Any negative depth is unlimited; 0 keeps the roots themselves from being expanded.
    void setMaximumTraverseDepth(int depth);

    std::unique_ptr<QueryResult> execute(const std::vector<vesk::Item>& items);
    std::unique_ptr<QueryResult> execute(const vesk::Item& item);
    std::unique_ptr<QueryResult> execute(const vesk::qrv::Graph& graph);

    // One step along the item's incoming (outgoing) relationships; no state of the query is used.
    std::vector<vesk::Item> directIncomingQuery(const vesk::Item& item,
                                                const std::unique_ptr<IExpression>& relationshipExpression,
                                                const std::unique_ptr<IExpression>& otherEndExpression) const;
    std::vector<vesk::Item> directOutgoingQuery(const vesk::Item& item,
                                                const std::unique_ptr<IExpression>& relationshipExpression,
                                                const std::unique_ptr<IExpression>& otherEndExpression) const;

    void throwIfNotExpressionQuery() const;

private:
    void setRootNodeExpressionImpl(const std::unique_ptr<IExpression>& expression);
    void addOutgoingExpressionImpl(FollowExpression step);
    void addIncomingExpressionImpl(FollowExpression step);
    void setMaximumTraverseDepthImpl(int depth);

    // Roots recorded, then walked in the order recorded; the result is finalized and handed over.
    std::unique_ptr<QueryResult> traverse(const std::vector<vesk::Item>& roots);
    // The walk from one item, depth first, outgoing before incoming: a visit opens the item's
    // expansion and expand works through the open ones, so that long chains need no call stack.
    // Each item comes with its place in the result's item list.
    void accept(const rk::ixo::ModelElement& element, std::uint32_t position);
    void visitItem(const vesk::Item& item, std::uint32_t position);
    void visitArtifact(const vesk::Artifact& artifact, std::uint32_t position);
    void visitTaskEvidence(const vesk::TaskEvidence& evidence, std::uint32_t position);
    void visitSlot(const vesk::Slot& slot, std::uint32_t position);
    void expand();
    bool isExpanded(std::uint32_t position) const;
    void markExpanded(std::uint32_t position);

    struct Frame;
    struct Walk;

    rk::ixo::Model model;
    vesk::qrv::QueryConfiguration configuration;
    int maximumTraverseDepth = -1;
    int currentDepth = 0;
    std::unique_ptr<IExpression> rootNodeExpression;
    std::vector<FollowExpression> outgoingExpressions;
    std::vector<FollowExpression> incomingExpressions;
    std::unique_ptr<QueryResult> result;
    Walk* walk = nullptr;
    // Items whose expansion has ended, by place in the item list. Without a depth limit, expanding
    // one again finds only relationships already followed and the same leaf verdict: the walk
    // skips it.
    std::vector<bool> expanded;
};

} // namespace vesk::qrv
