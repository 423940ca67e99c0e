#include <filesystem>

#include <gtest/gtest.h>

#include "app/DataDirectory.h"

namespace pillars::test {
namespace {

namespace fs = std::filesystem;

TEST(DataDirectoryTest, TheFilesAreAtTheInstalledPathFromTheProgramsFolder) {
    struct Case {
        const char* program;
        const char* fromProgramFolder;
        const char* data;
    };
    for (Case c :
         {Case{"/usr/bin/pillars", "../share/pillars", "/usr/share/pillars"},
          Case{"/usr/games/pillars", "../share/games/pillars", "/usr/share/games/pillars"},
          Case{"/opt/games/pillars/bin/pillars", "../share/pillars", "/opt/games/pillars/share/pillars"},
          Case{"/home/p/build/src/pillars", "../share/pillars", "/home/p/build/share/pillars"},
          Case{"/home/p/.local/lib/x/bin/pillars", "../../../data", "/home/p/.local/data"},
          Case{"/anywhere/pillars", "/srv/pillars-data", "/srv/pillars-data"},
          Case{"pillars", "../share/pillars", "../share/pillars"}}) {
        EXPECT_EQ(dataDirectoryFor(c.program, c.fromProgramFolder), fs::path(c.data))
            << c.program << " + " << c.fromProgramFolder;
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
