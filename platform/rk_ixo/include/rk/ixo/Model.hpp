#pragma once

#include <rk/ixo/ModelElement.hpp>
#include <rk/ixo/Value.hpp>
#include <rk/ixo/detail/IndexKey.hpp>
#include <rk/ixo/detail/MemberList.hpp>
#include <rk/ixo/detail/UuidTable.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rk::ixo {

namespace datasource {
class DataSource;
}

class ModelImpl;
class Transaction;
class Freezer;

// Options of a model; the defaults are all this framework has.
struct ModelConstellation {};

class WorkQueue {
public:
    virtual ~WorkQueue() = default;
};

// Work is done on the calling thread; the queue exists so that callers can name it.
class DefaultWorkQueue : public WorkQueue {};

struct DefaultWorkQueueFactory {
    std::unique_ptr<WorkQueue> operator()() const { return std::make_unique<DefaultWorkQueue>(); }
};

using WorkQueueFactory = std::function<std::unique_ptr<WorkQueue>()>;

// Counted handle of a model. When the last handle goes the model destroys what it holds.
class Model : public detail::CountedHandle<ModelImpl> {
public:
    using Impl = ModelImpl;
    using CountedHandle::CountedHandle;

    static Model create(const Uuid& uuid, const ModelConstellation& constellation,
                        const WorkQueueFactory& factory);
    static Model create() { return create(Uuid{}, ModelConstellation{}, DefaultWorkQueueFactory{}); }

    static const meta::MetaClass& metaClass();

    Impl* get() const noexcept { return p_; }
    Impl* operator->() const noexcept { return p_; }

    friend bool operator==(const Model& a, const Model& b) noexcept { return a.p_ == b.p_; }
};

// A model owns its elements: a hash map from element uuid to element, and per concrete class a
// creation-ordered extent with secondary indexes on the indexed properties.
class ModelImpl {
public:
    using Initializer = std::function<void(ModelElementImpl&)>;

    ModelImpl(const Uuid& uuid, std::unique_ptr<WorkQueue> workQueue);
    ModelImpl(const ModelImpl&) = delete;
    ModelImpl& operator=(const ModelImpl&) = delete;
    ~ModelImpl();

    const Uuid& getUuid() const noexcept { return uuid_; }
    void addRef() const noexcept { ++refs_; }
    void removeRef() const noexcept;

    // --- elements -------------------------------------------------------------------------------
    // The element with that element uuid, or a null handle. With find behaviour 1 a model with a
    // lazy data source also asks the store. A proxy is loaded first; one the store cannot fill
    // gives a null handle.
    ModelElement findElement(const Uuid& uuid, int findBehaviour) const;
    // For data sources: the loaded element or proxy of that uuid, asking no one; null when none.
    ModelElementImpl* peek(const Uuid& uuid) const;
    // Makes an element of a concrete class; `init` fills its fields before it joins the indexes.
    // A null uuid draws a random one; a uuid already present throws.
    ModelElementImpl* createElement(const meta::MetaClass& metaClass, const Uuid* uuid,
                                    const Initializer& init);
    void destroyElement(ModelElementImpl& element);
    // Gives an element another element uuid (for tests and tools); throws when the uuid is taken.
    // A store is brought in step: the row and every stored reference to the element follow.
    void changeElementUuid(ModelElementImpl& element, const Uuid& uuid);
    // Number of loaded elements.
    std::size_t size() const noexcept { return loaded_; }

    // Destroys every element; the model, its identity and its data source stay. What the store held
    // is no longer part of the model: a writing store is emptied, a reading one no longer asked.
    void destroyAllContents();
    // Moves every element of the other model into this one, in the other model's order, as if it
    // had been made here (a store is told of each); the other model is left empty. Nothing moves
    // when an element uuid is taken here.
    void adoptContents(ModelImpl& other);
    // Destroys every element and ends the data-source attachment; the model takes no more elements.
    void destroy();
    bool isDestroyed() const noexcept { return destroyed_; }
    // How many elements have left the model (destroyed, or proxies found to be nothing): a record
    // keyed by element identity learns from it that a uuid it holds may have come back elsewhere.
    std::uint64_t departures() const noexcept { return departures_; }

