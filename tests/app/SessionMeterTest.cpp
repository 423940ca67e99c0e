/*
 * Drives a SessionMeter directly with made-up frame counts and durations, so no game has to run. A
 * metered session goes through begin, then frameDone once per frame, then end with the number of
 * frames played. Frame times are read back from a file in the fixture's folder, while the memory
 * line and the progress bar are read from the string stream handed to the constructor.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/SessionMeter.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SessionMeterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pillars-meter-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, and a run that crashed never reached TearDown, so
        // leftovers under the same name are cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> linesOf(const fs::path& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    fs::path dir;
    std::ostringstream err;
};

TEST_F(SessionMeterTest, FrameTimesFileHasAHeaderThenOneLinePerFrameInMicroseconds) {
    SessionMeterDef def;
    def.frames = 3;
    def.frameTimes = dir / "times.txt";
    SessionMeter meter(def, err);
    ASSERT_TRUE(meter.begin());
    EXPECT_TRUE(meter.watchesFrames());
    // Durations come out in microseconds with three decimals: 2500 ns is 2.500, 16 ms is
    // 16000.000, and a frame of no length still gets its line.
    meter.frameDone(0, 2500ns);
    meter.frameDone(1, 16ms);
    meter.frameDone(2, 0ns);
    ASSERT_TRUE(meter.end(3));
    std::vector<std::string> lines = linesOf(dir / "times.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("# ", 0), 0u);
    EXPECT_EQ(lines[1], "0 2.500");
    EXPECT_EQ(lines[2], "1 16000.000");
    EXPECT_EQ(lines[3], "2 0.000");
    EXPECT_EQ(err.str(), "") << "nothing asked for on the error stream";
}

TEST_F(SessionMeterTest, UnwritableFrameTimesFileIsRefusedAtTheStart) {
    SessionMeterDef def;
    def.frames = 1;
    // The parent folder is never created, so the file cannot be opened, and begin has to say so
    // before a frame is played.
    def.frameTimes = dir / "no-such-folder" / "times.txt";
    SessionMeter meter(def, err);
    EXPECT_FALSE(meter.begin());
}

TEST_F(SessionMeterTest, MemoryLineNamesTheBaselineFrameOrTheEndOfAShorterSession) {
    struct Case {
        std::uint64_t frames;
        std::uint64_t run;
        std::string baseline;
    };
    const Case cases[] = {
        {20, 20, "resident_kib_after_10="},  // the baseline frame is reached
        {5, 5, "resident_kib_after_5="},     // a session shorter than it
        {20, 7, "resident_kib_after_7="},    // left before it
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        SessionMeterDef def;
        def.frames = c.frames;
        def.memoryReport = true;
        // The label names the smaller of the baseline frame and the frames played: 10 against 20
        // gives 10, against 5 gives 5, and against 7 gives 7.
        def.baselineFrame = 10;
        SessionMeter meter(def, out);
        ASSERT_TRUE(meter.begin());
        EXPECT_TRUE(meter.watchesFrames());
        for (std::uint64_t f = 0; f < c.run; ++f) {
            meter.frameDone(f, 1us);
        }
        ASSERT_TRUE(meter.end(c.run));
        std::string line = out.str();
        EXPECT_EQ(line.rfind(SessionMeter::kMemoryPrefix, 0), 0u) << line;
        EXPECT_NE(line.find(c.baseline), std::string::npos) << line;
        EXPECT_NE(line.find(" resident_kib_at_end="), std::string::npos) << line;
        EXPECT_NE(line.find(" growth_kib="), std::string::npos) << line;
        EXPECT_EQ(line.find("=-"), line.find("growth_kib=-")) << "only growth may be negative: " << line;
    }
}

TEST_F(SessionMeterTest, ProgressBarEndsFullOnItsOwnLine) {
    SessionMeterDef def;
    def.frames = 10;
    def.progress = true;
    SessionMeter meter(def, err);
    ASSERT_TRUE(meter.begin());
    for (std::uint64_t f = 0; f < 10; ++f) {
        meter.frameDone(f, 1us);
    }
    ASSERT_TRUE(meter.end(10));
    std::string text = err.str();
    ASSERT_FALSE(text.empty());
    // The bar has to close with a newline, or whatever is printed next would run on behind it.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("100%  10/10 frames"), std::string::npos) << text;
}

}  // namespace
}  // namespace pillars
