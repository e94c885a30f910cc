/*
 * Joins a source item to a destination item, and keeps itself in the outgoing list of the first
 * and the incoming list of the second. Setting an end leaves the old item's list, stores the new
 * handle and joins the new list, while onDestroy() leaves both lists. loseSource() and
 * loseDestination() clear the handle only. An optional slot, together with the ownership flag,
 * decides whether the relationship counts as connected.
 */
#include "Hooks.hpp"

#include <vesk/Item.hpp>
#include <vesk/Relationship.hpp>
#include <vesk/Slot.hpp>

namespace vesk {

namespace {
#define VESK_RELATIONSHIP_PROPERTY(fn, name)                                                                 \
    const rk::ixo::meta::Property& fn() {                                                                    \
        static const auto p = detail::property(Relationship::metaClass(), name);                             \
        return p;                                                                                            \
    }
VESK_RELATIONSHIP_PROPERTY(typeProperty, u"RelationshipType")
VESK_RELATIONSHIP_PROPERTY(sourceProperty, u"SourceItem")
VESK_RELATIONSHIP_PROPERTY(destinationProperty, u"DestinationItem")
VESK_RELATIONSHIP_PROPERTY(slotProperty, u"Slot")
VESK_RELATIONSHIP_PROPERTY(ownerProperty, u"DestinationIsOwner")
VESK_RELATIONSHIP_PROPERTY(sourceOrderProperty, u"SourceOrder")
VESK_RELATIONSHIP_PROPERTY(destinationOrderProperty, u"DestinationOrder")
#undef VESK_RELATIONSHIP_PROPERTY
} // namespace

void RelationshipImpl::setType(RelationshipType type) {
    type_ = type;
    changed(typeProperty());
}

void RelationshipImpl::setDestinationIsOwner(bool flag) {
    destinationIsOwner = flag;
    changed(ownerProperty());
}

Item RelationshipImpl::getSourceItem() const {
    return detail::loaded(source_);
}

Item RelationshipImpl::getDestinationItem() const {
    return detail::loaded(destination_);
}

// The new end's stored members come first, then this relationship at the back.
void RelationshipImpl::setSourceItem(const Item& item) {
    // Ends are compared by identity. Setting the same item again skips the erase and the property
    // report but still runs the join below.
    const bool changes = source_.get() != item.get();
    if (changes) {
        // The old list is reachable only through source_, so the erase has to come before the
        // assignment.
        if (ItemImpl* old = source_.get())
            old->outgoing_.list().erase(*this);
        source_ = item;
    }
    // A null item ends here: the relationship has left its old list, joins none, and the change is
    // still reported.
    if (ItemImpl* now = source_.get()) {
        now->resolveInverse(ItemImpl::kOutgoing);
        now->outgoing_.list().push_back(*this);
    }
    if (changes)
        changed(sourceProperty());
}

void RelationshipImpl::setDestinationItem(const Item& item) {
    // Mirrors setSourceItem(), with the incoming list in place of the outgoing one.
    const bool changes = destination_.get() != item.get();
    if (changes) {
        if (ItemImpl* old = destination_.get())
            old->incoming_.list().erase(*this);
        destination_ = item;
    }
    if (ItemImpl* now = destination_.get()) {
        now->resolveInverse(ItemImpl::kIncoming);
        now->incoming_.list().push_back(*this);
    }
    if (changes)
        changed(destinationProperty());
}

// With a source set, its list does the reordering, since position and key must agree. Without one
// there is no list to keep in order, so the key is just stored in the hook, and this branch
// reports nothing.
void RelationshipImpl::setSourceOrder(std::uint64_t order) {
    if (ItemImpl* s = source_.get())
        s->outgoing_.list().reorder(*this, order);
    else
        outgoingHook.order = order;
}

void RelationshipImpl::setDestinationOrder(std::uint64_t order) {
    if (ItemImpl* d = destination_.get())
        d->incoming_.list().reorder(*this, order);
    else
        incomingHook.order = order;
}

// Unlike setSourceItem() with a null item, this does not erase the relationship from the item's
// outgoing list; that list is left to the caller.
void RelationshipImpl::loseSource() {
    source_.reset();
    changed(sourceProperty());
}

void RelationshipImpl::loseDestination() {
    destination_.reset();
    changed(destinationProperty());
}

// True reports SourceOrder, the key within the source's outgoing list; false reports
// DestinationOrder.
void RelationshipImpl::orderChanged(bool outgoing) {
    changed(outgoing ? sourceOrderProperty() : destinationOrderProperty());
}

Slot RelationshipImpl::getSlot() const {
    return handle_cast<Slot>(detail::loaded(slot_));
}

void RelationshipImpl::setSlot(const Slot& slot) {
    slot_ = slot;
    changed(slotProperty());
}

// Looks at the end opposite the owner and answers false only when that end is the slot itself.
// With destinationIsOwner false and slot S, a destination of S gives false and a destination of
// some other item gives true. Without a slot the answer is true.
bool RelationshipImpl::getIsConnected() const {
    const ItemImpl* open = destinationIsOwner ? source_.get() : destination_.get();
    return !(slot_ && open == slot_.get());
}

void RelationshipImpl::onDestroy() {
    // Both lists are left before the handles are reset, because the handles are the way to reach
    // them.
    if (ItemImpl* s = source_.get())
        s->outgoing_.list().erase(*this);
    if (ItemImpl* d = destination_.get())
        d->incoming_.list().erase(*this);
    source_.reset();
    destination_.reset();
    slot_.reset();
}

Relationship Relationship::Builder::create() {
    // Joining the ends' collections inside the initialiser gives the relationship its order keys
    // before the store hears of it.
    return detail::createIn<Relationship>(model_, "relationship", [&](RelationshipImpl& e) {
        // Type and flag are plain field writes, but the ends need their setters to join the lists.
        // The slot is not set here.
        e.type_ = type_;
        e.destinationIsOwner = destinationIsOwner_;
        e.setSourceItem(source_);
        e.setDestinationItem(destination_);
    });
}

} // namespace vesk
