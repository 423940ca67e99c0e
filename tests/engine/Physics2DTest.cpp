#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "core/Random.h"
#include "engine/Collider2D.h"
#include "engine/Physics2D.h"
#include "engine/Physics2DInternal.h"
#include "support/EngineFixture.h"
#include "support/TransformTrees.h"

namespace pillars::test {
namespace {

// Notes every physics report as "event:self<-other".
struct Reports : ComponentBase<Reports> {
    std::vector<std::string>* log = nullptr;
    void onCollisionEnter2D(const Collision2D& c) override {
        log->push_back("contact:" + gameObject().name() + "<-" + c.otherObject().name());
    }
    void onTriggerEnter2D(Collider2D& other) override {
        log->push_back("enter:" + gameObject().name() + "<-" + other.gameObject().name());
    }
    void onTriggerExit2D(Collider2D& other) override {
        log->push_back("exit:" + gameObject().name() + "<-" + other.gameObject().name());
    }
};

class Physics2DTest : public EngineTest {
protected:
    GameObject& box(const std::string& name, const std::string& tag, Vec3 at, ColliderDef def) {
        GameObjectDef od;
        od.name = name;
        od.tag = tag;
        od.position = at;
        GameObject& o = engine.createObject(od);
        o.addComponent<Collider2D>(def);
        o.addComponent<Reports>().log = &log;
        return o;
    }
    static ColliderDef solid(Vec2 size, BodyType body = BodyType::Static) { return {size, {}, false, body}; }
    static ColliderDef trigger(Vec2 size) { return {size, {}, true, BodyType::Static}; }

    std::vector<std::string> log;
};

TEST_F(Physics2DTest, MovingBodyPlacedByTransformTouchesStaticBody) {
    GameObject& hero = box("hero", "Player", {0, 0, 0}, solid({0.5f, 1}, BodyType::Moving));
    box("pillar", "Pilar", {3, 0, 0}, solid({1, 4}));
    frames(2);
    EXPECT_TRUE(log.empty());
    // Walk into the pillar's side by moving the transform only.
    for (int i = 0; i < 40 && log.empty(); ++i) {
        hero.transform().setPosition(hero.transform().position() + Vec3{0.1f, 0, 0});
        frames(1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"contact:hero<-pillar", "contact:pillar<-hero"}));
    EXPECT_NEAR(hero.transform().position().x, 2.3f, 0.11f) << "reported when the boxes first meet";
    frames(5);
    EXPECT_EQ(log.size(), 2u) << "one report per contact, and the hero is not pushed";
    EXPECT_NEAR(hero.transform().position().x, 2.3f, 0.11f);
    // Deep inside the pillar for a while, Box2D never gives the body speed
    // to push it out with: it stays exactly where it was put.
    hero.transform().setPosition({2.9f, 0.3f, 0.0f});
    frames(60);
    auto place = engine.physics().bodyPlace(*hero.getComponent<Collider2D>());
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->position, (Vec2{2.9f, 0.3f}));
    for (b2Body* b = Physics2DInternals::world(engine.physics()).GetBodyList(); b != nullptr;
         b = b->GetNext()) {
        EXPECT_EQ(b->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
        EXPECT_EQ(b->GetAngularVelocity(), 0.0f);
    }
}

TEST_F(Physics2DTest, TriggerEnterAndExitReachBothSides) {
    GameObject& hero = box("hero", "Player", {0, 0, 0}, solid({0.5f, 0.5f}, BodyType::Moving));
    box("bone", "coin", {2, 0, 0}, trigger({0.5f, 0.5f}));
    frames(1);
    hero.transform().setPosition({2, 0, 0});
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"enter:hero<-bone", "enter:bone<-hero"}));
    hero.transform().setPosition({5, 0, 0});
    frames(1);
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "exit:hero<-bone");
}

TEST_F(Physics2DTest, TwoStaticBodiesNeverReport) {
    box("a", "Pilar", {0, 0, 0}, solid({1, 1}));
    box("b", "Pilar", {0.5f, 0, 0}, solid({1, 1}));
    frames(3);
    EXPECT_TRUE(log.empty());
}

