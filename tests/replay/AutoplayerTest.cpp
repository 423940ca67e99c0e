#include <algorithm>
#include <vector>

#include "replay/Autoplayer.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

struct Session {
    std::vector<std::string> log;
    int runs = 0;
};

Session play(std::uint64_t seed, int frameCount, float skill) {
    SceneRig rig({.scene = "", .seed = seed});
    Autoplayer bot(rig.engine, skill, seed);
    rig.engine.setInputBackend(&bot);
    rig.engine.loadSceneNow("play");
    rig.frames(frameCount);
    return {rig.logs.texts(), bot.runsStarted()};
}

std::size_t count(const Session& s, const std::string& line) {
    return static_cast<std::size_t>(std::count(s.log.begin(), s.log.end(), line));
}

TEST(AutoplayerTest, LongSessionHasPerfectsBonesRevivesAndEndedRuns) {
    Session s = play(7, 60 * 600, 0.95f);
    EXPECT_GT(count(s, "perfect"), 10u);
    EXPECT_GT(count(s, "collision"), 3u) << "bones picked up";
    EXPECT_GT(count(s, "in Revive Function"), 0u);
    EXPECT_GT(count(s, "fail function"), 2u);
    EXPECT_GT(s.runs, 2);
}

TEST(AutoplayerTest, SameSeedGivesTheSameGameAndAnotherSeedAnother) {
    Session a = play(3, 60 * 120, 0.8f);
    Session b = play(3, 60 * 120, 0.8f);
    Session c = play(4, 60 * 120, 0.8f);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.runs, b.runs);
    EXPECT_NE(a.log, c.log);
}

// At every frame length the simulator allows, the player goes on playing
// after a video revive: its waits are in time, not in frames.
TEST(AutoplayerTest, PlaysOnAfterAVideoReviveAtAnyFrameLength) {
    for (float dt : {1.0f / 60.0f, 0.1f, 0.4f, 1.0f}) {
        SCOPED_TRACE(dt);
        SceneRig rig({.scene = "", .seed = 3, .simulatedAds = true, .analytics = true});
        Autoplayer bot(rig.engine, 0.6f, 3);
        rig.engine.setInputBackend(&bot);
        std::vector<double> presses;
        rig.engine.input().setObserver([&](const InputChange& c) {
            if (c.event == InputEvent::PrimaryDown) {
                presses.push_back(rig.engine.time().unscaledTime());
            }
        });
        std::vector<double> revives;
        int listener = log::addListener([&](const LogLine& line) {
            if (line.text == "in Revive Function") {
                revives.push_back(rig.engine.time().unscaledTime());
            }
        });
        rig.engine.loadSceneNow("play");
        const double seconds = 1500.0;
        while (rig.engine.time().unscaledTime() < seconds) {
            rig.engine.step(dt);
        }
        log::removeListener(listener);
        rig.engine.input().setObserver({});
        ASSERT_FALSE(revives.empty());
        for (double at : revives) {
            if (at > seconds - 30.0) {
                continue;
            }
            auto next = std::upper_bound(presses.begin(), presses.end(), at);
            ASSERT_NE(next, presses.end()) << "no touch after the revive at " << at << " s";
            EXPECT_LT(*next - at, 15.0) << "after the revive at " << at << " s";
        }
    }
}

}  // namespace
}  // namespace pillars::test
