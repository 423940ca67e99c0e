#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "services/AnalyticsQueue.h"
#include "services/JsonLinesAnalytics.h"
#include "storage/PreferencePath.h"
#include "support/AnalyticsFiles.h"
#include "support/FakeEnvironment.h"

namespace pillars {
namespace {

class JsonLinesAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("pillars-analytics-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The event lines, without the file's first line of its own.
    std::vector<std::string> lines(const std::filesystem::path& file) {
        std::vector<std::string> out;
        std::ifstream in(file);
        for (std::string l; std::getline(in, l);) {
            if (!(out.empty() && l.rfind("{\"pillars_analytics_queue\":", 0) == 0)) {
                out.push_back(l);
            }
        }
        return out;
    }
    void expectFirstAndAfterOnly(const std::filesystem::path& file);
    std::filesystem::path dir;
};

TEST_F(JsonLinesAnalyticsTest, EventsBecomeOneJsonLineEachOnlyWhileCollecting) {
    auto file = dir / "state" / "analytics.jsonl";
    JsonLinesAnalytics a(file);
    a.logEvent("ignored");  // collection is off until enabled
    a.setCollectionEnabled(true);
    a.setUserId("User");
    a.setUserProperty("sign_up_method", "Google");
    a.logEvent("MainMenuPanel");
    a.logEvent("Player_Has_Reached_at_\"7\"");
    a.flush();
    auto got = lines(file);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].find("\"event\":\"MainMenuPanel\""), std::string::npos) << got[0];
    EXPECT_NE(got[0].find("\"user_id\":\"User\""), std::string::npos);
    EXPECT_NE(got[0].find("\"session\":1"), std::string::npos);
    EXPECT_NE(got[0].find("\"sign_up_method\":\"Google\""), std::string::npos);
    EXPECT_EQ(got[0].rfind("{\"event_id\":\"", 0), 0u);
    EXPECT_NE(got[0].find("\"time\":\""), std::string::npos);
    EXPECT_NE(got[1].find("Player_Has_Reached_at_\\\"7\\\""), std::string::npos) << "quotes escaped";
}

TEST_F(JsonLinesAnalyticsTest, QuietSpellLongerThanTheTimeoutStartsANewSession) {
    JsonLinesAnalytics a(dir / "a.jsonl");
    a.setCollectionEnabled(true);
    // Even a gap of zero is longer than -1, so no sleeping is needed: the first event opens
    // session 1 and the second opens session 2.
    a.setSessionTimeout(-1.0);  // every gap is longer
    a.logEvent("one");
    a.logEvent("two");
    EXPECT_EQ(a.session(), 2u);
}

