/*
 * Puts the hero of the play scene into a chosen state, steps the engine by frames or seconds, and
 * reads back what the run made of it. A walk is set up by writing targetx and onpilar and then
 * havetarget; the frames that follow end it in a point, a revive offer, a bone or a crash. The
 * cases share the fixture's engine, manager, stick and store. Scene objects are built anew by a
 * load while the store lives on, which is what lets the best score and the bones be followed over
 * several runs.
 */
#include "engine/Collider2D.h"
#include "run/destroycoin.h"
#include "support/RunFixture.h"
#include "support/SaveRecorder.h"

namespace pillars::test {
namespace {

using NEWPLAYERTest = RunTest;

// The two distances bracket the limit. At 0.05 the walk is still on after two frames; at 0.049 a
// single frame ends it, gives the point and moves the camera on.
TEST_F(NEWPLAYERTest, ArrivalNeedsToBeStrictlyWithinFiveHundredths) {
    NEWPLAYER& h = hero();
    h.movespeed = 0.0f;  // stand still: only the test moves the target
    h.onpilar = true;
    float x = h.transform().position().x;
    h.targetx = x + 0.05f;
    h.havetarget = true;
    frames(2);
    EXPECT_TRUE(h.havetarget) << "0.05 away is not there yet";
    EXPECT_EQ(manager().socre, 0);
    h.targetx = x + 0.049f;
    frames(1);
    EXPECT_FALSE(h.havetarget);
    EXPECT_EQ(manager().socre, 1);
    EXPECT_TRUE(h.anim->getBool("scaling"));
    // Measured from where the hero stands. Counted from its target the value would be x + 2.249,
    // which this comparison would reject.
    EXPECT_FLOAT_EQ(manager().cmmove->targetx, x + 2.2f);
}

TEST_F(NEWPLAYERTest, OffTargetOffersTheReviveHalfASecondLater) {
    NEWPLAYER& h = hero();
    h.onpilar = false;
    h.targetx = h.transform().position().x + 1.0f;
    h.havetarget = true;
    // Long enough for the one unit of walking but not for the half second of waiting after it. The
    // next check falls at 0.8 s, when both are over.
    seconds(0.3f);  // walked there, waiting
    EXPECT_FALSE(h.RevivePanel->activeSelf());
    seconds(0.5f);
    EXPECT_TRUE(h.RevivePanel->activeSelf());
    EXPECT_FALSE(h.playpanel->activeSelf());
    EXPECT_FALSE(h.havetarget);
    EXPECT_FALSE(h.ReviveButton->getComponent<Button>()->interactable()) << "no video network, no video";
}

TEST_F(NEWPLAYERTest, OutOfViewOpensTheReviveOnlyBeyondOnePointTwo) {
    NEWPLAYER& h = hero();
    h.movespeed = 0.0f;
    h.onpilar = true;
    Camera* cam = engine.mainCamera();
    ASSERT_NE(cam, nullptr);
    // Find the hero position whose viewport x is exactly 1.2.
    float x = cam->viewportToWorldPoint({1.2f, 0.5f, 10.0f}).x;
    // Converting to world space and back can round, so x is walked one float at a time, first up
    // to 1.2 and then down to it. The 64 steps bound both loops, and the assertion below stops the
    // test if no float lands exactly on the limit.
    for (int i = 0; i < 64 && cam->worldToViewportPoint({x, 0, 0}).x < 1.2f; ++i) {
        x = std::nextafter(x, 1e9f);
    }
    for (int i = 0; i < 64 && cam->worldToViewportPoint({x, 0, 0}).x > 1.2f; ++i) {
        x = std::nextafter(x, -1e9f);
    }
    ASSERT_EQ(cam->worldToViewportPoint({x, 0, 0}).x, 1.2f);
    h.transform().setPosition({x, 0, 0});
    // With no speed and a target 50 units off the hero cannot arrive, so it is still walking in
    // both frames and the view limit alone decides the outcome.
    h.targetx = x + 50.0f;
    h.havetarget = true;
    frames(1);
    EXPECT_FALSE(h.isInvoking("ReviveActivation"));
    // Neighbouring floats can give the same viewport x, so one step may not be enough. The loop
    // stops at the first position that is really past 1.2.
    while (cam->worldToViewportPoint({x, 0, 0}).x <= 1.2f) {
        x = std::nextafter(x, 1e9f);
    }
    h.transform().setPosition({x, 0, 0});
    frames(1);
    EXPECT_TRUE(h.isInvoking("ReviveActivation"));
}

// Two bones and three bones sit on either side of the price. A refusal leaves the count and the
// panel as they were and shows a message; a payment takes 3 - 3 = 0 and puts the play panel back.
TEST_F(NEWPLAYERTest, ReviveCostsThreeBonesOrSaysThereAreTooFew) {
    NEWPLAYER& h = hero();
    h.RevivePanel->setActive(true);
    h.cherrycount = 2;
    h.ReviveWithBones();
    EXPECT_EQ(h.cherrycount, 2);
    EXPECT_TRUE(h.RevivePanel->activeSelf());
    EXPECT_EQ(h.Message->text(), "You Don't Have Enough Bones");
    EXPECT_TRUE(h.Message->gameObject().activeSelf());
    seconds(2.05f);
    EXPECT_FALSE(h.Message->gameObject().activeSelf()) << "the message goes after 2 s";

    h.cherrycount = 3;
    h.ReviveWithBones();
    EXPECT_EQ(h.cherrycount, 0);
    EXPECT_FALSE(h.RevivePanel->activeSelf());
    EXPECT_TRUE(h.playpanel->activeSelf());
    EXPECT_TRUE(h.onpilar);
    EXPECT_TRUE(logs.contains("in Revive Function"));
    EXPECT_EQ(prefs().readInt(keys::cherry), 0) << "spent bones are stored at once";
}

// However far the stick sent the hero, on either side of the pillar it
// missed, the revive stands it on that pillar with a fresh stick at its edge.
TEST_F(NEWPLAYERTest, ReviveStandsTheHeroOnThePillarItMissedFromAnyDistance) {
    // Offsets count from the centre of the next pillar, so negative ones fall short of it and the
    // large ones lie far beyond. The scene is loaded again for each, because a revive moves the
    // manager on to another pillar.
    for (float offset : {-2.5f, -0.6f, 0.9f, 4.0f, 8.0f, 30.0f, 250.0f}) {
        SCOPED_TRACE(offset);
        engine.loadSceneNow("play");
        frames(1);
        manager().playermoves = 1;  // one stick judged, as after any miss
        NEWPLAYER& h = hero();
        // The missed pillar and its bounds must be taken before GiveRevive, after which nextcube
        // is a different one.
        ObjectRef missed = manager().nextcube;
        Bounds box = nextBounds();
        h.transform().setPosition({manager().nextcube->transform().position().x + offset, 0, 0});
        h.RevivePanel->setActive(true);
        h.GiveRevive();
        float x = h.transform().position().x;
        EXPECT_GT(x, box.min.x);
        EXPECT_LT(x, box.max.x);
        EXPECT_NE(manager().nextcube.get(), missed.get()) << "a pillar ahead to reach";
        frames(2);
        // The stick's base belongs 0.1 inside the far edge of the pillar the hero now stands on,
        // hence the bounds saved earlier and not those of the new next pillar.
        EXPECT_FLOAT_EQ(stick().transform().position().x, box.max.x - 0.1f);
        EXPECT_TRUE(stick().large);
    }
}

TEST_F(NEWPLAYERTest, TapFlipsOnlyWhileWalking) {
    NEWPLAYER& h = hero();
    // Without speed the hero keeps its place, and a walk once begun stays unfinished. That
    // separates walking, which is havetarget being set, from actually moving.
    h.movespeed = 0.0f;
    tap();
    frames(3);
    EXPECT_GT(h.transform().localScale().y, 0.0f) << "standing: no flip";
    // Over the gap, on a stick lying across it: upside down over a pillar the
    // hero would crash into it.
    stick().transform().setLocalScale({0.02f, 3.0f, 1.0f});
    // A turn of -90 degrees lays the stick's height along positive x, so its 3 units reach out
    // from the base towards the next pillar.
    stick().transform().setEulerAngles({0, 0, -90.0f});
    h.transform().setPosition({nextBounds().min.x - 1.0f, 0, 0});
    h.targetx = h.transform().position().x + 3.0f;
    h.havetarget = true;
    tap();
    frames(2);
    EXPECT_LT(h.transform().localScale().y, 0.0f);
    // The flip is a toggle on the sign of the y scale: a second tap during the same walk turns the
    // hero upright again.
    tap();
    frames(2);
    EXPECT_GT(h.transform().localScale().y, 0.0f);
}

// Over the stick a tap flips the hero; beyond its end there is nothing to
// hang under, and a tap does nothing.
TEST_F(NEWPLAYERTest, TapFlipsOnlyUpToTheStickEnd) {
    NEWPLAYER& h = hero();
    h.movespeed = 0.0f;
    // A dropped stick, lying across the gap: the taps no longer grow it.
    stick().large = false;
    // The script's angle and the transform below are given the same value, so the stick already
    // lies where its script says it should before a frame runs.
    stick().rotationangle = -90.0f;
    stick().transform().setLocalScale({0.02f, 2.0f, 1.0f});
    stick().transform().setEulerAngles({0, 0, -90.0f});
    frames(1);
    // Taken from the drawn bounds, since the end depends on position, length and rotation
    // together.
    float end = stick().gameObject().getComponent<Sprite>()->worldBounds().max.x;
    for (float dx : {-0.3f, -0.01f, 0.01f, 0.3f}) {
        SCOPED_TRACE(dx);
        // An earlier offset may have left the hero flipped. Starting upright each time makes a
        // negative y scale proof of this tap alone.
        h.transform().setLocalScale({1, 1, 1});
        h.transform().setPosition({end + dx, 0, 0});
        // Five units past the end keeps the hero walking at all four offsets, so a missing flip is
        // due to the stick's end and not to an arrival.
        h.targetx = end + 5.0f;
        h.onpilar = false;
        h.havetarget = true;
        tap();
        frames(2);
        EXPECT_EQ(h.transform().localScale().y < 0.0f, dx < 0.0f);
    }
}

// Ends a run by calling failfunction directly with a chosen score, so the storing rules can be
// tested without playing up to a fall.
class FailTest : public RunTest {
protected:
    void endRunWithScore(int score) {
        manager().socre = score;
        hero().failfunction();
    }
};

TEST_F(FailTest, BestScoreRuleOnAFreshStoreThenLowerThenHigher) {
    ASSERT_FALSE(prefs().has(keys::best));
    // Loading the scene replaces the hero, the manager and their panels but not the store, so the
    // next score meets the best one already saved. Scores of 5, 3 and 9 should leave 5, 5 and 9.
    auto nextRun = [this] {
        engine.loadSceneNow("play");
        frames(1);
    };
    endRunWithScore(5);
    EXPECT_EQ(prefs().readInt(keys::best), 5);
    EXPECT_EQ(hero().highestscore->text(), "5");
    EXPECT_TRUE(hero().failpanel->activeSelf());
    EXPECT_FALSE(hero().playpanel->activeSelf());
    EXPECT_EQ(stick().rotationangle, -180.0f);
    EXPECT_TRUE(logs.contains("fail function"));

    nextRun();
    endRunWithScore(3);
    EXPECT_EQ(prefs().readInt(keys::best), 5);
    EXPECT_EQ(hero().highestscore->text(), "5") << "the stored best, not the run's score";
    nextRun();
    endRunWithScore(9);
    EXPECT_EQ(prefs().readInt(keys::best), 9);
}

// A missing key may read as 0, and 0 is not higher than 0, so a plain comparison would store
// nothing. The has check tells a stored zero from no entry.
TEST_F(FailTest, FirstRunStoresItsScoreEvenWhenZero) {
    endRunWithScore(0);
    EXPECT_TRUE(prefs().has(keys::best));
    EXPECT_EQ(prefs().readInt(keys::best), 0);
}

// Three steps: the stored 4 is picked up at the start, a count of 9 is dropped when the scene is
// left early, and a count of 6 is stored because that run reached failfunction.
TEST_F(FailTest, ARunStartsWithTheStoredBonesAndItsEndStoresTheCount) {
    prefs().writeInt(keys::cherry, 4);
    engine.loadScene("play");
    frames(2);
    EXPECT_EQ(hero().cherrycount, 4);
    hero().cherrycount = 9;
    engine.loadScene("play");  // left without failing
    frames(2);
    EXPECT_EQ(prefs().readInt(keys::cherry), 4);
    hero().cherrycount = 6;
    hero().failfunction();
    EXPECT_EQ(prefs().readInt(keys::cherry), 6);
}

TEST_F(FailTest, TheEndOfARunIsSavedAtOnce) {
    // Has to exist before the run ends, so that it is there when the values are written.
    SaveRecorder saves(store);
    hero().cherrycount = 4;
    endRunWithScore(7);
    EXPECT_TRUE(saves.has("best=7")) << "a killed game must not lose the best score";
    EXPECT_TRUE(saves.has("cherry=4")) << "nor the bones";
}

// Being on course for a pillar does not help a flipped hero: onpilar is true and the target lies
// inside the pillar, yet the walk must end at the near edge.
TEST_F(FailTest, UpsideDownHeroCrashesIntoThePillarSide) {
    NEWPLAYER& h = hero();
    // The hero object is destroyed during this test. The handle can still be asked whether it is
    // alive, while h must not be touched after the last wait.
    ObjectRef heroObject(&h.gameObject());
    h.transform().setLocalScale({1, -1, 1});
    h.transform().setPosition({nextBounds().min.x - 1.0f, 0, 0});
    h.onpilar = true;
    h.targetx = nextBounds().max.x - 0.4f;
    h.havetarget = true;
    seconds(0.5f);
    EXPECT_TRUE(h.isfaling);
    EXPECT_TRUE(h.cameraani->enabled());
    EXPECT_LT(h.transform().position().x, nextBounds().min.x) << "stopped at the side";
    seconds(0.2f);
    EXPECT_TRUE(h.failpanel->activeSelf());
    EXPECT_EQ(h.highestscore->text(), std::to_string(prefs().readInt(keys::best)));
    // The run ended no later than 0.7 s into the test, so the removal is due by 2.7 s. This wait
    // reaches 2.8 s.
    seconds(2.1f);
    EXPECT_FALSE(heroObject.alive()) << "gone 2 s after the run ended";
}

TEST_F(NEWPLAYERTest, UpsideDownHeroPicksUpTheBoneBelowTheLine) {
    NEWPLAYER& h = hero();
    GameObject* boneTemplate = manager().cherryprefab.get();
    // Clear of both pillars: the gap runs from 0.75 to 3.
    float gapX = 2.0f;
    // The hero's walk ends at 2.5. A pillar that began before 2.75 could turn the flipped pass
    // into a crash and hide the pick-up.
    ASSERT_GT(nextBounds().min.x, gapX + 0.75f);
    engine.instantiate(*boneTemplate, {gapX, 0, 0}, Quat::identity());
    h.transform().setPosition({gapX - 0.7f, 0, 0});
    h.targetx = gapX + 0.5f;
    h.onpilar = false;
    h.havetarget = true;
    seconds(0.3f);
    EXPECT_EQ(h.cherrycount, 0) << "upright, the hero passes over it";
    EXPECT_NE(engine.findFirst<destroycoin>(), nullptr);

    // The first pass ended off a pillar, which queues the revive. Left pending, it could open in
    // the middle of the second pass.
    h.cancelInvoke("ReviveActivation");
    h.transform().setPosition({gapX - 0.7f, 0, 0});
    // The start, the target and the bone are the same as in the first pass, so the flip accounts
    // for the different result.
    h.transform().setLocalScale({1, -1, 1});
    h.havetarget = true;
    seconds(0.3f);
    EXPECT_EQ(h.cherrycount, 1);
    EXPECT_FALSE(h.isfaling);
    EXPECT_TRUE(logs.contains("collision"));
    EXPECT_EQ(engine.findFirst<destroycoin>(), nullptr);
}

TEST_F(NEWPLAYERTest, PickingUpABoneRemovesThatBoneNotAnOlderOneBehind) {
    NEWPLAYER& h = hero();
    GameObject* boneTemplate = manager().cherryprefab.get();
    // The far bone is created first, so code that removed whichever bone a search returned could
    // take this one. Both handles are needed to tell which bone went.
    ObjectRef behind(&engine.instantiate(*boneTemplate, {-5.0f, 0, 0}, Quat::identity()));
    ObjectRef ahead(&engine.instantiate(*boneTemplate, {2.0f, 0, 0}, Quat::identity()));
    h.transform().setPosition({1.3f, 0, 0});
    h.transform().setLocalScale({1, -1, 1});
    h.targetx = 2.5f;
    h.havetarget = true;
    seconds(0.3f);
    EXPECT_EQ(h.cherrycount, 1);
    EXPECT_FALSE(ahead.alive());
    EXPECT_TRUE(behind.alive());
}

}  // namespace
}  // namespace pillars::test
