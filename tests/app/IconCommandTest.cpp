#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <unistd.h>

#include "render/Png.h"
#include "support/CommandTestKit.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

TEST(IconCommandTest, PaintsTheIconAtTheAskedSizeOrSaysWhyNot) {
    const fs::path dir = fs::temp_directory_path() / ("pillars-icon-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "pillars.png").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"paint-icon", "15", file}, 2, "the size must be a whole number from 16 to 1024, not '15'"},
        {{"paint-icon", "1025", file}, 2, "not '1025'"},
        {{"paint-icon", "6x4", file}, 2, "not '6x4'"},
        {{"paint-icon", "64", (dir / "no-such-dir" / "x.png").string()}, 1, "cannot write"},
        {{"paint-icon", "64"}, 2, "file is required"},
    };
    for (const Case& c : cases) {
        test::Outcome out = test::runApp(c.args);
        EXPECT_EQ(out.code, c.code) << c.args[1];
        EXPECT_NE(out.err.find(c.message), std::string::npos) << out.err;
        EXPECT_FALSE(fs::exists(file)) << c.args[1];
    }

    test::Outcome painted = test::runApp({"paint-icon", "48", file});
    EXPECT_EQ(painted.code, 0) << painted.err;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::optional<PixelImage> icon = decodePng(bytes);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 48);
    EXPECT_EQ(icon->height, 48);
    fs::remove_all(dir);
}

// The build's own command stays out of the help a player reads.
TEST(IconCommandTest, IsLeftOutOfTheHelp) {
    test::Outcome help = test::runApp({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("sim"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("paint-icon"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace pillars