TEST_F(Physics2DTest, DestroyedOrInactiveSideHearsNothing) {
    GameObject& hero = box("hero", "Player", {0, 0, 0}, solid({0.5f, 0.5f}, BodyType::Moving));
    GameObject& bone = box("bone", "coin", {2, 0, 0}, trigger({0.5f, 0.5f}));
    frames(1);
    bone.setActive(false);
    hero.transform().setPosition({2, 0, 0});
    frames(1);
    EXPECT_TRUE(log.empty()) << "an inactive trigger is out of the world";
    bone.setActive(true);
    frames(1);
    EXPECT_EQ(log.size(), 2u);
    engine.destroy(bone);
    frames(2);
    EXPECT_EQ(log.size(), 2u) << "no report about a destroyed object";
}

TEST_F(Physics2DTest, ScaleChangeReshapesTheBody) {
    GameObject& hero = box("hero", "Player", {0, 0, 0}, solid({0.2f, 0.2f}, BodyType::Moving));
    GameObject& pillar = box("pillar", "Pilar", {2, 0, 0}, solid({1, 1}));
    frames(1);
    EXPECT_TRUE(log.empty());
    pillar.transform().setLocalScale({4, 1, 1});  // now spans x 0..4
    frames(1);
    EXPECT_EQ(log.size(), 2u);
    (void)hero;
}

// A box that grows or shrinks keeps the touches it has: only a touch that
// really begins or ends is reported, however many frames it changes in.
TEST_F(Physics2DTest, ReshapedBoxKeepsItsTouches) {
    struct Case {
        const char* name;
        bool trigger;
        Vec3 scale;  // each frame, for ten frames, towards this
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases = {
        {"a pillar grown under the hero it touches", false, {1, 3, 1}, {}},
        {"a pillar narrowed off the hero and widened back",
         false,
         {0.1f, 1, 1},
         {"contact:box<-hero", "contact:hero<-box"}},
        {"a bone grown around the hero it holds", true, {3, 3, 1}, {}},
        {"a bone shrunk off the hero", true, {0.1f, 0.1f, 1}, {"exit:box<-hero", "exit:hero<-box"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        GameObject& hero = box("hero", "Player", {0.4f, 0.4f, 0}, solid({0.4f, 0.4f}, BodyType::Moving));
        GameObject& other = box("box", "Pilar", {0, 0, 0}, c.trigger ? trigger({1, 1}) : solid({1, 1}));
        frames(1);
        ASSERT_EQ(log.size(), 2u) << "touching from the start";
        log.clear();
        for (int i = 1; i <= 10; ++i) {
            const float f = static_cast<float>(i) / 10.0f;
            other.transform().setLocalScale(Vec3{1, 1, 1} + (c.scale - Vec3{1, 1, 1}) * f);
            frames(1);
        }
        if (!c.trigger && c.scale.x < 1.0f) {
            // Widened back: the touch that ended begins again.
            other.transform().setLocalScale({1, 1, 1});
            frames(1);
        }
        EXPECT_EQ(log, c.heard);
        engine.destroy(hero);
        engine.destroy(other);
        frames(1);
    }
}

TEST_F(Physics2DTest, RaycastReturnsEveryHitNearestFirstWithTags) {
    // Created far to near, so Box2D's own order would not be the answer.
    box("ground", "Pilar", {0, -6, 0}, solid({4, 1}));
    box("stick", "stick", {0, -3, 0}, solid({4, 0.2f}));
    box("area", "stop", {0, -1, 0}, trigger({4, 0.5f}));
    box("aside", "Pilar", {10, -3, 0}, solid({1, 1}));
    frames(1);

    auto hits = engine.physics().raycastAll({0, 0}, {0, -5});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].tag, "stop");
    EXPECT_EQ(hits[1].tag, "stick");
    EXPECT_EQ(hits[2].tag, "Pilar");
    EXPECT_EQ(hits[2].object->name(), "ground");
    EXPECT_NEAR(hits[0].distance, 0.75f, 1e-4f);
    EXPECT_NEAR(hits[1].distance, 2.9f, 1e-4f);
    EXPECT_NEAR(hits[2].point.y, -5.5f, 1e-4f);

    auto first = engine.physics().raycast({0, 0}, {0, -5}, std::numeric_limits<float>::infinity(), false);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->tag, "stick") << "triggers left out on request";
    EXPECT_EQ(engine.physics().raycastAll({0, 0}, {0, -5}, 2.0f).size(), 1u) << "a length limit";
    EXPECT_TRUE(engine.physics().raycastAll({0, 0}, {0, 0}).empty()) << "no direction, no ray";
}

