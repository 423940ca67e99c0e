#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Log.h"
#include "storage/PreferenceStore.h"
#include "support/KilledWriter.h"
#include "support/TestFiles.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::snapshot;
using test::writeBytes;

// Changes a database through a plain SQLite connection, past the store's own checks. A missing
// file is created by sqlite3_open. The message is copied before it is freed and the connection
// closed before the result is asserted, so a failing statement leaks neither. A fatal assertion
// here returns from this helper alone; the calling test goes on.
void runSql(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    std::string why = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pillars-store-XXXXXX").string();
        // Each test gets a folder of its own, so stores, logs and lock files from one test cannot
        // reach another.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path storePath() const { return dir_ / "prefs.sqlite3"; }

    // A store of several pages, so that cutting it short loses entries.
    static void makeBigStore(const fs::path& path) {
        PreferenceStore store(path);
        for (int i = 0; i < 300; ++i) {
            // 300 texts of 200 bytes make 60000 bytes, or some 15 pages of 4096, before keys are
            // counted. Nothing calls save(): the entries reach the file when the store closes on
            // return.
            store.writeText("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
        }
    }

    fs::path dir_;
};

TEST_F(PreferenceStoreTest, ValuesRoundTripAndSurviveReopen) {
    // Both ends of the 32-bit range are here, and an empty key, which is a key like any other.
    const std::vector<std::pair<std::string, std::int32_t>> ints{
        {"zero", 0},
        {"one", 1},
        {"minus", -1},
        {"lowest", std::numeric_limits<std::int32_t>::min()},
        {"highest", std::numeric_limits<std::int32_t>::max()},
        {"", 17},
    };
    // The text with a NUL needs its length spelled out: 6 + 1 + 5 = 12 bytes. Built from the
    // literal alone, it would end at "before" and test nothing.
    const std::vector<std::pair<std::string, std::string>> texts{
        {"empty", ""},
        {"flag", "true"},
        {"controls", "tab\tnew\nline"},
        {"nul", std::string("before\0after", 12)},
        {"unicode key \xC3\xA4", "\xE2\x9C\x93 ok"},
        {"long", std::string(100000, 'x')},
    };
    {
        PreferenceStore store(storePath());
        for (const auto& [key, value] : ints) {
            store.writeInt(key, value);
            // A write must be visible to reads of the same store at once, before it has been
            // saved.
            EXPECT_EQ(store.readInt(key), value) << "before save: " << key;
        }
        for (const auto& [key, value] : texts) {
            store.writeText(key, value);
            EXPECT_EQ(store.readText(key), value) << "before save: " << key;
        }
        ASSERT_TRUE(store.save());
    }
    PreferenceStore reopened(storePath());
    for (const auto& [key, value] : ints) {
        EXPECT_EQ(reopened.readInt(key), value) << key;
    }
    for (const auto& [key, value] : texts) {
        EXPECT_EQ(reopened.readText(key), value) << key;
    }
    // The two lists share no key, so 6 + 6 = 12 entries are expected; a lost or doubled row would
    // change the count.
    EXPECT_EQ(reopened.entries().size(), ints.size() + texts.size());
}

TEST_F(PreferenceStoreTest, SaveReachesTheFileWhileTheStoreStaysOpen) {
    PreferenceStore writer(storePath());
    writer.writeInt("best", 12);
    writer.writeText("Store", "true");
    ASSERT_TRUE(writer.save());
    writer.writeInt("best", 13);
    ASSERT_TRUE(writer.save());

    // The writer is still open here, so a reader must be able to open beside it and see the second
    // save, 13, rather than the first.
    PreferenceStore other = PreferenceStore::openForReading(storePath());
    EXPECT_EQ(other.readInt("best"), 13);
    EXPECT_EQ(other.readText("Store"), "true");
}

TEST_F(PreferenceStoreTest, ClosingSavesWhatWasNotSaved) {
    {
        PreferenceStore store(storePath());
        // There is no save() call in this scope; closing the store has to write both entries.
        store.writeInt("cherry", 4);
        store.writeText("APPID", "id");
    }
    PreferenceStore reopened(storePath());
    EXPECT_EQ(reopened.readInt("cherry"), 4);
    EXPECT_EQ(reopened.readText("APPID"), "id");
}

TEST_F(PreferenceStoreTest, WritingTheOtherKindReplacesTheEntry) {
    {
        PreferenceStore store(storePath());
        store.writeText("a", "text first");
        store.writeInt("b", 5);
        ASSERT_TRUE(store.save());
        // The first kinds are already in the file, so these writes must change the kind of
        // existing rows. They go out with the closing save.
        store.writeInt("a", 9);
        store.writeText("b", "text second");
    }
    PreferenceStore reopened(storePath());
    EXPECT_EQ(reopened.readInt("a"), 9);
    EXPECT_EQ(reopened.readText("b"), "text second");
    // Two entries, not four: a key has one value of one kind. Entries come sorted by key, so index
    // 0 is "a" and index 1 is "b".
    ASSERT_EQ(reopened.entries().size(), 2u);
    EXPECT_EQ(reopened.entries()[0].kind, PreferenceKind::Integer);
    EXPECT_EQ(reopened.entries()[1].kind, PreferenceKind::Text);
}

TEST_F(PreferenceStoreTest, MissingKeysReadAsDefaultsAndStoredZeroIsPresent) {
    PreferenceStore store = PreferenceStore::openInMemory();
    EXPECT_EQ(store.readInt("none"), 0);
    EXPECT_EQ(store.readInt("none", -7), -7);
    EXPECT_EQ(store.readText("none"), "");
    EXPECT_FALSE(store.has("none"));

    store.writeInt("zero", 0);
    store.writeText("blank", "");
    EXPECT_TRUE(store.has("zero"));
    EXPECT_TRUE(store.has("blank"));
    // The fallback of 5 must not replace a stored 0. Presence is decided by the entry and not by
    // its value.
    EXPECT_EQ(store.readInt("zero", 5), 0);
    EXPECT_FALSE(store.has("none"));
}

TEST_F(PreferenceStoreTest, WrongKindReadsAsMissingAndLogsOneLineNamingTheKey) {
    PreferenceStore store = PreferenceStore::openInMemory();
    store.writeInt("number", 5);
    store.writeText("words", "x");

    // One read of the wrong kind: the key, a call that tells whether the result looked like a
    // missing entry, and the words the log must hold.
    struct Read {
        std::string key;
        std::function<bool()> readsAsMissing;
        std::string says;
    };
    // The two reads of "words" differ in their fallback: 0 without one and 9 when 9 is given, just
    // as for a key that does not exist.
    const std::vector<Read> reads{
        {"number", [&] { return store.readText("number").empty(); },
         "holds an integer, not a text; read as missing"},
        {"words", [&] { return store.readInt("words") == 0; },
         "holds a text, not an integer; read as missing"},
        {"words", [&] { return store.readInt("words", 9) == 9; },
         "holds a text, not an integer; read as missing"},
    };
    for (const Read& read : reads) {
        // A fresh capture for each read keeps the count at one line per read, not a sum over the
        // loop.
        LogCapture capture;
        EXPECT_TRUE(read.readsAsMissing()) << read.key;
        std::vector<std::string> lines = capture.texts();
        ASSERT_EQ(lines.size(), 1u) << read.key;
        EXPECT_NE(lines[0].find("\"" + read.key + "\" " + read.says), std::string::npos) << lines[0];
    }

    // Reads of the right kind must stay silent, or the log lines above would say nothing about a
    // mismatch.
    LogCapture quiet;
    EXPECT_EQ(store.readInt("number"), 5);
    EXPECT_EQ(store.readText("words"), "x");
    EXPECT_TRUE(quiet.texts().empty());
}

TEST_F(PreferenceStoreTest, EntriesAreSortedByKeyBytes) {
    {
        PreferenceStore store(storePath());
        store.writeText("b", "2");
        store.writeInt("\xC3\xA4", 5);
        store.writeInt("aa", 1);
        store.writeText("B", "up");
        store.writeInt("a", -3);
    }
    PreferenceStore store(storePath());
    std::vector<PreferenceEntry> entries = store.entries();
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (const auto& e : entries) {
        keys.push_back(e.key);
    }
    // The order is by unsigned byte: "B" is 0x42, "a" 0x61, "b" 0x62, and the last key starts with
    // 0xC3. Comparing as signed chars would put that key first, and ignoring case would move "B".
    // A prefix comes before the longer key, so "a" precedes "aa".
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "aa", "b", "\xC3\xA4"}));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].kind, PreferenceKind::Text);
    EXPECT_EQ(entries[0].textValue, "up");
    EXPECT_EQ(entries[1].kind, PreferenceKind::Integer);
    EXPECT_EQ(entries[1].intValue, -3);
}

