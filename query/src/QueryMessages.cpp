/*
 * Defines two messages of the query catalogue: one carries a name as its argument, the other
 * carries none.
 */
#include <vesk/query/Messages.hpp>

#include <utility>

namespace vesk::query {

InvalidNamedQueryName::InvalidNamedQueryName(std::u16string name)
    : BaseMsgID(kCatalog, "InvalidNamedQueryName", 1) {
    args[0] = std::move(name);
}

LockedNonExpressionQuery::LockedNonExpressionQuery() : BaseMsgID(kCatalog, "LockedNonExpressionQuery", 0) {}

} // namespace vesk::query
