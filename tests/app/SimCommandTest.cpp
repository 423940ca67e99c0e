#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/App.h"
#include "core/Log.h"
#include "support/CommandTestKit.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;
using test::EnvironmentOverride;
using test::linesOf;
using test::Outcome;
using test::readBytes;

using Fields = std::vector<std::pair<std::string, std::string>>;

// The summary, the last line of standard error, as its key=value pairs.
Fields summaryOf(const std::string& err) {
    std::vector<std::string> lines = linesOf(err);
    Fields fields;
    // Calling back() on an empty vector is undefined, so a command that printed nothing gives no
    // fields instead.
    if (lines.empty()) {
        return fields;
    }
    std::istringstream words(lines.back());
    for (std::string word; words >> word;) {
        std::size_t eq = word.find('=');
        // "frames=480" becomes {"frames", "480"}. A word without an equals sign is kept with an
        // empty value, so a stray word shows up in the checks instead of vanishing. The line is
        // not tested for being a summary: an error message would be split up the same way.
        fields.emplace_back(word.substr(0, eq), eq == std::string::npos ? "" : word.substr(eq + 1));
    }
    return fields;
}

// Lookup by key loses the order of the fields, so the test of that order works on the Fields
// themselves.
std::map<std::string, std::string> asMap(const Fields& fields) { return {fields.begin(), fields.end()}; }

// One short failed turn: the stick is far too short, the revive offer is
// declined, and the hero is gone two seconds later.
constexpr const char* kFallingTurn =
    "0.5 press\n"
    "0.6 release\n"
    "4 click failfunction\n";

class SimCommandTest : public test::CommandTest {
protected:
    // `pillars sim <args...> --prefs <dir>/<store>`, each store new unless named again.
    Outcome sim(std::vector<std::string> args, const std::string& store = "prefs.sqlite3") const {
        // The arguments are a copy, so callers can reuse their lists. Two calls in one test that
        // leave the store name out share one store: the second sees what the first saved.
        args.insert(args.begin(), "sim");
        args.emplace_back("--prefs");
        args.push_back((dir_ / store).string());
        return run(args);
    }

    fs::path file(const std::string& name, const std::string& text) const {
        fs::path path = dir_ / name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is handed to a command. Binary mode keeps carriage returns and zero
        // bytes as given, and an existing file of that name is replaced.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(SimCommandTest, SummaryGivesEveryFigureInOrderWithDashesForThoseThatDoNotApply) {
    const std::string falling = file("falling.txt", kFallingTurn).string();
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> expected;
    };
    const std::vector<Case> cases = {
        // Nothing stored yet, the hero standing.
        {{"--frames", "1", "--scene", "play"},
         {{"frames", "1"},
          {"sim_seconds", "0.017"},
          {"scene", "play"},
          {"build", "1"},
          {"score", "0"},
          {"best", "-"},
          {"bones", "0"}}},
        // The run has ended (best stored) and the hero is gone.
        {{"--input", falling, "--seconds", "8", "--scene", "play"},
         {{"frames", "480"}, {"sim_seconds", "8.000"}, {"score", "0"}, {"best", "0"}, {"bones", "-"}}},
        {{"--dt", "0.5", "--seconds", "3", "--build-index", "1"},
         {{"frames", "6"}, {"sim_seconds", "3.000"}}},
        {{"--seconds", "0.001", "--scene", "play"}, {{"frames", "1"}, {"scene", "play"}}},
        // The classic hero carries no bones.
        {{"--frames", "1", "--scene", "classic"}, {{"scene", "classic"}, {"score", "0"}, {"bones", "-"}}},
    };
    const std::vector<std::string> order = {"frames", "sim_seconds", "wall_seconds", "fps",  "scene",
                                            "build",  "score",       "best",         "bones"};
    int n = 0;
    for (const Case& c : cases) {
        Outcome result = sim(c.args, "store" + std::to_string(n++));
        ASSERT_EQ(result.code, 0) << result.err;
        // The summary is all there is on standard error.
        ASSERT_EQ(linesOf(result.err).size(), 1u) << result.err;
        Fields fields = summaryOf(result.err);
        std::vector<std::string> keys;
        for (const auto& [key, value] : fields) {
            keys.push_back(key);
            EXPECT_FALSE(value.empty()) << key;
        }
        EXPECT_EQ(keys, order) << result.err;
        std::map<std::string, std::string> got = asMap(fields);
        for (const auto& [key, value] : c.expected) {
            EXPECT_EQ(got[key], value) << key << " in " << result.err;
        }
    }
}

