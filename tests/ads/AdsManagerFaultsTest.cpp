/*
 * Runs the ad manager against a simulated network that fills nothing, holds events back in bursts
 * or reports a reward more than once, and checks what still shows, pays and ends. The fixtures
 * write the fault into sim.settings() before an ad is built. The tests then call the manager, let
 * simulated time pass with frames() or seconds(), and compare the ad covering the game with event
 * counts and log lines. A granted reward is recognised by the text "in Case". Ads and settings
 * carry over from one case of a loop to the next, so a case has to set what it depends on.
 */
#include <functional>
#include <ostream>

#include "support/AdsFixture.h"
#include "support/RewardReports.h"

namespace pillars::test {
namespace {

using Kind = AdSimulation::Covering::Kind;

// The banner and both rectangles log this same text, so a count of it adds up over the three
// views: one failed load each gives 3.
const char* const kViewFailed = "HandleFailedToReceiveAd event received with message: No fill";
const char* const kInterstitialFailed = "HandleInterstitialFailedToLoad event received with message: No fill";

// --- a minute of screens under each fault -----------------------------------

struct Fault {
    const char* name;
    // Edits the settings in place. What an entry doesn't touch keeps the simulation's own value,
    // which is why Healthy has an empty body.
    std::function<void(AdSimulationDef&)> apply;
};

const Fault kFaults[] = {
    {"Healthy",
     [](AdSimulationDef&) {
     }},
    {"NoFill",
     [](AdSimulationDef& d) {
         d.fill = 0.0;
     }},
    {"HalfFill",
     [](AdSimulationDef& d) {
         d.fill = 0.5;
     }},
    {"ShortBursts",
     [](AdSimulationDef& d) {
         d.burstSeconds = 0.75;
     }},
    {"LongBursts",
     [](AdSimulationDef& d) {
         d.burstSeconds = 2.5;
     }},
    {"RewardTwiceAtOnce",
     [](AdSimulationDef& d) {
         // Counts the extra reports, not the total: 1 makes a reward arrive twice, 2 three times.
         d.duplicateRewards = 1;
     }},
    {"RewardThriceLate",
     [](AdSimulationDef& d) {
         d.duplicateRewards = 2;
         d.duplicateRewardDelay = 1.5;
     }},
    {"Everything",
     [](AdSimulationDef& d) {
         d.fill = 0.5;
         d.burstSeconds = 0.75;
         d.duplicateRewards = 2;
         d.duplicateRewardDelay = 1.5;
     }},
};

// GoogleTest finds this through the argument's namespace and uses it to print a parameter. Without
// it a Fault would be printed as raw bytes.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

// GoogleTest makes a new fixture object for each entry of kFaults, so the counters below start at
// zero under every fault.
class AdsUnderFaultsTest : public AdsTest, public ::testing::WithParamInterface<Fault> {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        // Has to come before the builds below, so that their first loads meet the fault as well,
        // not just the later ones.
        GetParam().apply(sim.settings());
        for (FlagKey flag : {keys::MainMenu, keys::GamePause, keys::GameFail, keys::Admobbanner,
                             keys::Native_Pause, keys::Native_MainPanel}) {
            setFlag(flag, "true");
        }
        ads().initAdmobBanner("banner");
        ads().InitAdmobRect("rect");
        ads().InitAdmobRect1("rect1");
        ads().initAdmobInterstitial("interstitial");
        ads().InitOrvoadd("game", true);
        // The event belongs to this interstitial object, so the subscription must follow the
        // build. If the test built the interstitial again, the new one's openings would no longer
        // be counted.
        ads().interstitial->opening.subscribe([this] { ++opened; });
    }
    // One frame, counting each interstitial that comes up over the game.
    void frame() {
        frames(1);
        Kind now = sim.covering().kind;
        // Counts the change to an interstitial, not the frames it stays up: None, Interstitial,
        // Interstitial, None adds one. This relies on last being updated once per frame, so the
        // test advances time through frame() alone.
        if (now == Kind::Interstitial && last != Kind::Interstitial) {
            ++covered;
        }
        last = now;
    }
    // The revive button: counts the videos that came up for it.
    void askForRewardedVideo() {
        ads().Option = 1;
        ads().ShowRewardedAd();
        // Looked at straight after the call, before a frame runs. A request that brings up
        // nothing, as with NoFill, therefore adds nothing to the number of rewards expected at the
        // end.
        if (sim.covering().kind == Kind::Video) {
            ++rewardedVideos;
        }
    }

