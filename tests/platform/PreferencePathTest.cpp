#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/PreferencePath.h"

namespace pillars {
namespace {

TEST(PreferencePathTest, TakesTheFirstPlaceThatIsSet) {
    struct Case {
        std::map<std::string, std::string, std::less<>> env;
        std::string expected;
    };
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
            if (it == c.env.end()) {
                return std::nullopt;
            }
            return it->second;
        };
        EXPECT_EQ(defaultPreferencePath(lookup), std::filesystem::path(c.expected)) << c.expected;
    }
}

}  // namespace
}  // namespace pillars
