/*
 * Checks how transforms combine through their parents, keep their world place when reparented, and
 * find their children. The later tests cover the world version, a count that tells a reader
 * whether kept world values may have changed: first with single changes to a small tree, then with
 * random trees whose kept values are compared bit for bit with a fresh composition.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MathUtil.h"
#include "core/Random.h"
#include "support/EngineFixture.h"
#include "support/TransformTrees.h"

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
    // The child's (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees to (0, 2, 0) and moved by
    // the parent's (10, 0, 0).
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
    // Done while the mark is detached, so it stays at y 1.5; still attached, it would have sunk to
    // about 1 + 0.5 * 0.7125 = 1.356. Reattaching has to work out new local values, such as y 0.5
    // / 0.7125, or about 0.702.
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
    // An index past the last child gives null rather than failing.
    EXPECT_EQ(root.transform().child(1), nullptr);
    EXPECT_EQ(root.transform().find("a/b"), &b.transform());
    EXPECT_EQ(root.transform().find("b"), nullptr) << "only direct children by name";
    EXPECT_EQ(root.transform().find(""), nullptr);
}

TEST_F(EngineTest, ParentingRefusesCycles) {
    GameObject& a = make("a");
    GameObject& b = make("b", &a);
    // Putting a under its own child would close a loop. The call is ignored and both parent links
    // stay as they were, so walks up the parents still end.
    a.transform().setParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(b.transform().parent(), &a.transform());
}

// What setting each value again, or anew, does to the world count of the
// object, of its child and grandchild, and of its sibling: a value set to
// the same bits is no change, one of other bits is (even -0 for 0), and a
// change reaches everything under the object and nothing beside it.
TEST_F(EngineTest, WorldCountMovesForEveryChangeAboveAndNoOther) {
    struct Case {
        const char* name;
        void (*act)(Transform&);
        bool moves;
    };
    const Case cases[] = {
        {"the same local position",
         [](Transform& t) {
             t.setLocalPosition({1, 2, 0});
         },
         false},
        {"the same world position", [](Transform& t) { t.setPosition(t.position()); }, false},
        {"the same rotation", [](Transform& t) { t.setLocalRotation(Quat::fromEuler(0, 0, 30)); }, false},
        {"the same scale",
         [](Transform& t) {
             t.setLocalScale({2, 0.5f, 1});
         },
         false},
        {"the same parent", [](Transform& t) { t.setParent(t.parent()); }, false},
        {"another position",
         [](Transform& t) {
             t.setLocalPosition({1, 2.5f, 0});
         },
         true},
        {"-0 for 0",
         [](Transform& t) {
             t.setLocalPosition({1, 2, -0.0f});
         },
         true},
        {"another rotation",
         [](Transform& t) {
             t.setEulerAngles({0, 0, 31});
         },
         true},
        {"another scale",
         [](Transform& t) {
             t.setLocalScale({2, 0.75f, 1});
         },
         true},
        {"no parent, the world place kept", [](Transform& t) { t.setParent(nullptr); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new tree, so the changes don't add up. The root is only shifted by a
        // whole number: 5 + 1 = 6 and 6 - 5 = 1 are exact in float, which lets the world position
        // read back be set again without rounding.
        GameObject& root = make("root");
        root.transform().setLocalPosition({5, 0, 0});
        GameObject& object = make("object", &root);
        object.transform().setLocalPosition({1, 2, 0});
        object.transform().setLocalRotation(Quat::fromEuler(0, 0, 30));
        object.transform().setLocalScale({2, 0.5f, 1});
        GameObject& child = make("child", &object);
        GameObject& grandchild = make("grandchild", &child);
        GameObject& sibling = make("sibling", &root);
        // The order matters: the first three are the object and what hangs below it, which the
        // loop checks together, while before[3] and before[4] are the sibling and the root.
        const Transform* all[] = {&object.transform(), &child.transform(), &grandchild.transform(),
                                  &sibling.transform(), &root.transform()};
        std::vector<std::uint64_t> before;
        for (const Transform* t : all) {
            before.push_back(t->worldVersion());
        }
        c.act(object.transform());
        for (std::size_t i = 0; i < 3; ++i) {
            // Asks only whether the count differs, not by how much, since one call may move it
            // more than once. Leaving the parent counts as a change even though the world place is
            // kept.
            EXPECT_EQ(all[i]->worldVersion() != before[i], c.moves) << all[i]->gameObject().name();
        }
        EXPECT_EQ(sibling.transform().worldVersion(), before[3]) << "the sibling stays";
        EXPECT_EQ(root.transform().worldVersion(), before[4]) << "the parent stays";
        // Destroying the root takes the whole tree with it, and the frame lets that finish before
        // the next case.
        engine.destroy(root);
        frames(1);
    }
}

// Random trees of transforms, changed at random by every setter and by
// reparenting, and asked at random moments (so that some world values are
// kept across later changes above them): every kept world value is, bit
// for bit, what composing the local values through the parents gives, and
// an unchanged world count always comes with unchanged world values.
TEST_F(EngineTest, KeptWorldValuesAreAlwaysAFreshComposition) {
    // The seeds are fixed, so a failing tree can be built again from the number in the trace.
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random(seed);
        TransformTree tree(engine, random, 9);
        std::vector<WorldSeen> seen(tree.objects.size());
        auto check = [&](std::size_t i) {
            const Transform& t = tree.objects[i]->transform();
            WorldSeen now{t.worldVersion(), t.position(), t.rotation(), t.lossyScale()};
            WorldSeen fresh = composedWorld(t);
            // Bits are compared rather than values, so that even -0 against 0 counts as a
            // difference.
            EXPECT_TRUE(sameBits(now.position, fresh.position)) << "object " << i;
            EXPECT_TRUE(sameBits(now.rotation, fresh.rotation)) << "object " << i;
            EXPECT_TRUE(sameBits(now.scale, fresh.scale)) << "object " << i;
            // The rule runs one way: an equal count promises equal values, but a moved count may
            // come with values that are the same as before.
            if (seen[i].version == now.version) {
                EXPECT_TRUE(seen[i].sameValues(now))
                    << "object " << i << ": the count stood, the values moved";
            }
            seen[i] = now;
        };
        for (int round = 0; round < 300; ++round) {
            tree.changeOne(random);
            // A few looked at now, the rest left stale for a while.
            for (int k = random.range(0, 3); k > 0; --k) {
                // The upper bound of range is exclusive, so the index stays within the tree, and k
                // starts at 0, 1 or 2.
                check(static_cast<std::size_t>(random.range(0, static_cast<int>(tree.objects.size()))));
            }
        }
        for (std::size_t i = 0; i < tree.objects.size(); ++i) {
            // Looks at every object once more, including those left stale through many rounds.
            check(i);
        }
        tree.destroy();
        frames(1);
    }
}

}  // namespace
}  // namespace pillars::test
