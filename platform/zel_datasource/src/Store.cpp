/*
 * Keeps a model and its SQLite file in step. Changes to elements go out through write(), which
 * refuses more work once a transaction has failed; load calls find rows by uuid, class, key or
 * link and materialize() turns them into elements. The data column holds all stored properties of
 * an element, while key columns and the table zel_links repeat some of them for lookup. The
 * prepared statements, row_ and fields_ are shared between calls, so each use must finish with
 * them before the next. After detach() the calls find no connection and return without effect.
 */
#include "Store.hpp"

#include <zel_datasource/Messages.hpp>

#include <corvel/core/except/Exception.hpp>
#include <jw/i18n/convert.hpp>
#include <rk/ixo/meta/Type.hpp>

#include <algorithm>
#include <cstring>
#include <utility>

namespace zel_datasource::detail {
namespace {

using corvel::core::except::throwMessage;
using rk::ixo::ElementList;
using rk::ixo::ModelElement;
using rk::ixo::ModelElementImpl;
using rk::ixo::ModelImpl;
using rk::ixo::Uuid;
using rk::ixo::Value;
using rk::ixo::meta::MetaClass;
using rk::ixo::meta::Property;
using rk::ixo::meta::Type;

constexpr const char* kRolledBack = "the transaction was rolled back, a write in it having failed";
// Rows are read by position, so this order is fixed: 0 seq, 1 uuid, 2 class, 3 data.
constexpr const char* kRowColumns = "seq, uuid, class, data";

// Writes and lookups both bind keys here, so a value is looked for in the form it was stored in: a
// uuid or an element as 16 bytes, either kind of string as text. What is left, a null element
// included, becomes NULL.
void bindKey(Statement& s, int i, const Value& v) {
    const auto& p = v.payload();
    if (const auto* u = std::get_if<Uuid>(&p))
        s.bindBlob(i, u->data, 16);
    else if (const auto* t = std::get_if<std::string>(&p))
        s.bindText(i, *t);
    else if (const auto* w = std::get_if<std::u16string>(&p))
        s.bindText(i, jw::i18n::to_string(*w));
    else if (const auto* e = std::get_if<ModelElement>(&p); e != nullptr && *e)
        s.bindBlob(i, e->get()->getUuid().data, 16);
    else
        s.bindNull(i);
}

// In SQL "= NULL" matches no row, so such a key needs the statements with IS NULL.
bool isNullKey(const Value& v) {
    const auto* e = std::get_if<ModelElement>(&v.payload());
    return v.empty() || (e != nullptr && !*e);
}

Uuid uuidOf(std::string_view blob) {
    // Checked before the copy, which would otherwise read past a shorter blob. A NULL column
    // arrives as an empty view and throws with 0 bytes.
    if (blob.size() != 16)
        throwMessage(msg::CorruptStore("an element uuid of " + std::to_string(blob.size()) + " bytes"));
    Uuid u;
    std::memcpy(u.data, blob.data(), 16);
    return u;
}

const MetaClass& concreteClass(std::string_view name) {
    const MetaClass* c = MetaClass::findByName(std::string(name));
    // An abstract class has no elements of its own, so a row that names one is as wrong as a row
    // with an unknown name.
    if (c == nullptr || c->isAbstract())
        throwMessage(msg::CorruptStore("an element of unknown class " + std::string(name)));
    return *c;
}

// Resets the statement on every way out, an exception included. A SELECT left half read would keep
// its read transaction open.
struct Reset {
    Statement& s;
    ~Reset() { s.reset(); }
};

} // namespace

Store::Store(const StoreFile& file, bool writing)
    : layout_(file.layout()), lock_(std::make_unique<StoreLock>(file.path(), writing)) {
    // The lock is taken in the initialiser list, before this connection opens the file. NOMUTEX
    // turns off SQLite's own locking between threads, so one store must not be used by two threads
    // at once.
    db_ = std::make_unique<Database>(file.path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    db_->exec("PRAGMA journal_mode=WAL");
    // A committed transaction is in the log when COMMIT returns: a killed process loses nothing.
    db_->exec("PRAGMA synchronous=NORMAL");
    // Pages read or written once stay: a walk reads much of the file, a large transaction writes
    // it, and SQLite's default cache of 2 MB would spill and re-read. Pages are taken as needed, so
    // a small file keeps a small cache.
    db_->exec(("PRAGMA cache_size=-" + std::to_string(cacheLimitKib.load())).c_str());
    sqlite3* h = db_->handle();
    std::string columns, values;
    // With key columns a and b the insert takes seq, uuid, class, a, b, data as parameters 1 to 6.
    // bindRow relies on this order: it starts at 4 and puts data right after the last key column.
    for (const std::string& c : layout_.columns()) {
        columns += ", " + StoreLayout::quoted(c);
        values += ", ?";
    }
    insert_ = Statement(h, "INSERT INTO zel_elements(seq, uuid, class" + columns + ", data) VALUES(?, ?, ?" +
                               values + ", ?)");
    updateData_ = Statement(h, "UPDATE zel_elements SET data = ?1 WHERE seq = ?2");
    // One statement for each key column, in the order of layout_.columns(), so that the result of
    // columnOf() serves as the index. The other lists of statements by key are built the same way.
    for (const std::string& c : layout_.columns())
        updateKey_.emplace_back(h, "UPDATE zel_elements SET " + StoreLayout::quoted(c) +
                                       " = ?1, data = ?2 WHERE seq = ?3");
    erase_ = Statement(h, "DELETE FROM zel_elements WHERE seq = ?");
    eraseLinks_ = Statement(h, "DELETE FROM zel_links WHERE seq = ?");
    eraseLinksOf_ = Statement(h, "DELETE FROM zel_links WHERE seq = ? AND name = ?");
    insertLink_ = Statement(h, "INSERT INTO zel_links(seq, name, target) VALUES(?, ?, ?)");
    eraseAll_ = Statement(h, "DELETE FROM zel_elements");
    eraseAllLinks_ = Statement(h, "DELETE FROM zel_links");
    changeUuid_ = Statement(h, "UPDATE zel_elements SET uuid = ? WHERE seq = ?");
    byUuid_ = Statement(h, std::string("SELECT ") + kRowColumns + " FROM zel_elements WHERE uuid = ?");
    byClass_ = Statement(h, std::string("SELECT ") + kRowColumns +
                                " FROM zel_elements WHERE class = ? ORDER BY seq");
    // zel_links has a row for each element in a link list: seq is the element that holds the list,
    // target the uuid of the one in it. The query goes from a target back to the holders, of one
    // class at a time.
    byLink_ =
        Statement(h, "SELECT e.seq, e.uuid, e.class, e.data FROM zel_links l JOIN zel_elements e ON "
                     "e.seq = l.seq WHERE l.target = ?1 AND l.name = ?2 AND e.class = ?3 ORDER BY e.seq");
    for (const std::string& c : layout_.columns()) {
        const std::string column = StoreLayout::quoted(c);
        byKey_.emplace_back(h, std::string("SELECT ") + kRowColumns +
                                   " FROM zel_elements WHERE class = ?1 AND " + column +
                                   " = ?2 ORDER BY seq");
        byNoKey_.emplace_back(h, std::string("SELECT ") + kRowColumns +
                                     " FROM zel_elements WHERE class = ?1 AND " + column +
                                     " IS NULL ORDER BY seq");
    }
    lastSequence_ = Statement(h, "SELECT max(seq) FROM zel_elements");
    allRows_ = Statement(h, std::string("SELECT ") + kRowColumns + " FROM zel_elements");
    countClass_ = Statement(h, "SELECT count(*) FROM zel_elements WHERE class = ?1");
    countLink_ = Statement(h, "SELECT count(*) FROM zel_links l JOIN zel_elements e ON e.seq = l.seq WHERE "
                              "l.target = ?1 AND l.name = ?2 AND e.class = ?3");
    for (const std::string& c : layout_.columns()) {
        const std::string column = StoreLayout::quoted(c);
        countKey_.emplace_back(h,
                               "SELECT count(*) FROM zel_elements WHERE class = ?1 AND " + column + " = ?2");
        countNoKey_.emplace_back(h, "SELECT count(*) FROM zel_elements WHERE class = ?1 AND " + column +
                                        " IS NULL");
    }
    begin_ = Statement(h, "BEGIN");
    commit_ = Statement(h, "COMMIT");
}

Store::~Store() {
    detach();
}

// --- writing ------------------------------------------------------------------------------------

void Store::elementCreated(const ModelElementImpl& e) {
    // The element's sequence number is the row's seq, by which later updates and deletes find it.
    // Links follow in their own table, one row for each target.
    write([&] {
        insert_.bindInt(1, static_cast<std::int64_t>(e.sequence()))
            .bindBlob(2, e.getUuid().data, 16)
            .bindText(3, e.metaClass().getName());
        bindRow(insert_, e, 4);
        insert_.run();
        for (const Property& p : info(e.metaClass()).links)
            insertLinks(e, p);
    });
}

void Store::elementChanged(const ModelElementImpl& e, const Property& p) {
    // storedProperties leaves such a property out of the row, so there is nothing to write.
    if (!p.reportsChanges())
        return;
    // Only the column of the property changes, so that SQLite updates no index of another.
    write([&] {
        // The data column is one blob of all stored properties, so it is encoded again whole even
        // when one of them changed.
        encodeElement(e, info(e.metaClass()).stored, row_);
        const auto seq = static_cast<std::int64_t>(e.sequence());
        if (const int column = layout_.columnOf(p); column >= 0) {
            Statement& update = updateKey_[static_cast<std::size_t>(column)];
            bindKey(update, 1, p.get(e));
            update.bindKeptBlob(2, row_).bindInt(3, seq);
            update.run();
        } else {
            updateData_.bindKeptBlob(1, row_).bindInt(2, seq);
            updateData_.run();
        }
        // The former targets are not known here, so all links of this property go and the present
        // ones are written. For a list changed from A, B to B, C that is two rows deleted and two
        // inserted.
        if (layout_.isLink(p)) {
            eraseLinksOf_.bindInt(1, seq).bindText(2, jw::i18n::to_string(p.getName()));
            eraseLinksOf_.run();
            insertLinks(e, p);
        }
    });
}

void Store::elementDestroyed(const ModelElementImpl& e) {
    write([&] {
        // Deletes the links that this element holds. Those with it as their target belong to the
        // elements holding them.
        eraseLinks_.bindInt(1, static_cast<std::int64_t>(e.sequence()));
        eraseLinks_.run();
        erase_.bindInt(1, static_cast<std::int64_t>(e.sequence()));
        erase_.run();
    });
}

void Store::allElementsDestroyed() {
    write([&] {
        eraseAllLinks_.run();
        eraseAll_.run();
    });
}

void Store::elementUuidChanged(const ModelElementImpl& e, const Uuid&) {
    write([&] {
        changeUuid_.bindBlob(1, e.getUuid().data, 16).bindInt(2, static_cast<std::int64_t>(e.sequence()));
        changeUuid_.run();
    });
}

void Store::beginTransaction() {
    if (!db_)
        return;
    // A failure left from an earlier transaction must not make this one refuse its writes.
    failed_ = false;
    checkUnmoved();
    // Autocommit is on exactly while no SQL transaction is open. SQLite refuses a BEGIN inside
    // another, so one that beginRead opened is taken over instead.
    if (sqlite3_get_autocommit(db_->handle()))
        begin_.run();
    // Set last: when the check or BEGIN throws, the store is not left believing that it is in a
    // transaction.
    inTransaction_ = true;
}

// A transaction in which a write failed is rolled back whole, and its end says so: the store holds
// all of a transaction or none of it.
void Store::commitTransaction() {
    if (!db_)
        return;
    inTransaction_ = false;
    // The flag is cleared even though this throws, so the failure ends with its transaction.
    // write() has already rolled back; the call here ends a transaction that a beginRead opened
    // since, and otherwise does nothing.
    if (std::exchange(failed_, false)) {
        rollback();
        throwMessage(msg::WriteFailed(kRolledBack));
    }
    try {
        // Inside the try, so that a moved file also has its open transaction rolled back.
        checkUnmoved();
        if (!sqlite3_get_autocommit(db_->handle()))
            commit_.run();
    } catch (...) {
        // The model keeps what the store has just rolled back: its rows no longer count for it.
        inStep_ = false;
        rollback();
        throw;
    }
    // A read-only transaction around this one goes on with a view of what was just committed.
    if (reading_)
        begin_.run();
}

// Each statement out of a transaction takes and gives back SQLite's locks and checks the file:
// a walk of many statements does it once. Writes made meanwhile (there should be none) commit at
// the end.
void Store::beginRead() {
    if (!db_ || reading_)
        return;
    // Inside a write transaction no BEGIN is needed: the reads join it and see its uncommitted
    // rows.
    if (sqlite3_get_autocommit(db_->handle()))
        begin_.run();
    reading_ = true;
}

void Store::endRead() {
    // The order of the tests matters. reading_ is cleared even inside a write transaction, whose
    // commit then opens no further transaction for reads; committing is left to commitTransaction.
    if (!db_ || !std::exchange(reading_, false) || inTransaction_)
        return;
    try {
        if (!sqlite3_get_autocommit(db_->handle()))
            commit_.run();
    } catch (...) {
        rollback();
        throw;
    }
}

// Runs a write; one that fails inside a transaction fails the transaction, whose later writes are
// then refused until it ends.
template <class F> void Store::write(F&& f) {
    if (!db_)
        return;
    // The rollback put SQLite back into autocommit, where a later write of the same transaction
    // would be committed on its own. Refusing it keeps the transaction all or nothing.
    if (inTransaction_ && failed_)
        throwMessage(msg::WriteFailed(kRolledBack));
    try {
        // Inside a transaction the check is made at its start and before its commit, which spares
        // one for each row.
        if (!inTransaction_)
            checkUnmoved();
        f();
    } catch (...) {
        // The model now has a change that the file lacks, so count() must stop answering from the
        // file.
        inStep_ = false;
        if (inTransaction_) {
            failed_ = true;
            rollback();
        }
        throw;
    }
}

// Called while another exception is on its way, so it throws nothing and drops the result of
// ROLLBACK. SQLite ends the transaction by itself on some errors, such as a full disk; the
// autocommit test then finds nothing to undo.
void Store::rollback() noexcept {
    reading_ = false;
    if (db_ && !sqlite3_get_autocommit(db_->handle()))
        (void)sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// Writes to a file that was moved, replaced or removed since it was opened would go where no one
// opens them again: refused instead.
void Store::checkUnmoved() {
    int moved = 0;
    // When SQLite cannot answer the question, the file counts as unmoved.
    if (sqlite3_file_control(db_->handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        throwMessage(msg::WriteFailed("the store file was moved, replaced or removed while it was open"));
}

// Worked out on the first use of a class and kept, as every row written or read needs it. The
// field lists of scanElement point into its stored properties, so an entry is not changed later.
const Store::ClassInfo& Store::info(const MetaClass& c) {
    auto it = classes_.find(&c);
    if (it != classes_.end())
        return it->second;
    ClassInfo ci;
    ci.stored = storedProperties(c);
    // One slot for each key column of the layout. A column whose property this class lacks keeps
    // an empty Property, which bindRow writes as NULL.
    ci.columns.resize(layout_.columns().size());
    for (const Property& p : c.getAllProperties()) {
        if (const int column = layout_.columnOf(p); column >= 0)
            ci.columns[static_cast<std::size_t>(column)] = p;
        else if (layout_.isLink(p))
            ci.links.push_back(p);
    }
    return classes_.emplace(&c, std::move(ci)).first->second;
}

void Store::bindRow(Statement& s, const ModelElementImpl& e, int first) {
    const ClassInfo& ci = info(e.metaClass());
    int i = first;
    for (const Property& p : ci.columns) {
        if (p)
            bindKey(s, i, p.get(e));
        else
            s.bindNull(i);
        // Counted up for empty slots too, so that each value meets its own column and data comes
        // last.
        ++i;
    }
    encodeElement(e, ci.stored, row_);
    // row_ is bound without a copy and shared by all writes, so the caller must run the statement
    // before anything else is encoded.
    s.bindKeptBlob(i, row_);
}

void Store::insertLinks(const ModelElementImpl& e, const Property& p) {
    const std::string name = jw::i18n::to_string(p.getName());
    // Held in a local so that the list outlives the loop over it.
    const Value targets = p.get(e);
    for (const ModelElement& target : targets.as<ElementList>()) {
        // A null entry has no uuid to be found by. It stays in the element's data, where its place
        // in the list is kept.
        if (!target)
            continue;
        // run() clears the bindings, so all three are bound again for each target.
        insertLink_.bindInt(1, static_cast<std::int64_t>(e.sequence()))
            .bindText(2, name)
            .bindBlob(3, target.get()->getUuid().data, 16);
        insertLink_.run();
    }
}

// --- reading ------------------------------------------------------------------------------------

std::uint64_t Store::nextSequence() {
    if (!db_)
        return 1;
    Reset reset{lastSequence_};
    // On an empty table max() still gives one row, holding NULL, which reads as 0: the first
    // number is 1. With 41 as the highest seq the next is 42.
    return lastSequence_.step() ? static_cast<std::uint64_t>(lastSequence_.intColumn(0)) + 1 : 1;
}

// The caller binds the parameters first; they are cleared on return. Names and data are copied
// into the rows, because SQLite's own pointers end with the next step.
std::vector<Store::Row> Store::rowsOf(Statement& q) {
    Reset reset{q};
    std::vector<Row> rows;
    // Rows first: materialising an element may read other rows.
    while (q.step())
        rows.push_back(Row{static_cast<std::uint64_t>(q.intColumn(0)), uuidOf(q.blobColumn(1)),
                           std::string(q.textColumn(2)), std::string(q.blobColumn(3))});
    return rows;
}

ModelElementImpl* Store::loadByUuid(ModelImpl& model, const Uuid& uuid) {
    if (!db_)
        return nullptr;
    byUuid_.bindBlob(1, uuid.data, 16);
    const std::vector<Row> rows = rowsOf(byUuid_);
    // A null result means that no row has this uuid.
    return rows.empty() ? nullptr : materializeRow(model, rows.front());
}

void Store::loadByKey(ModelImpl& model, const std::vector<const MetaClass*>& classes,
                      const Property& property, const Value& value) {
    if (!db_)
        return;
    const bool link = layout_.isLink(property);
    const int column = layout_.columnOf(property);
    // The file has neither a column nor links to search by. That is a mistake of the caller, not
    // damage to the store, hence another kind of exception.
    if (!link && column < 0)
        throw std::logic_error("zel_datasource: no key column for the property");
    // The queries compare the class name exactly, so a derived class is found only when it is in
    // the list itself.
    for (const MetaClass* c : classes) {
        Statement* q = nullptr;
        if (link) {
            const auto& list = value.as<ElementList>();
            // The question put to a link is which elements hold this one in their list, so the
            // value must be a list of exactly one element that is not null.
            if (list.size() != 1 || !list.front())
                throw std::logic_error("zel_datasource: a link is asked for by one element");
            q = &byLink_;
            q->bindBlob(1, list.front().get()->getUuid().data, 16)
                .bindText(2, jw::i18n::to_string(property.getName()));
            q->bindText(3, c->getName());
        } else if (isNullKey(value)) {
            q = &byNoKey_[static_cast<std::size_t>(column)];
            q->bindText(1, c->getName());
        } else {
            q = &byKey_[static_cast<std::size_t>(column)];
            q->bindText(1, c->getName());
            bindKey(*q, 2, value);
        }
        for (const Row& row : rowsOf(*q))
            materializeRow(model, row);
    }
}

// Loads the elements with the key together with those that their property `along` refers to, in
// one query for each class. Loaded plainly, 100 members with 100 different targets could leave 100
// proxies, each resolved by a query of its own.
void Store::loadByKeyWith(ModelImpl& model, const std::vector<const MetaClass*>& classes,
                          const Property& property, const Value& value, const Property& along) {
    const int column = layout_.columnOf(property);
    const int alongColumn = layout_.columnOf(along);
    // The joined query needs both columns, and its "= ?2" would miss a null key. The plain load
    // finds the same members and leaves their references to be resolved later.
    if (!db_ || column < 0 || alongColumn < 0 || isNullKey(value)) {
        loadByKey(model, classes, property, value);
        return;
    }
    // Prepared when a pair of columns is first asked for and then kept: ten columns already make a
    // hundred pairs, too many to prepare on opening.
    auto [it, made] = byKeyAlong_.try_emplace({column, alongColumn});
    Statement& q = it->second;
    if (made) {
        const std::string key = StoreLayout::quoted(layout_.columns()[static_cast<std::size_t>(column)]);
        const std::string other =
            StoreLayout::quoted(layout_.columns()[static_cast<std::size_t>(alongColumn)]);
        // A LEFT JOIN, so that a member whose reference is null or leads to no row is still
        // returned, with NULL in the columns of t.
        q = Statement(db_->handle(),
                      "SELECT m.seq, m.uuid, m.class, m.data, t.seq, t.uuid, t.class, t.data FROM "
                      "zel_elements m LEFT JOIN zel_elements t ON t.uuid = m." +
                          other + " WHERE m.class = ?1 AND m." + key + " = ?2 ORDER BY m.seq");
    }
    for (const MetaClass* c : classes) {
        std::vector<Row> members, targets;
        {
            // The inner block ends before any element is made, so the query is closed by the time
            // materialising might run others.
            Reset reset{q};
            q.bindText(1, c->getName());
            bindKey(q, 2, value);
            while (q.step()) {
                members.push_back(Row{static_cast<std::uint64_t>(q.intColumn(0)), uuidOf(q.blobColumn(1)),
                                      std::string(q.textColumn(2)), std::string(q.blobColumn(3))});
                // Column 5 is the target's uuid, NULL when the join found none. Two members with
                // one target list it twice; materialize() returns the existing element the second
                // time.
                if (!q.isNull(5))
                    targets.push_back(Row{static_cast<std::uint64_t>(q.intColumn(4)), uuidOf(q.blobColumn(5)),
                                          std::string(q.textColumn(6)), std::string(q.blobColumn(7))});
            }
        }
        // The targets first: the members' references then find them made, not as proxies.
        for (const Row& row : targets)
            materializeRow(model, row);
        for (const Row& row : members)
            materializeRow(model, row);
    }
}

std::optional<std::size_t> Store::count(const std::vector<const MetaClass*>& classes,
                                        const Property* property, const Value* value) {
    const bool link = property != nullptr && layout_.isLink(*property);
    const int column = property != nullptr ? layout_.columnOf(*property) : -1;
    // An answer from the file holds only while the file has all that the model has. Otherwise, or
    // without a column or link to count by, the result is nullopt rather than a wrong number.
    if (!db_ || !inStep_ || (property != nullptr && !link && column < 0))
        return std::nullopt;
    std::size_t n = 0;
    for (const MetaClass* c : classes) {
        // Without a property all rows of the class are counted, and value is not looked at.
        Statement* q = &countClass_;
        if (link) {
            const auto& list = value->as<ElementList>();
            if (list.size() != 1 || !list.front())
                return std::nullopt;
            q = &countLink_;
            q->bindBlob(1, list.front().get()->getUuid().data, 16)
                .bindText(2, jw::i18n::to_string(property->getName()))
                .bindText(3, c->getName());
        } else if (property != nullptr && isNullKey(*value)) {
            q = &countNoKey_[static_cast<std::size_t>(column)];
            q->bindText(1, c->getName());
        } else if (property != nullptr) {
            q = &countKey_[static_cast<std::size_t>(column)];
            q->bindText(1, c->getName());
            bindKey(*q, 2, *value);
        } else {
            q->bindText(1, c->getName());
        }
        // Placed inside the loop: the next class may use the same statement, and SQLite refuses to
        // bind one that has been stepped and not reset.
        Reset reset{*q};
        if (q->step())
            n += static_cast<std::size_t>(q->intColumn(0));
    }
    return n;
}

void Store::loadExtent(ModelImpl& model, const MetaClass& concreteClass) {
    if (!db_)
        return;
    Reset reset{byClass_};
    byClass_.bindText(1, concreteClass.getName());
    const std::string& name = concreteClass.getName();
    // Made straight from SQLite's row: making elements reads no other row.
    while (byClass_.step())
        materialize(model, static_cast<std::uint64_t>(byClass_.intColumn(0)), uuidOf(byClass_.blobColumn(1)),
                    name, byClass_.blobColumn(3));
}

void Store::loadExtents(ModelImpl& model, const std::vector<const MetaClass*>& classes) {
    if (!db_)
        return;
    // For a single class the query by class reads just the rows wanted; the full walk below pays
    // off from two classes on.
    if (classes.size() < 2) {
        for (const MetaClass* c : classes)
            loadExtent(model, *c);
        return;
    }
    // Every row in the table's own order, which walks the file once, rather than a lookup of each
    // row by the index of its class.
    Reset reset{allRows_};
    while (allRows_.step()) {
        const std::string_view name = allRows_.textColumn(2);
        // An unknown class name throws here, even on a row whose class was not asked for.
        const MetaClass& c = classNamed(name);
        if (std::find(classes.begin(), classes.end(), &c) != classes.end())
            materialize(model, static_cast<std::uint64_t>(allRows_.intColumn(0)),
                        uuidOf(allRows_.blobColumn(1)), name, allRows_.blobColumn(3));
    }
}

// materialize() finds the proxy by its uuid and hands it to the model to be filled. When no row
// has the uuid, nothing happens to it.
void Store::resolve(ModelImpl& model, ModelElementImpl& proxy) {
    loadByUuid(model, proxy.getUuid());
}

void Store::detach() {
    // A transaction still open was never committed, so its writes are undone. rollback() also
    // clears reading_, which skips the next step.
    if (db_ && inTransaction_)
        rollback();
    if (db_ && reading_) {
        try {
            endRead();
        } catch (...) {
            rollback(); // ending anyway; a failed commit of reads loses nothing
        }
    }
    inTransaction_ = false;
    failed_ = false;
    // Assigning an empty statement finalizes the old one, so all are gone before the connection
    // closes.
    for (Statement* s : {&insert_, &updateData_, &erase_, &eraseLinks_, &eraseLinksOf_, &insertLink_,
                         &eraseAll_, &eraseAllLinks_, &changeUuid_, &byUuid_, &byClass_, &allRows_, &byLink_,
                         &lastSequence_, &begin_, &commit_, &countClass_, &countLink_})
        *s = Statement();
    byKey_.clear();
    byNoKey_.clear();
    byKeyAlong_.clear();
    countKey_.clear();
    countNoKey_.clear();
    updateKey_.clear();
    db_.reset();
    // Given up last, so that no other writer gets the store while this connection is still open. A
    // second detach() finds everything empty and does no harm.
    lock_.reset();
}

// The element a stored reference names, of a class the property takes: a row that says otherwise
// was changed behind the store's back, and would put an element where the model takes it for one of
// another class.
ModelElement Store::target(ModelImpl& model, const StoredReference& r, const Property& property) {
    if (!r.present)
        return ModelElement();
    // An element already in the model is judged by its actual class; the class name in the
    // reference counts only when there is none.
    ModelElementImpl* known = model.peek(r.uuid);
    const MetaClass& c = known != nullptr ? known->metaClass() : classNamed(r.className);
    // A derived class passes: where a property takes class A, an element of a class derived from A
    // is accepted. A property that names no class accepts any.
    if (const MetaClass* expected = property.getReferencedClass();
        expected != nullptr && !c.isSameOrDerivedFrom(*expected))
        throwMessage(msg::CorruptStore("a reference " + jw::i18n::to_string(property.getName()) +
                                       " to an element of class " + c.getName()));
    // A target not yet in the model becomes a proxy and its row is not read, so loading one
    // element does not pull in all that it leads to.
    return ModelElement(known != nullptr ? known : model.findOrCreateProxy(c, r.uuid));
}

ModelElementImpl* Store::materializeRow(ModelImpl& model, const Row& row) {
    return materialize(model, row.seq, row.uuid, row.className, row.data);
}

const MetaClass& Store::classNamed(std::string_view name) {
    // Compares views, so a class met before costs no new string and no search by name. A bad name
    // throws in concreteClass before anything is added.
    for (const auto& [known, c] : classNames_)
        if (known == name)
            return *c;
    const MetaClass& c = concreteClass(name);
    classNames_.emplace_back(std::string(name), &c);
    return c;
}

ModelElementImpl* Store::materialize(ModelImpl& model, std::uint64_t seq, const Uuid& uuid,
                                     std::string_view className, std::string_view data) {
    const MetaClass& c = classNamed(className);
    ModelElementImpl* known = model.peek(uuid);
    if (known != nullptr) {
        // An element already loaded is returned as it is: reading its row again must not overwrite
        // what the model has.
        if (!known->isProxy())
            return known;
        // A proxy made for a reference of another class than the row's own.
        if (&known->metaClass() != &c)
            throwMessage(msg::CorruptStore("an element of class " + std::string(className) +
                                           " that a reference takes for one of class " +
                                           known->metaClass().getName()));
    }
    // Taken while the element is made: making it reads no other row.
    std::vector<StoredField> fields = std::move(fields_);
    // Scans the whole row before the model makes anything, so a damaged one throws with no element
    // half filled.
    scanElement(info(c).stored, data, fields);
    // Hands the vector back with its room, also when filling throws, so that the next row can
    // reuse the memory.
    struct Keep {
        Store& store;
        std::vector<StoredField>& fields;
        ~Keep() { store.fields_ = std::move(fields); }
    } keep{*this, fields};
    // Leads the codec's references back to target(), which needs both the store and the model.
    struct Resolver final : ReferenceResolver {
        Store& store;
        ModelImpl& model;
        Resolver(Store& s, ModelImpl& m) : store(s), model(m) {}
        ModelElement resolve(const StoredReference& r, const Property& p) override {
            return store.target(model, r, p);
        }
    } resolver{*this, model};
    // Refers to locals of this call, so the initialiser has to run before materialize() returns
    // and must not be kept.
    struct Fill {
        std::string_view data;
        const std::vector<StoredField>& fields;
        Resolver& resolver;
    } fill{data, fields, resolver};
    // One reference captured, so that the initialiser needs no allocation.
    return model.materialize(
        c, uuid, seq, [&fill](ModelElementImpl& x) { fillElement(x, fill.data, fill.fields, fill.resolver); },
        known);
}

} // namespace zel_datasource::detail