    int opened = 0;
    int covered = 0;
    int rewardedVideos = 0;
    Kind last = Kind::None;
};

TEST_P(AdsUnderFaultsTest, ScreensAskingForAdsShowEachOnceAndLeaveNothingBehind) {
    // An eight-second round of screens, over and over for a minute. Under a
    // full-screen ad the player reaches no button, so that round's step waits.
    for (int t = 0; t < 60 * 60; ++t) {
        // t goes on counting while something covers the game. A step whose exact frame falls in
        // that time is passed over, and its next chance is 480 frames later.
        if (sim.covering().kind != Kind::None) {
            frame();
            continue;
        }
        switch (t % 480) {
            case 0:
                calling().MainPanel();
                calling().NativeMainPanel();
                break;
            case 80:
                calling().MenuBack();
                calling().AdmobBanner();
                break;
            case 100:
                calling().GamePausePanel();
                break;
            case 180:
                calling().Resume();
                askForRewardedVideo();
                break;
            case 380:
                // True in every second round only: t = 380, 1340, 2300 and 3260, so the fail panel
                // comes at most four times in the 3600 frames.
                if (t % 960 == 380) {
                    calling().GameFailPanel();
                }
                break;
            default:
                break;
        }
        frame();
    }
    calling().MenuBack();
    calling().Home();
    // Eight more seconds without a request, so that an ad still up can close and events held back
    // or repeated late can arrive before the totals are compared.
    for (int t = 0; t < 8 * 60; ++t) {
        frame();
    }

    EXPECT_EQ(opened, covered) << "every interstitial that covered the game opened once";
    EXPECT_EQ(logs.count("in Case"), static_cast<std::size_t>(rewardedVideos)) << "one reward per video";
    EXPECT_EQ(sim.covering().kind, Kind::None);
    EXPECT_TRUE(sim.visibleViews().empty()) << "a hidden ad stays hidden";
    EXPECT_EQ(sim.pendingEvents(), 0u) << "nothing retries by itself";
    EXPECT_EQ(sim.liveAds(), 4u) << "the banner, two rectangles and one interstitial";
    // The extremes have predictable outcomes. With a fill of 0.5 neither branch runs, and those
    // faults are held to the checks above alone.
    if (sim.settings().fill <= 0.0) {
        EXPECT_EQ(covered, 0);
        EXPECT_EQ(rewardedVideos, 0);
        EXPECT_EQ(logs.count(kViewFailed), 3u);
        EXPECT_GT(logs.count(kInterstitialFailed), 1u) << "each screen's request tried again";
    } else if (sim.settings().fill >= 1.0) {
        EXPECT_GT(covered, 5);
        EXPECT_GT(rewardedVideos, 3);
    }
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores, and no duplicates. A new entry in kFaults must keep to that.
INSTANTIATE_TEST_SUITE_P(EachFault, AdsUnderFaultsTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// --- every load failing -------------------------------------------------------

class AdsManagerNoFillTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        sim.settings().fill = 0.0;
    }
};

TEST_F(AdsManagerNoFillTest, EveryKindOfAdLogsItsFailureAndShowsNothing) {
    struct Case {
        const char* name;
        std::function<void(AdsManager&)> build;
        std::function<void(AdsManager&)> show;
        const char* failure;  // none where the game asks first whether one is there
    };
    const Case cases[] = {
        {"banner", [](AdsManager& m) { m.initAdmobBanner("b"); }, [](AdsManager& m) { m.showBanner(); },
         kViewFailed},
        {"first rectangle", [](AdsManager& m) { m.InitAdmobRect("r"); },
         [](AdsManager& m) { m.ChangeRectPosition(1); }, kViewFailed},
        {"second rectangle", [](AdsManager& m) { m.InitAdmobRect1("r1"); },
         [](AdsManager& m) { m.ShowAdmobRect1(); }, kViewFailed},
        {"interstitial", [](AdsManager& m) { m.initAdmobInterstitial("i"); },
         [](AdsManager& m) { m.ShowInterstitail(); }, kInterstitialFailed},
        {"splash interstitial", [](AdsManager& m) { m.SP_initAdmobInterstitial("s"); },
         [](AdsManager& m) { m.SP_ShowInterstitail(); }, kInterstitialFailed},
        {"rewarded ad", [](AdsManager& m) { m.CreateAndLoadRewardedAd("v"); },
         [](AdsManager& m) { m.rewardedAd->show(); },
         "HandleRewardedAdFailedToLoad event received with message: No fill"},
        {"video", [](AdsManager& m) { m.InitOrvoadd("game", true); },
         [](AdsManager& m) {
             m.Option = 2;
             m.ShowRewardedAd();
         },
         nullptr},
    };
    for (const Case& c : cases) {
        logs.clear();
        c.build(ads());
        // Long enough for the load to end in failure, so show() below meets an ad that has already
        // failed and not one still loading.
        seconds(0.6);
        c.show(ads());
        seconds(0.6);
        if (c.failure != nullptr) {
            // At least one, because the number differs by kind: an interstitial loads again when
            // asked to show and logs a second failure, while a failed banner stays at one.
            EXPECT_GE(logs.count(c.failure), 1u) << c.name;
        }
        EXPECT_TRUE(sim.visibleViews().empty()) << c.name;
        EXPECT_EQ(sim.covering().kind, Kind::None) << c.name;
        EXPECT_FALSE(logs.contains("in Case")) << c.name;
    }
    // Set through fill alone: videoReady is left as it was, so a fill of 0 has to reach the videos
    // too.
    EXPECT_FALSE(sim.videoNetwork().isReady()) << "nothing fills, videos neither";
}

TEST_F(AdsManagerNoFillTest, EachShowRequestRetriesOneLoadAndNothingPilesUp) {
    ads().initAdmobBanner("b");
    ads().initAdmobInterstitial("i");
    for (int i = 0; i < 30; ++i) {
        ads().showBanner();
        ads().ShowInterstitail();
        // Lets the load started by this request fail before the next request. Requests made during
        // a load share it, which would give fewer failures than the 31 expected: one from the
        // build and 30 from the loop.
        seconds(1.0);
        ASSERT_EQ(sim.covering().kind, Kind::None);
    }
    EXPECT_EQ(logs.count(kInterstitialFailed), 31u) << "the first load and one per request";
    EXPECT_EQ(logs.count(kViewFailed), 1u) << "a failed banner is gone until it is built again";
    EXPECT_EQ(sim.pendingEvents(), 0u);
    EXPECT_EQ(sim.liveAds(), 2u);
}

// A request whose load failed is over: when the ad is built again later (the
// remote configuration does so), its load must not bring up an interstitial
// the screen asked for long ago.
TEST_F(AdsManagerNoFillTest, RequestWhoseLoadFailedShowsNothingWhenTheAdIsBuiltAgain) {
    struct Case {
        const char* name;
        void (AdsManager::*build)(const std::string&);
        void (AdsManager::*show)();
    };
    const Case cases[] = {
        {"interstitial", &AdsManager::initAdmobInterstitial, &AdsManager::ShowInterstitail},
        {"splash interstitial", &AdsManager::SP_initAdmobInterstitial, &AdsManager::SP_ShowInterstitail},
    };
    for (const Case& c : cases) {
        // Set again for each case, because the case before ends with a fill of 1.
        sim.settings().fill = 0.0;
        (ads().*c.build)("old");
        seconds(0.6);
        (ads().*c.show)();
        seconds(0.6);
        sim.settings().fill = 1.0;
        (ads().*c.build)("new");
        seconds(0.6);
        EXPECT_EQ(sim.covering().kind, Kind::None) << c.name;
        (ads().*c.show)();
        frames(1);
        EXPECT_EQ(sim.covering().kind, Kind::Interstitial) << c.name << ": a fresh request still shows";
        // Outlasts the second an interstitial stays up here. Otherwise the next case would start
        // under this one and find the game covered when it expects None.
        seconds(1.1);
    }
}

// --- events in bursts -------------------------------------------------------

class AdsManagerBurstTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        // Makes events wait and arrive together, up to a second late, so the waits below are
        // longer than the usual 0.6 seconds for a load.
        sim.settings().burstSeconds = 1.0;
    }
};

