/*
 * Checks the ad manager on a network that behaves: when a request shows at once, when it waits for
 * a load, and what removing ads, a second manager or a failing analytics client changes. The tests
 * build an ad, ask for it and step simulated time; a load ends within 0.6 seconds, an interstitial
 * closes after about one and a video after about three. What covers the game changes with the call
 * itself, while events reach their subscribers at the start of the next frame. Rewards depend on
 * Option, which the caller sets before asking and a granted reward puts back to 0.
 */
#include <functional>

#include "support/AdsFixture.h"

namespace pillars::test {
namespace {

// Tells whether an interstitial is up at this moment, as 1 or 0. It is no running total: how often
// one opened is counted through the opening event.
std::size_t interstitialShows(AdSimulation& sim) {
    return sim.covering().kind == AdSimulation::Covering::Kind::Interstitial ? 1u : 0u;
}

TEST_F(AdsTest, TwoShowRequestsWhileLoadingGiveOneShowAtTheNextLoad) {
    ads().initAdmobInterstitial("i");
    int opened = 0;
    ads().interstitial->opening.subscribe([&] { ++opened; });
    ads().ShowInterstitail();
    ads().ShowInterstitail();
    // The wish to show is a single flag and not a counter, so the second request adds nothing. The
    // load that answers it clears the flag, and the reload after closing finds none.
    EXPECT_TRUE(ads().showAdmobInsterstitial);
    seconds(0.6);
    EXPECT_EQ(interstitialShows(sim), 1u);
    EXPECT_FALSE(ads().showAdmobInsterstitial);
    seconds(1.1);  // headless, it closes after a second and loads again
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::None);
    seconds(0.6);
    EXPECT_EQ(opened, 1) << "the reload after closing shows nothing";
    EXPECT_TRUE(ads().interstitial->isLoaded());
    ads().ShowInterstitail();
    // The interstitial is already up here, but its opening event is still queued. Checking for 2
    // before a frame has run would fail.
    EXPECT_EQ(opened, 1) << "events wait for the start of the next frame";
    frames(1);
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(ads().showAdmobInsterstitial) << "a loaded one shows at once";
}

// A view shows only once it has loaded; a show asked for before that waits
// for the load, also across a rebuild of the view (the identifiers applied
// on the first frame), but not into another screen.
TEST_F(AdsTest, ViewAskedForBeforeItLoadedShowsOnceLoaded) {
    struct Case {
        const char* name;
        std::function<void(AdsManager&)> build;
        std::function<void(AdsManager&)> show;
        std::function<void(AdsManager&)> hide;
        // Returns the manager's own pointer, to be read afresh at each check. Building again puts
        // a new view in it, and a view remembered from before would be the replaced one.
        std::function<std::shared_ptr<AdView>&(AdsManager&)> view;
    };
    const Case cases[] = {
        {"banner", [](AdsManager& m) { m.initAdmobBanner("b"); }, [](AdsManager& m) { m.showBanner(); },
         [](AdsManager& m) { m.hideBanner(); },
         [](AdsManager& m) -> std::shared_ptr<AdView>& {
             return m.bannerView;
         }},
        {"first rectangle", [](AdsManager& m) { m.InitAdmobRect("r"); },
         [](AdsManager& m) { m.ShowAdmobRect(); }, [](AdsManager& m) { m.HideAdmobRect(); },
         [](AdsManager& m) -> std::shared_ptr<AdView>& {
             return m.BannerMedium;
         }},
        {"first rectangle moved", [](AdsManager& m) { m.InitAdmobRect("r"); },
         [](AdsManager& m) { m.ChangeRectPosition(0); }, [](AdsManager& m) { m.HideAdmobRect(); },
         [](AdsManager& m) -> std::shared_ptr<AdView>& {
             return m.BannerMedium;
         }},
        {"second rectangle", [](AdsManager& m) { m.InitAdmobRect1("r1"); },
         [](AdsManager& m) { m.ShowAdmobRect1(); }, [](AdsManager& m) { m.HideAdmobRect1(); },
         [](AdsManager& m) -> std::shared_ptr<AdView>& {
             return m.bannerView1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        c.build(ads());
        // Asked for while the load is still running, so the wish is kept by the manager. It has to
        // outlive the view, because the next build replaces that view before it has loaded.
        c.show(ads());
        EXPECT_FALSE(c.view(ads())->visible()) << "nothing to show yet";
        c.build(ads());  // built anew before it loaded
        seconds(0.6);
        EXPECT_TRUE(logs.contains("HandleAdLoaded event received"));
        EXPECT_TRUE(c.view(ads())->visible()) << "shown at its load";
        c.hide(ads());
        EXPECT_FALSE(c.view(ads())->visible());
        // The show above was answered and then hidden. If hiding left the wish in place, this new
        // load would bring the view back.
        c.build(ads());
        seconds(0.6);
        EXPECT_FALSE(c.view(ads())->visible()) << "a hidden view stays hidden when built again";

        // Asked for on one screen, loaded on the next: not shown there.
        c.build(ads());
        c.show(ads());
        // The manager and its views live on through the scene change and the load still completes;
        // only the wish to show is dropped. That is why the request below needs no further wait.
        engine.loadScene("ads");
        seconds(0.6);
        EXPECT_FALSE(c.view(ads())->visible()) << "the screen that asked is gone";
        c.show(ads());
        EXPECT_TRUE(c.view(ads())->visible()) << "a loaded view shows at once";
        // Two cases share BannerMedium, so a view left visible here would carry over into the next
        // one.
        c.hide(ads());
    }
}

TEST_F(AdsTest, FailedLoadDestroysTheViewAndLogsTheMessage) {
    sim.settings().fill = 0.0;
    ads().initAdmobBanner("b");
    seconds(0.6);
    EXPECT_TRUE(logs.contains("HandleFailedToReceiveAd event received with message: No fill"));
    // The pointer stays set after the failure and only the view behind it is destroyed, so a later
    // showBanner() is still a valid call that shows nothing.
    EXPECT_TRUE(ads().bannerView->destroyed());
    ads().showBanner();
    EXPECT_FALSE(ads().bannerView->visible());
}

TEST_F(AdsTest, RemoveadsStopsEveryShowButNotBuildingLoadingOrHiding) {
    // Both 7 here and 1 in the next test have to remove ads, so the check can't be a comparison
    // with 1.
    prefs().writeInt(keys::Removeads, 7);
    ads().initAdmobBanner("b");
    ads().InitAdmobRect("r");
    ads().initAdmobInterstitial("i");
    // Everything is loaded before the shows are tried. Otherwise an empty screen could just mean
    // that the ads weren't there yet.
    seconds(0.6);
    EXPECT_TRUE(ads().interstitial->isLoaded());
    EXPECT_TRUE(logs.contains("HandleAdLoaded event received"));
    ads().showBanner();
    ads().ShowAdmobRect();
    ads().ChangeRectPosition(2);
    ads().ShowInterstitail();
    ads().Mediation();
    ads().PauseMediation();
    ads().ShowOrvoAD();
    frames(2);
    EXPECT_TRUE(sim.visibleViews().empty());
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::None);
    // No wish may be left behind either, or a later load would bring up the interstitial after
    // all.
    EXPECT_FALSE(ads().showAdmobInsterstitial);
    // Goes straight to the view, past the manager's check for removed ads, so that hideBanner()
    // has something visible to hide.
    ads().bannerView->show();
    ads().hideBanner();
    EXPECT_FALSE(ads().bannerView->visible()) << "hiding still works";
}

// Removing ads takes away what the game puts in the player's way; a video
// the player asks for, for a reward, still plays and pays.
TEST_F(AdsTest, RemoveadsLeavesTheRewardedVideosThePlayerAsksFor) {
    prefs().writeInt(keys::Removeads, 1);
    ads().InitOrvoadd("game", false);
    EXPECT_TRUE(sim.videoNetwork().isInitialized()) << "the network serves those videos";
    ads().Option = 1;
    ads().ShowRewardedAd();
    frames(1);
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::Video);
    seconds(3.2);
    EXPECT_TRUE(logs.contains("in Case")) << "the revive is granted";
    // Shows that the reward was really paid: a skipped or failed video leaves Option as it was.
    EXPECT_EQ(ads().Option, 0);
    ads().ShowOrvoAD();
    frames(1);
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::None) << "an unasked-for video is not";
}

