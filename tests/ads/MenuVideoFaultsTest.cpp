#include "ads/AdsManager.h"
#include "support/MenuFixture.h"
#include "support/RewardReports.h"

namespace pillars::test {
namespace {

// The main menu's "video for 5 bones" on a network that misbehaves.
class MenuVideoFaultsTest : public MenuTest {
protected:
    MenuVideoFaultsTest() : MenuTest({.scene = "mainmenu", .simulatedAds = true}) {}
    void SetUp() override {
        MenuTest::SetUp();
        seconds(1.0f);
    }
};

// The first video is watched; the second, started at once, ends as the case
// says. Only watched videos pay, five bones each, however often and however
// late the network reports them.
TEST_F(MenuVideoFaultsTest, BonesArePaidOncePerWatchedVideo) {
    const RewardReportCase cases[] = {
        {"reported three times at once", 2, 0.0, 0.0, ShowResult::Skipped},
        {"reported again during the next video", 1, 1.0, 0.0, ShowResult::Skipped},
        {"reported again during the next watched video", 1, 1.0, 0.0, ShowResult::Finished},
        {"held until the next watched video began", 0, 0.0, 2.0, ShowResult::Finished},
    };
    for (const RewardReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().writeInt(keys::cherry, 0);
        reportRewardsAs(sim, c);
        click("WatchVideo");
        seconds(3.1f);
        ASSERT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::None);
        sim.settings().videoResult = c.second;
        click("WatchVideo");
        ASSERT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::Video);
        seconds(8.0f);
        int watched = c.second == ShowResult::Finished ? 2 : 1;
        EXPECT_EQ(prefs().readInt(keys::cherry), 5 * watched);
    }
}

// Players who removed ads see no banner and no interstitial, but the video
// they ask for still pays its bones.
TEST_F(MenuVideoFaultsTest, PlayersWhoRemovedAdsStillGetTheirBonesForAVideo) {
    prefs().writeInt(keys::Removeads, 1);
    prefs().writeInt(keys::cherry, 2);
    AdsManager& ads = *AdsManager::Instance(engine);
    ads.initAdmobBanner("b");
    ads.initAdmobInterstitial("i");
    seconds(0.6f);
    reload();  // the menu asks for its banner, loaded by now
    seconds(1.0f);
    EXPECT_TRUE(sim.visibleViews().empty()) << "no banner";
    click("Storebtn");
    frames(2);
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::None) << "no interstitial";
    click("Storeback");
    click("WatchVideo");
    frames(1);
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::Video);
    seconds(3.1f);
    EXPECT_EQ(prefs().readInt(keys::cherry), 7);
}

}  // namespace
}  // namespace pillars::test
