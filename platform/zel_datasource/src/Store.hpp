#pragma once

#include "ElementCodec.hpp"
#include "Sqlite.hpp"
#include "StoreFile.hpp"
#include "StoreLock.hpp"

#include <zel_datasource/DataSource.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zel_datasource::detail {

// The store of one model over one file: every element a row of its class, uuid, sequence, key
// columns and encoded properties; key reference lists in the link table. What the meta classes
// say (keys, inverse collections) is all it knows of the artifact model.
class Store final : public DataSource {
public:
    // The most a store's page cache holds, in KiB.
    static inline std::atomic<std::size_t> cacheLimitKib{std::size_t{512} * 1024};

    // Opens the store file, which `file` has checked or made; a writing store claims it.
    Store(const StoreFile& file, bool writing);
    ~Store() override;

    void elementCreated(const rk::ixo::ModelElementImpl& e) override;
    void elementChanged(const rk::ixo::ModelElementImpl& e, const rk::ixo::meta::Property& p) override;
    void elementDestroyed(const rk::ixo::ModelElementImpl& e) override;
    void allElementsDestroyed() override;
    void elementUuidChanged(const rk::ixo::ModelElementImpl& e, const rk::ixo::Uuid& oldUuid) override;
    void beginTransaction() override;
    void commitTransaction() override;
    void beginRead() override;
    void endRead() override;

    std::uint64_t nextSequence() override;
    rk::ixo::ModelElementImpl* loadByUuid(rk::ixo::ModelImpl& model, const rk::ixo::Uuid& uuid) override;
    void loadByKey(rk::ixo::ModelImpl& model, const std::vector<const rk::ixo::meta::MetaClass*>& classes,
                   const rk::ixo::meta::Property& property, const rk::ixo::Value& value) override;
    void loadByKeyWith(rk::ixo::ModelImpl& model, const std::vector<const rk::ixo::meta::MetaClass*>& classes,
                       const rk::ixo::meta::Property& property, const rk::ixo::Value& value,
                       const rk::ixo::meta::Property& along) override;
    std::optional<std::size_t> count(const std::vector<const rk::ixo::meta::MetaClass*>& classes,
                                     const rk::ixo::meta::Property* property,
                                     const rk::ixo::Value* value) override;
    void resolve(rk::ixo::ModelImpl& model, rk::ixo::ModelElementImpl& proxy) override;
    void loadExtent(rk::ixo::ModelImpl& model, const rk::ixo::meta::MetaClass& concreteClass) override;
    void loadExtents(rk::ixo::ModelImpl& model,
                     const std::vector<const rk::ixo::meta::MetaClass*>& classes) override;
    void detach() override;

private:
    struct Row {
        std::uint64_t seq;
        rk::ixo::Uuid uuid;
        std::string className;
        std::string data;
    };
    struct ClassInfo {
        std::vector<StoredProperty> stored;
        // The class's property for each key column, null where it has none.
        std::vector<rk::ixo::meta::Property> columns;
        std::vector<rk::ixo::meta::Property> links;
    };

    template <class F> void write(F&& f);
    void rollback() noexcept;
    void checkUnmoved();
    const ClassInfo& info(const rk::ixo::meta::MetaClass& c);
    // Binds the key columns and the data from parameter `first` on; the data stays in row_ until
    // `s` has run.
    void bindRow(Statement& s, const rk::ixo::ModelElementImpl& e, int first);
    void insertLinks(const rk::ixo::ModelElementImpl& e, const rk::ixo::meta::Property& p);
    // The rows a statement of sequence, uuid, class and data gives.
    std::vector<Row> rowsOf(Statement& q);
    rk::ixo::ModelElement target(rk::ixo::ModelImpl& model, const StoredReference& r,
                                 const rk::ixo::meta::Property& property);
    rk::ixo::ModelElementImpl* materializeRow(rk::ixo::ModelImpl& model, const Row& row);
    rk::ixo::ModelElementImpl* materialize(rk::ixo::ModelImpl& model, std::uint64_t seq,
                                           const rk::ixo::Uuid& uuid, std::string_view className,
                                           std::string_view data);
    // The concrete class of that name; CorruptStore for a name no concrete class has.
    const rk::ixo::meta::MetaClass& classNamed(std::string_view name);

    const StoreLayout layout_;
    std::unique_ptr<StoreLock> lock_;
    std::unique_ptr<Database> db_;
    Statement insert_, updateData_, erase_, eraseLinks_, eraseLinksOf_, insertLink_, eraseAll_,
        eraseAllLinks_, changeUuid_, byUuid_, byClass_, allRows_, byLink_, lastSequence_, begin_, commit_;
    // Per key column: rows of a class with a value, and with none.
    std::vector<Statement> byKey_, byNoKey_, updateKey_;
    // Per key column and column along: rows with a value, each beside the row its other key names.
    std::map<std::pair<int, int>, Statement> byKeyAlong_;
    std::unordered_map<const rk::ixo::meta::MetaClass*, ClassInfo> classes_;
    // The encoded row of the write in progress, bound in place: its room serves the next row.
    std::string row_;
    std::vector<std::pair<std::string, const rk::ixo::meta::MetaClass*>> classNames_;
    std::vector<StoredField> fields_;
    bool inTransaction_ = false;
    bool failed_ = false;
    // Inside the model's read-only transaction: one SQLite transaction holds the view.
    bool reading_ = false;
    // Every write so far went in: the rows are the model's elements, and counts of them its own.
    bool inStep_ = true;
    Statement countClass_, countLink_;
    std::vector<Statement> countKey_, countNoKey_;
};

} // namespace zel_datasource::detail
