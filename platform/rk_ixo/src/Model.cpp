#include <rk/ixo/Messages.hpp>
#include <rk/ixo/Model.hpp>
#include <rk/ixo/datasource/DataSource.hpp>
#include <rk/ixo/meta/MetaClass.hpp>

#include <corvel/core/except/Exception.hpp>

#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <cassert>

namespace rk::ixo {

using corvel::core::except::throwMessage;
using detail::ListAccess;

// Collections loaded one by one before the rest of a store of few rows comes whole.
constexpr std::uint64_t kOneByOne = 1024;

Model Model::create(const Uuid& uuid, const ModelConstellation&, const WorkQueueFactory& factory) {
    return Model(new ModelImpl(uuid.is_nil() ? newRandomUuid() : uuid, factory ? factory() : nullptr));
}

ModelImpl::ModelImpl(const Uuid& uuid, std::unique_ptr<WorkQueue> workQueue)
    : uuid_(uuid), workQueue_(std::move(workQueue)) {}

ModelImpl::~ModelImpl() = default;

void ModelImpl::removeRef() const noexcept {
    assert(refs_ > 0 && "a model's count never goes below zero");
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
    if (ModelElementImpl* e = elements_.find(uuid)) {
        ModelElement found(e);
        if (found.get()->isProxy()) {
            found.get()->resolve();
            if (!found.get()->isLive())
                return ModelElement();
        }
        return found;
    }
    if (findBehaviour == 1 && loadsLazily())
        return ModelElement(dataSource_->loadByUuid(*const_cast<ModelImpl*>(this), uuid));
    return ModelElement();
}

ModelElementImpl* ModelImpl::peek(const Uuid& uuid) const {
    return elements_.find(uuid);
}

ModelElementImpl* ModelImpl::createElement(const meta::MetaClass& metaClass, const Uuid* uuid,
                                           const Initializer& init) {
    throwIfNotWritable();
    const Uuid id = uuid != nullptr && !uuid->is_nil() ? *uuid : newRandomUuid();
    return make(metaClass, id, nextSequence_++, init);
}

ModelElementImpl* ModelImpl::make(const meta::MetaClass& metaClass, const Uuid& id, std::uint64_t sequence,
                                  const Initializer& init, bool knownAbsent) {
    if (metaClass.isAbstract())
        throwMessage(msg::AbstractClass());
    if (!knownAbsent && elements_.find(id) != nullptr)
        throwMessage(msg::DuplicateElementUuid(boost::uuids::to_string(id)));
    std::unique_ptr<ModelElementImpl> e(metaClass.instantiate());
    e->uuid_ = id;
    e->seq_ = sequence;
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
    }
    // An initialiser that made an element of this uuid itself (a stored element whose reference names
    // it, as a proxy): the model keeps that one, and this one would be held by no one.
    if (!elements_.insert(id, e.get())) {
        e->onDestroy();
        e->onDestroyed();
        throwMessage(msg::DuplicateElementUuid(boost::uuids::to_string(id)));
    }
    e->model_ = this;
    e->live_ = true;
    e->addRef();
    link(*e);
    ++loaded_;
    ModelElementImpl* made = e.release();
    if (!loading_ && loadsLazily() && toDataSourceSync_ != 1)
        diverged_ = true;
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
    if (outermost && !loading_ && loadsLazily()) {
        destroyedElements_.emplace(element.uuid_, ModelElement(&element));
        diverged_ = diverged_ || toDataSourceSync_ != 1;
    }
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
    ++departures_;
    element.onDestroyed();
    // A destroyed element holds nothing but its class and uuid, as one whose row a store no longer
    // has: the same to those that still refer to it whether it was loaded or not. A model that goes
    // or is emptied whole leaves no one to tell them apart.
    if (!loading_)
        element.copyPlainPropertiesFrom(element.metaClass().prototype());
    element.removeRef();
}

