#pragma once

#include "StoreLayout.hpp"

#include <array>
#include <optional>
#include <string>

namespace zel_datasource::detail {

class Database;

// The file of a store: what makes a new one and what tells an existing one apart from anything else.
class StoreFile {
public:
    static constexpr const char* kFormat = "element-store";
    static constexpr const char* kFormatVersion = "2";

    StoreFile(std::string path, const rk::ixo::meta::Package& package);

    const std::string& path() const { return path_; }
    const StoreLayout& layout() const { return layout_; }

    // Refuses, with no file left changed or added, a file that is not a store of this library
    // (NotAStore, CannotOpen) or that one of another package version or layout wrote
    // (PackageVersionMismatch). A store of another version is refused as one file: what its log
    // still held is in the file first (CannotOpen when that cannot be done).
    void check() const;
    // Makes a complete, empty store at the path: under another name in the same folder first, then
    // linked into place, so that a process killed at any moment leaves no store or a whole one.
    // False when another process made one there first.
    bool create() const;
    // The tables and the record of format, package and layout, claiming that package version.
    void writeSchema(Database& db, const std::string& packageVersion) const;

    // Which side files SQLite keeps beside the store exist now; removeAdded takes away those that
    // came since, after a refused open.
    class SideFiles {
    public:
        explicit SideFiles(const std::string& path);
        void removeAdded() const;

    private:
        std::string path_;
        std::array<bool, 3> existed_{};
    };

private:
    void foldLog() const;
    [[noreturn]] void refuseVersion(const std::string& version,
                                    const std::optional<std::string>& format) const;

    std::string path_;
    const rk::ixo::meta::Package* package_;
    StoreLayout layout_;
};

} // namespace zel_datasource::detail
