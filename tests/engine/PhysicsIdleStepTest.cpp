#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Random.h"
#include "engine/Collider2D.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"

namespace pillars::test {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// Notes every physics report as "frame event:self<-other".
struct Heard : ComponentBase<Heard> {
    std::vector<std::string>* log = nullptr;
    void note(const std::string& what, Collider2D& other) {
        log->push_back(std::to_string(engine().time().frameCount()) + " " + what + ":" + gameObject().name() +
                       "<-" + other.gameObject().name());
    }
    void onCollisionEnter2D(const Collision2D& c) override { note("contact", *c.other); }
    void onTriggerEnter2D(Collider2D& other) override { note("enter", other); }
    void onTriggerExit2D(Collider2D& other) override { note("exit", other); }
};

// A small run: a moving hero whose box is off its origin (as the game's is,
// so that Box2D's step rounds its position), two pillars, a bone that comes
// and goes, and a stick that grows. Everything is done to it through the
// transforms and components, as the game does.
struct World {
    explicit World(bool skipIdle) {
        engine.physics().setSkipIdleSteps(skipIdle);
        hero = &add("hero", {0.35f, 0, 0}, {{0.5f, 0.7f}, {0.0f, 0.4f}, false, BodyType::Moving});
        add("pillar", {0, 0, 0}, {{1.0f, 7.12f}, {0.0f, -3.56f}, false, BodyType::Static});
        far = &add("far", {3.5f, 0, 0}, {{1.0f, 7.12f}, {0.0f, -3.56f}, false, BodyType::Static});
        stick = &add("stick", {0.5f, 0, 0}, {{0.03f, 1.0f}, {0.0f, 0.5f}, false, BodyType::Static});
        stick->transform().setLocalScale({1.0f, 0.0f, 1.0f});
        addBone();
    }
    GameObject& add(const std::string& name, Vec3 at, ColliderDef def) {
        GameObjectDef od;
        od.name = name;
        od.position = at;
        GameObject& o = engine.createObject(od);
        o.addComponent<Collider2D>(def);
        o.addComponent<Heard>().log = &log;
        return o;
    }
    void addBone() {
        bone = &add("bone", {1.8f, 0.3f, 0}, {{0.4f, 0.35f}, {0.0f, -0.3f}, true, BodyType::Static});
    }

    // One thing done to the world between frames, chosen by `what`.
    void act(int what, float amount) {
        switch (what) {
            case 0:  // walk a bit, or jump far; low enough to touch a pillar's top
                hero->transform().setPosition({amount * 4.0f, -0.2f, 0});
                break;
            case 1:  // grow the stick
                stick->transform().setLocalScale({1.0f, amount * 3.0f, 1.0f});
                break;
            case 2:  // the bone goes out of the scene and back
                bone->setActive(!bone->activeSelf());
                break;
            case 3:  // a bone picked up, and a new one in its place
                engine.destroy(*bone);
                addBone();
                break;
            case 4:  // a pillar widened
                far->transform().setLocalScale({0.5f + amount, 1.0f, 1.0f});
                break;
            case 5:  // the stick's box turned into a trigger area and back
                stick->getComponent<Collider2D>()->setTrigger(
                    !stick->getComponent<Collider2D>()->isTrigger());
                break;
            case 6:  // a pause, or its end
                engine.time().setTimeScale(engine.time().timeScale() > 0.0f ? 0.0f : 1.0f);
                break;
            default:  // the hero put back where it stands
                hero->transform().setPosition(hero->transform().position());
                break;
        }
    }

    std::vector<std::string> log;
    Engine engine;
    GameObject* hero = nullptr;
    GameObject* far = nullptr;
    GameObject* stick = nullptr;
    GameObject* bone = nullptr;
};

// The same world stepped with and without the idle skip, the same things
// done to both at random frames between long quiet spells: every report
// comes at the same frame, and what a ray finds is the same after every
// frame (a ray sees Box2D's bodies as they stand).
TEST(PhysicsIdleStepTest, SkippingQuietFramesChangesNoReportAndNoRayHit) {
    std::uint64_t skipped = 0;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        World skipping(true);
        World stepping(false);
        Random random(seed);
        for (int frame = 0; frame < 400; ++frame) {
            // Now and then one change, sometimes two in the same frame.
            while (random.range(0, 100) < 8) {
                int what = random.range(0, 8);
                float amount = random.range(0.0f, 1.0f);
                skipping.act(what, amount);
                stepping.act(what, amount);
            }
            skipping.engine.step(kStep);
            stepping.engine.step(kStep);
            ASSERT_EQ(skipping.log, stepping.log) << "frame " << frame;
            for (float x : {0.35f, 1.8f, 3.5f}) {
                auto a = skipping.engine.physics().raycastAll({x, 2.0f}, {0.0f, -1.0f});
                auto b = stepping.engine.physics().raycastAll({x, 2.0f}, {0.0f, -1.0f});
                ASSERT_EQ(a.size(), b.size()) << "frame " << frame << " x " << x;
                for (std::size_t i = 0; i < a.size(); ++i) {
                    EXPECT_EQ(a[i].object->name(), b[i].object->name());
                    EXPECT_EQ(a[i].distance, b[i].distance);
                }
            }
        }
        EXPECT_EQ(stepping.engine.physics().idleStepsSkipped(), 0u);
        skipped += skipping.engine.physics().idleStepsSkipped();
    }
    EXPECT_GT(skipped, 0u) << "the quiet spells were skipped";
}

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
        World world(true);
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

}  // namespace
}  // namespace pillars::test