void ModelImpl::changeElementUuid(ModelElementImpl& element, const Uuid& uuid) {
    if (element.model_ != this || element.uuid_ == uuid)
        return;
    if (elements_.find(uuid) != nullptr)
        throwMessage(msg::DuplicateElementUuid(boost::uuids::to_string(uuid)));
    // Rows that refer to the element may not be loaded: loaded, they are rewritten below.
    loadAll();
    if (elements_.find(uuid) != nullptr)
        throwMessage(msg::DuplicateElementUuid(boost::uuids::to_string(uuid)));
    const Uuid old = element.uuid_;
    const auto rename = [&](const Uuid& from, const Uuid& to) {
        elements_.erase(from);
        element.uuid_ = to;
        elements_.insert(to, &element);
    };
    rename(old, uuid);
    if (!writesThrough())
        return;
    try {
        dataSource_->elementUuidChanged(element, old);
        rewriteReferencesTo(element);
    } catch (...) {
        rename(uuid, old);
        throw;
    }
}

void ModelImpl::rewriteReferencesTo(const ModelElementImpl& element) {
    const auto refersTo = [&](const Value& v) {
        if (const auto* e = std::get_if<ModelElement>(&v.payload()))
            return e->get() == &element;
        if (const auto* list = std::get_if<ElementList>(&v.payload()))
            return std::any_of(list->begin(), list->end(),
                               [&](const ModelElement& m) { return m.get() == &element; });
        return false;
    };
    for (ModelElementImpl* e : elements_.values())
        for (const meta::Property& p : e->metaClass().getAllProperties())
            if (p.isPersistent() && p.reportsChanges() && !p.isReadOnly() &&
                (&p.getType() == &meta::Type::reference() || &p.getType() == &meta::Type::referenceList()) &&
                refersTo(p.get(*e)))
                dataSource_->elementChanged(*e, p);
}

void ModelImpl::loadAll() {
    if (!loadsLazily())
        return;
    loadExtents(ModelElement::metaClass().getConcreteClasses());
    // Every stored element is in: a proxy left refers to no row, and collections are whole.
    storeLoaded_ = true;
    std::vector<ModelElementImpl*> proxies;
    elements_.forEach([&](const Uuid&, ModelElementImpl* e) {
        e->pendingInverses_ = 0;
        if (e->proxy_)
            proxies.push_back(e);
    });
    for (ModelElementImpl* p : proxies)
        forgetProxy(*p);
    // Nothing loads any more: references to destroyed elements are all made.
    destroyedElements_.clear();
    completeExtents_.clear();
}

bool ModelImpl::extentComplete(const meta::MetaClass& concreteClass) const {
    return !loadsLazily() || completeExtents_.count(&concreteClass) != 0;
}

void ModelImpl::loadExtent(const meta::MetaClass& concreteClass) {
    if (extentComplete(concreteClass))
        return;
    completeExtents_.insert(&concreteClass);
    try {
        dataSource_->loadExtent(*this, concreteClass);
    } catch (...) {
        completeExtents_.erase(&concreteClass);
        throw;
    }
}

void ModelImpl::loadExtents(const std::vector<const meta::MetaClass*>& concreteClasses) {
    std::vector<const meta::MetaClass*> asked;
    for (const meta::MetaClass* c : concreteClasses)
        if (!extentComplete(*c) && std::find(asked.begin(), asked.end(), c) == asked.end())
            asked.push_back(c);
    if (asked.empty())
        return;
    completeExtents_.insert(asked.begin(), asked.end());
    try {
        dataSource_->loadExtents(*this, asked);
    } catch (...) {
        for (const meta::MetaClass* c : asked)
            completeExtents_.erase(c);
        throw;
    }
}

void ModelImpl::loadKeyed(const std::vector<const meta::MetaClass*>& concreteClasses,
                          const meta::Property& property, const Value& value) {
    if (!loadsLazily())
        return;
    const detail::IndexKey key = detail::indexKeyOf(value);
    std::vector<const meta::MetaClass*> asked;
    for (const meta::MetaClass* c : concreteClasses) {
        const detail::MemberList* list = findIndexList(*c, property, key);
        if (!extentComplete(*c) && (list == nullptr || !list->complete))
            asked.push_back(c);
    }
    if (asked.empty())
        return;
    dataSource_->loadByKey(*this, asked, property, value);
    // A value no element has leaves no list to mark: the store is asked again next time.
    for (const meta::MetaClass* c : asked)
        if (detail::MemberList* list = findIndexList(*c, property, key))
            list->complete = true;
}