TEST_F(SimCommandTest, BestComesFromTheStoreAndTheStoreIsSavedAtTheEnd) {
    const std::string store = (dir_ / "prefs.sqlite3").string();
    // This names the same file that sim uses by default, so the session below starts with a best
    // of 1000. The figure stays at 1000 only while twenty seconds of autoplay do not beat it.
    ASSERT_EQ(run({"prefs", "set", "best", "int", "1000", "--prefs", store}).code, 0);
    Outcome autoplay = sim({"--autoplay", "--seconds", "20"});
    ASSERT_EQ(autoplay.code, 0) << autoplay.err;
    EXPECT_EQ(asMap(summaryOf(autoplay.err))["best"], "1000") << autoplay.err;

    // Starting again without a file means that the value read back at the end can only come from
    // the falling run.
    fs::remove(store);
    Outcome falling =
        sim({"--input", file("falling.txt", kFallingTurn).string(), "--seconds", "8", "--scene", "play"});
    ASSERT_EQ(falling.code, 0) << falling.err;
    // The ended run's bones, written by the game, are on disk.
    EXPECT_EQ(run({"prefs", "get", "cherry", "--prefs", store}).out, "0\n");
}

// A session that ends in the middle of a run, as a closed game does, ends
// that run: its score is the best on disk and its end is reported once.
TEST_F(SimCommandTest, ARunStillGoingAtTheEndKeepsItsBestAndReportsItsEnd) {
    const fs::path events = dir_ / "analytics.jsonl";
    Outcome result = sim(
        {"--autoplay", "--skill", "1", "--scene", "play", "--seconds", "40", "--analytics", events.string()});
    ASSERT_EQ(result.code, 0) << result.err;
    std::map<std::string, std::string> got = asMap(summaryOf(result.err));
    ASSERT_NE(got["score"], "0") << "a perfect player scores";
    EXPECT_EQ(got["best"], got["score"]) << result.err;
    std::vector<std::string> ends;
    for (const std::string& line : linesOf(readBytes(events))) {
        if (line.find("Player_Has_Reached_at_") != std::string::npos) {
            ends.push_back(line);
        }
    }
    ASSERT_EQ(ends.size(), 1u) << readBytes(events);
    EXPECT_NE(ends[0].find("\"Player_Has_Reached_at_" + got["score"] + "\""), std::string::npos) << ends[0];
    const std::vector<std::string> logged = linesOf(result.out);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "run left"), 1);
}

TEST_F(SimCommandTest, StandardOutputIsTheGameLogAndNothingElse) {
    // This catches what reaches the process's own standard error. The command's error output, with
    // the summary in it, is collected apart from that in result.err, so nothing from the session
    // may turn up here.
    testing::internal::CaptureStderr();
    std::vector<LogLine> logged;
    Outcome result;
    {
        LogCapture capture;
        result =
            sim({"--input", file("falling.txt", kFallingTurn).string(), "--seconds", "8", "--scene", "play"});
        // The lines are copied out before the capture goes away with its block, and the line
        // logged afterwards is therefore not among them.
        logged = capture.lines();
    }
    // The log's own copy to standard error stays off during the session and
    // comes back after it.
    log::line("after the session");
    std::string stderrText = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result.code, 0) << result.err;
    std::string expected;
    // Standard output is rebuilt from the captured log, one text per line, with "error: " in front
    // of those at error level. Any other print to standard output during the session breaks the
    // equality.
    for (const LogLine& line : logged) {
        expected += (line.level == LogLevel::Error ? "error: " : "") + line.text + "\n";
    }
    EXPECT_EQ(result.out, expected);
    EXPECT_NE(result.out.find("fail function\n"), std::string::npos) << result.out;
    EXPECT_EQ(stderrText, "after the session\n");
}

TEST_F(SimCommandTest, ClickOnNoActiveButtonSaysSoAndTapsNothing) {
    // The revive offer is not shown yet at one second.
    fs::path script = file("early.txt", "1 click failfunction\n2 click nosuchbutton\n");
    fs::path recording = dir_ / "rec.txt";
    Outcome result = sim({"--input", script.string(), "--seconds", "3", "--record", recording.string()});
    ASSERT_EQ(result.code, 0) << result.err;
    std::vector<std::string> lines = linesOf(result.err);
    // Two notices and the summary: a click that finds no button is reported but does not fail the
    // session.
    ASSERT_EQ(lines.size(), 3u) << result.err;
    EXPECT_EQ(lines[0], "click failfunction: no active button");
    EXPECT_EQ(lines[1], "click nosuchbutton: no active button");
    // A click that lands is recorded as a press at the button's place, so a recording without any
    // press shows that no touch was made.
    EXPECT_EQ(readBytes(recording).find("press"), std::string::npos) << readBytes(recording);
}

