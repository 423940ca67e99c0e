/*
 * Checks where the preference store and the analytics file are placed for given environment
 * variables, and how the folders for them are created. The environment is passed in as a lookup
 * function over a map, so the process's own variables are neither read by the cases nor changed.
 * The folder test works on the real file system under a temporary folder.
 */
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/JsonLinesAnalytics.h"
#include "platform/PreferencePath.h"

namespace pillars {
namespace {

TEST(PreferencePathTest, TakesTheFirstPlaceThatIsSet) {
    struct Case {
        // The transparent comparison lets find take a string_view without building a string first.
        std::map<std::string, std::string, std::less<>> env;
        std::string expected;
    };
    // Each case unsets or spoils a place to reach the next: an empty PILLARS_PREFS gives way to
    // XDG_DATA_HOME, and an empty or relative XDG_DATA_HOME gives way to HOME.
    const std::vector<Case> cases{
        {{{"PILLARS_PREFS", "/own/p.db"}, {"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "/own/p.db"},
        {{{"PILLARS_PREFS", ""}, {"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}},
         "/data/pillars/prefs.sqlite3"},
        {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "/data/pillars/prefs.sqlite3"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/pillars/prefs.sqlite3"},
        {{{"XDG_DATA_HOME", "relative/data"}, {"HOME", "/home/u"}},
         "/home/u/.local/share/pillars/prefs.sqlite3"},
        {{{"HOME", "/home/u"}}, "/home/u/.local/share/pillars/prefs.sqlite3"},
    };
    for (const Case& c : cases) {
        auto lookup = [&c](std::string_view name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            // A name that is missing gives no value, while one set to nothing gives an empty
            // string, so the cases can test both.
            if (it == c.env.end()) {
                return std::nullopt;
            }
            return it->second;
        };
        EXPECT_EQ(defaultPreferencePath(lookup), std::filesystem::path(c.expected)) << c.expected;
    }
}

// The store and the analytics follow one rule for their folders, so that
// they never end up in disagreeing places; HOME unset or relative falls
// back on the password database for both.
TEST(PreferencePathTest, TheStoreAndTheAnalyticsFollowOneRule) {
    // A lookup that finds nothing leaves only the password database to supply the home folder.
    const std::optional<std::filesystem::path> home =
        gameFolder(GameFolder::Data, [](std::string_view) { return std::optional<std::string>(); });
    ASSERT_TRUE(home.has_value()) << "no entry for this user in the password database";
    // Three steps up undo the fixed part of the path: /home/u/.local/share/pillars leads back to
    // /home/u.
    const std::filesystem::path passwordHome = home->parent_path().parent_path().parent_path();
    struct Case {
        std::map<std::string, std::string, std::less<>> env;
        std::string store;
        std::string analytics;
    };
    const std::string p = passwordHome.string();
    // XDG_DATA_HOME moves only the store and XDG_STATE_HOME only the analytics. The last three
    // cases have HOME missing, empty or relative, and expect the password database's folder for
    // both.
    const std::vector<Case> cases{
        {{{"HOME", "/home/u"}},
         "/home/u/.local/share/pillars/prefs.sqlite3",
         "/home/u/.local/state/pillars/analytics.jsonl"},
        {{{"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}, {"HOME", "/home/u"}},
         "/d/pillars/prefs.sqlite3",
         "/s/pillars/analytics.jsonl"},
        {{{"XDG_STATE_HOME", "rel"}, {"HOME", "/home/u"}},
         "/home/u/.local/share/pillars/prefs.sqlite3",
         "/home/u/.local/state/pillars/analytics.jsonl"},
        {{}, p + "/.local/share/pillars/prefs.sqlite3", p + "/.local/state/pillars/analytics.jsonl"},
        {{{"HOME", ""}},
         p + "/.local/share/pillars/prefs.sqlite3",
         p + "/.local/state/pillars/analytics.jsonl"},
        {{{"HOME", "relative"}},
         p + "/.local/share/pillars/prefs.sqlite3",
         p + "/.local/state/pillars/analytics.jsonl"},
    };
    for (const Case& c : cases) {
        auto lookup = [&c](std::string_view name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) {
                return std::nullopt;
            }
            return it->second;
        };
        EXPECT_EQ(defaultPreferencePath(lookup), std::filesystem::path(c.store)) << c.store;
        EXPECT_EQ(JsonLinesAnalytics::defaultPath(lookup), std::filesystem::path(c.analytics)) << c.analytics;
    }
}

TEST(PreferencePathTest, TheGamesFoldersAreMadePrivate) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pillars-folders-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Taken after mkdtemp, which writes the real name over the X's in place. It makes the folder
    // with mode 0700, so the change to 0755 gives the existing folder a mode that differs from the
    // private one.
    const std::filesystem::path base = pattern;
    ::chmod(base.c_str(), 0755);
    const std::filesystem::path deep = base / "a" / "b" / "pillars";
    // The result is an error, so false means success.
    ASSERT_FALSE(makePrivateFolders(deep));
    // The folders made on the way must be private too, not just the last one.
    for (const std::filesystem::path& made : {base / "a", base / "a" / "b", deep}) {
        struct stat there {};
        ASSERT_EQ(::stat(made.c_str(), &there), 0) << made;
        // The mask drops the file type and keeps the permission bits with setuid, setgid and
        // sticky, so none of those may be set either.
        EXPECT_EQ(there.st_mode & 07777, 0700u) << made;
    }
    // One that is there already is left as it is.
    struct stat top {};
    ::stat(base.c_str(), &top);
    EXPECT_EQ(top.st_mode & 07777, 0755u);
    // A file in the way is an error, not a folder.
    std::filesystem::path file = base / "file";
    { std::ofstream(file) << "x"; }
    EXPECT_TRUE(makePrivateFolders(file / "pillars"));
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace pillars
