// Relationships of a graph. Ends and relationships of another model are found again here by id
// (a relationship by its ends and type), never taken over. A relationship is unresolved while its
// non-owning end is a slot: connecting moves that end to an artifact, disconnecting back to the
// relationship's slot. Removing a CONTAINS relationship removes what it contained; removing the
// last DERIVES relationship of a task evidence removes the task evidence.
#include "RelationshipRules.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/ArtifactModel.hpp>

#include <rk/ixo/query/Query.hpp>

namespace vesk::qrv {
namespace {

using corvel::core::except::throwMessage;
using vesk::RelationshipType;

// Thrown whatever DebugMode says, unlike the rules in checkRelationshipRules, which are consulted
// only while it is on.
[[noreturn]] void sameEnds() {
    throwMessage(qrvmsg::RuleViolation("RELATIONSHIP_1"));
}

// Walks every relationship of the model and keeps the open ones that the predicate accepts, so the
// cost grows with all relationships, not with the number returned. A null handle ends the walk.
template <class Keep> std::vector<vesk::Relationship> unresolved(const rk::ixo::Model& model, Keep keep) {
    std::vector<vesk::Relationship> out;
    auto all = rk::ixo::query::Query<vesk::Relationship>(model).results();
    for (vesk::Relationship r = all.next(); r; r = all.next())
        if (!r->getIsConnected() && keep(r))
            out.push_back(r);
    return out;
}

} // namespace

// Null comes back both for a null argument and for a foreign item with no counterpart here;
// callers turn it into their own error. The lookup by id covers artifacts and task evidences only,
// so a slot is returned only if it is already in this graph.
vesk::Item Graph::resolveEnd(const vesk::Item& item) const {
    if (!item)
        return vesk::Item();
    if (belongsToGraph(item))
        return item;
    return getById<vesk::Item>(item->getId());
}

vesk::Relationship Graph::resolveRelationship(const vesk::Relationship& relationship) const {
    if (!relationship)
        return vesk::Relationship();
    if (belongsToGraph(relationship))
        return relationship;
    return getRelationship(relationship->getSourceItem(), relationship->getType(),
                           relationship->getDestinationItem());
}

vesk::Relationship Graph::addRelationship(const vesk::Item& source, const RelationshipType& type,
                                          const vesk::Item& destination, bool destinationIsOwner) {
    const vesk::Item s = resolveEnd(source);
    const vesk::Item d = resolveEnd(destination);
    if (!s)
        throwMessage(qrvmsg::InvalidElement("Source Item"));
    if (!d)
        throwMessage(qrvmsg::InvalidElement("Destination Item"));
    // Compared after resolving, so that a foreign handle and this graph's own handle for the same
    // item count as one.
    if (s == d)
        sameEnds();
    if (DebugMode)
        checkRelationshipRules(s, type, d);
    vesk::Relationship r = vesk::Relationship::Builder(model)
                               .doSetType(type)
                               .doSetSourceItem(s)
                               .doSetDestinationItem(d)
                               .doSetDestinationIsOwner(destinationIsOwner)
                               .create();
    // Both ends have to list the relationship: getRelationship searches the source's outgoing
    // list, and removing an item works through its incoming and outgoing lists.
    s->addOutgoingRelationship(r);
    d->addIncomingRelationship(r);
    return r;
}

vesk::Relationship Graph::addRelationshipByUuid(const boost::uuids::uuid& sourceUuid,
                                                const RelationshipType& type,
                                                const boost::uuids::uuid& destinationUuid,
                                                bool destinationIsOwner) {
    // A null item from either lookup is reported by addRelationship as an invalid source or
    // destination.
    return addRelationship(findItemByUuid(model, sourceUuid), type, findItemByUuid(model, destinationUuid),
                           destinationIsOwner);
}

vesk::Relationship Graph::getRelationship(const vesk::Item& source, const RelationshipType& type,
                                          const vesk::Item& destination) const {
    // The source must be this graph's own item, because its list is searched. The destination is
    // compared by id alone and may therefore belong to another model.
    const vesk::Item s = resolveEnd(source);
    if (!s || !destination)
        return vesk::Relationship();
    const boost::uuids::uuid id = destination->getId();
    for (const vesk::Relationship& r : s->getOutgoingRelationships()) {
        // A relationship without a destination is passed over rather than dereferenced.
        const vesk::Item d = r->getDestinationItem();
        if (d && d->getId() == id && r->getType() == type)
            return r;
    }
    return vesk::Relationship();
}

void Graph::connectRelationship(const vesk::Relationship& relationship, const vesk::Artifact& item) {
    const vesk::Item owner = resolveEnd(item);
    const vesk::Relationship r = resolveRelationship(relationship);
    if (!owner)
        throwMessage(qrvmsg::InvalidElement("New Owning Item"));
    if (!r)
        throwMessage(qrvmsg::InvalidElement("Relationship"));
    if (r->getIsConnected())
        throwMessage(qrvmsg::AlreadyConnected());
    // The owning end stays and the other one is replaced. When the destination is the owner, the
    // given artifact becomes the source; otherwise it becomes the destination.
    const bool destinationIsOwner = r->destinationIsOwner;
    const vesk::Item fixed = destinationIsOwner ? r->getDestinationItem() : r->getSourceItem();
    if (owner == fixed)
        sameEnds();
    if (DebugMode) {
        // The rule check takes the source first, so the two items swap places depending on which
        // end is being filled.
        if (destinationIsOwner)
            checkRelationshipRules(owner, r->getType(), fixed);
        else
            checkRelationshipRules(fixed, r->getType(), owner);
    }
    if (destinationIsOwner)
        r->setSourceItem(owner);
    else
        r->setDestinationItem(owner);
}

void Graph::disconnectRelationship(const vesk::Relationship& relationship, bool keepHandlingArtifact) {
    const vesk::Relationship r = resolveRelationship(relationship);
    if (!r)
        throwMessage(qrvmsg::InvalidElement("Relationship"));
    // An open relationship is already in the wanted state and returns quietly; a connected one
    // without a slot throws, since its end would have nowhere to go.
    if (!r->getIsConnected())
        return;
    const vesk::Slot slot = r->getSlot();
    if (!slot)
        throwMessage(qrvmsg::DisconnectNoSlot());
    // One commit of the store: a writer killed halfway leaves no open end whose slot still names
    // the artifact it was connected to.
    rk::ixo::Transaction transaction = model->beginTransaction(false);
    if (r->destinationIsOwner)
        r->setSourceItem(slot);
    else
        r->setDestinationItem(slot);
    // With keepHandlingArtifact the slot still names its artifact after the end has moved back.
    // The removal cascade passes false, because there the artifact itself is going away.
    if (!keepHandlingArtifact)
        slot->setHandlingArtifact(vesk::Artifact());
    transaction.commit();
}

std::uint64_t Graph::getNumberOfUnresolvedRelationships() const {
    // Collects the full list just to count it, so a caller needing both should take the list and
    // its size.
    return unresolved(model, [](const vesk::Relationship&) { return true; }).size();
}

std::vector<vesk::Relationship> Graph::getAllUnresolvedRelationships() const {
    return unresolved(model, [](const vesk::Relationship&) { return true; });
}

std::vector<vesk::Relationship> Graph::getAllUnresolvedRelationships(const RelationshipType& type) const {
    return unresolved(model, [&](const vesk::Relationship& r) { return r->getType() == type; });
}

} // namespace vesk::qrv