void ModelImpl::loadInverse(ModelElementImpl& element, std::size_t i) {
    if (!loadsLazily())
        return;
    const meta::InverseCollection& inverse = element.metaClass().getInverses().at(i);
    // With every member class loaded whole, every member is in the collection already.
    const auto& members = inverse.memberClass->getConcreteClasses();
    if (std::all_of(members.begin(), members.end(),
                    [&](const meta::MetaClass* c) { return extentComplete(*c); }))
        return;
    // Collection after collection of much of a large store (a walk reaching most of it): the members
    // and the elements they lead to come whole, in one pass over the store.
    if (++inverseLoads_[inverse.memberClass] > std::max<std::uint64_t>(kOneByOne, storedRows_ / 32)) {
        std::vector<const meta::MetaClass*> whole(members);
        if (inverse.along && inverse.along.getReferencedClass() != nullptr)
            for (const meta::MetaClass* c : inverse.along.getReferencedClass()->getConcreteClasses())
                whole.push_back(c);
        loadExtents(whole);
        return;
    }
    const meta::Type& type = inverse.memberProperty.getType();
    const ModelElement owner(&element);
    dataSource_->loadByKeyWith(*this, members, inverse.memberProperty,
                               &type == &meta::Type::reference() ? Value(type, owner)
                                                                 : Value(type, ElementList{owner}),
                               inverse.along);
}

std::optional<std::size_t> ModelImpl::countStored(const std::vector<const meta::MetaClass*>& concreteClasses,
                                                  const meta::Property* property, const Value* value) const {
    if (!loadsLazily() || diverged_)
        return std::nullopt;
    const bool known =
        std::all_of(concreteClasses.begin(), concreteClasses.end(), [&](const meta::MetaClass* c) {
            if (extentComplete(*c))
                return true;
            const detail::MemberList* list =
                property != nullptr ? findIndexList(*c, *property, detail::indexKeyOf(*value)) : nullptr;
            return list != nullptr && list->complete;
        });
    return known ? std::nullopt : dataSource_->count(concreteClasses, property, value);
}

std::vector<ModelElementImpl*> ModelImpl::inModelOrder() const {
    std::vector<ModelElementImpl*> ordered, unsequenced;
    ordered.reserve(elements_.size());
    std::uint64_t first = ~std::uint64_t{0}, last = 0;
    elements_.forEach([&](const Uuid&, ModelElementImpl* e) {
        if (e->seq_ == 0) {
            unsequenced.push_back(e);
            return;
        }
        ordered.push_back(e);
        first = std::min(first, e->seq_);
        last = std::max(last, e->seq_);
    });
    // Sequences are dense but for removals: each element goes to its place; else, or should two
    // share one, a sort.
    bool placed = false;
    if (!ordered.empty() && last - first < 2 * ordered.size() + 64) {
        std::vector<ModelElementImpl*> places(last - first + 1, nullptr);
        placed = true;
        for (ModelElementImpl* e : ordered)
            placed = placed && std::exchange(places[e->seq_ - first], e) == nullptr;
        if (placed)
            std::copy_if(places.begin(), places.end(), ordered.begin(),
                         [](const ModelElementImpl* e) { return e != nullptr; });
    }
    if (!placed)
        std::sort(ordered.begin(), ordered.end(),
                  [](const ModelElementImpl* a, const ModelElementImpl* b) { return a->seq_ < b->seq_; });
    ordered.insert(ordered.end(), unsequenced.begin(), unsequenced.end());
    return ordered;
}

void ModelImpl::destroyEvery() {
    // Held while they go: a cascade may destroy, and free, ones later in the list. In model order,
    // as elements made one after another lie near each other in memory, and so do their places in
    // the model's lists: a large model is taken apart walking forwards through memory, not at random.
    std::vector<ModelElement> all;
    all.reserve(elements_.size());
    for (ModelElementImpl* e : inModelOrder())
        all.emplace_back(e);
    for (const ModelElement& e : all)
        destroyElement(*e.get());
}

