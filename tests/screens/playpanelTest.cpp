#include "screens/playpanel.h"
#include "support/RunFixture.h"

namespace pillars::test {
namespace {

class playpanelTest : public RunTest {
protected:
    playpanel& screen() { return *engine.findFirst<playpanel>(); }
    void click(const char* name) {
        Button* b = engine.findButton(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    void expectPaused(bool paused) {
        EXPECT_EQ(screen().mainpanel->activeSelf(), !paused);
        EXPECT_EQ(screen().exitpanel->activeSelf(), paused);
        EXPECT_EQ(engine.time().timeScale(), paused ? 0.0f : 1.0f);
        EXPECT_EQ(stick().enabled(), !paused);
        EXPECT_EQ(manager().gamepaused, paused);
    }
};

TEST_F(playpanelTest, PauseFreezesTheRunAndResumeThawsIt) {
    expectPaused(false);
    click("pausebutton");
    expectPaused(true);
    float x = hero().transform().position().x;
    hero().targetx = x + 3.0f;
    hero().havetarget = true;
    seconds(1.0f);
    EXPECT_EQ(hero().transform().position().x, x) << "nothing moves while paused";
    click("nobuttonclick");
    expectPaused(false);
    frames(1);
    EXPECT_GT(hero().transform().position().x, x);
}

// A paused game is often closed or killed next: its saves go to disk first.
TEST_F(playpanelTest, PausingFlushesTheStore) {
    int flushes = 0;
    store.setFlushListener([&flushes] { ++flushes; });
    click("pausebutton");
    EXPECT_EQ(flushes, 1);
    click("nobuttonclick");
    EXPECT_EQ(flushes, 1) << "resuming has nothing to put on disk";
    store.setFlushListener({});
}

TEST_F(playpanelTest, HeldBackKeyPausesOnceAndDoesNothingWhilePaused) {
    engine.input().push(InputEvent::BackDown);
    frames(30);
    expectPaused(true);
    engine.input().push(InputEvent::BackUp);
    frames(1);
    engine.input().push(InputEvent::BackDown);
    engine.input().push(InputEvent::BackUp);
    frames(3);
    // Only the no or yes button ends the pause.
    expectPaused(true);
}

TEST_F(playpanelTest, BackKeyDoesNothingWhileThePanelIsHidden) {
    screen().mainpanel->setActive(false);
    engine.input().push(InputEvent::BackDown);
    frames(3);
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
    EXPECT_FALSE(screen().exitpanel->activeSelf());
}

TEST_F(playpanelTest, ResumeLeavesADroppedStickDown) {
    holdFrames(20);
    seconds(0.3f);
    ASSERT_FALSE(stick().large) << "falling";
    click("pausebutton");
    click("nobuttonclick");
    EXPECT_FALSE(stick().large);
    EXPECT_TRUE(stick().dropped);
}

TEST_F(playpanelTest, LeavingRestoresTimeBeforeTheMenuLoads) {
    click("pausebutton");
    click("yesbuttonclick");
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
    frames(1);
    EXPECT_EQ(engine.activeScene()->name, "mainmenu");
}

TEST_F(playpanelTest, FailPanelRestartsOrGoesHome) {
    hero().failfunction();
    click("restartbutton");
    frames(1);
    EXPECT_EQ(engine.activeScene()->name, "play");
    EXPECT_FALSE(hero().failpanel->activeSelf()) << "a fresh run";
    hero().failfunction();
    click("mainmenubutton");
    frames(1);
    EXPECT_EQ(engine.activeScene()->name, "mainmenu");
}

}  // namespace
}  // namespace pillars::test
