/*
 * Links a named value to any number of items and keeps both sides of the link in step. On this
 * side associations_ holds the items in the order added and associated_ holds the same items for
 * quick lookup; on the other, an item's sharedData_ lists its properties by name. Adding,
 * removing, renaming and destroying all update the item's side through linkToItem() and
 * unlinkFromItem(), so name_ must match the key the property is filed under.
 */
#include "Hooks.hpp"

#include <vesk/Item.hpp>
#include <vesk/SharedProperty.hpp>

#include <algorithm>

namespace vesk {

namespace {
#define VESK_SHARED_PROPERTY(fn, name)                                                                       \
    const rk::ixo::meta::Property& fn() {                                                                    \
        static const auto p = detail::property(SharedProperty::metaClass(), name);                           \
        return p;                                                                                            \
    }
VESK_SHARED_PROPERTY(nameProperty, u"Name")
VESK_SHARED_PROPERTY(valueProperty, u"Value")
VESK_SHARED_PROPERTY(associationsProperty, u"Associations")
#undef VESK_SHARED_PROPERTY

// An item's shared properties of one name in model order, which a store gives them back in.
void linkToItem(ItemImpl::SharedData& data, const std::string& name, SharedPropertyImpl* p) {
    auto& v = data[name];
    // The list is already sorted by sequence(), and inserting at the upper bound keeps it so: 4
    // put into 2, 5 gives 2, 4, 5.
    v.insert(std::upper_bound(v.begin(), v.end(), p,
                              [](const SharedPropertyImpl* a, const SharedPropertyImpl* b) {
                                  return a->sequence() < b->sequence();
                              }),
             p);
}

void unlinkFromItem(ItemImpl::SharedData& data, const std::string& name, SharedPropertyImpl* p) {
    auto it = data.find(name);
    if (it == data.end())
        return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
    // An emptied list is dropped, so a name stays in the map only while some property is filed
    // under it.
    if (v.empty())
        data.erase(it);
}
} // namespace

void SharedPropertyImpl::setId(const Uuid& id) {
    // The id is indexed, so the assignment sits between the two calls: the first runs while the
    // old id is in place, the second with the new one.
    beginIndexedChange(SharedProperty::id());
    id_ = id;
    endIndexedChange(SharedProperty::id());
}

void SharedPropertyImpl::setName(const std::string& name) {
    // Moves the entry from the old name to the new one in each associated item. name_ is still the
    // old key here and may only be overwritten after the loop.
    for (const Item& item : associations_) {
        unlinkFromItem(item.get()->sharedData_.edit(), name_, this);
        linkToItem(item.get()->sharedData_.edit(), name, this);
    }
    name_ = name;
    changed(nameProperty());
}

void SharedPropertyImpl::setValue(const std::u16string& value) {
    value_ = value;
    changed(valueProperty());
}

const std::vector<Item>& SharedPropertyImpl::getAssociations() const {
    // Loads the items up front, because callers get a reference to the vector itself and read the
    // handles directly.
    for (const Item& item : associations_)
        detail::loaded(item);
    return associations_;
}

bool SharedPropertyImpl::isAssociated(const Item& item) const {
    return item && associated_.count(item.get()) != 0;
}

void SharedPropertyImpl::addAssociation(const Item& item) {
    // The insert doubles as the duplicate test. A null or already associated item changes nothing
    // and reports nothing.
    if (!item || !associated_.insert(item.get()).second)
        return;
    associations_.push_back(item);
    linkToItem(item.get()->sharedData_.edit(), name_, this);
    changed(associationsProperty());
}

bool SharedPropertyImpl::removeAssociation(const Item& item) {
    if (!isAssociated(item))
        return false;
    unlinkFromItem(item.get()->sharedData_.edit(), name_, this);
    forgetItem(*item.get());
    return true;
}

void SharedPropertyImpl::replaceAssociations(const std::vector<Item>& items) {
    // Walks a copy, since removeAssociation() erases from associations_. Removals and additions
    // are reported one by one: going from A, B to B, C calls changed() four times.
    for (const Item& old : std::vector<Item>(associations_))
        removeAssociation(old);
    for (const Item& item : items)
        addAssociation(item);
}

// Clears this side only; the item's sharedData_ is not touched, which is why removeAssociation()
// unlinks first.
void SharedPropertyImpl::forgetItem(ItemImpl& item) {
    if (associated_.erase(&item) == 0)
        return;
    // The item was in associated_, so it is in the vector too and find_if() cannot return end(),
    // which erase() would not accept.
    associations_.erase(std::find_if(associations_.begin(), associations_.end(),
                                     [&](const Item& i) { return i.get() == &item; }));
    changed(associationsProperty());
}

SharedProperty SharedPropertyImpl::copyInto(const rk::ixo::Model& model) const {
    return detail::copyPlain<SharedProperty>(*this, model);
}

void SharedPropertyImpl::onDestroy() {
    // Items must drop their pointers to this property before the associations that lead to them
    // are cleared.
    for (const Item& item : associations_)
        unlinkFromItem(item.get()->sharedData_.edit(), name_, this);
    associations_.clear();
    associated_.clear();
}

SharedProperty SharedProperty::Builder::create() {
    return detail::createIn<SharedProperty>(model_, "shared property", [&](SharedPropertyImpl& e) {
        e.setId(id_);
        e.setName(name_);
        e.setValue(value_);
    });
}

} // namespace vesk
