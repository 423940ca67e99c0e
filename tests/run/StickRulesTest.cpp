#include <cstdint>
#include <initializer_list>

#include "core/FloatBits.h"
#include "engine/Animator.h"
#include "engine/Input.h"
#include "run/StickRules.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

// The touch after one frame of `events`.
Input touchAfter(std::initializer_list<InputEvent> events) {
    // Events are queued first and beginFrame then turns them into the touch state of one frame.
    // Without that call the queries would not see them yet.
    Input input;
    for (InputEvent e : events) {
        input.push(e);
    }
    input.beginFrame();
    return input;
}

TEST(StickTouchTest, OnlyAStandingStickNotYetLetGoTakesTheTouch) {
    // The two flags after the input are whether the stick stands and whether it has been let go.
    // The touch counts for the pair true, false and is ignored for the other two pairs tried here.
    Input held = touchAfter({InputEvent::PrimaryDown});
    ASSERT_TRUE(held.primaryHeld());
    StickTouch fresh = stickTouch(held, true, false);
    EXPECT_TRUE(fresh.ready);
    EXPECT_TRUE(fresh.grow);
    EXPECT_FALSE(fresh.release);

    StickTouch letGo = stickTouch(held, true, true);
    EXPECT_FALSE(letGo.ready) << "one release per drop: nothing more till the reset";
    EXPECT_FALSE(letGo.grow);
    StickTouch fallen = stickTouch(held, false, false);
    EXPECT_FALSE(fallen.ready);
    EXPECT_FALSE(fallen.grow);
}

TEST(StickTouchTest, TheReleaseLetsGoOnlyTheFirstTime) {
    Input released = touchAfter({InputEvent::PrimaryDown});
    // The press and the release fall in separate frames, so the second one sees the end of a touch
    // that was already held.
    released.push(InputEvent::PrimaryUp);
    released.beginFrame();
    ASSERT_TRUE(released.primaryReleased());
    EXPECT_TRUE(stickTouch(released, true, false).release);
    // The frame of the release adds no length, so the stick drops with the height it had in the
    // last held frame.
    EXPECT_FALSE(stickTouch(released, true, false).grow);
    EXPECT_FALSE(stickTouch(released, true, true).release);
    EXPECT_FALSE(stickTouch(released, false, false).release);
}

using StickGrowthTest = EngineTest;

TEST_F(StickGrowthTest, GrowsBySpeedTimesTheFrameUpToTheCapAndSaysSo) {
    GameObject& stick = make("stick");
    stick.transform().setLocalScale({0.02f, 0.5f, 1.0f});
    Ref<Animator> anim(&stick.addComponent<Animator>());

    growStick(stick.transform(), anim, 0.25f, 2.0f);
    EXPECT_FLOAT_EQ(stick.transform().localScale().y, 1.0f);
    EXPECT_FLOAT_EQ(stick.transform().localScale().x, 0.02f) << "only the length grows";
    EXPECT_TRUE(anim->getBool("scaling"));

    // The cap stops growth once the stick is past it, not at it: the frame
    // that starts at the cap still grows, but a long frame only by the
    // sixtieth of a second that takes it past.
    growStick(stick.transform(), anim, 0.25f, 2.0f, 1.0f);
    EXPECT_FLOAT_EQ(stick.transform().localScale().y, 1.0f + 2.0f / 60.0f);
    growStick(stick.transform(), anim, 0.25f, 2.0f, 1.0f);
    EXPECT_FLOAT_EQ(stick.transform().localScale().y, 1.0f + 2.0f / 60.0f);
    // Below the cap a long frame grows up to the first step past it.
    stick.transform().setLocalScale({0.02f, 0.5f, 1.0f});
    growStick(stick.transform(), anim, 1.0f, 2.0f, 1.0f);
    EXPECT_GT(stick.transform().localScale().y, 1.0f);
    EXPECT_LE(stick.transform().localScale().y, 1.0f + 2.0f / 60.0f + 1e-5f);
    EXPECT_TRUE(anim->getBool("scaling")) << "held past the cap it still plays growing";
}

TEST_F(StickGrowthTest, LettingGoMarksTheDropAndKicksOnce) {
    GameObject& stick = make("stick");
    Ref<Animator> anim(&stick.addComponent<Animator>());
    bool dropped = false;
    // The flag is passed by reference and belongs to the caller, who has to keep it for later
    // frames.
    letGoStick(dropped, anim);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(anim->pendingTriggers("kick"), 1);
}

TEST(FallRotationTest, TheRotationOfTheAngleAskedForEachTime) {
    FallRotation fall;
    // One object answers them all in turn, so a rotation kept from an earlier call must not leak
    // into a later one. The list repeats an angle, returns to one after a change, and switches
    // between 0 and -0.
    const float angles[] = {-90.0f, -90.0f, -180.0f, -90.0f, 0.0f, -0.0f, 0.0f, 45.5f};
    for (float degrees : angles) {
        Quat expected = Quat::fromEuler(0, 0, degrees);
        Quat got = fall.about(degrees);
        // Quaternions that differ in the sign of a zero compare equal, so the bits of z are
        // checked as well.
        EXPECT_EQ(floatBits(got.z), floatBits(expected.z)) << degrees;
        EXPECT_EQ(got, expected) << degrees;
    }
}

}  // namespace
}  // namespace pillars::test
