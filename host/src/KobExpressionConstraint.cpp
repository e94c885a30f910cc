/*
 * Describes a named constraint with a list of values to the host. Both creators end in the same
 * native constructor, and the getters are bound directly.
 */
#include "ClassDefinition.hpp"
#include "ClassRecords.hpp"

namespace vesk::hx {
namespace {

using vesk::qrv::ExpressionConstraint;

std::shared_ptr<ExpressionConstraint> createExpressionConstraint(const std::u16string& name,
                                                                 const std::vector<std::u16string>& values) {
    return std::shared_ptr<ExpressionConstraint>(new ExpressionConstraint(name, values));
}

// Same as createExpressionConstraint with an empty value list, which spares the host from passing
// one; getValues is then the way to see that no values were given.
std::shared_ptr<ExpressionConstraint> createExpressionConstraintWithName(const std::u16string& name) {
    return std::shared_ptr<ExpressionConstraint>(new ExpressionConstraint(name, {}));
}

} // namespace

void KobExpressionConstraint::defineClass(kelo::KOBClassBuilder& builder) {
    ClassDefinition d(builder, "vesk.qrv.ExpressionConstraint", "ExpressionConstraint");
    d.constructor(&createExpressionConstraint);
    d.constructor(&createExpressionConstraintWithName);
    d.member("getName", &ExpressionConstraint::getName);
    d.member("getValues", &ExpressionConstraint::getValues);
}

} // namespace vesk::hx
