#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "app/App.h"
#include "app/PrefsCommand.h"
#include "storage/PreferenceStore.h"
#include "support/CommandTestKit.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;
using test::EnvironmentOverride;
using test::Outcome;
using test::readBytes;
using test::snapshot;
using test::writeBytes;

// Lists the names alone for failure messages, since the bytes of a store would bury them.
std::string names(const std::map<std::string, std::string>& files) {
    std::string out;
    for (const auto& [name, bytes] : files) {
        out += name + " ";
    }
    return out;
}

// A store of several pages, so that it can be cut inside one.
void makeBigStore(const fs::path& path) {
    PreferenceStore store(path);
    store.writeInt("best", 41);
    // The texts alone come to 200 * 150 = 30000 bytes, so cutting 2500 from the end leaves the
    // header and most of the store in place.
    for (int i = 0; i < 200; ++i) {
        store.writeText("key" + std::to_string(i), std::string(150, static_cast<char>('a' + i % 26)));
    }
}

// NAME.damaged-YYYYMMDD-HHMMSS
bool isStamped(const std::string& moved, const std::string& name) {
    // The 15 characters after the prefix are eight digits, a dash and six digits. Searching
    // backwards from position 0 can match only at the start, so this asks whether the name begins
    // with the prefix.
    const std::string prefix = name + ".damaged-";
    if (moved.size() != prefix.size() + 15 || moved.rfind(prefix, 0) != 0) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < moved.size(); ++i) {
        // In 20260102-030405 the dash stands at offset 8. Only the shape is checked, so digits
        // that form no real date pass too.
        bool dash = i == prefix.size() + 8;
        if (dash ? moved[i] != '-' : (moved[i] < '0' || moved[i] > '9')) {
            return false;
        }
    }
    return true;
}

// A display that is named but not there, and a video driver SDL does not
// have: the window game gets as far as opening its window (which opens
// beside the store), so every check it makes before that is reached, and
// SDL gives up at once instead of loading the display's libraries, which
// leave what they allocated behind when SDL lets them go.
class NoSuchDisplay {
public:
    NoSuchDisplay()
        : display_("DISPLAY", ":7391"),
          wayland_("WAYLAND_DISPLAY", nullptr),
          driver_("SDL_VIDEODRIVER", "no-such-driver") {}

private:
    // Held as members so that the overrides live as long as this object, and a test can limit them
    // to one command by its scope.
    EnvironmentOverride display_;
    EnvironmentOverride wayland_;
    EnvironmentOverride driver_;
};

using AppTest = test::CommandTest;

// One way to spoil a store. The function gets a path where nothing exists yet and leaves there, or
// beside it, what the game must refuse.
struct Damage {
    const char* name;
    std::function<void(const fs::path&)> make;
};

