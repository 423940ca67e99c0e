#include "ads/AdsManager.h"
#include "support/RunFixture.h"

namespace pillars::test {
namespace {

// The run scene on the simulated networks: the revive panel's video button.
class ReviveByVideoTest : public RunWithAdsTest {
protected:
    // Sends the hero one unit to the right with no pillar under the target, then gives the fall a
    // second to end in the panel. The ASSERT leaves only this helper when it fails, not the test
    // that called it.
    void missAndWaitForThePanel() {
        hero().onpilar = false;
        hero().targetx = hero().transform().position().x + 1.0f;
        hero().havetarget = true;
        seconds(1.0f);
        ASSERT_TRUE(hero().RevivePanel->activeSelf());
    }
    // Gives the place of the first line equal to the text. A missing line gives the number of
    // lines, so a caller must compare with the size before it trusts an order.
    std::size_t indexOf(const std::string& line) {
        auto texts = logs.texts();
        return static_cast<std::size_t>(std::find(texts.begin(), texts.end(), line) - texts.begin());
    }
};

TEST_F(ReviveByVideoTest, WatchedVideoRevivesTheHeroAndTheRunGoesOn) {
    missAndWaitForThePanel();
    Button* video = engine.findButton("ReviveWithad");
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->interactable());
    video->click();
    seconds(3.5f);
    ASSERT_LT(indexOf("in Case"), logs.texts().size());
    EXPECT_LT(indexOf("in Case"), indexOf("in Revive Function"));
    EXPECT_FALSE(hero().RevivePanel->activeSelf());
    EXPECT_TRUE(hero().playpanel->activeSelf());
    EXPECT_TRUE(stick().large) << "ready for the next turn";
}

TEST_F(ReviveByVideoTest, PlayersWhoRemovedAdsStillReviveByVideo) {
    prefs().writeInt(keys::Removeads, 1);
    missAndWaitForThePanel();
    Button* video = engine.findButton("ReviveWithad");
    ASSERT_TRUE(video->interactable());
    video->click();
    // One frame is enough for the video to cover the screen; after the longer wait below it would
    // be over.
    frames(1);
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::Video) << "the video asked for plays";
    seconds(3.5f);
    EXPECT_TRUE(logs.contains("in Revive Function"));
    EXPECT_FALSE(hero().RevivePanel->activeSelf());
}

TEST_F(ReviveByVideoTest, SkippedVideoLeavesThePanelUp) {
    sim.settings().videoResult = ShowResult::Skipped;
    missAndWaitForThePanel();
    engine.findButton("ReviveWithad")->click();
    seconds(3.5f);
    EXPECT_FALSE(logs.contains("in Revive Function"));
    EXPECT_TRUE(hero().RevivePanel->activeSelf());
}

// The network reports the watched video again, at once or only when the hero
// has fallen a second time and the player is watching the next video.
TEST_F(ReviveByVideoTest, VideoReportedAgainRevivesTheHeroOnce) {
    struct Case {
        const char* name;
        int duplicates;
        double delay;
    };
    const Case cases[] = {{"at once", 2, 0.0}, {"during the next video", 1, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reloaded scene and an empty log let each case count its revivals from zero.
        engine.loadSceneNow("play");
        frames(1);
        logs.clear();
        sim.settings().duplicateRewards = c.duplicates;
        sim.settings().duplicateRewardDelay = c.delay;
        sim.settings().videoResult = ShowResult::Finished;
        missAndWaitForThePanel();
        engine.findButton("ReviveWithad")->click();
        // The reward falls within these 3.2 seconds, so a repeat 2.5 seconds later is due by 5.7.
        // The second video is clicked at 4.2 and followed until 7.7, which leaves time for the
        // repeat to show.
        seconds(3.2f);
        EXPECT_EQ(logs.count("in Revive Function"), 1u);
        ASSERT_FALSE(hero().RevivePanel->activeSelf());

        // The second video is skipped and earns nothing, so a second revival could come only from
        // the repeated report of the first.
        sim.settings().videoResult = ShowResult::Skipped;
        missAndWaitForThePanel();
        engine.findButton("ReviveWithad")->click();
        seconds(3.5f);
        EXPECT_EQ(logs.count("in Revive Function"), 1u) << "the skipped video revives nobody";
        EXPECT_TRUE(hero().RevivePanel->activeSelf());
    }
}

TEST_F(ReviveByVideoTest, WithoutAVideoTheButtonCannotBePressed) {
    sim.settings().videoReady = false;
    missAndWaitForThePanel();
    EXPECT_FALSE(engine.findButton("ReviveWithad")->interactable());
}

TEST_F(ReviveByVideoTest, FailPanelLogsTheStoredBestAndAsksForItsAd) {
    prefs().writeText(keys::GameFail, "true");
    manager().socre = 12;
    // Called directly, without a fall, so the 12 set above is the number that ends the event's
    // name.
    hero().failfunction();
    EXPECT_TRUE(logs.contains("Logging an Event: Player_Has_Reached_at_12"));
    frames(1);
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::Video) << "the fail panel prefers the video";
}

// The video asked for at the revive panel ends after another scene loaded
// (a restart, a tour, the menu): the hero it was for is gone, and so is its
// reward, whoever is on screen now.
TEST_F(ReviveByVideoTest, AVideoEndingAfterItsScreenWentIsDroppedPlainly) {
    for (const char* next : {"classic", "play", "play-swift", "tutorial", "mainmenu"}) {
        SCOPED_TRACE(next);
        engine.loadSceneNow("play");
        frames(1);
        missAndWaitForThePanel();
        engine.findButton("ReviveWithad")->click();
        frames(30);
        ASSERT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::Video);
        logs.clear();
        engine.loadScene(next);
        seconds(4.0f);
        ASSERT_EQ(engine.activeScene()->name, next);
        ASSERT_NE(sim.covering().kind, AdSimulation::Covering::Kind::Video) << "the video has ended";
        // (Without analytics the ads report that as an error, on purpose.)
        for (const LogLine& line : logs.lines()) {
            if (line.text.rfind("Could not resolve all Firebase dependencies", 0) != 0) {
                EXPECT_EQ(line.level, LogLevel::Plain) << line.text;
            }
        }
        EXPECT_EQ(logs.count("the screen that asked for the video has gone: no reward"), 1u);
        EXPECT_FALSE(logs.contains("in Revive Function"));
        EXPECT_EQ(AdsManager::Instance(engine)->Option, 0);
    }
}

}  // namespace
}  // namespace pillars::test
