/*
 * Plays the menu and the run through button clicks and a held back key, and counts the event lines
 * that reach the log. The counts grow through a test, so each expectation is a running total, and
 * a screen that reported on every frame would overshoot it. The last test looks at the simulated
 * ad covering the screen instead of at the log.
 */
#include "ads/AdsManager.h"
#include "support/MenuFixture.h"
#include "support/RunFixture.h"

namespace pillars::test {
namespace {

std::size_t events(const LogCapture& logs, const std::string& name) {
    return logs.count("Logging an Event: " + name);
}

// Pushes one press, however many frames follow, and steps once more so that the release is seen:
// 30 frames held make 31 steps, about half a second.
void holdBack(Engine& engine, int frames) {
    engine.input().push(InputEvent::BackDown);
    for (int i = 0; i < frames; ++i) {
        engine.step(1.0f / 60.0f);
    }
    engine.input().push(InputEvent::BackUp);
    engine.step(1.0f / 60.0f);
}

// The main menu's screens report themselves to the switchboard once each
// time they open: the menu as it loads, the exit question, mode selection.
class ADCallingMenuScreensTest : public MenuTest {};

TEST_F(ADCallingMenuScreensTest, EachScreenSendsItsEventOncePerOpening) {
    EXPECT_EQ(events(logs, "MainMenuPanel"), 1u) << "as the menu starts";
    reload();
    EXPECT_EQ(events(logs, "MainMenuPanel"), 2u) << "every time the menu is loaded";

    click("Exitbtn");
    EXPECT_EQ(events(logs, "ExitPanel"), 1u);
    click("nobuttonclick");
    holdBack(engine, 30);
    EXPECT_EQ(events(logs, "ExitPanel"), 2u) << "a held back key opens the question once";
    // The question opened by the hold before is still up, so this press must leave the total at 2.
    holdBack(engine, 5);
    EXPECT_EQ(events(logs, "ExitPanel"), 2u) << "over the open question, nothing new";
    click("nobuttonclick");

    click("StartBtn");
    EXPECT_EQ(events(logs, "ModeSelection"), 1u);
    EXPECT_EQ(events(logs, "GamePausePanel"), 0u);
}

class ADCallingRunScreensTest : public RunTest {};

TEST_F(ADCallingRunScreensTest, PausingSendsItsEventOncePerPause) {
    engine.findButton("pausebutton")->click();
    EXPECT_EQ(logs.count("Logging an Event: GamePausePanel"), 1u);
    engine.findButton("nobuttonclick")->click();
    frames(2);
    holdBack(engine, 30);
    EXPECT_EQ(logs.count("Logging an Event: GamePausePanel"), 2u) << "a held back key pauses once";
}

// With its flag on, the pause panel's ad comes with the pause.
using ADCallingPauseAdTest = RunWithAdsTest;

TEST_F(ADCallingPauseAdTest, PauseWithItsFlagOnShowsTheMediatedAd) {
    AdsManager::Instance(engine)->initAdmobInterstitial("i");
    // Gives the interstitial time to load; otherwise the round with the flag on would have nothing
    // to show.
    seconds(0.6f);
    // The off round comes first and must show nothing, so the one loaded ad is still there for the
    // on round.
    for (const char* flag : {"false", "true"}) {
        SCOPED_TRACE(flag);
        prefs().writeText(keys::GamePause, flag);
        engine.findButton("pausebutton")->click();
        frames(1);
        bool on = std::string(flag) == "true";
        EXPECT_EQ(sim.covering().kind,
                  on ? AdSimulation::Covering::Kind::Interstitial : AdSimulation::Covering::Kind::None);
        engine.findButton("nobuttonclick")->click();
        frames(2);
    }
}

}  // namespace
}  // namespace pillars::test
