#include <csignal>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "support/CommandTestKit.h"
#include "support/LocalHttpServer.h"
#include "support/SignalKit.h"

namespace pillars {
namespace {

using test::Disposition;
using test::EnvironmentOverride;
using test::linesOf;
using test::Outcome;
using test::SignalOnLine;

// The summary line's figures, when the last line of standard error is one.
std::map<std::string, std::string> summaryOf(const std::string& err) {
    std::vector<std::string> lines = linesOf(err);
    std::map<std::string, std::string> fields;
    if (lines.empty() || lines.back().rfind("frames=", 0) != 0) {
        return fields;
    }
    std::istringstream words(lines.back());
    for (std::string word; words >> word;) {
        std::size_t eq = word.find('=');
        fields[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
    }
    return fields;
}

class SimCommandSignalTest : public test::CommandTest {
protected:
    // Whatever the test process was started with (a nohup'd hang-up among
    // them), each of these would end it unsaved.
    Disposition term_{SIGTERM, SIG_DFL};
    Disposition interrupt_{SIGINT, SIG_DFL};
    Disposition hangUp_{SIGHUP, SIG_DFL};
};

TEST_F(SimCommandSignalTest, ASignalToEndSavesSumsUpAndGivesTheShellsStatus) {
    struct Case {
        std::string what;
        std::vector<std::string> args;
        int signal;
        std::string name;
        int status;
        // Frames the session would play to its end.
        int frames;
    };
    // An hour of autoplay (the headless demo: a minute), told to end just as
    // the first run is lost, the best score and the bones being written.
    const std::vector<std::string> sim = {"sim",  "--autoplay",  "--seconds",
                                          "3600", "--log-saves", "--log-flushes"};
    const std::vector<Case> cases = {
        {"sim", sim, SIGTERM, "SIGTERM", 143, 216000},
        {"sim", sim, SIGINT, "SIGINT", 130, 216000},
        {"sim", sim, SIGHUP, "SIGHUP", 129, 216000},
        {"the demo without a subcommand", {}, SIGTERM, "SIGTERM", 143, 3600},
        {"the demo for play", {"play"}, SIGHUP, "SIGHUP", 129, 3600},
    };
    EnvironmentOverride noX("DISPLAY", nullptr);
    EnvironmentOverride noWayland("WAYLAND_DISPLAY", nullptr);
    std::set<std::string> simFrames;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + ", " + c.name);
        const std::string store = (dir_ / ("store-" + std::to_string(n++) + ".sqlite3")).string();
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--prefs", store});

        Outcome outcome;
        {
            SignalOnLine signal(c.signal, "fail function");
            outcome = run(args);
            ASSERT_TRUE(signal.sent()) << outcome.out;
        }
        EXPECT_EQ(outcome.code, c.status) << outcome.err;

        std::map<std::string, std::string> summary = summaryOf(outcome.err);
        ASSERT_FALSE(summary.empty()) << "no summary line: " << outcome.err;
        EXPECT_LT(std::stoi(summary["frames"]), c.frames) << "the session went on after the signal";
        std::size_t fell = outcome.out.find("fail function\n");
        std::size_t quits = outcome.out.find(c.name + ": saving and quitting\n");
        EXPECT_NE(quits, std::string::npos) << outcome.out;
        EXPECT_LT(fell, quits) << outcome.out;
        if (c.what == "sim") {
            // The saves on their way when the signal came were waited for.
            std::size_t flushed = outcome.out.rfind("store flushed\n");
            ASSERT_NE(flushed, std::string::npos) << outcome.out;
            EXPECT_GT(flushed, quits) << outcome.out;
        }

        // The lost run's best score and bones are on disk, and are what the
        // summary says.
        Outcome best = run({"--prefs", store, "prefs", "get", "best"});
        ASSERT_EQ(best.code, 0) << best.err;
        EXPECT_EQ(best.out, summary["best"] + "\n");
        EXPECT_GT(std::stoi(best.out), 0);
        EXPECT_EQ(run({"--prefs", store, "prefs", "get", "cherry"}).code, 0);
        if (c.what == "sim") {
            simFrames.insert(summary["frames"]);
        }
    }
    // Where the session stops follows from where the signal came, whichever it was.
    EXPECT_EQ(simFrames.size(), 1u);
}

TEST_F(SimCommandSignalTest, ASessionToldToEndWritesARecordingThatReplaysItToTheSignal) {
    const std::string recording = (dir_ / "rec.txt").string();
    Outcome played;
    {
        SignalOnLine signal(SIGINT, "fail function");
        played = run({"sim", "--autoplay", "--seconds", "3600", "--record", recording, "--prefs",
                      (dir_ / "a.sqlite3").string()});
    }
    ASSERT_EQ(played.code, 130) << played.err;
    std::map<std::string, std::string> figures = summaryOf(played.err);
    ASSERT_FALSE(figures.empty()) << played.err;

    Outcome replayed = run({"sim", "--input", recording, "--frames", figures["frames"], "--prefs",
                            (dir_ / "b.sqlite3").string()});
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    std::string expected = played.out;
    const std::string quitLine = "SIGINT: saving and quitting\n";
    ASSERT_NE(expected.find(quitLine), std::string::npos);
    expected.erase(expected.find(quitLine), quitLine.size());
    EXPECT_EQ(replayed.out, expected);
    std::map<std::string, std::string> again = summaryOf(replayed.err);
    for (const char* key : {"frames", "scene", "score", "best", "bones"}) {
        EXPECT_EQ(again[key], figures[key]) << key;
    }
}

// A signal to end while the frame waits on a fetch the server never
// answers: the session ends on it, the fetch given up (not ended by the
// transfer's own time limits), and the summary and the shell's status as
// ever.
TEST_F(SimCommandSignalTest, ASignalToEndNeverWaitsForAFetchTheServerHolds) {
    const std::vector<int> signals = {SIGTERM, SIGINT};
    for (int signal : signals) {
        SCOPED_TRACE(signal);
        test::LocalHttpServer server;
        server.answerJson("{}");
        server.hold();
        std::thread sender([&server, signal] {
            server.waitUntilHeld();
            ::kill(::getpid(), signal);
        });
        Outcome outcome = run({"--prefs", (dir_ / ("held-" + std::to_string(signal) + ".sqlite3")).string(),
                               "sim", "--autoplay", "--seconds", "3600", "--remote-config", server.url()});
        sender.join();
        server.release();
        EXPECT_EQ(outcome.code, signal == SIGTERM ? 143 : 130) << outcome.err;
        EXPECT_NE(outcome.out.find("remote config: fetch from " + server.url() +
                                   " failed: given up as the game quits"),
                  std::string::npos)
            << outcome.out.substr(0, 2000);
        EXPECT_FALSE(summaryOf(outcome.err).empty()) << outcome.err;
    }
}

}  // namespace
}  // namespace pillars
