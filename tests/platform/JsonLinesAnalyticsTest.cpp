/*
 * Logs events to files in a temporary folder and checks the lines written, the session count, the
 * handling of a path that cannot be written and the delayed dependency answer. Events are read
 * back from the file only after a flush.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/JsonLinesAnalytics.h"
#include "platform/Log.h"

namespace pillars {
namespace {

class JsonLinesAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test runs going on at the same time out of each other's folder.
        // The folder is removed but not made, so the analytics has to create the missing parents
        // of its file.
        dir = std::filesystem::temp_directory_path() / ("pillars-analytics-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::vector<std::string> lines(const std::filesystem::path& file) {
        std::vector<std::string> out;
        std::ifstream in(file);
        for (std::string l; std::getline(in, l);) {
            out.push_back(l);
        }
        return out;
    }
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
    // Three events give two lines: the one logged before collecting began is dropped, not kept for
    // later.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].find("\"event\":\"MainMenuPanel\""), std::string::npos) << got[0];
    EXPECT_NE(got[0].find("\"user_id\":\"User\""), std::string::npos);
    EXPECT_NE(got[0].find("\"session\":1"), std::string::npos);
    EXPECT_NE(got[0].find("\"sign_up_method\":\"Google\""), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this requires the time
    // to be the first field.
    EXPECT_EQ(got[0].rfind("{\"time\":\"", 0), 0u);
    EXPECT_NE(got[1].find("Player_Has_Reached_at_\\\"7\\\""), std::string::npos) << "quotes escaped";
}

TEST_F(JsonLinesAnalyticsTest, QuietSpellLongerThanTheTimeoutStartsANewSession) {
    JsonLinesAnalytics a(dir / "a.jsonl");
    a.setCollectionEnabled(true);
    a.setSessionTimeout(-1.0);  // every gap is longer
    a.logEvent("one");
    a.logEvent("two");
    // The first event opens session 1; the gap before the second is at least 0 and so exceeds -1,
    // which opens session 2.
    EXPECT_EQ(a.session(), 2u);
}

TEST_F(JsonLinesAnalyticsTest, WriteFailureIsLoggedOnceAndTheGameGoesOn) {
    std::filesystem::create_directories(dir);
    // A plain file stands where the log's folder would have to be, so the path below it cannot be
    // opened.
    std::ofstream(dir / "file") << "x";
    log::setStderrEnabled(false);
    LogCapture capture;
    {
        // The inner block destroys the analytics while the capture still listens, so a message
        // from its destructor would be counted too.
        JsonLinesAnalytics a(dir / "file" / "analytics.jsonl");
        a.setCollectionEnabled(true);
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

TEST_F(JsonLinesAnalyticsTest, DependencyCheckCompletesOnTheNextPump) {
    JsonLinesAnalytics a(dir / "a.jsonl");
    std::vector<DependencyStatus> seen;
    // The callback writes to a local list by reference, so the pump has to come before the test
    // ends.
    a.checkDependencies([&](DependencyStatus s) { seen.push_back(s); });
    EXPECT_TRUE(seen.empty()) << "never inside the call";
    a.pump();
    EXPECT_EQ(seen, (std::vector<DependencyStatus>{DependencyStatus::Available}));
}

}  // namespace
}  // namespace pillars
