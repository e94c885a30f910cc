#include "StoreFile.hpp"

#include "Sqlite.hpp"

#include <zel_datasource/Messages.hpp>

#include <corvel/core/except/Exception.hpp>
#include <corvel/core/except/IMsgIDException.hpp>
#include <rk/ixo/Uuid.hpp>

#include <boost/uuid/uuid_io.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace zel_datasource::detail {
namespace {

using corvel::core::except::throwMessage;

constexpr std::array<const char*, 3> kSideSuffixes = {"-wal", "-shm", "-journal"};

void removeWithSideFiles(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    for (const char* suffix : kSideSuffixes)
        std::filesystem::remove(path + suffix, ec);
}

// Side files a removed store left at a path where no file is: SQLite finds them by name, so a new
// store there would play the old log into itself and share the old index with any process that
// still has the removed file open. The log is kept aside, under a name SQLite never opens; the
// index holds nothing of its own. A side file of a store made there meanwhile is left alone: a
// store is linked into place before SQLite opens it, so its side files come after the file.
void setAsideStrayFiles(const std::string& path) {
    std::error_code ec;
    const bool log = std::filesystem::exists(path + "-wal", ec);
    const bool index = std::filesystem::exists(path + "-shm", ec);
    if ((!log && !index) || std::filesystem::exists(path, ec))
        return;
    if (log) {
        std::string aside = path + "-wal.old";
        for (unsigned n = 1; std::filesystem::exists(aside, ec); ++n)
            aside = path + "-wal.old." + std::to_string(n);
        std::filesystem::rename(path + "-wal", aside, ec);
        if (ec)
            throwMessage(msg::CannotOpen(path, "the log of a removed store is beside it: " + ec.message()));
    }
    if (index)
        std::filesystem::remove(path + "-shm", ec);
}

} // namespace

StoreFile::StoreFile(std::string path, const rk::ixo::meta::Package& package)
    : path_(std::move(path)), package_(&package), layout_(package) {}

StoreFile::SideFiles::SideFiles(const std::string& path) : path_(path) {
    std::error_code ec;
    for (std::size_t i = 0; i < kSideSuffixes.size(); ++i)
        existed_[i] = std::filesystem::exists(path_ + kSideSuffixes[i], ec);
}

void StoreFile::SideFiles::removeAdded() const {
    std::error_code ec;
    for (std::size_t i = 0; i < kSideSuffixes.size(); ++i)
        if (!existed_[i])
            std::filesystem::remove(path_ + kSideSuffixes[i], ec);
}

void StoreFile::writeSchema(Database& db, const std::string& packageVersion) const {
    db.exec("BEGIN");
    db.exec(layout_.schema().c_str());
    Statement meta(db.handle(), "INSERT INTO zel_meta(key, value) VALUES(?, ?)");
    for (const auto& [key, value] : {std::pair<const char*, std::string>{"format", kFormat},
                                     {"format_version", kFormatVersion},
                                     {"package", package_->getName()},
                                     {"package_version", packageVersion},
                                     {"layout", layout_.text()}}) {
        meta.bindText(1, key).bindText(2, value);
        meta.run();
    }
    db.exec("COMMIT");
}

bool StoreFile::create() const {
    const std::string temporary =
        path_ + ".new-" + boost::uuids::to_string(rk::ixo::newRandomUuid()).substr(0, 8);
    try {
        {
            Database db(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            writeSchema(db, package_->getVersion());
            db.exec("PRAGMA journal_mode=WAL");
        }
        // Closed, the store is one file again: its log went back into it.
        setAsideStrayFiles(path_);
        if (::link(temporary.c_str(), path_.c_str()) != 0) {
            const int error = errno;
            if (error != EEXIST)
                throwMessage(msg::CannotOpen(path_, std::strerror(error)));
            removeWithSideFiles(temporary);
            return false;
        }
    } catch (...) {
        removeWithSideFiles(temporary);
        throw;
    }
    ::unlink(temporary.c_str());
    return true;
}

// A store refused for its version is moved aside by name, and SQLite finds its log and a journal a
// crash left by name too: left beside the path, the commits they hold would be missing from the
// file kept aside, and a new store at the path would take them up as its own.
void StoreFile::foldLog() const {
    std::error_code ec;
    const std::string log = path_ + "-wal";
    if (!std::filesystem::exists(log, ec) && !std::filesystem::exists(path_ + "-journal", ec))
        return;
    {
        Database db(path_, SQLITE_OPEN_READWRITE);
        // Reading rolls a crash's journal back; the checkpoint writes the log into the file, and
        // closing the last connection removes it.
        db.exec("SELECT count(*) FROM sqlite_master");
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    if (std::filesystem::file_size(log, ec) > 0 && !ec)
        throwMessage(msg::CannotOpen(path_, "its log could not be written into it"));
}

void StoreFile::check() const {
    std::error_code ec;
    if (std::filesystem::file_size(path_, ec) == 0 || ec)
        throwMessage(msg::NotAStore(path_, ec ? ec.message() : "the file is empty"));

    std::string format, formatVersion, package, version, layout;
    int code = SQLITE_OK;
    // SQLite reads the file itself: a descriptor of ours, closed again, would drop the locks that
    // other stores of this process hold on it.
    try {
        Database db(path_, SQLITE_OPEN_READONLY);
        try {
            Statement q(db.handle(), "SELECT key, value FROM zel_meta");
            while (q.step()) {
                const std::string_view key = q.textColumn(0);
                std::string value(q.textColumn(1));
                if (key == "format")
                    format = std::move(value);
                else if (key == "format_version")
                    formatVersion = std::move(value);
                else if (key == "package")
                    package = std::move(value);
                else if (key == "package_version")
                    version = std::move(value);
                else if (key == "layout")
                    layout = std::move(value);
            }
            Statement(db.handle(), "SELECT seq, uuid, class, data FROM zel_elements LIMIT 0");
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
            throwMessage(msg::CannotOpen(path_, sqlite3_errstr(code)));
        // Stores of the first format kept no sequence: what they hold is of another version.
        if (format == kFormat && formatVersion != kFormatVersion)
            refuseVersion(version, formatVersion);
        throwMessage(msg::NotAStore(path_, e.getMessage().describe()));
    }
    if (format != kFormat || package != package_->getName())
        throwMessage(msg::NotAStore(path_, "another kind of database"));
    if (formatVersion != kFormatVersion || layout != layout_.text())
        refuseVersion(version, formatVersion);
    if (version != package_->getVersion())
        refuseVersion(version, std::nullopt);
}

// PackageVersionMismatch, naming the store formats when they differ, once what the file's log held
// is in the file.
void StoreFile::refuseVersion(const std::string& version, const std::optional<std::string>& format) const {
    foldLog();
    if (!format)
        throwMessage(msg::PackageVersionMismatch(version, package_->getVersion()));
    throwMessage(
        msg::PackageVersionMismatch(version + " (store format " + *format + ")",
                                    package_->getVersion() + " (store format " + kFormatVersion + ")"));
}

} // namespace zel_datasource::detail