TEST_F(SimCommandTest, SameSeedAndInputGiveTheSameLog) {
    fs::path script = file("turns.txt",
                           "0.5 press\n1.9 release\n"
                           "4.2 press\n5.1 release\n"
                           "6.5 tap 0.2 0.8\n"
                           "9 click failfunction\n9.5 click ReviveWithBones\n");
    // Separate stores matter here: with a shared one, the second session would start from what the
    // first had saved and could differ for that reason alone.
    Outcome first = sim({"--input", script.string(), "--seconds", "12"}, "a");
    Outcome second = sim({"--input", script.string(), "--seconds", "12"}, "b");
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    // Only the text before the summary is compared, because the summary holds the wall time and
    // the frame rate, which change from run to run.
    EXPECT_EQ(first.err.substr(0, first.err.find("frames=")),
              second.err.substr(0, second.err.find("frames=")));

    Outcome autoA = sim({"--autoplay", "--seed", "3", "--record", (dir_ / "a.txt").string()}, "c");
    Outcome autoB = sim({"--autoplay", "--seed", "3", "--record", (dir_ / "b.txt").string()}, "d");
    Outcome otherSeed = sim({"--autoplay", "--seed", "4", "--record", (dir_ / "c.txt").string()}, "e");
    ASSERT_EQ(autoA.code, 0) << autoA.err;
    EXPECT_FALSE(autoA.out.empty());
    EXPECT_EQ(autoA.out, autoB.out);
    EXPECT_EQ(readBytes(dir_ / "a.txt"), readBytes(dir_ / "b.txt"));
    // The seed reaches the game: another one plays other pillars.
    EXPECT_NE(readBytes(dir_ / "a.txt"), readBytes(dir_ / "c.txt"));
}

// Everything but the wall clock.
std::map<std::string, std::string> playedFigures(const std::string& err) {
    std::map<std::string, std::string> m = asMap(summaryOf(err));
    // These two depend on the speed of the machine. The other figures come from the simulated
    // session and have to be equal in a replay.
    m.erase("wall_seconds");
    m.erase("fps");
    return m;
}

TEST_F(SimCommandTest, RecordedSessionsReplayToTheSameLog) {
    const fs::path autoRecording = dir_ / "auto.txt";
    Outcome played = sim({"--autoplay", "--skill", "0.5", "--record", autoRecording.string()}, "a");
    ASSERT_EQ(played.code, 0) << played.err;
    // Runs end and restart within the minute, so the replay has to bring
    // back the restarts as well as the touches.
    ASSERT_NE(played.out.find("fail function"), std::string::npos) << played.out;
    ASSERT_NE(readBytes(autoRecording).find(" load play\n"), std::string::npos);

    // The autoplayer and its skill are left out on purpose: the recording alone has to supply the
    // touches and scene loads. The store is a fresh one, as it was for the first session, so both
    // start from the same saved state.
    Outcome replayed = sim({"--input", autoRecording.string()}, "b");
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, played.out);
    EXPECT_EQ(playedFigures(replayed.err), playedFigures(played.err));

    // A scripted session, its clicks recorded as touches where the button was.
    const fs::path scriptRecording = dir_ / "script.txt";
    fs::path script = file("falling.txt", std::string(kFallingTurn) + "7 back\n");
    Outcome scripted = sim({"--input", script.string(), "--seconds", "8", "--scene", "play", "--record",
                            scriptRecording.string()},
                           "c");
    // The length and the first scene are given again, so that the two sessions differ only in
    // where their input comes from.
    Outcome again = sim({"--input", scriptRecording.string(), "--seconds", "8", "--scene", "play"}, "d");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, scripted.out);
    EXPECT_EQ(playedFigures(again.err), playedFigures(scripted.err));
    std::string recorded = readBytes(scriptRecording);
    // The click on a named button at 4 s has become a press with coordinates, at X 0.5. The single
    // back at 7 s has become its two halves at the same time. A replay therefore needs neither the
    // button's name nor the short form.
    EXPECT_NE(recorded.find("\n4 press 0.5 "), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\n7 back-down\n7 back-up\n"), std::string::npos) << recorded;
}

