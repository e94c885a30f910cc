/*
 * Attaches a store file to a model and starts over with a new store when the existing one is
 * refused for its package version. The shorter overload only supplies the library's create call as
 * the creator; the longer one prepares the directory, calls the creator, and on that one refusal
 * moves the old file aside and calls it again.
 */
#include "ConnectToZEL.hpp"

#include <corvel/core/except/IMsgIDException.hpp>
#include <jw/filesystem/operations.hpp>
#include <jw/i18n/convert.hpp>
#include <zel_datasource/DataSource.hpp>

namespace vesk {
namespace {

constexpr const char* kPackageVersionMismatch = "vyt_zel:datasource:PackageVersionMismatch";

// An earlier backup is never overwritten: the first of "<path>.old", "<path>.old.1", ... that is free.
jw::filesystem::basic_path freeBackupPath(const jw::filesystem::basic_path& path) {
    const std::u16string base = path.u16string() + u".old";
    jw::filesystem::basic_path backup(base);
    // With "g.old" and "g.old.1" both taken, n = 1 yields the second name, which exists too, and n
    // = 2 yields "g.old.2", which is returned.
    for (unsigned n = 1; jw::filesystem::exists(backup); ++n)
        backup = jw::filesystem::basic_path(base + u"." + jw::i18n::to_ustring(std::to_string(n)));
    return backup;
}

} // namespace

bool connectToZEL(const jw::filesystem::basic_path& path, const rk::ixo::Model& model,
                  rk::ixo::datasource::DataSource::ToModelSync toModel,
                  rk::ixo::datasource::DataSource::ToDataSourceSync toDataSource,
                  rk::ixo::datasource::DataSource::SyncTiming timing) {
    return connectToZEL(path, model, toModel, toDataSource, timing,
                        [](const std::u16string& pathText, const rk::ixo::Model& target, int toModelCode,
                           int toDataSourceCode, int timingCode) {
                            zel_datasource::DataSource::create(pathText, target, toModelCode,
                                                               toDataSourceCode, timingCode);
                        });
}

bool connectToZEL(const jw::filesystem::basic_path& path, const rk::ixo::Model& model,
                  rk::ixo::datasource::DataSource::ToModelSync toModel,
                  rk::ixo::datasource::DataSource::ToDataSourceSync toDataSource,
                  rk::ixo::datasource::DataSource::SyncTiming timing,
                  const DataSourceCreator& createDataSource) {
    // A path without a directory part lives in the working directory, which exists.
    const jw::filesystem::basic_path parent = jw::filesystem::detail::extract_parent_path(path);
    if (!parent.empty() && !jw::filesystem::exists(parent))
        jw::filesystem::create_directory(parent);

    // Read before the creator runs, because it may make the file itself; afterwards a new store
    // could not be told from one that was already there.
    const bool noFileBefore = !jw::filesystem::exists(path);
    try {
        createDataSource(path.u16string(), model, toModel, toDataSource, timing);
        return noFileBefore;
    } catch (const corvel::core::except::IMsgIDException& e) {
        // A refusal with another message id goes on to the caller, and the file stays under its
        // own name; only the version mismatch justifies setting a store aside.
        if (e.get_error_id() != kPackageVersionMismatch)
            throw;
    }
    // Only once: a second refusal reaches the caller, the old store already kept aside.
    jw::filesystem::rename(path, freeBackupPath(path));
    createDataSource(path.u16string(), model, toModel, toDataSource, timing);
    return true;
}

} // namespace vesk