TEST_F(AppTest, AStoreTheGameCannotOpenIsRefusedByEveryCommandAndLeftAsItWas) {
    // Builds a function that writes a full store and then takes bytes off its end. The number is
    // captured by value because that function runs long after this call has returned.
    auto cut = [](std::uintmax_t by) {
        return [by](const fs::path& p) {
            makeBigStore(p);
            fs::resize_file(p, fs::file_size(p) - by);
        };
    };
    const std::vector<Damage> damages{
        {"cut by its last byte", cut(1)},
        {"cut inside a page", cut(2500)},
        {"cut inside its header",
         [](const fs::path& p) {
             makeBigStore(p);
             // The header of an SQLite file is 100 bytes long, so 40 bytes end inside it.
             fs::resize_file(p, 40);
         }},
        {"random bytes",
         [](const fs::path& p) {
             // A fixed seed writes the same 6000 bytes on each run, so a failure can be repeated.
             std::mt19937 rng(3);
             std::string bytes(6000, '\0');
             for (char& c : bytes) {
                 c = static_cast<char>(rng());
             }
             writeBytes(p, bytes);
         }},
        {"another program's database",
         [](const fs::path& p) {
             sqlite3* db = nullptr;
             // This file is a sound SQLite database, so it has to be refused for what it holds and
             // not because SQLite cannot read it.
             ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE scores(name, points)", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         }},
        {"a JSON file",
         [](const fs::path& p) {
             writeBytes(p, "{\"best\": 41}\n");
         }},
        {"a file of one blank line",
         [](const fs::path& p) {
             writeBytes(p, "\n");
         }},
        {"a folder",
         [](const fs::path& p) {
             fs::create_directory(p);
         }},
        {"a leftover log and no store",
         [](const fs::path& p) {
             // SQLite looks for a write-ahead log under this name. A new store made beside it
             // would meet a log that is not its own, so the commands must refuse although the
             // store itself is absent.
             writeBytes(p.string() + "-wal", "a log");
         }},
    };
    const std::string store = store_.string();
    // The recording and the analytics file lie in the same folder as the store. A command that
    // created either one before it had opened the store would show in the snapshot.
    const std::string record = (dir_ / "rec.txt").string();
    const std::string analytics = (dir_ / "a.jsonl").string();
    // The second field is the start of the command's error text. The flag marks the command that
    // goes on to open a window and so needs the missing display.
    struct Command {
        std::vector<std::string> args;
        const char* who;
        bool window = false;
    };
    const std::vector<Command> commands{
        {{"sim", "--frames", "5", "--record", record, "--analytics", analytics, "--prefs", store},
         "pillars sim: "},
        {{"prefs", "list", "--prefs", store}, "pillars prefs: "},
        {{"prefs", "get", "best", "--prefs", store}, "pillars prefs: "},
        {{"prefs", "set", "best", "int", "1", "--prefs", store}, "pillars prefs: "},
        {{"--prefs", store, "play", "--analytics", analytics}, "pillars: ", true},
    };
    const std::string wayOut = "Nothing there has been changed. Run `pillars prefs move-aside --prefs " +
                               store +
                               "` to move it aside (the game then starts with a new store), or choose "
                               "another file with --prefs PATH.\n";
    for (const Damage& damage : damages) {
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        damage.make(store_);
        // Taken once for each kind of damage, so every command in the list meets the same files,
        // and a change made by one of them cannot pass as the starting point of the next.
        const auto before = snapshot(dir_);
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(damage.name) + ": " + c.args[0] + " " + c.args[1]);
            // Empty for commands without a window. When filled, it is destroyed at the end of this
            // round, so the next command no longer runs under its overrides.
            std::optional<NoSuchDisplay> display;
            if (c.window) {
                display.emplace();
            }
            Outcome result = run(c.args);
            EXPECT_EQ(result.code, 1) << result.err;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err.rfind(
                          std::string(c.who) + "cannot open the preference store \"" + store + "\"", 0),
                      0u)
                << result.err;
            // The same way out, word for word, whichever command met the store.
            EXPECT_NE(result.err.find(wayOut), std::string::npos) << result.err;
            EXPECT_EQ(snapshot(dir_), before) << names(snapshot(dir_));
        }
    }
}

TEST_F(AppTest, MoveAsideTakesARefusedStoreAndItsSideFilesOutOfTheWay) {
    makeBigStore(store_);
    // The cut to 5000 bytes makes the store one the game refuses, which is why the move below
    // works without --force.
    const std::string bytes = readBytes(store_).substr(0, 5000);
    writeBytes(store_, bytes);
    writeBytes(store_.string() + "-journal", "a journal");
    const std::string store = store_.string();

    Outcome moved = run({"prefs", "move-aside", "--prefs", store});
    ASSERT_EQ(moved.code, 0) << moved.err;
    EXPECT_EQ(moved.err, "");

    // Only the two renamed files are left, with their bytes, their endings kept.
    std::map<std::string, std::string> files = snapshot(dir_);
    ASSERT_EQ(files.size(), 2u) << names(files);
    // The map is sorted by name, and a name comes before the same name with an ending. The first
    // entry is therefore the moved store and the second its journal.
    const std::string aside = files.begin()->first;
    EXPECT_TRUE(isStamped(aside, "prefs.sqlite3")) << aside;
    EXPECT_EQ(files[aside], bytes);
    EXPECT_EQ(files[aside + "-journal"], "a journal");
    const std::string to = (dir_ / aside).string();
    EXPECT_EQ(moved.out, "moved \"" + store + "\" to \"" + to + "\"\nmoved \"" + store + "-journal\" to \"" +
                             to + "-journal\"\n");

    // The game starts again on a new store.
    Outcome set = run({"prefs", "set", "best", "int", "3", "--prefs", store});
    EXPECT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(run({"prefs", "get", "best", "--prefs", store}).out, "3\n");
    // Writing to the new store must leave the one moved aside untouched, byte for byte.
    EXPECT_EQ(readBytes(dir_ / aside), bytes);
}

