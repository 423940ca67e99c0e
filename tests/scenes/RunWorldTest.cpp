#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Sprite.h"
#include "scenes/RunWorld.h"

namespace pillars::test {
namespace {

// The run manager sizes each new pillar as placePillar does, and judges a
// perfect landing by the centre mark's box: the mark must keep its size
// whatever the pillar's width, and stay the pillar's last child.
TEST(RunWorldTest, APlacedPillarIsScaledButItsCentreMarkKeepsItsOwnSize) {
    Engine engine;
    GameObject& tmpl = kit::pillarTemplate(engine, 0.5f, 2.0f);
    GameObjectDef other;
    other.name = "standingpoint";
    other.parent = &tmpl;
    engine.createObject(other);
    kit::addPerfectMark(engine, tmpl);

    GameObject& pillar = kit::placePillar(engine, tmpl, {3.0f, 2.0f, 0.0f}, 3.0f);
    Transform& t = pillar.transform();
    EXPECT_FLOAT_EQ(t.localScale().x, 3.0f);
    EXPECT_NEAR(t.localScale().y, 0.7125f, 1e-6f);
    EXPECT_EQ(t.position().x, 3.0f);
    EXPECT_EQ(t.position().y, 2.0f);

    Bounds box = pillar.getComponent<Sprite>()->worldBounds();
    EXPECT_NEAR(box.max.x - box.min.x, 1.5f, 1e-5f);
    EXPECT_NEAR(box.max.y, 2.0f, 1e-5f) << "the pillar's top on the walking line";

    ASSERT_EQ(t.childCount(), 2u);
    Transform* mark = t.child(1);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->gameObject().name(), "perfectpoint");
    Bounds markBox = mark->gameObject().getComponent<Sprite>()->worldBounds();
    EXPECT_NEAR(markBox.max.x - markBox.min.x, 0.2f, 1e-5f);
    EXPECT_NEAR(markBox.max.y - markBox.min.y, 0.08f, 1e-5f);
}

}  // namespace
}  // namespace pillars::test