    // --- transactions and freezing --------------------------------------------------------------
    // A read-only transaction asks a store for one view of itself until it ends, instead of one per
    // question: for a walk, a query, a collection. A transaction that writes, or one inside another,
    // changes nothing for the store's reads.
    Transaction beginTransaction(bool readOnly);
    Freezer freeze();
    bool isFrozen() const noexcept { return freezes_ > 0; }
    int transactionDepth() const noexcept { return transactionDepth_; }

    // --- data source ----------------------------------------------------------------------------
    datasource::DataSource* getDataSource() const noexcept { return dataSource_.get(); }
    void attachDataSource(std::shared_ptr<datasource::DataSource> source, int toModelSync,
                          int toDataSourceSync, int timing);
    int toModelSync() const noexcept { return toModelSync_; }
    int toDataSourceSync() const noexcept { return toDataSourceSync_; }
    // Whether a store may hold elements the model has not loaded.
    bool loadsLazily() const noexcept { return dataSource_ && toModelSync_ == 2 && !storeLoaded_; }
    bool writesThrough() const noexcept { return dataSource_ && toDataSourceSync_ == 1 && !loading_; }
    // True while the model takes in what a store or a clearing gives it.
    bool isLoading() const noexcept { return loading_; }
    // Loads everything a lazy store holds; the store has nothing more to give afterwards.
    void loadAll();
    // Before a query over every element of a concrete class: a lazy store hands over what it
    // holds of the class, once per class.
    void loadExtent(const meta::MetaClass& concreteClass);
    void loadExtents(const std::vector<const meta::MetaClass*>& concreteClasses);
    // Before a query on an indexed property: a lazy store hands over the elements of those concrete
    // classes that have the value, once per value that the model indexes.
    void loadKeyed(const std::vector<const meta::MetaClass*>& concreteClasses, const meta::Property& property,
                   const Value& value);
    // Loads the members of an element's inverse collection i from a lazy store.
    void loadInverse(ModelElementImpl& element, std::size_t i);
    // The number of elements of those concrete classes (with the indexed property at the value, when
    // one is given) that a lazy store counts without loading them; none when the store may differ
    // from the model or the model knows already.
    std::optional<std::size_t> countStored(const std::vector<const meta::MetaClass*>& concreteClasses,
                                           const meta::Property* property, const Value* value) const;

    // For data sources: an element known only by uuid and class until it is resolved. Proxies are
    // found by uuid but are not in the extents until they are loaded. An element this model
    // destroyed comes back as a destroyed element.
    ModelElementImpl* findOrCreateProxy(const meta::MetaClass& metaClass, const Uuid& uuid);
    // Fills a proxy (or makes a new element) from the store, at the sequence the store recorded,
    // without writing it back. Null for an element this model destroyed, whose row a reading store
    // still holds.
    ModelElementImpl* materialize(const meta::MetaClass& metaClass, const Uuid& uuid, std::uint64_t sequence,
                                  const Initializer& init);
    // The same, for a uuid the caller found (peek) unloaded or not there: `known` is what it found.
    ModelElementImpl* materialize(const meta::MetaClass& metaClass, const Uuid& uuid, std::uint64_t sequence,
                                  const Initializer& init, ModelElementImpl* known);
    // Room for that many more elements, before a store hands many over.
    void reserve(std::size_t more) { elements_.reserve(elements_.size() + more); }
    // A proxy the store holds nothing for: it leaves the model as a destroyed element.
    void forgetProxy(ModelElementImpl& proxy);

    // --- queries --------------------------------------------------------------------------------
    // The loaded elements of a concrete class, and of it with a value of an indexed property, in
    // model order; null when there are none.
    const detail::MemberList* extent(const meta::MetaClass& concreteClass) const;
    const detail::MemberList* indexList(const meta::MetaClass& concreteClass, const meta::Property& property,
                                        const detail::IndexKey& key) const;
    // Walks over the lists in progress: while there are any, an emptied index list stays, so that
    // they never read one that is gone.
    void walkBegins() const noexcept { ++walks_; }
    void walkEnds() const noexcept { --walks_; }

    // --- element change hooks (called by element implementations) ------------------------------
    void unindex(ModelElementImpl& element, const meta::Property& property);
    void index(ModelElementImpl& element, const meta::Property& property);
    void notifyChanged(const ModelElementImpl& element, const meta::Property& property);

private:
    friend class Transaction;
    friend class Freezer;

