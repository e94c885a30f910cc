#pragma once

#include <jw/filesystem/basic_path.hpp>

#include <rk/ixo/Model.hpp>
#include <rk/ixo/datasource/DataSource.hpp>

#include <functional>
#include <string>

namespace vesk {

// Makes the store at a path and attaches it to the model, as the data-source library's create does.
using DataSourceCreator = std::function<void(const std::u16string& pathText, const rk::ixo::Model& model,
                                             rk::ixo::datasource::DataSource::ToModelSync toModel,
                                             rk::ixo::datasource::DataSource::ToDataSourceSync toDataSource,
                                             rk::ixo::datasource::DataSource::SyncTiming timing)>;

// Attaches the store file at `path` to the model. A missing parent directory is made (one level).
// A store of another package version is moved aside to "<path>.old" (or the first free
// "<path>.old.N" when that is taken) and a new store is made in its place. True when no file was
// at the path before, or when one was moved aside.
bool connectToZEL(const jw::filesystem::basic_path& path, const rk::ixo::Model& model,
                  rk::ixo::datasource::DataSource::ToModelSync toModel,
                  rk::ixo::datasource::DataSource::ToDataSourceSync toDataSource,
                  rk::ixo::datasource::DataSource::SyncTiming timing);

// The same over a given way of making the store, so that the recovery can run without one.
bool connectToZEL(const jw::filesystem::basic_path& path, const rk::ixo::Model& model,
                  rk::ixo::datasource::DataSource::ToModelSync toModel,
                  rk::ixo::datasource::DataSource::ToDataSourceSync toDataSource,
                  rk::ixo::datasource::DataSource::SyncTiming timing,
                  const DataSourceCreator& createDataSource);

} // namespace vesk
