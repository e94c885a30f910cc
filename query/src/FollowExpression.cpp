/*
 * Builds one step of a graph walk from an item, a relationship and a next-item expression. The
 * step holds clones of its own, so the caller's expressions stay with the caller and may go away
 * afterwards. Moving a step hands the clones over.
 */
#include <vesk/qrv/FollowExpression.hpp>
#include <vesk/qrv/IExpression.hpp>

#include <stdexcept>

namespace vesk::qrv {
namespace {

// Takes ownership of the raw pointer that clone() returns; the role only serves the exception
// text.
std::unique_ptr<IExpression> cloneOf(const std::unique_ptr<IExpression>& e, const char* role) {
    if (!e)
        throw std::invalid_argument(std::string("a follow step needs ") + role);
    return std::unique_ptr<IExpression>(e->clone());
}

} // namespace

FollowExpression::FollowExpression(const std::unique_ptr<IExpression>& item,
                                   const std::unique_ptr<IExpression>& relationship,
                                   const std::unique_ptr<IExpression>& next) {
    // All three are checked before anything is cloned.
    if (!item || !relationship || !next)
        throw std::invalid_argument("a follow step needs three expressions");
    thisExpression = cloneOf(item, "an expression for the item");
    relationshipExpression = cloneOf(relationship, "an expression for the relationship");
    nextExpression = cloneOf(next, "an expression for the next item");
}

FollowExpression::FollowExpression(FollowExpression&&) noexcept = default;
FollowExpression& FollowExpression::operator=(FollowExpression&&) noexcept = default;

// Explicit resets fix the order, whatever order the members are declared in. On a moved-from step
// the pointers are null and reset() does nothing.
FollowExpression::~FollowExpression() {
    // Next, relationship, this.
    nextExpression.reset();
    relationshipExpression.reset();
    thisExpression.reset();
}

} // namespace vesk::qrv
