#pragma once

#include <rk/ixo/ModelElement.hpp>
#include <rk/ixo/Value.hpp>

#include <cstdint>
#include <vector>

namespace rk::ixo {
class ModelImpl;
namespace meta {
class MetaClass;
class Property;
} // namespace meta
} // namespace rk::ixo

namespace rk::ixo::datasource {

// A store kept in sync with a model. The model feeds it every change while it writes through, and
// asks it for what it has not loaded while it loads lazily.
class DataSource {
public:
    // Synchronisation codes. To the model: 2 loads lazily. To the data source: 1 writes every
    // change, 0 only reads. Timing: 0 immediate.
    using ToModelSync = int;
    using ToDataSourceSync = int;
    using SyncTiming = int;

    virtual ~DataSource() = default;

    virtual void elementCreated(const ModelElementImpl& element) = 0;
    virtual void elementChanged(const ModelElementImpl& element, const meta::Property& property) = 0;
    virtual void elementDestroyed(const ModelElementImpl& element) = 0;
    virtual void allElementsDestroyed() = 0;
    // The element had `oldUuid` until now; the model rewrites what refers to it afterwards.
    virtual void elementUuidChanged(const ModelElementImpl&, const Uuid&) {}
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;

    // The first sequence after every stored element's, so that new elements follow them in model
    // order.
    virtual std::uint64_t nextSequence() { return 1; }
    // Materialises the element with that element uuid; null when the store has none.
    virtual ModelElementImpl* loadByUuid(ModelImpl& model, const Uuid& uuid) = 0;
    // Materialises every stored element of those concrete classes whose key property has the value
    // (for a reference list: holds the one element the value lists).
    virtual void loadByKey(ModelImpl& model, const std::vector<const meta::MetaClass*>& concreteClasses,
                           const meta::Property& property, const Value& value) = 0;
    // Fills a proxy that the store made earlier; a proxy it holds no element for stays one.
    virtual void resolve(ModelImpl& model, ModelElementImpl& proxy) = 0;
    // Materialises every stored element of that concrete class that the model does not hold yet,
    // so that queries over all elements of the class see the store's.
    virtual void loadExtent(ModelImpl&, const meta::MetaClass&) {}
    // The model ends the attachment; nothing is written afterwards.
    virtual void detach() = 0;
};

} // namespace rk::ixo::datasource
