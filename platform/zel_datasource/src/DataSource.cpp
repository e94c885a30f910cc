#include "ElementCodec.hpp"
#include "Sqlite.hpp"

#include <zel_datasource/DataSource.hpp>
#include <zel_datasource/Messages.hpp>

#include <corvel/core/except/Exception.hpp>
#include <corvel/core/except/IMsgIDException.hpp>
#include <jw/i18n/convert.hpp>
#include <rk/ixo/meta/MetaClass.hpp>
#include <vesk/Item.hpp>
#include <vesk/MetaPackageVesk.hpp>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <utility>

namespace zel_datasource {
namespace {

using corvel::core::except::throwMessage;
using detail::Statement;
using rk::ixo::ModelElement;
using rk::ixo::ModelElementImpl;
using rk::ixo::ModelImpl;
using rk::ixo::Uuid;
using rk::ixo::Value;
using rk::ixo::meta::MetaClass;
using rk::ixo::meta::Property;

constexpr const char* kFormat = "element-store";
constexpr const char* kRolledBack = "the transaction was rolled back, a write in it having failed";
constexpr const char* kFormatVersion = "1";

// Indexed properties get a column of their own, so that the store finds elements by them; the
// relationships' ends too, so that an item comes with its relationships.
constexpr std::size_t kKeyCount = 6;
constexpr std::array<const char16_t*, kKeyCount> kKeyProperties = {
    u"Id", u"Type", u"Address", u"ParentArtifact", u"SourceItem", u"DestinationItem"};
constexpr std::array<const char*, kKeyCount> kKeyColumns = {"k_id",     "k_type",   "k_address",
                                                            "k_parent", "k_source", "k_destination"};
constexpr std::size_t kSource = 4;
constexpr std::size_t kDestination = 5;

const char* const kSchema = R"sql(
CREATE TABLE zel_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE zel_elements(
  uuid BLOB NOT NULL UNIQUE,
  class TEXT NOT NULL,
  k_id BLOB, k_type TEXT, k_address TEXT, k_parent BLOB, k_source BLOB, k_destination BLOB,
  data BLOB NOT NULL);
CREATE INDEX zel_by_id ON zel_elements(k_id) WHERE k_id IS NOT NULL;
CREATE INDEX zel_by_source ON zel_elements(k_source) WHERE k_source IS NOT NULL;
CREATE INDEX zel_by_destination ON zel_elements(k_destination) WHERE k_destination IS NOT NULL;
)sql";

void bindKey(Statement& s, int i, const Value& v) {
    const auto& p = v.payload();
    if (const auto* u = std::get_if<Uuid>(&p))
        s.bindBlob(i, u->data, 16);
    else if (const auto* t = std::get_if<std::string>(&p))
        s.bindText(i, *t);
    else if (const auto* t = std::get_if<std::u16string>(&p))
        s.bindText(i, jw::i18n::to_string(*t));
    else if (const auto* e = std::get_if<ModelElement>(&p); e != nullptr && *e)
        s.bindBlob(i, e->get()->getUuid().data, 16);
    else
        s.bindNull(i);
}

Uuid uuidOf(std::string_view blob) {
    if (blob.size() != 16)
        throwMessage(msg::CorruptStore("an element uuid of " + std::to_string(blob.size()) + " bytes"));
    Uuid u;
    std::memcpy(u.data, blob.data(), 16);
    return u;
}

const MetaClass& concreteClass(std::string_view name) {
    const MetaClass* c = MetaClass::findByName(std::string(name));
    if (c == nullptr || c->isAbstract())
        throwMessage(msg::CorruptStore("an element of unknown class " + std::string(name)));
    return *c;
}

void writeSchema(detail::Database& db, const std::string& packageVersion) {
    db.exec("BEGIN");
    db.exec(kSchema);
    Statement meta(db.handle(), "INSERT INTO zel_meta(key, value) VALUES(?, ?)");
    for (const auto& [key, value] : {std::pair<const char*, std::string>{"format", kFormat},
                                     {"format_version", kFormatVersion},
                                     {"package", vesk::MetaPackageVesk::getInstance().getName()},
                                     {"package_version", packageVersion}}) {
        meta.bindText(1, key).bindText(2, value);
        meta.run();
    }
    db.exec("COMMIT");
}

// Refuses, without changing it, a file that is not a store of this library or of this version.
void checkExistingFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == 0 || ec)
        throwMessage(msg::NotAStore(path, ec ? ec.message() : "the file is empty"));
    char header[16] = {};
    std::ifstream(path, std::ios::binary).read(header, sizeof header);
    if (std::memcmp(header, "SQLite format 3", 16) != 0)
        throwMessage(msg::NotAStore(path, "the file is not a database"));

    std::string format, formatVersion, version;
    int code = SQLITE_OK;
    try {
        detail::Database db(path, SQLITE_OPEN_READONLY);
        try {
            Statement q(db.handle(), "SELECT key, value FROM zel_meta");
            while (q.step()) {
                const std::string_view key = q.textColumn(0);
                std::string value(q.textColumn(1));
                if (key == "format")
                    format = std::move(value);
                else if (key == "format_version")
                    formatVersion = std::move(value);
                else if (key == "package_version")
                    version = std::move(value);
            }
            Statement(db.handle(), "SELECT uuid, class, data FROM zel_elements LIMIT 0");
        } catch (const corvel::core::except::IMsgIDException&) {
            code = sqlite3_errcode(db.handle());
            throw;
        }
    } catch (const corvel::core::except::IMsgIDException& e) {
        // A store that cannot be reached (a folder without write access for its log, permissions,
        // locks, I/O) is not for that "not a store".
        const int primary = code & 0xFF;
        if (e.get_error_id() == "vyt_zel:datasource:CannotOpen")
            throw;
        if (primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || primary == SQLITE_READONLY ||
            primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_IOERR ||
            primary == SQLITE_NOMEM)
            throwMessage(msg::CannotOpen(path, sqlite3_errstr(code)));
        throwMessage(msg::NotAStore(path, e.getMessage().describe()));
    }
    if (format != kFormat || formatVersion != kFormatVersion)
        throwMessage(msg::NotAStore(path, "another kind of database"));
    if (version != vesk::MetaPackageVesk::kVersion)
        throwMessage(msg::PackageVersionMismatch(version, vesk::MetaPackageVesk::kVersion));
}

