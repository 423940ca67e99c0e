#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pillars {

// Why a store could not be opened or saved. Only Refused says anything about
// the file itself; the others are the disk's or another process's doing, and
// the store behind them may well be healthy.
enum class PreferenceStoreFault {
    // The file is not a store this game can use: damaged, cut short, another
    // program's, a newer format, a folder.
    Refused,
    // Another pillars has it open for writing.
    InUse,
    // No space left on the file system (or the quota is used up).
    DiskFull,
    // The file or its folder cannot be written, or the file system is read-only.
    ReadOnly,
    // The file cannot be opened at all (a missing folder, no permission to read).
    CannotOpen,
    // The disk reported a read or write error.
    InputOutput,
};

// A short line for the player while saves fail, e.g. "progress is not being
// saved: the disk is full".
std::string unsavedProgressNote(PreferenceStoreFault fault);

// Raised when a store cannot be opened. The file it names has not been
// touched: the checks that lead here run before anything is written.
class PreferenceStoreError : public std::runtime_error {
public:
    PreferenceStoreError(std::filesystem::path path, std::string reason,
                         PreferenceStoreFault fault = PreferenceStoreFault::Refused);

    const std::filesystem::path& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    PreferenceStoreFault fault() const { return fault_; }

private:
    std::filesystem::path path_;
    std::string reason_;
    PreferenceStoreFault fault_;
};

enum class PreferenceKind {
    Integer,
    Text,
    // A row this game did not write: an integer outside 32 bits, an unknown
    // kind, a value of the wrong column type. It reads as missing.
    Unreadable,
};

struct PreferenceEntry {
    std::string key;
    PreferenceKind kind = PreferenceKind::Integer;
    std::int32_t intValue = 0;
    std::string textValue;
    // Why an Unreadable entry cannot be read; empty otherwise.
    std::string problem;
};

// The game's persistent key/value store: text keys holding either a 32-bit
// integer or a text, kept in an SQLite file.
//
// Reads are served from memory; a write changes memory at once and is put on
// disk by the next save() (or by the destructor). Once save() returns, the
// values are on disk and survive the process being killed, and a crash at any
// moment leaves a file that opens with everything saved before it.
//
// A store opened with `saveOnThread` commits on a thread of its own instead:
// save() hands a copy of the changed entries over and returns at once, so a
// frame never waits for the disk, and flush() waits until everything handed
// over is on disk. The thread commits the saves in the order they were made;
// saves that queue up while it is busy go to disk as one transaction of
// their latest values, so the file only ever holds a state the game saved,
// and a kill loses at most the saves of the last few milliseconds.
//
// A store opened for writing belongs to one process at a time: it holds an
// exclusive lock on the store file itself for as long as it is open, so
// every name of the file (a link to it) meets the same lock, and the kernel
// lets go of it when the process ends, however it ends.
//
// Not thread-safe: the game uses it from its main thread only (the thread a
// store may save on is its own business).
class PreferenceStore {
public:
    struct OpenOptions {
        // Opens even when another process holds the lock (for a deliberate
        // change from the command line while the game runs).
        bool ignoreLock = false;
        // Commits on a thread of the store's own: see above.
        bool saveOnThread = false;
        // How long to wait for another process that holds the store (a
        // `prefs` command, done in a moment) before giving up; another
        // store of this process is never waited for.
        std::chrono::milliseconds lockWait{2000};
    };

    // Opens the store at `path`, creating it (and its folders, private to
    // the user) when the file is missing or empty. Throws PreferenceStoreError
    // when the path cannot hold a store, the file there is not one of ours,
    // or another process has it open.
    explicit PreferenceStore(const std::filesystem::path& path);
    PreferenceStore(const std::filesystem::path& path, OpenOptions options);

    // True while another store object, in this process or another, has the
    // store at `path` open for writing. Creates nothing.
    static bool inUse(const std::filesystem::path& path);

    // A store that lives in memory only; for tests.
    static PreferenceStore openInMemory();

    // Opens for looking only: nothing is created or written, a missing or
    // empty file reads as an empty store, and writes are refused.
    static PreferenceStore openForReading(const std::filesystem::path& path);

    PreferenceStore(PreferenceStore&&) noexcept;
    PreferenceStore& operator=(PreferenceStore&&) noexcept;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Saves what is left unsaved; a failure is logged.
    ~PreferenceStore();

    std::int32_t readInt(std::string_view key) const;
    std::int32_t readInt(std::string_view key, std::int32_t fallback) const;
    void writeInt(std::string_view key, std::int32_t value);

    std::string readText(std::string_view key) const;
    void writeText(std::string_view key, std::string_view value);

    // True when the key holds anything, of either kind.
    bool has(std::string_view key) const;

    // A row this game cannot read (see Unreadable) is never overwritten: a
    // write to its key is refused, said in the log, and the row stays on
    // disk as it is. This lifts that for one key, so that the next write
    // replaces the row; for a deliberate change from the command line.
    void replaceUnreadable(std::string_view key);

    // From now on a save of this integer key keeps whichever is larger, the
    // value on disk or the one saved, so that another writer's higher value
    // is never lowered; the larger one is then also what reads give. Every
    // save (and the close) writes the key again, so that a lower value
    // another writer put on disk is raised back.
    void keepLarger(std::string_view key);

    // Writes every change since the last save in one transaction. Returns
    // false and keeps the changes for the next try when the disk refuses
    // them; the first failure of a run of them is logged, and so is the
    // save that works again.
    //
    // On a store that saves on its thread, the changes are handed over and
    // the commit comes later; the answer is then whether saves are getting
    // through so far (saveFault()), and a failed commit keeps its changes
    // for the next save, the same way.
    bool save();

    // Waits until every save made so far is on disk, trying again the ones
    // that failed; true when they all are. Changes not yet saved stay
    // unsaved. On a store that saves in save() itself, only a save that
    // failed is tried again.
    bool flush();

    // Why the last save failed; empty when it did not.
    std::optional<PreferenceStoreFault> saveFault() const;

    // Called by every save() that has changes, with the changed entries,
    // before they go to disk (in the call, also on a store that saves on its
    // thread); a process killed during the save has either the old values
    // on disk or these.
    using SaveListener = std::function<void(const std::vector<PreferenceEntry>& changed)>;
    void setSaveListener(SaveListener listener);

    // Called by every flush() that leaves everything saved so far on disk,
    // once it is there.
    using FlushListener = std::function<void()>;
    void setFlushListener(FlushListener listener);

    std::optional<PreferenceEntry> entry(std::string_view key) const;

    // Every entry, sorted by key (byte order).
    std::vector<PreferenceEntry> entries() const;

    // Empty for a store in memory.
    const std::filesystem::path& path() const;

private:
    struct Impl;
    explicit PreferenceStore(std::unique_ptr<Impl> impl);
    void closingSave();

    std::unique_ptr<Impl> impl_;
};

}  // namespace pillars
