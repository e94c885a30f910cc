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
    if (!proxy_)
        return;
    if (model_ == nullptr || model_->getDataSource() == nullptr)
        return;
    model_->getDataSource()->resolve(*model_, *this);
}

void ModelElementImpl::resolveCollections() const {
    // While the store fills elements in, a reference set on an item must not start loading that
    // item's collections: the element being made is not in the model yet and would be made twice.
    if (!collectionsPending_ || (model_ != nullptr && model_->isLoading()))
        return;
    collectionsPending_ = false;
    if (live_ && model_ != nullptr && model_->getDataSource() != nullptr)
        model_->getDataSource()->loadCollections(*model_, *const_cast<ModelElementImpl*>(this));
}

Value ModelElementImpl::getValue(const meta::Property& property, ReflectionPrivateTag::Access) const {
    if (proxy_)
        const_cast<ModelElementImpl*>(this)->resolve();
    return property.get(*this);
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
        if (!p.isPersistent() || p.isReadOnly() || &t == &meta::Type::reference() ||
            &t == &meta::Type::referenceList())
            continue;
        if (!source.metaClass().isSameOrDerivedFrom(p.getOwner()))
            continue;
        p.set(*this, p.get(source));
    }
}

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
