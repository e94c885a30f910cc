#pragma once

#include <vesk/qrv/IExpression.hpp>

#include <memory>

namespace vesk::qrv {

// Negation: owns a clone of its operand.
class ExpressionImplUnary : public IExpression {
public:
    ExpressionImplUnary(ExpressionType type, const IExpression& operand);
    ~ExpressionImplUnary() override;

    bool matchElement(const rk::ixo::ModelElement& element) const override;
    IExpression* clone() const override;

private:
    std::unique_ptr<IExpression> operand;
};

} // namespace vesk::qrv