    // Made on the first question that needs it, from the extent, and kept up from then on: a walk
    // over a store asks none, and loads faster without them.
    struct PropertyIndex {
        bool built = false;
        std::unordered_map<detail::IndexKey, detail::MemberList, detail::IndexKeyHash> lists;
    };
    struct Extent {
        detail::MemberList all;
        // By link slot; slot 0 is unused.
        std::vector<PropertyIndex> indexes;
    };

    Extent& extentFor(const meta::MetaClass& concreteClass);
    PropertyIndex& builtIndex(const meta::MetaClass& concreteClass, const meta::Property& property);
    detail::MemberList* findIndexList(const meta::MetaClass& concreteClass, const meta::Property& property,
                                      const detail::IndexKey& key) const;
    ModelElementImpl* make(const meta::MetaClass& metaClass, const Uuid& uuid, std::uint64_t sequence,
                           const Initializer& init, bool knownAbsent = false);
    bool extentComplete(const meta::MetaClass& concreteClass) const;
    // Stored references to the element follow a change of its uuid.
    void rewriteReferencesTo(const ModelElementImpl& element);
    // The elements by sequence, then those without one (proxies).
    std::vector<ModelElementImpl*> inModelOrder() const;
    void destroyEvery();
    void link(ModelElementImpl& element);
    void unlink(ModelElementImpl& element);
    // adoptContents' two ways: moving in seq order, the elements of other.
    void takeOver(ModelImpl& other, const std::vector<ModelElementImpl*>& moving);
    void moveOneByOne(ModelImpl& other, const std::vector<ModelElementImpl*>& moving);
    void throwIfNotWritable() const;
    void endTransaction(bool readOnly);

    Uuid uuid_;
    std::unique_ptr<WorkQueue> workQueue_;
    mutable std::uint32_t refs_ = 0;
    detail::UuidTable elements_;
    // A deque, so that a walk's list stays where it is when classes are added.
    std::deque<Extent> extents_;
    mutable std::size_t walks_ = 0;
    std::size_t loaded_ = 0;
    std::uint64_t nextSequence_ = 1;
    std::uint64_t departures_ = 0;
    int transactionDepth_ = 0;
    int readDepth_ = 0;
    int freezes_ = 0;
    bool destroyed_ = false;
    bool loading_ = false;
    std::shared_ptr<datasource::DataSource> dataSource_;
    // Classes whose stored elements are all in the model.
    std::unordered_set<const meta::MetaClass*> completeExtents_;
    // Everything stored is loaded, or was dropped by a clearing: the store is not asked again.
    bool storeLoaded_ = false;
    // A model over a store it does not write changed: the store's counts are not its own.
    bool diverged_ = false;
    // The store's size in rows when it was attached, about; and the collections loaded one by one
    // since, by member class.
    std::uint64_t storedRows_ = 0;
    std::unordered_map<const meta::MetaClass*, std::uint64_t> inverseLoads_;
    // Elements destroyed while the store may still hold rows that refer to them, or the rows
    // themselves (a reading store keeps them): a reference read later finds the one destroyed
    // element, as it would in memory, and such a row does not load.
    std::unordered_map<Uuid, ModelElement, UuidHash> destroyedElements_;
    int toModelSync_ = 0;
    int toDataSourceSync_ = 0;
    int syncTiming_ = 0;
};

// Scope of a batch of changes. Transactions nest; the outermost one decides when the store
// commits. There is no undo: a transaction left without commit still ends, and the store keeps
// mirroring the model.
class Transaction {
public:
    Transaction(Transaction&& other) noexcept
        : model_(std::exchange(other.model_, Model())), readOnly_(other.readOnly_) {}
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();

    void commit();
    bool isOpen() const noexcept { return static_cast<bool>(model_); }

private:
    friend class ModelImpl;
    Transaction(Model model, bool readOnly);
    Model model_;
    bool readOnly_;
};

// While a freezer lives the model refuses new and destroyed elements.
class Freezer {
public:
    Freezer(Freezer&& other) noexcept : model_(std::exchange(other.model_, Model())) {}
    Freezer& operator=(Freezer&&) = delete;
    ~Freezer();

private:
    friend class ModelImpl;
    explicit Freezer(Model model);
    Model model_;
};

} // namespace rk::ixo