void ModelImpl::destroyAllContents() {
    throwIfNotWritable();
    if (writesThrough())
        dataSource_->allElementsDestroyed();
    // A reading store keeps its rows, which no longer belong to the model.
    storeLoaded_ = true;
    destroyedElements_.clear();
    completeExtents_.clear();
    const bool saved = loading_;
    loading_ = true;
    try {
        destroyEvery();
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
    other.elements_.forEach([&](const Uuid& uuid, ModelElementImpl* e) {
        if (!elements_.empty() && elements_.find(uuid) != nullptr)
            throwMessage(msg::DuplicateElementUuid(boost::uuids::to_string(uuid)));
        moving.push_back(e);
    });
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
    elements_.swap(other.elements_);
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
        elements_.insert(e->uuid_, e);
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
    destroyEvery();
    extents_.clear();
    destroyed_ = true;
}

// --- transactions -----------------------------------------------------------------------------

Transaction ModelImpl::beginTransaction(bool readOnly) {
    if (destroyed_)
        throwMessage(msg::ModelDestroyed());
    if (readOnly) {
        if (readDepth_++ == 0 && transactionDepth_ == 0 && loadsLazily()) {
            try {
                dataSource_->beginRead();
            } catch (...) {
                --readDepth_;
                throw;
            }
        }
        return Transaction(Model(this), true);
    }
    if (transactionDepth_++ == 0 && writesThrough()) {
        try {
            dataSource_->beginTransaction();
        } catch (...) {
            // No transaction began: none is left open to swallow the next ones.
            --transactionDepth_;
            throw;
        }
    }
    return Transaction(Model(this), false);
}

void ModelImpl::endTransaction(bool readOnly) {
    if (readOnly) {
        if (--readDepth_ == 0 && dataSource_)
            dataSource_->endRead();
        return;
    }
    if (--transactionDepth_ == 0 && writesThrough())
        dataSource_->commitTransaction();
}

Transaction::Transaction(Model model, bool readOnly) : model_(std::move(model)), readOnly_(readOnly) {}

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
    m->endTransaction(readOnly_);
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
    storeLoaded_ = false;
    diverged_ = false;
    completeExtents_.clear();
    destroyedElements_.clear();
    inverseLoads_.clear();
    // New elements come after every stored one in model order.
    if (dataSource_) {
        const std::uint64_t next = dataSource_->nextSequence();
        storedRows_ = next - 1;
        nextSequence_ = std::max(nextSequence_, next);
    }
}

namespace {
// Bit i set for each inverse collection of the class.
std::uint8_t allInverses(const meta::MetaClass& c) {
    return static_cast<std::uint8_t>((1U << c.getInverses().size()) - 1U);
}
} // namespace

ModelElementImpl* ModelImpl::findOrCreateProxy(const meta::MetaClass& metaClass, const Uuid& uuid) {
    if (ModelElementImpl* e = elements_.find(uuid))
        return e;
    if (auto dead = destroyedElements_.find(uuid); dead != destroyedElements_.end())
        return dead->second.get();
    std::unique_ptr<ModelElementImpl> e(metaClass.instantiate());
    e->uuid_ = uuid;
    e->proxy_ = true;
    e->model_ = this;
    e->live_ = true;
    e->pendingInverses_ = allInverses(metaClass);
    e->addRef();
    elements_.insert(uuid, e.get());
    return e.release();
}

ModelElementImpl* ModelImpl::materialize(const meta::MetaClass& metaClass, const Uuid& uuid,
                                         std::uint64_t sequence, const Initializer& init) {
    return materialize(metaClass, uuid, sequence, init, peek(uuid));
}

ModelElementImpl* ModelImpl::materialize(const meta::MetaClass& metaClass, const Uuid& uuid,
                                         std::uint64_t sequence, const Initializer& init,
                                         ModelElementImpl* known) {
    if (known == nullptr && !destroyedElements_.empty() && destroyedElements_.count(uuid) != 0)
        return nullptr;
    const bool saved = loading_;
    loading_ = true;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{loading_, saved};

    nextSequence_ = std::max(nextSequence_, sequence + 1);
    ModelElementImpl* e = known;
    if (e == nullptr) {
        e = make(metaClass, uuid, sequence, init, true);
    } else {
        if (!e->proxy_)
            return e;
        e->seq_ = sequence;
        if (init)
            init(*e);
        e->proxy_ = false;
        link(*e);
        ++loaded_;
    }
    e->pendingInverses_ = allInverses(metaClass);
    return e;
}

