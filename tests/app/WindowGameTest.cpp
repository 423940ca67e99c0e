#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "app/WindowGame.h"
#include "core/Log.h"
#include "render/Png.h"
#include "sdl/SdlRenderer.h"
#include "storage/PreferenceStore.h"
#include "support/SignalKit.h"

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

// The pixels of a PNG the game wrote.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string rgba;
};

Picture readPicture(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), {});
    Picture p;
    if (std::optional<PixelImage> image = decodePng(png)) {
        p.width = static_cast<std::uint32_t>(image->width);
        p.height = static_cast<std::uint32_t>(image->height);
        p.rgba.assign(image->rgba.begin(), image->rgba.end());
    }
    return p;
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
    // Deflated, a picture of the whole window is small.
    EXPECT_LT(png.size(), 400u * 1024u);
    Picture shot = readPicture(*options_.screenshot);
    EXPECT_EQ(shot.rgba.size(), std::size_t{540} * 960 * 4) << "it reads back whole";
    EXPECT_TRUE(fs::exists(*options_.prefsPath)) << "the store is saved on the way out";
}

// The start's benchmark notes the first frame's texts in one start and has
// its floor make them in the starts it times, which open the store the
// first one left: the two must make the same texts, each noted once.
TEST_F(WindowGameTest, TheFirstFramesTextsAreNotedEachOnceAndTheSameAtTheNextStart) {
    options_.frames = 1;
    std::vector<TextRequest> first;
    options_.textsMade = &first;
    ASSERT_EQ(runWindowGame(options_, out_, err_), 0) << err_.str();
    ASSERT_FALSE(first.empty()) << "the menu shows texts";
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_FALSE(first[i].text.empty());
        EXPECT_GE(first[i].pixelSize, 4) << first[i].text;
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(first[j] == first[i]) << "noted twice: " << first[i].text;
        }
    }
    std::vector<TextRequest> next;
    options_.textsMade = &next;
    ASSERT_EQ(runWindowGame(options_, out_, err_), 0) << err_.str();
    EXPECT_EQ(next, first);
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

