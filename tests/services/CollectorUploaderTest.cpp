#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Log.h"
#include "services/CollectorUploader.h"
#include "services/JsonLinesAnalytics.h"
#include "support/AnalyticsFiles.h"
#include "support/LocalCollector.h"
#include "support/QuickCollectorSettings.h"

namespace pillars {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Long enough for anything on a loaded machine; a pass never waits it out.
constexpr auto kPatience = 20s;

// Looks for a part of a line, so tests can leave out the address or other details that change from
// run to run.
bool mentions(const LogCapture& logged, const std::string& text) {
    for (const std::string& line : logged.texts()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class CollectorUploaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Several tests cause failures that get logged; TearDown turns stderr on again, as the
        // switch is not tied to one test.
        log::setStderrEnabled(false);
        dir = fs::temp_directory_path() / ("pillars-collector-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "analytics.jsonl";
    }
    void TearDown() override {
        fs::remove_all(dir);
        log::setStderrEnabled(true);
    }

    static CollectorSettings quick(const std::string& url) { return test::quickCollectorSettings(url); }
    // Events `from` to `from + count - 1`, appended in one write as the
    // writer appends them.
    void appendEvents(int from, int count) const {
        std::string text;
        for (int i = from; i < from + count; ++i) {
            text += "{\"event\":\"e" + std::to_string(i) + "\"}\n";
        }
        test::appendToAnalyticsFile(file, text);
    }
    // Every event on disk, the rotated file's first.
    std::string eventsOnDisk() const {
        std::string all;
        for (const fs::path& path : {fs::path(file.string() + ".1"), file}) {
            all += test::analyticsEventsIn(path);
        }
        return all;
    }
    static std::string joined(const std::vector<std::pair<std::string, std::string>>& batches) {
        std::string all;
        for (const auto& [id, lines] : batches) {
            all += lines;
        }
        return all;
    }

    fs::path dir;
    fs::path file;
};

TEST_F(CollectorUploaderTest, BatchesAreGzippedJsonLinesWithTheirIdsInOrder) {
    test::LocalCollector collector;
    CollectorSettings settings = quick(collector.url());
    settings.batches.maxLines = 3;
    appendEvents(0, 7);
    CollectorUploader uploader(file, settings);
    ASSERT_TRUE(uploader.waitUntilSent(kPatience));

    std::vector<test::LocalCollector::Post> posts = collector.posts();
    ASSERT_EQ(posts.size(), 3u);
    const std::vector<std::pair<std::string, int>> expected = {
        {"install-1", 3}, {"install-2", 3}, {"install-3", 1}};
    for (std::size_t i = 0; i < posts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(posts[i].contentEncoding, "gzip");
        EXPECT_EQ(posts[i].contentType, "application/x-ndjson");
        EXPECT_EQ(test::plainBatchId(posts[i].batchId), expected[i].first);
        EXPECT_EQ(posts[i].batchLines, std::to_string(expected[i].second));
    }
    EXPECT_EQ(joined(collector.accepted()), eventsOnDisk());
    // All taken: nothing is kept to send again, and the cursor is at the end.
    EXPECT_FALSE(fs::exists(dir / "analytics.jsonl.batch"));
    ASSERT_TRUE(fs::exists(dir / "analytics.jsonl.sent"));

    // Later events go in a batch numbered on from the last.
    appendEvents(7, 2);
    uploader.notify();
    ASSERT_TRUE(uploader.waitUntilSent(kPatience));
    posts = collector.posts();
    ASSERT_EQ(posts.size(), 4u);
    EXPECT_EQ(test::plainBatchId(posts[3].batchId), "install-4");
    EXPECT_EQ(posts[3].lines, "{\"event\":\"e7\"}\n{\"event\":\"e8\"}\n");
}

// What each answer does to the batch it answers (four events, in batches of
// two): tried again under the same id; halved under new ids until one event
// is refused alone (only that one is dropped, logged); or, for an address
// that refuses everything, kept whole behind the longest wait.
TEST_F(CollectorUploaderTest, EachAnswerRetriesHalvesOrWaitsWithoutLosingEvents) {
    struct Case {
        std::vector<test::LocalCollector::Answer> answers;
        std::vector<std::string> ids;
        std::vector<int> taken;  // the events the collector keeps
        int waits;
        // Every wait the longest (the cap, 8 ms), not one drawn from the backoff.
        bool longest;
        const char* logged;
    };
    const std::vector<int> all = {0, 1, 2, 3};
    const std::vector<Case> cases = {
        {{{500, ""}}, {"install-1", "install-1", "install-2"}, all, 1, false, "answered HTTP 500"},
        {{{502, ""}}, {"install-1", "install-1", "install-2"}, all, 1, false, "answered HTTP 502"},
        {{{503, ""}}, {"install-1", "install-1", "install-2"}, all, 1, false, "answered HTTP 503"},
        {{{408, ""}}, {"install-1", "install-1", "install-2"}, all, 1, false, "answered HTTP 408"},
        {{{429, ""}}, {"install-1", "install-1", "install-2"}, all, 1, false, "answered HTTP 429"},
        {{{301, ""}}, {"install-1", "install-1", "install-2"}, all, 1, false, "answered HTTP 301"},
        // Wrong address or access: nothing dropped, the longest wait.
        {{{404, ""}},
         {"install-1", "install-1", "install-2"},
         all,
         1,
         true,
         "refuses every batch (HTTP 404)"},
        {{{401, ""}},
         {"install-1", "install-1", "install-2"},
         all,
         1,
         true,
         "refuses every batch (HTTP 401)"},
        {{{403, ""}, {404, ""}},
         {"install-1", "install-1", "install-1", "install-2"},
         all,
         2,
         true,
         "refuses every batch (HTTP 403)"},
        // Too large: halved, and the batches after it no larger; one event
        // too large on its own is the only one dropped.
        {{{413, ""}},
         {"install-1", "install-2", "install-3", "install-4", "install-5"},
         all,
         0,
         false,
         nullptr},
        {{{413, ""}, {413, ""}},
         {"install-1", "install-2", "install-3", "install-4", "install-5"},
         {1, 2, 3},
         0,
         false,
         "(HTTP 413) of one event on its own; it is dropped"},
        // Content refused: halved down to the one event refused alone.
        {{{400, ""}, {400, ""}},
         {"install-1", "install-2", "install-3", "install-4"},
         {1, 2, 3},
         0,
         false,
         "(HTTP 400) of one event on its own; it is dropped"},
        {{{422, ""}, {200, ""}, {422, ""}},
         {"install-1", "install-2", "install-3", "install-4"},
         {0, 2, 3},
         0,
         false,
         "(HTTP 422) of one event on its own; it is dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.front().status);
        SCOPED_TRACE(c.answers.size());
        fs::remove_all(dir);
        fs::create_directories(dir);
        test::LocalCollector collector;
        collector.script(c.answers);
        CollectorSettings settings = quick(collector.url());
        settings.batches.maxLines = 2;
        appendEvents(0, 4);
        LogCapture logged;
        CollectorUploader uploader(file, settings);
        ASSERT_TRUE(uploader.waitUntilSent(kPatience));
        std::vector<test::LocalCollector::Post> posts = collector.posts();
        std::vector<std::string> ids;
        std::map<std::string, std::string> linesOf;
        for (const auto& post : posts) {
            ids.push_back(test::plainBatchId(post.batchId));
            // An id always stands for the same lines.
            auto [it, fresh] = linesOf.emplace(post.batchId, post.lines);
            EXPECT_TRUE(fresh || it->second == post.lines) << post.batchId;
        }
        EXPECT_EQ(ids, c.ids);
        std::string taken;
        for (int event : c.taken) {
            taken += "{\"event\":\"e" + std::to_string(event) + "\"}\n";
        }
        EXPECT_EQ(joined(collector.accepted()), taken);
        std::vector<std::chrono::milliseconds> waits = uploader.retryWaits();
        EXPECT_EQ(waits.size(), static_cast<std::size_t>(c.waits));
        for (std::chrono::milliseconds wait : waits) {
            EXPECT_EQ(wait == 8ms, c.longest) << wait.count();
        }
        if (c.logged != nullptr) {
            EXPECT_TRUE(mentions(logged, c.logged)) << c.logged;
        }
        EXPECT_FALSE(mentions(logged, "dropped") && c.taken == all);
    }
}

// What a 413 taught holds after a restart too: the next start sends no
// batch larger, instead of being refused again.
TEST_F(CollectorUploaderTest, ABatchTooLargeBoundsTheBatchesOfTheNextStartToo) {
    test::LocalCollector collector;
    collector.script({{413, ""}});
    CollectorSettings settings = quick(collector.url());
    settings.batches.maxLines = 4;
    appendEvents(0, 4);
    {
        CollectorUploader first(file, settings);
        ASSERT_TRUE(first.waitUntilSent(kPatience));
    }
    const std::size_t before = collector.posts().size();
    appendEvents(4, 6);
    CollectorUploader second(file, settings);
    ASSERT_TRUE(second.waitUntilSent(kPatience));
    std::vector<test::LocalCollector::Post> posts = collector.posts();
    ASSERT_EQ(posts.size(), before + 3);
    for (std::size_t i = before; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].answered, 200);
        EXPECT_EQ(posts[i].batchLines, "2");
    }
    EXPECT_EQ(joined(collector.accepted()), eventsOnDisk());
}

// Any 2xx is taken, whatever the collector says with it: a long body is read
// only as far as the bound and the batch is never sent again.
TEST_F(CollectorUploaderTest, ALongAnswerToATakenBatchStillMovesOn) {
    struct Case {
        int status;
        std::size_t bodyBytes;
    };
    const std::vector<Case> cases = {{200, 4097}, {200, 1 << 20}, {201, 100000}, {204, 0}, {202, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " with " + std::to_string(c.bodyBytes) + " bytes");
        fs::remove_all(dir);
        fs::create_directories(dir);
        test::LocalCollector collector;
        collector.script(
            {{c.status, "", std::string(c.bodyBytes, 'x')}, {c.status, "", std::string(c.bodyBytes, 'y')}});
        CollectorSettings settings = quick(collector.url());
        settings.batches.maxLines = 2;
        appendEvents(0, 4);
        CollectorUploader uploader(file, settings);
        ASSERT_TRUE(uploader.waitUntilSent(kPatience));
        std::vector<std::string> ids;
        for (const auto& post : collector.posts()) {
            ids.push_back(test::plainBatchId(post.batchId));
        }
        EXPECT_EQ(ids, (std::vector<std::string>{"install-1", "install-2"}));
        EXPECT_TRUE(uploader.retryWaits().empty());
        EXPECT_EQ(joined(collector.accepted()), eventsOnDisk());
    }
}

TEST_F(CollectorUploaderTest, WaitsGrowWithEachFailureInARowAndStayWithinTheirBounds) {
    test::LocalCollector collector;
    // Six failures in a row, then acceptance: six waits and seven posts, all for the one event.
    std::vector<test::LocalCollector::Answer> failures(6, {503, ""});
    collector.script(failures);
    CollectorSettings settings = quick(collector.url());
    settings.backoff.first = 2ms;
    settings.backoff.cap = 16ms;
    appendEvents(0, 1);
    CollectorUploader uploader(file, settings);
    ASSERT_TRUE(uploader.waitUntilSent(kPatience));
    std::vector<std::chrono::milliseconds> waits = uploader.retryWaits();
    ASSERT_EQ(waits.size(), 6u);
    // The ceiling starts at backoff.first and doubles until it meets the cap: 2, 4, 8, 16, and
    // then 16 for each later failure.
    const std::vector<int> ceilings = {2, 4, 8, 16, 16, 16};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE(i);
        // A wait may fall anywhere from half its ceiling up to the ceiling, so the third one must
        // lie between 4 and 8 ms.
        EXPECT_GE(waits[i].count(), ceilings[i] / 2);
        EXPECT_LE(waits[i].count(), ceilings[i]);
    }
    EXPECT_EQ(collector.posts().size(), 7u);
    EXPECT_EQ(joined(collector.accepted()), eventsOnDisk());
}

