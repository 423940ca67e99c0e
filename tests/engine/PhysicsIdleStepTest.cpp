#include <algorithm>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "core/Random.h"
#include "engine/Collider2D.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/Physics2DInternal.h"
#include "support/SmallRunWorld.h"

namespace pillars::test {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// What happens to a body between two quiet frames is reported at the frame
// it happened, as stepping every frame would.
TEST(PhysicsIdleStepTest, ChangesAfterAQuietSpellAreReportedAtOnce) {
    struct Case {
        const char* name;
        int act;
        float amount;
        const char* heard;
    };
    const Case cases[] = {
        {"the hero walks into the bone", 0, 0.45f, "enter:hero<-bone"},
        {"the stick grows into the hero", 1, 1.0f, "contact:stick<-hero"},
        {"the far pillar widens under the hero", 4, 1.0f, "contact:hero<-far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallRunWorld world;
        if (c.act == 4) {
            world.act(0, 0.65f);  // the hero at x 2.6, just short of the far pillar
        }
        for (int i = 0; i < 30; ++i) {
            world.engine.step(kStep);
        }
        std::uint64_t skippedBefore = world.engine.physics().idleStepsSkipped();
        ASSERT_GT(skippedBefore, 0u) << "the quiet spell was skipped";
        world.log.clear();
        world.act(c.act, c.amount);
        world.engine.step(kStep);
        bool heard = false;
        for (const std::string& line : world.log) {
            heard = heard || line.find(c.heard) != std::string::npos;
        }
        EXPECT_TRUE(heard) << "heard at once: " << testing::PrintToString(world.log);
        EXPECT_EQ(world.engine.physics().idleStepsSkipped(), skippedBefore)
            << "the changed frame was stepped";
    }
}

// A paused game's frames pass no time; with nothing changed they are not
// stepped either, and a change made during the pause is still reported in
// the frame it was made.
TEST(PhysicsIdleStepTest, PausedFramesAreQuietUntilSomethingChanges) {
    SmallRunWorld world;
    world.engine.step(kStep);
    world.engine.time().setTimeScale(0.0f);
    std::uint64_t before = world.engine.physics().idleStepsSkipped();
    for (int i = 0; i < 30; ++i) {
        world.engine.step(kStep);
    }
    EXPECT_GE(world.engine.physics().idleStepsSkipped(), before + 28) << "the pause was not stepped";
    world.log.clear();
    world.act(0, 0.45f);  // the hero put into the bone, the game still paused
    world.engine.step(kStep);
    const std::string heard = std::to_string(world.engine.time().frameCount()) + " enter:hero<-bone";
    EXPECT_NE(std::find(world.log.begin(), world.log.end(), heard), world.log.end())
        << testing::PrintToString(world.log);
}

// The same world stepped two ways, the same things done to both at random
// frames between quiet spells, the hero walking, jumping far and resting on
// and in the pillars: every report comes at the same frame in the same
// order, the same pairs touch in Box2D's order, and rays meet the same
// things at the same distances after every frame (a ray sees Box2D's bodies
// as they stand). The quick way is the default one; the other puts back
// what it leaves out.
TEST(PhysicsShortcutTest, LeavingWorkOutChangesNoReportNoTouchAndNoRayHit) {
    struct Case {
        const char* name;
        Physics2DDef full;
        int changeChance;  // in a hundred, each frame
        bool fullSkipsNone;
    };
    const Case cases[] = {
        {"with every frame stepped", {.skipQuietSteps = false}, 8, true},
        {"with Box2D's solver", {.skipSolver = false}, 20, false},
        {"with every body awake at every step", {.sleepStill = false}, 20, false},
        {"with still bodies static", {.stillBodiesKinematic = false}, 20, false},
        {"with still bodies static, every frame stepped",
         {.skipQuietSteps = false, .stillBodiesKinematic = false},
         8,
         true},
        {"with Box2D doing all of its work", Physics2DDef::plain(), 20, true},
    };
    for (const Case& c : cases) {
        std::uint64_t skipped = 0;
        for (std::uint64_t seed = 1; seed <= 24; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            SmallRunWorld quick;
            SmallRunWorld full(c.full);
            Random random(seed);
            auto names = [](SmallRunWorld& w) {
                std::vector<std::string> pairs;
                for (auto [a, b] : w.engine.physics().touchingPairs()) {
                    pairs.push_back(a->gameObject().name() + "+" + b->gameObject().name());
                }
                return pairs;
            };
            for (int frame = 0; frame < 400; ++frame) {
                // Now and then one change, sometimes two in the same frame.
                while (random.range(0, 100) < c.changeChance) {
                    int what = random.range(0, 8);
                    float amount = random.range(0.0f, 1.0f);
                    quick.act(what, amount);
                    full.act(what, amount);
                }
                quick.engine.step(kStep);
                full.engine.step(kStep);
                ASSERT_EQ(quick.log, full.log) << "frame " << frame;
                ASSERT_EQ(names(quick), names(full)) << "frame " << frame;
                for (float x : {0.35f, 1.8f, 3.5f}) {
                    auto a = quick.engine.physics().raycastAll({x, 2.0f}, {0.0f, -1.0f});
                    auto b = full.engine.physics().raycastAll({x, 2.0f}, {0.0f, -1.0f});
                    ASSERT_EQ(a.size(), b.size()) << "frame " << frame << " x " << x;
                    for (std::size_t i = 0; i < a.size(); ++i) {
                        EXPECT_EQ(a[i].object->name(), b[i].object->name());
                        EXPECT_EQ(a[i].distance, b[i].distance);
                    }
                }
            }
            // The switch took: the still bodies are static only without it.
            auto staticBodies = [](SmallRunWorld& w) {
                int n = 0;
                for (b2Body* b = Physics2DInternals::world(w.engine.physics()).GetBodyList(); b != nullptr;
                     b = b->GetNext()) {
                    n += b->GetType() == b2_staticBody ? 1 : 0;
                }
                return n;
            };
            EXPECT_EQ(staticBodies(quick), 0);
            EXPECT_EQ(staticBodies(full) > 0, !c.full.stillBodiesKinematic);
            if (c.fullSkipsNone) {
                EXPECT_EQ(full.engine.physics().idleStepsSkipped(), 0u);
            }
            skipped += quick.engine.physics().idleStepsSkipped();
        }
        EXPECT_GT(skipped, 0u) << c.name << ": the quiet spells were skipped";
    }
}

}  // namespace
}  // namespace pillars::test