TEST_F(AppTest, MoveAsideLeavesAStoreThatOpensUnlessForcedAndNeedsSomethingThere) {
    const std::string store = store_.string();
    // With an empty folder the command fails with 1 and must not create a store merely by looking
    // for one.
    Outcome nothing = run({"prefs", "move-aside", "--prefs", store});
    EXPECT_EQ(nothing.code, 1);
    EXPECT_NE(nothing.err.find("nothing at \"" + store + "\""), std::string::npos) << nothing.err;
    EXPECT_TRUE(fs::is_empty(dir_));

    makeBigStore(store_);
    const std::string bytes = readBytes(store_);
    Outcome kept = run({"prefs", "move-aside", "--prefs", store});
    // This store opens, so the move is refused with 2 and the message names the option that
    // insists on it. The bytes are compared afterwards, since the command had to look at the store
    // to decide.
    EXPECT_EQ(kept.code, 2);
    EXPECT_EQ(kept.out, "");
    EXPECT_NE(kept.err.find("--force"), std::string::npos) << kept.err;
    EXPECT_EQ(readBytes(store_), bytes);

    Outcome forced = run({"prefs", "move-aside", "--force", "--prefs", store});
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_FALSE(fs::exists(store_));
    std::map<std::string, std::string> files = snapshot(dir_);
    ASSERT_FALSE(files.empty());
    // Any side file moved along would sort after the store, so the first entry is the store
    // itself.
    EXPECT_EQ(files.begin()->second, bytes);
}

TEST_F(AppTest, MoveAsideNeverTakesANameThatIsInUse) {
    // The stamp is passed to asideName as text, so the expected names do not depend on the clock.
    const std::string base = store_.string() + ".damaged-20260102-030405";
    struct Case {
        std::vector<std::string> taken;
        std::string expected;
    };
    // A number is added, counting up from 1, until neither the name nor one of its side files
    // exists. In the fifth row the plain name, -1 and -3 are taken by files and -2 by a log alone,
    // so the answer is -4.
    const std::vector<Case> cases{
        {{}, base},
        {{base}, base + "-1"},
        // A side file alone holds the name too: the moved store would take
        // it for its own.
        {{base + "-wal"}, base + "-1"},
        {{base + "-shm", base + "-1-journal"}, base + "-2"},
        {{base, base + "-1", base + "-2-wal", base + "-3"}, base + "-4"},
        // Another store's name does not count.
        {{base + "-1"}, base},
    };
    for (const Case& c : cases) {
        for (const std::string& name : c.taken) {
            writeBytes(name, "x");
        }
        EXPECT_EQ(PrefsCommand::asideName(store_, "20260102-030405"), fs::path(c.expected))
            << names(snapshot(dir_));
        // The folder is emptied again so that names taken in one row do not push the next row to a
        // higher number.
        for (const std::string& name : c.taken) {
            fs::remove(name);
        }
    }
}