TEST_F(PreferenceStoreTest, MakesItsMissingFoldersPrivate) {
    const fs::path path = dir_ / "share" / "pillars" / "prefs.sqlite3";
    { PreferenceStore store(path); }
    for (const fs::path& made : {dir_ / "share", dir_ / "share" / "pillars"}) {
        // The whole mode is compared, so any right for group or others fails the test, on the
        // outer folder as much as on the inner one.
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
    }
    // Closed cleanly, it leaves no lock file behind.
    EXPECT_FALSE(fs::exists(dir_ / "share" / "pillars" / "prefs.sqlite3.lock"));
}

TEST_F(PreferenceStoreTest, CreatesMissingFoldersAndTakesOverAnEmptyFile) {
    const fs::path nested = dir_ / "a" / "b" / "prefs.sqlite3";
    const fs::path empty = dir_ / "empty.sqlite3";
    // A file of zero bytes is treated as a store not yet made. The refusal test further down has a
    // file of one newline, which must not be taken over.
    writeBytes(empty, "");
    for (const fs::path& path : {nested, empty}) {
        {
            PreferenceStore store(path);
            store.writeInt("First", 1);
        }
        PreferenceStore reopened(path);
        EXPECT_EQ(reopened.readInt("First"), 1) << path;
    }
}

