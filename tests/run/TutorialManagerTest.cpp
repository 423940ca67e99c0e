#include "run/TutorialManager.h"
#include "screens/mainpanelscritp.h"
#include "support/RunFixture.h"
#include "support/ScriptRun.h"

namespace pillars::test {
namespace {

constexpr const char* kTooShort = "Pressed Untill Stretch The Stick through Next Point";
constexpr const char* kPraise = "Well Done, Now Lets Play the Game";

// The real tutorial scene.
class TutorialManagerTest : public RunTest {
protected:
    // The base fixture has to set up first, since its engine is what loads the tutorial. The extra
    // frame lets the scene run once before a test looks at it.
    void SetUp() override {
        RunTest::SetUp();
        engine.loadSceneNow("tutorial");
        frames(1);
    }
    // Looked up on each call, so it follows scene changes. It dereferences the result and may be
    // used only while the tutorial scene is loaded.
    TutorialManager& tutorial() { return *engine.findFirst<TutorialManager>(); }
    float height() { return tutorial().transform().localScale().y; }
    // The stick's standing place, 0.1 inside the far edge of the pillar held in previous1.
    float startX() { return hero().GM->previous1->getComponent<Sprite>()->worldBounds().max.x - 0.1f; }
    bool helpShown() { return tutorial().helpImage->activeSelf(); }
    bool startShown() { return tutorial().StartBtn->activeSelf(); }
    // Holds one frame, sets the height, and lets go.
    void releaseAt(float h) {
        engine.input().push(InputEvent::PrimaryDown);
        frames(1);
        // The height is set after the held frame, which would have grown it further, and before
        // the release, which is judged by it.
        Vec3 s = tutorial().transform().localScale();
        tutorial().transform().setLocalScale({s.x, h, s.z});
        engine.input().push(InputEvent::PrimaryUp);
        frames(1);
    }
};

TEST_F(TutorialManagerTest, StartsWithTheHelpShownAndTheStartButtonHidden) {
    EXPECT_TRUE(helpShown());
    EXPECT_FALSE(startShown());
    EXPECT_TRUE(tutorial().large);
    EXPECT_EQ(height(), 0.0f);
    EXPECT_EQ(hero().GM->previous1.get(), hero().GM->previous.get()) << "the starting pillar";
}

TEST_F(TutorialManagerTest, ReleaseUpToFullHeightPutsTheStickBack) {
    // 1.0 belongs to the heights that are put back: a stick has to be longer than that to drop for
    // good. The order is mixed so that each try follows a different one.
    for (float h : {0.5f, 1.0f, 0.1f}) {
        engine.input().push(InputEvent::PrimaryDown);
        frames(1);
        EXPECT_FALSE(helpShown()) << "hidden in the first held frame";
        engine.input().push(InputEvent::PrimaryUp);
        Vec3 s = tutorial().transform().localScale();
        tutorial().transform().setLocalScale({s.x, h, s.z});
        frames(1);
        EXPECT_TRUE(tutorial().large) << h;
        EXPECT_EQ(height(), 0.0f) << h;
        EXPECT_FLOAT_EQ(tutorial().transform().position().x, startX()) << h;
        EXPECT_TRUE(helpShown()) << h;
        EXPECT_EQ(tutorial().help->text(), kTooShort) << h;
        EXPECT_FALSE(tutorial().stickstand->gameObject().activeSelf()) << h;
    }
    // The next hold grows it at once.
    engine.input().push(InputEvent::PrimaryDown);
    frames(1);
    EXPECT_GT(height(), 0.0f);
}

TEST_F(TutorialManagerTest, GrowthStopsJustPastFullHeightWhileTheHoldGoesOn) {
    engine.input().push(InputEvent::PrimaryDown);
    seconds(1.0f);
    float capped = height();
    EXPECT_GT(capped, 1.0f);
    // The height is tested before a step is added, so the last step may start just below 1.0 and
    // carry the stick over it by at most one frame's growth.
    EXPECT_LE(capped, 1.0f + kStep * tutorial().sclaingspeed + 1e-5f);
    seconds(2.0f);
    // Exact equality is meant: two more seconds of holding must not add even a rounding error.
    EXPECT_EQ(height(), capped);
    EXPECT_TRUE(tutorial().stickstand->gameObject().activeSelf());
    EXPECT_TRUE(tutorial().large);
}

TEST_F(TutorialManagerTest, FullStickLandsOnTheNextPillarAndStartLeadsIntoTheRun) {
    engine.input().push(InputEvent::PrimaryDown);
    frames(40);
    engine.input().push(InputEvent::PrimaryUp);
    frames(1);
    // The wait covers the kick and the fall up to the judgement. The praise and the pillar hit are
    // set there, while the start button takes another 2 s.
    seconds(0.8f);
    EXPECT_FALSE(tutorial().large);
    EXPECT_TRUE(hero().onpilar);
    EXPECT_EQ(tutorial().help->text(), kPraise);
    EXPECT_FALSE(logs.contains("perfect")) << "the next pillar's centre is out of a full stick's reach";
    EXPECT_EQ(manager().playermoves, 1);
    // 1.9 s and then 2.1 s lie on either side of the button's delay.
    seconds(1.9f);
    EXPECT_FALSE(startShown());
    seconds(0.2f);
    ASSERT_TRUE(startShown());
    EXPECT_EQ(manager().socre, 1) << "the hero has crossed";
    // The click stores the key at once, but the scene changes with the next frame, so the two are
    // checked in that order.
    engine.findButton("LetsStart")->click();
    EXPECT_EQ(prefs().readInt(keys::First), 1);
    frames(1);
    EXPECT_EQ(engine.activeScene()->name, "play");
}

// A landing stick, then a tap that flips the walking hero into the next
// pillar: the crossing never reaches it, so nothing is finished.
TEST_F(TutorialManagerTest, ACrashOnTheWayOverFinishesNothing) {
    engine.input().push(InputEvent::PrimaryDown);
    frames(40);
    engine.input().push(InputEvent::PrimaryUp);
    frames(1);
    for (int i = 0; i < 120 && !hero().havetarget; ++i) {
        frames(1);
    }
    ASSERT_TRUE(hero().havetarget) << "the stick landed and the hero walks";
    ASSERT_TRUE(hero().onpilar);
    frames(2);
    tap();
    for (int i = 0; i < 60 && !hero().isfaling; ++i) {
        frames(1);
    }
    ASSERT_TRUE(hero().isfaling) << "upside down, the hero ran into the pillar";
    ObjectRef failpanel = hero().failpanel;
    seconds(4.0f);
    EXPECT_TRUE(failpanel->activeInHierarchy());
    EXPECT_FALSE(startShown()) << "nothing to start over the fail panel";
    EXPECT_EQ(manager().socre, 0);
    EXPECT_FALSE(prefs().has(keys::First));
}

TEST_F(TutorialManagerTest, TapDropsTheStickShortThenPutsItBackForAnotherGo) {
    // At 0.05 the stick is not put back on release as 0.1 was in the test above; it kicks and
    // falls first.
    releaseAt(0.05f);
    EXPECT_TRUE(tutorial().large) << "kicked, not yet falling";
    seconds(0.25f);
    EXPECT_FALSE(tutorial().large);
    float heroX = hero().transform().position().x;
    // With the 0.25 s before it this passes the judgement at 0.8 s, where the short stick is stood
    // up again.
    seconds(0.6f);
    EXPECT_FALSE(hero().onpilar);
    EXPECT_FALSE(hero().havetarget) << "no walk off the pillar";
    EXPECT_EQ(tutorial().help->text(), kTooShort);
    EXPECT_TRUE(helpShown());
    EXPECT_TRUE(tutorial().large);
    EXPECT_EQ(height(), 0.0f);
    EXPECT_FLOAT_EQ(tutorial().transform().position().x, startX());
    // Longer than the 2 s the start button takes after a landing, so a button wrongly queued by
    // the miss would be visible by now.
    seconds(3.0f);
    EXPECT_FALSE(startShown());
    EXPECT_EQ(hero().transform().position().x, heroX);
}

TEST_F(TutorialManagerTest, HomeKeepsTheTutorialForTheNextPlay) {
    engine.findButton("Home")->click();
    frames(1);
    ASSERT_EQ(engine.activeScene()->name, "mainmenu");
    // Leaving by Home stores no key, and its absence is what makes the play button open the
    // tutorial once more.
    EXPECT_FALSE(prefs().has(keys::First));
    engine.findButton("playbuttonclick")->click();
    frames(1);
    EXPECT_EQ(engine.activeScene()->name, "tutorial");
}

// At any frame length the simulator allows, a hold until the stick stops
// growing lands it on the next pillar, and the tutorial can be finished.
TEST(TutorialManagerStepTest, AFullHoldLandsAtEveryFrameLength) {
    for (float dt : {1.0f / 60.0f, 0.1f, 0.25f, 0.4f, 0.5f, 1.0f}) {
        SCOPED_TRACE(dt);
        SceneRig rig({.scene = ""});
        rig.engine.loadSceneNow("tutorial");
        rig.engine.step(dt);
        TutorialManager& tutorial = *rig.engine.findFirst<TutorialManager>();
        rig.engine.input().push(InputEvent::PrimaryDown);
        for (float held = 0.0f; held < 1.0f; held += dt) {
            rig.engine.step(dt);
        }
        rig.engine.step(dt);
        float height = tutorial.transform().localScale().y;
        EXPECT_GT(height, 1.0f);
        EXPECT_LE(height, 1.0f + tutorial.sclaingspeed / 60.0f + 1e-4f)
            << "stopped where it passed full height";
        rig.engine.input().push(InputEvent::PrimaryUp);
        for (float t = 0.0f; t < 5.0f && !tutorial.StartBtn->activeSelf(); t += dt) {
            rig.engine.step(dt);
        }
        EXPECT_TRUE(tutorial.StartBtn->activeSelf());
        EXPECT_EQ(rig.engine.findFirst<Gamemanager1>()->socre, 1) << "the hero crossed";
    }
}

// A new player's first tries: a tap that misses, then a proper hold.
TEST(TutorialManagerMissTest, OnlyAStickThatLandsFinishesTheTutorial) {
    ScriptRun run({.scene = "tutorial", .freshStore = true});
    // After a landing the button would be up at about 0.5 + 0.8 + 2 = 3.3 s. The click at 3.6 s
    // would therefore hit it if the miss had wrongly brought it up.
    run.play("0.5 tap\n3.6 click LetsStart", 4.0);
    Prefs prefs(run.store());
    EXPECT_FALSE(prefs.has(keys::First));
    EXPECT_EQ(run.engine().activeScene()->name, "tutorial");
    EXPECT_FALSE(run.shown("LetsStart"));
    EXPECT_FALSE(run.shown("RevivePanel"));
    EXPECT_EQ(run.engine().findFirst<TutorialManager>()->help->text(), kTooShort);
    // The same run goes on, with times still counted from its start. Released at 6.0 s, the stick
    // is judged at about 6.8 s and the button follows at about 8.8 s, before the 9.5 s end.
    run.play("5.0 press\n6.0 release", 9.5);
    ASSERT_TRUE(run.shown("LetsStart"));
    EXPECT_EQ(run.engine().findFirst<TutorialManager>()->help->text(), kPraise);
    run.play("10.0 click LetsStart", 10.2);
    EXPECT_EQ(prefs.readInt(keys::First), 1);
    EXPECT_EQ(run.engine().activeScene()->name, "play");
}

}  // namespace
}  // namespace pillars::test
