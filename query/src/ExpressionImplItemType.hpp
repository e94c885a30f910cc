#pragma once

#include <vesk/qrv/IExpression.hpp>

#include <string>
#include <vector>

namespace vesk::qrv {

// Items of one class whose type text equals `type`, and with a `parentType` (artifacts only) whose
// parent artifact carries that type as well. Texts compare byte for byte.
class ExpressionImplItemType : public IExpression {
public:
    ExpressionImplItemType(ExpressionType kind, const std::string& type, const std::string& parentType);
    ~ExpressionImplItemType() override;

    bool matchElement(const rk::ixo::ModelElement& element) const override;
    // From the model's type index, not from a walk over every item.
    std::vector<vesk::Item> matchGraph(const Graph& graph) const override;
    IExpression* clone() const override;

private:
    ExpressionImplItemType(const ExpressionImplItemType&) = default;

    // True without a parent type.
    bool parentMatches(const rk::ixo::ModelElement& element) const;
    template <class T> std::vector<vesk::Item> collectOfType(const Graph& graph) const;

    std::string type;
    std::string parentType;
};

} // namespace vesk::qrv
