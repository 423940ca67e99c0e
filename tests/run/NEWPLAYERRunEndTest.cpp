#include <algorithm>
#include <string>
#include <vector>

#include "replay/Autoplayer.h"
#include "support/RunFixture.h"

namespace pillars::test {
namespace {

// What one run (one load of the run scene) gave.
struct RunTally {
    bool ended = false;  // its fail panel was seen
    int failLines = 0;
    int failEvents = 0;
};

// A long autoplayed session of a poor player on the simulated ad networks
// (so that videos, revives, declines and crashes all come up), tallied run
// by run.
std::vector<RunTally> playRuns(std::uint64_t seed, int frameCount, float skill) {
    SceneRig rig({.scene = "", .seed = seed, .simulatedAds = true, .analytics = true});
    Engine& engine = rig.engine;
    const FakeAnalytics& analytics = rig.analytics;
    Autoplayer bot(engine, skill, seed);
    engine.setInputBackend(&bot);

    int failLines = 0;
    int listener = log::addListener([&](const LogLine& line) {
        if (line.text == "fail function") {
            ++failLines;
        }
    });
    auto failEvents = [&] {
        return static_cast<int>(
            std::count_if(analytics.events.begin(), analytics.events.end(),
                          [](const std::string& e) { return e.rfind("Player_Has_Reached_at_", 0) == 0; }));
    };

    std::vector<RunTally> runs;
    std::uint32_t loads = ~0u;
    ObjectRef failpanel;
    int linesBefore = 0;
    int eventsBefore = 0;
    auto close = [&] {
        if (!runs.empty()) {
            runs.back().failLines = failLines - linesBefore;
            runs.back().failEvents = failEvents() - eventsBefore;
        }
    };
    engine.loadSceneNow("play");
    for (int i = 0; i < frameCount; ++i) {
        if (engine.sceneLoads() != loads) {
            close();
            loads = engine.sceneLoads();
            linesBefore = failLines;
            eventsBefore = failEvents();
            runs.emplace_back();
            NEWPLAYER* hero = engine.findFirst<NEWPLAYER>();
            failpanel = hero != nullptr ? hero->failpanel : ObjectRef();
        }
        engine.step(1.0f / 60.0f);
        if (GameObject* panel = failpanel.get(); panel != nullptr && panel->activeInHierarchy()) {
            runs.back().ended = true;
        }
    }
    close();
    log::removeListener(listener);
    return runs;
}

// Every run ends exactly once: the fail panel seen, one "fail function" and
// one analytics event, or (the run still going at the end) none of them.
TEST(NEWPLAYERRunEnd, EveryAutoplayedRunEndsExactlyOnce) {
    std::vector<RunTally> runs = playRuns(3, 110'000, 0.4f);
    int ended = 0;
    int lines = 0;
    int events = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const RunTally& r = runs[i];
        EXPECT_EQ(r.failLines, r.ended ? 1 : 0);
        EXPECT_EQ(r.failEvents, r.ended ? 1 : 0);
        ended += r.ended ? 1 : 0;
        lines += r.failLines;
        events += r.failEvents;
    }
    EXPECT_EQ(lines, ended);
    EXPECT_EQ(events, ended);
    // A session that long with that player has had plenty of ends.
    EXPECT_GT(ended, 50);
}

}  // namespace
}  // namespace pillars::test