TEST_F(Physics2DTest, RaycastFromInsideABoxMeetsItAtOnceAndSeesMovedBodies) {
    GameObject& stick = box("stick", "stick", {0, 0, 0}, solid({2, 2}));
    frames(1);
    auto hits = engine.physics().raycastAll({0, 0}, {0, -1});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].distance, 0.0f);
    stick.transform().setPosition({0, -10, 0});  // moved during the frame
    hits = engine.physics().raycastAll({0, 0}, {0, -1});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].distance, 9.0f, 1e-4f);
}

TEST_F(Physics2DTest, RaycastIntoAKeptListGivesTheSameHitsAndNothingLeftOver) {
    box("ground", "Pilar", {0, -6, 0}, solid({4, 1}));
    box("stick", "stick", {0, -3, 0}, solid({4, 0.2f}));
    box("area", "stop", {0, -1, 0}, trigger({4, 0.5f}));
    box("inside", "Player", {6, 0, 0}, solid({2, 2}));
    frames(1);
    struct Cast {
        Vec2 origin;
        Vec2 direction;
        float maxDistance;
        bool hitTriggers;
    };
    const float unlimited = std::numeric_limits<float>::infinity();
    // Many hits, then fewer, then one from inside a box, then none: each
    // cast must drop what the one before left in the list.
    const Cast casts[] = {
        {{0, 0}, {0, -5}, unlimited, true},  {{0, 0}, {0, -5}, unlimited, false},
        {{0, 0}, {0, -5}, 2.0f, true},       {{6, 0}, {0, -1}, unlimited, true},
        {{20, 0}, {0, -1}, unlimited, true}, {{0, 0}, {0, 0}, unlimited, true},
    };
    std::vector<RaycastHit2D> kept;
    for (const Cast& c : casts) {
        engine.physics().raycastAllInto(kept, c.origin, c.direction, c.maxDistance, c.hitTriggers);
        auto fresh = engine.physics().raycastAll(c.origin, c.direction, c.maxDistance, c.hitTriggers);
        ASSERT_EQ(kept.size(), fresh.size()) << "from " << c.origin.x << " along " << c.direction.y;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].object.get(), fresh[i].object.get());
            EXPECT_EQ(kept[i].tag, fresh[i].tag);
            EXPECT_EQ(kept[i].distance, fresh[i].distance);
            EXPECT_EQ(kept[i].point, fresh[i].point);
        }
    }
    EXPECT_TRUE(kept.empty()) << "the last cast had no direction";
}

// An unlimited ray reaches a metre past the farthest corner of any box the
// world holds: measured here corner by corner, the plain way, it must give
// a limited ray that meets the same things at the same distances, to the
// bit (a distance is the hit's fraction of the whole ray's length).
TEST_F(Physics2DTest, UnlimitedRayReachesAsFarAsMeasuringEveryCorner) {
    Random random(7);
    std::vector<GameObject*> made;
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        for (GameObject* o : made) {
            engine.destroy(*o);
        }
        made.clear();
        const int boxes = random.range(1, 8);
        for (int i = 0; i < boxes; ++i) {
            Vec3 at{random.range(-30.0f, 30.0f), random.range(-30.0f, 30.0f), 0.0f};
            Vec2 size{random.range(0.1f, 6.0f), random.range(0.1f, 6.0f)};
            GameObject& o = box("box" + std::to_string(i), "Pilar", at, solid(size));
            o.setActive(random.range(0, 4) != 0);
            made.push_back(&o);
        }
        frames(1);
        const Vec2 origin{random.range(-20.0f, 20.0f), random.range(-20.0f, 20.0f)};
        const Vec2 direction{random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f)};
        float reach = 1.0f;
        for (b2Body* b = Physics2DInternals::world(engine.physics()).GetBodyList(); b != nullptr;
             b = b->GetNext()) {
            if (!b->IsEnabled()) {
                continue;
            }
            for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
                const b2AABB& a = f->GetAABB(0);
                for (b2Vec2 c : {a.lowerBound, a.upperBound, b2Vec2(a.lowerBound.x, a.upperBound.y),
                                 b2Vec2(a.upperBound.x, a.lowerBound.y)}) {
                    reach = std::max(reach, distance(origin, Vec2{c.x, c.y}) + 1.0f);
                }
            }
        }
        auto unlimited = engine.physics().raycastAll(origin, direction);
        auto limited = engine.physics().raycastAll(origin, direction, reach);
        ASSERT_EQ(unlimited.size(), limited.size());
        for (std::size_t i = 0; i < unlimited.size(); ++i) {
            EXPECT_EQ(unlimited[i].object.get(), limited[i].object.get());
            EXPECT_EQ(unlimited[i].distance, limited[i].distance);
            EXPECT_EQ(unlimited[i].point, limited[i].point);
        }
    }
}