// Keys and pad buttons are recorded as they were pressed, and the
// recording plays the same session again.
TEST_F(SimCommandTest, AKeyAndPadSessionIsRecordedAndReplaysToTheSameLog) {
    // Return is held for 0.7 s, then Escape pauses the game. Two steps left on the pad and its a
    // button then choose the way home, which is why the session has to end in the main menu.
    fs::path script = file("keys.txt",
                           "0.5 key-down Return\n1.2 key-up Return\n1.3 key Escape\n1.6 pad dpleft\n"
                           "1.7 pad dpleft\n2 pad a\n");
    const fs::path recording = dir_ / "keys-rec.txt";
    Outcome keyed =
        sim({"--input", script.string(), "--seconds", "8", "--scene", "play", "--record", recording.string()},
            "a");
    ASSERT_EQ(keyed.code, 0) << keyed.err;
    EXPECT_EQ(asMap(summaryOf(keyed.err))["scene"], "mainmenu") << "paused, then home: " << keyed.err;
    Outcome again = sim({"--input", recording.string(), "--seconds", "8", "--scene", "play"}, "b");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, keyed.out);
    std::string recorded = readBytes(recording);
    // The script's short forms are recorded as separate halves: "key Escape" yields a key-down
    // line, "pad dpleft" a pad-up line and "pad a" a pad-down line. Return was already written as
    // two halves and keeps them.
    for (const char* line :
         {"key-down Return\n", "key-up Return\n", "key-down Escape\n", "pad-up dpleft\n", "pad-down a\n"}) {
        EXPECT_NE(recorded.find(line), std::string::npos) << line << recorded;
    }
}

// The soak's session: every scene in turn, the services misbehaving, and
// all of it still repeats from its recording.
TEST_F(SimCommandTest, TourLoadsEverySceneInTurnAndReplaysUnderFaults) {
    const std::vector<std::string> faults = {
        "--ad-fill", "0.5", "--video-result", "random", "--remote-config-failure", "0.5",
        "--seed",    "5",   "--log-saves"};
    const fs::path recording = dir_ / "tour.txt";
    const fs::path times = dir_ / "times.txt";
    std::vector<std::string> args = {
        "--autoplay", "--tour",           "300",           "--frames",     "2100",
        "--record",   recording.string(), "--frame-times", times.string(), "--memory-report"};
    args.insert(args.end(), faults.begin(), faults.end());
    Outcome toured = sim(args, "a");
    ASSERT_EQ(toured.code, 0) << toured.err;

    // Frame 300 starts at 5 s; the tour's loads come in build order after
    // the first scene, whatever the autoplayer loaded in between.
    std::vector<std::string> tourLoads;
    for (const std::string& line : linesOf(readBytes(recording))) {
        std::istringstream words(line);
        double time = 0.0;
        std::string event;
        std::string scene;
        if (words >> time >> event >> scene && event == "load" &&
            std::abs(time / 5.0 - std::round(time / 5.0)) < 1e-4) {
            tourLoads.push_back(scene);
        }
    }
    const std::vector<std::string> expected = {"play",    "tutorial",    "play-swift",
                                               "classic", "play-narrow", "mainmenu"};
    EXPECT_EQ(tourLoads, expected) << readBytes(recording);

    std::vector<std::string> timeLines = linesOf(readBytes(times));
    ASSERT_EQ(timeLines.size(), 2101u);
    EXPECT_EQ(timeLines[1].rfind("0 ", 0), 0u);
    EXPECT_EQ(timeLines.back().rfind("2099 ", 0), 0u);

    std::vector<std::string> errLines = linesOf(toured.err);
    ASSERT_EQ(errLines.size(), 2u) << toured.err;
    EXPECT_EQ(errLines[0].rfind("memory: resident_kib_after_2100=", 0), 0u) << toured.err;
    EXPECT_NE(toured.out.find("store saving: "), std::string::npos);

    std::vector<std::string> replay = {"--input", recording.string(), "--frames", "2100"};
    replay.insert(replay.end(), faults.begin(), faults.end());
    Outcome again = sim(replay, "b");
    ASSERT_EQ(again.code, 0) << again.err;
    // Each store draws its own install id from the system; all else repeats.
    auto withoutInstallId = [](const std::string& log) {
        return std::regex_replace(log, std::regex("InstallID=\"[0-9a-f]{32}\""), "InstallID=<drawn>");
    };
    EXPECT_NE(toured.out.find("InstallID="), std::string::npos);
    EXPECT_EQ(withoutInstallId(again.out), withoutInstallId(toured.out));
    EXPECT_EQ(playedFigures(again.err), playedFigures(toured.err));
}