// The store, its log and the log's index are the user's alone, whatever the
// umask: the store holds the install id. One made readable by others before
// is made private when it is opened.
TEST_F(PreferenceStoreTest, TheStoreAndItsSideFilesAreReadableByTheUserAlone) {
    const mode_t umaskBefore = ::umask(0);
    const fs::path old = dir_ / "old.sqlite3";
    {
        PreferenceStore made(old);
        made.writeInt("best", 1);
    }
    ::chmod(old.c_str(), 0644);
    for (const fs::path& path : {storePath(), old}) {
        PreferenceStore store(path);
        store.writeInt("best", 2);
        ASSERT_TRUE(store.save());
        for (std::string_view suffix : {"", "-wal", "-shm"}) {
            fs::path file = path;
            file += std::string(suffix);
            EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write) << file;
        }
    }
    ::umask(umaskBefore);
}

// A link is followed to its end, however long, and the store is made there;
// the link itself stays a link to the same place.
TEST_F(PreferenceStoreTest, AStoreIsMadeAtTheEndOfALinkNeverInItsPlace) {
    struct Case {
        std::string what;
        fs::path link;
        fs::path target;
        std::function<void()> make;
    };
    const fs::path d = dir_;
    const std::vector<Case> cases{
        {"a link to a missing file", d / "a.sqlite3", d / "a-target.sqlite3",
         [d] {
             fs::create_symlink(d / "a-target.sqlite3", d / "a.sqlite3");
         }},
        {"a link to an empty file", d / "b.sqlite3", d / "b-target.sqlite3",
         [d] {
             writeBytes(d / "b-target.sqlite3", "");
             fs::create_symlink(d / "b-target.sqlite3", d / "b.sqlite3");
         }},
        {"a link to a link to a missing file", d / "c.sqlite3", d / "c-end.sqlite3",
         [d] {
             fs::create_symlink("c-middle.sqlite3", d / "c.sqlite3");
             fs::create_symlink(d / "c-end.sqlite3", d / "c-middle.sqlite3");
         }},
        {"a relative link into a missing folder", d / "e.sqlite3", d / "deep" / "er" / "e.sqlite3",
         [d] {
             fs::create_symlink("deep/er/e.sqlite3", d / "e.sqlite3");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const fs::path pointsAt = fs::read_symlink(c.link);
        {
            PreferenceStore store(c.link);
            store.writeInt("best", 41);
        }
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), pointsAt);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.target)));
        EXPECT_EQ(PreferenceStore::openForReading(c.target).readInt("best"), 41);
        EXPECT_EQ(PreferenceStore(c.link).readInt("best"), 41);
    }
    // A loop of links is no path to a store.
    fs::create_symlink("loop-b", d / "loop-a");
    fs::create_symlink("loop-a", d / "loop-b");
    for (bool look : {false, true}) {
        try {
            if (look) {
                PreferenceStore::openForReading(d / "loop-a");
            } else {
                PreferenceStore store(d / "loop-a");
            }
            ADD_FAILURE() << "a loop of links opened";
        } catch (const PreferenceStoreError& e) {
            EXPECT_EQ(e.fault(), PreferenceStoreFault::CannotOpen) << e.what();
            EXPECT_NE(e.reason().find("loop of symbolic links"), std::string::npos) << e.what();
        }
    }
}