// A collider changed while its object stands still is seen by the very
// next ray cast, standing or moving, and whether a step came between or not.
TEST_F(Physics2DTest, ColliderChangedWhileItsObjectStandsIsSeenAtOnce) {
    struct Case {
        const char* name;
        void (*change)(GameObject&);
        float distance;  // of the first solid hit after the change; negative for none
    };
    const Case cases[] = {
        {"made taller",
         [](GameObject& o) {
             o.getComponent<Collider2D>()->setSize({1, 4});
         },
         3.0f},
        {"its box moved up",
         [](GameObject& o) {
             o.getComponent<Collider2D>()->setOffset({0, 1});
         },
         3.5f},
        {"made a trigger area", [](GameObject& o) { o.getComponent<Collider2D>()->setTrigger(true); }, -1.0f},
        {"switched off", [](GameObject& o) { o.getComponent<Collider2D>()->setEnabled(false); }, -1.0f},
        {"its object made inactive", [](GameObject& o) { o.setActive(false); }, -1.0f},
    };
    const float unlimited = std::numeric_limits<float>::infinity();
    for (const Case& c : cases) {
        for (BodyType type : {BodyType::Static, BodyType::Moving}) {
            for (bool stepBetween : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (type == BodyType::Moving ? ", moving" : ", static") +
                             (stepBetween ? ", a step between" : ""));
                GameObject& o = box("box", "Pilar", {0, 0, 0}, solid({1, 1}, type));
                frames(1);
                auto before = engine.physics().raycast({0, 5}, {0, -1}, unlimited, false);
                ASSERT_TRUE(before.has_value());
                EXPECT_NEAR(before->distance, 4.5f, 1e-4f);
                if (stepBetween) {
                    frames(1);
                }
                c.change(o);
                auto after = engine.physics().raycast({0, 5}, {0, -1}, unlimited, false);
                if (c.distance < 0.0f) {
                    EXPECT_FALSE(after.has_value());
                } else {
                    ASSERT_TRUE(after.has_value());
                    EXPECT_NEAR(after->distance, c.distance, 1e-4f);
                }
                engine.destroy(o);
                frames(1);
            }
        }
    }
}

