/*
 * Holds one property name with the list of values accepted for it, both copied; nothing here
 * checks them, so an empty list is taken too.
 */
#include <vesk/qrv/ExpressionConstraint.hpp>

namespace vesk::qrv {

ExpressionConstraint::ExpressionConstraint(const std::u16string& propertyName,
                                           const std::vector<std::u16string>& accepted)
    : name(propertyName), values(accepted) {}

ExpressionConstraint::~ExpressionConstraint() = default;

int ExpressionConstraint::getSharingType() const {
    return 0;
}

std::string ExpressionConstraint::getFullyQualifiedKeloTypeName() const {
    return "vesk.qrv.ExpressionConstraint";
}

} // namespace vesk::qrv
