/*
 * Wraps a SQLite connection and its prepared statements, so that a failed open, prepare, step or
 * exec throws a message with SQLite's own text. A statement is bound by chained calls, then run to
 * its end or stepped row by row, and reset before it is bound again; run() does that reset itself.
 */
#include "Sqlite.hpp"

#include <zel_datasource/Messages.hpp>

#include <corvel/core/except/Exception.hpp>

namespace zel_datasource::detail {

using corvel::core::except::throwMessage;

void fail(sqlite3* db, bool writing) {
    // Copied at once: the text belongs to the connection, and its next call may overwrite it.
    const std::string reason = db != nullptr ? sqlite3_errmsg(db) : "no connection";
    if (writing)
        throwMessage(msg::WriteFailed(reason));
    throwMessage(msg::ReadFailed(reason));
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_,
                           nullptr) != SQLITE_OK)
        fail(db, false);
    // rfind from position 0 tests only the start of the text, and in upper case, so these three
    // words must be written that way.
    writes_ = !sqlite3_stmt_readonly(stmt_) || sql.rfind("BEGIN", 0) == 0 || sql.rfind("COMMIT", 0) == 0 ||
              sql.rfind("ROLLBACK", 0) == 0;
}

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        // Finalizing a null statement does nothing, so a default-made one can be assigned over.
        sqlite3_finalize(stmt_);
        db_ = o.db_;
        stmt_ = o.stmt_;
        writes_ = o.writes_;
        o.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bindBlob(int i, const void* data, std::size_t n) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes now, so the caller may pass a temporary.
    sqlite3_bind_blob(stmt_, i, data, static_cast<int>(n), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindKeptBlob(int i, std::string_view bytes) {
    sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    return *this;
}

Statement& Statement::bindText(int i, std::string_view text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindInt(int i, std::int64_t value) {
    sqlite3_bind_int64(stmt_, i, value);
    return *this;
}

Statement& Statement::bindNull(int i) {
    sqlite3_bind_null(stmt_, i);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Ends the failed run, so that the statement holds no lock and can be used again. The
    // connection still has the error text for fail().
    sqlite3_reset(stmt_);
    fail(db_, writes_);
}

void Statement::run() {
    // A destructor, so that the bindings also go when step() throws: a blob bound in place must
    // not stay bound after its bytes change.
    struct Reset {
        Statement& s;
        ~Reset() { s.reset(); }
    } r{*this};
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string_view Statement::textColumn(int i) const {
    // The text is fetched before its length, as fetching may convert it and so change the byte
    // count. The view ends with the next step or reset.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p == nullptr ? std::string_view()
                        : std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
}

std::string_view Statement::blobColumn(int i) const {
    // SQLite gives a null pointer for an empty blob as well as for NULL; isNull() tells them
    // apart.
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
    return p == nullptr ? std::string_view()
                        : std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
}

std::int64_t Statement::intColumn(int i) const {
    return sqlite3_column_int64(stmt_, i);
}

bool Statement::isNull(int i) const {
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}

Database::Database(const std::string& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. It carries the reason,
        // which is copied before the close, and has to be closed here because a constructor that
        // throws runs no destructor.
        const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throwMessage(msg::CannotOpen(path, reason));
    }
    sqlite3_extended_result_codes(db_, 1);
    // Waits up to five seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
}

Database::~Database() {
    // The v2 close waits for statements still alive, so they may be destroyed after the connection
    // object.
    sqlite3_close_v2(db_);
}

void Database::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db_, true);
}

} // namespace zel_datasource::detail