TEST_F(CollectorUploaderTest, RetryAfterLengthensTheWaitUpToTheCap) {
    test::LocalCollector collector;
    collector.script({{429, "120"}});
    appendEvents(0, 1);
    CollectorUploader uploader(file, quick(collector.url()));
    ASSERT_TRUE(uploader.waitUntilSent(kPatience));
    // The collector asks for 120 seconds, but the wait must stop at the cap, which the quick
    // settings are expected to put at 8 ms. A change of that cap has to be made here too.
    EXPECT_EQ(uploader.retryWaits(), (std::vector<std::chrono::milliseconds>{8ms}));
}

// A collector that cannot be reached keeps the batch on disk, and the next
// start sends it under the same id.
TEST_F(CollectorUploaderTest, ARefusedConnectionKeepsTheBatchForTheNextStart) {
    appendEvents(0, 3);
    {
        CollectorSettings settings = quick(test::refusingUrl());
        settings.quitWait = 0ms;
        LogCapture logged;
        CollectorUploader uploader(file, settings);
        ASSERT_TRUE(uploader.waitUntilRounds(2, kPatience));
        uploader.shutdown();
        EXPECT_GE(uploader.retryWaits().size(), 2u);
        EXPECT_TRUE(mentions(logged, "analytics: cannot reach the collector at "));
        ASSERT_TRUE(fs::exists(dir / "analytics.jsonl.batch"));
        EXPECT_FALSE(fs::exists(dir / "analytics.jsonl.sent"));
    }
    test::LocalCollector collector;
    CollectorUploader uploader(file, quick(collector.url()));
    ASSERT_TRUE(uploader.waitUntilSent(kPatience));
    ASSERT_EQ(collector.posts().size(), 1u);
    EXPECT_EQ(test::plainBatchId(collector.posts()[0].batchId), "install-1");
    EXPECT_EQ(joined(collector.accepted()), eventsOnDisk());
}

