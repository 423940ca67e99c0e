#include "support/ClassicFixture.h"

namespace pillars::test {
namespace {

using genratestickTest = ClassicTest;

TEST_F(genratestickTest, ReleaseHandsOutBothWalkTargetsAtPointEight) {
    struct Case {
        const char* name;
        float end;  // where the stick's end is to land
        bool onPillar;
    };
    const Bounds next = nextBounds();
    const Case cases[] = {
        {"on the next pillar", (next.min.x + next.max.x) / 2.0f, true},
        {"short of it", next.min.x - 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reload();
        float perFrame = kStep * stick().sclaingspeed;
        int n = static_cast<int>(std::lround((c.end - stick().transform().position().x) / perFrame));
        holdFrames(n);
        EXPECT_NEAR(stick().transform().localScale().y, n * perFrame, 1e-4f);
        EXPECT_TRUE(stick().anim->getBool("scaling"));
        EXPECT_EQ(stick().anim->pendingTriggers("kick"), 1);
        EXPECT_TRUE(stick().large) << "still growing for 0.2 s";
        seconds(0.2f);
        EXPECT_FALSE(stick().large);
        seconds(0.55f);
        EXPECT_FALSE(hero().movetarget.alive());
        EXPECT_EQ(manager().playermoves, 0);

        seconds(0.05f);
        EXPECT_EQ(hero().movetarget.get(), &stickEnd());
        EXPECT_EQ(manager().playermoves, 1);
        EXPECT_TRUE(mainHero().havetarget);
        EXPECT_EQ(mainHero().onpilar, c.onPillar);
        float farEnd = stickEnd().transform().position().x;
        EXPECT_NEAR(mainHero().targetx, c.onPillar ? next.max.x - 0.4f : farEnd + 0.2f, 0.01f)
            << "judged on the stick's far end as it lies";
    }
}

TEST_F(genratestickTest, FallIsScaledByTheFrameTime) {
    holdFrames(30);
    ASSERT_TRUE(until([&] { return !stick().large; }));
    float before = stick().transform().rotation().angleZ();
    frames(1);
    // 10 a second over 1/60 s: a sixth of the remaining 90 degrees.
    EXPECT_NEAR(before - stick().transform().rotation().angleZ(), 15.0f, 0.01f);
    seconds(1.0f);
    EXPECT_NEAR(stick().transform().rotation().angleZ(), -90.0f, 0.01f);
}

// The hero's fail turns the lying stick on over: the fall follows an angle
// changed after it began, as often as it changes.
TEST_F(genratestickTest, TheFallFollowsAnAngleChangedOnTheWay) {
    // The hero stays put: its own fail would turn the stick over too.
    hero().setEnabled(false);
    holdFrames(30);
    ASSERT_TRUE(until([&] { return !stick().large; }));
    const float angles[] = {-90.0f, -180.0f, -45.0f};
    for (float angle : angles) {
        SCOPED_TRACE(angle);
        stick().rotationangle = angle;
        seconds(1.5f);
        float now = stick().transform().rotation().angleZ();
        // -180 and 180 are the same way round.
        float off = std::fmod(now - angle + 540.0f, 360.0f) - 180.0f;
        EXPECT_NEAR(off, 0.0f, 0.01f) << "at " << now;
    }
}

TEST_F(genratestickTest, TouchesWhileFallingDoNothing) {
    holdFrames(30);
    seconds(0.25f);
    ASSERT_FALSE(stick().large);
    float length = stick().transform().localScale().y;
    holdFrames(30);
    seconds(1.0f);
    EXPECT_EQ(stick().transform().localScale().y, length);
    EXPECT_EQ(stick().anim->pendingTriggers("kick"), 1);
    EXPECT_EQ(manager().playermoves, 1);
}

// One release, one drop: a second touch within 0.2 s of the release
// neither lengthens the falling stick nor hands out a second move.
TEST_F(genratestickTest, QuickSecondTapNeitherLengthensNorHandsOutAgain) {
    holdFrames(30);
    holdFrames(5);  // within 0.2 s of the first release
    EXPECT_NEAR(stick().transform().localScale().y, 30 * kStep * 2.0f, 1e-4f);
    EXPECT_EQ(stick().anim->pendingTriggers("kick"), 1);
    seconds(2.0f);
    EXPECT_EQ(manager().playermoves, 1);
}

TEST_F(genratestickTest, ResetStandsAFreshStickAndKeepsTheFallAngle) {
    holdFrames(30);
    seconds(1.0f);
    stick().rotationangle = -180.0f;
    stick().resetstick({5.0f, kLine});
    EXPECT_TRUE(stick().large);
    EXPECT_NEAR(stick().transform().rotation().angleZ(), 0.0f, 1e-4f);
    EXPECT_EQ(stick().transform().localScale(), (Vec3{0.03f, 0.0f, 1.0f}));
    EXPECT_EQ(stick().transform().position(), (Vec3{5.0f, kLine, 4.0f}));
    EXPECT_EQ(stick().rotationangle, -180.0f);
}

TEST_F(genratestickTest, HandOutCountsAMoveAfterTheHeroIsGone) {
    hero().transform().setPosition({-5.0f, kLine, 0.0f});  // over nothing
    seconds(2.1f);
    ASSERT_EQ(engine.findFirst<player>(), nullptr);
    // The fail panel takes every touch while it is up; a stick that still
    // gets one (the panel put away by hand) must cope without its hero.
    GameObject* failpanel = engine.findObject("failpanel");
    ASSERT_NE(failpanel, nullptr);
    ASSERT_TRUE(failpanel->activeSelf());
    holdFrames(10);
    seconds(0.8f);
    EXPECT_EQ(manager().playermoves, 0) << "a hold under the fail panel reached the stick";
    failpanel->setActive(false);
    holdFrames(10);
    seconds(0.8f);
    EXPECT_EQ(manager().playermoves, 1);
    for (const LogLine& l : logs.lines()) {
        EXPECT_NE(l.level, LogLevel::Error) << l.text;
    }
}

}  // namespace
}  // namespace pillars::test