TEST_F(JsonLinesAnalyticsTest, WriteFailureIsLoggedOnceAndTheGameGoesOn) {
    std::filesystem::create_directories(dir);
    // A plain file stands where the path needs a folder, so opening anything below it fails for
    // every user, root included, which a permission bit would not ensure.
    std::ofstream(dir / "file") << "x";
    log::setStderrEnabled(false);
    LogCapture capture;
    {
        JsonLinesAnalytics a(dir / "file" / "analytics.jsonl");
        a.setCollectionEnabled(true);
        // Three flushed events give three chances to complain, and the object is destroyed before
        // the count, so a message from its end would be counted too.
        for (int i = 0; i < 3; ++i) {
            a.logEvent("e");
            a.flush();
        }
    }
    log::setStderrEnabled(true);
    std::size_t failures = 0;
    for (const auto& t : capture.texts()) {
        failures += t.rfind("analytics: cannot write", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(failures, 1u);
}

// Binary mode returns the bytes as they are, a torn end included. A file that cannot be opened
// reads as empty text.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whole lines only, each one JSON object: what a reader of the file needs.
void expectWholeJsonLines(const std::string& text) {
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "ends inside a line: " << text;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A tail without a newline is still checked as a line, so the test output shows what it
        // holds.
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // accept() reports bad input by its result and doesn't throw. An empty line is not JSON
        // either, so a stray blank line fails here.
        EXPECT_TRUE(nlohmann::json::accept(line)) << "not JSON: " << line;
        // Steps over the newline: for "{}\n" the end is 2, the next start is 3, which is the size,
        // and the loop stops.
        start = end + 1;
    }
}

// After "first", "torn", "lost" and "after", with no room on the disk for
// the middle two: whole lines only, of the first event and the last.
void JsonLinesAnalyticsTest::expectFirstAndAfterOnly(const std::filesystem::path& file) {
    std::string text = readAll(file);
    expectWholeJsonLines(text);
    auto got = lines(file);
    // An ASSERT leaves just this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_EQ(got.size(), 2u) << text;
    EXPECT_NE(got[0].find("\"event\":\"first\""), std::string::npos);
    EXPECT_NE(got[1].find("\"event\":\"after\""), std::string::npos);
}

// Whatever is at the file's place that is not a regular file of our own is
// left exactly as it was: nothing is followed, nothing waited on. The game
// goes on and says once why its events are not kept.
TEST_F(JsonLinesAnalyticsTest, OnlyARegularFileIsWrittenNeverWhatSitsInItsPlace) {
    struct Case {
        const char* name;
        // Returns nothing because ASSERT_EQ may be used only in a void function.
        std::function<void(const std::filesystem::path& file, const std::filesystem::path& victim)> make;
        const char* why;
    };
    const Case cases[] = {
        {"a pipe nobody reads",
         [](const auto& file, const auto&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "not a regular file"},
        {"a link to another file",
         [](const auto& file, const auto& victim) { std::filesystem::create_symlink(victim, file); },
         "symbolic link"},
        {"a link to nowhere",
         [](const auto& file, const auto& victim) {
             // The loop has already written the victim, so it is removed to leave the link
             // dangling. Following the link with a create would bring the victim back, which is
             // checked below.
             std::filesystem::remove(victim);
             std::filesystem::create_symlink(victim, file);
         },
         "symbolic link"},
        {"a folder", [](const auto& file, const auto&) { std::filesystem::create_directory(file); },
         "Is a directory"},
    };
    log::setStderrEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const auto file = dir / "analytics.jsonl";
        const auto victim = dir / "victim.txt";
        std::ofstream(victim) << "the player's own notes\n";
        c.make(file, victim);
        // symlink_status looks at the name itself and not at what a link points to, so a link that
        // was replaced by a regular file would show up as a change of type.
        const auto before = std::filesystem::symlink_status(file).type();
        LogCapture capture;
        {
            JsonLinesAnalytics a(file);
            a.setCollectionEnabled(true);
            // Opening a pipe for writing blocks until somebody reads it, unless non-blocking mode
            // is asked for, so a careless open would show here as a hang.
            for (int i = 0; i < 3; ++i) {
                a.logEvent("MainMenuPanel");
                a.flush();
            }
        }
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), before);
        if (std::filesystem::exists(victim)) {
            EXPECT_EQ(readAll(victim), "the player's own notes\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(victim)));
        }
        // The capture is made anew for each case, so one message in all for three failed events is
        // what counts.
        ASSERT_EQ(capture.texts().size(), 1u);
        EXPECT_EQ(capture.texts()[0].rfind("analytics: cannot write to " + file.string(), 0), 0u)
            << capture.texts()[0];
        EXPECT_NE(capture.texts()[0].find(c.why), std::string::npos) << capture.texts()[0];
    }
    log::setStderrEnabled(true);
}

