#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace pillars::test {

// An SQLite file system layer over the usual one, made the default for as
// long as it lives, that makes the disk misbehave on purpose:
//   - every write can fail as a full disk or a failing disk would;
//   - files that are not there yet can be refused, as in a read-only folder;
//   - the power can go after a given number of writes and syncs: from then
//     on nothing reaches the disk, and settleAfterPowerCut() leaves each file
//     as a disk would after the cut, holding what was synced and, of the
//     writes since each file's last sync, some or none, in any order.
// Syncs are kept track of here and go no further, so trials run at memory
// speed. One at a time; not thread-safe: it may serve a store that saves on
// its thread, whose hand-over and flush order each use of it after the last.
class FaultyFileSystem {
public:
    FaultyFileSystem();
    ~FaultyFileSystem();
    FaultyFileSystem(const FaultyFileSystem&) = delete;
    FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

    // Every write and truncation from now on fails with `sqliteCode`
    // (SQLITE_FULL, SQLITE_IOERR_WRITE, ...) and leaves `systemError` in
    // errno; 0 lets them through again.
    void failWrites(int sqliteCode, int systemError = 0);

    // Opening a file that is not there yet fails with SQLITE_CANTOPEN and
    // `systemError` (EACCES: a folder one may not write to); 0 lets it through.
    void failCreation(int systemError);

    // The power goes at the `operation`-th write, truncation or sync from now
    // (1: the very next one), which then does not happen.
    void cutPowerAt(std::uint64_t operation);
    bool powerIsCut() const { return cut_; }

    // Writes, truncations and syncs let through so far.
    std::uint64_t operations() const { return operations_; }

    // After the cut and once every connection is closed: puts on the disk,
    // for each file written to, what it synced, then each later write with
    // the chance `keep`, in an order drawn from `random`. A write that lands
    // is, with the chance `tear`, cut short at a 512-byte sector boundary
    // (the sectors before it made it, the rest did not).
    void settleAfterPowerCut(std::mt19937_64& random, double keep, double tear = 0.0);

private:
    struct Change {
        sqlite3_int64 offset = 0;
        std::string bytes;
        bool truncation = false;
    };
    struct FileState {
        std::string synced;
        std::vector<Change> unsynced;
    };
    struct File;

    // False when the power is to go now.
    bool operationAllowed();
    // What a change to a file ends with before it is made: SQLITE_OK to go
    // on, the forced write failure, or `cutError` when the power goes now.
    int changeRefusal(int cutError);

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags);
    static int remove(sqlite3_vfs* vfs, const char* name, int syncDir);
    static int access(sqlite3_vfs* vfs, const char* name, int flags, int* out);
    static int fullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out);
    static int randomness(sqlite3_vfs* vfs, int size, char* out);
    static int sleep(sqlite3_vfs* vfs, int micro);
    static int currentTime(sqlite3_vfs* vfs, double* out);
    static int lastError(sqlite3_vfs* vfs, int size, char* out);
    static int currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out);

    static int close(sqlite3_file* file);
    static int read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset);
    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset);
    static int truncate(sqlite3_file* file, sqlite3_int64 size);
    static int sync(sqlite3_file* file, int flags);
    static int fileSize(sqlite3_file* file, sqlite3_int64* out);
    static int lock(sqlite3_file* file, int level);
    static int unlock(sqlite3_file* file, int level);
    static int checkReservedLock(sqlite3_file* file, int* out);
    static int fileControl(sqlite3_file* file, int op, void* arg);
    static int sectorSize(sqlite3_file* file);
    static int deviceCharacteristics(sqlite3_file* file);
    static int shmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out);
    static int shmLock(sqlite3_file* file, int offset, int n, int flags);
    static void shmBarrier(sqlite3_file* file);
    static int shmUnmap(sqlite3_file* file, int deleteFlag);

    static FaultyFileSystem* self(sqlite3_vfs* vfs);
    static const sqlite3_io_methods& methods();
    static std::string contents(sqlite3_file* real);

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs* vfs_ = nullptr;
    int failWriteCode_ = 0;
    int failWriteErrno_ = 0;
    int failCreationErrno_ = 0;
    std::uint64_t operations_ = 0;
    std::uint64_t cutAt_ = 0;
    bool cut_ = false;
    std::map<std::string, FileState> files_;
};

}  // namespace pillars::test