TEST_F(AdsManagerBurstTest, LoadsArrivingTogetherShowTheInterstitialOnce) {
    ads().initAdmobInterstitial("i");
    int opened = 0;
    ads().interstitial->opening.subscribe([&] { ++opened; });
    // Six requests five frames apart take half a second, less than the burst interval, so they
    // pile up on a load that hasn't been reported yet.
    for (int i = 0; i < 6; ++i) {
        ads().ShowInterstitail();
        frames(5);
    }
    seconds(1.2);
    EXPECT_EQ(sim.covering().kind, Kind::Interstitial);
    seconds(4.0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(sim.covering().kind, Kind::None);
    EXPECT_EQ(sim.pendingEvents(), 0u);
}

TEST_F(AdsManagerBurstTest, ViewReplacedWhileItsLoadIsHeldNeverShows) {
    ads().initAdmobBanner("old");
    // Without bursts this would be enough for the load to be reported. Here it is still held when
    // the view is replaced.
    seconds(0.6);
    ads().initAdmobBanner("new");  // the remote configuration's identifiers
    seconds(2.0);
    EXPECT_EQ(logs.count("HandleAdLoaded event received"), 1u) << "the old view's load went with it";
    ads().showBanner();
    auto views = sim.visibleViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].unitId, "new");
    EXPECT_EQ(sim.liveAds(), 1u);
}

