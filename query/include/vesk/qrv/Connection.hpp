#pragma once

#include <vesk/qrv/Export.hpp>

#include <vesk/Handles.hpp>

#include <kelo/factory/StdShareable.hpp>

namespace vesk::qrv {

class QueryResult;

// One edge of a traversal: the item the walk came from, the relationship, the item at its other
// end.
class VESK_QRV_EXPORT Connection : public kelo::factory::full::StdShareable {
public:
    Connection() = default;
    Connection(const vesk::Item& left, const vesk::Relationship& relationship, const vesk::Item& right);
    // Takes the three references over.
    Connection(vesk::Item&& left, vesk::Relationship&& relationship, vesk::Item&& right) noexcept;

    int getSharingType() const override;
    std::string getFullyQualifiedKeloTypeName() const override;

    const vesk::Item& getLeftItem() const { return leftItem; }
    const vesk::Relationship& getRelationship() const { return relationship; }
    const vesk::Item& getRightItem() const { return rightItem; }
    // Whether the left item is the relationship's source, by identity; false without a relationship.
    // Once the relationship is gone (removed, or its model with it) it has no ends to ask, and the
    // answer it gave when the connection was made stands.
    bool isLeftItemSource() const;
    const vesk::Item& getSourceItem() const { return isLeftItemSource() ? leftItem : rightItem; }
    const vesk::Item& getDestinationItem() const { return isLeftItemSource() ? rightItem : leftItem; }

private:
    friend class QueryResult;
    // For a result that knew the direction when the walk took the relationship.
    Connection(vesk::Item&& left, vesk::Relationship&& relationship, vesk::Item&& right,
               bool leftIsSource) noexcept;
    // For a result whose own lists hold the references of its connections' ends: lets go of the
    // three without giving them back.
    void detachEnds() noexcept {
        (void)leftItem.detach();
        (void)relationship.detach();
        (void)rightItem.detach();
    }

    vesk::Item leftItem;
    vesk::Relationship relationship;
    vesk::Item rightItem;
    bool leftWasSource = false;
};

} // namespace vesk::qrv
