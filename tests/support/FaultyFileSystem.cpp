#include "support/FaultyFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace pillars::test {

// The layer's own part of an open file; the real file follows it in memory.
struct FaultyFileSystem::File {
    sqlite3_file base;
    FaultyFileSystem* owner;
    sqlite3_file* real;
    // Empty for SQLite's nameless temporary files, which are not followed.
    std::string path;
};

const sqlite3_io_methods& FaultyFileSystem::methods() {
    // Version 2: shared memory for the write-ahead log, but no memory-mapped
    // reads, so that every byte read comes through here.
    static const sqlite3_io_methods table{
        2,
        &FaultyFileSystem::close,
        &FaultyFileSystem::read,
        &FaultyFileSystem::write,
        &FaultyFileSystem::truncate,
        &FaultyFileSystem::sync,
        &FaultyFileSystem::fileSize,
        &FaultyFileSystem::lock,
        &FaultyFileSystem::unlock,
        &FaultyFileSystem::checkReservedLock,
        &FaultyFileSystem::fileControl,
        &FaultyFileSystem::sectorSize,
        &FaultyFileSystem::deviceCharacteristics,
        &FaultyFileSystem::shmMap,
        &FaultyFileSystem::shmLock,
        &FaultyFileSystem::shmBarrier,
        &FaultyFileSystem::shmUnmap,
        nullptr,
        nullptr,
    };
    return table;
}

FaultyFileSystem* FaultyFileSystem::self(sqlite3_vfs* vfs) {
    return static_cast<FaultyFileSystem*>(vfs->pAppData);
}

FaultyFileSystem::FaultyFileSystem() {
    real_ = sqlite3_vfs_find(nullptr);
    if (real_ == nullptr) {
        throw std::runtime_error("SQLite has no file system");
    }
    vfs_ = new sqlite3_vfs{};
    vfs_->iVersion = 2;
    vfs_->szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_->mxPathname = real_->mxPathname;
    vfs_->zName = "pillars-faulty";
    vfs_->pAppData = this;
    vfs_->xOpen = &FaultyFileSystem::open;
    vfs_->xDelete = &FaultyFileSystem::remove;
    vfs_->xAccess = &FaultyFileSystem::access;
    vfs_->xFullPathname = &FaultyFileSystem::fullPathname;
    vfs_->xRandomness = &FaultyFileSystem::randomness;
    vfs_->xSleep = &FaultyFileSystem::sleep;
    vfs_->xCurrentTime = &FaultyFileSystem::currentTime;
    vfs_->xGetLastError = &FaultyFileSystem::lastError;
    vfs_->xCurrentTimeInt64 = &FaultyFileSystem::currentTimeInt64;
    sqlite3_vfs_register(vfs_, 1);
}

FaultyFileSystem::~FaultyFileSystem() {
    sqlite3_vfs_unregister(vfs_);
    sqlite3_vfs_register(real_, 1);
    delete vfs_;
}

void FaultyFileSystem::failWrites(int sqliteCode, int systemError) {
    failWriteCode_ = sqliteCode;
    failWriteErrno_ = systemError;
}

void FaultyFileSystem::failCreation(int systemError) { failCreationErrno_ = systemError; }

void FaultyFileSystem::cutPowerAt(std::uint64_t operation) { cutAt_ = operations_ + operation; }

bool FaultyFileSystem::operationAllowed() {
    if (cut_) {
        return false;
    }
    ++operations_;
    if (cutAt_ != 0 && operations_ >= cutAt_) {
        cut_ = true;
        return false;
    }
    return true;
}

int FaultyFileSystem::changeRefusal(int cutError) {
    if (failWriteCode_ != 0) {
        errno = failWriteErrno_;
        return failWriteCode_;
    }
    return operationAllowed() ? SQLITE_OK : cutError;
}

std::string FaultyFileSystem::contents(sqlite3_file* real) {
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK || size <= 0) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (real->pMethods->xRead(real, bytes.data(), static_cast<int>(size), 0) != SQLITE_OK) {
        throw std::runtime_error("cannot read back a file being followed");
    }
    return bytes;
}

