// The PATH.lock beside a store: one process at a time may hold a store open
// for writing, so that two games never overwrite each other's saves.
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "storage/PreferenceStore.h"
#include "storage/PreferenceStoreInternal.h"

namespace pillars {
namespace store {
namespace {

// The process number written into a lock file by its holder, when it can be read.
std::optional<long> lockHolder(int fd) {
    char buffer[32] = {};
    // Reading one byte less than the zeroed buffer holds keeps a terminating zero for strtol.
    ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (got <= 0) {
        return std::nullopt;
    }
    char* end = nullptr;
    long pid = std::strtol(buffer, &end, 10);
    // A file holding "412\n" gives 412. Text without a leading number leaves `end` at the buffer's
    // start and gives nothing, as do zero and negative numbers.
    return pid > 0 && end != buffer ? std::optional<long>(pid) : std::nullopt;
}

}  // namespace

void StoreLock::acquire(const fs::path& store, bool ignoreHolder) {
    const fs::path lockPath = sibling(store, ".lock");
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, which would
        // hold the lock on after this process ends.
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            throw systemError(store, "cannot make its lock file " + quoted(lockPath), errno);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved first, because the pread and close that follow may overwrite errno.
            int error = errno;
            std::optional<long> holder = lockHolder(fd);
            ::close(fd);
            if (error != EWOULDBLOCK) {
                throw systemError(store, "cannot lock " + quoted(lockPath), error);
            }
            // Returning here leaves fd_ at -1, so a later release() neither unlocks nor removes
            // the file that belongs to the other process.
            if (ignoreHolder) {
                log::line("preference store " + quoted(store) +
                          " is in use by another pillars; opened all the same");
                return;
            }
            throw PreferenceStoreError(
                store,
                "another pillars" + (holder ? " (process " + std::to_string(*holder) + ")" : std::string()) +
                    " has it open; one game at a time can use a store",
                PreferenceStoreFault::InUse);
        }
        struct stat held {};
        struct stat named {};
        // Suppose this process opened inode 7 and the holder then removed it and let go: the lock
        // just won is on a file without a name, while a newcomer may lock inode 8 at the same
        // path. Only a match of device and inode proves the lock is on the file others will open;
        // otherwise the loop starts over.
        if (::fstat(fd, &held) == 0 && ::stat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            path_ = lockPath;
            const std::string pid = std::to_string(::getpid()) + "\n";
            // Only for the message another process shows; a full disk may refuse it.
            const bool named = ::ftruncate(fd, 0) == 0 &&
                               ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
            static_cast<void>(named);
            return;
        }
        ::close(fd);
    }
    throw PreferenceStoreError(store, "cannot lock " + quoted(lockPath) + ": it keeps being replaced",
                               PreferenceStoreFault::InUse);
}

// The name goes while the lock is still held. Closing first would let another process lock this
// file and then lose its name to our unlink. Resetting fd_ makes a second call, such as the
// destructor's, do nothing.
void StoreLock::release() {
    if (fd_ >= 0) {
        ::unlink(path_.c_str());
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace store

bool PreferenceStore::inUse(const std::filesystem::path& path) {
    // Without O_CREAT the question leaves no lock file behind, and a missing one means nobody
    // holds the store.
    int fd = ::open(store::sibling(path, ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    // flock belongs to the open file, not the process, so this also answers true when this very
    // process holds the store. A lock won here ends with the close below.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace pillars
