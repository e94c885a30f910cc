/*
 * Describes Connection, the triple of a left item, a relationship and a right item, to the host as
 * vesk.qrv.Connection. The two creators stand in for the native constructors, and the getters are
 * bound directly as member pointers.
 */
#include "ClassDefinition.hpp"
#include "ClassRecords.hpp"

namespace vesk::hx {
namespace {

using vesk::qrv::Connection;

std::shared_ptr<Connection> createConnection() {
    return std::shared_ptr<Connection>(new Connection());
}

// The ends are given by position, left then right; which one is the source is a separate question,
// answered by isLeftItemSource.
std::shared_ptr<Connection> createConnectionFromEnds(const vesk::Item& left,
                                                     const vesk::Relationship& relationship,
                                                     const vesk::Item& right) {
    return std::shared_ptr<Connection>(new Connection(left, relationship, right));
}

} // namespace

void KobConnection::defineClass(kelo::KOBClassBuilder& builder) {
    ClassDefinition d(builder, "vesk.qrv.Connection", "Connection");
    d.heterogeneousSuperclass();
    d.constructor(&createConnection);
    // The two creators differ in argument count, none against three.
    d.constructor(&createConnectionFromEnds);
    d.member("isLeftItemSource", &Connection::isLeftItemSource);
    d.member("getLeftItem", &Connection::getLeftItem);
    d.member("getRightItem", &Connection::getRightItem);
    d.member("getRelationship", &Connection::getRelationship);
    d.member("getSourceItem", &Connection::getSourceItem);
    d.member("getDestinationItem", &Connection::getDestinationItem);
}

} // namespace vesk::hx