TEST_F(JsonLinesAnalyticsTest, NewFileIsForThePlayerAlone) {
    auto file = dir / "analytics.jsonl";
    {
        JsonLinesAnalytics a(file);
        a.setCollectionEnabled(true);
        a.logEvent("MainMenuPanel");
        a.flush();
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits. With the common umask of 022 a file created with mode
    // 0666 would come out as 0644 and fail, so the tighter mode has to be asked for at creation or
    // set afterwards.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A line an earlier session left half written (the disk filled up, the
// power went) is cut off before anything is added, so it never glues onto
// the next line.
TEST_F(JsonLinesAnalyticsTest, PartLineLeftByAnEarlierSessionIsCutOffAtOpen) {
    const std::string whole = "{\"time\":\"t\",\"event\":\"a\",\"user_id\":\"User\",\"session\":1}\n";
    struct Case {
        const char* name;
        std::string before;
        std::string kept;
    };
    // What is kept ends at the last newline, so a file without one keeps nothing. The 10000 bytes
    // of tail put that newline out of reach of a look at just the last few kilobytes.
    const Case cases[] = {
        {"whole lines", whole + whole, whole + whole},
        {"a torn last line", whole + "{\"time\":\"t\",\"ev", whole},
        {"nothing but a torn line", "{\"time\":", ""},
        {"a torn line longer than a read", whole + std::string(10000, 'x'), whole},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto file = dir / "analytics.jsonl";
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before the analytics object opens it.
        std::ofstream(file, std::ios::binary) << c.before;
        {
            JsonLinesAnalytics a(file);
            a.setCollectionEnabled(true);
            a.logEvent("GameFail");
            a.flush();
        }
        std::string after = readAll(file);
        ASSERT_EQ(after.rfind(c.kept, 0), 0u) << after;
        expectWholeJsonLines(after);
        // The search starts behind the kept lines, so the new event has to follow them. A leftover
        // such as {"time":"t","ev in front of it would already have failed the JSON check above.
        EXPECT_NE(after.find("\"event\":\"GameFail\"", c.kept.size()), std::string::npos) << after;
    }
}

// A disk that fills up: one event gets only part of its line on, the next
// none at all, then there is room again. Only whole lines are ever left.
TEST_F(JsonLinesAnalyticsTest, LineTheDiskTookOnlyPartOfIsTakenBack) {
    auto file = dir / "analytics.jsonl";
    int call = 0;
    AnalyticsFileSettings settings;
    settings.write = [&call](int fd, const char* data, std::size_t size) -> long {
        ++call;
        // The first write is the file's first line.
        if (call == 3) {
            return static_cast<long>(::write(fd, data, size / 2));
        }
        if (call == 4) {
            errno = ENOSPC;
            return -1;
        }
        return static_cast<long>(::write(fd, data, size));
    };
    log::setStderrEnabled(false);
    LogCapture capture;
    {
        JsonLinesAnalytics a(file, settings);
        a.setCollectionEnabled(true);
        for (const char* event : {"first", "torn", "lost", "after"}) {
            a.logEvent(event);
            a.flush();
        }
    }
    log::setStderrEnabled(true);
    ASSERT_NO_FATAL_FAILURE(expectFirstAndAfterOnly(file));
    ASSERT_EQ(capture.texts().size(), 1u) << "said once";
    EXPECT_EQ(capture.texts()[0].rfind("analytics: cannot write to", 0), 0u);
}

// The same with a real file: the process's file size limit (with its signal
// ignored) makes the kernel take part of a line, then nothing, as a full
// disk does.
TEST_F(JsonLinesAnalyticsTest, FileSizeLimitReachedMidLineLeavesOnlyWholeLines) {
    auto file = dir / "analytics.jsonl";
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it leaves
    // the write to fail with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Put back whatever happens, for the tests after this one in the process.
    struct Restore {
        rlimit limit;
        void (*handler)(int);
        // Runs on an early return from an ASSERT too. The limit goes back first, so that the old
        // handler is not in force while the tight limit still is.
        ~Restore() {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
        }
    } restore{saved, oldHandler};
    log::setStderrEnabled(false);
    LogCapture capture;
    {
        JsonLinesAnalytics a(file);
        a.setCollectionEnabled(true);
        a.logEvent("first");
        a.flush();
        const auto size = static_cast<rlim_t>(std::filesystem::file_size(file));
        rlimit tight = saved;
        // With a first line of 100 bytes the limit is 150, so a second line of about that length
        // gets some 50 bytes in. Only the soft limit is lowered, because an ordinary process could
        // not raise the hard one again.
        tight.rlim_cur = size + size / 2;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        a.logEvent("torn");
        a.flush();
        a.logEvent("lost");
        a.flush();
        // The limit holds for every file the process writes, so it is lifted as soon as the two
        // failing events are through, which also makes room for "after".
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        a.logEvent("after");
        a.flush();
    }
    log::setStderrEnabled(true);
    ASSERT_NO_FATAL_FAILURE(expectFirstAndAfterOnly(file));
    ASSERT_EQ(capture.texts().size(), 1u);
    EXPECT_NE(capture.texts()[0].find("part of a line"), std::string::npos) << capture.texts()[0];
}

// The file stops growing at its cap: the older lines move to FILE.1, which
// replaces the one before (a link there is replaced, never followed).
TEST_F(JsonLinesAnalyticsTest, FileAtItsCapMovesAsideToOneOlderFile) {
    std::filesystem::create_directories(dir);
    auto file = dir / "analytics.jsonl";
    auto older = dir / "analytics.jsonl.1";
    auto victim = dir / "victim.txt";
    std::ofstream(victim) << "keep me\n";
    std::filesystem::create_symlink(victim, older);
    AnalyticsFileSettings settings;
    // A hundred lines of more than 30 bytes come to over 3000 bytes while the two files together
    // may hold 2000, so there has to be more than one move and the oldest events must be dropped.
    settings.maxBytes = 1000;
    {
        JsonLinesAnalytics a(file, settings);
        a.setCollectionEnabled(true);
        for (int i = 0; i < 100; ++i) {
            a.logEvent("event_" + std::to_string(i));
        }
        a.flush();
    }
    EXPECT_EQ(readAll(victim), "keep me\n");
    // Looks at the name itself, so the planted link would fail here even though its target is a
    // regular file.
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(older)));
    EXPECT_LE(std::filesystem::file_size(file), settings.maxBytes);
    EXPECT_LE(std::filesystem::file_size(older), settings.maxBytes);
    expectWholeJsonLines(readAll(file));
    expectWholeJsonLines(readAll(older));
    // The newest events, in order, with none missing from where FILE.1 starts.
    std::vector<std::string> all = lines(older);
    for (const std::string& line : lines(file)) {
        all.push_back(line);
    }
    ASSERT_FALSE(all.empty());
    int first = -1;
    for (std::size_t k = 0; k < all.size(); ++k) {
        nlohmann::json entry = nlohmann::json::parse(all[k]);
        std::string name = entry["event"].get<std::string>();
        // Skips the six characters of "event_", so "event_42" gives 42.
        int n = std::stoi(name.substr(6));
        if (k == 0) {
            first = n;
        }
        EXPECT_EQ(n, first + static_cast<int>(k)) << all[k];
    }
    // How many lines fit depends on their length, so the first number is taken from the file. If
    // it is 88, twelve lines must follow on as 88 to 99, and 88 + 12 is 100.
    EXPECT_EQ(first + static_cast<int>(all.size()), 100) << "the last event is the newest line";
}