TEST_F(AdsTest, VideoNetworkIsInitialisedOnce) {
    ads().InitOrvoadd("first", true);
    EXPECT_TRUE(sim.videoNetwork().isInitialized());
    // A second call with another identifier must be accepted quietly and leave the network
    // initialised.
    ads().InitOrvoadd("second", false);
    EXPECT_TRUE(sim.videoNetwork().isInitialized());
}

TEST_F(AdsTest, MediationPrefersTheInterstitialAndPauseMediationTheVideo) {
    ads().initAdmobInterstitial("i");
    seconds(0.6);
    ads().Mediation();
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::Interstitial);
    // Closes the interstitial at once, without waiting out its second. Closing starts the next
    // load, which the 0.7 seconds then cover.
    sim.closeCovering();
    seconds(0.7);
    ASSERT_TRUE(ads().interstitial->isLoaded());
    // Both kinds are ready at this point, so the video comes up by preference and not for want of
    // an interstitial.
    ads().PauseMediation();
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::Video);
    seconds(3.1);

    // Without a video the fail panel falls back to the interstitial.
    sim.settings().videoReady = false;
    ASSERT_TRUE(ads().interstitial->isLoaded());
    ads().PauseMediation();
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::Interstitial);
}

TEST_F(AdsTest, MediationBeforeTheInterstitialIsBuiltLogsAndShowsNothing) {
    ads().Mediation();
    frames(1);
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::None);
    // The prefix and the exception's message are joined without a space, here as for the analytics
    // client below. A search with a space between them would find nothing.
    EXPECT_TRUE(logs.contains("Exception Generatedthe interstitial has not been built"));
}

