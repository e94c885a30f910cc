#pragma once

#include <vesk/qrv/IExpression.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/ArtifactModel.hpp>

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
    // Calls `use` with a null handle of the class a plain kind names (an item for ANY and ITEM) and
    // gives its answer; kinds whose elements never start give nothing.
    template <class F> static std::vector<vesk::Item> forClassOf(ExpressionType type, F&& use) {
        switch (type) {
        case ExpressionType::ANY:
        case ExpressionType::ITEM:
            return use(vesk::Item());
        case ExpressionType::ARTIFACT:
            return use(vesk::Artifact());
        case ExpressionType::TASK_EVIDENCE:
            return use(vesk::TaskEvidence());
        case ExpressionType::SLOT:
            return use(vesk::Slot());
        default:
            return {};
        }
    }

private:
    ExpressionImpl(const ExpressionImpl&) = default;
};

} // namespace vesk::qrv
