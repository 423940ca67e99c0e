#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "prefs/Prefs.h"
#include "storage/PreferenceStore.h"
#include "support/CommandTestKit.h"
#include "support/FaultyFileSystem.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

class StoreOwnershipTest : public test::CommandTest {
protected:
    Outcome withStore(std::vector<std::string> args) const {
        args.emplace_back("--prefs");
        args.push_back(store_.string());
        return run(args);
    }
    // Gives the printed value with its line end, as in "15\n". The exit code is dropped, so a
    // failed read shows up only as a different text.
    std::string stored(const std::string& key) const { return withStore({"prefs", "get", key}).out; }
};

// A store a game has open: a second game is turned away, a look is fine, a
// change needs --force; and the game's save afterwards never lowers best.
TEST_F(StoreOwnershipTest, ASecondInstanceIsRefusedAndBestNeverGoesDown) {
    ASSERT_EQ(withStore({"prefs", "set", "best", "int", "15"}).code, 0);
    // The holder is this test process itself, which is why the refusals below must name getpid().
    PreferenceStore game(store_);
    addMergeRules(game);
    Prefs prefs(game);
    // The 40 is only in the game's memory until save() is called, so the file still says 15 when
    // it is read further down.
    EXPECT_EQ(applyBestScore(prefs, 40), 40);

    for (const std::vector<std::string>& second : std::vector<std::vector<std::string>>{
             {"sim", "--frames", "1"},
             {"sim", "--autoplay", "--seconds", "1"},
             {"prefs", "set", "best", "int", "100000"},
         }) {
        Outcome refused = withStore(second);
        EXPECT_EQ(refused.code, 1) << second[0] << " " << second[1];
        EXPECT_NE(
            refused.err.find("another pillars (process " + std::to_string(::getpid()) + ") has it open"),
            std::string::npos)
            << refused.err;
        EXPECT_EQ(refused.err.find("move-aside"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(stored("best"), "15\n");
    EXPECT_EQ(withStore({"prefs", "list"}).code, 0);
    // Force lets a value be changed under a running game, but not the file be taken away from
    // under it.
    Outcome moved = withStore({"prefs", "move-aside", "--force"});
    EXPECT_EQ(moved.code, 1);
    EXPECT_NE(moved.err.find("close that game first"), std::string::npos) << moved.err;
    EXPECT_TRUE(fs::exists(store_));

    Outcome forced = withStore({"prefs", "set", "best", "int", "100000", "--force"});
    ASSERT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(stored("best"), "100000\n");

    // The game's own save comes last, with its 40.
    ASSERT_TRUE(game.save());
    // The save merges instead of overwriting: 40 in memory meets 100000 in the file and the larger
    // stays. The game takes that value over too, so its next best has to beat 100000.
    EXPECT_EQ(stored("best"), "100000\n");
    EXPECT_EQ(game.readInt("best"), 100000);
    // A higher best of the game's own still goes through.
    EXPECT_EQ(applyBestScore(prefs, 100001), 100001);
    ASSERT_TRUE(game.save());
    EXPECT_EQ(stored("best"), "100001\n");
}

// A lower best forced in while a game runs lasts only until the game's next
// save, or its close, whichever comes first, on either kind of store.
TEST_F(StoreOwnershipTest, ALowerBestForcedInIsRaisedBackByTheRunningGame) {
    enum class Next { SaveOfAnotherKey, Close };
    for (bool onThread : {false, true}) {
        for (Next next : {Next::SaveOfAnotherKey, Next::Close}) {
            SCOPED_TRACE(std::string(onThread ? "saving on its thread, " : "saving in the call, ") +
                         (next == Next::Close ? "then the close" : "then a save"));
            fs::remove(store_);
            {
                PreferenceStore game(store_, PreferenceStore::OpenOptions{.saveOnThread = onThread});
                addMergeRules(game);
                Prefs prefs(game);
                EXPECT_EQ(applyBestScore(prefs, 1230), 1230);
                ASSERT_TRUE(game.save());
                ASSERT_TRUE(game.flush());

                Outcome forced = withStore({"prefs", "set", "best", "int", "7", "--force"});
                ASSERT_EQ(forced.code, 0) << forced.err;
                EXPECT_EQ(stored("best"), "7\n");
                if (next == Next::SaveOfAnotherKey) {
                    game.writeInt("cherry", 4);
                    ASSERT_TRUE(game.save());
                    ASSERT_TRUE(game.flush());
                    EXPECT_EQ(stored("best"), "1230\n");
                }
            }
            EXPECT_EQ(stored("best"), "1230\n");
        }
    }
}

TEST_F(StoreOwnershipTest, AKilledOwnersStoreOpensAtOnce) {
    // The pipe tells the parent when the child holds the store and has saved 7; without it the
    // command below could run first and find the store free.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        ::close(ready[0]);
        // The child leaves only through _exit or the kill, so it does not go on into the rest of
        // the test run it was forked from.
        PreferenceStore store(store_);
        store.writeInt("best", 7);
        store.save();
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) {
            ::_exit(3);
        }
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own write end, so a child that died early gives 0 here and fails
    // the test instead of leaving it waiting.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    Outcome refused = withStore({"sim", "--frames", "1"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("(process " + std::to_string(owner) + ")"), std::string::npos) << refused.err;

    ::kill(owner, SIGKILL);
    // Waiting for the child makes sure it has ended before the store is tried again. SIGKILL ran
    // none of its destructors, so nothing was closed in an orderly way.
    int status = 0;
    ::waitpid(owner, &status, 0);
    Outcome after = withStore({"sim", "--frames", "1"});
    EXPECT_EQ(after.code, 0) << after.err;
    EXPECT_EQ(stored("best"), "7\n");
}

// A row the game cannot read is kept whatever the game does: here a best of
// 225 written as a 64-bit number by something else, and other odd rows.
TEST_F(StoreOwnershipTest, RowsTheGameCannotReadOutliveItsRuns) {
    const std::vector<std::string> rows{
        "INSERT INTO prefs VALUES('best', 1, 4294967521, NULL)",
        "INSERT INTO prefs VALUES('best', 7, 225, NULL)",
        "INSERT INTO prefs VALUES('best', 2, NULL, NULL)",
        "INSERT INTO prefs VALUES('cherry', 1, 'many', NULL)",
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        fs::remove(store_);
        ASSERT_EQ(withStore({"prefs", "set", "Coins", "int", "3"}).code, 0);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, ("DELETE FROM prefs WHERE key = 'cherry';" + row).c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        const std::string key = row.find("'cherry'") != std::string::npos ? "cherry" : "best";
        auto dump = [this, &key] {
            sqlite3* reader = nullptr;
            sqlite3_open(store_.c_str(), &reader);
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(reader,
                               "SELECT quote(kind), quote(int_value), quote(text_value) FROM prefs "
                               "WHERE key = ?1",
                               -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            std::string out;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int i = 0; i < 3; ++i) {
                    out += reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                    out += " ";
                }
            }
            sqlite3_finalize(stmt);
            sqlite3_close(reader);
            return out;
        };
        const std::string before = dump();
        Outcome played = withStore({"sim", "--autoplay", "--seconds", "120", "--seed", "3"});
        ASSERT_EQ(played.code, 0) << played.err;
        EXPECT_NE(played.out.find("holds a row this game cannot read"), std::string::npos) << played.out;
        EXPECT_EQ(dump(), before);
        // The summary shows no best it does not have, rather than a made-up 0.
        if (key == "best") {
            EXPECT_NE(played.err.find(" best=- "), std::string::npos) << played.err;
            EXPECT_NE(played.out.find("the game's value is not saved"), std::string::npos) << played.out;
        }

        Outcome set = withStore({"prefs", "set", key, "int", "5"});
        EXPECT_EQ(set.code, 1);
        EXPECT_NE(set.err.find("--force"), std::string::npos) << set.err;
        EXPECT_EQ(dump(), before);
        ASSERT_EQ(withStore({"prefs", "set", key, "int", "5", "--force"}).code, 0);
        EXPECT_EQ(stored(key), "5\n");
    }
}

// Real permissions: a user who may not write to the folder, or to the file.
// Root may write anywhere, so as root the look is taken as "nobody".
TEST_F(StoreOwnershipTest, AReadOnlyFolderOrFileIsNamedAndNotTakenForDamage) {
    ASSERT_EQ(withStore({"prefs", "set", "best", "int", "12"}).code, 0);
    struct Case {
        mode_t folder;
        mode_t file;
    };
    // The first case locks the folder and leaves the file writable, the second the reverse. The
    // trace prints the modes in decimal, so 0555 and 0666 show as 365 and 438.
    for (const Case& c : {Case{0555, 0666}, Case{0777, 0444}}) {
        SCOPED_TRACE(std::to_string(c.folder) + " " + std::to_string(c.file));
        ::chmod(dir_.c_str(), c.folder);
        ::chmod(store_.c_str(), c.file);
        int result[2];
        ASSERT_EQ(::pipe(result), 0);
        // The command runs in a child because giving up root cannot be undone, and the parent
        // needs its rights to restore the modes.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(result[0]);
            // The group has to go first: once the user is no longer root, setgid would be refused.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                ::_exit(3);
            }
            Outcome o = withStore({"sim", "--frames", "1"});
            // The exit code gets a line of its own in front of the error text, so the parent can
            // compare the first two characters with "1\n".
            std::string report = std::to_string(o.code) + "\n" + o.err;
            ssize_t n = ::write(result[1], report.data(), report.size());
            ::_exit(n == static_cast<ssize_t>(report.size()) ? 0 : 4);
        }
        ::close(result[1]);
        std::string report;
        char buffer[4096];
        // Reading ends when the last write end closes, which is why the parent closed its copy.
        // The child is waited for only afterwards, so a long report cannot leave it stuck on a
        // full pipe.
        for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) {
            report.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(result[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(report.substr(0, 2), "1\n") << report;
        EXPECT_NE(report.find("read-only"), std::string::npos) << report;
        EXPECT_EQ(report.find("move-aside"), std::string::npos) << report;
        EXPECT_EQ(report.find("is damaged"), std::string::npos) << report;
        EXPECT_EQ(report.find("cut short"), std::string::npos) << report;
        ::chmod(dir_.c_str(), 0700);
        ::chmod(store_.c_str(), 0644);
    }
    EXPECT_EQ(stored("best"), "12\n");
}

// The disk fills up under a game that is playing: it plays on to the end,
// says once that progress is not being saved, and what was saved before
// stays. It is not told to move its store aside.
TEST_F(StoreOwnershipTest, AGameOnAFullDiskPlaysOnAndSaysSoOnce) {
    ASSERT_EQ(withStore({"prefs", "set", "best", "int", "3"}).code, 0);
    ASSERT_EQ(withStore({"prefs", "set", "Coins", "int", "70"}).code, 0);
    Outcome played;
    {
        // The failing disk lives only in this block, so it is gone before the stored values are
        // read back.
        test::FaultyFileSystem disk;
        disk.failWrites(SQLITE_FULL, ENOSPC);
        played = withStore({"sim", "--autoplay", "--seconds", "120", "--seed", "3", "--log-saves"});
    }
    std::size_t saves = 0;
    std::size_t told = 0;
    for (const std::string& line : test::linesOf(played.out)) {
        // rfind from position 0 matches only at the start of a line.
        saves += line.rfind("store saving:", 0) == 0 ? 1 : 0;
        told += line.find("progress is not being saved") != std::string::npos ? 1 : 0;
    }
    // Several saves must have been tried, or being told once would prove nothing about repeats.
    EXPECT_GE(saves, 3u) << played.out;
    EXPECT_EQ(told, 1u) << played.out;
    // 120 seconds at 60 frames each make 7200, so the game ran to its end although the exit code
    // is 1.
    EXPECT_NE(played.err.find("frames=7200 "), std::string::npos) << played.err;
    EXPECT_EQ(played.code, 1);
    EXPECT_EQ(played.err.find("move-aside"), std::string::npos) << played.err;
    EXPECT_EQ(stored("best"), "3\n");
    EXPECT_EQ(stored("Coins"), "70\n");
}

}  // namespace
}  // namespace pillars
