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

}  // namespace
}  // namespace pillars::test
