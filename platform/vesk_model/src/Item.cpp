/*
 * Implements what items share: an indexed id and type, named text properties, and ordered
 * collections of relationships and shared properties. The relationships carry the list hooks
 * themselves, so a collection links existing elements. Before a relationship list is changed, the
 * matching inverse is resolved so that what the store holds of it takes part. Destruction empties
 * the collections and tells each linked element to let go of the item.
 */
#include "Hooks.hpp"

#include <vesk/Item.hpp>
#include <vesk/SharedProperty.hpp>

#include <algorithm>
#include <unordered_set>

namespace vesk {

namespace {
// A relationship sits in two lists at once, one at each end, so each list needs a hook of its own.
detail::Hook<RelationshipImpl>& outgoingHook(RelationshipImpl& r) {
    return r.outgoingHook;
}
detail::Hook<RelationshipImpl>& incomingHook(RelationshipImpl& r) {
    return r.incomingHook;
}

const rk::ixo::meta::Property& namedPropertiesProperty() {
    static const auto p = detail::property(Item::metaClass(), u"NamedProperties");
    return p;
}

} // namespace

std::vector<Relationship> RelationshipCollection::toVector() const {
    std::vector<Relationship> out;
    out.reserve(list_.size());
    for (RelationshipImpl* r : list_.nodes())
        out.emplace_back(r);
    return out;
}

ItemImpl::ItemImpl(const rk::ixo::meta::MetaClass& mc)
    : CustomDataHolderImpl(mc), outgoing_(&outgoingHook), incoming_(&incomingHook) {}

void ItemImpl::setId(const Uuid& id) {
    beginIndexedChange(Item::id());
    id_ = id;
    endIndexedChange(Item::id());
}

void ItemImpl::setType(const std::string& type) {
    beginIndexedChange(Item::type());
    type_ = type;
    endIndexedChange(Item::type());
}

void ItemImpl::addOutgoingRelationship(const Relationship& r) {
    // The source must already be this item, so callers set that end first; null or foreign
    // relationships are ignored.
    if (r && r.get()->getSourceItem().get() == this) {
        resolveInverse(kOutgoing);
        outgoing_.list().push_back(*r.get());
    }
}

void ItemImpl::addIncomingRelationship(const Relationship& r) {
    if (r && r.get()->getDestinationItem().get() == this) {
        resolveInverse(kIncoming);
        incoming_.list().push_back(*r.get());
    }
}

// Moves the named members to the back one by one, then the rest. Members A, B, C, D with the order
// C, A become C, A, B, D. Null handles and non-members are skipped, and a member named twice takes
// its later place.
void ItemImpl::order(detail::IntrusiveList<RelationshipImpl>& list, const std::vector<Relationship>& order,
                     bool outgoing) {
    // A copy of the sequence, because the moves below change the list.
    const std::vector<RelationshipImpl*> before = list.nodes();
    std::unordered_set<const RelationshipImpl*> named;
    for (const Relationship& r : order) {
        if (r && list.contains(*r.get())) {
            list.moveToBack(*r.get());
            named.insert(r.get());
        }
    }
    // The others follow the named ones, in the order they had.
    for (RelationshipImpl* r : before)
        if (named.count(r) == 0)
            list.moveToBack(*r);
    // All members are told, even those that end where they began.
    for (RelationshipImpl* r : before)
        r->orderChanged(outgoing);
}

void ItemImpl::orderOutgoingRelationships(const std::vector<Relationship>& relationships) {
    resolveInverse(kOutgoing);
    order(outgoing_.list(), relationships, true);
}

void ItemImpl::orderIncomingRelationships(const std::vector<Relationship>& relationships) {
    resolveInverse(kIncoming);
    order(incoming_.list(), relationships, false);
}

SharedProperty ItemImpl::findSharedProperty(const std::string& name, const std::u16string& value) const {
    const SharedData& data = sharedData();
    auto it = data.find(name);
    if (it == data.end())
        return SharedProperty();
    // One name can have several values, so its entries are searched for an exact match.
    for (SharedPropertyImpl* p : it->second)
        if (p->getValue() == value)
            return SharedProperty(p);
    return SharedProperty();
}

std::vector<SharedProperty> ItemImpl::getSharedProperties() const {
    std::vector<SharedProperty> out;
    for (const auto& [name, properties] : sharedData())
        for (SharedPropertyImpl* p : properties)
            out.emplace_back(p);
    return out;
}

std::u16string ItemImpl::getPropertyValue(const std::u16string& name) const {
    const rk::ixo::TextMap& properties = namedProperties_.get();
    auto it = properties.find(name);
    // An absent name and an empty value look the same to the caller.
    return it == properties.end() ? std::u16string() : it->second;
}

void ItemImpl::setPropertyValue(const std::u16string& name, const std::u16string& value) {
    namedProperties_.edit()[name] = value;
    changed(namedPropertiesProperty());
}

void ItemImpl::replaceNamedProperties(rk::ixo::TextMap properties) {
    namedProperties_.assign(std::move(properties));
    changed(namedPropertiesProperty());
}

void ItemImpl::onDestroy() {
    // What the store holds of the item's collections goes with it too.
    resolveCollections();
    // Relationships that still end here lose that end; they stay in the model.
    while (RelationshipImpl* r = outgoing_.list().front()) {
        // Unlinking first lets front() advance, so the loop ends.
        outgoing_.list().erase(*r);
        r->loseSource();
    }
    while (RelationshipImpl* r = incoming_.list().front()) {
        incoming_.list().erase(*r);
        r->loseDestination();
    }
    // The map is taken out whole, so forgetItem cannot alter what is being walked.
    auto linked = sharedData_.take();
    for (auto& [name, properties] : linked)
        for (SharedPropertyImpl* p : properties)
            p->forgetItem(*this);
}

} // namespace vesk