// Every event carries an event_id of its own, made when it is logged: the
// prefix given, then the launch's count. Two launches never share one.
TEST_F(JsonLinesAnalyticsTest, EveryEventHasItsOwnEventId) {
    auto file = dir / "analytics.jsonl";
    std::set<std::string> ids;
    for (const char* prefix : {"", "install-a1", "install-a2"}) {
        SCOPED_TRACE(prefix);
        JsonLinesAnalytics a(file);
        if (prefix[0] != '\0') {
            a.setEventIdPrefix(prefix);
        }
        a.setCollectionEnabled(true);
        for (int i = 0; i < 3; ++i) {
            a.logEvent("same");
        }
        a.flush();
    }
    std::vector<std::string> got = lines(file);
    ASSERT_EQ(got.size(), 9u);
    for (std::size_t k = 0; k < got.size(); ++k) {
        nlohmann::json entry = nlohmann::json::parse(got[k]);
        ASSERT_TRUE(entry["event_id"].is_string()) << got[k];
        std::string id = entry["event_id"].get<std::string>();
        EXPECT_TRUE(ids.insert(id).second) << id << " twice";
        EXPECT_EQ(id.substr(id.rfind('-') + 1), std::to_string(k % 3 + 1)) << id;
        if (k >= 3) {
            EXPECT_EQ(id.rfind(k < 6 ? "install-a1-" : "install-a2-", 0), 0u) << id;
        } else {
            EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}-[0-9]+"))) << id;
        }
    }
}

