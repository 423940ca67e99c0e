#include <algorithm>
#include <string>
#include <vector>

#include "support/ClassicFixture.h"
#include "support/SaveRecorder.h"

namespace pillars::test {
namespace {

using playerTest = ClassicTest;

std::vector<std::string> tagsOf(const std::vector<RaycastHit2D>& hits) {
    std::vector<std::string> tags;
    for (const RaycastHit2D& h : hits) {
        tags.push_back(h.tag);
    }
    return tags;
}

TEST_F(playerTest, RayKeepsEveryHitNearestFirstAndFailsOnNothing) {
    const Bounds next = nextBounds();
    const float end = (next.min.x + next.max.x) / 2.0f;
    struct Case {
        const char* over;
        float probeX;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"the first pillar", 0.0f, {"Pilar"}},
        {"the stick over the gap", (0.5f + next.min.x) / 2.0f, {"Untagged"}},
        {"the stick over the next pillar", next.min.x + 0.05f, {"Untagged", "Pilar"}},
        {"the next pillar past the stick's end", next.max.x - 0.02f, {"Pilar"}},
        {"the gap past the next pillar", next.max.x + 0.5f, {}},
    };
    dropStickTo(end);
    hero().movetarget.reset();  // stand wherever the test puts the hero
    for (const Case& c : cases) {
        SCOPED_TRACE(c.over);
        hero().transform().setPosition({c.probeX - probeLead(), kLine, 0.0f});
        frames(1);
        EXPECT_EQ(tagsOf(hero().hit1), c.tags);
        EXPECT_TRUE(std::is_sorted(hero().hit1.begin(), hero().hit1.end(),
                                   [](const auto& a, const auto& b) { return a.distance < b.distance; }));
        EXPECT_EQ(hero().isfailed, c.tags.empty());
    }
    EXPECT_TRUE(hero().failpanel->activeSelf());
    EXPECT_FALSE(hero().playpanel->activeSelf());
}

TEST_F(playerTest, ArrivalWalksOnToTheStandingPointThenTheStickIsReset) {
    // A wide next pillar, so that the end lands more than 0.4 short of the
    // standing point at its centre.
    GameObject& reached = *manager().nextcube;
    reached.transform().setLocalScale({2.0f, 0.7124999f, 1.0f});
    const Bounds box = nextBounds();
    const float centre = reached.transform().position().x;
    judge().sclaingspeed = 7.0f;
    dropStickTo(box.min.x + 0.05f);
    ASSERT_EQ(hero().movetarget.get(), &stickEnd());

    ASSERT_TRUE(until([&] { return manager().socre == 1; }));
    const float arrivedAt = hero().transform().position().x;
    EXPECT_NEAR(arrivedAt, stickEnd().transform().position().x, 0.01f);
    EXPECT_EQ(hero().movetarget.get(), &reached.transform().child(0)->gameObject());
    EXPECT_NE(manager().nextcube.get(), &reached) << "the next pillar was made";
    EXPECT_FLOAT_EQ(manager().cmmove->targetx, arrivedAt + 2.0f);
    EXPECT_FLOAT_EQ(judge().sclaingspeed, 2.0f) << "the run manager's ramp goes to its own stick";
    EXPECT_FLOAT_EQ(stick().dropingspeed, 10.0f) << "the classic stick keeps its own speeds";
    EXPECT_TRUE(hero().ofsetscript->enabled());

    ASSERT_TRUE(until([&] { return !hero().movetarget.alive(); }));
    float shortBy = centre - hero().transform().position().x;
    EXPECT_LT(shortBy, 0.4f);
    EXPECT_GT(shortBy, 0.3f) << "stops as soon as it is within 0.4";
    EXPECT_FALSE(hero().anim->getBool("scaling"));
    EXPECT_FALSE(hero().ofsetscript->enabled());

    seconds(0.45f);
    EXPECT_FALSE(stick().large);
    seconds(0.1f);
    EXPECT_TRUE(stick().large);
    EXPECT_EQ(stick().transform().localScale().y, 0.0f);
    EXPECT_NEAR(stick().transform().position().x, box.max.x, 1e-4f) << "at the reached pillar's second child";
    EXPECT_FALSE(hero().isfailed);
}

TEST_F(playerTest, ShortStickFailsAsTheProbeLeavesItsEnd) {
    dropStickTo(nextBounds().min.x - 1.0f);
    const float end = stickEnd().transform().position().x;
    ASSERT_TRUE(until([&] { return hero().isfailed; }));
    // The first frame the probe is past the end, before the hero is.
    EXPECT_GT(hero().transform().position().x + probeLead(), end);
    EXPECT_LE(hero().transform().position().x, end);
    EXPECT_EQ(manager().socre, 0);
    EXPECT_TRUE(hero().failpanel->activeSelf());
}

TEST_F(playerTest, StickEndOverSomethingElseStandsUntilTheRayFindsNothing) {
    // Past the next pillar, over a ledge that is no pillar.
    const float end = nextBounds().max.x + 0.8f;
    GameObject& ledge = body("Untagged", {end, kLine - 1.0f}, {1.0f, 0.2f});
    dropStickTo(end);
    seconds(2.0f);
    EXPECT_FALSE(hero().isfailed);
    EXPECT_EQ(hero().movetarget.get(), &stickEnd());
    EXPECT_NEAR(hero().transform().position().x, stickEnd().transform().position().x, 1e-4f);
    EXPECT_EQ(manager().socre, 0);
    engine.destroy(ledge);
    frames(2);
    EXPECT_TRUE(hero().isfailed);
}

TEST_F(playerTest, EveryHitUnderTheStickEndCountsInOrder) {
    struct Case {
        const char* extra;  // the tag of a body under the next pillar
        int score;
        bool walksOnToExtra;
        bool fails;
    };
    const Case cases[] = {
        {"Pilar", 2, true, false},
        // The reached pillar still counts; its standing point is right there.
        {"Player", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        reload();
        const Bounds next = nextBounds();
        const float end = (next.min.x + next.max.x) / 2.0f;
        GameObject& extra = body(c.extra, {end, next.min.y - 1.0f}, {1.0f, 0.5f}, 2);
        GameObject* first = manager().nextcube.get();
        dropStickTo(end);
        ASSERT_TRUE(until([&] { return manager().socre > 0; }));
        EXPECT_EQ(manager().socre, c.score);
        EXPECT_NE(manager().nextcube.get(), first);
        if (c.walksOnToExtra) {
            EXPECT_EQ(hero().movetarget.get(), &extra.transform().child(0)->gameObject());
        } else {
            EXPECT_FALSE(hero().movetarget.alive());
        }
        EXPECT_EQ(logs.contains("inside"), c.fails);
        EXPECT_EQ(hero().isfailed, c.fails);
        logs.clear();
    }
}

TEST_F(playerTest, CameraReachIsThreeUnitsEitherSide) {
    struct Case {
        float offset;
        bool fails;
    };
    const Case cases[] = {{3.0f, false}, {-3.0f, false}, {3.01f, true}, {-3.01f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        reload();
        body("Untagged", {cameraX(), kLine - 1.0f}, {20.0f, 0.5f});  // ground everywhere
        hero().transform().setPosition({cameraX() + c.offset, kLine, 0.0f});
        frames(1);
        EXPECT_EQ(hero().isfailed, c.fails);
    }
}

TEST_F(playerTest, PillarSideContactFails) {
    const Bounds next = nextBounds();
    hero().transform().setPosition({next.min.x - 0.2f, kLine - 1.0f, 0.0f});
    frames(1);
    EXPECT_TRUE(hero().isfailed);
}

TEST_F(playerTest, FailSavesTheBestAtOnce) {
    SaveRecorder saves(store);
    manager().socre = 6;
    hero().fail();
    EXPECT_TRUE(saves.has("best=6"));
}

TEST_F(playerTest, FailingHeroOnlyFallsAndGoesTwoSecondsAfterTheFirstFail) {
    ObjectRef heroObject(&hero().gameObject());
    hero().fail();
    Vec3 from = hero().transform().position();
    hero().movetarget = ObjectRef(&stickEnd());
    hero().hit1.clear();
    hero().ofsetscript->setEnabled(true);
    frames(6);
    EXPECT_NEAR(hero().transform().position().y, from.y - 6 * kStep * hero().fallingspeed, 1e-3f);
    EXPECT_EQ(hero().transform().position().x, from.x);
    EXPECT_TRUE(hero().hit1.empty()) << "no ray while failing";
    EXPECT_FALSE(hero().ofsetscript->enabled());

    seconds(1.5f);
    hero().fail();
    seconds(0.35f);
    EXPECT_TRUE(heroObject.alive());
    seconds(0.1f);
    EXPECT_FALSE(heroObject.alive());
}

TEST_F(playerTest, FailAgainInTheSameFallGivesTheSameResult) {
    struct Case {
        const char* stored;  // "" when the store has no best yet
        int score;
        int best;
    };
    const Case cases[] = {{"", 4, 4}, {"", 0, 0}, {"9", 4, 9}, {"4", 4, 4}, {"3", 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored '") + c.stored + "', score " + std::to_string(c.score));
        store = PreferenceStore::openInMemory();
        if (*c.stored != '\0') {
            prefs().writeInt(keys::best, std::stoi(c.stored));
        }
        reload();
        manager().socre = c.score;
        for (int run = 0; run < 3; ++run) {
            hero().fail();
            EXPECT_EQ(prefs().readInt(keys::best), c.best);
            EXPECT_EQ(hero().highestscore->text(), std::to_string(c.best));
            EXPECT_EQ(stick().rotationangle, -180.0f);
            EXPECT_TRUE(hero().isfailed);
            EXPECT_TRUE(hero().failpanel->activeSelf());
            EXPECT_FALSE(hero().playpanel->activeSelf());
            frames(1);
        }
    }
}

TEST_F(playerTest, HelpTextFadesOnlyOnceTheRunHasAScore) {
    TextLabel& help = *hero().helptext;
    frames(10);
    EXPECT_EQ(help.color().a, 1.0f);
    manager().socre = 1;
    frames(1);
    EXPECT_NEAR(help.color().a, 1.0f - kStep, 1e-6f);
    frames(1);
    EXPECT_NEAR(help.color().a, (1.0f - kStep) * (1.0f - kStep), 1e-6f);
}

}  // namespace
}  // namespace pillars::test
