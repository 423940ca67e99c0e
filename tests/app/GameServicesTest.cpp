#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/GameServices.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "prefs/PrefKeys.h"
#include "services/RemoteConfigClient.h"
#include "storage/PreferenceStore.h"
#include "support/AnalyticsFiles.h"
#include "support/CommandTestKit.h"
#include "support/LocalCollector.h"
#include "support/LocalHttpServer.h"
#include "support/SaveRecorder.h"

namespace pillars {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One run of the game's services on a store on disk, as a start of the game
// has them, with its remote configuration at a local server.
class GameServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setStderrEnabled(false);
        dir = fs::temp_directory_path() / ("pillars-services-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        settings.remoteConfig = server.url();
        settings.analyticsFile = dir / "analytics.jsonl";
    }
    void TearDown() override {
        fs::remove_all(dir);
        log::setStderrEnabled(true);
    }

    struct Run {
        Run(const fs::path& path, const ServiceSettings& settings)
            : store(path), services(std::make_unique<GameServices>(engine, store, settings)) {}
        ~Run() { services.reset(); }
        // A fetch as the game starts one, and the frame after its end.
        std::shared_ptr<AsyncTask> fetch() {
            auto task = services->remoteConfig().fetchAsync(0.0);
            task->wait();
            engine.step(1.0f / 60.0f);
            return task;
        }
        PreferenceStore store;
        Engine engine;
        std::unique_ptr<GameServices> services;
    };

    fs::path storePath() const { return dir / "prefs.sqlite3"; }

    test::LocalHttpServer server;
    ServiceSettings settings;
    fs::path dir;
};

TEST_F(GameServicesTest, ServerAskingToWaitIsNotAskedAgainAfterARestart) {
    server.answer([](const httplib::Request&, httplib::Response& res) {
        res.status = 429;
        res.set_header("Retry-After", "3600");
    });
    std::chrono::system_clock::time_point until;
    {
        Run first(storePath(), settings);
        EXPECT_TRUE(first.fetch()->isFaulted());
        until = first.services->remoteConfig().throttledUntil();
        ASSERT_GE(until, std::chrono::system_clock::now() + 3500s);
    }
    ASSERT_EQ(server.hits(), 1);

    server.answerJson(R"({"Store": "false"})");
    {
        Run second(storePath(), settings);
        auto task = second.fetch();
        EXPECT_TRUE(task->isFaulted());
        FetchInfo info = second.services->remoteConfig().info();
        EXPECT_EQ(info.reason, FetchFailureReason::Throttled);
        EXPECT_LE(info.throttledEnd - until, 1s) << "the end the server set, to the second";
        EXPECT_GE(info.throttledEnd - until, -1s);
    }
    EXPECT_EQ(server.hits(), 1) << "the restart did not ask again";
}

// A server's wait is its own: another server is asked all the same, and the
// first is still not asked (at any path of its origin) until its time.
TEST_F(GameServicesTest, AWaitOneServerAskedForHoldsForThatServerAlone) {
    test::LocalHttpServer other;
    other.answerJson(R"({"Store": "other"})");
    server.answer([](const httplib::Request&, httplib::Response& res) {
        res.status = 429;
        res.set_header("Retry-After", "3600");
    });
    {
        Run first(storePath(), settings);
        EXPECT_TRUE(first.fetch()->isFaulted());
    }
    ASSERT_EQ(server.hits(), 1);
    struct Case {
        std::string source;
        bool asked;
    };
    const std::vector<Case> cases = {
        {other.url(), true},
        {server.url(), false},
        {server.url("/elsewhere.json"), false},
        {other.url(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const int before = server.hits() + other.hits();
        ServiceSettings start = settings;
        start.remoteConfig = c.source;
        Run run(storePath(), start);
        auto task = run.fetch();
        EXPECT_EQ(server.hits() + other.hits() > before, c.asked);
        EXPECT_EQ(task->isCompleted(), c.asked) << task->error();
    }
    EXPECT_EQ(server.hits(), 1) << "the server that asked to wait was not asked again";
}

// A kept time from a clock set back or a hand-edited store is held to a day
// at most; one that cannot be read counts as none.
TEST_F(GameServicesTest, KeptRetryTimeIsHeldToADayAndAnUnreadableOneIgnored) {
    server.answerJson(R"({"Store": "false"})");
    auto seconds = [](std::chrono::system_clock::time_point t) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
    };
    const auto now = std::chrono::system_clock::now();
    struct Case {
        const char* name;
        std::string kept;
        bool asked;
    };
    const Case cases[] = {
        {"ten years ahead", seconds(now + 24h * 3650), false},
        {"an hour ago", seconds(now - 1h), true},
        {"not a number", "soon", true},
        {"too large to be a time", "99999999999999999999999", true},
        {"negative", "-5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            PreferenceStore store(storePath());
            store.writeText(keys::remoteConfigRetryAt.name, c.kept);
            ASSERT_TRUE(store.save());
        }
        const int hits = server.hits();
        Run run(storePath(), settings);
        auto task = run.fetch();
        EXPECT_EQ(server.hits() > hits, c.asked);
        if (!c.asked) {
            EXPECT_LE(run.services->remoteConfig().info().throttledEnd,
                      std::chrono::system_clock::now() + 24h);
        }
    }
}

// Quitting while the server holds its answer: the services go at once and
// the fetch ends given up, however long the server would have taken.
TEST_F(GameServicesTest, QuittingDoesNotWaitForAFetchTheServerHolds) {
    server.answerJson("{}");
    server.hold();
    auto run = std::make_unique<Run>(storePath(), settings);
    auto task = run->services->remoteConfig().fetchAsync(0.0);
    server.waitUntilHeld();
    run.reset();
    ASSERT_TRUE(task->isDone());
    EXPECT_EQ(task->error(), "given up as the game quits");
    server.release();
}

}  // namespace
}  // namespace pillars