void FaultyFileSystem::settleAfterPowerCut(std::mt19937_64& random, double keep, double tear) {
    constexpr std::size_t kSector = 512;
    std::bernoulli_distribution kept(keep);
    std::bernoulli_distribution torn(tear);
    for (auto& [path, state] : files_) {
        std::vector<Change> landed;
        for (Change& change : state.unsynced) {
            if (!kept(random)) {
                continue;
            }
            const std::size_t sectors = change.bytes.size() / kSector;
            if (!change.truncation && sectors > 1 && torn(random)) {
                change.bytes.resize(kSector *
                                    std::uniform_int_distribution<std::size_t>(1, sectors - 1)(random));
            }
            landed.push_back(std::move(change));
        }
        std::shuffle(landed.begin(), landed.end(), random);
        std::string bytes = std::move(state.synced);
        for (const Change& change : landed) {
            auto at = static_cast<std::size_t>(change.offset);
            if (change.truncation) {
                bytes.resize(at);
                continue;
            }
            if (bytes.size() < at + change.bytes.size()) {
                bytes.resize(at + change.bytes.size(), '\0');
            }
            std::memcpy(bytes.data() + at, change.bytes.data(), change.bytes.size());
        }
        int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) {
            continue;  // removed since; a removal is taken to be lasting
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                ::close(fd);
                throw std::runtime_error("cannot write the settled file " + path);
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    files_.clear();
    cut_ = false;
    cutAt_ = 0;
}

int FaultyFileSystem::open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    FaultyFileSystem* fs = self(vfs);
    File* own = reinterpret_cast<File*>(file);
    own->base.pMethods = nullptr;
    if (fs->cut_) {
        return SQLITE_CANTOPEN;
    }
    if (fs->failCreationErrno_ != 0 && name != nullptr && (flags & SQLITE_OPEN_CREATE) != 0 &&
        ::access(name, F_OK) != 0) {
        errno = fs->failCreationErrno_;
        return SQLITE_CANTOPEN;
    }
    sqlite3_file* real = reinterpret_cast<sqlite3_file*>(own + 1);
    int rc = fs->real_->xOpen(fs->real_, name, real, flags, outFlags);
    if (rc != SQLITE_OK) {
        return rc;
    }
    new (own) File{{&methods()}, fs, real, name != nullptr ? std::string(name) : std::string()};
    if (!own->path.empty() && !fs->files_.contains(own->path)) {
        fs->files_[own->path].synced = contents(real);
    }
    return SQLITE_OK;
}

int FaultyFileSystem::remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
    FaultyFileSystem* fs = self(vfs);
    if (fs->cut_) {
        return SQLITE_IOERR_DELETE;
    }
    fs->files_.erase(name);
    return fs->real_->xDelete(fs->real_, name, syncDir);
}

int FaultyFileSystem::access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return self(vfs)->real_->xAccess(self(vfs)->real_, name, flags, out);
}
int FaultyFileSystem::fullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return self(vfs)->real_->xFullPathname(self(vfs)->real_, name, size, out);
}
int FaultyFileSystem::randomness(sqlite3_vfs* vfs, int size, char* out) {
    return self(vfs)->real_->xRandomness(self(vfs)->real_, size, out);
}
int FaultyFileSystem::sleep(sqlite3_vfs* vfs, int micro) {
    return self(vfs)->real_->xSleep(self(vfs)->real_, micro);
}
int FaultyFileSystem::currentTime(sqlite3_vfs* vfs, double* out) {
    return self(vfs)->real_->xCurrentTime(self(vfs)->real_, out);
}
int FaultyFileSystem::lastError(sqlite3_vfs*, int, char*) { return errno; }
int FaultyFileSystem::currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* real = self(vfs)->real_;
    if (real->iVersion >= 2 && real->xCurrentTimeInt64 != nullptr) {
        return real->xCurrentTimeInt64(real, out);
    }
    double days = 0;
    int rc = real->xCurrentTime(real, &days);
    *out = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

int FaultyFileSystem::close(sqlite3_file* file) {
    File* f = reinterpret_cast<File*>(file);
    int rc = f->real->pMethods->xClose(f->real);
    f->~File();
    return rc;
}

