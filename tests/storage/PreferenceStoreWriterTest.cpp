// The store that commits on its own thread: the frame hands its saves over,
// the thread puts them on disk in order, coalesced, and a flush waits for it.
//
//   states       the file only ever holds a state the game saved, in order
//   coalescing   saves that queue up while the disk is busy go as one
//   faults       a commit refused on the thread is said, kept and retried
//   kills        a kill loses nothing that was flushed and leaves no mix
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "core/Log.h"
#include "storage/PreferenceStore.h"
#include "support/FaultyFileSystem.h"
#include "support/KilledWriter.h"
#include "support/LogLines.h"
#include "support/StoreState.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileSystem;
using test::KilledWriter;
using test::linesWith;
using test::stateOf;
using test::StoreState;

StoreState stateOnDisk(const fs::path& path) { return stateOf(PreferenceStore::openForReading(path)); }

// The changes of the n-th save: a counter, a text that goes with it, and one
// of seven other keys, so that a state on disk tells which save it is.
void changeFor(PreferenceStore& store, std::int32_t n) {
    store.writeInt("count", n);
    store.writeText("last", "saved " + std::to_string(n));
    store.writeInt("k" + std::to_string(n % 7), n);
}

class PreferenceStoreWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pillars-writer-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path storePath() const { return dir_ / "prefs.sqlite3"; }
    static PreferenceStore::OpenOptions onThread() { return {.saveOnThread = true}; }

    fs::path dir_;
};

// --- states ----------------------------------------------------------------

TEST_F(PreferenceStoreWriterTest, TheFileOnlyEverHoldsAStateTheGameSavedInOrder) {
    PreferenceStore store(storePath(), onThread());
    std::vector<StoreState> saved{stateOf(store)};
    std::size_t seen = 0;
    for (std::int32_t n = 1; n <= 200; ++n) {
        changeFor(store, n);
        store.save();
        // Reads in the frame see the game's values at once.
        ASSERT_EQ(store.readInt("count"), n);
        saved.push_back(stateOf(store));
        if (n % 8 == 0) {
            // Looked at while the thread may be committing.
            StoreState onDisk = stateOnDisk(storePath());
            auto it = std::find(saved.begin() + static_cast<std::ptrdiff_t>(seen), saved.end(), onDisk);
            ASSERT_NE(it, saved.end()) << "after save " << n
                                       << ": the file holds a state the game never saved, or an older one "
                                          "than it held before";
            seen = static_cast<std::size_t>(it - saved.begin());
        }
    }
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(stateOnDisk(storePath()), saved.back());
}

TEST_F(PreferenceStoreWriterTest, FlushAndCloseLeaveEverySaveOnDiskButNotWhatWasNeverSaved) {
    {
        PreferenceStore store(storePath(), onThread());
        int flushes = 0;
        store.setFlushListener([&flushes] { ++flushes; });
        changeFor(store, 1);
        store.save();
        changeFor(store, 2);
        store.save();
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(flushes, 1);
        EXPECT_EQ(stateOnDisk(storePath()), stateOf(store));
        // Written, not saved: a flush waits for saves only.
        store.writeInt("unsaved", 1);
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(PreferenceStore::openForReading(storePath()).has("unsaved"));
        changeFor(store, 3);
        store.save();
    }
    // Closing saves and waits, as it always has.
    PreferenceStore reopened(storePath());
    EXPECT_EQ(reopened.readInt("count"), 3);
    EXPECT_EQ(reopened.readText("last"), "saved 3");
    EXPECT_EQ(reopened.readInt("unsaved"), 1);
}

TEST_F(PreferenceStoreWriterTest, ALargerValueOnDiskReachesTheGameAtItsNextSave) {
    {
        PreferenceStore store(storePath());
        store.writeInt("best", 10);
    }
    PreferenceStore store(storePath(), onThread());
    store.keepLarger("best");
    {
        // Another writer (the command line, told to) puts a higher best on disk.
        PreferenceStore other(storePath(), {.ignoreLock = true});
        other.writeInt("best", 500);
    }
    store.writeInt("best", 40);
    store.save();
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.readInt("best"), 500);
    EXPECT_EQ(PreferenceStore::openForReading(storePath()).readInt("best"), 500);
}

// --- coalescing ------------------------------------------------------------

TEST_F(PreferenceStoreWriterTest, SavesThatQueueWhileTheDiskIsBusyGoAsOneTransaction) {
    {
        // Made and closed: no write-ahead log is left beside it.
        PreferenceStore made(storePath());
    }
    const fs::path wal = storePath().string() + "-wal";
    PreferenceStore store(storePath(), onThread());
    store.writeText("note", std::string(3000, '-'));
    store.save();
    ASSERT_TRUE(store.flush());
    const auto walBefore = fs::file_size(wal);

    // Another connection holds the write lock, so the thread waits for it
    // with the first of the saves below while the others queue up.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(storePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const int saves = 100;
    for (int n = 1; n <= saves; ++n) {
        store.writeText("note", std::string(3000, static_cast<char>('a' + n % 26)) + std::to_string(n));
        store.writeInt("count", n);
        store.save();
    }
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_TRUE(store.flush());

    PreferenceStore onDisk = PreferenceStore::openForReading(storePath());
    EXPECT_EQ(onDisk.readInt("count"), saves);
    EXPECT_EQ(onDisk.readText("note"), std::string(3000, static_cast<char>('a' + saves % 26)) + "100");
    // Each commit of the note adds its page (and more) to the log: a hundred
    // commits would add a hundred pages, the first and the coalesced rest a few.
    const auto pages = (fs::file_size(wal) - walBefore) / 4096;
    EXPECT_LT(pages, 12u) << "the queued saves were committed one by one";
}