// An empty file is taken for a new store and said once; the store made in
// its place is no longer empty, so the next open says nothing.
TEST_F(PreferenceStoreTest, AnEmptyFileTakenForANewStoreIsSaidOnce) {
    writeBytes(storePath(), "");
    for (std::size_t expected : {1u, 0u}) {
        LogCapture capture;
        { PreferenceStore store(storePath()); }
        std::size_t said = 0;
        for (const std::string& line : capture.texts()) {
            said +=
                line.find("is an empty file; a new store is made in its place") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(said, expected);
    }
}

TEST_F(PreferenceStoreTest, RefusesPathsThatCannotHoldAStore) {
    writeBytes(dir_ / "plain-file", "x");
    fs::create_directory(dir_ / "folder");
    // A directory where the file should be, a plain file as the parent, and a plain file one level
    // higher, where the missing folder cannot be made either.
    const std::vector<fs::path> paths{
        dir_ / "folder",
        dir_ / "plain-file" / "prefs.sqlite3",
        dir_ / "plain-file" / "deeper" / "prefs.sqlite3",
    };
    const auto before = snapshot(dir_);
    for (const fs::path& path : paths) {
        try {
            PreferenceStore store(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const PreferenceStoreError& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
        // A refused open must leave no new folder, lock or database file behind.
        EXPECT_EQ(snapshot(dir_), before) << path;
    }
}

TEST_F(PreferenceStoreTest, RefusesFilesThatAreNotStoresAndLeavesThemAlone) {
    // Each case builds its file at the path it is given; the loop below then tries to open that
    // same path in both modes.
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases{
        {"random bytes",
         [](const fs::path& p) {
             // The seed is fixed, so the same 8192 bytes are tried on each run.
             std::mt19937 rng(7);
             std::string bytes(8192, '\0');
             for (char& c : bytes) {
                 c = static_cast<char>(rng());
             }
             writeBytes(p, bytes);
         }},
        {"text file",
         [](const fs::path& p) {
             writeBytes(p, "best=12\ncherry=3\n");
         }},
        {"store cut to 60 bytes",
         [](const fs::path& p) {
             makeBigStore(p);
             fs::resize_file(p, 60);
         }},
        {"store cut to its first page",
         [](const fs::path& p) {
             makeBigStore(p);
             // The 4096 bytes that stay are intact, header included, so the refusal has to come
             // from noticing that the other pages are gone.
             fs::resize_file(p, 4096);
         }},
        {"store cut in half",
         [](const fs::path& p) {
             makeBigStore(p);
             fs::resize_file(p, fs::file_size(p) / 2);
         }},
        // SQLite reads a missing end as zeros: without a look at the length
        // the last byte's loss goes unseen and a value reads back changed.
        {"store cut by its last byte",
         [](const fs::path& p) {
             makeBigStore(p);
             fs::resize_file(p, fs::file_size(p) - 1);
         }},
        {"store cut inside its last page",
         [](const fs::path& p) {
             makeBigStore(p);
             fs::resize_file(p, fs::file_size(p) - 1000);
         }},
        {"store cut by its last page",
         [](const fs::path& p) {
             makeBigStore(p);
             // Here the file still ends on a page boundary, so a test for a whole number of pages
             // would pass it; the length has to be held against what the store should have.
             fs::resize_file(p, fs::file_size(p) - 4096);
         }},
        {"store cut inside its header",
         [](const fs::path& p) {
             makeBigStore(p);
             // An SQLite header takes 100 bytes, so this is one byte short of a whole one.
             fs::resize_file(p, 99);
         }},
        {"a JSON file",
         [](const fs::path& p) {
             writeBytes(p, "{\"best\": 12}\n");
         }},
        {"a file of one newline",
         [](const fs::path& p) {
             writeBytes(p, "\n");
         }},
        {"a page of zeros",
         [](const fs::path& p) {
             writeBytes(p, std::string(4096, '\0'));
         }},
        {"another program's database",
         [](const fs::path& p) {
             // A sound SQLite database, so being readable by SQLite is not enough to be accepted.
             runSql(p, "CREATE TABLE scores(name TEXT, points INTEGER)");
         }},
        {"another program's table under our id",
         [](const fs::path& p) {
             // The id and version are set here, but the table has two columns, while rows of a
             // real store have four, as the INSERT statements further down show. The id alone must
             // not let it through.
             runSql(p,
                    "PRAGMA application_id = 1346981964; PRAGMA user_version = 1; "
                    "CREATE TABLE prefs(key TEXT PRIMARY KEY, value)");
         }},
        {"an extra table",
         [](const fs::path& p) {
             { PreferenceStore store(p); }
             // The store is made and closed first, so the one thing wrong with it is the added
             // table.
             runSql(p, "CREATE TABLE extra(x)");
         }},
        {"a newer format",
         [](const fs::path& p) {
             { PreferenceStore store(p); }
             runSql(p, "PRAGMA user_version = 2");
         }},
        {"a leftover log without its store",
         [](const fs::path& p) {
             // There is no store file at this path, just the log beside it. Making a new store
             // here would put a fresh database next to a log that does not belong to it, so even a
             // missing file can be refused.
             writeBytes(p.string() + "-wal", "log of a store that is gone");
         }},
        {"keys out of order, which only the full check finds",
         [](const fs::path& p) {
             {
                 // The inner scope closes the store, so both rows are in the file before its bytes
                 // are read and edited.
                 PreferenceStore store(p);
                 store.writeText("key.b", "first");
                 store.writeText("key.c", "second");
             }
             // Renamed in place, "key.a" sorts before the row ahead of it: a
             // write of "key.a" then goes in as a second row and the old one
             // is what the next start reads.
             std::string bytes = readBytes(p);
             // The key must occur exactly once, or the edit would leave a second copy under the
             // old name. The new name has the same length, so no offset in the page changes.
             std::size_t at = bytes.find("key.c");
             ASSERT_NE(at, std::string::npos);
             ASSERT_EQ(bytes.find("key.c", at + 1), std::string::npos);
             bytes.replace(at, 5, "key.a");
             writeBytes(p, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the folder is emptied first; a log or lock from the case
        // before would otherwise change the result.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        c.make(storePath());
        const auto before = snapshot(dir_);
        // Makes sure the case did build something; comparing two empty folders afterwards would
        // prove nothing.
        ASSERT_FALSE(before.empty());

        // Both ways of opening must refuse the file. The second try also relies on the first
        // having left the folder as it was.
        for (bool reading : {false, true}) {
            try {
                PreferenceStore store =
                    reading ? PreferenceStore::openForReading(storePath()) : PreferenceStore(storePath());
                ADD_FAILURE() << "opened, reading only: " << reading;
            } catch (const PreferenceStoreError& e) {
                EXPECT_NE(std::string(e.what()).find(storePath().string()), std::string::npos) << e.what();
            }
            EXPECT_EQ(snapshot(dir_), before) << "reading only: " << reading;
        }
    }
}

// Keys and texts only ever reach SQLite as bound values.
TEST_F(PreferenceStoreTest, KeysAndTextsThatLookLikeSqlAreStoredAsTheyAre) {
    // "a", "a" with a NUL, and "a", NUL, "b" are three different keys. If a key were cut at its
    // first NUL, all three would fall together into "a" and overwrite one another. The explicit
    // lengths keep the NULs in the strings.
    const std::vector<std::pair<std::string, std::string>> entries{
        {"x'); DROP TABLE prefs;--", "'); DELETE FROM prefs;--"},
        {"'", "\""},
        {"\"", "'"},
        {"a", "without a NUL"},
        {std::string("a\0b", 3), std::string("with\0NUL", 8)},
        {std::string("a\0", 2), "a NUL at the end"},
        {"key; PRAGMA user_version = 9", "1); ATTACH DATABASE '/tmp/x' AS x;--"},
        {"%_*", "?1 ?2 :name @name $name"},
    };
    {
        PreferenceStore store(storePath());
        for (const auto& [key, value] : entries) {
            store.writeText(key, value);
        }
        store.writeInt("Robert'); DROP TABLE prefs;--", 7);
        ASSERT_TRUE(store.save());
    }
    PreferenceStore reopened(storePath());
    for (const auto& [key, value] : entries) {
        EXPECT_EQ(reopened.readText(key), value) << key;
    }
    EXPECT_EQ(reopened.readInt("Robert'); DROP TABLE prefs;--"), 7);
    // Eight texts and one integer give nine entries.
    EXPECT_EQ(reopened.entries().size(), entries.size() + 1);

    // Looks at the schema through SQLite itself, not through the store under test. sqlite_master
    // lists indexes as well as tables, so the single name "prefs" shows that nothing was added or
    // dropped.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(storePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(name) FROM sqlite_master", -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))), "prefs");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(PreferenceStoreTest, RowsNotWrittenByTheGameReadAsMissingAndStayAsTheyAre) {
    {
        PreferenceStore store(storePath());
        store.writeInt("good", 1);
    }
    // The values are key, kind, integer and text, with kind 1 for an integer and 2 for a text.
    // Each row breaks one rule: 5000000000 is above the 32-bit limit of 2147483647, 9 is no known
    // kind, 'abc' is not an integer, and a text row holds NULL.
    runSql(storePath(),
           "INSERT INTO prefs VALUES('huge', 1, 5000000000, NULL);"
           "INSERT INTO prefs VALUES('odd kind', 9, 1, NULL);"
           "INSERT INTO prefs VALUES('int as words', 1, 'abc', NULL);"
           "INSERT INTO prefs VALUES('text as null', 2, NULL, NULL);");

    {
        PreferenceStore store(storePath());
        EXPECT_EQ(store.readInt("good"), 1);
        for (const std::string key : {"huge", "odd kind", "int as words", "text as null"}) {
            // Such a row is present for has() and entry(), though both typed reads below treat it
            // as missing.
            EXPECT_TRUE(store.has(key)) << key;
            ASSERT_TRUE(store.entry(key).has_value()) << key;
            EXPECT_EQ(store.entry(key)->kind, PreferenceKind::Unreadable) << key;

            LogCapture capture;
            EXPECT_EQ(store.readInt(key, 3), 3) << key;
            EXPECT_EQ(store.readText(key), "") << key;
            std::vector<std::string> lines = capture.texts();
            // One line for readInt and one for readText: neither kind of read may pass over the
            // row in silence.
            ASSERT_EQ(lines.size(), 2u) << key;
            for (const std::string& line : lines) {
                EXPECT_NE(line.find("\"" + key + "\" was not written by this game ("), std::string::npos)
                    << line;
            }
        }
        // Whatever wrote those rows may need them: a write is refused, and said.
        LogCapture capture;
        store.writeInt("huge", 7);
        store.writeText("odd kind", "x");
        store.writeInt("huge", 8);
        store.writeInt("good", 2);
        std::vector<std::string> lines = capture.texts();
        // Three writes were refused but two lines are expected: the second write to "huge" is not
        // announced again, and the write to "good" goes through.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("\"huge\" holds a row this game cannot read"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("\"odd kind\""), std::string::npos) << lines[1];
        EXPECT_EQ(store.readInt("huge", 3), 3);
    }

    {
        PreferenceStore reopened(storePath());
        EXPECT_EQ(reopened.readInt("good"), 2);
        for (const std::string key : {"huge", "odd kind", "int as words", "text as null"}) {
            // The store closed with a real change to "good" pending, so this shows that saving one
            // key leaves the unreadable rows alone.
            EXPECT_EQ(reopened.entry(key)->kind, PreferenceKind::Unreadable) << key;
        }
        // The entry's problem text carries the value found, so someone can see what would be lost
        // before replacing it.
        EXPECT_NE(reopened.entry("huge")->problem.find("5000000000"), std::string::npos);
        // Only a deliberate replacement overwrites one.
        reopened.replaceUnreadable("huge");
        // This is the same write that was refused above; the call before it is what lets it
        // through.
        reopened.writeInt("huge", 7);
    }
    PreferenceStore replaced(storePath());
    EXPECT_EQ(replaced.readInt("huge"), 7);
    // Replacing is per key: "odd kind" was not named, so it stays unreadable.
    EXPECT_EQ(replaced.entry("odd kind")->kind, PreferenceKind::Unreadable);
}

// Two writers of one store, in any order of saves: a key that keeps the
// larger value holds the highest value either saved, at every moment; a
// plain key holds the last one saved.
TEST_F(PreferenceStoreTest, AKeyThatKeepsTheLargerNeverGoesDown) {
    std::mt19937 random(14);
    PreferenceStore first(storePath());
    // The first store is still open and holds the lock, so a second writer has to ask for the lock
    // to be ignored.
    PreferenceStore second(storePath(), PreferenceStore::OpenOptions{.ignoreLock = true});
    PreferenceStore* writers[] = {&first, &second};
    for (PreferenceStore* w : writers) {
        // The rule is set on each store object; both writers need it, since either may save the
        // lower value.
        w->keepLarger("best");
    }
    std::int32_t highest = std::numeric_limits<std::int32_t>::min();
    for (int step = 0; step < 300; ++step) {
        PreferenceStore& w = *writers[random() % 2];
        // As the game does: only a score above what it holds is written.
        const std::int32_t value = w.readInt("best", -1000) + static_cast<std::int32_t>(random() % 50) + 1;
        w.writeInt("best", value);
        w.writeInt("plain", value);
        ASSERT_TRUE(w.save());
        highest = std::max(highest, value);
        // Each check opens a new reader, so it judges the file after this save and not what either
        // writer has in memory.
        EXPECT_EQ(PreferenceStore::openForReading(storePath()).readInt("best"), highest) << step;
        EXPECT_EQ(PreferenceStore::openForReading(storePath()).readInt("plain"), value) << step;
        // At least, not equal: after saving, the writer may hold a larger value that the other one
        // had stored.
        EXPECT_GE(w.readInt("best"), value);
    }
}

TEST_F(PreferenceStoreTest, OpeningForReadingCreatesNothingAndRefusesWrites) {
    {
        // A missing file is no error for a reader: it acts as an empty store. Writing to it is a
        // mistake in the program, hence logic_error and not a store error.
        PreferenceStore missing = PreferenceStore::openForReading(storePath());
        EXPECT_TRUE(missing.entries().empty());
        EXPECT_THROW(missing.writeInt("best", 1), std::logic_error);
    }
    // Checked after the reader has closed, so files made at opening and at closing would both be
    // caught.
    EXPECT_TRUE(fs::is_empty(dir_));

    {
        PreferenceStore store(storePath());
        store.writeInt("best", 3);
    }
    // Taken once the writer has closed, so that a later difference can come from the reader alone.
    const auto before = readBytes(storePath());
    {
        PreferenceStore reader = PreferenceStore::openForReading(storePath());
        EXPECT_EQ(reader.readInt("best"), 3);
        EXPECT_THROW(reader.writeText("Store", "true"), std::logic_error);
    }
    EXPECT_EQ(readBytes(storePath()), before);
}

// A writer process saves in a loop and reports each save once it has
// returned; the parent kills it at random moments, then checks that the
// store opens and holds every reported save, and that each save landed whole.
class PreferenceStoreCrashTest : public PreferenceStoreTest {
protected:
    void SetUp() override {
        PreferenceStoreTest::SetUp();
#if defined(__EMSCRIPTEN__)
        // The web build (these tests under node) has no child processes to kill.
        GTEST_SKIP() << "no child processes in the web build";
#endif
    }

    [[noreturn]] static void runWriter(const fs::path& path, int reportFd) {
        try {
            PreferenceStore store(path);
            for (std::int32_t n = store.readInt("count") + 1;; ++n) {
                store.writeInt("k" + std::to_string(n), n);
                store.writeInt("count", n);
                store.writeText("last", "saved " + std::to_string(n));
                if (!store.save()) {
                    ::_exit(3);
                }
                if (!test::KilledWriter::report(reportFd, n)) {
                    ::_exit(4);
                }
            }
        } catch (...) {
            ::_exit(2);
        }
    }

    // Blocks until a report arrives. It returns false at end of file, which comes once each write
    // end of the pipe is closed.
    static bool readReport(int fd, std::int32_t& n) {
        return ::read(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n);
    }
};

TEST_F(PreferenceStoreCrashTest, KillingTheWriterNeverLosesASavedValue) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> reportsToAwait(0, 4);
    std::uniform_int_distribution<int> extraMicros(0, 2000);
    std::int32_t reported = 0;
    std::int32_t awaitedTotal = 0;

    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int awaited = reportsToAwait(rng);
        awaitedTotal += awaited;
        std::string error;
        reported =
            test::KilledWriter::runAndKill([this](int fd) { runWriter(storePath(), fd); }, awaited,
                                           std::chrono::microseconds(extraMicros(rng)), reported, error);
        ASSERT_EQ(error, "");

        // Half the checks look through a read-only open, as `pillars prefs list` would.
        PreferenceStore store =
            round % 2 == 0 ? PreferenceStore(storePath()) : PreferenceStore::openForReading(storePath());
        std::int32_t count = store.readInt("count");
        ASSERT_GE(count, reported);
        ASSERT_EQ(store.readText("last"), "saved " + std::to_string(count));
        ASSERT_FALSE(store.has("k" + std::to_string(count + 1)));
        for (std::int32_t i = 1; i <= count; ++i) {
            ASSERT_EQ(store.readInt("k" + std::to_string(i)), i);
        }
    }
    EXPECT_GE(reported, awaitedTotal);
}

// The first start builds the file; a kill in the middle of that must leave
// either no store or a whole one, never a file the next start refuses.
TEST_F(PreferenceStoreCrashTest, KillingTheFirstStartLeavesAStoreThatOpens) {
    auto startWriter = [this](int fds[2]) {
        EXPECT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            runWriter(storePath(), fds[1]);
        }
        ::close(fds[1]);
        return pid;
    };
    // Time one first start up to its first save, to spread the kills over it.
    int fds[2];
    auto started = std::chrono::steady_clock::now();
    pid_t pid = startWriter(fds);
    ASSERT_GT(pid, 0);
    std::int32_t n = 0;
    ASSERT_TRUE(readReport(fds[0], n));
    auto firstSave =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(fds[0]);

    std::mt19937 rng(99);
    std::uniform_int_distribution<std::int64_t> delayMicros(0, 2 * firstSave.count());
    int saved = 0;
    const int rounds = 60;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        pid = startWriter(fds);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        ::kill(pid, SIGKILL);
        std::int32_t reported = 0;
        while (readReport(fds[0], n)) {
            reported = std::max(reported, n);
        }
        ::close(fds[0]);
        ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);

        PreferenceStore store(storePath());
        EXPECT_GE(store.readInt("count"), reported);
        saved += reported > 0 ? 1 : 0;
        // What the killed start was making beside the store is gone.
        for (const fs::directory_entry& file : fs::directory_iterator(dir_)) {
            EXPECT_EQ(file.path().filename().string().find(".new-"), std::string::npos) << file.path();
        }
    }
    // Some kills came before the first save and some after it.
    EXPECT_GT(saved, 0);
    EXPECT_LT(saved, rounds);
}

// A start finds the store held by another process that lets go in a
// moment (a `prefs` command): it waits and opens it; one that will not
// wait is turned away.
TEST_F(PreferenceStoreCrashTest, AStartWaitsForAHolderThatLetsGoInAMoment) {
    using namespace std::chrono_literals;
    { PreferenceStore made(storePath()); }
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        try {
            PreferenceStore held(storePath());
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) {
                ::_exit(3);
            }
            std::this_thread::sleep_for(200ms);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_THROW(PreferenceStore(storePath(), PreferenceStore::OpenOptions{.lockWait = 0ms}),
                 PreferenceStoreError);
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    // Far longer than the holder takes, so that a loaded machine passes too.
    EXPECT_NO_THROW(PreferenceStore(storePath(), PreferenceStore::OpenOptions{.lockWait = 20s}));
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(ready[0]);
    ::close(go[1]);
}

// Every name of one store meets one lock, held by another process or by
// this one: a second writer through a link to it, a link to that link, a
// relative link from another folder or a hard link is turned away, naming
// the holder; a look still reads it.
TEST_F(PreferenceStoreCrashTest, EveryNameOfAStoreMeetsTheSameLock) {
    using namespace std::chrono_literals;
    const fs::path real = storePath();
    {
        PreferenceStore made(real);
        made.writeInt("best", 3);
    }
    fs::create_directory(dir_ / "other");
    fs::create_symlink(real, dir_ / "link.sqlite3");
    fs::create_symlink(dir_ / "link.sqlite3", dir_ / "twice.sqlite3");
    fs::create_symlink("../prefs.sqlite3", dir_ / "other" / "relative.sqlite3");
    fs::create_hard_link(real, dir_ / "other" / "hard.sqlite3");
    const std::vector<std::pair<std::string, fs::path>> names{
        {"the file", real},
        {"a link", dir_ / "link.sqlite3"},
        {"a link to a link", dir_ / "twice.sqlite3"},
        {"a relative link elsewhere", dir_ / "other" / "relative.sqlite3"},
        {"a hard link", dir_ / "other" / "hard.sqlite3"},
    };
    auto expectRefused = [&](const fs::path& path, long holder) {
        try {
            PreferenceStore second(path, PreferenceStore::OpenOptions{.lockWait = 0ms});
            ADD_FAILURE() << "a second writer opened " << path;
        } catch (const PreferenceStoreError& e) {
            EXPECT_EQ(e.fault(), PreferenceStoreFault::InUse) << e.what();
            EXPECT_NE(e.reason().find("(process " + std::to_string(holder) + ")"), std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(PreferenceStore::inUse(path)) << path;
        EXPECT_EQ(PreferenceStore::openForReading(path).readInt("best"), 3) << path;
    };
    for (const auto& [heldName, heldPath] : names) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            ::close(ready[0]);
            try {
                PreferenceStore held(heldPath);
                char byte = 1;
                if (::write(ready[1], &byte, 1) != 1) {
                    ::_exit(3);
                }
                ::pause();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << heldName;
        ::close(ready[0]);
        for (const auto& [name, path] : names) {
            SCOPED_TRACE("held by another process through " + heldName + ", opened through " + name);
            expectRefused(path, holder);
        }
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);

        PreferenceStore held(heldPath);
        for (const auto& [name, path] : names) {
            SCOPED_TRACE("held by this process through " + heldName + ", opened through " + name);
            expectRefused(path, ::getpid());
        }
    }
    for (const auto& [name, path] : names) {
        EXPECT_FALSE(PreferenceStore::inUse(path)) << name;
        EXPECT_EQ(PreferenceStore(path).readInt("best"), 3) << name;
    }
}

}  // namespace
}  // namespace pillars