// Quitting gives a hanging collector only quitWait; what it did not answer
// goes again, under its id, at the next start.
TEST_F(CollectorUploaderTest, AHangingCollectorDoesNotHoldUpQuitting) {
    test::LocalCollector collector;
    collector.hold();
    appendEvents(0, 2);
    {
        CollectorSettings settings = quick(collector.url());
        settings.quitWait = 50ms;
        CollectorUploader uploader(file, settings);
        // Quitting must find the request already on its way. Without this wait, shutdown could
        // come before a batch was even written, and the check for the batch file would fail.
        collector.waitUntilHeld();
        uploader.shutdown();
        EXPECT_TRUE(fs::exists(dir / "analytics.jsonl.batch"));
    }
    // The held request reaches the collector after its sender gave up.
    collector.release();
    // The late request has to be recorded before the new uploader posts, so that posts[0] is the
    // old sender's and posts[1] the repeat.
    collector.waitForPosts(1);
    CollectorUploader uploader(file, quick(collector.url()));
    ASSERT_TRUE(uploader.waitUntilSent(kPatience));
    std::vector<test::LocalCollector::Post> posts = collector.posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].batchId, posts[1].batchId);
    EXPECT_EQ(posts[0].lines, posts[1].lines);
    // The collector saw the same batch twice but accepted it once, which works only because the
    // repeat kept its id.
    EXPECT_EQ(joined(collector.accepted()), eventsOnDisk());
}

