#include <stdexcept>
#include <string>

#include "classic_run/gamemanager.h"
#include "engine/Button.h"
#include "engine/MeshRenderer.h"
#include "screens/Looks.h"
#include "support/ClassicFixture.h"

namespace pillars::test {
namespace {

class ClassicSceneTest : public ClassicTest {
protected:
    // A real touch on a button: down and up at its centre.
    void tapButton(const char* name) {
        Button* b = engine.findButton(name);
        // ASSERT leaves this helper but not the test that called it, so after a missing button the
        // caller's later checks still run and may fail as well.
        ASSERT_NE(b, nullptr) << name;
        engine.input().push(InputEvent::PrimaryDown, b->rect().center());
        engine.input().push(InputEvent::PrimaryUp, b->rect().center());
        frames(2);
    }
    // Inactive objects are found too, which the panel checks need, while templates are passed
    // over. A missing name throws, as a reference can't be empty, and the test then fails with the
    // name in the message.
    GameObject& named(const std::string& name) {
        for (GameObject* o : engine.objects()) {
            if (o->name() == name && !o->isTemplate()) {
                return *o;
            }
        }
        throw std::runtime_error("no object " + name);
    }
    float stickHeight() { return stick().transform().localScale().y; }
};

TEST_F(ClassicSceneTest, IsAtBuildPositionFourWithEveryPartWired) {
    ASSERT_EQ(engine.activeBuildPosition(), 4);
    EXPECT_EQ(manager().Player.get(), &hero());
    EXPECT_EQ(manager().Stick.get(), &stick());
    EXPECT_EQ(manager().newstick.get(), &judge());
    EXPECT_FALSE(judge().enabled()) << "the judging stick must not grow by itself";
    EXPECT_FALSE(mainHero().enabled()) << "the classic hero does the walking";
    EXPECT_EQ(stickEnd().tag(), "stickend");
    EXPECT_EQ(engine.mainCamera()->gameObject().name(), "Main Camera");
}

// A pillar made during the run keeps its standing point first and its stick
// foot second, at its right edge on the walking line, whatever its width.
TEST_F(ClassicSceneTest, NewPillarsKeepTheirPointsInOrder) {
    manager().playermoves = 1;
    for (int i = 0; i < 20; ++i) {
        manager().generatenextcube();
        GameObject& p = *manager().nextcube;
        frames(1);
        ASSERT_EQ(p.tag(), "Pilar");
        Bounds box = p.getComponent<Sprite>()->worldBounds();
        Vec3 standing = p.transform().child(0)->position();
        Vec3 foot = p.transform().child(1)->position();
        EXPECT_EQ(p.transform().child(0)->gameObject().tag(), "pilarpoint");
        EXPECT_NEAR(standing.x, p.transform().position().x, 1e-4f);
        EXPECT_NEAR(foot.x, box.max.x, 1e-4f);
        EXPECT_NEAR(standing.y, kLine, 1e-4f);
        EXPECT_NEAR(foot.y, kLine, 1e-4f);
        EXPECT_LE(box.max.x - box.min.x, 1.0f + 1e-4f) << "narrow enough for the camera's reach";
    }
}

TEST_F(ClassicSceneTest, StandingHeroMeetsItsPillarAndNotItself) {
    // hit1 must hold exactly one entry, so a second one, such as the hero's own, fails the test
    // even with the pillar in front.
    frames(30);
    EXPECT_FALSE(hero().isfailed);
    ASSERT_EQ(hero().hit1.size(), 1u);
    EXPECT_EQ(hero().hit1[0].tag, "Pilar");
    EXPECT_GT(probeLead(), 0.0f) << "ahead of the feet";
}

// Pause and resume by their buttons leave the turn as it was: the touches on
// the buttons neither grow nor drop the stick, and nothing moves meanwhile.
TEST_F(ClassicSceneTest, PauseAndResumeLeaveTheTurnAsItWas) {
    struct Case {
        const char* when;
        int holdFrames;   // grown before the pause; 0: not held
        float afterDrop;  // seconds after the release; < 0: not released
    };
    // Without a hold there is no release to wait after, so the first case's -1 is not used.
    const Case cases[] = {
        {"standing, nothing grown", 0, -1.0f},
        {"the stick dropped, falling", 30, 0.5f},
        {"the hero walking", 30, 1.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        reload();
        frames(10);
        if (c.holdFrames > 0) {
            holdFrames(c.holdFrames);
            seconds(c.afterDrop);
        }
        const float height = stickHeight();
        const Quat turn = stick().transform().rotation();
        const int moves = manager().playermoves;
        tapButton("pausebutton");
        // Taken after the tap, because tapButton() runs frames of its own in which a walking hero
        // can still move before the pause takes hold.
        const Vec3 heroAt = hero().transform().position();
        ASSERT_TRUE(named("exitpanel").activeSelf());
        EXPECT_FALSE(named("playpanel").activeSelf());
        EXPECT_EQ(engine.time().timeScale(), 0.0f);
        seconds(2.0f);
        // Along the walk; its height is put back on the line every frame.
        EXPECT_EQ(hero().transform().position().x, heroAt.x);
        tapButton("nobuttonclick");
        EXPECT_FALSE(named("exitpanel").activeSelf());
        EXPECT_TRUE(named("playpanel").activeSelf());
        EXPECT_EQ(engine.time().timeScale(), 1.0f);
        EXPECT_NEAR(stickHeight(), height, 1e-6f) << "the button touches grew the stick";
        EXPECT_EQ(manager().playermoves, moves);
        // With nothing grown, the turn must still be waiting a second later. In the other cases
        // the drop or the walk goes on after the resume, so a changed rotation or move count would
        // be no fault there.
        if (c.holdFrames == 0) {
            seconds(1.0f);
            EXPECT_TRUE(stick().large) << "the resume touch dropped the stick";
            EXPECT_EQ(manager().playermoves, 0);
            EXPECT_EQ(stick().transform().rotation(), turn);
        }
        EXPECT_FALSE(hero().isfailed);
    }
}

// A hold that goes on through a pause grows nothing while the game stands,
// and a release then drops nothing.
TEST_F(ClassicSceneTest, PausedStickNeitherGrowsNorDrops) {
    frames(10);
    engine.input().push(InputEvent::PrimaryDown);
    frames(20);
    engine.input().push(InputEvent::BackDown);
    frames(2);
    engine.input().push(InputEvent::BackUp);
    ASSERT_TRUE(named("exitpanel").activeSelf()) << "the back key pauses";
    const float height = stickHeight();
    frames(30);
    // The finger is lifted while the game stands. The stick must not drop now, nor in the second
    // after the resume, when a release kept for later would show up as large turning false or a
    // counted move.
    engine.input().push(InputEvent::PrimaryUp);
    frames(30);
    EXPECT_EQ(stickHeight(), height);
    EXPECT_TRUE(stick().large);
    tapButton("nobuttonclick");
    seconds(1.0f);
    EXPECT_TRUE(stick().large);
    EXPECT_EQ(manager().playermoves, 0);
    // Play goes on from there.
    holdFrames(10);
    EXPECT_GT(stickHeight(), height);
    seconds(1.0f);
    EXPECT_EQ(manager().playermoves, 1);
}

TEST_F(ClassicSceneTest, LeavingThroughThePauseGoesHomeUnfrozen) {
    frames(10);
    tapButton("pausebutton");
    tapButton("yesbuttonclick");
    frames(1);
    EXPECT_EQ(engine.activeScene()->name, "mainmenu");
    // Left at 0, the time scale would hold the main menu still, so it is read after the scene has
    // changed.
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
}

TEST_F(ClassicSceneTest, HeroAndStickWearTheChosenLooks) {
    struct Case {
        std::int32_t hero;
        std::int32_t stickChosen;
        const char* heroLook;
        const char* stickLook;
    };
    const Case cases[] = {{2, 3, "hero-2", "stick-3"}, {0, 0, "hero", "stick"}, {3, 5, "hero-3", "stick-5"}};
    for (const Case& c : cases) {
        // The choices are saved before the reload because the looks are checked on a freshly
        // loaded scene. Choice 0 is the plain name without a number: hero 2 wears \"hero-2\", hero
        // 0 wears \"hero\".
        prefs().writeInt(keys::Player, c.hero);
        prefs().writeInt(keys::SelectedStick, c.stickChosen);
        reload();
        EXPECT_EQ(hero().gameObject().getComponent<Sprite>()->image(), c.heroLook);
        EXPECT_EQ(stick().gameObject().getComponent<Sprite>()->image(), c.stickLook);
    }
}

// Each figure of the fail panel has its caption just above it.
TEST_F(ClassicSceneTest, FailPanelFiguresAreLabelled) {
    frames(10);
    hero().fail();
    frames(1);
    struct Case {
        const char* figure;
        const char* caption;
    };
    for (const Case& c : {Case{"currentscore", "Score"}, Case{"highestscore", "Best"}}) {
        Bounds figure = named(c.figure).getComponent<TextLabel>()->rect();
        bool found = false;
        for (GameObject* o : engine.objects()) {
            auto* l = o->getComponent<TextLabel>();
            if (l == nullptr || !l->isActiveAndEnabled() || l->text() != c.caption) {
                continue;
            }
            Bounds r = l->rect();
            // The caption's lower edge may lie from just under the figure's upper edge to less
            // than 0.03 above it: with the figure ending at 0.50, a caption starting at 0.52
            // passes and one at 0.54 does not.
            bool above = r.min.y >= figure.max.y - 1e-4f && r.min.y - figure.max.y < 0.03f;
            bool overlaps = r.min.x < figure.max.x && r.max.x > figure.min.x;
            found = found || (above && overlaps);
        }
        EXPECT_TRUE(found) << c.figure;
    }
}

// The gate walker and its gate stand on the ground, not above it, all the
// way along the walk.
TEST_F(ClassicSceneTest, GateWalkerKeepsItsFeetOnTheGround) {
    GameObject& ground = named("foreground");
    // groundSurface is a share of the tile's height, counted from the ground object's position;
    // with a height of 4 and a share of 0.25 the surface would lie 1 above it.
    const float surface =
        ground.transform().position().y + groundSurface * ground.getComponent<MeshRenderer>()->tileSize().y;
    EXPECT_EQ(ground.getComponent<MeshRenderer>()->image(), "ground") << "the flat strip";
    auto& walk = *engine.findFirst<gamemanager>();
    int frame = 0;
    // The target goes dead when the walk is over. The limit of 1200 frames makes a walk that never
    // ends fail the check below instead of hanging the test.
    for (; frame < 1200 && walk.target.alive(); ++frame) {
        ASSERT_NEAR(walk.player->getComponent<Sprite>()->worldBounds().min.y, surface, 1e-3f) << frame;
        ASSERT_NEAR(walk.nextcube->getComponent<Sprite>()->worldBounds().min.y, surface, 1e-3f) << frame;
        frames(1);
    }
    EXPECT_FALSE(walk.target.alive()) << "the walk ends";
    EXPECT_GT(frame, 10);
    // The loop ends before measuring the frame on which the target goes, so the walker is measured
    // once more at rest.
    EXPECT_NEAR(walk.player->getComponent<Sprite>()->worldBounds().min.y, surface, 1e-3f);
}

// The classic stick's landing is judged under the stick's end, however long
// a frame is: a short stick misses, a stick reaching the pillar scores.
TEST(ClassicStepTest, TheLandingDoesNotDependOnTheFrameLength) {
    for (float dt : {1.0f / 60.0f, 0.1f, 0.4f}) {
        for (bool reaches : {false, true}) {
            SCOPED_TRACE(std::to_string(dt) + (reaches ? " reaching" : " short"));
            SceneRig rig({.scene = "", .analytics = true});
            Engine& e = rig.engine;
            e.loadSceneNow("classic");
            e.step(dt);
            Gamemanager1& manager = *e.findFirst<Gamemanager1>();
            genratestick& stick = *e.findFirst<genratestick>();
            player& hero = *e.findFirst<player>();
            Bounds next = manager.nextcube->getComponent<Sprite>()->worldBounds();
            float lead = hero.raycaster->transform().position().x - hero.transform().position().x;
            float base = stick.transform().position().x;
            float end = reaches ? (next.min.x + next.max.x - lead) / 2.0f : base + 0.2f;
            // Held one frame, then grown to the length wanted, and let go.
            e.input().push(InputEvent::PrimaryDown);
            e.step(dt);
            Vec3 scale = stick.transform().localScale();
            scale.y = (end - base) / stick.transform().child(0)->localPosition().y;
            stick.transform().setLocalScale(scale);
            e.input().push(InputEvent::PrimaryUp);
            for (float t = 0.0f; t < 4.0f; t += dt) {
                e.step(dt);
            }
            EXPECT_EQ(manager.socre, reaches ? 1 : 0);
        }
    }
}

}  // namespace
}  // namespace pillars::test
