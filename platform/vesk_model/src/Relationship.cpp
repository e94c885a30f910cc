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

void RelationshipImpl::setSourceItem(const Item& item) {
    if (source_.get() != item.get()) {
        if (ItemImpl* old = source_.get())
            old->outgoing_.list().erase(*this);
        source_ = item;
        changed(sourceProperty());
    }
    if (ItemImpl* now = source_.get()) {
        now->resolveCollections();
        now->outgoing_.list().push_back(*this);
    }
}

void RelationshipImpl::setDestinationItem(const Item& item) {
    if (destination_.get() != item.get()) {
        if (ItemImpl* old = destination_.get())
            old->incoming_.list().erase(*this);
        destination_ = item;
        changed(destinationProperty());
    }
    if (ItemImpl* now = destination_.get()) {
        now->resolveCollections();
        now->incoming_.list().push_back(*this);
    }
}

Slot RelationshipImpl::getSlot() const {
    return handle_cast<Slot>(slot_);
}

void RelationshipImpl::setSlot(const Slot& slot) {
    slot_ = slot;
    changed(slotProperty());
}

bool RelationshipImpl::getIsConnected() const {
    const ItemImpl* open = destinationIsOwner ? source_.get() : destination_.get();
    return !(slot_ && open == slot_.get());
}

void RelationshipImpl::onDestroy() {
    if (ItemImpl* s = source_.get())
        s->outgoing_.list().erase(*this);
    if (ItemImpl* d = destination_.get())
        d->incoming_.list().erase(*this);
    source_.reset();
    destination_.reset();
    slot_.reset();
}

Relationship Relationship::Builder::create() {
    Relationship r = detail::createIn<Relationship>(model_, "relationship", [&](RelationshipImpl& e) {
        e.type_ = type_;
        e.destinationIsOwner = destinationIsOwner_;
        e.source_ = source_;
        e.destination_ = destination_;
    });
    if (ItemImpl* s = source_.get())
        s->addOutgoingRelationship(r);
    if (ItemImpl* d = destination_.get())
        d->addIncomingRelationship(r);
    return r;
}

} // namespace vesk