// The same event is offered first to a collector with a self-signed certificate, where it must
// stay on disk, and then to one whose certificate comes from an authority the uploader was told to
// trust, where it must arrive.
TEST_F(CollectorUploaderTest, PeersAreVerified) {
    appendEvents(0, 1);
    {
        test::LocalCollector selfSigned(test::LocalHttpServer::Scheme::HttpsSelfSigned);
        CollectorSettings settings = quick(selfSigned.url());
        settings.quitWait = 0ms;
        LogCapture logged;
        CollectorUploader uploader(file, settings);
        ASSERT_TRUE(uploader.waitUntilRounds(1, kPatience));
        uploader.shutdown();
        EXPECT_GE(uploader.retryWaits().size(), 1u);
        // The connection has to fail before any event is sent, so this collector must not see even
        // a rejected post.
        EXPECT_TRUE(selfSigned.posts().empty());
        EXPECT_TRUE(mentions(logged, "certificate could not be verified"));
    }
    test::TestCertificateAuthority authority;
    test::LocalCollector trusted(authority, 2);
    fs::path ca = dir / "ca.pem";
    std::ofstream(ca) << authority.certificatePem();
    CollectorSettings settings = quick(trusted.url());
    // The authority is made for this test, so its certificate has to be handed to the uploader in
    // a file.
    settings.limits.trustedCaFile = ca.string();
    CollectorUploader uploader(file, settings);
    ASSERT_TRUE(uploader.waitUntilSent(kPatience));
    EXPECT_EQ(joined(trusted.accepted()), eventsOnDisk());
}

