/*
 * Follows a stick from the press to the judgement and checks that one release counts once. A
 * release kicks the stick, about 0.2 s later it stops being ready and falls, and at 0.8 s its end
 * is judged, which counts a move and sends the hero off. The first cases step the scene by frames
 * and set fields where exact values matter. The last ones play timed input scripts through whole
 * runs, where the order of touches is the point.
 */
#include "support/RunFixture.h"
#include "support/ScriptRun.h"

namespace pillars::test {
namespace {

using NEWSTICKTest = RunTest;

TEST_F(NEWSTICKTest, ReleaseKicksThenFallsThenJudgesAtPointEight) {
    holdFrames(30);  // 0.5 s at 2 units a second
    EXPECT_NEAR(stick().transform().localScale().y, 1.0f, 1e-4f);
    EXPECT_EQ(stick().anim->pendingTriggers("kick"), 1);
    EXPECT_TRUE(stick().anim->getBool("scaling"));
    EXPECT_TRUE(stick().large) << "still ready for 0.2 s";
    seconds(0.2f);
    EXPECT_FALSE(stick().large);
    EXPECT_FALSE(stick().stickstand->gameObject().activeSelf()) << "growing sound off";
    EXPECT_EQ(manager().playermoves, 0);
    // Together with the 0.2 s above this makes 0.8 s since the release, the moment of the
    // judgement.
    seconds(0.6f);
    EXPECT_EQ(manager().playermoves, 1);
    EXPECT_TRUE(hero().havetarget);
    EXPECT_NEAR(stick().transform().rotation().angleZ(), -90.0f, 1e-3f)
        << "constructor fall speed: one frame";
}

TEST_F(NEWSTICKTest, HoldingWhileFallingGrowsNothingAndLandingSoundPlaysOnce) {
    auto* audio = dynamic_cast<HeadlessAudio*>(&engine.audio());
    ASSERT_NE(audio, nullptr);
    holdFrames(10);
    // Past the 0.2 s kick, so the stick is falling when the next press arrives. That press is then
    // held through the landing and the judgement.
    seconds(0.25f);
    float length = stick().transform().localScale().y;
    engine.input().push(InputEvent::PrimaryDown);
    seconds(1.0f);
    engine.input().push(InputEvent::PrimaryUp);
    frames(2);
    EXPECT_EQ(stick().transform().localScale().y, length);
    int landings = 0;
    // The list holds all clips played so far, so the landing sound is counted by name. A second
    // landing during the long hold would make it 2.
    for (const auto& p : audio->played()) {
        landings += p.clip == "stick-land" ? 1 : 0;
    }
    EXPECT_EQ(landings, 1);
}

TEST_F(NEWSTICKTest, FarEndExactlyOnAnEdgeIsOffThePillar) {
    Bounds b = nextBounds();
    struct Case {
        float end;
        bool on;
        float target;
    };
    // Both edges count as a miss, and the nearest float inside either edge counts as a hit. A miss
    // sends the hero 0.2 past the stick's end; a hit sends it to 0.4 before the far edge, wherever
    // on the pillar the stick came down.
    const Case cases[] = {
        {b.min.x, false, b.min.x + 0.2f},
        {b.max.x, false, b.max.x + 0.2f},
        {std::nextafter(b.min.x, 100.0f), true, b.max.x - 0.4f},
        {std::nextafter(b.max.x, -100.0f), true, b.max.x - 0.4f},
    };
    for (const Case& c : cases) {
        stick().targetx = c.end;
        float got = stick().gettargetx();
        EXPECT_EQ(hero().onpilar, c.on) << c.end;
        EXPECT_FLOAT_EQ(got, c.target) << c.end;
        EXPECT_TRUE(hero().havetarget);
    }
}

TEST_F(NEWSTICKTest, SecondHoldWithinTheKickNeitherGrowsNorJudgesAgain) {
    holdFrames(20);
    frames(1);
    // Length stays at 20 frames / 60 * 2 = 0.667.
    holdFrames(5);  // pressed and released again within 0.2 s of the first release
    float length = stick().transform().localScale().y;
    EXPECT_NEAR(length, 20.0f / 60.0f * 2.0f, 1e-4f);
    seconds(0.7f);
    EXPECT_EQ(manager().playermoves, 1);
    // A judgement for the second release would come about 0.1 s after the first one. This wait
    // gives it time to show up as a second move.
    seconds(0.15f);
    EXPECT_EQ(manager().playermoves, 1) << "one release, one judgement";
}

TEST_F(NEWSTICKTest, ReleaseWithoutHoldIsJudgedJustInsideTheStandingPillar) {
    // The stick stands 0.1 inside the edge, so adding 0.1 to its base gives the edge itself.
    float standingEdge = stick().transform().position().x + 0.1f;
    tap();
    seconds(0.9f);
    EXPECT_EQ(manager().playermoves, 1);
    EXPECT_FALSE(hero().onpilar);
    // With almost no length the end is the base, and the miss rule adds 0.2. The tolerance leaves
    // room for one frame of growth, 2 / 60 = 0.033.
    EXPECT_NEAR(hero().targetx, standingEdge - 0.1f + 0.2f, 0.05f);
}

TEST_F(NEWSTICKTest, ResetStandsAtTheEdgeWithNoHeightKeepingTheAngle) {
    stick().rotationangle = -180.0f;
    stick().large = false;
    stick().transform().setEulerAngles({0, 0, -90});
    stick().resetstick(manager().nextcube);
    EXPECT_TRUE(stick().large);
    EXPECT_EQ(stick().transform().localScale(), (Vec3{0.02f, 0.0f, 1.0f}));
    EXPECT_NEAR(stick().transform().rotation().angleZ(), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(stick().transform().position().x, nextBounds().max.x - 0.1f);
    EXPECT_EQ(stick().transform().position().z, 4.0f);
    // The reset turns the transform upright but leaves this field alone, so a caller that wants
    // another fall angle has to set it itself.
    EXPECT_EQ(stick().rotationangle, -180.0f);
}

// A second tap straight after a release that lands in the perfect window.
TEST(NEWSTICKOneReleaseTest, TapAfterAPerfectReleaseAddsNoSecondBonus) {
    ScriptRun once;
    once.play("0.5 press\n1.9 release", 6.0);
    ASSERT_EQ(once.logged("perfect"), 1u) << "the release is a perfect one";
    ScriptRun twice;
    // The extra tap comes 0.1 s after the release, inside the kick. The plain run serves as the
    // yardstick, so the score needs no fixed number here.
    twice.play("0.5 press\n1.9 release\n2.0 tap", 6.0);
    EXPECT_EQ(twice.logged("perfect"), 1u);
    EXPECT_EQ(twice.manager().socre, once.manager().socre);
    EXPECT_EQ(twice.manager().playermoves, 1);
}

// The click on the revive button comes up after the revive has put a fresh
// stick in place; that stick must not take the click's release as its own.
TEST(NEWSTICKOneReleaseTest, BonesReviveClickDropsNoFreshStick) {
    ScriptRun run;
    // Holding for 0.4 s gives 0.8 units, too short to reach the pillar. That drop is judged at
    // about 1.7 s, so the revive is on offer by the click at 2.5 s.
    run.play("0.5 press\n0.9 release\n2.5 click ReviveWithBones", 6.0);
    ASSERT_EQ(run.logged("in Revive Function"), 1u);
    EXPECT_EQ(run.manager().socre, 0) << "no free point";
    EXPECT_EQ(run.manager().playermoves, 1);
    EXPECT_TRUE(run.stick().large);
    EXPECT_FALSE(run.stick().dropped);
    EXPECT_EQ(run.stick().transform().localScale().y, 0.0f);
}

}  // namespace
}  // namespace pillars::test
