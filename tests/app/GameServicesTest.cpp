#include <fstream>
#include <regex>
#include <set>

#include "CommandTestKit.h"
#include "app/GameServices.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/SaveRecorder.h"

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

class GameServicesTest : public CommandTest {};

// Each launch of the game is one more session of the installation, and the
// installation goes by one id of its own from its first launch on.
TEST_F(GameServicesTest, EachLaunchCountsOneMoreSessionUnderTheInstallationsOwnId) {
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

// Outside the simulator the id is drawn afresh for each installation; a store
// that holds one keeps it, and one whose id was damaged draws a new one. The
// launch is counted at once, before anything else is saved.
TEST_F(GameServicesTest, InstallIdIsDrawnOncePerStoreAndTheLaunchSavedAtOnce) {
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

}  // namespace
}  // namespace pillars::test
