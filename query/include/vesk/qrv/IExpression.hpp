#pragma once

#include <vesk/qrv/Export.hpp>
#include <vesk/qrv/ExpressionType.hpp>

#include <vesk/Handles.hpp>

#include <kelo/factory/StdShareable.hpp>
#include <rk/ixo/ModelElement.hpp>

#include <string>
#include <vector>

namespace vesk::qrv {

class Graph;

// A predicate over the elements of a model, held as an immutable tree of nodes. Nodes are made with
// new by the factory functions and by clone; every holder keeps its own clone.
class VESK_QRV_EXPORT IExpression : public kelo::factory::full::StdShareable {
public:
    explicit IExpression(ExpressionType type);
    IExpression& operator=(const IExpression&) = delete;
    ~IExpression() override;

    int getSharingType() const override;
    // Every node class answers the one host class name.
    std::string getFullyQualifiedKeloTypeName() const override;

    // Any element handle, possibly null.
    virtual bool matchElement(const rk::ixo::ModelElement& element) const = 0;
    // The given items that match, in input order; repeats and accepted nulls stay.
    virtual std::vector<vesk::Item> matchVector(const std::vector<vesk::Item>& items) const;
    // The items of the graph's model the expression starts from.
    virtual std::vector<vesk::Item> matchGraph(const Graph& graph) const;
    // A deep copy that the caller owns.
    virtual IExpression* clone() const = 0;
    virtual ExpressionType getType() const;

protected:
    // For the leaf nodes' clones only.
    IExpression(const IExpression&) = default;

private:
    ExpressionType type;
};

} // namespace vesk::qrv
