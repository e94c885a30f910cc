/*
 * Keeps one process-wide table of claimed or read store files, guarded by a single mutex. A lock
 * enters its file there when constructed and leaves when destroyed. Writers in this process are
 * told apart by a flag in the table, writers in other processes by a file lock, so both checks are
 * needed.
 */
#include "StoreLock.hpp"

#include <zel_datasource/Messages.hpp>

#include <corvel/core/except/Exception.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zel_datasource::detail {
namespace {

constexpr off_t kClaimedByte = off_t{1} << 62;

// The descriptor stays -1 until a first writer needs it; readers only add to the count.
struct OpenFile {
    int fd = -1;
    int users = 0;
    bool writer = false;
};

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

// Keyed by device and inode, so two paths that lead to one file share an entry.
std::map<std::pair<dev_t, ino_t>, OpenFile>& files() {
    static std::map<std::pair<dev_t, ino_t>, OpenFile> f;
    return f;
}

// Does not wait: a conflicting claim fails at once. The zeroed struct matters, as this kind of
// lock requires l_pid to be 0.
bool setClaim(int fd, short type) {
    struct flock claim {};
    claim.l_type = type;
    claim.l_whence = SEEK_SET;
    claim.l_start = kClaimedByte;
    claim.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &claim) == 0;
}

} // namespace

StoreLock::StoreLock(const std::string& path, bool writing) : writing_(writing) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        corvel::core::except::throwMessage(msg::CannotOpen(path, std::strerror(errno)));
    file_ = {st.st_dev, st.st_ino};
    std::lock_guard lock(mutex());
    OpenFile& open = files()[file_];
    // Undoes the entry that files()[file_] may just have made. With other users present it keeps
    // both entry and descriptor.
    const auto forget = [&] {
        if (open.users == 0) {
            if (open.fd >= 0)
                ::close(open.fd);
            files().erase(file_);
        }
    };
    if (writing) {
        if (open.writer) {
            forget();
            corvel::core::except::throwMessage(msg::StoreInUse(path));
        }
        if (open.fd < 0)
            open.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        // A file system without locks cannot tell: the store opens unclaimed.
        if (open.fd >= 0 && !setClaim(open.fd, F_WRLCK) && (errno == EAGAIN || errno == EACCES)) {
            forget();
            corvel::core::except::throwMessage(msg::StoreInUse(path));
        }
        open.writer = true;
    }
    // Counted last: a constructor that throws gets no destructor call to take the count back.
    ++open.users;
}

StoreLock::~StoreLock() {
    std::lock_guard lock(mutex());
    auto it = files().find(file_);
    if (it == files().end())
        return;
    OpenFile& open = it->second;
    if (writing_) {
        // Unlocked explicitly, because readers may keep the descriptor open. With a writer and a
        // reader, the writer's end takes users from 2 to 1 and frees the claim; the reader's end
        // closes the file.
        if (open.fd >= 0)
            setClaim(open.fd, F_UNLCK);
        open.writer = false;
    }
    if (--open.users == 0) {
        if (open.fd >= 0)
            ::close(open.fd);
        files().erase(it);
    }
}

} // namespace zel_datasource::detail
