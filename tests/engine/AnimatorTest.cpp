#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Sprite.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

class AnimatorTest : public EngineTest {
protected:
    Animator& animator(MotionSettings settings) {
        auto& a = make("animated").addComponent<Animator>();
        a.setMotionSettings(std::move(settings));
        frames(1);
        return a;
    }
    // Advances in steps of a frame, the object moving `dx` each step.
    Motion run(Animator& a, int steps, float dx = 0.0f) {
        Motion m;
        for (int i = 0; i < steps; ++i) {
            t_ += kStep;
            x_ += dx;
            m = a.advance(t_, {x_, 0, 0});
        }
        return m;
    }
    double t_ = 0.0;
    float x_ = 0.0f;
};

// Names that sort next to each other, one the start of another: each keeps
// its own value, however the sets and fires interleave, and a name set again
// is the same entry.
TEST_F(AnimatorTest, EachNameKeepsItsOwnBoolAndTriggerCount) {
    Animator& a = animator({});
    struct Step {
        const char* name;
        bool value;
    };
    const Step steps[] = {{"scaling", true}, {"scal", false}, {"scalingx", true}, {"scaling", false},
                          {"", true},        {"scal", true},  {"scaling", true},  {"scalingx", false}};
    std::map<std::string, bool> expected;
    std::map<std::string, int> fired;
    for (const Step& step : steps) {
        a.setBool(step.name, step.value);
        a.setTrigger(step.name);
        expected[step.name] = step.value;
        ++fired[step.name];
        for (const auto& [name, value] : expected) {
            SCOPED_TRACE("after setting \"" + std::string(step.name) + "\", reading \"" + name + "\"");
            EXPECT_EQ(a.getBool(name), value);
            EXPECT_EQ(a.pendingTriggers(name), fired[name]);
        }
    }
    EXPECT_FALSE(a.getBool("scali")) << "never set";
    EXPECT_EQ(a.pendingTriggers("scali"), 0);
    EXPECT_FALSE(a.takeTrigger("scali"));
    for (const auto& [name, count] : fired) {
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(a.takeTrigger(name)) << name;
        }
        EXPECT_FALSE(a.takeTrigger(name)) << name;
    }
}

TEST_F(AnimatorTest, BobHopsOnlyWhileTheObjectMovesAndTheBoolHolds) {
    MotionSettings s;
    s.bob = true;
    s.bobWhile = "walking";
    s.bobOnlyWhileMoving = true;
    Animator& a = animator(s);
    run(a, 1);
    EXPECT_EQ(run(a, 20, 0.1f), Motion{}) << "moving, but the bool is off";
    a.setBool("walking", true);
    EXPECT_EQ(run(a, 20), Motion{}) << "the bool is on, but it stands still";
    float highest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        Motion m = run(a, 1, 0.1f);
        highest = std::max(highest, m.offset.y);
        EXPECT_GE(m.offset.y, 0.0f) << "the hop never dips below the ground";
        EXPECT_LE(m.offset.y, s.bobHeight + 1e-6f);
    }
    EXPECT_GT(highest, s.bobHeight * 0.8f);
    EXPECT_EQ(run(a, 30), Motion{}) << "it fades out once the walk stops";
}

TEST_F(AnimatorTest, SquashTakesEveryPendingTriggerAndSettlesBack) {
    MotionSettings s;
    s.squashOn = "kick";
    s.squashAmount = {0.4f, 0.2f};
    s.squashSeconds = 0.25f;
    Animator& a = animator(s);
    a.setTrigger("kick");
    a.setTrigger("kick");
    run(a, 1);
    EXPECT_EQ(a.pendingTriggers("kick"), 0);
    Motion deepest = run(a, 4);
    EXPECT_GT(deepest.scale.x, 1.1f) << "wider";
    EXPECT_LT(deepest.scale.y, 0.97f) << "shorter";
    EXPECT_NEAR((deepest.scale.x - 1.0f) / (1.0f - deepest.scale.y), 2.0f, 1e-3f) << "in the set proportion";
    EXPECT_EQ(run(a, 15), Motion{}) << "back to its own shape after the squash's time";
}

