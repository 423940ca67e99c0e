#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "LocalHttpServer.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/RemoteConfigClient.h"

namespace pillars::test {
namespace {

class RemoteConfigClientTest : public ::testing::Test {
protected:
    void SetUp() override { log::setStderrEnabled(false); }
    void TearDown() override { log::setStderrEnabled(true); }

    // Fetches once and waits for the end.
    std::shared_ptr<AsyncTask> fetch(RemoteConfigClient& client) {
        auto task = client.fetchAsync(0.0);
        task->wait();
        return task;
    }

    LocalHttpServer server;
    LogCapture logs;
};

TEST_F(RemoteConfigClientTest, FetchedValuesCountOnlyOnceActivated) {
    server.answerJson(R"({"Store": "false", "APPID": "app-7"})");
    RemoteConfigClient client(server.url(), nullptr);
    client.setDefaults({{"Store", "true"}, {"GameFail", "true"}});
    auto task = fetch(client);
    EXPECT_TRUE(task->isCompleted());
    EXPECT_EQ(client.info().status, LastFetchStatus::Success);
    EXPECT_EQ(client.getValue("Store"), "true") << "not yet activated";
    EXPECT_TRUE(client.activate());
    EXPECT_EQ(client.getValue("Store"), "false");
    EXPECT_EQ(client.getValue("APPID"), "app-7");
    EXPECT_EQ(client.getValue("GameFail"), "true") << "the default where the document says nothing";
    EXPECT_EQ(client.getValue("orvo"), "");
    EXPECT_FALSE(client.activate()) << "nothing new";
}

TEST_F(RemoteConfigClientTest, RefusedDocumentsFailWithReasonErrorAndSayWhy) {
    struct Case {
        const char* name;
        std::function<void(const httplib::Request&, httplib::Response&)> answer;
        const char* why;
    };
    const Case cases[] = {
        {"malformed", [](auto&, auto& res) { res.set_content("{\"Store\": ", "application/json"); },
         "not valid JSON"},
        {"array", [](auto&, auto& res) { res.set_content("[1, 2]", "application/json"); },
         "not a JSON object"},
        {"number", [](auto&, auto& res) { res.set_content(R"({"Store": 1})", "application/json"); },
         "\"Store\" is not a text"},
        {"oversized",
         [](auto&, auto& res) { res.set_content(std::string(70 * 1024, ' ') + "{}", "text/plain"); },
         "larger than 64 KiB"},
        {"server error", [](auto&, auto& res) { res.status = 500; }, "HTTP 500"},
        {"503 without Retry-After", [](auto&, auto& res) { res.status = 503; }, "HTTP 503"},
    };
    for (const Case& c : cases) {
        logs.clear();
        server.answer(c.answer);
        RemoteConfigClient client(server.url(), nullptr);
        auto task = fetch(client);
        EXPECT_TRUE(task->isFaulted()) << c.name;
        EXPECT_EQ(client.info().status, LastFetchStatus::Failure) << c.name;
        EXPECT_EQ(client.info().reason, FetchFailureReason::Error) << c.name;
        EXPECT_FALSE(client.activate()) << c.name;
        ASSERT_EQ(logs.texts().size(), 1u) << c.name;
        EXPECT_NE(logs.texts()[0].find(c.why), std::string::npos) << c.name << ": " << logs.texts()[0];
    }
}

TEST_F(RemoteConfigClientTest, RetryAfterThrottlesUntilThatTimeWithoutAskingAgain) {
    server.answer([](auto&, httplib::Response& res) {
        res.status = 429;
        res.set_header("Retry-After", "120");
    });
    RemoteConfigClient client(server.url(), nullptr);
    auto before = std::chrono::system_clock::now();
    fetch(client);
    FetchInfo info = client.info();
    EXPECT_EQ(info.status, LastFetchStatus::Failure);
    EXPECT_EQ(info.reason, FetchFailureReason::Throttled);
    auto wait = std::chrono::duration_cast<std::chrono::seconds>(info.throttledEnd - before).count();
    EXPECT_GE(wait, 119);
    EXPECT_LE(wait, 121);
    auto again = fetch(client);
    EXPECT_TRUE(again->isFaulted());
    EXPECT_EQ(server.hits(), 1) << "the server is not asked again while it throttles";
}

TEST_F(RemoteConfigClientTest, UnreachableOrForbiddenSourcesAreErrors) {
    std::string refused = "http://127.0.0.1:1/config";
    std::string missingFile = "file:///nonexistent/pillars/remote-config.json";
    std::string otherScheme = "ftp://127.0.0.1/config";
    for (const std::string& source : {refused, missingFile, otherScheme, server.url("/elsewhere")}) {
        RemoteConfigClient client(source, nullptr);
        auto task = fetch(client);
        EXPECT_TRUE(task->isFaulted()) << source;
        EXPECT_EQ(client.info().reason, FetchFailureReason::Error) << source;
    }
}

TEST_F(RemoteConfigClientTest, SlowServerNeverHoldsUpTheCaller) {
    server.answer([](auto&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        res.set_content(R"({"Store": "true"})", "application/json");
    });
    RemoteConfigClient client(server.url(), nullptr);
    auto task = client.fetchAsync(0.0);
    // Sixty frames' worth of main-thread work while the fetch is out.
    int frames = 0;
    for (; frames < 60 && !task->isDone(); ++frames) {
        client.pump();
        EXPECT_EQ(client.getValue("Store"), "");
    }
    EXPECT_EQ(frames, 60);
    task->wait();
    EXPECT_TRUE(task->isCompleted());
}

TEST_F(RemoteConfigClientTest, ContinuationsRunOnTheWorkerOrOnTheMainThreadAsAsked) {
    server.answerJson("{}");
    RemoteConfigClient client(server.url(), nullptr);
    std::thread::id main = std::this_thread::get_id();
    std::atomic<bool> plainOnWorker{false};
    bool mainRan = false;
    client.checkDependencies([&](DependencyStatus) { plainOnWorker = std::this_thread::get_id() != main; },
                             false);
    client.checkDependencies(
        [&](DependencyStatus s) {
            mainRan = std::this_thread::get_id() == main && s == DependencyStatus::Available;
        },
        true);
    client.waitIdle();
    EXPECT_TRUE(plainOnWorker);
    EXPECT_FALSE(mainRan) << "waits for the main thread";
    client.pump();
    EXPECT_TRUE(mainRan);

    RemoteConfigClient none("", nullptr);
    DependencyStatus status = DependencyStatus::Available;
    none.checkDependencies([&](DependencyStatus s) { status = s; }, true);
    none.waitIdle();
    none.pump();
    EXPECT_EQ(status, DependencyStatus::UnavailableMissing);
}

TEST_F(RemoteConfigClientTest, ActivatedValuesOutliveTheRunInTheStore) {
    auto dir = std::filesystem::temp_directory_path() / ("pillars-rc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto doc = dir / "remote-config.json";
    std::ofstream(doc) << R"({"GameFail": "false"})";
    {
        PreferenceStore store(dir / "prefs.sqlite3");
        RemoteConfigClient client("file://" + doc.string(), &store);
        fetch(client);
        client.activate();
        client.pump();
    }
    {
        PreferenceStore store(dir / "prefs.sqlite3");
        RemoteConfigClient offline("http://127.0.0.1:1/config", &store);
        EXPECT_EQ(offline.getValue("GameFail"), "false") << "kept from the last run";
        fetch(offline);
        EXPECT_FALSE(offline.activate());
        EXPECT_EQ(offline.getValue("GameFail"), "false");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pillars::test