TEST_F(AdsTest, FinishedVideoGrantsOneRewardAndSkippedOrFailedNone) {
    struct Case {
        ShowResult result;
        // Option after the video: 0 once the reward is granted, still 1 if the player skipped it
        // or it failed.
        int expectOption;
        bool granted;
    };
    const Case cases[] = {
        {ShowResult::Finished, 0, true}, {ShowResult::Skipped, 1, false}, {ShowResult::Failed, 1, false}};
    for (const Case& c : cases) {
        logs.clear();
        sim.settings().videoResult = c.result;
        ads().Option = 1;
        ads().ShowRewardedAd();
        seconds(3.2);
        std::string name = showResultName(c.result);
        EXPECT_TRUE(logs.contains(name)) << name;
        EXPECT_EQ(ads().Option, c.expectOption) << name;
        EXPECT_EQ(logs.contains("in Case"), c.granted) << name;
        // Compares both ways: the refusal must be logged for Skipped and Failed, and must be
        // absent for Finished.
        EXPECT_EQ(logs.contains("No award given. Result was :: " + name), !c.granted);
    }
    logs.clear();
    ads().Option = 0;
    // Option stands in for the open claim. At 0 there is nothing left to grant, which is how
    // repeated reports are kept from paying again.
    ads().GiveReward();  // a second report for a video already rewarded
    EXPECT_FALSE(logs.contains("in Case"));
}

TEST_F(AdsTest, NoVideoReadyShowsNothingAndLogsNothing) {
    sim.settings().videoReady = false;
    ads().Option = 1;
    logs.clear();
    ads().ShowRewardedAd();
    frames(2);
    EXPECT_EQ(sim.covering().kind, AdSimulation::Covering::Kind::None);
    EXPECT_TRUE(logs.texts().empty());
    // The request isn't used up when no video is there: Option keeps its value and nothing is
    // granted.
    EXPECT_EQ(ads().Option, 1);
}

