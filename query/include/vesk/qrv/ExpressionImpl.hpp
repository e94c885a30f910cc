#pragma once

#include <vesk/qrv/IExpression.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <rk/ixo/Model.hpp>

#include <vector>

namespace vesk::qrv {

// The kinds without anything of their own: none, any, the six classes and the four relationship
// types.
class ExpressionImpl : public IExpression {
public:
    explicit ExpressionImpl(ExpressionType type);
    ~ExpressionImpl() override;

    bool matchElement(const rk::ixo::ModelElement& element) const override;
    std::vector<vesk::Item> matchGraph(const Graph& graph) const override;
    IExpression* clone() const override;

    // What a kind without constraints accepts; the constrained and typed nodes test their class
    // with it too.
    static bool matchesKind(ExpressionType type, const rk::ixo::ModelElement& element);
    // Hands the collection of a kind's class to `use` (every item for ANY and ITEM) and gives its
    // answer; kinds whose elements never start give nothing.
    template <class F>
    static std::vector<vesk::Item> withCollection(ExpressionType type, const rk::ixo::Model& model, F&& use) {
        switch (type) {
        case ExpressionType::ANY:
        case ExpressionType::ITEM:
            return use(collectAllItems(model));
        case ExpressionType::ARTIFACT:
            return use(collectAllArtifacts(model));
        case ExpressionType::TASK_EVIDENCE:
            return use(collectAllTaskEvidences(model));
        case ExpressionType::SLOT:
            return use(collectAllSlots(model));
        default:
            return {};
        }
    }

private:
    ExpressionImpl(const ExpressionImpl&) = default;
};

} // namespace vesk::qrv
