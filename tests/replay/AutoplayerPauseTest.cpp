#include <gtest/gtest.h>

#include "replay/Autoplayer.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

// How one run ended: what the player would remember of it.
struct RunEnd {
    int score = 0;
    int bones = 0;
    int best = 0;
    friend bool operator==(const RunEnd&, const RunEnd&) = default;
    friend std::ostream& operator<<(std::ostream& os, const RunEnd& r) {
        return os << "score " << r.score << " bones " << r.bones << " best " << r.best;
    }
};

// The autoplayer, with a note of every run as it ends.
class Recorder : public InputBackend {
public:
    Recorder(Engine& engine, PreferenceStore& store, Autoplayer& player)
        : engine_(engine), store_(store), player_(player) {}

    void poll(Input& input, std::uint64_t frame) override {
        NEWPLAYER* hero = engine_.findFirst<NEWPLAYER>();
        bool ended = hero != nullptr && hero->failpanel.alive() && hero->failpanel->activeInHierarchy();
        if (ended && !endSeen_) {
            Prefs prefs(store_);
            ends.push_back({hero->GM->socre, prefs.readInt(keys::cherry), prefs.readInt(keys::best)});
        }
        endSeen_ = ended;
        player_.poll(input, frame);
    }

    std::vector<RunEnd> ends;

private:
    Engine& engine_;
    PreferenceStore& store_;
    Autoplayer& player_;
    bool endSeen_ = false;
};

struct Session {
    std::vector<RunEnd> ends;
    int pauses = 0;
};

Session play(std::uint64_t seed, int frameCount, double pauseChance) {
    SceneRig rig({.scene = "", .seed = seed});
    Autoplayer bot(rig.engine, 0.8f, seed);
    bot.setPauseChance(pauseChance);
    Recorder recorder(rig.engine, rig.store, bot);
    rig.engine.setInputBackend(&recorder);
    rig.engine.loadSceneNow("play");
    rig.frames(frameCount);
    rig.engine.setInputBackend(nullptr);
    return {recorder.ends, bot.pausesMade()};
}

// Pauses at random moments, in the middle of holds, falls and walks, with
// taps on the pause panel, change nothing of how the runs end: run by run
// the same scores, bones and best as the same seed without pauses. Over
// 180,000 frames with pauses.
TEST(AutoplayerPauseTest, PausesAtRandomMomentsChangeNoOutcome) {
    for (std::uint64_t seed : {3u, 17u, 40u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Session plain = play(seed, 60'000, 0.0);
        Session paused = play(seed, 60'000, 0.02);
        EXPECT_EQ(plain.pauses, 0);
        EXPECT_GT(paused.pauses, 50) << "the injector paused";
        ASSERT_GE(paused.ends.size(), 3u);
        ASSERT_LE(paused.ends.size(), plain.ends.size()) << "pauses take time, so no more runs";
        // About half the time is spent paused; a game stuck in a pause would
        // end far fewer runs.
        EXPECT_GE(paused.ends.size() * 4, plain.ends.size());
        std::vector<RunEnd> plainPrefix(plain.ends.begin(),
                                        plain.ends.begin() + static_cast<std::ptrdiff_t>(paused.ends.size()));
        EXPECT_EQ(paused.ends, plainPrefix);
    }
}

}  // namespace
}  // namespace pillars::test
