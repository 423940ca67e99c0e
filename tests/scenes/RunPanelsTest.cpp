#include <gtest/gtest.h>

#include "engine/Button.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "run/TutorialManager.h"
#include "scenes/RunPanels.h"
#include "screens/playpanel.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

class FocusLossTest : public SceneFixture {
protected:
    FocusLossTest() : SceneFixture({.scene = "", .returningPlayer = true}) {}

    bool pausePanelShown() {
        playpanel* panel = engine.findFirst<playpanel>();
        return panel != nullptr && panel->exitpanel->activeInHierarchy();
    }
};

// A lost focus pauses a run that has a pause, and nothing else.
TEST_F(FocusLossTest, PausesOnlyARunThatHasAPause) {
    struct Case {
        const char* scene;
        bool pauses;
    };
    const Case cases[] = {
        {"play", true},    {"play-swift", true}, {"play-narrow", true},
        {"classic", true}, {"tutorial", false},  {"mainmenu", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        loadScene(c.scene);
        seconds(1.0f);
        EXPECT_EQ(kit::pauseOnFocusLoss(engine), c.pauses);
        EXPECT_EQ(pausePanelShown(), c.pauses);
        EXPECT_EQ(engine.time().timeScale(), c.pauses ? 0.0f : 1.0f);
        if (c.pauses) {
            EXPECT_FALSE(kit::pauseOnFocusLoss(engine)) << "paused once";
            engine.findButton("nobuttonclick")->click();
            frames(1);
        }
    }
}

// About 4 s into the tutorial the focus goes and comes back: the lesson
// goes on with its one stick, and a hold let go too soon puts it back.
TEST_F(FocusLossTest, TheTutorialKeepsItsOneStick) {
    loadScene("tutorial");
    seconds(4.0f);
    kit::pauseOnFocusLoss(engine);
    // A player who sees a pause panel resumes.
    if (Button* resume = engine.findButton("nobuttonclick")) {
        resume->click();
        frames(1);
    }
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
    TutorialManager& tutorial = *engine.findFirst<TutorialManager>();
    NEWSTICK& runStick = *engine.findFirst<NEWSTICK>();
    holdFrames(20);
    EXPECT_TRUE(tutorial.large) << "too short: put back";
    EXPECT_EQ(tutorial.transform().localScale().y, 0.0f);
    EXPECT_FALSE(runStick.enabled()) << "the run's stick stays out of the tutorial";
    EXPECT_EQ(runStick.transform().localScale().y, 0.0f);
    seconds(3.0f);
    NEWPLAYER& hero = *engine.findFirst<NEWPLAYER>();
    EXPECT_FALSE(hero.RevivePanel->activeInHierarchy());
    EXPECT_FALSE(hero.havetarget);
    EXPECT_EQ(engine.activeScene()->name, "tutorial");
}

}  // namespace
}  // namespace pillars::test
