/*
 * Checks how PreferenceStore behaves when the disk fails under it: while saving, while creating a
 * new store, and when power is lost. A FaultyFileSystem injects the errors, LogCapture counts what
 * is logged, and a reopened store shows what really reached the disk. Order matters throughout: a
 * fault is switched on after opening when the save is under test, and before opening when creation
 * is.
 */
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "core/Log.h"
#include "storage/PreferenceStore.h"
#include "support/FaultyFileSystem.h"
#include "support/LogLines.h"
#include "support/PowerLossTrial.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileSystem;
using test::linesWith;

class PreferenceStoreDiskFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pillars-disk-XXXXXX").string();
        // A fatal failure here skips the test body, so no test runs with dir_ unset.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path storePath() const { return dir_ / "prefs.sqlite3"; }

    fs::path dir_;
};

// The note the window shows while saves fail: each fault its own words, and
// none of them calls the store damaged.
TEST(UnsavedProgressNoteTest, EachFaultHasItsOwnWords) {
    const std::vector<std::pair<PreferenceStoreFault, std::string>> notes{
        {PreferenceStoreFault::DiskFull, "progress is not being saved: the disk is full"},
        {PreferenceStoreFault::ReadOnly, "progress is not being saved: the store has become read-only"},
        {PreferenceStoreFault::InputOutput, "progress is not being saved: the disk reports errors"},
        {PreferenceStoreFault::InUse, "progress is not being saved: another process holds the store"},
        {PreferenceStoreFault::CannotOpen, "progress is not being saved: the store cannot be opened"},
        {PreferenceStoreFault::Refused, "progress is not being saved: the store refused the save"},
    };
    for (const auto& [fault, note] : notes) {
        EXPECT_EQ(unsavedProgressNote(fault), note);
    }
}

TEST_F(PreferenceStoreDiskFaultTest, AFullDiskIsSaidOnceRetriedAndLosesNothingSaved) {
    {
        // This first store closes before any fault exists, so 225 and 4 are surely on disk as the
        // values to fall back on.
        PreferenceStore store(storePath());
        store.writeInt("best", 225);
        store.writeInt("cherry", 4);
    }
    FaultyFileSystem disk;
    LogCapture capture;
    {
        PreferenceStore store(storePath());
        // Writes start failing after the store has opened, so the error meets save() and not the
        // constructor.
        disk.failWrites(SQLITE_FULL, ENOSPC);
        store.writeInt("best", 300);
        EXPECT_FALSE(store.save());
        EXPECT_EQ(store.saveFault(), PreferenceStoreFault::DiskFull);
        EXPECT_NE(unsavedProgressNote(*store.saveFault()).find("disk is full"), std::string::npos);
        store.writeInt("cherry", 9);
        EXPECT_FALSE(store.save());
        // Two saves have failed by now for the same reason, yet one line is logged: a repeated
        // fault is not announced again.
        EXPECT_EQ(linesWith(capture, "progress is not being saved"), 1u);
        EXPECT_EQ(linesWith(capture, "the disk is full"), 1u);
        // The game plays on with what it has in memory.
        EXPECT_EQ(store.readInt("best"), 300);

        // A code of zero ends the fault. The next save must carry both pending changes, 300 and 9,
        // though each had already failed once.
        disk.failWrites(0);
        EXPECT_TRUE(store.save());
        EXPECT_FALSE(store.saveFault().has_value());
        EXPECT_EQ(linesWith(capture, "saved again"), 1u);
    }
    PreferenceStore reopened(storePath());
    EXPECT_EQ(reopened.readInt("best"), 300);
    EXPECT_EQ(reopened.readInt("cherry"), 9);
}

TEST_F(PreferenceStoreDiskFaultTest, ASaveThatNeverGetsThroughLeavesTheLastSavedValues) {
    {
        PreferenceStore store(storePath());
        store.writeInt("best", 225);
    }
    {
        // Declared before the store, the disk is destroyed after it, so the fault is still active
        // when the store's destructor tries its own save.
        FaultyFileSystem disk;
        PreferenceStore store(storePath());
        disk.failWrites(SQLITE_FULL, ENOSPC);
        store.writeInt("best", 400);
        store.writeText("APPID", "changed");
        EXPECT_FALSE(store.save());
    }  // the closing save fails too
    PreferenceStore reopened(storePath());
    EXPECT_EQ(reopened.readInt("best"), 225);
    // The two changes were pending together; neither the new number nor the new key may show up.
    EXPECT_FALSE(reopened.has("APPID"));
}

// Each fault of the disk while a new store is made: its own words, and
// never the suggestion that the store is damaged.
TEST_F(PreferenceStoreDiskFaultTest, DiskFaultsAtOpeningAreNamedAndNotTakenForDamage) {
    struct Case {
        int code;
        int error;
        // Chooses which call fails: true makes creating the file fail with the errno alone, and
        // false makes writes fail with the SQLite code and errno. That is why the creation cases
        // leave the code at 0.
        bool creation;
        PreferenceStoreFault fault;
        std::string words;
    };
    const std::vector<Case> cases{
        {SQLITE_FULL, ENOSPC, false, PreferenceStoreFault::DiskFull, "the disk is full"},
        {SQLITE_IOERR_WRITE, EIO, false, PreferenceStoreFault::InputOutput, "the disk reported an error"},
        {0, EACCES, true, PreferenceStoreFault::ReadOnly, "read-only"},
        {0, EROFS, true, PreferenceStoreFault::ReadOnly, "read-only"},
        {0, ENOENT, true, PreferenceStoreFault::CannotOpen, "cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words + " " + std::to_string(c.error));
        FaultyFileSystem disk;
        if (c.creation) {
            disk.failCreation(c.error);
        } else {
            disk.failWrites(c.code, c.error);
        }
        try {
            PreferenceStore store(storePath());
            ADD_FAILURE() << "opened";
        } catch (const PreferenceStoreError& e) {
            EXPECT_EQ(e.fault(), c.fault) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            // An error that spoke of damage could lead a player to throw away a good store over a
            // passing disk fault.
            EXPECT_EQ(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
        }
        // No half-made file may stay behind. This also keeps the cases apart, since they share one
        // path and each must meet a store that does not exist yet.
        EXPECT_FALSE(fs::exists(storePath()));
    }
}

TEST_F(PreferenceStoreDiskFaultTest, AStoreOutlivesPowerCutsAtRandomMomentsWithEverySaveThatReturned) {
    // The seed is fixed, so the random choices drawn from it start the same way on each run.
    test::PowerLossSummary summary = test::runPowerLossTrials(dir_, 100, 20261225);
    EXPECT_EQ(summary.failure, "");
    EXPECT_EQ(summary.trials, 100);
    // The trials are meant to cut mostly while saves are under way, after some returned.
    EXPECT_GT(summary.cuts, 50);
    // This guards the trial itself: with few returned saves, the empty failure text above would
    // prove little. More than 100 over 100 trials means above one per trial on average.
    EXPECT_GT(summary.savesReturned, 100u);
}

}  // namespace
}  // namespace pillars
