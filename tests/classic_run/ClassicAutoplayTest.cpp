#include <vector>

#include "replay/Autoplayer.h"
#include "support/ClassicFixture.h"

namespace pillars::test {
namespace {

struct Session {
    std::vector<int> scores;  // the score of each run as it ended
    // The frame of every point scored: the timing of the whole play.
    std::vector<int> pointFrames;
    int runs = 0;
    int best = -1;
    std::size_t errors = 0;
};

Session play(std::uint64_t seed, int frameCount, float skill) {
    SceneRig rig({.scene = "", .seed = seed, .analytics = true});
    Engine& engine = rig.engine;
    Autoplayer bot(engine, skill, seed);
    engine.setInputBackend(&bot);
    engine.loadSceneNow("classic");
    Session s;
    bool failed = false;
    int score = 0;
    for (int i = 0; i < frameCount; ++i) {
        engine.step(1.0f / 60.0f);
        int now = engine.findFirst<Gamemanager1>()->socre;
        if (now > score) {
            s.pointFrames.push_back(i);
        }
        score = now;
        const player* hero = engine.findFirst<player>();
        bool falling = hero != nullptr && hero->isfailed;
        if (falling && !failed) {
            s.scores.push_back(score);
        }
        failed = falling;
    }
    s.runs = bot.runsStarted();
    s.best = rig.prefs().has(keys::best) ? rig.prefs().readInt(keys::best) : -1;
    for (const LogLine& l : rig.logs.lines()) {
        s.errors += l.level == LogLevel::Error ? 1 : 0;
    }
    return s;
}

TEST(ClassicAutoplayTest, LongSessionScoresAndEndsRuns) {
    Session s = play(7, 60 * 600, 0.9f);
    EXPECT_GT(s.runs, 3);
    EXPECT_GE(s.scores.size(), static_cast<std::size_t>(s.runs));
    EXPECT_GT(s.best, 5);
    EXPECT_EQ(s.best, *std::max_element(s.scores.begin(), s.scores.end()));
    EXPECT_EQ(s.errors, 0u);
}

// Every fall of a player who never misses would be the scene's fault: a gap
// out of reach, or a walk that leaves the camera's reach.
TEST(ClassicAutoplayTest, PlayerWhoNeverMissesNeverFalls) {
    Session s = play(11, 60 * 400, 1.0f);
    EXPECT_TRUE(s.scores.empty());
    EXPECT_EQ(s.runs, 0);
    EXPECT_EQ(s.errors, 0u);
}

TEST(ClassicAutoplayTest, SameSeedGivesTheSameGameAndAnotherSeedAnother) {
    Session a = play(3, 60 * 180, 0.8f);
    Session b = play(3, 60 * 180, 0.8f);
    Session c = play(4, 60 * 180, 0.8f);
    ASSERT_FALSE(a.scores.empty());
    EXPECT_EQ(a.scores, b.scores);
    EXPECT_EQ(a.pointFrames, b.pointFrames);
    EXPECT_EQ(a.runs, b.runs);
    EXPECT_NE(a.pointFrames, c.pointFrames);
}

}  // namespace
}  // namespace pillars::test
