#pragma once

#include <rk/ixo/ModelElement.hpp>
#include <rk/ixo/Value.hpp>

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
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;

    // Materialises the element with that element uuid; null when the store has none.
    virtual ModelElementImpl* loadByUuid(ModelImpl& model, const Uuid& uuid) = 0;
    // Materialises the first element of the class (or a subclass) whose property equals the value.
    virtual ModelElementImpl* loadSingle(ModelImpl& model, const meta::MetaClass& metaClass,
                                         const meta::Property& property, const Value& value) = 0;
    // Fills a proxy that the store made earlier.
    virtual void resolve(ModelImpl& model, ModelElementImpl& proxy) = 0;
    // Loads what an element's collections hold in the store, for an element it marked pending.
    virtual void loadCollections(ModelImpl&, ModelElementImpl&) {}
    // Materialises every stored element of that concrete class that the model does not hold yet,
    // so that queries over all elements of the class see the store's.
    virtual void loadExtent(ModelImpl&, const meta::MetaClass&) {}
    // The model ends the attachment; nothing is written afterwards.
    virtual void detach() = 0;
};

} // namespace rk::ixo::datasource
