#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Collider2D.h"
#include "engine/Physics2D.h"
#include "replay/Autoplayer.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

// One side of the comparison: a scene played by the autoplayer (pausing at
// random), its physics stepping every frame or skipping the quiet ones.
struct Side {
    Side(const std::string& scene, std::uint64_t seed, double pauseChance, bool skipIdle)
        : rig({.scene = "", .seed = seed}), bot(rig.engine, 0.8f, seed) {
        rig.engine.physics().setSkipIdleSteps(skipIdle);
        bot.setPauseChance(pauseChance);
        rig.engine.setInputBackend(&bot);
        rig.engine.loadSceneNow(scene);
    }
    ~Side() { rig.engine.setInputBackend(nullptr); }

    // Where everything stands after the frame, and which colliders touch.
    std::string snapshot() {
        std::ostringstream out;
        out.precision(9);
        for (const GameObject* o : rig.engine.objects()) {
            if (o->activeInHierarchy()) {
                Vec3 p = o->transform().position();
                out << o->name() << ' ' << p.x << ' ' << p.y << '\n';
            }
        }
        for (auto [a, b] : rig.engine.physics().touchingPairs()) {
            out << "touching " << a->gameObject().name() << ' ' << b->gameObject().name() << '\n';
        }
        return out.str();
    }

    SceneRig rig;
    Autoplayer bot;
};

// The game played with and without the skip, over scenes, seeds and pause
// chances: the same positions and the same touching pairs after every frame,
// and the same log.
TEST(AutoplayerIdleStepTest, SkippingQuietFramesPlaysTheSameGame) {
    std::uint64_t skipped = 0;
    for (const char* scene : {"play", "classic", "play-swift", "tutorial"}) {
        for (std::uint64_t seed : {3u, 17u}) {
            double pauseChance = seed == 3 ? 0.0 : 0.02;
            SCOPED_TRACE(std::string(scene) + " seed " + std::to_string(seed));
            Side skipping(scene, seed, pauseChance, true);
            Side stepping(scene, seed, pauseChance, false);
            // The log is the process's: each side's lines are read as it steps.
            LogCapture& logs = skipping.rig.logs;
            for (int frame = 0; frame < 2500; ++frame) {
                logs.clear();
                skipping.rig.frames(1);
                std::vector<std::string> skippingLines = logs.texts();
                logs.clear();
                stepping.rig.frames(1);
                ASSERT_EQ(skippingLines, logs.texts()) << "frame " << frame;
                ASSERT_EQ(skipping.snapshot(), stepping.snapshot()) << "frame " << frame;
            }
            skipped += skipping.rig.engine.physics().idleStepsSkipped();
        }
    }
    EXPECT_GT(skipped, 0u) << "some frames of play were quiet";
}

}  // namespace
}  // namespace pillars::test
