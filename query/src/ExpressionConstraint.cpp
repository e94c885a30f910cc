#include <vesk/qrv/ExpressionConstraint.hpp>

namespace vesk::qrv {

ExpressionConstraint::ExpressionConstraint(const std::u16string& name,
                                           const std::vector<std::u16string>& values)
    : name(name), values(values) {}

ExpressionConstraint::~ExpressionConstraint() = default;

int ExpressionConstraint::getSharingType() const {
    return 0;
}

std::string ExpressionConstraint::getFullyQualifiedKeloTypeName() const {
    return "vesk.qrv.ExpressionConstraint";
}

} // namespace vesk::qrv