// --- faults ----------------------------------------------------------------

TEST_F(PreferenceStoreWriterTest, ACommitRefusedOnTheThreadIsSaidOnceKeptAndRetried) {
    {
        PreferenceStore store(storePath());
        store.writeInt("best", 225);
    }
    struct Case {
        const char* what;
        int sqliteCode;
        int systemError;
        PreferenceStoreFault fault;
    };
    const std::vector<Case> cases{
        {"a full disk", SQLITE_FULL, ENOSPC, PreferenceStoreFault::DiskFull},
        {"a store made read-only", SQLITE_READONLY, EROFS, PreferenceStoreFault::ReadOnly},
        {"a failing disk", SQLITE_IOERR_WRITE, EIO, PreferenceStoreFault::InputOutput},
    };
    std::int32_t best = 225;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultyFileSystem disk;
        LogCapture capture;
        PreferenceStore store(storePath(), onThread());
        const StoreState before = stateOnDisk(storePath());
        // Set while the thread is idle; the hand-over orders it before the commit.
        disk.failWrites(c.sqliteCode, c.systemError);
        store.writeInt("best", ++best);
        store.save();
        EXPECT_FALSE(store.flush());
        EXPECT_EQ(store.saveFault(), c.fault);
        store.writeInt("cherry", best);
        EXPECT_FALSE(store.save());
        EXPECT_FALSE(store.flush());
        EXPECT_EQ(linesWith(capture, "progress is not being saved"), 1u);
        // The game plays on with what it has in memory; the disk is as it was.
        EXPECT_EQ(store.readInt("best"), best);
        EXPECT_EQ(stateOnDisk(storePath()), before);

        disk.failWrites(0);
        store.writeInt("coins", best);
        store.save();
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(store.saveFault().has_value());
        EXPECT_EQ(linesWith(capture, "saved again"), 1u);
        // The refused saves went with the next one.
        PreferenceStore onDisk = PreferenceStore::openForReading(storePath());
        EXPECT_EQ(onDisk.readInt("best"), best);
        EXPECT_EQ(onDisk.readInt("cherry"), best);
        EXPECT_EQ(onDisk.readInt("coins"), best);
    }
}

// --- kills -----------------------------------------------------------------

// A game that saves as fast as it can and flushes every fourth save, then
// reports the save it flushed; it is killed at random moments.
void playAndFlush(const fs::path& path, int reportFd) {
    try {
        PreferenceStore store(path, {.saveOnThread = true});
        for (std::int32_t n = store.readInt("count") + 1;; ++n) {
            store.writeInt("each" + std::to_string(n), n);
            changeFor(store, n);
            store.save();
            if (n % 4 == 0 && (!store.flush() || !KilledWriter::report(reportFd, n))) {
                ::_exit(3);
            }
        }
    } catch (...) {
        ::_exit(2);
    }
}

TEST_F(PreferenceStoreWriterTest, AKillLosesNothingFlushedAndLeavesAStateTheGameSaved) {
#if defined(__EMSCRIPTEN__)
    // The web build (these tests under node) has no child processes to kill.
    GTEST_SKIP() << "no child processes in the web build";
#endif
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> reportsToAwait(0, 3);
    std::uniform_int_distribution<int> extraMicros(0, 3000);
    std::int32_t flushed = 0;
    int pastAFlush = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string error;
        flushed =
            KilledWriter::runAndKill([this](int fd) { playAndFlush(storePath(), fd); }, reportsToAwait(rng),
                                     std::chrono::microseconds(extraMicros(rng)), flushed, error);
        ASSERT_EQ(error, "");

        PreferenceStore store(storePath());
        const std::int32_t count = store.readInt("count");
        ASSERT_GE(count, flushed) << "a flushed save is gone";
        pastAFlush += count > flushed ? 1 : 0;
        // The whole state of save `count`, and nothing of a later one.
        ASSERT_EQ(store.readText("last"), "saved " + std::to_string(count));
        ASSERT_FALSE(store.has("each" + std::to_string(count + 1)));
        for (std::int32_t i = 1; i <= count; ++i) {
            ASSERT_EQ(store.readInt("each" + std::to_string(i)), i);
        }
        for (std::int32_t i = std::max(1, count - 6); i <= count; ++i) {
            ASSERT_EQ(store.readInt("k" + std::to_string(i % 7)), i) << "key k" << i % 7;
        }
        flushed = count;
    }
    EXPECT_GT(flushed, 0);
    // Kills land among saves still on their way, past the last flush.
    EXPECT_GT(pastAFlush, 0);
}

}  // namespace
}  // namespace pillars
