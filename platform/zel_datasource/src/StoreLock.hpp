#pragma once

#include <string>
#include <sys/types.h>
#include <utility>

namespace zel_datasource::detail {

// A store's hold on its file while it is open. A writing store claims the file for itself alone,
// in this process and in others: a second writer is refused with StoreInUse, as two models would
// each make elements the other does not know. Readers may open beside it.
//
// The claim is an open-file-description lock on a byte far past anything SQLite locks. The process
// opens the file once for it and closes it only when its last store of that file is gone: closing a
// file drops every POSIX lock the process holds on it, SQLite's included.
class StoreLock {
public:
    StoreLock(const std::string& path, bool writing);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    std::pair<dev_t, ino_t> file_{};
    bool writing_;
};

} // namespace zel_datasource::detail
