/*
 * Ties two items to the relationship between them and tells whether the left one is its source.
 * The answer is recorded when the connection is made, yet a live relationship is asked afresh. The
 * record serves once the relationship is no longer live.
 */
#include <vesk/qrv/Connection.hpp>

#include <vesk/Item.hpp>
#include <vesk/Relationship.hpp>

#include <utility>

namespace vesk::qrv {
namespace {

bool sourceIs(const vesk::Relationship& relationship, const vesk::Item& item) {
    // Compared by address, so an equal but distinct item is not the source.
    return relationship && relationship->getSourceItem().get() == item.get();
}

// For the constructor that cannot throw: an end that cannot be read tells nothing.
bool sourceIsOrFalse(const vesk::Relationship& relationship, const vesk::Item& item) noexcept {
    try {
        return sourceIs(relationship, item);
    } catch (...) {
        return false;
    }
}

} // namespace

Connection::Connection(const vesk::Item& left, const vesk::Relationship& via, const vesk::Item& right)
    : leftItem(left), relationship(via), rightItem(right), leftWasSource(sourceIs(via, left)) {}

// The parameters are already moved from when the direction is read, so it is read through the
// members, which have to be declared before leftWasSource.
Connection::Connection(vesk::Item&& left, vesk::Relationship&& via, vesk::Item&& right) noexcept
    : leftItem(std::move(left)), relationship(std::move(via)), rightItem(std::move(right)),
      leftWasSource(sourceIsOrFalse(relationship, leftItem)) {}

// Takes the caller's word for the direction, as the relationship may be gone by now.
Connection::Connection(vesk::Item&& left, vesk::Relationship&& via, vesk::Item&& right,
                       bool leftIsSource) noexcept
    : leftItem(std::move(left)), relationship(std::move(via)), rightItem(std::move(right)),
      leftWasSource(leftIsSource) {}

int Connection::getSharingType() const {
    return 0;
}

std::string Connection::getFullyQualifiedKeloTypeName() const {
    return "vesk.qrv.Connection";
}

bool Connection::isLeftItemSource() const {
    if (relationship && !relationship.get()->isLive())
        return leftWasSource;
    return sourceIs(relationship, leftItem);
}

} // namespace vesk::qrv
