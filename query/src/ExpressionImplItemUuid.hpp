#pragma once

#include <vesk/qrv/IExpression.hpp>

#include <boost/uuid/uuid.hpp>

#include <set>
#include <vector>

namespace vesk::qrv {

// The elements whose element uuid is listed, of any class; the kind only records which factory
// built the node.
class ExpressionImplItemUuid : public IExpression {
public:
    ExpressionImplItemUuid(ExpressionType type, const std::set<boost::uuids::uuid>& uuids);
    ~ExpressionImplItemUuid() override;

    bool matchElement(const rk::ixo::ModelElement& element) const override;
    // One lookup per uuid, in uuid order; only live items are kept.
    std::vector<vesk::Item> matchGraph(const Graph& graph) const override;
    IExpression* clone() const override;

private:
    ExpressionImplItemUuid(const ExpressionImplItemUuid&) = default;

    std::set<boost::uuids::uuid> uuids;
};

} // namespace vesk::qrv