// A file that is not one of ours (its first line is none the game writes)
// is left byte for byte, whatever it holds, and said so once; an empty file,
// a first line cut short, or a file of ours is taken.
TEST_F(JsonLinesAnalyticsTest, OnlyAFileOfOursIsWrittenOrCutBack) {
    const std::string header = analyticsFileHeader(4);
    const std::string ours = "{\"event_id\":\"x-1\",\"time\":\"t\",\"event\":\"a\"}\n";
    struct Case {
        const char* name;
        std::string before;
        bool taken;
        std::string kept;  // what stays at the start of a file taken
    };
    const std::vector<Case> cases = {
        {"notes without a newline", "remember the milk", false, ""},
        {"notes with a torn last line", "line one\nline two", false, ""},
        {"another program's JSON lines", "{\"a\":1}\n{\"a\":", false, ""},
        {"a JSON line of ours as the second", "# log\n" + ours, false, ""},
        {"a first line that only looks like ours", "{\"pillars_analytics_queue\":1,\"generation\":0}\n",
         false, ""},
        {"binary bytes",
         std::string("\x7f"
                     "ELF\0\0\x01\n\xff",
                     9),
         false, ""},
        {"empty", "", true, ""},
        {"a first line cut short", header.substr(0, 12), true, ""},
        {"ours with a torn last line", header + ours + "{\"event_id\":", true, header + ours},
        {"ours from before first lines", "{\"time\":\"t\",\"event\":\"a\"}\n{\"ti", true,
         "{\"time\":\"t\",\"event\":\"a\"}\n"},
    };
    log::setStderrEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto file = dir / "analytics.jsonl";
        std::ofstream(file, std::ios::binary) << c.before;
        LogCapture capture;
        {
            JsonLinesAnalytics a(file);
            a.setCollectionEnabled(true);
            for (int i = 0; i < 2; ++i) {
                a.logEvent("GameFail");
                a.flush();
            }
        }
        std::string after = readAll(file);
        if (!c.taken) {
            EXPECT_EQ(after, c.before);
            ASSERT_EQ(capture.texts().size(), 1u);
            EXPECT_NE(capture.texts()[0].find("is not an analytics file of the game's"), std::string::npos)
                << capture.texts()[0];
            EXPECT_NE(capture.texts()[0].find("left as it is"), std::string::npos);
            // Nor is it sent anywhere.
            AnalyticsQueue queue(file, "id", {});
            AnalyticsQueue::Next next = queue.next();
            EXPECT_FALSE(next.batch);
            EXPECT_NE(next.error.find("is not an analytics file of the game's"), std::string::npos);
            continue;
        }
        EXPECT_TRUE(capture.texts().empty());
        ASSERT_EQ(after.rfind(c.kept, 0), 0u) << after;
        expectWholeJsonLines(after);
        if (c.kept.empty()) {
            EXPECT_EQ(after.rfind("{\"pillars_analytics_queue\":1,\"generation\":", 0), 0u) << after;
        }
        EXPECT_EQ(lines(file).size(), std::count(c.kept.begin(), c.kept.end(), '\n') -
                                          (c.kept.rfind(header, 0) == 0 && !c.kept.empty() ? 1 : 0) + 2)
            << after;
    }
    log::setStderrEnabled(true);
}

