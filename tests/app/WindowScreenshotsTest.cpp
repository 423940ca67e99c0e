#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/WindowScreenshots.h"
#include "render/PixelImage.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

EnvironmentLookup lookupIn(const std::map<std::string, std::string>& env) {
    return [env](std::string_view name) -> std::optional<std::string> {
        auto it = env.find(std::string(name));
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

TEST(WindowScreenshotsTest, ThePicturesFolderIsReadFromUserDirsAsXdgWritesIt) {
    struct Case {
        const char* text;
        std::optional<fs::path> folder;
    };
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", fs::path("/home/u/Pictures")},
        {"# written by "
         "xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         fs::path("/home/u/Bilder")},
        {"XDG_PICTURES_DIR=\"/srv/shots\"", fs::path("/srv/shots")},
        {"  XDG_PICTURES_DIR=\"$HOME/Images\"", fs::path("/home/u/Images")},
        {"XDG_PICTURES_DIR=\"$HOME\"", fs::path("/home/u/")},
        {"XDG_PICTURES_DIR=\"relative/dir\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOMEWARD/x\"", std::nullopt},
        {"#XDG_PICTURES_DIR=\"$HOME/Old\"", std::nullopt},
        {"XDG_PICTURES_DIR=$HOME/Unquoted", std::nullopt},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(picturesDirIn(c.text, "/home/u"), c.folder);
    }
}

class WindowScreenshotsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pillars-shots-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home" / ".config");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(WindowScreenshotsFolderTest, FoldersAreTriedOwnThenPicturesThenHomePicturesThenData) {
    const std::string home = (dir_ / "home").string();
    std::ofstream(dir_ / "home" / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    fs::create_directories(dir_ / "cfg");
    std::ofstream(dir_ / "cfg" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/\"\n";
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::vector<fs::path> folders;
    };
    const Case cases[] = {
        {"user-dirs.dirs in ~/.config",
         {{"HOME", home}},
         {fs::path(home) / "Bilder", fs::path(home) / "Pictures", fs::path(home) / ".local/share/pillars"}},
        {"the game's own folder first",
         {{"HOME", home}, {"PILLARS_SCREENSHOT_DIR", "/own"}, {"XDG_DATA_HOME", "/data"}},
         {"/own", fs::path(home) / "Bilder", fs::path(home) / "Pictures", "/data/pillars"}},
        {"XDG_PICTURES_DIR from the environment",
         {{"HOME", home}, {"XDG_PICTURES_DIR", "/pics"}},
         {"/pics", fs::path(home) / "Pictures", fs::path(home) / ".local/share/pillars"}},
        {"a relative XDG_PICTURES_DIR is passed over",
         {{"HOME", home}, {"XDG_PICTURES_DIR", "pics"}},
         {fs::path(home) / "Bilder", fs::path(home) / "Pictures", fs::path(home) / ".local/share/pillars"}},
        {"switched off in XDG_CONFIG_HOME's file",
         {{"HOME", home}, {"XDG_CONFIG_HOME", (dir_ / "cfg").string()}},
         {fs::path(home) / "Pictures", fs::path(home) / ".local/share/pillars"}},
        {"~/Pictures named once",
         {{"HOME", home}, {"XDG_PICTURES_DIR", home + "/Pictures"}},
         {fs::path(home) / "Pictures", fs::path(home) / ".local/share/pillars"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screenshotFolders(lookupIn(c.env)), c.folders);
    }
}

// Two pictures in one second get two names; a folder that cannot take one
// hands it to the next; with none left, the reason is given.
TEST_F(WindowScreenshotsFolderTest, EachPictureGetsADatedNameOfItsOwnInTheFirstFolderThatTakesIt) {
    PixelImage image(4, 3);
    const auto when = std::chrono::system_clock::now();
    std::ofstream(dir_ / "blocked");  // a file where a folder should be
    const std::vector<fs::path> folders = {dir_ / "blocked" / "shots", dir_ / "pictures"};
    SavedShot first = saveScreenshot(image, folders, when);
    SavedShot second = saveScreenshot(image, folders, when);
    ASSERT_TRUE(first.path) << first.problem;
    ASSERT_TRUE(second.path) << second.problem;
    EXPECT_NE(*first.path, *second.path);
    for (const fs::path& p : {*first.path, *second.path}) {
        EXPECT_EQ(p.parent_path(), dir_ / "pictures");
        EXPECT_GT(fs::file_size(p), 8u);
    }
    const std::string name = first.path->filename().string();
    ASSERT_EQ(name.size(), std::string("pillars-YYYYMMDD-HHMMSS.png").size()) << name;
    EXPECT_EQ(name.rfind("pillars-", 0), 0u);
    EXPECT_EQ(second.path->filename().string(), name.substr(0, name.size() - 4) + "-2.png");

    // Each folder tried is named with its reason.
    SavedShot nowhere = saveScreenshot(image, {dir_ / "blocked" / "shots", dir_ / "blocked" / "more"}, when);
    EXPECT_FALSE(nowhere.path);
    EXPECT_EQ(nowhere.problem, (dir_ / "blocked" / "shots").string() + ": Not a directory; " +
                                   (dir_ / "blocked" / "more").string() + ": Not a directory");
    SavedShot blocked = saveScreenshot(image, {dir_ / "blocked" / "shots"}, when);
    EXPECT_FALSE(blocked.path);
    EXPECT_EQ(blocked.problem, (dir_ / "blocked" / "shots").string() + ": Not a directory");
}

}  // namespace
}  // namespace pillars
