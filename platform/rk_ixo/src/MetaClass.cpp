/*
 * Builds the run-time description of classes: their properties, inverse collections, derived
 * classes and factories. A constructor copies what its base has declared so far and enters the new
 * class with all its ancestors, so a base must be constructed and given its properties first.
 * Inverse collections may come later, as they are passed on to existing derived classes. A
 * registry shared by the process finds classes by name.
 */
#include <rk/ixo/meta/MetaClass.hpp>
#include <rk/ixo/meta/Type.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>

namespace rk::ixo::meta {
namespace {

// A model uses this number as the place of the class's extent in a vector.
std::atomic<std::size_t> nextClassIndex{0};

struct Registry {
    std::mutex mutex;
    std::map<std::string, const MetaClass*> byName;
};

// Made on first use, so classes constructed during static initialisation find it ready.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

MetaClass::MetaClass(std::string qualifiedName, std::string hostClassName, const MetaClass* base,
                     Factory factory)
    : name_(std::move(qualifiedName)), hostClassName_(std::move(hostClassName)), base_(base),
      factory_(std::move(factory)), index_(nextClassIndex++) {
    if (base_ != nullptr) {
        allProperties_ = base_->allProperties_;
        indexedProperties_ = base_->indexedProperties_;
        inverses_ = base_->inverses_;
    }
    // Every ancestor is told, not just the direct base: with C under B under A, both A and B list
    // C as derived. A concrete class also counts among its own concrete classes.
    for (MetaClass* c = this; c != nullptr; c = const_cast<MetaClass*>(c->base_)) {
        if (c != this)
            c->derived_.push_back(this);
        if (!isAbstract())
            c->concrete_.push_back(this);
    }
    std::lock_guard lock(registry().mutex);
    registry().byName[name_] = this;
}

Property MetaClass::findProperty(const std::u16string& name) const {
    for (const Property& p : allProperties_)
        if (p.getName() == name)
            return p;
    return Property();
}

Property MetaClass::addProperty(PropertyImpl property, bool indexed) {
    // Derived classes copied the property lists when constructed and would miss a later one.
    if (!derived_.empty())
        throw std::logic_error("rk::ixo: properties are declared before derived classes exist");
    property.owner = this;
    if (indexed) {
        // Slot 0 belongs to the extent, so after two inherited indexed properties the next gets
        // slot 3.
        property.indexSlot = indexedProperties_.size() + 1;
        if (property.indexSlot >= ModelElementImpl::kLinkCount)
            throw std::logic_error("rk::ixo: too many indexed properties");
    }
    own_.push_back(std::move(property));
    // The handle points into own_, whose elements must therefore keep their addresses as it grows.
    Property handle(&own_.back());
    allProperties_.push_back(handle);
    if (indexed)
        indexedProperties_.push_back(handle);
    return handle;
}

void MetaClass::addInverse(const MetaClass& memberClass, const Property& memberProperty,
                           const Property& along) {
    if (!memberProperty || !memberProperty.isKey() ||
        (&memberProperty.getType() != &Type::reference() &&
         &memberProperty.getType() != &Type::referenceList()))
        throw std::logic_error("rk::ixo: an inverse collection goes by a key reference");
    if (along && (!along.isKey() || &along.getType() != &Type::reference()))
        throw std::logic_error("rk::ixo: what comes along with members is a key reference");
    // Models keep one bit per inverse collection in a std::uint8_t, which leaves room for eight.
    if (inverses_.size() >= kMaxInverses)
        throw std::logic_error("rk::ixo: too many inverse collections");
    const InverseCollection inverse{&memberClass, memberProperty, along};
    inverses_.push_back(inverse);
    for (MetaClass* c : derived_)
        c->inverses_.push_back(inverse);
}

ModelElementImpl* MetaClass::instantiate() const {
    if (!factory_)
        throw std::logic_error("rk::ixo: " + name_ + " is abstract");
    return factory_();
}

const ModelElementImpl& MetaClass::prototype() const {
    // If instantiating throws, as for an abstract class, the flag stays unset and the next call
    // tries again.
    std::call_once(prototypeMade_, [this] { prototype_.reset(instantiate()); });
    return *prototype_;
}

const MetaClass* MetaClass::findByName(const std::string& qualifiedName) {
    std::lock_guard lock(registry().mutex);
    auto it = registry().byName.find(qualifiedName);
    return it == registry().byName.end() ? nullptr : it->second;
}

} // namespace rk::ixo::meta
