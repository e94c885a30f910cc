#pragma once

#include <vesk/qrv/Export.hpp>

#include <memory>

namespace vesk::qrv {

class IExpression;

// One step a traversal may take: tested on the item it stands on, on a relationship of that item
// and on the item at the relationship's other end. Owns clones of the three; moves, never copies.
class VESK_QRV_EXPORT FollowExpression {
public:
    // Each must hold an expression: std::invalid_argument otherwise.
    FollowExpression(const std::unique_ptr<IExpression>& thisExpression,
                     const std::unique_ptr<IExpression>& relationshipExpression,
                     const std::unique_ptr<IExpression>& nextExpression);
    FollowExpression(FollowExpression&&) noexcept;
    FollowExpression& operator=(FollowExpression&&) noexcept;
    ~FollowExpression();

    const std::unique_ptr<IExpression>& getThisExpression() const { return thisExpression; }
    const std::unique_ptr<IExpression>& getRelationshipExpression() const { return relationshipExpression; }
    const std::unique_ptr<IExpression>& getNextExpression() const { return nextExpression; }

private:
    std::unique_ptr<IExpression> thisExpression;
    std::unique_ptr<IExpression> relationshipExpression;
    std::unique_ptr<IExpression> nextExpression;
};

} // namespace vesk::qrv
