/*
 * Checks the world box of a sprite and the camera's mapping from world to viewport. The box is
 * first compared with figures worked out by hand for several transforms, then, after a chain of
 * changes, with one rebuilt from the sprite's corners, so that a stale kept box shows up.
 */
#include <algorithm>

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
    // The pivot sits at (3, 1): half the width lies on either side, giving x 2.5 to 3.5, and the
    // height of 2 rises from y 1 to 3.
    expectBounds(sprite.worldBounds(), {2.5f, 1}, {3.5f, 3});

    o.transform().setLocalScale({0.02f, 1.5f, 1});
    expectBounds(sprite.worldBounds(), {2.99f, 1}, {3.01f, 4});

    // Tipped over to the right about its pivot: it now lies along the ground.
    o.transform().setRotation(Quat::fromEuler(0, 0, -90));
    // The scaled height, 2 * 1.5 = 3, now runs along x from 3 to 6, and the width of 0.02 lies
    // half above and half below y 1.
    expectBounds(sprite.worldBounds(), {3, 0.99f}, {6, 1.01f});

    // Upside down (negative height scale) it hangs below its pivot.
    o.transform().setRotation(Quat::identity());
    o.transform().setLocalScale({1, -1, 1});
    // The top edge lands at 1 - 2 = -1, below the pivot, yet min must still be the lower corner.
    expectBounds(sprite.worldBounds(), {2.5f, -1}, {3.5f, 1});
}

// The box from the four corners, worked out afresh.
Bounds cornersBox(const Sprite& sprite) {
    Vec2 c[4];
    sprite.worldCorners(c);
    Bounds b{c[0], c[0]};
    for (const Vec2& p : c) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

// The kept box follows whatever moves the picture: its own transform, a
// parent's, a new parent, its size and pivot; and a copy of it has a box of
// its own, not the one it was copied with.
TEST_F(EngineTest, SpriteBoxIsKeptOnlyWhileNothingMovesIt) {
    GameObject& pillar = make("pillar");
    GameObject& other = make("other");
    other.transform().setPosition({-4, 2, 0});
    GameObject& stick = make("stick", &pillar);
    auto& sprite = stick.addComponent<Sprite>(Vec2{0.1f, 1}, Vec2{0.5f, 0});
    struct Case {
        const char* name;
        void (*act)(GameObject& stick, GameObject& other);
    };
    // The cases run in order on the same stick and their changes add up. "The new parent moved"
    // relies on the case before it, and the pillar cases must come before the stick leaves its
    // pillar.
    const Case cases[] = {
        {"asked again",
         [](GameObject&, GameObject&) {
         }},
        {"grown",
         [](GameObject& s, GameObject&) {
             s.transform().setLocalScale({1, 3, 1});
         }},
        {"turned",
         [](GameObject& s, GameObject&) {
             s.transform().setEulerAngles({0, 0, -60});
         }},
        {"its pillar moved",
         [](GameObject& s, GameObject&) {
             s.transform().parent()->setLocalPosition({2, 1, 0});
         }},
        {"its pillar widened",
         [](GameObject& s, GameObject&) {
             s.transform().parent()->setLocalScale({2, 1, 1});
         }},
        {"moved to another parent, keeping its place",
         [](GameObject& s, GameObject& o) {
             s.transform().setParent(&o.transform());
         }},
        {"the new parent moved",
         [](GameObject&, GameObject& o) {
             o.transform().setLocalPosition({7, 0, 0});
         }},
        {"resized",
         [](GameObject& s, GameObject&) {
             s.getComponent<Sprite>()->setSize({0.5f, 2});
         }},
        {"pivoted",
         [](GameObject& s, GameObject&) {
             s.getComponent<Sprite>()->setPivot({0, 1});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)sprite.worldBounds();
        // The box was asked for just above, so a kept one exists when the change comes; without
        // that call a missed update could go unnoticed.
        c.act(stick, other);
        Bounds kept = sprite.worldBounds();
        Bounds fresh = cornersBox(sprite);
        // Compared without tolerance: the kept box has to equal the corners' box exactly, not just
        // nearly.
        EXPECT_EQ(kept.min, fresh.min);
        EXPECT_EQ(kept.max, fresh.max);
    }

    GameObjectDef def;
    def.name = "stick template";
    GameObject& shape = engine.createTemplate(def);
    auto& original = shape.addComponent<Sprite>(Vec2{1, 1}, Vec2{0.5f, 0.5f});
    // Besides checking the box, this asks for it before the copy is made, so a box carried over
    // from the template would show as -0.5 to 0.5 instead of 9.5 to 10.5.
    expectBounds(original.worldBounds(), {-0.5f, -0.5f}, {0.5f, 0.5f});
    GameObject& copy = engine.instantiate(shape, {10, 0, 0}, Quat::identity());
    expectBounds(copy.getComponent<Sprite>()->worldBounds(), {9.5f, -0.5f}, {10.5f, 0.5f});
}

TEST_F(EngineTest, CameraMapsWorldToViewport) {
    GameObjectDef def;
    def.name = "Main Camera";
    def.tag = "MainCamera";
    def.position = {2, 0, -10};
    GameObject& cam = engine.createObject(def);
    // Half the height is 5, so the view is 10 high and 10 * 0.5 = 5 wide.
    cam.addComponent<Camera>(5.0f, 0.5f);  // view 5 wide, 10 high
    frames(1);
    ASSERT_EQ(engine.mainCamera(), cam.getComponent<Camera>());
    Vec3 v = engine.mainCamera()->worldToViewportPoint({2, 0, 0});
    EXPECT_NEAR(v.x, 0.5f, 1e-6f);
    EXPECT_NEAR(v.y, 0.5f, 1e-6f);
    EXPECT_NEAR(engine.mainCamera()->worldToViewportPoint({4.5f, 5, 0}).x, 1.0f, 1e-6f);
    // (5.5 - 2) / 5 + 0.5 = 1.2: points outside the view are not clamped to 1.
    EXPECT_NEAR(engine.mainCamera()->worldToViewportPoint({5.5f, -5, 0}).x, 1.2f, 1e-6f);
    EXPECT_NEAR(engine.mainCamera()->worldToViewportPoint({5.5f, -5, 0}).y, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace pillars::test
