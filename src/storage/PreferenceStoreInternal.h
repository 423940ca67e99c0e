#pragma once

// What the pieces of the preference store share among themselves. The game
// sees only storage/PreferenceStore.h; nothing outside src/storage includes
// this.
//
//   PreferenceStoreFaults.cpp  why an open or a save failed, and the words for it
//   PreferenceStoreFile.cpp    the file: its schema and format, making, checking
//                              and reading it, and decoding its rows
//   PreferenceStoreLock.cpp    the lock on the store file that gives it one writer
//   PreferenceStoreWriter.cpp  the thread a store may commit its saves on
//   PreferenceStore.cpp        the open store: reads, writes and saves

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "storage/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pillars::store {

namespace fs = std::filesystem;

// --- faults (PreferenceStoreFaults.cpp) ----------------------------------

std::string quoted(const fs::path& path);

// SQLite's message for the last failure, with the system's when it has one.
std::string describe(sqlite3* db);

PreferenceStoreFault faultOfErrno(int error);
// What the disk or another process did, when that is what failed; Refused
// when SQLite found fault with the file itself.
PreferenceStoreFault faultOf(sqlite3* db);

// The start of a reason for each fault that is not the file's own.
std::string faultWords(PreferenceStoreFault fault);
// The same, with `fileWords` when the file itself is at fault (Refused).
std::string faultWords(PreferenceStoreFault fault, std::string_view fileWords);

PreferenceStoreError systemError(const fs::path& path, std::string_view what, int error);
PreferenceStoreError dbError(const fs::path& path, std::string_view what, sqlite3* db,
                             std::string_view damagedWords);

// --- the file (PreferenceStoreFile.cpp) ----------------------------------

// The values of the kind column.
inline constexpr std::int64_t kKindInteger = 1;
inline constexpr std::int64_t kKindText = 2;

struct DbCloser {
    void operator()(sqlite3* db) const;
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A file beside the store: PATH followed by `suffix`.
fs::path sibling(const fs::path& path, std::string_view suffix);

Db openDb(const fs::path& path, int flags);
Statement prepare(sqlite3* db, const char* sql);
// Runs statements that return nothing we need; false on the first failure.
bool exec(sqlite3* db, const char* sql);
// The first column of the first row of a one-value query, as text.
std::optional<std::string> queryText(sqlite3* db, const char* sql);

// The table and the header fields of an empty store, in one transaction.
bool createSchema(sqlite3* db);
// Makes a complete, empty store at `path`, readable by the user alone. With
// `replace` it takes the place of what is there (an empty file); without,
// false when something was put there meanwhile, which is then left alone.
bool createStoreFile(const fs::path& path, bool replace);

// The file a store path names: symbolic links followed to their end, so
// that a store is made and replaced at the link's target, never over the
// link itself. Throws (CannotOpen) for a loop of links.
fs::path resolvedStorePath(const fs::path& path);

// Removes what a start killed while it made the store's first file left
// beside it (NAME.new-PID and its journal), where that process is gone.
void removeLeftovers(const fs::path& path);

// Takes group and other permissions off the store and its -wal and -shm:
// it holds the install id.
void keepPrivate(const fs::path& path);

// Looks at what sits at the path before anything is opened: true when there
// is no store yet (no file, or an empty one) and one is to be made.
bool needsNewStore(const fs::path& path);

// One entry as the open store holds it.
struct Slot {
    PreferenceKind kind = PreferenceKind::Integer;
    std::int32_t intValue = 0;
    std::string textValue;
    std::string problem;
    bool dirty = false;
    // A write to an unreadable row has been refused and said so.
    bool writeRefused = false;
};

using SlotMap = std::map<std::string, Slot, std::less<>>;

// Who else may be at the store while it is loaded.
enum class LoadMode {
    // This process holds it for writing.
    Writer,
    // A look holding the shared lock: no writer has it. Nothing is left
    // beside the store that was not there.
    Alone,
    // A look while a writer has it, whose -wal and -shm it uses.
    BesideWriter,
};

// Checks that the file is a store of ours in a format we know and reads
// every entry, without writing to it.
SlotMap loadStore(const fs::path& path, LoadMode mode);

// --- the lock (PreferenceStoreLock.cpp) ----------------------------------

// An flock on the store file itself, for as long as the store is open:
// exclusive for the one writer, shared for a look that wants no writer to
// start meanwhile. The kernel drops it when the process ends in any way, so
// a killed game never leaves its store locked. A newcomer that locked a file
// just replaced by a new store sees so and tries again, which keeps two
// holders from ever locking two different files.
class StoreLock {
public:
    StoreLock() = default;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock() { release(); }

    // Waits up to `wait` for another process to let go, then throws InUse,
    // unless `ignoreHolder`. Another store of this process is never waited for.
    void acquire(const fs::path& store, bool ignoreHolder, std::chrono::milliseconds wait);
    // True, holding a shared lock, when no writer has the store.
    bool tryShared(const fs::path& store);
    void release();

private:
    int fd_ = -1;
    bool shared_ = false;
    std::pair<dev_t, ino_t> id_{};
};

// --- the writer thread (PreferenceStoreWriter.cpp) ------------------------

// One entry of a save, as it stood when the game saved it.
struct SavedEntry {
    PreferenceEntry value;
    // The store keeps whichever is larger, this or the value on disk.
    bool keepLarger = false;
};

// What a commit left on disk for an entry that keeps the larger value.
struct KeptValue {
    std::string key;
    std::int64_t stored = 0;
};

// Commits entries in one transaction: true when they are on disk, false
// (having said why) when the disk refused them and nothing changed. Adds
// the stored value of each entry that keeps the larger to `kept`.
using CommitEntries =
    std::function<bool(const std::vector<SavedEntry>& entries, std::vector<KeptValue>& kept)>;

// The thread a store commits on. The game's thread hands saves over and goes
// on; the thread takes every save waiting at once and commits their latest
// values as one transaction, so that the disk goes from one state the game
// saved to a later one and never holds a mix. A save the disk refused stays
// with the thread and goes again with the next one.
class StoreWriter {
public:
    explicit StoreWriter(CommitEntries commit);
    // Commits what was handed over and stops.
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // Returns at once; the commit follows.
    void hand(std::vector<SavedEntry> save);
    // Waits until every save handed over so far has been tried, and the ones
    // that failed once more; true when they are all on disk.
    bool flush();
    // The stored values the commits since the last call reported.
    std::vector<KeptValue> takeKept();

private:
    void run();

    CommitEntries commit_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable tried_;
    // Saves handed over and not yet taken by the thread, oldest first.
    std::vector<std::vector<SavedEntry>> waiting_;
    // Counts of the saves (and flushes) handed over and of those tried.
    std::uint64_t handedCount_ = 0;
    std::uint64_t triedCount_ = 0;
    // The entries of saves that failed, still to go to disk.
    bool failing_ = false;
    bool stopping_ = false;
    std::vector<KeptValue> kept_;
    // The thread's own: the latest value of each entry not yet on disk.
    std::vector<SavedEntry> unsaved_;
    // Last, so that it starts once everything above is there.
    std::thread thread_;
};

}  // namespace pillars::store
