#pragma once

#include <vesk/qrv/ExpressionConstraint.hpp>
#include <vesk/qrv/IExpression.hpp>

#include <rk/ixo/Value.hpp>
#include <rk/ixo/meta/MetaClass.hpp>
#include <rk/ixo/meta/Property.hpp>
#include <rk/ixo/query/Query.hpp>

#include <string>
#include <utility>
#include <vector>

namespace vesk::qrv {

// Elements of the class its kind names that meet constraints on their properties, custom data and
// linked shared properties. Property names are resolved and value texts converted here, once; a
// bad property constraint refuses the node with one of the four property messages.
class ExpressionImplVertex : public IExpression {
public:
    using PropertyConstraint = std::pair<rk::ixo::meta::Property, std::vector<rk::ixo::Value>>;
    using CustomDataConstraint = std::pair<std::u16string, std::vector<std::u16string>>;
    using SharedPropertyConstraint = std::pair<std::string, std::vector<std::u16string>>;

    // Kinds 9 to 14 only; any other throws std::invalid_argument.
    ExpressionImplVertex(ExpressionType type, const std::vector<ExpressionConstraint>& properties,
                         const std::vector<ExpressionConstraint>& customData,
                         const std::vector<ExpressionConstraint>& sharedProperties);
    ~ExpressionImplVertex() override;

    bool matchElement(const rk::ixo::ModelElement& element) const override;
    // Filters the collection of the node's class, or only the part of it that the model's index
    // gives for a constraint on an indexed property with one value; relationships and shared
    // properties give nothing.
    std::vector<vesk::Item> matchGraph(const Graph& graph) const override;
    // Copies the converted constraints: a clone never raises the messages.
    IExpression* clone() const override;

private:
    ExpressionImplVertex(const ExpressionImplVertex&) = default;

    // The first constraint on a name wins; later ones are dropped unchecked.
    void addPropertyConstraint(const rk::ixo::meta::MetaClass& nodeClass,
                               const ExpressionConstraint& constraint);
    void addCustomDataConstraint(const ExpressionConstraint& constraint);
    void addSharedPropertyConstraint(const ExpressionConstraint& constraint);

    // Everything but the class test, and but `met`, a constraint the candidates are known to meet.
    bool matchesConstraints(const rk::ixo::ModelElement& element,
                            const PropertyConstraint* met = nullptr) const;
    template <class T>
    std::vector<vesk::Item> keepConstrained(const rk::ixo::query::Query<T>& candidates,
                                            const PropertyConstraint* met) const;
    template <class T> std::vector<vesk::Item> keepConstrained(const rk::ixo::Model& model) const;
    bool matchesProperties(const rk::ixo::ModelElement& element, const PropertyConstraint* met) const;
    bool matchesCustomData(const rk::ixo::ModelElement& element) const;
    bool matchesSharedProperties(const rk::ixo::ModelElement& element) const;
    // The first constraint on an indexed property with exactly one value, if any.
    const PropertyConstraint* indexedConstraint() const;

    std::vector<PropertyConstraint> propertyConstraints;
    std::vector<CustomDataConstraint> customDataConstraints;
    std::vector<SharedPropertyConstraint> sharedPropertyConstraints;
};

} // namespace vesk::qrv
