#include "Sqlite.hpp"
#include "Store.hpp"
#include "StoreFile.hpp"

#include <zel_datasource/DataSource.hpp>
#include <zel_datasource/Messages.hpp>

#include <corvel/core/except/Exception.hpp>

#include <jw/i18n/convert.hpp>
#include <vesk/MetaPackageVesk.hpp>

#include <filesystem>

namespace zel_datasource {

DataSource::~DataSource() = default;

std::shared_ptr<DataSource> DataSource::create(const std::u16string& path, const rk::ixo::Model& model,
                                               ToModelSync toModel, ToDataSourceSync toDataSource,
                                               SyncTiming timing) {
    // The system reads a path up to its first NUL: the store opened would be another file.
    if (path.find(u'\0') != std::u16string::npos)
        corvel::core::except::throwMessage(
            msg::CannotOpen(jw::i18n::to_string(path), "no file has a name with a NUL character"));
    // The store holds elements of the artifact model: its classes are known before any row is read.
    const detail::StoreFile file(jw::i18n::to_string(path), vesk::MetaPackageVesk::getInstance());
    std::error_code ec;
    bool exists = std::filesystem::exists(file.path(), ec);
    if (!exists && !file.create())
        exists = true; // another process made it first
    // A refused open leaves the folder as it found it.
    const detail::StoreFile::SideFiles sideFiles(file.path());
    std::shared_ptr<detail::Store> store;
    try {
        if (exists)
            file.check();
        store = std::make_shared<detail::Store>(file, toDataSource == 1);
    } catch (...) {
        store.reset();
        sideFiles.removeAdded();
        throw;
    }
    model->attachDataSource(store, toModel, toDataSource, timing);
    return store;
}

void DataSource::writeEmptyStore(const std::u16string& path, const std::string& packageVersion) {
    const detail::StoreFile file(jw::i18n::to_string(path), vesk::MetaPackageVesk::getInstance());
    detail::Database db(file.path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    file.writeSchema(db, packageVersion);
}

void DataSource::limitPageCache(std::size_t kib) {
    detail::Store::cacheLimitKib = kib;
}

} // namespace zel_datasource