TEST_F(SimCommandTest, LeavingTheGameEndsTheSessionAfterThatFrameWithItsSummary) {
    // The yes button is clicked in the frame of the release, the 62nd.
    fs::path script = file("leave.txt", "0.5 click Exitbtn\n1 click yesbuttonclick\n");
    Outcome result = sim({"--input", script.string(), "--seconds", "10"});
    ASSERT_EQ(result.code, 0) << result.err;
    std::map<std::string, std::string> got = asMap(summaryOf(result.err));
    // The click at 1 s presses in the frame that starts then, number 60 counted from 0 and so the
    // 61st. The release follows one frame later, in the 62nd. Ten seconds would have been 600
    // frames, so the count shows that the session stopped early.
    EXPECT_EQ(got["frames"], "62") << result.err;
    EXPECT_EQ(got["scene"], "mainmenu");
}

TEST_F(SimCommandTest, BadCommandLinesExitWithTwoAndWriteNothing) {
    const std::string good = file("good.txt", "1 press\n").string();
    const std::string record = (dir_ / "rec.txt").string();
    struct Case {
        std::vector<std::string> args;
        const char* errPart;
    };
    const std::vector<Case> cases = {
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "-0.01"}, "--dt"},
        {{"--dt", "1.5"}, "--dt"},
        {{"--dt", "nan"}, "--dt"},
        {{"--dt", "fast"}, "--dt"},
        {{"--seconds", "0"}, "--seconds"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--seconds", "inf"}, "--seconds"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "-5"}, "--frames"},
        {{"--frames", "2.5"}, "--frames"},
        {{"--seed", "x"}, "--seed"},
        {{"--autoplay", "--skill", "1.01"}, "--skill"},
        {{"--autoplay", "--skill", "-0.1"}, "--skill"},
        {{"--skill", "0.5"}, "--autoplay"},
        {{"--autoplay", "--input", good}, "excludes"},
        {{"--seconds", "1", "--frames", "60"}, "excludes"},
        {{"--scene", "play", "--build-index", "1"}, "excludes"},
        {{"--scene", "nowhere"}, "the build list: 0 mainmenu, 1 play"},
        {{"--build-index", "6"}, "the build list: 0 mainmenu, 1 play"},
        {{"--input", (dir_ / "missing.txt").string()}, "missing.txt"},
        {{"--input", file("bad.txt", "# ok\n1 press\n2 jump\n").string()}, "bad.txt:3: unknown event"},
        {{"--input", file("down.txt", "2 press\n1 release\n").string()}, "down.txt:2:"},
        {{"--input", file("where.txt", "1 load nowhere\n").string()}, "where.txt:1: no scene named"},
        {{"--input", "/dev/zero"}, "/dev/zero: the input file is longer than 16 MiB"},
        {{"--input", "/dev/urandom"}, "/dev/urandom: the input file is longer than 16 MiB"},
        {{"--record", (dir_ / "no" / "such" / "dir.txt").string()}, "recording"},
        {{"--record", dir_.string()}, "recording"},
        {{"--frames", "1", "--record", record, "--dt", "0"}, "--dt"},
        {{"--no-such-option"}, "no-such-option"},
    };
    for (const Case& c : cases) {
        Outcome result = sim(c.args);
        EXPECT_EQ(result.code, 2) << c.args[0] << " " << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.errPart), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir_ / "prefs.sqlite3")) << c.args[0];
        EXPECT_FALSE(fs::exists(record)) << c.args[0];
    }
}