// Bodies on random trees of transforms, the trees changed at random between
// ray casts and frames: after every cast (which places the bodies first)
// each body stands exactly where its object's world values put it, and it
// moved in Box2D exactly when those values changed, never when a value was
// only set again or a parent's change left it where it was.
TEST_F(EngineTest, BodiesMoveExactlyWhenTheirWorldTransformChanges) {
    struct Place {
        Vec2 position;
        float angle;
        bool operator==(const Place&) const = default;
    };
    // From the local values afresh, not from what the transforms keep.
    auto wanted = [](const Collider2D& c) {
        WorldSeen w = composedWorld(c.transform());
        return Place{w.position.xy(), w.rotation.angleZ() * (std::numbers::pi_v<float> / 180.0f)};
    };
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random(seed);
        TransformTree tree(engine, random, 8);
        std::vector<Collider2D*> colliders;
        for (GameObject* o : tree.objects) {
            if (random.range(0, 3) > 0) {
                ColliderDef def;
                def.size = {random.range(0.1f, 2.0f), random.range(0.1f, 2.0f)};
                def.offset = {random.range(-0.5f, 0.5f), random.range(-0.5f, 0.5f)};
                def.isTrigger = random.range(0, 4) == 0;
                def.body = random.range(0, 2) == 0 ? BodyType::Moving : BodyType::Static;
                colliders.push_back(&o->addComponent<Collider2D>(def));
            }
        }
        frames(1);
        // Placed again after the step, as every cast does.
        (void)engine.physics().raycastAll({0, 10}, {0, -1});
        std::vector<Place> placed;
        std::vector<Place> wants;
        for (const Collider2D* c : colliders) {
            ASSERT_TRUE(engine.physics().bodyPlace(*c).has_value());
            placed.push_back(
                {engine.physics().bodyPlace(*c)->position, engine.physics().bodyPlace(*c)->angle});
            wants.push_back(wanted(*c));
        }
        for (int round = 0; round < 300; ++round) {
            for (int k = random.range(0, 3); k > 0; --k) {
                tree.changeOne(random);
            }
            if (random.range(0, 3) == 0) {
                frames(1);  // Box2D's step may round a moving body's place
            }
            (void)engine.physics().raycastAll({0, 10}, {0, -1});
            for (std::size_t i = 0; i < colliders.size(); ++i) {
                Physics2D::BodyPlace body = *engine.physics().bodyPlace(*colliders[i]);
                Place now{body.position, body.angle};
                Place want = wanted(*colliders[i]);
                EXPECT_EQ(now, want) << "collider " << i << " round " << round;
                EXPECT_EQ(now != placed[i], want != wants[i]) << "collider " << i << " round " << round;
                placed[i] = now;
                wants[i] = want;
            }
        }
        tree.destroy();
        frames(1);
    }
}

