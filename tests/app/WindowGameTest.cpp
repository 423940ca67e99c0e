#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/WindowGame.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/SignalKit.h"

namespace pillars::test {
namespace {

namespace fs = std::filesystem;

// SDL's dummy video driver: a real window and software renderer in memory,
// so this runs wherever the tests do.
class WindowGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        dir_ = fs::temp_directory_path() / ("pillars-window-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        options_.prefsPath = dir_ / "prefs.sqlite3";
        options_.seed = 2;
    }
    void TearDown() override {
        unsetenv("SDL_VIDEODRIVER");
        fs::remove_all(dir_);
    }
    fs::path dir_;
    WindowGameOptions options_;
    std::ostringstream out_;
    std::ostringstream err_;
};

std::uint32_t big32(const std::string& b, std::size_t at) {
    auto u = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i]));
    };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

TEST_F(WindowGameTest, AFixedNumberOfFramesEndsWithTheLastPictureWritten) {
    options_.frames = 3;
    options_.screenshot = dir_ / "shot.png";
    ASSERT_EQ(runWindowGame(options_, out_, err_), 0) << err_.str();
    std::ifstream in(*options_.screenshot, std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(big32(png, 16), 540u);
    EXPECT_EQ(big32(png, 20), 960u);
    EXPECT_TRUE(fs::exists(*options_.prefsPath)) << "the store is saved on the way out";
}

TEST_F(WindowGameTest, NothingOpensForABadScriptOrAnUnwritableScreenshot) {
    fs::path script = dir_ / "bad.txt";
    std::ofstream(script) << "1.0 jump\n";
    options_.input = script;
    options_.frames = 1;
    EXPECT_EQ(runWindowGame(options_, out_, err_), 2);
    EXPECT_NE(err_.str().find("bad.txt:1"), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(*options_.prefsPath));

    options_.input.reset();
    options_.screenshot = dir_ / "no-such-folder" / "shot.png";
    EXPECT_EQ(runWindowGame(options_, out_, err_), 1);
}

TEST_F(WindowGameTest, ASignalToEndClosesTheGameSavedWithTheShellsStatus) {
    struct Case {
        int signal;
        const char* name;
        int status;
    };
    // SDL by itself would turn TERM and INT into a close (status 0) and
    // leave a hang-up to kill the game.
    const Case cases[] = {{SIGTERM, "SIGTERM", 143}, {SIGINT, "SIGINT", 130}, {SIGHUP, "SIGHUP", 129}};
    setenv("PILLARS_TRACE_UI", "1", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(*options_.prefsPath);
        test::Disposition fallback(c.signal, SIG_DFL);
        // Ten seconds of frames and a picture of the last, unless the signal
        // ends them once the first screen is up: then there is no last
        // picture, and the signal, not the picture, is what the status says.
        options_.frames = 600;
        options_.screenshot = dir_ / "shot.png";
        err_.str("");
        LogCapture log;
        int code = 0;
        {
            test::SignalOnLine signal(c.signal, "ui: buttons ");
            code = runWindowGame(options_, out_, err_);
            ASSERT_TRUE(signal.sent());
        }
        EXPECT_EQ(code, c.status) << err_.str();
        EXPECT_EQ(err_.str(), "");
        EXPECT_TRUE(log.contains(std::string(c.name) + ": saving and quitting"));
        // What the game wrote in its first frames is on disk.
        PreferenceStore store(*options_.prefsPath);
        EXPECT_TRUE(store.has("firsttime"));
    }
    unsetenv("PILLARS_TRACE_UI");
}

}  // namespace
}  // namespace pillars::test