TEST_F(AdsTest, LogEventSurvivesAFailingClient) {
    analytics.throwOnLog = true;
    ads().LogEvent("Store");
    EXPECT_TRUE(logs.contains("Exception Generatedclient is gone"));
    // The success line comes only after the client has taken the event, so a throw leaves just the
    // exception in the log.
    EXPECT_FALSE(logs.contains("Logging an Event: Store"));
    analytics.throwOnLog = false;
    ads().LogEvent("Store");
    // Exactly one entry: the event that failed isn't kept and sent later.
    EXPECT_EQ(analytics.events, (std::vector<std::string>{"Store"}));
}

TEST_F(AdsTest, AnalyticsIsConfiguredAtCreationAndAgainWhenAvailable) {
    EXPECT_TRUE(analytics.collecting);
    EXPECT_EQ(analytics.userId, "User");
    EXPECT_EQ(analytics.minimumSession, 10.0);
    EXPECT_EQ(analytics.timeout, 1800.0);
    EXPECT_EQ(logs.count("Firebase Initialized"), 0u) << "cleared by the fixture after creation";
    analytics.complete(DependencyStatus::Available);
    // The fixture cleared the lines of the first configuration, so this single line comes from the
    // second, started by the dependency check.
    EXPECT_EQ(logs.count("Enabling data collection."), 1u);
    EXPECT_EQ(ads().dependencyStatus, DependencyStatus::Available);
}

TEST_F(AdsTest, UnavailableAnalyticsLeavesTheFirstConfigurationAndSaysWhy) {
    analytics.complete(DependencyStatus::UnavailableUpdating);
    // One line in all, the error: a second configuration would have logged its own lines.
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(logs.lines()[0].text, "Could not resolve all Firebase dependencies: UnavailableUpdating");
}

TEST_F(AdsTest, DuplicateAdManagerGoesButConfiguresAnalyticsOnce) {
    AdsManager* first = &ads();
    logs.clear();
    engine.loadScene("ads");
    // Loading the scene creates a second manager, which still configures analytics before it goes.
    // The frames let its removal take effect before the objects are counted.
    frames(2);
    EXPECT_EQ(&ads(), first);
    EXPECT_EQ(logs.count("Firebase Initialized"), 1u);
    int managers = 0;
    for (GameObject* o : engine.objects()) {
        managers += o->getComponent<AdsManager>() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(managers, 1);
}

TEST_F(AdsTest, ChangeRectPositionMovesOnlyForZeroToFiveAndAlwaysShows) {
    ads().InitAdmobRect("r");
    seconds(0.6);
    ads().ChangeRectPosition(0);
    EXPECT_EQ(ads().BannerMedium->position(), AdPosition::TopLeft);
    // One past each end of the range. The rectangle is hidden first, so that visible() proves the
    // call showed it even though it didn't move.
    for (int bad : {6, -1}) {
        ads().HideAdmobRect();
        ads().ChangeRectPosition(bad);
        EXPECT_EQ(ads().BannerMedium->position(), AdPosition::TopLeft);
        EXPECT_TRUE(ads().BannerMedium->visible());
    }
    ads().ChangeRectPosition(4);
    EXPECT_EQ(ads().BannerMedium->position(), AdPosition::Bottom);
}

TEST_F(AdsTest, RewardedAdRequestCarriesTheTestSetup) {
    ads().CreateAndLoadRewardedAd("rewarded");
    seconds(0.6);
    EXPECT_TRUE(logs.contains("HandleRewardedAdLoaded event received"));
    ads().Option = 1;
    // Shown through the ad object itself, so the reward has to come back through its events to
    // reach the same dispatch on Option that the videos use.
    ads().rewardedAd->show();
    seconds(3.2);
    EXPECT_TRUE(logs.contains("HandleRewardedAdOpening event received"));
    EXPECT_TRUE(logs.contains("in Case")) << "the earned reward goes through the dispatch";
    EXPECT_TRUE(logs.contains("HandleRewardedAdClosed event received"));
    EXPECT_EQ(ads().Option, 0);
}

}  // namespace
}  // namespace pillars::test