// Names from an input file and paths from the command line reach the
// terminal escaped as the log escapes them: no C1 control, bidi override,
// ESC, BEL or broken UTF-8 gets through raw.
TEST_F(SimCommandTest, NamesAndPathsInMessagesAreEscaped) {
    const std::vector<std::string> raw{"\x1b", "\x07", "\xc2\x9b", "\xe2\x80\xae", "\xff"};
    const std::string odd =
        "a\xc2\x9b"
        "b\xe2\x80\xae"
        "c\xff";
    const std::string oddPath = "in\x1b[2J\x07" + odd;
    struct Case {
        std::string what;
        std::vector<std::string> args;
        std::string shownPart;
        int code;
    };
    const std::vector<Case> cases{
        {"a click on no button",
         {"--input", file("click.txt", "0.1 click " + odd + "\n").string(), "--seconds", "1"},
         "click " + log::printable(odd) + ": no active button",
         0},
        {"a load of no scene",
         {"--input", file("load.txt", "0.1 load " + odd + "\n").string()},
         "no scene named \"" + log::printable(odd) + "\"",
         2},
        {"a missing input file",
         {"--input", (dir_ / oddPath).string()},
         "cannot read the input file " + log::printable((dir_ / oddPath).string()),
         2},
        {"a store that is not one", {"--frames", "1"}, log::printable((dir_ / oddPath).string()), 1},
    };
    file(oddPath + ".sqlite3", "not a store\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome result =
            c.what == "a store that is not one" ? sim(c.args, oddPath + ".sqlite3") : sim(c.args);
        EXPECT_EQ(result.code, c.code) << result.err;
        EXPECT_NE(result.err.find(c.shownPart), std::string::npos) << log::printable(result.err);
        for (const std::string& bytes : raw) {
            EXPECT_EQ(result.err.find(bytes), std::string::npos) << log::printable(result.err);
        }
    }
}

TEST_F(SimCommandTest, UnopenableStoreFailsWithOneBeforeRunning) {
    // A folder in the store's place cannot be opened as a database file. The command line itself
    // is valid, so the code is 1 and not the 2 given for bad arguments.
    fs::create_directory(dir_ / "prefs.sqlite3");
    Outcome result = sim({"--frames", "1", "--record", (dir_ / "rec.txt").string()});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.find("frames="), std::string::npos) << result.err;
    // The recording must not be left behind either, although its path could be written.
    EXPECT_FALSE(fs::exists(dir_ / "rec.txt"));
}

// With a display the window opens instead; the window test covers that.
TEST_F(SimCommandTest, PlayAndNoSubcommandRunTheHeadlessDemoWithoutADisplay) {
    const std::string store = (dir_ / "prefs.sqlite3").string();
    // Both display variables are overridden, this one for the whole test and DISPLAY for each
    // case. Otherwise a desktop on the machine running the tests would open the window instead of
    // the demo.
    EnvironmentOverride wayland("WAYLAND_DISPLAY", nullptr);
    struct Case {
        const char* display;
        std::vector<std::string> args;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {nullptr, {"--prefs", store}, "pillars: no display available; playing the headless demo instead"},
        {nullptr, {"play", "--prefs", store}, "pillars: no display available"},
    };
    for (const Case& c : cases) {
        EnvironmentOverride display("DISPLAY", c.display);
        Outcome result = run(c.args);
        EXPECT_EQ(result.code, 0) << result.err;
        std::vector<std::string> lines = linesOf(result.err);
        // The notice comes first and the summary last, with nothing between them.
        ASSERT_EQ(lines.size(), 2u) << result.err;
        EXPECT_EQ(lines[0].rfind(c.notice, 0), 0u) << lines[0];
        // The demo lasts one minute: 60 s at 60 frames a second.
        EXPECT_EQ(asMap(summaryOf(result.err))["frames"], "3600");
    }

    Outcome help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("sim"), std::string::npos);
    EXPECT_NE(help.out.find("play"), std::string::npos);
}

// Every folder entry with its bytes.
std::map<std::string, std::string> folderContents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(dir)) {
        // The map sorts by name, so two listings compare equal whatever order the folder is read
        // in. Only the top level is read: a subfolder counts as present, but a change inside it
        // would not show.
        files[item.path().filename().string()] = item.is_regular_file() ? readBytes(item.path()) : "<dir>";
    }
    return files;
}

