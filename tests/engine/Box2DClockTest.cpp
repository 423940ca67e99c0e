#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Physics2D.h"

namespace pillars::test {
namespace {

// Box2D's profile is filled by its own timer inside the step. Enough
// overlapping bodies make a step take milliseconds, which its packaged clock
// could not read as zero: the profile reads zero only when the step called
// the program's stopped clock.
TEST(Box2DClockTest, BusyStepsReadZeroOnBox2DsProfile) {
    Engine engine(EngineDef{1});
    b2World& world = engine.physics().world();
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    for (int i = 0; i < 300; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(0.01f * static_cast<float>(i % 17), 0.01f * static_cast<float>(i % 13));
        world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
    for (int step = 0; step < 3; ++step) {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    const b2Profile& profile = world.GetProfile();
    // The contacts were really found: this was a busy step, not an empty one.
    EXPECT_GT(world.GetContactCount(), 1000);
    EXPECT_EQ(profile.step, 0.0f);
    EXPECT_EQ(profile.collide, 0.0f);
    EXPECT_EQ(profile.solve, 0.0f);
    EXPECT_EQ(profile.solveInit, 0.0f);
    EXPECT_EQ(profile.broadphase, 0.0f);
}

}  // namespace
}  // namespace pillars::test