int FaultyFileSystem::read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    File* f = reinterpret_cast<File*>(file);
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

int FaultyFileSystem::write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    File* f = reinterpret_cast<File*>(file);
    FaultyFileSystem* fs = f->owner;
    if (int refused = fs->changeRefusal(SQLITE_IOERR_WRITE); refused != SQLITE_OK) {
        return refused;
    }
    int rc = f->real->pMethods->xWrite(f->real, data, amount, offset);
    if (rc == SQLITE_OK && !f->path.empty()) {
        fs->files_[f->path].unsynced.push_back(Change{
            offset, std::string(static_cast<const char*>(data), static_cast<std::size_t>(amount)), false});
    }
    return rc;
}

int FaultyFileSystem::truncate(sqlite3_file* file, sqlite3_int64 size) {
    File* f = reinterpret_cast<File*>(file);
    FaultyFileSystem* fs = f->owner;
    if (int refused = fs->changeRefusal(SQLITE_IOERR_TRUNCATE); refused != SQLITE_OK) {
        return refused;
    }
    int rc = f->real->pMethods->xTruncate(f->real, size);
    if (rc == SQLITE_OK && !f->path.empty()) {
        fs->files_[f->path].unsynced.push_back(Change{size, {}, true});
    }
    return rc;
}

int FaultyFileSystem::sync(sqlite3_file* file, int) {
    File* f = reinterpret_cast<File*>(file);
    FaultyFileSystem* fs = f->owner;
    if (!fs->operationAllowed()) {
        return SQLITE_IOERR_FSYNC;
    }
    if (!f->path.empty()) {
        FileState& state = fs->files_[f->path];
        state.synced = contents(f->real);
        state.unsynced.clear();
    }
    return SQLITE_OK;
}

int FaultyFileSystem::fileSize(sqlite3_file* file, sqlite3_int64* out) {
    File* f = reinterpret_cast<File*>(file);
    return f->real->pMethods->xFileSize(f->real, out);
}
int FaultyFileSystem::lock(sqlite3_file* file, int level) {
    File* f = reinterpret_cast<File*>(file);
    return f->real->pMethods->xLock(f->real, level);
}
int FaultyFileSystem::unlock(sqlite3_file* file, int level) {
    File* f = reinterpret_cast<File*>(file);
    return f->real->pMethods->xUnlock(f->real, level);
}
int FaultyFileSystem::checkReservedLock(sqlite3_file* file, int* out) {
    File* f = reinterpret_cast<File*>(file);
    return f->real->pMethods->xCheckReservedLock(f->real, out);
}
int FaultyFileSystem::fileControl(sqlite3_file* file, int op, void* arg) {
    File* f = reinterpret_cast<File*>(file);
    return f->real->pMethods->xFileControl(f->real, op, arg);
}
int FaultyFileSystem::sectorSize(sqlite3_file* file) {
    File* f = reinterpret_cast<File*>(file);
    return f->real->pMethods->xSectorSize(f->real);
}
int FaultyFileSystem::deviceCharacteristics(sqlite3_file* file) {
    File* f = reinterpret_cast<File*>(file);
    return f->real->pMethods->xDeviceCharacteristics(f->real);
}
int FaultyFileSystem::shmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    File* f = reinterpret_cast<File*>(file);
    return f->real->pMethods->xShmMap(f->real, page, size, extend, out);
}
int FaultyFileSystem::shmLock(sqlite3_file* file, int offset, int n, int flags) {
    File* f = reinterpret_cast<File*>(file);
    return f->real->pMethods->xShmLock(f->real, offset, n, flags);
}
void FaultyFileSystem::shmBarrier(sqlite3_file* file) {
    File* f = reinterpret_cast<File*>(file);
    f->real->pMethods->xShmBarrier(f->real);
}
int FaultyFileSystem::shmUnmap(sqlite3_file* file, int deleteFlag) {
    File* f = reinterpret_cast<File*>(file);
    return f->real->pMethods->xShmUnmap(f->real, deleteFlag);
}

}  // namespace pillars::test