// Two worlds alike but for the ray's shortcuts: one tests each box on its
// own and asks which boxes hold the origin only when one comes near it, the
// other walks Box2D's tree and asks its query every time. Rays start on the
// boxes' very corners and edges as Box2D places them, a float step to
// either side, run along the boxes' sides, and far out where floats are
// coarse, with boxes nudged after they were filed so that Box2D's bounds
// for them are no longer even around them; both worlds must meet the same
// things at the same points, to the bit.
TEST(Physics2DRayOriginTest, OriginsOnAndBesideBoxEdgesMeetWhatBox2DsTreeMeets) {
    struct World {
        explicit World(bool skip)
            : engine(EngineDef{.physics = {.skipClearOrigins = skip, .castPastEachBox = skip}}) {}
        Engine engine;
        std::vector<Collider2D*> colliders;
    };
    int originsInside = 0;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random(seed);
        World quick(true);
        World full(false);
        const float far = seed % 3 == 0 ? 0.0f : random.range(50.0f, 4000.0f);
        const int boxes = random.range(1, 7);
        for (int i = 0; i < boxes; ++i) {
            ColliderDef def;
            def.size = {random.range(0.02f, 3.0f), random.range(0.02f, 3.0f)};
            def.offset = {random.range(-0.5f, 0.5f), random.range(-0.5f, 0.5f)};
            def.isTrigger = random.range(0, 5) == 0;
            def.body = random.range(0, 2) == 0 ? BodyType::Moving : BodyType::Static;
            const Vec3 at{far + random.range(-3.0f, 3.0f), random.range(-3.0f, 3.0f), 0.0f};
            const float angles[] = {0.0f, 90.0f, -90.0f, random.range(-180.0f, 180.0f)};
            const float angle = angles[random.range(0, 4)];
            const Vec3 scale{random.range(0.2f, 2.0f), random.range(0.2f, 2.0f), 1.0f};
            for (World* w : {&quick, &full}) {
                GameObjectDef od;
                od.name = "box" + std::to_string(i);
                od.position = at;
                GameObject& o = w->engine.createObject(od);
                o.transform().setEulerAngles({0.0f, 0.0f, angle});
                o.transform().setLocalScale(scale);
                w->colliders.push_back(&o.addComponent<Collider2D>(def));
            }
        }
        quick.engine.step(kStep);
        full.engine.step(kStep);
        for (std::size_t i = 0; i < quick.colliders.size(); ++i) {
            if (random.range(0, 2) == 0) {
                const Vec3 nudge{random.range(-0.09f, 0.09f), random.range(-0.09f, 0.09f), 0.0f};
                for (World* w : {&quick, &full}) {
                    Transform& t = w->colliders[i]->transform();
                    t.setPosition(t.position() + nudge);
                }
            }
        }
        quick.engine.step(kStep);
        full.engine.step(kStep);

        std::vector<Vec2> origins;
        std::vector<std::pair<Vec2, Vec2>> alongSides;
        for (b2Body* b = Physics2DInternals::world(quick.engine.physics()).GetBodyList(); b != nullptr;
             b = b->GetNext()) {
            for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
                const auto* polygon = static_cast<const b2PolygonShape*>(f->GetShape());
                for (int v = 0; v < polygon->m_count; ++v) {
                    b2Vec2 next = polygon->m_vertices[(v + 1) % polygon->m_count];
                    for (b2Vec2 local : {polygon->m_vertices[v], 0.5f * (polygon->m_vertices[v] + next)}) {
                        b2Vec2 p = b2Mul(b->GetTransform(), local);
                        b2Vec2 side = b2Mul(b->GetTransform(), next) - p;
                        alongSides.push_back({{p.x, p.y}, {side.x, side.y}});
                        for (float dx : {-1.0f, 0.0f, 1.0f}) {
                            for (float dy : {-1.0f, 0.0f, 1.0f}) {
                                origins.push_back(
                                    {std::nextafter(p.x, p.x + dx), std::nextafter(p.y, p.y + dy)});
                            }
                        }
                    }
                }
            }
        }
        for (int i = 0; i < 40; ++i) {
            origins.push_back({far + random.range(-5.0f, 5.0f), random.range(-5.0f, 5.0f)});
        }
        auto sameHits = [&](Vec2 origin, Vec2 d) {
            auto a = quick.engine.physics().raycastAll(origin, d);
            auto b = full.engine.physics().raycastAll(origin, d);
            ASSERT_EQ(a.size(), b.size()) << "from " << origin.x << ", " << origin.y;
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].object->name(), b[i].object->name());
                EXPECT_EQ(a[i].distance, b[i].distance);
                EXPECT_EQ(a[i].point, b[i].point);
                EXPECT_EQ(a[i].normal, b[i].normal);
            }
        };
        for (Vec2 origin : origins) {
            for (b2Body* b = Physics2DInternals::world(quick.engine.physics()).GetBodyList(); b != nullptr;
                 b = b->GetNext()) {
                if (b->GetFixtureList()->TestPoint(b2Vec2(origin.x, origin.y))) {
                    ++originsInside;
                }
            }
            const Vec2 direction{random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f)};
            for (Vec2 d : {Vec2{0.0f, -5.0f}, direction}) {
                sameHits(origin, d);
            }
        }
        for (auto [origin, side] : alongSides) {
            sameHits(origin, side);
            sameHits(origin, Vec2{-side.x, -side.y});
        }
    }
    EXPECT_GT(originsInside, 100) << "many origins lie in or on a box";
}

// The program defines none of Box2D's own symbols: Box2D's step is timed by
// Box2D's own clock, so a busy step (hundreds of overlapping bodies, their
// contacts found) reads a time on its profile.
TEST(Box2DProfileTest, BusyStepsAreTimedByBox2DsOwnClock) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "Box2D builds no clock for WebAssembly: its profile reads zero there";
#endif
    Engine engine(EngineDef{1});
    b2World& world = Physics2DInternals::world(engine.physics());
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
    EXPECT_GT(world.GetContactCount(), 1000) << "a busy step, not an empty one";
    EXPECT_GT(world.GetProfile().step, 0.0f);
    EXPECT_GT(world.GetProfile().collide, 0.0f);
}

}  // namespace
}  // namespace pillars::test