// Two copies of the game on one analytics file: one sends, the other
// leaves the file to it until it has quit, so no batch number is used twice.
TEST_F(CollectorUploaderTest, ASecondCopyLeavesTheSendingToTheFirst) {
    test::LocalCollector collector;
    appendEvents(0, 3);
    // Held by pointer so that the test can end this uploader with reset() while the second one is
    // still running.
    auto first = std::make_unique<CollectorUploader>(file, quick(collector.url()));
    ASSERT_TRUE(first->waitUntilSent(kPatience));
    LogCapture logged;
    CollectorUploader second(file, quick(collector.url()));
    // A round counts as finished even when the file belongs to another sender. Being shut out is
    // no failed send, so there is neither a post nor a retry wait.
    ASSERT_TRUE(second.waitUntilRounds(1, kPatience));
    EXPECT_TRUE(mentions(logged, "analytics: another copy of the game is sending " + file.string()));
    EXPECT_EQ(collector.posts().size(), 1u);
    EXPECT_TRUE(second.retryWaits().empty());
    appendEvents(3, 2);
    ASSERT_TRUE(first->waitUntilSent(kPatience));
    // Ending the first uploader gives the file up. The running second one must then take over,
    // without a restart, and number its batch on from the first one's.
    first.reset();
    appendEvents(5, 2);
    ASSERT_TRUE(second.waitUntilSent(kPatience));
    std::map<std::string, std::string> byId;
    for (const test::LocalCollector::Post& post : collector.posts()) {
        // emplace leaves an existing entry alone and reports it through fresh. Any repeated id
        // fails here, even with equal lines, since nothing in this test calls for a resend.
        auto [it, fresh] = byId.emplace(post.batchId, post.lines);
        EXPECT_TRUE(fresh) << post.batchId << " was sent twice";
    }
    EXPECT_EQ(joined(collector.accepted()), eventsOnDisk());
}

// The writer rotates its file while the sender follows it, and every event
// reaches the collector once, in order.
TEST_F(CollectorUploaderTest, FollowsTheFileAcrossItsRotation) {
    test::LocalCollector collector;
    AnalyticsFileSettings small;
    // A few events fill this file, so the twelve logged below force it to rotate while the
    // uploader is reading.
    small.maxBytes = 400;
    JsonLinesAnalytics analytics(file, small);
    analytics.setCollectionEnabled(true);
    CollectorSettings settings = quick(collector.url());
    settings.batches.maxLines = 2;
    CollectorUploader uploader(file, settings);
    analytics.setWrittenListener([&uploader] { uploader.notify(); });
    for (int i = 0; i < 12; ++i) {
        analytics.logEvent("event" + std::to_string(i));
        analytics.flush();
        // Each event is written and sent before the next is logged, so the sender is at most one
        // event behind whenever the file rotates.
        ASSERT_TRUE(uploader.waitUntilSent(kPatience));
    }
    // The listener refers to the uploader, which is destroyed before analytics because it was
    // declared later, so it is taken off while both still exist.
    analytics.setWrittenListener(nullptr);
    // Twelve lines of about 90 bytes are three rotations at least.
    ASSERT_TRUE(fs::exists(file.string() + ".1"));
    // The oldest event has been rotated off the disk, so eventsOnDisk() cannot serve as the
    // expected text here; the events are checked by name instead.
    EXPECT_EQ(eventsOnDisk().find("\"event\":\"event0\""), std::string::npos);
    std::string sent = joined(collector.accepted());
    for (int i = 0; i < 12; ++i) {
        // The closing quote belongs to the name: without it, a search for event1 would also match
        // event10 and event11.
        std::string name = "\"event\":\"event" + std::to_string(i) + "\"";
        EXPECT_NE(sent.find(name), std::string::npos) << name;
        if (i > 0) {
            EXPECT_LT(sent.find("\"event\":\"event" + std::to_string(i - 1) + "\""), sent.find(name));
        }
    }
    std::size_t lines = 0;
    for (char c : sent) {
        lines += c == '\n' ? 1 : 0;
    }
    // Every name was found, in order; exactly twelve lines in all then rules out that one of them
    // came twice.
    EXPECT_EQ(lines, 12u);
}