// Bad values for the window game. A row wrongly let through would make the
// store and fail on the missing display with 1, not 2.
TEST_F(AppTest, BadWindowOptionsExitWithTwoAndOpenNothing) {
    writeBytes(dir_ / "bad.txt", "1 press\n2 jump\n");
    writeBytes(dir_ / "load.txt", "1 load nowhere\n");
    writeBytes(dir_ / "escape.txt", "1 click Play\x1b[2J\n");
    writeBytes(dir_ / "good.txt", "1 press\n");
    fs::create_directory(dir_ / "folder");
    const std::string d = dir_.string() + "/";
    const std::string store = store_.string();
    struct Case {
        std::vector<std::string> args;
        std::string errPart;
    };
    const std::vector<Case> cases{
        {{"--frames", "0"}, "--frames needs a whole number above 0, not '0'"},
        {{"--frames", "-1"}, "--frames needs a whole number above 0, not '-1'"},
        {{"--frames", "1e3"}, "not '1e3'"},
        {{"--frames", ""}, "not ''"},
        {{"--frames", "18446744073709551616"}, "not '18446744073709551616'"},
        {{"--seed", "0"}, "--seed needs a whole number from 1 to 18446744073709551615, not '0'"},
        {{"--seed", "-3"}, "not '-3'"},
        {{"--seed", "3x"}, "not '3x'"},
        {{"--seed", " 3"}, "not ' 3'"},
        {{"--screenshot", d + "shot.png"}, "--screenshot needs --frames N"},
        {{"--frames", "2", "--screenshot", d + "no/such/shot.png"}, "cannot write the screenshot"},
        {{"--frames", "2", "--screenshot", d + "folder"}, "cannot write the screenshot"},
        {{"--frames", "2", "--screenshot", store}, "--screenshot \"" + store + "\" is the preference store"},
        {{"--frames", "2", "--screenshot", d + "good.txt", "--input", d + "good.txt"}, "is the input script"},
        {{"--analytics", store}, "--analytics \"" + store + "\" is the preference store"},
        {{"--analytics", d + "good.txt"},
         "--analytics \"" + d + "good.txt\" is not an analytics file of the game's"},
        {{"--input", d + "missing.txt"}, "cannot read the input script " + d + "missing.txt"},
        {{"--input", d + "folder"}, "cannot read the input script"},
        {{"--input", d + "bad.txt"}, d + "bad.txt:2: unknown event \"jump\""},
        {{"--input", d + "load.txt"},
         d + "load.txt:1: no scene named \"nowhere\"; the build list: 0 mainmenu"},
        {{"--input", d + "escape.txt"},
         "escape.txt:1: click name \"Play\\x1b[2J\" holds a control character"},
        {{"--ad-fill", "nan"}, "--ad-fill must be a number from 0 to 1, not \"nan\""},
        {{"--ad-fill", "1.5"}, "--ad-fill"},
        {{"--ad-fill", " 0.5"}, "not \" 0.5\""},
        {{"--ad-fill", "0x1p-1"}, "not \"0x1p-1\""},
        {{"--ad-latency", "1e999"}, "--ad-latency must be a number of seconds from 0 to 60"},
        {{"--ad-latency", "61"}, "--ad-latency"},
        {{"--video-ready", "YES"}, "--video-ready must be yes or no, not \"YES\""},
        {{"--video-result", "failed"}, "--video-result"},
        {{"--analytics", ""}, "--analytics needs a file"},
        {{"--remote-config", ""}, "--remote-config needs an address"},
        {{"--remote-config", "ftp://example.com/c.json"}, "https://, http:// or file://"},
        {{"--more-games-url", "javascript:alert(1)"}, "--more-games-url must be an https:// or http://"},
        {{"--frames", "1", "--frames", "2"}, "--frames"},
        {{"--no-such-option"}, "--no-such-option"},
        {{"replay"}, "replay"},
        {{"play", "extra"}, "extra"},
        {{"--prefs", ""}, "--prefs"},
        // The window's options with another command would be taken and ignored.
        {{"--frames", "3", "sim"}, "--frames is not an option of `sim`; give it after `sim`"},
        {{"sim", "--screenshot", d + "shot.png"}, "--screenshot is not an option of `sim`"},
        {{"--seed", "4", "prefs", "list"}, "--seed is not an option of `prefs`"},
        {{"prefs", "list", "--ad-fill", "1"}, "--ad-fill is not an option of `prefs`"},
        {{"prefs", "get", "best", "--input", d + "good.txt"}, "--input is not an option of `prefs`"},
    };
    NoSuchDisplay display;
    const auto before = snapshot(dir_);
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (c.args[0] != "--prefs") {
            args.emplace_back("--prefs");
            args.push_back(store);
        }
        std::string shown;
        for (const std::string& a : c.args) {
            shown += "[" + a + "]";
        }
        Outcome result = run(args);
        EXPECT_EQ(result.code, 2) << shown << " " << result.err;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_NE(result.err.find(c.errPart), std::string::npos) << shown << " " << result.err;
        EXPECT_EQ(snapshot(dir_), before) << shown << ": " << names(snapshot(dir_));
    }
}

// Moves into a folder for the life of a test, so that a path can be given
// as a relative one that starts with a dash.
class WorkingFolder {
public:
    // The old folder is read in the initializer, which runs before the body changes to the new
    // one. In the other order the way back would be lost.
    explicit WorkingFolder(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~WorkingFolder() { fs::current_path(old_); }
    // A copy would change the folder a second time when it is destroyed, so copying is ruled out.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path old_;
};

TEST_F(AppTest, PathsFromTheCommandLineAreTakenAsTheyAreAndRunNothing) {
    // This local object is destroyed when the test body ends, before the fixture's TearDown, so
    // the process has left the folder by then.
    WorkingFolder here(dir_);
    // If a shell ever saw one of these paths, the touch inside it would create a file named "ran",
    // which the comparison of the folder at the end would find.
    const std::vector<std::string> paths{
        "with space.sqlite3",     "it's \"quoted\".sqlite3", "$(touch ran).sqlite3",
        "`touch ran`; touch ran", "-leading-dash.sqlite3",
    };
    std::set<std::string> expected;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Outcome set = run({"prefs", "set", "best", "int", "9", "--prefs", path});
        ASSERT_EQ(set.code, 0) << set.err;
        EXPECT_EQ(run({"prefs", "get", "best", "--prefs", path}).out, "9\n");
        expected.insert(path);

        // The recording takes its name from the store's path, so the same awkward characters also
        // pass through --record.
        const std::string recording = path + ".rec";
        Outcome sim = run({"sim", "--frames", "1", "--record", recording, "--prefs", path});
        ASSERT_EQ(sim.code, 0) << sim.err;
        EXPECT_EQ(readBytes(recording).rfind("# pillars sim recording", 0), 0u);
        expected.insert(recording);
    }
    std::set<std::string> found;
    for (const auto& item : fs::directory_iterator(dir_)) {
        found.insert(item.path().filename().string());
    }
    // Five paths with one recording each make ten files. Equal sets rule out a missing file, a
    // file under an altered name, and a side file of SQLite left behind once the commands have
    // ended.
    EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace pillars
