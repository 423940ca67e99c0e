#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CommandTestKit.h"

namespace pillars {
namespace {

using test::linesOf;
using test::Outcome;

class SimPauseInjectorTest : public test::CommandTest {
protected:
    // The arguments are taken by value because both ends are added to: the command name goes in
    // front, the store's path last.
    Outcome sim(std::vector<std::string> args, const std::string& store) const {
        args.insert(args.begin(), "sim");
        args.emplace_back("--prefs");
        args.push_back((dir_ / store).string());
        return run(args);
    }
};

std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// The end of the session ends the run still going: its last lines, which
// come wherever the session stopped.
void dropSessionEnd(std::vector<std::string>& lines) {
    auto left = std::find(lines.rbegin(), lines.rend(), "run left");
    ASSERT_NE(left, lines.rend()) << "the session ends its run";
    ASSERT_LE(left - lines.rbegin(), 1) << "as the session's last lines";
    lines.erase(std::prev(left.base()), lines.end());
}

// The whole game, ads and all: the log with pauses is the log without them,
// cut short by the time spent paused; and the session replays from its
// recording like any other.
TEST_F(SimPauseInjectorTest, PausedSessionLogsTheSameRunsAndReplays) {
    const std::string recording = (dir_ / "paused.txt").string();
    Outcome plain = sim({"--scene", "play", "--autoplay", "--seed", "3", "--seconds", "300"}, "a");
    Outcome paused = sim({"--scene", "play", "--autoplay", "--seed", "3", "--seconds", "300",
                          "--pause-injector", "0.02", "--record", recording},
                         "b");
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_EQ(paused.code, 0) << paused.err;
    std::vector<std::string> plainLines = linesOf(plain.out);
    std::vector<std::string> pausedLines = linesOf(paused.out);
    dropSessionEnd(plainLines);
    dropSessionEnd(pausedLines);
    // Each pause tells analytics the pause panel was shown; apart from that
    // the pauses leave no trace.
    const std::string pauseEvent = "Logging an Event: GamePausePanel";
    ASSERT_EQ(count(plainLines, pauseEvent), 0u);
    ASSERT_GE(count(pausedLines, pauseEvent), 10u) << "the session was paused";
    std::erase(pausedLines, pauseEvent);
    ASSERT_GE(count(pausedLines, "fail function"), 3u);
    ASSERT_LT(pausedLines.size(), plainLines.size()) << "time went on pauses";
    EXPECT_TRUE(std::equal(pausedLines.begin(), pausedLines.end(), plainLines.begin()));

    Outcome replay = sim({"--scene", "play", "--seed", "3", "--input", recording, "--seconds", "300"}, "c");
    ASSERT_EQ(replay.code, 0) << replay.err;
    EXPECT_EQ(replay.out, paused.out);
}

TEST_F(SimPauseInjectorTest, ChanceOutsideZeroToOneOrWithoutTheAutoplayerIsRefused) {
    // The first four fail on the value, the last on the missing autoplayer although 0.1 is in
    // range. "nan" compares false with both bounds, so a check for "below 0 or above 1" would let
    // it through.
    const std::vector<std::vector<std::string>> bad = {
        {"--autoplay", "--pause-injector", "1.5"},
        {"--autoplay", "--pause-injector", "-0.1"},
        {"--autoplay", "--pause-injector", "often"},
        {"--autoplay", "--pause-injector", "nan"},
        {"--pause-injector", "0.1"},
    };
    for (const auto& args : bad) {
        Outcome o = sim(args, "bad");
        EXPECT_EQ(o.code, 2) << args.back();
        EXPECT_TRUE(o.out.empty()) << args.back();
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad")) << "nothing is opened for a bad command line";
}

}  // namespace
}  // namespace pillars
