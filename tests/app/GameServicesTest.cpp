#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/GameServices.h"
#include "platform/Engine.h"
#include "platform/LocalHttpServer.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/RemoteConfigClient.h"
#include "prefs/PrefKeys.h"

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
