/*
 * Connects one element to its model: it fills proxies, loads inverse collections late, and gives
 * reflective reads and writes. The storing, loading and indexing are left to the model and its
 * data source, so most methods first test live_, proxy_ or model_ and then delegate. Each inverse
 * collection has one bit in pendingInverses_ that stays set until the collection is loaded.
 * beginIndexedChange and endIndexedChange bracket a write to an indexed property, while changed
 * reports a write without touching an index.
 */
#include <rk/ixo/Messages.hpp>
#include <rk/ixo/Model.hpp>
#include <rk/ixo/datasource/DataSource.hpp>
#include <rk/ixo/meta/MetaClass.hpp>

#include <corvel/core/except/Exception.hpp>

namespace rk::ixo {

ModelElementImpl::~ModelElementImpl() = default;

Model ModelElementImpl::getModel() const {
    return live_ && model_ != nullptr ? Model(model_) : Model();
}

void ModelElementImpl::destroy() {
    if (live_ && model_ != nullptr)
        model_->destroyElement(*this);
}

void ModelElementImpl::resolve() {
    if (!proxy_ || model_ == nullptr)
        return;
    // The handle keeps this element alive while the data source and the model work on it, since
    // either may drop the model's own hold.
    ModelElement keep(this);
    if (model_->loadsLazily())
        model_->getDataSource()->resolve(*model_, *this);
    // Still a proxy here means that nothing filled it in, or that the model does not load lazily.
    // model_ is tested again because the call above may have detached the element.
    if (proxy_ && model_ != nullptr)
        model_->forgetProxy(*this);
}

void ModelElementImpl::resolveInverse(std::size_t i) const {
    const auto bit = static_cast<std::uint8_t>(1U << i);
    // While the store fills elements in, a reference set on an item must not start loading that
    // item's collections: the element being made is not in the model yet and would be made twice.
    if ((pendingInverses_ & bit) == 0 || model_ == nullptr || model_->isLoading())
        return;
    auto* self = const_cast<ModelElementImpl*>(this);
    ModelElement keep(self);
    // Resolving can end the element's life; the bit is then left set and nothing is loaded.
    if (proxy_) {
        self->resolve();
        if (!live_)
            return;
    }
    // Cleared before loading, so that a nested request for the same collection returns at once
    // instead of loading it again. A failed load sets the bit again and a later call can retry.
    // For i = 2 the mask is 4.
    pendingInverses_ = static_cast<std::uint8_t>(pendingInverses_ & ~bit);
    try {
        model_->loadInverse(*self, i);
    } catch (...) {
        pendingInverses_ = static_cast<std::uint8_t>(pendingInverses_ | bit);
        throw;
    }
}

void ModelElementImpl::resolveCollections() const {
    // Works from a copy because each load clears its bit: pending 5 loads collections 0 and 2.
    const std::uint8_t pending = pendingInverses_;
    for (std::size_t i = 0; i < meta::MetaClass::kMaxInverses; ++i)
        if ((pending & (1U << i)) != 0)
            resolveInverse(i);
}

namespace {
void resolveIfProxy(const ModelElement& e) {
    if (e && e.get()->isProxy())
        e.get()->resolve();
}
} // namespace

Value ModelElementImpl::getValue(const meta::Property& property, ReflectionPrivateTag::Access) const {
    if (proxy_)
        const_cast<ModelElementImpl*>(this)->resolve();
    Value v = property.get(*this);
    // What a reflective read hands out is loaded, as what the accessors give.
    if (const auto* e = std::get_if<ModelElement>(&v.payload()))
        resolveIfProxy(*e);
    else if (const auto* list = std::get_if<ElementList>(&v.payload()))
        for (const ModelElement& member : *list)
            resolveIfProxy(member);
    return v;
}

void ModelElementImpl::setValue(const meta::Property& property, const Value& value) {
    if (!live_)
        corvel::core::except::throwMessage(msg::DeadElement());
    if (proxy_)
        resolve();
    property.set(*this, value);
}

void ModelElementImpl::copyPlainPropertiesFrom(const ModelElementImpl& source) {
    for (const meta::Property& p : metaClass().getAllProperties()) {
        const meta::Type& t = p.getType();
        // Types are compared by address, which works because each exists as a single static
        // object.
        if (!p.isInFiles() || p.isReadOnly() || &t == &meta::Type::reference() ||
            &t == &meta::Type::referenceList())
            continue;
        // The source may be of another class; a property is read from it only if its class is the
        // property's owner or derives from it.
        if (!source.metaClass().isSameOrDerivedFrom(p.getOwner()))
            continue;
        p.set(*this, p.get(source));
    }
}

// The model is given no key, only the element and the property, so this has to run while the old
// value is still in place, and endIndexedChange after the new one is set.
void ModelElementImpl::beginIndexedChange(const meta::Property& property) {
    if (attached() && !proxy_)
        model_->unindex(*this, property);
}

void ModelElementImpl::endIndexedChange(const meta::Property& property) {
    if (attached() && !proxy_) {
        model_->index(*this, property);
        model_->notifyChanged(*this, property);
    }
}

void ModelElementImpl::changed(const meta::Property& property) {
    if (attached() && !proxy_)
        model_->notifyChanged(*this, property);
}

} // namespace rk::ixo
