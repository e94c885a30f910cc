#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zel_datasource::detail {

// Owning wrappers of a connection and a prepared statement; errors throw the message the caller
// names, with SQLite's text.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept : db_(o.db_), stmt_(o.stmt_), writes_(o.writes_) { o.stmt_ = nullptr; }
    Statement& operator=(Statement&& o) noexcept;
    ~Statement();

    Statement& bindBlob(int i, const void* data, std::size_t n);
    // SQLite reads the bytes where they are, copying nothing: they stay unchanged until the
    // statement has run.
    Statement& bindKeptBlob(int i, std::string_view bytes);
    Statement& bindText(int i, std::string_view text);
    Statement& bindNull(int i);
    Statement& bindInt(int i, std::int64_t value);
    // True while a row is there; false when done.
    bool step();
    // Runs to the end, for statements without rows.
    void run();
    void reset();

    std::string_view textColumn(int i) const;
    std::string_view blobColumn(int i) const;
    bool isNull(int i) const;
    std::int64_t intColumn(int i) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    // Whether a failure is one of writing: SQLite counts BEGIN and COMMIT as read-only statements.
    bool writes_ = false;
};

class Database {
public:
    Database(const std::string& path, int flags);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    sqlite3* handle() const { return db_; }
    void exec(const char* sql);

private:
    sqlite3* db_ = nullptr;
};

// Throws the write or read failure message with SQLite's current error text.
[[noreturn]] void fail(sqlite3* db, bool writing);

} // namespace zel_datasource::detail
