#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Sprite.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

void expectBounds(const Bounds& b, Vec2 min, Vec2 max) {
    EXPECT_NEAR(b.min.x, min.x, 1e-5f);
    EXPECT_NEAR(b.min.y, min.y, 1e-5f);
    EXPECT_NEAR(b.max.x, max.x, 1e-5f);
    EXPECT_NEAR(b.max.y, max.y, 1e-5f);
}

TEST_F(EngineTest, SpriteBoxFollowsPivotPositionScaleAndRotation) {
    GameObject& o = make("stick");
    // A 1 x 2 sprite pivoted at the middle of its bottom edge.
    auto& sprite = o.addComponent<Sprite>(Vec2{1, 2}, Vec2{0.5f, 0});
    o.transform().setPosition({3, 1, 0});
    expectBounds(sprite.worldBounds(), {2.5f, 1}, {3.5f, 3});

    o.transform().setLocalScale({0.02f, 1.5f, 1});
    expectBounds(sprite.worldBounds(), {2.99f, 1}, {3.01f, 4});

    // Tipped over to the right about its pivot: it now lies along the ground.
    o.transform().setRotation(Quat::fromEuler(0, 0, -90));
    expectBounds(sprite.worldBounds(), {3, 0.99f}, {6, 1.01f});

    // Upside down (negative height scale) it hangs below its pivot.
    o.transform().setRotation(Quat::identity());
    o.transform().setLocalScale({1, -1, 1});
    expectBounds(sprite.worldBounds(), {2.5f, -1}, {3.5f, 1});
}

TEST_F(EngineTest, CameraMapsWorldToViewport) {
    GameObjectDef def;
    def.name = "Main Camera";
    def.tag = "MainCamera";
    def.position = {2, 0, -10};
    GameObject& cam = engine.createObject(def);
    cam.addComponent<Camera>(5.0f, 0.5f);  // view 5 wide, 10 high
    frames(1);
    ASSERT_EQ(engine.mainCamera(), cam.getComponent<Camera>());
    Vec3 v = engine.mainCamera()->worldToViewportPoint({2, 0, 0});
    EXPECT_NEAR(v.x, 0.5f, 1e-6f);
    EXPECT_NEAR(v.y, 0.5f, 1e-6f);
    EXPECT_NEAR(engine.mainCamera()->worldToViewportPoint({4.5f, 5, 0}).x, 1.0f, 1e-6f);
    EXPECT_NEAR(engine.mainCamera()->worldToViewportPoint({5.5f, -5, 0}).x, 1.2f, 1e-6f);
    EXPECT_NEAR(engine.mainCamera()->worldToViewportPoint({5.5f, -5, 0}).y, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace pillars::test
