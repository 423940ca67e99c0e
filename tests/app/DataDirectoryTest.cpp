#include <filesystem>

#include <gtest/gtest.h>

#include "app/DataDirectory.h"

namespace pillars::test {
namespace {

namespace fs = std::filesystem;

TEST(DataDirectoryTest, TheFilesAreInShareBesideTheProgramsFolder) {
    struct Case {
        const char* program;
        const char* data;
    };
    for (Case c : {Case{"/usr/bin/pillars", "/usr/share/pillars"},
                   Case{"/opt/games/pillars/bin/pillars", "/opt/games/pillars/share/pillars"},
                   Case{"/home/p/build/src/pillars", "/home/p/build/share/pillars"}}) {
        EXPECT_EQ(dataDirectoryFor(c.program), fs::path(c.data)) << c.program;
    }
}

// This test program lives in the build tree like the game, which finds the
// shipped document there, copied by the build, not in the sources.
TEST(DataDirectoryTest, TheBuildTreeHoldsTheShippedFilesWhereTheProgramLooks) {
    fs::path dir = dataDirectory();
    EXPECT_TRUE(fs::is_regular_file(dir / "remote-config.json")) << dir;
    EXPECT_EQ(dir.filename(), "pillars");
    EXPECT_TRUE(dir.is_absolute()) << dir;
}

}  // namespace
}  // namespace pillars::test