TEST_F(AdsManagerBurstTest, InterstitialReplacedWhileShowingLeavesTheNewOneForTheNextRequest) {
    ads().initAdmobInterstitial("old");
    seconds(1.2);
    ads().ShowInterstitail();
    ASSERT_EQ(sim.covering().kind, Kind::Interstitial);
    ads().initAdmobInterstitial("new");
    int opened = 0;
    // Subscribed on the new object, so opened stays at 0 unless an event meant for the old
    // interstitial reaches its successor.
    ads().interstitial->opening.subscribe([&] { ++opened; });
    seconds(4.0);  // the old one's close arrives for an ad already destroyed
    EXPECT_EQ(sim.covering().kind, Kind::None);
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(ads().interstitial->isLoaded());
    ads().ShowInterstitail();
    seconds(1.2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ads().interstitial->unitId(), "new");
}

// --- rewards reported twice, or late --------------------------------------------

// Two revive videos one after the other; the second ends as the case says.
// Each video the player watched to the end grants one revive, and no report
// of the first may pay for the second.
TEST_F(AdsTest, EachVideoWatchedToTheEndPaysOnceWhateverTheNetworkReports) {
    const RewardReportCase cases[] = {
        {"reported once", 0, 0.0, 0.0, ShowResult::Skipped},
        {"twice at once", 1, 0.0, 0.0, ShowResult::Skipped},
        {"four times at once", 3, 0.0, 0.0, ShowResult::Failed},
        {"again during the next video", 1, 1.0, 0.0, ShowResult::Skipped},
        {"again during the next watched video", 1, 1.0, 0.0, ShowResult::Finished},
        {"held past the next video's start", 0, 0.0, 2.0, ShowResult::Skipped},
        {"held past the start of a watched one", 0, 0.0, 2.0, ShowResult::Finished},
        {"held and reported again", 2, 0.5, 2.0, ShowResult::Finished},
    };
    for (const RewardReportCase& c : cases) {
        // The round before leaves videoResult at its own second result, so the first video pays
        // only if this puts it back to Finished.
        reportRewardsAs(sim, c);
        logs.clear();
        ads().Option = 1;
        ads().ShowRewardedAd();
        seconds(3.1);
        ASSERT_EQ(sim.covering().kind, Kind::None) << c.name;
        sim.settings().videoResult = c.second;
        // Needed again for the second video, since a granted reward leaves Option at 0 and a
        // report that finds 0 grants nothing.
        ads().Option = 1;
        ads().ShowRewardedAd();
        ASSERT_EQ(sim.covering().kind, Kind::Video) << c.name;
        // A video runs about three seconds. A report held for 2.0 from the first one's end comes
        // about 5.0 seconds into the round; this wait ends at 5.3, and the second video at about
        // 6.1.
        seconds(2.2);  // past the longest hold, short of the second video's end
        EXPECT_EQ(logs.count("in Case"), 1u) << c.name << ": the first paid, the second not yet";
        seconds(6.0);
        std::size_t watched = c.second == ShowResult::Finished ? 2u : 1u;
        EXPECT_EQ(logs.count("in Case"), watched) << c.name;
        EXPECT_EQ(sim.pendingEvents(), 0u) << c.name;
    }
}

TEST_F(AdsTest, RewardedAdEarnedTwiceAtOnceRewardsOnce) {
    // Two extra reports, three in all, through the rewarded ad's own object and not the video
    // network. The first uses up Option, so the others find nothing to grant.
    sim.settings().duplicateRewards = 2;
    ads().CreateAndLoadRewardedAd("rewarded");
    seconds(0.6);
    ads().Option = 1;
    ads().rewardedAd->show();
    seconds(3.2);
    EXPECT_EQ(logs.count("in Case"), 1u);
    EXPECT_TRUE(logs.contains("HandleRewardedAdClosed event received"));
}

}  // namespace
}  // namespace pillars::test
