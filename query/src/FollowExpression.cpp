#include <vesk/qrv/FollowExpression.hpp>
#include <vesk/qrv/IExpression.hpp>

#include <stdexcept>

namespace vesk::qrv {
namespace {

std::unique_ptr<IExpression> cloneOf(const std::unique_ptr<IExpression>& e, const char* role) {
    if (!e)
        throw std::invalid_argument(std::string("a follow step needs ") + role);
    return std::unique_ptr<IExpression>(e->clone());
}

} // namespace

FollowExpression::FollowExpression(const std::unique_ptr<IExpression>& thisExpression,
                                   const std::unique_ptr<IExpression>& relationshipExpression,
                                   const std::unique_ptr<IExpression>& nextExpression) {
    // All three are checked before anything is cloned.
    if (!thisExpression || !relationshipExpression || !nextExpression)
        throw std::invalid_argument("a follow step needs three expressions");
    this->thisExpression = cloneOf(thisExpression, "an expression for the item");
    this->relationshipExpression = cloneOf(relationshipExpression, "an expression for the relationship");
    this->nextExpression = cloneOf(nextExpression, "an expression for the next item");
}

FollowExpression::FollowExpression(FollowExpression&&) noexcept = default;
FollowExpression& FollowExpression::operator=(FollowExpression&&) noexcept = default;

FollowExpression::~FollowExpression() {
    // Next, relationship, this.
    nextExpression.reset();
    relationshipExpression.reset();
    thisExpression.reset();
}

} // namespace vesk::qrv
