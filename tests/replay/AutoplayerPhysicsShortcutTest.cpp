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
// random), with the simulated ad networks and the analytics client, its
// physics leaving out what `physics` says.
struct Side {
    Side(const std::string& scene, std::uint64_t seed, double pauseChance, Physics2DDef physics)
        : rig({.scene = "", .seed = seed, .simulatedAds = true, .analytics = true, .physics = physics}),
          bot(rig.engine, 0.8f, seed) {
        bot.setPauseChance(pauseChance);
        rig.engine.setInputBackend(&bot);
        rig.engine.loadSceneNow(scene);
    }
    ~Side() { rig.engine.setInputBackend(nullptr); }

    // Where everything stands after the frame, which colliders touch, and
    // the scene the session is in.
    std::string snapshot() {
        std::ostringstream out;
        out.precision(9);
        out << rig.engine.activeScene()->name << '\n';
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

// What a session showed: each frame's log lines, then where everything
// stood after it and which colliders touched; the analytics events; the
// physics steps it skipped as quiet.
struct Session {
    std::vector<std::string> frames;
    std::vector<std::string> events;
    std::uint64_t skipped = 0;
};

Session play(const std::string& scene, std::uint64_t seed, double pauseChance, Physics2DDef physics) {
    Session session;
    Side side(scene, seed, pauseChance, physics);
    LogCapture& logs = side.rig.logs;
    for (int frame = 0; frame < 3000; ++frame) {
        logs.clear();
        side.rig.frames(1);
        std::string shown;
        for (const std::string& line : logs.texts()) {
            shown += line + '\n';
        }
        session.frames.push_back(shown + side.snapshot());
    }
    session.events = side.rig.analytics.events;
    session.skipped = side.rig.engine.physics().idleStepsSkipped();
    return session;
}

// Sessions started in every scene of the build list, played by the
// autoplayer with the physics' shortcuts as the game has them and with
// some or all of them off, over seeds and pause chances: the same log, the
// same positions and touching pairs after every frame, and the same
// analytics events at the end. The autoplayer goes from the menu and the
// tutorial into the run, and from each run's end into the next.
TEST(AutoplayerPhysicsShortcutTest, EveryScenePlaysTheSameWithTheShortcutsOnAndOff) {
    struct Case {
        const char* name;
        Physics2DDef other;
    };
    const Case cases[] = {
        {"every frame stepped", {.skipQuietSteps = false}},
        {"Box2D doing all of its work", Physics2DDef::plain()},
    };
    std::vector<std::string> scenes;
    {
        SceneRig names({.scene = ""});
        for (const SceneInfo* info : names.engine.scenes().all()) {
            scenes.push_back(info->name);
        }
    }
    ASSERT_GE(scenes.size(), 2u);
    for (const Case& c : cases) {
        std::uint64_t skipped = 0;
        std::uint64_t otherSkipped = 0;
        for (const std::string& scene : scenes) {
            for (std::uint64_t seed : {3u, 17u}) {
                double pauseChance = seed == 3 ? 0.0 : 0.02;
                SCOPED_TRACE(std::string(c.name) + ", " + scene + " seed " + std::to_string(seed));
                // One whole session after the other: the game keeps some
                // things once for the whole process (its shared instances),
                // which two sessions stepped in turn would share.
                Session quick = play(scene, seed, pauseChance, {});
                Session other = play(scene, seed, pauseChance, c.other);
                ASSERT_EQ(quick.frames.size(), other.frames.size());
                for (std::size_t frame = 0; frame < quick.frames.size(); ++frame) {
                    ASSERT_EQ(quick.frames[frame], other.frames[frame]) << "frame " << frame;
                }
                EXPECT_EQ(quick.events, other.events);
                skipped += quick.skipped;
                otherSkipped += other.skipped;
            }
        }
        EXPECT_GT(skipped, 0u) << c.name << ": some frames of play were quiet";
        EXPECT_EQ(otherSkipped, 0u) << c.name << ": the other side stepped every frame";
    }
}

}  // namespace
}  // namespace pillars::test
