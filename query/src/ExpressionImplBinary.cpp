/*
 * Joins two owned operands with AND or OR by asking each one's own matchElement, so nested
 * expressions are evaluated by recursion.
 */
#include "ExpressionImplBinary.hpp"

namespace vesk::qrv {

// Members are built in order, so a failing second clone releases the first.
ExpressionImplBinary::ExpressionImplBinary(ExpressionType kind, const IExpression& first,
                                           const IExpression& second)
    : IExpression(kind), left(first.clone()), right(second.clone()) {}

ExpressionImplBinary::~ExpressionImplBinary() = default;

bool ExpressionImplBinary::matchElement(const rk::ixo::ModelElement& element) const {
    switch (getType()) {
    case ExpressionType::AND:
        return left->matchElement(element) && right->matchElement(element);
    case ExpressionType::OR:
        return left->matchElement(element) || right->matchElement(element);
    // The constructor takes any kind, but a node that is neither AND nor OR matches nothing.
    default:
        return false;
    }
}

// The constructor clones both operands again, so the copy owns its own pair.
IExpression* ExpressionImplBinary::clone() const {
    return new ExpressionImplBinary(getType(), *left, *right);
}

} // namespace vesk::qrv
