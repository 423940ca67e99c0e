/*
 * Checks where the preferences file goes by default and how the folders leading to it are made.
 * The path test feeds made-up environments through a lookup, so the real environment plays no
 * part; the folder test works on real directories under a temporary base and removes them at its
 * end.
 */
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/PreferencePath.h"
#include "support/FakeEnvironment.h"

namespace pillars {
namespace {

TEST(PreferencePathTest, TakesTheFirstPlaceThatIsSet) {
    struct Case {
        test::Environment env;
        std::string expected;
    };
    // A variable set to an empty string counts as unset, and a relative XDG_DATA_HOME is passed
    // over in favour of HOME.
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
        EnvironmentLookup lookup = test::lookupIn(c.env);
        EXPECT_EQ(defaultPreferencePath(lookup), std::filesystem::path(c.expected)) << c.expected;
    }
}

TEST(PreferencePathTest, TheGamesFoldersAreMadePrivate) {
    // mkdtemp writes the chosen name over the X's in place, so the string must be writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "pillars-folders-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // mkdtemp makes the folder 0700; it is widened to 0755 so that the later check can tell an
    // untouched folder from one made private.
    const std::filesystem::path base = pattern;
    ::chmod(base.c_str(), 0755);
    const std::filesystem::path deep = base / "a" / "b" / "pillars";
    // The result tests true on failure, so a false one means that all three levels were made.
    ASSERT_FALSE(makePrivateFolders(deep));
    for (const std::filesystem::path& made : {base / "a", base / "a" / "b", deep}) {
        struct stat there {};
        ASSERT_EQ(::stat(made.c_str(), &there), 0) << made;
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