// The sender killed at every step of its sending (writing the batch,
// posting it, the answer, moving the cursor, removing the batch), then
// started again: the collector, keeping each batch id once, has every event
// written exactly once. The child is support/programs/CollectorChild.
TEST_F(CollectorUploaderTest, AKillAtAnyStepLosesNothingAndSendsNothingTwice) {
    // 9 events in batches of 2 are 5 batches of 5 steps each.
    constexpr int kSteps = 25;
    // Goes one past the last step: that run must end by itself, which shows that kSteps really
    // covers every step. If the child's events or batch size change, kSteps must change too.
    for (int killAt = 1; killAt <= kSteps + 1; ++killAt) {
        SCOPED_TRACE("killed at step " + std::to_string(killAt));
        fs::remove_all(dir);
        fs::create_directories(dir);
        test::LocalCollector collector;
        // Returns the raw wait status. When the child cannot be started it stays -1, which counts
        // neither as a normal exit nor as a SIGKILL, so the assertions below fail.
        auto runChild = [&](int killStep, int firstEvent) {
            std::vector<std::string> args = {PILLARS_COLLECTOR_CHILD, file.string(), collector.url(),
                                             std::to_string(killStep), std::to_string(firstEvent)};
            std::vector<char*> argv;
            for (std::string& arg : args) {
                // argv points into the strings of args, so args must not change before the child
                // is started.
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            pid_t child = 0;
            int status = -1;
            if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
                ::waitpid(child, &status, 0);
            }
            return status;
        };
        int first = runChild(killAt, 0);
        if (killAt <= kSteps) {
            ASSERT_TRUE(WIFSIGNALED(first) && WTERMSIG(first) == SIGKILL);
        } else {
            ASSERT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0);
        }
        // Kill step 0 lets this run finish. Its events are numbered from 100, which keeps them
        // apart from those of the first run in the comparison with the disk.
        int second = runChild(0, 100);
        ASSERT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 0);

        // A resent batch is the same batch: same id, same events.
        std::map<std::string, std::string> byId;
        for (const test::LocalCollector::Post& post : collector.posts()) {
            auto [it, fresh] = byId.emplace(post.batchId, post.lines);
            // Unlike in the test with two copies, an id may come twice here: a sender killed after
            // posting but before moving the cursor has to post again. Only different lines under
            // one id are wrong.
            EXPECT_TRUE(fresh || it->second == post.lines) << post.batchId;
        }
        EXPECT_EQ(joined(collector.accepted()), eventsOnDisk());
    }
}

TEST(CollectorUrlTest, HttpsAnywherePlainHttpOnlyToThisMachine) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // Plain http is for loopback only, which is every IPv4 address beginning with 127. The refused
    // cases sit close to that rule: a first number of 128, a private network address, and a host
    // name that merely begins like a loopback address.
    const std::vector<Case> cases = {
        {"https://collector.example.com/ingest", true},
        {"https://collector.example.com:8443/v1/events?source=pillars", true},
        {"http://127.0.0.1:8080/ingest", true},
        {"http://127.3.4.5/ingest", true},
        {"http://localhost:9000/", true},
        {"http://[::1]:9000/ingest", true},
        {"http://collector.example.com/ingest", false},
        {"http://127.0.0.1.example.com/ingest", false},
        {"http://10.0.0.1/ingest", false},
        {"http://128.0.0.1/ingest", false},
        {"ftp://collector.example.com/ingest", false},
        {"file:///tmp/events", false},
        {"collector.example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // An empty optional means that the URL is allowed; otherwise it holds the reason for the
        // refusal.
        std::optional<std::string> why = checkCollectorUrl(c.url);
        EXPECT_EQ(!why.has_value(), c.allowed) << why.value_or("");
    }
    EXPECT_NE(checkCollectorUrl("http://collector.example.com/ingest").value_or("").find("in the clear"),
              std::string::npos);
}

}  // namespace
}  // namespace pillars