// The store opens beside the window: a store held by another game still
// turns this one away before its first picture, whatever the window does,
// and a window that cannot open is still named when the store is free.
TEST_F(WindowGameTest, AHeldStoreOrAMissingDisplayEndsTheStartBeforeAnyPicture) {
    struct Case {
        const char* what;
        bool storeHeld;
        const char* videoDriver;
        const char* message;
    };
    const std::string refusal = "another pillars (process " + std::to_string(::getpid()) + ") has it open";
    const Case cases[] = {
        {"a second copy", true, "dummy", refusal.c_str()},
        {"a second copy without a display", true, "no-such-driver", refusal.c_str()},
        {"no display", false, "no-such-driver", "pillars: no video"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::optional<PreferenceStore> other;
        if (c.storeHeld) {
            other.emplace(*options_.prefsPath);
        }
        setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
        options_.frames = 1;
        options_.screenshot = dir_ / "shot.png";
        err_.str("");
        EXPECT_EQ(runWindowGame(options_, out_, err_), 1);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        EXPECT_FALSE(fs::exists(*options_.screenshot));
        if (c.storeHeld) {
            // Nothing of the refused game's reached the store.
            other.reset();
            EXPECT_FALSE(PreferenceStore(*options_.prefsPath).has("firsttime"));
        }
    }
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

// The share of the banner's place at the bottom of the screen (320 x 50
// points of 360 x 640, centred) painted in the test ad's yellow to orange.
double bannerYellow(const Picture& p) {
    auto x0 = static_cast<std::uint32_t>(p.width * (20.0 / 360.0));
    auto x1 = static_cast<std::uint32_t>(p.width * (340.0 / 360.0));
    auto y0 = static_cast<std::uint32_t>(p.height * (590.0 / 640.0));
    std::size_t yellow = 0;
    std::size_t all = 0;
    for (std::uint32_t y = y0; y < p.height; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            std::size_t at = (std::size_t{y} * p.width + x) * 4;
            if (at + 2 >= p.rgba.size()) {
                return 0.0;
            }
            int r = static_cast<unsigned char>(p.rgba[at]);
            int g = static_cast<unsigned char>(p.rgba[at + 1]);
            int b = static_cast<unsigned char>(p.rgba[at + 2]);
            yellow += r >= 230 && g >= 155 && g <= 235 && b >= 40 && b <= 120 ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(yellow) / static_cast<double>(all);
}

// The main menu asks for its banner before the first frame, which builds the
// banner anew from the stored identifiers; the banner is drawn once it has
// loaded (half a second), unless the player removed ads.
TEST_F(WindowGameTest, MainMenuBannerIsDrawnOnceLoadedUnlessAdsAreRemoved) {
    struct Case {
        const char* name;
        bool adsRemoved;
    };
    for (const Case& c : {Case{"ads on", false}, Case{"ads removed", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.adsRemoved) {
            PreferenceStore store(*options_.prefsPath);
            store.writeInt("Removeads", 1);
        }
        options_.frames = 90;
        options_.screenshot = dir_ / "menu.png";
        options_.services.analyticsFile = dir_ / "analytics.jsonl";
        ASSERT_EQ(runWindowGame(options_, out_, err_), 0) << err_.str();
        Picture shot = readPicture(*options_.screenshot);
        ASSERT_EQ(shot.rgba.size(), std::size_t{shot.width} * shot.height * 4);
        if (c.adsRemoved) {
            EXPECT_LT(bannerYellow(shot), 0.2);
        } else {
            EXPECT_GT(bannerYellow(shot), 0.6);
        }
    }
}

// The focus ring's yellow just outside the play button's edges.
std::size_t ringPixelsRoundPlay(const Picture& p) {
    auto px = [&](double sx) {
        return static_cast<std::uint32_t>(sx * p.width);
    };
    auto py = [&](double sy) {
        return static_cast<std::uint32_t>((1.0 - sy) * p.height);
    };
    std::size_t ring = 0;
    auto look = [&](std::uint32_t x, std::uint32_t y) {
        std::size_t at = (std::size_t{y} * p.width + x) * 4;
        if (at + 2 >= p.rgba.size()) {
            return;
        }
        int r = static_cast<unsigned char>(p.rgba[at]);
        int g = static_cast<unsigned char>(p.rgba[at + 1]);
        int b = static_cast<unsigned char>(p.rgba[at + 2]);
        ring += std::abs(r - 255) < 12 && std::abs(g - 217) < 12 && std::abs(b - 51) < 12 ? 1 : 0;
    };
    // A band a few pixels deep above and below the button's face.
    for (std::uint32_t x = px(0.25); x < px(0.75); ++x) {
        for (std::uint32_t d = 1; d <= 3; ++d) {
            look(x, py(0.515) - d);
            look(x, py(0.435) + d);
        }
    }
    return ring;
}

// A key shows the focus ring round the main menu's default button in the
// window's picture; with no key used there is none.
TEST_F(WindowGameTest, AKeyShowsTheFocusRingInThePicture) {
    std::size_t rings[2] = {};
    for (int keyed = 0; keyed < 2; ++keyed) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::path script = dir_ / "keys.txt";
        std::ofstream(script) << (keyed == 1 ? "0.5 key Down\n" : "0.5 tap 0.02 0.6\n");
        options_.input = script;
        options_.frames = 60;
        options_.screenshot = dir_ / "focus.png";
        ASSERT_EQ(runWindowGame(options_, out_, err_), 0) << err_.str();
        rings[keyed] = ringPixelsRoundPlay(readPicture(*options_.screenshot));
    }
    EXPECT_LT(rings[0], 20u);
    EXPECT_GT(rings[1], 500u) << "three rows of pixels, above and below";
}

// The first frame waits only for the pictures it draws; the rest come
// between frames. Whatever is drawn first, at the start or in the frames
// right after it (play pressed at once, the store, another scene loaded, a
// run begun), the pictures are there and are the same as when every one
// was uploaded before the first frame: also when no painter helps, and each
// is painted by the frame that first draws it.
TEST_F(WindowGameTest, PicturesArrivingAsTheyAreDrawnLookAsIfAllWereThereFirst) {
    struct Case {
        const char* name;
        const char* script;
        std::uint64_t frames;
    };
    const Case cases[] = {
        {"the main menu's first frame", "", 1},
        {"play pressed in the first frame", "0.00 click playbuttonclick\n", 3},
        {"play pressed in the second frame", "0.02 click playbuttonclick\n", 4},
        {"the store opened at once", "0.00 click Storebtn\n", 2},
        {"the classic run loaded at once", "0.00 load classic\n", 2},
        {"a run begun at once", "0.00 load play\n0.20 press\n0.90 release\n", 100},
    };
    using Art = WindowGameOptions::ArtLoading;
    options_.services.deterministic = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shots[3];
        int n = 0;
        for (Art art : {Art::BeforeFirstFrame, Art::Background, Art::WhenDrawn}) {
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            fs::path script = dir_ / "script.txt";
            std::ofstream(script) << c.script;
            options_.input = script;
            options_.frames = c.frames;
            options_.art = art;
            options_.screenshot = dir_ / "shot.png";
            options_.services.analyticsFile = dir_ / "analytics.jsonl";
            LogCapture log;
            ASSERT_EQ(runWindowGame(options_, out_, err_), 0) << err_.str();
            EXPECT_FALSE(log.contains("no picture named")) << n;
            shots[n++] = readPicture(*options_.screenshot).rgba;
        }
        ASSERT_EQ(shots[0].size(), std::size_t{540} * 960 * 4);
        EXPECT_TRUE(shots[1] == shots[0]) << "painted on threads, uploaded as drawn";
        EXPECT_TRUE(shots[2] == shots[0]) << "each painted by the frame that draws it";
    }
}

// Leaving in the first frames, while most pictures are still being painted
// or were never asked for, ends at once and saves.
TEST_F(WindowGameTest, LeavingWhileTheArtIsStillOnItsWaySaves) {
    using Art = WindowGameOptions::ArtLoading;
    for (Art art : {Art::Background, Art::WhenDrawn}) {
        SCOPED_TRACE(art == Art::Background ? "painters at work" : "nothing painted ahead");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::path script = dir_ / "leave.txt";
        std::ofstream(script) << "0.00 click Exitbtn\n0.02 click yesbuttonclick\n";
        options_.input = script;
        // Far more frames than the test's time allows: only the leaving
        // ends it.
        options_.frames = 1000000;
        options_.art = art;
        options_.services.analyticsFile = dir_ / "analytics.jsonl";
        LogCapture log;
        ASSERT_EQ(runWindowGame(options_, out_, err_), 0) << err_.str();
        EXPECT_FALSE(log.contains("no picture named"));
        PreferenceStore store(*options_.prefsPath);
        EXPECT_TRUE(store.has("firsttime"));
    }
}

}  // namespace
}  // namespace pillars::test