void ModelImpl::forgetProxy(ModelElementImpl& proxy) {
    if (!proxy.proxy_ || proxy.model_ != this)
        return;
    elements_.erase(proxy.uuid_);
    proxy.proxy_ = false;
    proxy.live_ = false;
    proxy.model_ = nullptr;
    ++departures_;
    proxy.pendingInverses_ = 0;
    // Taking over the model's reference: later references to the uuid find this element.
    destroyedElements_.emplace(proxy.uuid_, ModelElement(&proxy));
    proxy.removeRef();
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

ModelImpl::PropertyIndex& ModelImpl::builtIndex(const meta::MetaClass& concreteClass,
                                                const meta::Property& property) {
    Extent& x = extentFor(concreteClass);
    PropertyIndex& index = x.indexes[property.indexSlot()];
    if (!index.built) {
        index.built = true;
        ListAccess::sort(x.all, 0);
        for (ModelElementImpl* e : x.all.members)
            ListAccess::insert(index.lists[detail::indexKeyOf(property.get(*e))], *e, property.indexSlot());
    }
    return index;
}

const detail::MemberList* ModelImpl::extent(const meta::MetaClass& concreteClass) const {
    const std::size_t i = concreteClass.classIndex();
    if (i >= extents_.size())
        return nullptr;
    // Sorting keeps the list's members: the model is the same to its readers.
    auto& list = const_cast<detail::MemberList&>(extents_[i].all);
    ListAccess::sort(list, 0);
    return &list;
}

detail::MemberList* ModelImpl::findIndexList(const meta::MetaClass& concreteClass,
                                             const meta::Property& property,
                                             const detail::IndexKey& key) const {
    const std::size_t i = concreteClass.classIndex();
    if (i >= extents_.size() || property.indexSlot() >= extents_[i].indexes.size())
        return nullptr;
    // Making an index keeps the model's elements: the model is the same to its readers.
    auto& lists = const_cast<ModelImpl*>(this)->builtIndex(concreteClass, property).lists;
    auto it = lists.find(key);
    return it == lists.end() ? nullptr : &it->second;
}

const detail::MemberList* ModelImpl::indexList(const meta::MetaClass& concreteClass,
                                               const meta::Property& property,
                                               const detail::IndexKey& key) const {
    detail::MemberList* list = findIndexList(concreteClass, property, key);
    if (list != nullptr)
        ListAccess::sort(*list, property.indexSlot());
    return list;
}

void ModelImpl::link(ModelElementImpl& element) {
    Extent& x = extentFor(element.metaClass());
    ListAccess::insert(x.all, element, 0);
    for (const meta::Property& p : element.metaClass().getIndexedProperties())
        if (PropertyIndex& index = x.indexes[p.indexSlot()]; index.built)
            ListAccess::insert(index.lists[detail::indexKeyOf(p.get(element))], element, p.indexSlot());
}

void ModelImpl::unlink(ModelElementImpl& element) {
    Extent& x = extentFor(element.metaClass());
    ListAccess::remove(x.all, element, 0);
    ListAccess::compactIfSparse(x.all, 0);
    for (const meta::Property& p : element.metaClass().getIndexedProperties())
        unindex(element, p);
}

void ModelImpl::unindex(ModelElementImpl& element, const meta::Property& property) {
    PropertyIndex& index = extentFor(element.metaClass()).indexes[property.indexSlot()];
    if (!index.built)
        return;
    auto it = index.lists.find(detail::indexKeyOf(property.get(element)));
    if (it == index.lists.end())
        return;
    ListAccess::remove(it->second, element, property.indexSlot());
    if (it->second.count == 0 && walks_ == 0)
        index.lists.erase(it);
    else
        ListAccess::compactIfSparse(it->second, property.indexSlot());
}

void ModelImpl::index(ModelElementImpl& element, const meta::Property& property) {
    PropertyIndex& index = extentFor(element.metaClass()).indexes[property.indexSlot()];
    if (index.built)
        ListAccess::insert(index.lists[detail::indexKeyOf(property.get(element))], element,
                           property.indexSlot());
}

void ModelImpl::notifyChanged(const ModelElementImpl& element, const meta::Property& property) {
    if (writesThrough() && property.isPersistent())
        dataSource_->elementChanged(element, property);
    else if (!loading_ && loadsLazily() && property.isPersistent())
        diverged_ = true;
}

} // namespace rk::ixo
