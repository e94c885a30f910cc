#pragma once

#include <rk/ixo/Model.hpp>
#include <rk/ixo/datasource/DataSource.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace zel_datasource {

// The store behind the model framework's data-source interface: one SQLite file that records the
// artifact model's package version and holds every element of a model.
class DataSource : public rk::ixo::datasource::DataSource {
public:
    // Opens the store at the path, or creates it when no file is there, and attaches it to the model.
    // A store of another package version throws the message "vyt_zel:datasource:PackageVersionMismatch";
    // a file that is not a store throws another message of catalog "vyt_zel:datasource" and is left
    // as it was.
    static std::shared_ptr<DataSource> create(const std::u16string& path, const rk::ixo::Model& model,
                                              ToModelSync toModel, ToDataSourceSync toDataSource,
                                              SyncTiming timing);

    // For tests and tools: writes an empty store that claims the given package version.
    static void writeEmptyStore(const std::u16string& path, const std::string& packageVersion);

    // For tests: the most, in KiB, that a store opened afterwards keeps of its file in memory
    // (512 MiB unless set). A transaction larger than that writes part of itself before its end.
    static void limitPageCache(std::size_t kib);

    ~DataSource() override;
};

} // namespace zel_datasource