TEST_F(AnimatorTest, ShakeDiesAwayAndSwitchesTheAnimatorOff) {
    MotionSettings s;
    s.shakeWhileEnabled = true;
    s.shakeAmplitude = 0.3f;
    s.shakeSeconds = 0.5f;
    Animator& a = animator(s);
    a.setEnabled(false);
    EXPECT_EQ(run(a, 5), Motion{}) << "still while off";
    a.setEnabled(true);
    float early = 0.0f;
    float late = 0.0f;
    for (int i = 0; i < 29; ++i) {
        float size = run(a, 1).offset.length();
        EXPECT_LE(size, s.shakeAmplitude * 1.5f);
        (i < 8 ? early : late) = std::max(i < 8 ? early : late, size);
    }
    EXPECT_TRUE(a.enabled());
    EXPECT_GT(early, late * 2.0f) << "it dies away";
    run(a, 2);
    EXPECT_FALSE(a.enabled()) << "over after half a second";
    a.setEnabled(true);
    EXPECT_GT(run(a, 1).offset.length(), 0.1f) << "switched on again, it shakes again from the start";
}

TEST_F(AnimatorTest, AdvancingTwiceAtOneTimeAndWhileOffChangesNothing) {
    MotionSettings s;
    s.squashOn = "kick";
    Animator& a = animator(s);
    a.setEnabled(false);
    a.setTrigger("kick");
    run(a, 3);
    EXPECT_EQ(a.pendingTriggers("kick"), 1) << "an animator switched off leaves its triggers";
    a.setEnabled(true);
    Motion first = run(a, 3);
    a.setTrigger("kick");
    EXPECT_EQ(a.advance(t_, {}), first);
    EXPECT_EQ(a.pendingTriggers("kick"), 1);
}

// Only frames that are drawn move the animations, and each sprite gets the
// motion of the animator on its object.
class MotionCollector : public Renderer {
public:
    void render(const FrameView& view) override {
        motions.assign(view.spriteMotions.begin(), view.spriteMotions.end());
        camera = view.cameraMotion;
        sprites = view.sprites.size();
    }
    bool drawsFrames() const override { return drawing; }
    bool drawing = true;
    std::vector<Motion> motions;
    Motion camera;
    std::size_t sprites = 0;
};

TEST_F(AnimatorTest, DrawnFramesCarryEachSpritesMotionAndTheCameraShake) {
    MotionCollector out;
    engine.setRenderer(&out);
    GameObjectDef camDef;
    camDef.tag = "MainCamera";
    camDef.position = {0, 0, -10};
    GameObject& cam = engine.createObject(camDef);
    cam.addComponent<Camera>();
    MotionSettings shaking;
    shaking.shakeWhileEnabled = true;
    cam.addComponent<Animator>().setMotionSettings(shaking);

    GameObject& still = make("still");
    still.addComponent<Sprite>().setOrder(1);
    GameObject& kicked = make("kicked");
    kicked.addComponent<Sprite>().setOrder(2);
    MotionSettings squash;
    squash.squashOn = "kick";
    auto& anim = kicked.addComponent<Animator>();
    anim.setMotionSettings(squash);

    out.drawing = false;
    anim.setTrigger("kick");
    frames(3);
    EXPECT_EQ(anim.pendingTriggers("kick"), 1) << "headless frames move nothing";
    out.drawing = true;
    frames(4);
    ASSERT_EQ(out.motions.size(), out.sprites);
    ASSERT_EQ(out.motions.size(), 2u);
    EXPECT_EQ(out.motions[0], Motion{});
    EXPECT_NE(out.motions[1].scale.x, 1.0f);
    EXPECT_GT(out.camera.offset.length(), 0.0f);
    engine.setRenderer(nullptr);
}

}  // namespace
}  // namespace pillars::test
