#include <gtest/gtest.h>

#include "core/MathUtil.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

void expectNear(Vec3 a, Vec3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(EngineTest, ChildComposesParentPlaceRotationAndScale) {
    GameObjectDef pdef;
    pdef.position = {10, 0, 0};
    pdef.rotation = Quat::fromEuler(0, 0, 90);
    pdef.scale = {2, 2, 1};
    GameObject& parent = engine.createObject(pdef);
    GameObjectDef cdef;
    cdef.position = {1, 0, 0};
    cdef.parent = &parent;
    GameObject& child = engine.createObject(cdef);
    expectNear(child.transform().position(), {10, 2, 0});
    expectNear(child.transform().right(), {0, 1, 0});
    expectNear(child.transform().lossyScale(), {2, 2, 1});
}

TEST_F(EngineTest, DetachAndReattachKeepWorldPlaceWhileParentIsReshaped) {
    GameObjectDef pdef;
    pdef.position = {5, 1, 0};
    pdef.scale = {1, 1, 1};
    GameObject& pillar = engine.createObject(pdef);
    GameObjectDef mdef;
    mdef.name = "perfectpoint";
    mdef.position = {0, 0.5f, 0};
    mdef.scale = {0.2f, 0.1f, 1};
    mdef.parent = &pillar;
    GameObject& mark = engine.createObject(mdef);
    Vec3 worldBefore = mark.transform().position();
    Vec3 scaleBefore = mark.transform().lossyScale();

    mark.transform().setParent(nullptr);
    expectNear(mark.transform().position(), worldBefore);
    pillar.transform().setLocalScale({1.7f, 0.7124999f, 1});
    mark.transform().setParent(&pillar.transform());
    expectNear(mark.transform().position(), worldBefore);
    expectNear(mark.transform().lossyScale(), scaleBefore);
    EXPECT_EQ(pillar.transform().find("perfectpoint"), &mark.transform());
}

TEST_F(EngineTest, ChildrenByNameIndexAndPath) {
    GameObject& root = make("root");
    GameObject& a = make("a", &root);
    GameObject& b = make("b", &a);
    EXPECT_EQ(root.transform().child(0), &a.transform());
    EXPECT_EQ(root.transform().child(1), nullptr);
    EXPECT_EQ(root.transform().find("a/b"), &b.transform());
    EXPECT_EQ(root.transform().find("b"), nullptr) << "only direct children by name";
    EXPECT_EQ(root.transform().find(""), nullptr);
}

TEST_F(EngineTest, ParentingRefusesCycles) {
    GameObject& a = make("a");
    GameObject& b = make("b", &a);
    a.transform().setParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(b.transform().parent(), &a.transform());
}

}  // namespace
}  // namespace pillars::test
