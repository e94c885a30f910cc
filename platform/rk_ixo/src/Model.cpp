#include <rk/ixo/Messages.hpp>
#include <rk/ixo/Model.hpp>
#include <rk/ixo/datasource/DataSource.hpp>
#include <rk/ixo/meta/MetaClass.hpp>

#include <corvel/core/except/Exception.hpp>

#include <boost/uuid/uuid_io.hpp>

#include <algorithm>

namespace rk::ixo {

using corvel::core::except::throwMessage;
using detail::LinkAccess;

Model Model::create(const Uuid& uuid, const ModelConstellation&, const WorkQueueFactory& factory) {
    return Model(new ModelImpl(uuid.is_nil() ? newRandomUuid() : uuid, factory ? factory() : nullptr));
}

ModelImpl::ModelImpl(const Uuid& uuid, std::unique_ptr<WorkQueue> workQueue)
    : uuid_(uuid), workQueue_(std::move(workQueue)) {}

ModelImpl::~ModelImpl() = default;

void ModelImpl::removeRef() const noexcept {
    if (--refs_ != 0)
        return;
    auto* self = const_cast<ModelImpl*>(this);
    // Keeps the model alive while its contents let go of it.
    ++self->refs_;
    try {
        self->destroy();
    } catch (...) {
        // A failing data source cannot stop the model from going.
    }
    delete self;
}

// --- elements ---------------------------------------------------------------------------------

ModelElement ModelImpl::findElement(const Uuid& uuid, int findBehaviour) const {
    auto it = elements_.find(uuid);
    if (it != elements_.end())
        return ModelElement(it->second);
    if (findBehaviour == 1 && loadsLazily())
        return ModelElement(dataSource_->loadByUuid(*const_cast<ModelImpl*>(this), uuid));
    return ModelElement();
}

ModelElementImpl* ModelImpl::createElement(const meta::MetaClass& metaClass, const Uuid* uuid,
                                           const Initializer& init) {
    throwIfNotWritable();
    if (metaClass.isAbstract())
        throwMessage(msg::AbstractClass());
    const Uuid id = uuid != nullptr && !uuid->is_nil() ? *uuid : newRandomUuid();
    if (elements_.count(id) != 0)
        throwMessage(msg::DuplicateElementUuid(boost::uuids::to_string(id)));
    std::unique_ptr<ModelElementImpl> e(metaClass.instantiate());
    e->uuid_ = id;
    e->seq_ = nextSequence_++;
    if (init) {
        try {
            init(*e);
        } catch (...) {
            // An initialiser may have linked the element into others (a relationship into its
            // items' collections) before it failed: unlinked, or they would hold freed memory.
            e->onDestroy();
            e->onDestroyed();
            throw;
        }
        // An initialiser that made an element of this uuid itself (a stored element whose reference
        // names it, as a proxy): the model keeps that one, and this one would be held by no one.
        if (elements_.count(id) != 0) {
            e->onDestroy();
            e->onDestroyed();
            throwMessage(msg::DuplicateElementUuid(boost::uuids::to_string(id)));
        }
    }
    e->model_ = this;
    e->live_ = true;
    e->addRef();
    elements_.emplace(id, e.get());
    link(*e);
    ++loaded_;
    ModelElementImpl* made = e.release();
    if (writesThrough()) {
        try {
            dataSource_->elementCreated(*made);
        } catch (...) {
            // An element the store cannot take is not made: destroyed again, with the links its
            // initialiser made, and without a word to the store that never had it.
            const bool saved = loading_;
            loading_ = true;
            try {
                destroyElement(*made);
            } catch (...) {
            }
            loading_ = saved;
            throw;
        }
    }
    return made;
}

void ModelImpl::destroyElement(ModelElementImpl& element) {
    if (!element.live_ || element.model_ != this)
        return;
    throwIfNotWritable();
    ModelElement keep(&element);
    // The store first: an element it cannot remove stays whole in the model. Told afterwards, a
    // failing store left the element out of the model but never released: alive and lost.
    const bool outermost = !element.destroying_;
    if (outermost && writesThrough())
        dataSource_->elementDestroyed(element);
    element.destroying_ = true;
    try {
        element.onDestroy();
    } catch (...) {
        element.destroying_ = !outermost;
        throw;
    }
    if (!element.live_)
        return; // a cascade of onDestroy already removed it
    if (!element.proxy_) {
        unlink(element);
        --loaded_;
    }
    elements_.erase(element.uuid_);
    element.live_ = false;
    element.model_ = nullptr;
    element.onDestroyed();
    element.removeRef();
}

void ModelImpl::changeElementUuid(ModelElementImpl& element, const Uuid& uuid) {
    if (element.model_ != this || element.uuid_ == uuid)
        return;
    if (elements_.count(uuid) != 0)
        throwMessage(msg::DuplicateElementUuid(boost::uuids::to_string(uuid)));
    elements_.erase(element.uuid_);
    element.uuid_ = uuid;
    elements_.emplace(uuid, &element);
}

void ModelImpl::loadExtent(const meta::MetaClass& concreteClass) {
    if (!loadsLazily() || allExtentsComplete_ || !completeExtents_.insert(&concreteClass).second)
        return;
    try {
        dataSource_->loadExtent(*this, concreteClass);
    } catch (...) {
        completeExtents_.erase(&concreteClass);
        throw;
    }
}

void ModelImpl::destroyAllContents() {
    throwIfNotWritable();
    if (writesThrough()) {
        dataSource_->allElementsDestroyed();
        allExtentsComplete_ = true;
    }
    const bool saved = loading_;
    loading_ = true;
    try {
        while (!elements_.empty())
            destroyElement(*elements_.begin()->second);
    } catch (...) {
        loading_ = saved;
        throw;
    }
    loading_ = saved;
}

void ModelImpl::adoptContents(ModelImpl& other) {
    if (&other == this)
        return;
    throwIfNotWritable();
    other.throwIfNotWritable();
    std::vector<ModelElementImpl*> moving;
    moving.reserve(other.elements_.size());
    for (const auto& [uuid, e] : other.elements_) {
        if (!elements_.empty() && elements_.count(uuid) != 0)
            throwMessage(msg::DuplicateElementUuid(boost::uuids::to_string(uuid)));
        moving.push_back(e);
    }
    std::sort(moving.begin(), moving.end(),
              [](const ModelElementImpl* a, const ModelElementImpl* b) { return a->seq_ < b->seq_; });
    if (elements_.empty())
        takeOver(other, moving);
    else
        moveOneByOne(other, moving);
    if (writesThrough())
        for (ModelElementImpl* e : moving)
            dataSource_->elementCreated(*e);
}

// An empty model takes the other's element map and lists whole: renumbering in the same order keeps
// every list in sequence order, and nothing is hashed or linked again.
void ModelImpl::takeOver(ModelImpl& other, const std::vector<ModelElementImpl*>& moving) {
    std::swap(elements_, other.elements_);
    std::swap(extents_, other.extents_);
    std::swap(loaded_, other.loaded_);
    for (ModelElementImpl* e : moving) {
        e->model_ = this;
        e->seq_ = nextSequence_++;
    }
}

void ModelImpl::moveOneByOne(ModelImpl& other, const std::vector<ModelElementImpl*>& moving) {
    elements_.reserve(elements_.size() + moving.size());
    for (ModelElementImpl* e : moving) {
        if (!e->proxy_) {
            other.unlink(*e);
            --other.loaded_;
        }
        other.elements_.erase(e->uuid_);
        e->model_ = this;
        e->seq_ = nextSequence_++;
        elements_.emplace(e->uuid_, e);
        if (!e->proxy_) {
            link(*e);
            ++loaded_;
        }
    }
}

void ModelImpl::destroy() {
    if (destroyed_)
        return;
    freezes_ = 0;
    // The store keeps its contents: only the attachment ends.
    if (dataSource_) {
        auto source = std::move(dataSource_);
        source->detach();
    }
    loading_ = true;
    while (!elements_.empty())
        destroyElement(*elements_.begin()->second);
    extents_.clear();
    destroyed_ = true;
}

// --- transactions -----------------------------------------------------------------------------

Transaction ModelImpl::beginTransaction(bool) {
    if (destroyed_)
        throwMessage(msg::ModelDestroyed());
    if (transactionDepth_++ == 0 && writesThrough()) {
        try {
            dataSource_->beginTransaction();
        } catch (...) {
            // No transaction began: none is left open to swallow the next ones.
            --transactionDepth_;
            throw;
        }
    }
    return Transaction(Model(this));
}

void ModelImpl::endTransaction() {
    if (--transactionDepth_ == 0 && writesThrough())
        dataSource_->commitTransaction();
}

Transaction::Transaction(Model model) : model_(std::move(model)) {}

Transaction::~Transaction() {
    try {
        commit();
    } catch (...) {
        // Ending by an exception already on its way; the store reports its own failure then.
    }
}

void Transaction::commit() {
    if (!model_)
        return;
    Model m = std::exchange(model_, Model());
    m->endTransaction();
}

Freezer ModelImpl::freeze() {
    ++freezes_;
    return Freezer(Model(this));
}

Freezer::Freezer(Model model) : model_(std::move(model)) {}

Freezer::~Freezer() {
    if (model_)
        --model_->freezes_;
}

void ModelImpl::throwIfNotWritable() const {
    if (destroyed_)
        throwMessage(msg::ModelDestroyed());
    if (freezes_ > 0)
        throwMessage(msg::ModelFrozen());
}

// --- data source ------------------------------------------------------------------------------

void ModelImpl::attachDataSource(std::shared_ptr<datasource::DataSource> source, int toModelSync,
                                 int toDataSourceSync, int timing) {
    if (destroyed_)
        throwMessage(msg::ModelDestroyed());
    if (dataSource_)
        dataSource_->detach();
    dataSource_ = std::move(source);
    toModelSync_ = toModelSync;
    toDataSourceSync_ = toDataSourceSync;
    syncTiming_ = timing;
}

ModelElementImpl* ModelImpl::findOrCreateProxy(const meta::MetaClass& metaClass, const Uuid& uuid) {
    auto it = elements_.find(uuid);
    if (it != elements_.end())
        return it->second;
    std::unique_ptr<ModelElementImpl> e(metaClass.instantiate());
    e->uuid_ = uuid;
    e->proxy_ = true;
    e->model_ = this;
    e->live_ = true;
    e->addRef();
    elements_.emplace(uuid, e.get());
    return e.release();
}

ModelElementImpl* ModelImpl::materialize(const meta::MetaClass& metaClass, const Uuid& uuid,
                                         const Initializer& init) {
    const bool saved = loading_;
    loading_ = true;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{loading_, saved};

    auto it = elements_.find(uuid);
    if (it == elements_.end())
        return createElement(metaClass, &uuid, init);
    ModelElementImpl* e = it->second;
    if (!e->proxy_)
        return e;
    e->seq_ = nextSequence_++;
    if (init)
        init(*e);
    e->proxy_ = false;
    link(*e);
    ++loaded_;
    return e;
}

// --- extents and indexes ----------------------------------------------------------------------

ModelImpl::Extent& ModelImpl::extentFor(const meta::MetaClass& concreteClass) {
    const std::size_t i = concreteClass.classIndex();
    if (extents_.size() <= i)
        extents_.resize(i + 1);
    Extent& x = extents_[i];
    if (x.indexes.empty())
        x.indexes.resize(concreteClass.getIndexedProperties().size() + 1);
    return x;
}

const detail::ListHead* ModelImpl::extent(const meta::MetaClass& concreteClass) const {
    const std::size_t i = concreteClass.classIndex();
    return i < extents_.size() ? &extents_[i].all : nullptr;
}

const detail::ListHead* ModelImpl::indexList(const meta::MetaClass& concreteClass,
                                             const meta::Property& property,
                                             const detail::IndexKey& key) const {
    const std::size_t i = concreteClass.classIndex();
    if (i >= extents_.size() || property.indexSlot() >= extents_[i].indexes.size())
        return nullptr;
    const auto& lists = extents_[i].indexes[property.indexSlot()].lists;
    auto it = lists.find(key);
    return it == lists.end() ? nullptr : &it->second;
}

void ModelImpl::link(ModelElementImpl& element) {
    Extent& x = extentFor(element.metaClass());
    LinkAccess::insert(x.all, element, 0);
    for (const meta::Property& p : element.metaClass().getIndexedProperties())
        LinkAccess::insert(x.indexes[p.indexSlot()].lists[detail::indexKeyOf(p.get(element))], element,
                           p.indexSlot());
}

void ModelImpl::unlink(ModelElementImpl& element) {
    Extent& x = extentFor(element.metaClass());
    LinkAccess::unlink(x.all, element, 0);
    for (const meta::Property& p : element.metaClass().getIndexedProperties())
        unindex(element, p);
}

void ModelImpl::unindex(ModelElementImpl& element, const meta::Property& property) {
    auto& lists = extentFor(element.metaClass()).indexes[property.indexSlot()].lists;
    auto it = lists.find(detail::indexKeyOf(property.get(element)));
    if (it == lists.end())
        return;
    LinkAccess::unlink(it->second, element, property.indexSlot());
    if (it->second.count == 0)
        lists.erase(it);
}

void ModelImpl::index(ModelElementImpl& element, const meta::Property& property) {
    auto& lists = extentFor(element.metaClass()).indexes[property.indexSlot()].lists;
    LinkAccess::insert(lists[detail::indexKeyOf(property.get(element))], element, property.indexSlot());
}

void ModelImpl::notifyChanged(const ModelElementImpl& element, const meta::Property& property) {
    if (writesThrough() && property.isPersistent())
        dataSource_->elementChanged(element, property);
}

} // namespace rk::ixo
