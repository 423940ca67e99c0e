// The lock that gives a store one writer at a time, so that two games never
// overwrite each other's saves. It is an flock on the store file itself:
// every name of the file (a symbolic link to it, a hard link) meets the same
// lock, and the kernel lets go of it when the process ends, however it ends.
//
// A process must not close a descriptor of a file SQLite holds locks on
// while a connection of its own uses it: closing any descriptor of a file
// ends all of the process's record locks on it. So the stores one process
// holds are also kept in a table of its own, by device and inode, and a
// second open of one of them in the same process is refused from the table,
// without a descriptor being opened and closed.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "core/Log.h"
#include "storage/PreferenceStore.h"
#include "storage/PreferenceStoreInternal.h"

namespace pillars {
namespace store {
namespace {

using FileId = std::pair<dev_t, ino_t>;

// The stores this process holds for writing.
std::mutex gHeldMutex;
std::map<FileId, int> gHeld;

FileId idOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// A process other than this one that has the file open, found by looking
// at every process's open descriptors.
std::optional<long> openerOf(const struct stat& st) {
    const long self = static_cast<long>(::getpid());
    DIR* procs = ::opendir("/proc");
    if (procs == nullptr) {
        return std::nullopt;
    }
    std::optional<long> found;
    while (!found) {
        const dirent* entry = ::readdir(procs);
        if (entry == nullptr) {
            break;
        }
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self) {
            continue;
        }
        const std::string fds = "/proc/" + std::string(entry->d_name) + "/fd";
        DIR* open = ::opendir(fds.c_str());
        if (open == nullptr) {
            continue;
        }
        for (const dirent* fd = ::readdir(open); fd != nullptr && !found; fd = ::readdir(open)) {
            struct stat target {};
            if (fd->d_name[0] != '.' && ::stat((fds + "/" + fd->d_name).c_str(), &target) == 0 &&
                target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
                found = pid;
            }
        }
        ::closedir(open);
    }
    ::closedir(procs);
    return found;
}

// Who holds the write lock on a file, from the kernel's table of locks. The
// table names the process that took the lock, which is not always the one
// that holds it: the node build has util-linux's flock(1) lock a descriptor
// it inherits and exit, and the lock stays with the game's open file. When
// the process named is gone, the holder is whoever has the file open.
std::optional<long> lockHolder(const struct stat& st) {
    char want[64];
    std::snprintf(want, sizeof want, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream in("/proc/locks");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string number, type, advisory, mode, where;
        long pid = 0;
        if (words >> number >> type >> advisory >> mode >> pid >> where && type == "FLOCK" &&
            mode == "WRITE" && where == want && pid > 0) {
            struct stat alive {};
            if (::stat(("/proc/" + std::to_string(pid)).c_str(), &alive) != 0) {
                if (std::optional<long> opener = openerOf(st)) {
                    return opener;
                }
            }
            return pid;
        }
    }
    return std::nullopt;
}

PreferenceStoreError inUseError(const fs::path& store, std::optional<long> holder) {
    return PreferenceStoreError(store,
                                "another pillars" +
                                    (holder ? " (process " + std::to_string(*holder) + ")" : std::string()) +
                                    " has it open; one game at a time can use a store",
                                PreferenceStoreFault::InUse);
}

}  // namespace

void StoreLock::acquire(const fs::path& store, bool ignoreHolder, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::lock_guard held(gHeldMutex);
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat named {};
        if (::stat(store.c_str(), &named) != 0) {
            throw systemError(store, "cannot look at it to lock it", errno);
        }
        if (gHeld.contains(idOf(named))) {
            if (ignoreHolder) {
                log::line("preference store " + quoted(store) +
                          " is in use by this pillars; opened all the same");
                return;
            }
            throw inUseError(store, ::getpid());
        }
        int fd = ::open(store.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            throw systemError(store, "cannot open it to lock it", errno);
        }
        // A holder that is only a moment away from letting go (a `prefs`
        // command) is waited for.
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EINTR) {
                continue;
            }
            if (error != EWOULDBLOCK) {
                ::close(fd);
                throw systemError(store, "cannot lock it", error);
            }
            // A writer that holds it is not waited for by one that opens
            // it all the same; a look that holds it is.
            const bool forcingPastAWriter = ignoreHolder && lockHolder(named).has_value();
            if (!forcingPastAWriter && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            std::optional<long> holder = lockHolder(named);
            ::close(fd);
            if (ignoreHolder) {
                log::line("preference store " + quoted(store) +
                          " is in use by another pillars; opened all the same");
                return;
            }
            throw inUseError(store, holder);
        }
        // The file locked must still be the one under the name: a store
        // just made is put in place by a rename.
        struct stat locked {};
        struct stat now {};
        if (::fstat(fd, &locked) == 0 && ::stat(store.c_str(), &now) == 0 && idOf(locked) == idOf(now)) {
            fd_ = fd;
            id_ = idOf(locked);
            gHeld[id_] = 1;
            return;
        }
        ::close(fd);
    }
    throw PreferenceStoreError(store, "cannot lock it: it keeps being replaced", PreferenceStoreFault::InUse);
}

bool StoreLock::tryShared(const fs::path& store) {
    std::lock_guard held(gHeldMutex);
    struct stat named {};
    if (::stat(store.c_str(), &named) != 0 || gHeld.contains(idOf(named))) {
        return false;
    }
    int fd = ::open(store.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    struct stat locked {};
    if (rc != 0 || ::fstat(fd, &locked) != 0 || idOf(locked) != idOf(named)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    shared_ = true;
    return true;
}

void StoreLock::release() {
    if (fd_ < 0) {
        return;
    }
    std::lock_guard held(gHeldMutex);
    if (!shared_) {
        gHeld.erase(id_);
    }
    ::close(fd_);
    fd_ = -1;
    shared_ = false;
}

}  // namespace store

bool PreferenceStore::inUse(const std::filesystem::path& path) {
    std::filesystem::path real;
    try {
        real = store::resolvedStorePath(path);
    } catch (const PreferenceStoreError&) {
        return false;
    }
    store::StoreLock look;
    if (::access(real.c_str(), R_OK) != 0) {
        return false;
    }
    // Taken when no writer has it, and let go again at once.
    return !look.tryShared(real);
}

}  // namespace pillars