// A collector that takes nothing while the file is rotated again and again:
// each event lost with a replaced FILE.1 is counted, logged, and reported by
// an event of its own, so that the events kept and the count of those lost
// always add up to every event logged.
TEST_F(JsonLinesAnalyticsTest, EventsLostToARotationAreCountedAndReported) {
    std::filesystem::create_directories(dir);
    auto file = dir / "analytics.jsonl";
    // A collector once took the first event, and nothing since.
    test::appendToAnalyticsFile(file, "{\"event_id\":\"x-0\",\"time\":\"t\",\"event\":\"taken\"}\n");
    {
        AnalyticsQueue queue(file, "id", {1, 1024});
        AnalyticsBatch batch = *queue.next().batch;
        ASSERT_EQ(queue.commit(batch), "");
    }
    AnalyticsFileSettings settings;
    settings.maxBytes = 1500;
    log::setStderrEnabled(false);
    LogCapture capture;
    constexpr int kEvents = 120;
    {
        JsonLinesAnalytics a(file, settings);
        a.setCollectionEnabled(true);
        for (int i = 0; i < kEvents; ++i) {
            a.logEvent("event_" + std::to_string(i));
            a.flush();
        }
    }
    log::setStderrEnabled(true);
    std::uint64_t lost = 0;
    int kept = 0;
    int reports = 0;
    for (const auto& path : {std::filesystem::path(file.string() + ".1"), file}) {
        for (const std::string& line : lines(path)) {
            nlohmann::json entry = nlohmann::json::parse(line);
            ASSERT_TRUE(entry["event_id"].is_string()) << line;
            if (entry["event"] == JsonLinesAnalytics::kLostEvent) {
                lost += entry["lost"].get<std::uint64_t>();
                ++reports;
            } else if (entry["event"] != "taken") {
                ++kept;
            }
        }
    }
    int logged = 0;
    for (const std::string& text : capture.texts()) {
        logged += text.find("events that the collector had not taken") != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(reports, 0);
    // The reports of the files already gone went with them: the log has
    // each; what is on disk and what the log counts add up.
    EXPECT_GE(logged, reports);
    std::uint64_t loggedLost = 0;
    for (const std::string& text : capture.texts()) {
        if (text.find("events that the collector had not taken") != std::string::npos) {
            loggedLost += std::stoull(text.substr(std::string("analytics: ").size()));
        }
    }
    // Reports lost with a file are counted among the lines of the next.
    EXPECT_EQ(static_cast<std::uint64_t>(kept) + loggedLost,
              kEvents + static_cast<std::uint64_t>(logged - reports));
    EXPECT_GE(loggedLost, lost);
}

TEST_F(JsonLinesAnalyticsTest, DependencyCheckCompletesOnTheNextPump) {
    JsonLinesAnalytics a(dir / "a.jsonl");
    std::vector<DependencyStatus> seen;
    a.checkDependencies([&](DependencyStatus s) { seen.push_back(s); });
    EXPECT_TRUE(seen.empty()) << "never inside the call";
    a.pump();
    // Comparing the whole list also shows that the callback ran once and not twice.
    EXPECT_EQ(seen, (std::vector<DependencyStatus>{DependencyStatus::Available}));
}

// The store and the analytics follow one rule for their folders, so that
// they never end up in disagreeing places; HOME unset or relative falls
// back on the password database for both.
TEST(JsonLinesAnalyticsPathTest, LivesWhereTheStoreDoesByTheSameRule) {
    // This lookup knows no variable at all, so the folder can come from the password database
    // alone.
    const std::optional<std::filesystem::path> home =
        gameFolder(GameFolder::Data, [](std::string_view) { return std::optional<std::string>(); });
    ASSERT_TRUE(home.has_value()) << "no entry for this user in the password database";
    // Three steps up take off "pillars", "share" and ".local": /home/u/.local/share/pillars gives
    // /home/u.
    const std::filesystem::path passwordHome = home->parent_path().parent_path().parent_path();
    struct Case {
        test::Environment env;
        std::string store;
        std::string analytics;
    };
    const std::string p = passwordHome.string();
    // Each XDG variable moves its own file and leaves the other alone. A relative one counts as
    // unset, so "rel" falls back to the folder under HOME, and an empty or relative HOME falls
    // back in its turn.
    const std::vector<Case> cases{
        {{{"HOME", "/home/u"}},
         "/home/u/.local/share/pillars/prefs.sqlite3",
         "/home/u/.local/state/pillars/analytics.jsonl"},
        {{{"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}, {"HOME", "/home/u"}},
         "/d/pillars/prefs.sqlite3",
         "/s/pillars/analytics.jsonl"},
        {{{"XDG_STATE_HOME", "rel"}, {"HOME", "/home/u"}},
         "/home/u/.local/share/pillars/prefs.sqlite3",
         "/home/u/.local/state/pillars/analytics.jsonl"},
        {{}, p + "/.local/share/pillars/prefs.sqlite3", p + "/.local/state/pillars/analytics.jsonl"},
        {{{"HOME", ""}},
         p + "/.local/share/pillars/prefs.sqlite3",
         p + "/.local/state/pillars/analytics.jsonl"},
        {{{"HOME", "relative"}},
         p + "/.local/share/pillars/prefs.sqlite3",
         p + "/.local/state/pillars/analytics.jsonl"},
    };
    for (const Case& c : cases) {
        EnvironmentLookup lookup = test::lookupIn(c.env);
        EXPECT_EQ(defaultPreferencePath(lookup), std::filesystem::path(c.store)) << c.store;
        EXPECT_EQ(JsonLinesAnalytics::defaultPath(lookup), std::filesystem::path(c.analytics)) << c.analytics;
    }
}

}  // namespace
}  // namespace pillars
