#include <vesk/qrv/Connection.hpp>

#include <vesk/Item.hpp>
#include <vesk/Relationship.hpp>

#include <utility>

namespace vesk::qrv {

Connection::Connection(const vesk::Item& left, const vesk::Relationship& via, const vesk::Item& right)
    : leftItem(left), relationship(via), rightItem(right) {}

Connection::Connection(vesk::Item&& left, vesk::Relationship&& via, vesk::Item&& right) noexcept
    : leftItem(std::move(left)), relationship(std::move(via)), rightItem(std::move(right)) {}

int Connection::getSharingType() const {
    return 0;
}

std::string Connection::getFullyQualifiedKeloTypeName() const {
    return "vesk.qrv.Connection";
}

bool Connection::isLeftItemSource() const {
    return relationship && relationship->getSourceItem().get() == leftItem.get();
}

} // namespace vesk::qrv
