#pragma once

#include <rk/ixo/ModelElement.hpp>
#include <rk/ixo/Value.hpp>

#include <cstdint>
#include <optional>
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
    // Reads between them see one state of the store: the model's outermost read-only transaction.
    virtual void beginRead() {}
    virtual void endRead() {}

    // The first sequence after every stored element's, so that new elements follow them in model
    // order.
    virtual std::uint64_t nextSequence() { return 1; }
    // Materialises the element with that element uuid; null when the store has none.
    virtual ModelElementImpl* loadByUuid(ModelImpl& model, const Uuid& uuid) = 0;
    // Materialises every stored element of those concrete classes whose key property has the value
    // (for a reference list: holds the one element the value lists).
    virtual void loadByKey(ModelImpl& model, const std::vector<const meta::MetaClass*>& concreteClasses,
                           const meta::Property& property, const Value& value) = 0;
    // loadByKey, and also the elements that the members' `along` reference names, in one go where
    // the store can.
    virtual void loadByKeyWith(ModelImpl& model, const std::vector<const meta::MetaClass*>& concreteClasses,
                               const meta::Property& property, const Value& value, const meta::Property&) {
        loadByKey(model, concreteClasses, property, value);
    }
    // How many elements of those concrete classes it holds (with the key property at the value, when
    // one is given), without making any; none when it cannot tell exactly.
    virtual std::optional<std::size_t> count(const std::vector<const meta::MetaClass*>&,
                                             const meta::Property*, const Value*) {
        return std::nullopt;
    }
    // Fills a proxy that the store made earlier; a proxy it holds no element for stays one.
    virtual void resolve(ModelImpl& model, ModelElementImpl& proxy) = 0;
    // Materialises every stored element of that concrete class that the model does not hold yet,
    // so that queries over all elements of the class see the store's.
    virtual void loadExtent(ModelImpl&, const meta::MetaClass&) {}
    // The same for several classes, in one pass over the store where it can.
    virtual void loadExtents(ModelImpl& model, const std::vector<const meta::MetaClass*>& concreteClasses) {
        for (const meta::MetaClass* c : concreteClasses)
            loadExtent(model, *c);
    }
    // The model ends the attachment; nothing is written afterwards.
    virtual void detach() = 0;
};

} // namespace rk::ixo::datasource
