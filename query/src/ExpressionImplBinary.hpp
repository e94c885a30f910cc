#pragma once

#include <vesk/qrv/IExpression.hpp>

#include <memory>

namespace vesk::qrv {

// Conjunction and disjunction: own clones of both operands; the right one is asked only when the
// left one does not decide.
class ExpressionImplBinary : public IExpression {
public:
    ExpressionImplBinary(ExpressionType type, const IExpression& left, const IExpression& right);
    ~ExpressionImplBinary() override;

    bool matchElement(const rk::ixo::ModelElement& element) const override;
    IExpression* clone() const override;

private:
    std::unique_ptr<IExpression> left;
    std::unique_ptr<IExpression> right;
};

} // namespace vesk::qrv