namespace pillars::test {
namespace {

namespace fs = std::filesystem;

struct Event {
    std::string userId;
    int session = 0;
};

std::vector<Event> analyticsEvents(const fs::path& file) {
    std::vector<Event> out;
    std::ifstream in(file);
    const std::regex shape(R"re("user_id":"([^"]*)","session":([0-9]+))re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, shape)) {
            out.push_back({m[1].str(), std::stoi(m[2].str())});
        }
    }
    return out;
}

bool isInstallId(const std::string& id) { return std::regex_match(id, std::regex("[0-9a-f]{32}")); }

class GameServicesLaunchTest : public CommandTest {};

// Each launch of the game is one more session of the installation, and the
// installation goes by one id of its own from its first launch on.
TEST_F(GameServicesLaunchTest, EachLaunchCountsOneMoreSessionUnderTheInstallationsOwnId) {
    const fs::path analytics = dir_ / "analytics.jsonl";
    for (int launch = 1; launch <= 3; ++launch) {
        Outcome o =
            run({"sim", "--seconds", "1", "--prefs", store_.string(), "--analytics", analytics.string()});
        ASSERT_EQ(o.code, 0) << o.err;
    }
    std::vector<Event> events = analyticsEvents(analytics);
    ASSERT_GE(events.size(), 3u);
    std::set<int> sessions;
    for (const Event& e : events) {
        EXPECT_EQ(e.userId, events.front().userId);
        sessions.insert(e.session);
    }
    EXPECT_TRUE(isInstallId(events.front().userId)) << events.front().userId;
    EXPECT_EQ(sessions, (std::set<int>{1, 2, 3}));
}

// The simulator repeats a session from its seed, but never the install id:
// a store it makes first may become a player's own, and two players with
// the same seed (every default `sim`) must not share one id.
TEST_F(GameServicesLaunchTest, TheSimulatorDrawsTheInstallIdFromTheSystemNotFromItsSeed) {
    std::vector<std::string> ids;
    for (const char* name : {"one", "two"}) {
        const fs::path analytics = dir_ / (std::string(name) + ".jsonl");
        const fs::path store = dir_ / (std::string(name) + ".sqlite3");
        Outcome o = run({"sim", "--seconds", "1", "--seed", "1", "--prefs", store.string(), "--analytics",
                         analytics.string()});
        ASSERT_EQ(o.code, 0) << o.err;
        std::vector<Event> events = analyticsEvents(analytics);
        ASSERT_FALSE(events.empty());
        EXPECT_TRUE(isInstallId(events.front().userId)) << events.front().userId;
        ids.push_back(events.front().userId);
    }
    EXPECT_NE(ids[0], ids[1]) << "two fresh stores of one seed got one install id";
}

// Outside the simulator the id is drawn afresh for each installation; a store
// that holds one keeps it, and one whose id was damaged draws a new one. The
// launch is counted at once, before anything else is saved.
TEST_F(GameServicesLaunchTest, InstallIdIsDrawnOncePerStoreAndTheLaunchSavedAtOnce) {
    log::setStderrEnabled(false);
    auto launch = [this](PreferenceStore& store) {
        Engine engine;
        ServiceSettings settings;
        settings.analyticsFile = dir_ / "analytics.jsonl";
        settings.remoteConfig = "file://" + (dir_ / "none.json").string();
        GameServices services(engine, store, settings);
    };
    PreferenceStore first = PreferenceStore::openInMemory();
    PreferenceStore second = PreferenceStore::openInMemory();
    {
        SaveRecorder saves(first);
        launch(first);
        EXPECT_TRUE(saves.has("SessionCount=1"));
        EXPECT_TRUE(saves.has("InstallID=" + first.readText("InstallID")));
    }
    launch(second);
    std::string id = first.readText("InstallID");
    EXPECT_TRUE(isInstallId(id)) << id;
    EXPECT_TRUE(isInstallId(second.readText("InstallID")));
    EXPECT_NE(id, second.readText("InstallID"));

    launch(first);
    EXPECT_EQ(first.readText("InstallID"), id);
    EXPECT_EQ(first.readInt("SessionCount"), 2);

    for (const char* damaged : {"", "User", "0123456789ABCDEF0123456789ABCDEF", "\x1b[2J"}) {
        first.writeText("InstallID", damaged);
        launch(first);
        EXPECT_TRUE(isInstallId(first.readText("InstallID"))) << damaged;
    }
    first.writeInt("SessionCount", -5);
    launch(first);
    EXPECT_EQ(first.readInt("SessionCount"), 1) << "a count gone below one starts again";
    log::setStderrEnabled(true);
}

class CollectorLaunchTest : public CommandTest {
protected:
    fs::path analytics() const { return dir_ / "analytics.jsonl"; }
    std::vector<std::string> sim(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"sim",
                                         "--seconds",
                                         "1",
                                         "--prefs",
                                         store_.string(),
                                         "--analytics",
                                         analytics().string(),
                                         "--remote-config",
                                         "file://" + (dir_ / "remote.json").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    std::string written() const { return test::analyticsEventsIn(analytics()); }
    static std::string sent(const LocalCollector& collector) {
        std::string all;
        for (const auto& [id, lines] : collector.accepted()) {
            all += lines;
        }
        return all;
    }
    void publish(const std::string& collectorUrl) const {
        std::ofstream(dir_ / "remote.json") << "{\"AnalyticsURL\": \"" << collectorUrl << "\"}";
    }
};

// Without a collector the events stay on this machine, and no queue is
// kept; named on the command line or in the environment, every event the
// file holds goes, those of earlier launches too, each once.
TEST_F(CollectorLaunchTest, EventsAreSentOnlyWhereACollectorIsNamed) {
    LocalCollector collector;
    publish("");
    {
        EnvironmentOverride none("PILLARS_ANALYTICS_URL", nullptr);
        Outcome o = run(sim({}));
        ASSERT_EQ(o.code, 0) << o.err;
    }
    ASSERT_FALSE(written().empty());
    EXPECT_TRUE(collector.posts().empty());
    EXPECT_FALSE(fs::exists(dir_ / "analytics.jsonl.sent"));
    EXPECT_FALSE(fs::exists(dir_ / "analytics.jsonl.batch"));

    Outcome named = run(sim({"--analytics-url", collector.url()}));
    ASSERT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(sent(collector), written());
    ASSERT_FALSE(collector.posts().empty());
    EXPECT_TRUE(std::regex_match(collector.posts()[0].batchId, std::regex("[0-9a-f]{32}-[0-9a-f]{16}-1")))
        << collector.posts()[0].batchId;

    EnvironmentOverride env("PILLARS_ANALYTICS_URL", collector.url().c_str());
    Outcome fromEnvironment = run(sim({}));
    ASSERT_EQ(fromEnvironment.code, 0) << fromEnvironment.err;
    EXPECT_EQ(sent(collector), written());
}

TEST_F(CollectorLaunchTest, TheRemoteConfigurationCanNameTheCollector) {
    EnvironmentOverride none("PILLARS_ANALYTICS_URL", nullptr);
    LocalCollector collector;
    publish("http://collector.example.com/ingest");
    Outcome refused = run(sim({}));
    ASSERT_EQ(refused.code, 0) << refused.err;
    EXPECT_NE(
        refused.out.find("remote config: the analytics collector at \"http://collector.example.com/ingest\" "
                         "would get the events in the clear"),
        std::string::npos)
        << refused.out;

    publish(collector.url());
    Outcome named = run(sim({}));
    ASSERT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(sent(collector), written());
}

TEST_F(CollectorLaunchTest, AnAddressThatWouldSendInTheClearStopsTheCommand) {
    struct Case {
        std::vector<std::string> option;
        const char* environment;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--analytics-url", "http://collector.example.com/ingest"},
         nullptr,
         "would get the events in the clear"},
        {{"--analytics-url", "ftp://collector.example.com/"}, nullptr, "must be an https:// address"},
        {{"--analytics-url", ""}, nullptr, "--analytics-url needs an address"},
        {{}, "http://192.168.1.9/ingest", "would get the events in the clear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EnvironmentOverride env("PILLARS_ANALYTICS_URL", c.environment);
        Outcome o = run(sim(c.option));
        EXPECT_EQ(o.code, 2);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(analytics()));
    }
}

}  // namespace
}  // namespace pillars::test
