/*
 * Inverts the answer of one owned operand.
 */
#include "ExpressionImplUnary.hpp"

namespace vesk::qrv {

ExpressionImplUnary::ExpressionImplUnary(ExpressionType kind, const IExpression& inner)
    : IExpression(kind), operand(inner.clone()) {}

ExpressionImplUnary::~ExpressionImplUnary() = default;

bool ExpressionImplUnary::matchElement(const rk::ixo::ModelElement& element) const {
    // The kind is tested before the negation, so a node of another kind gives false, not the
    // operand's inverted answer.
    return getType() == ExpressionType::NOT && !operand->matchElement(element);
}

IExpression* ExpressionImplUnary::clone() const {
    return new ExpressionImplUnary(getType(), *operand);
}

} // namespace vesk::qrv