// Each row runs with a store, a recording and an analytics file named, and
// none of them may appear: a refusal comes before anything is opened.
TEST_F(SimCommandTest, EveryBadValueAndScriptLineIsRefusedBeforeAnythingIsWritten) {
    const std::string d = dir_.string() + "/";
    const std::string store = d + "prefs.sqlite3";
    const std::string good = file("good.txt", "1 press\n").string();
    fs::create_directory(dir_ / "folder");
    struct Case {
        std::vector<std::string> args;
        std::string errPart;
    };
    const std::vector<Case> options{
        {{"--dt", ""}, "--dt must be a number of seconds from 0.0001 to 1, not \"\""},
        {{"--dt", " 0.5"}, "not \" 0.5\""},
        {{"--dt", "0.5 "}, "not \"0.5 \""},
        {{"--dt", "-0"}, "not \"-0\""},
        {{"--dt", "1e999"}, "not \"1e999\""},
        {{"--dt", "0x1p-4"}, "not \"0x1p-4\""},
        {{"--dt", "0.00009"}, "not \"0.00009\""},
        {{"--seconds", ""}, "--seconds must be a number of seconds above 0, not \"\""},
        {{"--seconds", "nan"}, "not \"nan\""},
        {{"--seconds", "-0"}, "not \"-0\""},
        {{"--seconds", "1e300"}, "--seconds 1e300 is more frames than can be counted"},
        {{"--frames", ""}, "--frames must be a whole number from 1 to 4503599627370496, not \"\""},
        {{"--frames", "1e3"}, "not \"1e3\""},
        {{"--frames", "0x10"}, "not \"0x10\""},
        {{"--frames", "4503599627370497"}, "not \"4503599627370497\""},
        {{"--frames", "18446744073709551616"}, "not \"18446744073709551616\""},
        {{"--seed", "-1"}, "--seed must be a whole number from 0 to 18446744073709551615, not \"-1\""},
        {{"--seed", "18446744073709551616"}, "not \"18446744073709551616\""},
        {{"--seed", "1 "}, "not \"1 \""},
        {{"--seed", "1", "--seed", "2"}, "--seed"},
        {{"--autoplay", "--skill", "inf"}, "--skill must be a number from 0 to 1, not \"inf\""},
        {{"--autoplay", "--skill", ""}, "--skill"},
        {{"--scene", ""}, "no scene named \"\"; the build list: 0 mainmenu"},
        {{"--scene", "PLAY"}, "no scene named \"PLAY\""},
        {{"--build-index", "-1"}, "no scene at build index \"-1\""},
        {{"--build-index", "1.0"}, "no scene at build index \"1.0\""},
        {{"--build-index", "x"}, "no scene at build index \"x\""},
        {{"--build-index", "99999999999"}, "no scene at build index \"99999999999\""},
        {{"--input", ""}, "cannot read the input file"},
        {{"--input", d + "folder"}, "cannot read the input file " + d + "folder"},
        {{"--record", ""}, "cannot write the recording to \"\""},
        {{"--record", d + "folder"}, "cannot write the recording"},
        {{"--record", d + "no/such/rec.txt"}, "cannot write the recording"},
        {{"--tour", "0"}, "--tour must be a whole number of frames from 1"},
        {{"--tour", "-1"}, "--tour"},
        {{"--frame-times", ""}, "cannot write the frame times to \"\""},
        {{"--ad-fill", "1.5"}, "--ad-fill must be a number from 0 to 1, not \"1.5\""},
        {{"--ad-fill", " 0.5"}, "not \" 0.5\""},
        {{"--ad-fill", "0x1p-1"}, "not \"0x1p-1\""},
        {{"--ad-latency", "-1"}, "--ad-latency must be a number of seconds from 0 to 60"},
        {{"--ad-latency", "infinity"}, "not \"infinity\""},
        {{"--video-ready", ""}, "--video-ready must be yes or no"},
        {{"--video-result", "ended"}, "--video-result must be finished, skipped"},
        {{"--remote-config-failure", "1.01"}, "--remote-config-failure must be a number from 0 to 1"},
        {{"--remote-config", "gopher://x"}, "https://, http:// or file://"},
        {{"--remote-config", "http://cdn.example.com/c.json"}, "plain http:// only to this machine"},
        {{"--remote-config", "http://127.0.0.1.example.com/c.json"}, "plain http:// only to this machine"},
        {{"--analytics-max-bytes", "4095"},
         "--analytics-max-bytes must be a whole number of bytes from 4096"},
        {{"--analytics-max-bytes", "4k"}, "not \"4k\""},
        {{"--more-games-url", "file:///etc/passwd"}, "--more-games-url must be an https:// or http://"},
        {{"--analytics", ""}, "--analytics needs a file"},
        {{"--analytics", good}, "--analytics \"" + good + "\" is not an analytics file of the game's"},
        {{"--analytics", file("notes", "remember the milk").string()},
         "is not an analytics file of the game's"},
        {{"stray"}, "stray"},
        // A file the session writes would destroy or damage one it reads.
        {{"--analytics", store}, "--analytics \"" + store + "\" is the preference store"},
        {{"--input", good, "--analytics", good}, "--analytics \"" + good + "\" is the input file"},
        {{"--frame-times", d + "a.jsonl"}, "--frame-times and --analytics name the same file"},
    };
    const std::vector<std::pair<std::string, std::string>> lines{
        {"1 jump\n",
         "s.txt:1: unknown event \"jump\" (expected press, release, tap, back, back-down, back-up, "
         "click, load, key, key-down, key-up, pad, pad-down or pad-up)"},
        {"0.5 key Return\n1 key Enter\n",
         "s.txt:2: unknown key \"Enter\" (expected Return, Space, Escape, Backspace, Tab, Up, Down, Left, "
         "Right or Shift)"},
        {"1 pad Z\n", "s.txt:1: unknown pad button \"Z\" (expected a, b, x, y, back, guide, start"},
        {"# fine\n1 press\n2\n", "s.txt:3: an event must follow the time"},
        {"x press\n", "s.txt:1: the time \"x\" is not a number"},
        {"-1 press\n", "s.txt:1: the time \"-1\" is negative"},
        {"nan press\n", "s.txt:1: the time \"nan\" is not a finite number"},
        {"1e999 press\n", "s.txt:1: the time \"1e999\" is out of range"},
        {"2 press\n1 release\n", "s.txt:2: the time \"1\" is before the one on line 1"},
        {"1 press 0.5\n", "s.txt:1: press takes no coordinates or two (X Y), not 1"},
        {"1 release 0.5 0.5 0.5\n", "s.txt:1: release takes no coordinates or two (X Y), not 3"},
        {"1 tap 1.5 0.5\n", "s.txt:1: X \"1.5\" is off the screen (0 to 1)"},
        {"1 tap 0.5 -0.1\n", "s.txt:1: Y \"-0.1\" is negative"},
        {"1 tap up down\n", "s.txt:1: X \"up\" is not a number"},
        {"1 back 0.5 0.5\n", "s.txt:1: back takes nothing after it, but \"0.5\" follows"},
        {"1 back-down now\n", "s.txt:1: back-down takes nothing after it"},
        {"1 back-up x\n", "s.txt:1: back-up takes nothing after it"},
        {"1 click\n", "s.txt:1: click needs a name: click NAME"},
        {"1 click a b\n", "s.txt:1: click takes one name, not 2 words"},
        {"1 load\n", "s.txt:1: load needs a name: load NAME"},
        {"1 load nowhere\n", "s.txt:1: no scene named \"nowhere\"; the build list: 0 mainmenu"},
        {"1 press\r\n2 jump\r\n", "s.txt:2: unknown event \"jump\""},
        {std::string("1 click a\0b\n", 12), "s.txt:1: click name \"a\\x00b\" holds a control character"},
        {"1 load play\x1b[2J\n", "s.txt:1: load name \"play\\x1b[2J\" holds a control character"},
        {std::string("1 pre\0ss\n", 9), "s.txt:1: unknown event \"pre\\x00ss\""},
        {"1 " + std::string(4000, 'z') + "\n", "s.txt:1: unknown event \"zzzzzzzzzz"},
        {"1 " + std::string(50000, 'z') + "\n", "s.txt:1: the line is longer than 4096 bytes"},
    };
    auto check = [&](const Case& c) {
        const auto before = folderContents(dir_);
        std::vector<std::string> args = c.args;
        for (const char* option : {"--record", "--analytics"}) {
            if (std::find(args.begin(), args.end(), option) == args.end()) {
                args.emplace_back(option);
                args.push_back(d + (option == std::string("--record") ? "rec.txt" : "a.jsonl"));
            }
        }
        std::string shown;
        for (const std::string& a : c.args) {
            shown += "[" + a.substr(0, 40) + "]";
        }
        Outcome result = sim(args);
        EXPECT_EQ(result.code, 2) << shown << " " << result.err;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_NE(result.err.find(c.errPart), std::string::npos) << shown << " " << result.err.substr(0, 300);
        EXPECT_LT(result.err.size(), 400u) << shown;
        EXPECT_EQ(folderContents(dir_), before) << shown;
    };
    for (const Case& c : options) {
        check(c);
    }
    for (const auto& [text, errPart] : lines) {
        SCOPED_TRACE(text.substr(0, 40));
        file("s.txt", text);
        check({{"--input", d + "s.txt"}, d + errPart});
    }
}

}  // namespace
}  // namespace pillars
