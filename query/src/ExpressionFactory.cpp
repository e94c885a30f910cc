/*
 * Supplies the factory's defaulted constructor and destructor, a constant sharing type of 0 and
 * its fixed type name text.
 */
#include <vesk/qrv/ExpressionFactory.hpp>

namespace vesk::qrv {

ExpressionFactory::ExpressionFactory() = default;

ExpressionFactory::~ExpressionFactory() = default;

int ExpressionFactory::getSharingType() const {
    return 0;
}

std::string ExpressionFactory::getFullyQualifiedKeloTypeName() const {
    return "vesk.qrv.ExpressionFactory";
}

} // namespace vesk::qrv
