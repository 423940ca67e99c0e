/*
 * Checks the run manager's rules on a loaded run scene: the perfect-landing bonus, the speed ramp,
 * where pillars and bones appear, pillar removal and the number labels. Rules that act at once are
 * tested by setting public fields such as the score, calling one method and reading the result.
 * Removal and label updates show only after time has passed, so those tests also advance the
 * engine by seconds or frames. The long-run test builds its own rig and lets a bot play, since it
 * needs hundreds of points in one scene load.
 */
#include <string>

#include "engine/Physics2D.h"
#include "replay/Autoplayer.h"
#include "run/destroycoin.h"
#include "support/RunFixture.h"

namespace pillars::test {
namespace {

using Gamemanager1Test = RunTest;

TEST_F(Gamemanager1Test, PerfectWindowIsStrictlyBelowATenth) {
    Gamemanager1& gm = manager();
    // With the pillar's centre at x = 0, the value passed to checkperfect is itself the distance
    // from the centre.
    gm.nextcube->transform().setPosition({0.0f, 0.0f, 0.0f});
    gm.socre = 10;
    gm.checkperfect(0.1f);
    gm.checkperfect(-0.1f);
    EXPECT_EQ(gm.socre, 10);
    EXPECT_FALSE(logs.contains("perfect"));
    EXPECT_FALSE(gm.perfecttext->activeSelf());

    // The largest float below 0.1f, so the limit is pinned to the last bit: 0.1f earns nothing,
    // its neighbour earns three points (10 to 13).
    gm.checkperfect(std::nextafter(0.1f, 0.0f));
    EXPECT_EQ(gm.socre, 13);
    EXPECT_TRUE(logs.contains("perfect"));
    EXPECT_TRUE(gm.perfecttext->activeSelf());
    EXPECT_TRUE(gm.perfectsound->gameObject().activeSelf());
}

TEST_F(Gamemanager1Test, SpeedRampStepsEvery30And300Points) {
    struct Case {
        int score;
        float growth;
        float fall;
    };
    // Both speeds follow whole steps of the score: growth is 2 + score / 30 and fall is 0.4 +
    // score / 300, with integer division. At 299 that gives 2 + 9 = 11 and 0.4; at 300 both step,
    // to 12 and 1.4. The rows sit on either side of the steps to catch an off-by-one.
    const Case cases[] = {{0, 2, 0.4f},    {29, 2, 0.4f},   {30, 3, 0.4f},   {59, 3, 0.4f},  {60, 4, 0.4f},
                          {299, 11, 0.4f}, {300, 12, 1.4f}, {599, 21, 1.4f}, {600, 22, 2.4f}};
    for (const Case& c : cases) {
        manager().socre = c.score;
        manager().incresestickspeed();
        EXPECT_FLOAT_EQ(stick().sclaingspeed, c.growth) << c.score;
        EXPECT_FLOAT_EQ(stick().dropingspeed, c.fall) << c.score;
    }
}

TEST_F(Gamemanager1Test, NewPillarIsThreeOrFourAheadAndBoneOnlyAfterFourOnEvenScore) {
    Gamemanager1& gm = manager();
    // Must be non-zero, as generatenextcube makes nothing while it is 0.
    gm.playermoves = 1;
    int withBone = 0;
    int steps[2] = {0, 0};
    for (int i = 0; i < 200; ++i) {
        gm.socre = i % 3;  // even and odd scores
        // Read before the call, because generatenextcube puts the new pillar in nextcube.
        float from = gm.nextcube->transform().position().x;
        // Templates are left out so that only bones placed in the scene count; the difference
        // across one call is what that call spawned.
        auto bonesBefore = static_cast<int>(std::count_if(
            engine.objects().begin(), engine.objects().end(),
            [](GameObject* o) { return !o->isTemplate() && o->getComponent<destroycoin>() != nullptr; }));
        gm.generatenextcube();
        float step = gm.nextcube->transform().position().x - from;
        auto bonesAfter = static_cast<int>(std::count_if(
            engine.objects().begin(), engine.objects().end(),
            [](GameObject* o) { return !o->isTemplate() && o->getComponent<destroycoin>() != nullptr; }));
        ASSERT_TRUE(step == 3.0f || step == 4.0f) << step;
        steps[step == 4.0f ? 1 : 0]++;
        // Both conditions are needed: a step of 4 at score 1 gives no bone, nor does a step of 3
        // at score 2.
        bool expectBone = step == 4.0f && gm.socre % 2 == 0;
        ASSERT_EQ(bonesAfter - bonesBefore, expectBone ? 1 : 0) << "step " << step << " score " << gm.socre;
        withBone += expectBone ? 1 : 0;
        float width = gm.nextcube->transform().localScale().x;
        ASSERT_GE(width, 0.5f);
        ASSERT_LE(width, 2.0f);
        ASSERT_FLOAT_EQ(gm.nextcube->transform().localScale().y, 0.7124999f);
    }
    // These minimums keep the loop from passing without having met both distances and a fair
    // number of bones.
    EXPECT_GT(steps[0], 50);
    EXPECT_GT(steps[1], 50);
    EXPECT_GT(withBone, 10);
}

TEST_F(Gamemanager1Test, NothingIsMadeBeforeTheFirstJudgedRelease) {
    Gamemanager1& gm = manager();
    ObjectRef before = gm.nextcube;
    gm.playermoves = 0;
    gm.generatenextcube();
    EXPECT_EQ(gm.nextcube, before);
    // The early exit must also skip scheduling the removal, or a pillar would vanish with no new
    // one to replace it.
    EXPECT_FALSE(gm.isInvoking("deletepilar"));
}

TEST_F(Gamemanager1Test, RemovalChainTakesThePillarJustLeftOnlyWhileMarkerIsSet) {
    Gamemanager1& gm = manager();
    gm.playermoves = 1;
    ObjectRef p0 = gm.previous;
    ObjectRef p1 = gm.current;
    gm.generatenextcube();  // p2
    ObjectRef p2 = gm.nextcube;
    // Just long enough for the removal scheduled by generatenextcube to have run.
    seconds(1.05f);
    EXPECT_FALSE(p0.alive());
    EXPECT_TRUE(p1.alive());
    gm.generatenextcube();  // p3
    seconds(1.05f);
    EXPECT_FALSE(p1.alive());
    EXPECT_TRUE(p2.alive());

    // Without the marker the chain stops advancing.
    engine.destroy(*gm.previous1);
    frames(1);
    ObjectRef inLine = gm.previous;
    ObjectRef left = gm.current;
    // The first round removes the pillar already in line; the further two would reach `left` if
    // previous still moved on.
    for (int i = 0; i < 3; ++i) {
        gm.generatenextcube();
        seconds(1.05f);
    }
    EXPECT_FALSE(inLine.alive()) << "the one already in line still goes";
    EXPECT_TRUE(left.alive()) << "nothing after it is removed";
    EXPECT_EQ(gm.previous, inLine);
}

TEST_F(Gamemanager1Test, ScoreShowsOnBothLabels) {
    manager().socre = 1234;
    frames(1);
    EXPECT_EQ(manager().scoretext->text(), "1234");
    EXPECT_EQ(manager().currentscore->text(), "1234");
}

}  // namespace
}  // namespace pillars::test