class Store final : public DataSource {
public:
    Store(const std::string& path, bool exists) {
        db_ = std::make_unique<detail::Database>(
            path, SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX);
        if (!exists)
            writeSchema(*db_, vesk::MetaPackageVesk::kVersion);
        db_->exec("PRAGMA journal_mode=WAL");
        // A committed transaction is in the log when COMMIT returns: a killed process loses nothing.
        db_->exec("PRAGMA synchronous=NORMAL");
        sqlite3* h = db_->handle();
        insert_ =
            Statement(h, "INSERT INTO zel_elements(uuid, class, k_id, k_type, k_address, k_parent, k_source, "
                         "k_destination, data) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
        update_ = Statement(h, "UPDATE zel_elements SET k_id = ?, k_type = ?, k_address = ?, k_parent = ?, "
                               "k_source = ?, k_destination = ?, data = ? WHERE uuid = ?");
        erase_ = Statement(h, "DELETE FROM zel_elements WHERE uuid = ?");
        eraseAll_ = Statement(h, "DELETE FROM zel_elements");
        byUuid_ = Statement(h, "SELECT class, data FROM zel_elements WHERE uuid = ?");
        for (std::size_t k = 0; k < kKeyCount; ++k)
            byKey_[k] = Statement(h, std::string("SELECT uuid, class, data FROM zel_elements WHERE ") +
                                         kKeyColumns[k] + " = ?1 AND " + kKeyColumns[k] +
                                         " IS NOT NULL ORDER BY rowid");
        byClass_ = Statement(h, "SELECT uuid, data FROM zel_elements WHERE class = ? ORDER BY rowid");
        begin_ = Statement(h, "BEGIN");
        commit_ = Statement(h, "COMMIT");
    }

    ~Store() override { detach(); }

    void elementCreated(const ModelElementImpl& e) override {
        write([&] {
            insert_.bindBlob(1, e.getUuid().data, 16).bindText(2, e.metaClass().getName());
            bindRow(insert_, e, 3);
            insert_.run();
        });
    }

    void elementChanged(const ModelElementImpl& e, const Property& p) override {
        if (!p.reportsChanges())
            return;
        write([&] {
            bindRow(update_, e, 1);
            update_.bindBlob(8, e.getUuid().data, 16);
            update_.run();
        });
    }

    void elementDestroyed(const ModelElementImpl& e) override {
        write([&] {
            erase_.bindBlob(1, e.getUuid().data, 16);
            erase_.run();
        });
    }

    void allElementsDestroyed() override {
        write([&] { eraseAll_.run(); });
    }

    void beginTransaction() override {
        if (!db_)
            return;
        failed_ = false;
        checkUnmoved();
        if (sqlite3_get_autocommit(db_->handle()))
            begin_.run();
        inTransaction_ = true;
    }

    // A transaction in which a write failed is rolled back whole, and its end says so: the store
    // holds all of a transaction or none of it.
    void commitTransaction() override {
        if (!db_)
            return;
        inTransaction_ = false;
        if (std::exchange(failed_, false)) {
            rollback();
            throwMessage(msg::WriteFailed(kRolledBack));
        }
        try {
            checkUnmoved();
            if (!sqlite3_get_autocommit(db_->handle()))
                commit_.run();
        } catch (...) {
            rollback();
            throw;
        }
    }

    ModelElementImpl* loadByUuid(ModelImpl& model, const Uuid& uuid) override {
        if (!db_)
            return nullptr;
        auto row = fetchByUuid(uuid);
        return row ? materializeRow(model, uuid, row->first, row->second) : nullptr;
    }

    ModelElementImpl* loadSingle(ModelImpl& model, const MetaClass& metaClass, const Property& property,
                                 const Value& value) override {
        if (!db_)
            return nullptr;
        std::size_t k = 0;
        while (k < kKeyCount && property.getName() != kKeyProperties[k])
            ++k;
        if (k == kKeyCount)
            return nullptr;
        Statement& q = byKey_[k];
        struct Reset {
            Statement& s;
            ~Reset() { s.reset(); }
        } reset{q};
        bindKey(q, 1, value);
        while (q.step()) {
            const Uuid uuid = uuidOf(q.blobColumn(0));
            const MetaClass& c = concreteClass(q.textColumn(1));
            if (!c.isSameOrDerivedFrom(metaClass))
                continue;
            // A loaded element answers for itself in the model; its row here may be stale.
            ModelElement loaded = model.findElement(uuid, 0);
            if (loaded && !loaded.get()->isProxy())
                continue;
            const std::string data(q.blobColumn(2));
            const std::string className(q.textColumn(1));
            q.reset();
            return materializeRow(model, uuid, className, data);
        }
        return nullptr;
    }

    void loadExtent(ModelImpl& model, const MetaClass& concreteClass) override {
        if (!db_)
            return;
        struct Reset {
            Statement& s;
            ~Reset() { s.reset(); }
        } reset{byClass_};
        byClass_.bindText(1, concreteClass.getName());
        // Rows first: materialising an element may read other rows.
        std::vector<std::pair<Uuid, std::string>> rows;
        while (byClass_.step())
            rows.emplace_back(uuidOf(byClass_.blobColumn(0)), std::string(byClass_.blobColumn(1)));
        byClass_.reset();
        const std::string className = concreteClass.getName();
        for (const auto& [uuid, data] : rows)
            materializeRow(model, uuid, className, data);
    }

    void resolve(ModelImpl& model, ModelElementImpl& proxy) override {
        if (!db_)
            return;
        const Uuid uuid = proxy.getUuid();
        if (auto row = fetchByUuid(uuid))
            materializeRow(model, uuid, row->first, row->second);
    }

    void loadCollections(ModelImpl& model, ModelElementImpl& item) override {
        if (db_)
            loadRelationshipsOf(model, item);
    }

    void detach() override {
        if (db_ && inTransaction_)
            rollback();
        inTransaction_ = false;
        failed_ = false;
        insert_ = Statement();
        update_ = Statement();
        erase_ = Statement();
        eraseAll_ = Statement();
        byUuid_ = Statement();
        byClass_ = Statement();
        for (auto& s : byKey_)
            s = Statement();
        begin_ = Statement();
        commit_ = Statement();
        db_.reset();
    }

private:
    // Runs a write; one that fails inside a transaction fails the transaction, whose later writes
    // are then refused until it ends.
    template <class F> void write(F&& f) {
        if (!db_)
            return;
        if (inTransaction_ && failed_)
            throwMessage(msg::WriteFailed(kRolledBack));
        try {
            if (!inTransaction_)
                checkUnmoved();
            f();
        } catch (...) {
            if (inTransaction_) {
                failed_ = true;
                rollback();
            }
            throw;
        }
    }

    void rollback() noexcept {
        if (db_ && !sqlite3_get_autocommit(db_->handle()))
            (void)sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Writes to a file that was moved, replaced or removed since it was opened would go where no
    // one opens them again: refused instead.
    void checkUnmoved() {
        int moved = 0;
        if (sqlite3_file_control(db_->handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
            throwMessage(msg::WriteFailed("the store file was moved, replaced or removed while it was open"));
    }

    struct ClassInfo {
        std::vector<detail::StoredProperty> stored;
        std::array<Property, kKeyCount> keys;
    };

    const ClassInfo& info(const MetaClass& c) {
        auto it = classes_.find(&c);
        if (it != classes_.end())
            return it->second;
        ClassInfo ci;
        ci.stored = detail::storedProperties(c);
        for (std::size_t k = 0; k < kKeyCount; ++k)
            ci.keys[k] = c.findProperty(kKeyProperties[k]);
        return classes_.emplace(&c, std::move(ci)).first->second;
    }

    // Binds the six keys and the data from parameter `first` on.
    void bindRow(Statement& s, const ModelElementImpl& e, int first) {
        const ClassInfo& ci = info(e.metaClass());
        for (std::size_t k = 0; k < kKeyCount; ++k) {
            if (ci.keys[k])
                bindKey(s, first + static_cast<int>(k), ci.keys[k].get(e));
            else
                s.bindNull(first + static_cast<int>(k));
        }
        const std::string data = detail::encodeElement(e, ci.stored);
        s.bindBlob(first + static_cast<int>(kKeyCount), data.data(), data.size());
    }

    std::optional<std::pair<std::string, std::string>> fetchByUuid(const Uuid& uuid) {
        struct Reset {
            Statement& s;
            ~Reset() { s.reset(); }
        } reset{byUuid_};
        byUuid_.bindBlob(1, uuid.data, 16);
        if (!byUuid_.step())
            return std::nullopt;
        return std::make_pair(std::string(byUuid_.textColumn(0)), std::string(byUuid_.blobColumn(1)));
    }

    // The element a stored reference names, of a class the property takes: a row that says
    // otherwise was changed behind the store's back, and would put an element where the model
    // takes it for one of another class.
    ModelElement target(ModelImpl& model, const detail::StoredReference& r, const Property& property) {
        if (!r.present)
            return ModelElement();
        ModelElement e = model.findElement(r.uuid, 0);
        const MetaClass& c = e ? e.get()->metaClass() : concreteClass(r.className);
        if (const MetaClass* expected = property.getReferencedClass();
            expected != nullptr && !c.isSameOrDerivedFrom(*expected))
            throwMessage(msg::CorruptStore("a reference " + jw::i18n::to_string(property.getName()) +
                                           " to an element of class " + c.getName()));
        return e ? e : ModelElement(model.findOrCreateProxy(c, r.uuid));
    }

    ModelElementImpl* materializeRow(ModelImpl& model, const Uuid& uuid, std::string_view className,
                                     std::string_view data) {
        const MetaClass& c = concreteClass(className);
        if (ModelElement loaded = model.findElement(uuid, 0)) {
            if (!loaded.get()->isProxy())
                return loaded.get();
            // A proxy made for a reference of another class than the row's own.
            if (&loaded.get()->metaClass() != &c)
                throwMessage(msg::CorruptStore("an element of class " + std::string(className) +
                                               " that a reference takes for one of class " +
                                               loaded.get()->metaClass().getName()));
        }
        std::vector<detail::DecodedProperty> decoded = detail::decodeElement(c, data);
        ModelElementImpl* e = model.materialize(c, uuid, [&](ModelElementImpl& x) {
            for (detail::DecodedProperty& d : decoded) {
                const rk::ixo::meta::Type& t = d.property.getType();
                if (&t == &rk::ixo::meta::Type::reference()) {
                    d.property.set(x, Value(t, target(model, d.targets.front(), d.property)));
                } else if (&t == &rk::ixo::meta::Type::referenceList()) {
                    rk::ixo::ElementList list;
                    for (const auto& r : d.targets)
                        list.push_back(target(model, r, d.property));
                    d.property.set(x, Value(t, std::move(list)));
                } else {
                    d.property.set(x, d.value);
                }
            }
        });
        // An item's relationships load when its collections are first used.
        if (e->metaClass().isSameOrDerivedFrom(vesk::MetaPackageVesk::getInstance().item()))
            e->markCollectionsPending();
        return e;
    }

    // The relationships that end at an item, their other ends as proxies; each collection is then
    // put in the store's order, which is the order they were made in.
    void loadRelationshipsOf(ModelImpl& model, const ModelElementImpl& item) {
        std::array<std::vector<vesk::Relationship>, 2> order;
        for (std::size_t k : {kSource, kDestination}) {
            std::vector<std::tuple<Uuid, std::string, std::string>> rows;
            {
                Statement& q = byKey_[k];
                struct Reset {
                    Statement& s;
                    ~Reset() { s.reset(); }
                } reset{q};
                q.bindBlob(1, item.getUuid().data, 16);
                while (q.step())
                    rows.emplace_back(uuidOf(q.blobColumn(0)), std::string(q.textColumn(1)),
                                      std::string(q.blobColumn(2)));
            }
            for (const auto& [uuid, className, data] : rows)
                order[k == kSource ? 0 : 1].push_back(vesk::handle_cast<vesk::Relationship>(
                    ModelElement(materializeRow(model, uuid, className, data))));
        }
        auto& self = static_cast<vesk::ItemImpl&>(const_cast<ModelElementImpl&>(item));
        self.orderOutgoingRelationships(order[0]);
        self.orderIncomingRelationships(order[1]);
    }

    std::unique_ptr<detail::Database> db_;
    Statement insert_, update_, erase_, eraseAll_, byUuid_, byClass_, begin_, commit_;
    std::array<Statement, kKeyCount> byKey_;
    std::unordered_map<const MetaClass*, ClassInfo> classes_;
    bool inTransaction_ = false;
    bool failed_ = false;
};

} // namespace

DataSource::~DataSource() = default;

std::shared_ptr<DataSource> DataSource::create(const std::u16string& path, const rk::ixo::Model& model,
                                               ToModelSync toModel, ToDataSourceSync toDataSource,
                                               SyncTiming timing) {
    const std::string file = jw::i18n::to_string(path);
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    if (exists)
        checkExistingFile(file);
    std::shared_ptr<Store> store;
    try {
        store = std::make_shared<Store>(file, exists);
    } catch (...) {
        // A store that could not be made, on a full disk say, leaves no part of itself for later
        // opens to refuse as "not a store".
        if (!exists)
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                std::filesystem::remove(file + suffix, ec);
        throw;
    }
    model->attachDataSource(store, toModel, toDataSource, timing);
    return store;
}

void DataSource::writeEmptyStore(const std::u16string& path, const std::string& packageVersion) {
    detail::Database db(jw::i18n::to_string(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    writeSchema(db, packageVersion);
}

} // namespace zel_datasource