namespace pillars::test {
namespace {

// One long autoplayed run: what the run carries (scene objects, physics
// bodies) does not grow with the score, because what falls behind the
// camera goes with its pillar.
TEST(Gamemanager1LongRun, LiveObjectsAndBodiesStayFlatAsTheScoreClimbs) {
    SceneRig rig({.scene = "", .seed = 5});
    Engine& engine = rig.engine;
    // Bones to revive after every miss: one run, however the player does.
    rig.prefs().writeInt(keys::cherry, 100'000);
    Autoplayer bot(engine, 1.0f, 5);
    engine.setInputBackend(&bot);
    engine.loadSceneNow("play");
    // Taken after the load, so any later reload changes the count and ends the loop instead of
    // mixing two runs.
    const std::uint32_t loads = engine.sceneLoads();

    std::size_t objectsAtTen = 0;
    std::size_t bodiesAtTen = 0;
    std::size_t mostObjects = 0;
    std::size_t mostBodies = 0;
    int score = 0;
    // The frame cap is one hour of play at 60 steps a second, so a bot that stalls cannot hang the
    // test.
    for (int i = 0; i < 60 * 60 * 60 && engine.sceneLoads() == loads && score < 300; ++i) {
        engine.step(1.0f / 60.0f);
        Gamemanager1* manager = engine.findFirst<Gamemanager1>();
        if (manager == nullptr) {
            break;
        }
        score = manager->socre;
        if (score < 10) {
            continue;
        }
        // Zero means not sampled yet. The baseline comes from the first frame at ten or more, not
        // exactly ten, because a perfect landing adds three points and can skip over it.
        if (objectsAtTen == 0) {
            objectsAtTen = engine.objects().size();
            bodiesAtTen = engine.physics().bodyCount();
        }
        mostObjects = std::max(mostObjects, engine.objects().size());
        mostBodies = std::max(mostBodies, engine.physics().bodyCount());
    }
    // Without this, a run that stopped early would pass the limits below having shown nothing
    // about growth.
    ASSERT_GE(score, 300) << "the run ended early: no long run to look at";
    // A pillar being made while the one left behind is going, and a bone.
    EXPECT_LE(mostObjects, objectsAtTen + 4);
    EXPECT_LE(mostBodies, bodiesAtTen + 4);
}

// The score and bone labels show their numbers every frame; their texts are
// only built again when a number changes, so a label someone else wrote in
// between must still be put back at the next frame.
TEST_F(Gamemanager1Test, NumberLabelsShowTheirNumberAfterEveryFrame) {
    frames(1);
    struct Step {
        int score;
        int bones;
        const char* writtenBetween;  // into every label, before the frame; null for none
    };
    // The rows mix changed and unchanged numbers with foreign text. "x" with nothing changed must
    // be overwritten; "7" already matches the score but is wrong on the bone label, which must
    // return to "2"; in {8, 3, "8"} only the bone count changes. The last rows cover a negative
    // score and an emptied label.
    const Step steps[] = {{7, 2, nullptr}, {7, 2, nullptr}, {7, 2, "x"}, {7, 2, "7"},
                          {8, 2, nullptr}, {8, 3, "8"},     {-1, 0, ""}, {-1, 0, nullptr}};
    for (const Step& step : steps) {
        manager().socre = step.score;
        hero().cherrycount = step.bones;
        TextLabel* labels[] = {manager().scoretext.get(), manager().currentscore.get(),
                               hero().cherrytext.get()};
        for (TextLabel* label : labels) {
            ASSERT_NE(label, nullptr);
            if (step.writtenBetween != nullptr) {
                label->setText(step.writtenBetween);
            }
        }
        // One frame is all the labels get to recover, so a refresh that came a frame late would
        // fail.
        frames(1);
        const std::string score = std::to_string(step.score);
        EXPECT_EQ(labels[0]->text(), score)
            << step.score << " " << (step.writtenBetween ? step.writtenBetween : "-");
        EXPECT_EQ(labels[1]->text(), score) << step.score;
        EXPECT_EQ(labels[2]->text(), std::to_string(step.bones)) << step.bones;
    }
}

}  // namespace
}  // namespace pillars::test
