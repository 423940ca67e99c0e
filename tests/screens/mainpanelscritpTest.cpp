#include <filesystem>
#include <optional>

#include <unistd.h>

#include "MenuFixture.h"
#include "ads/AdsManager.h"
#include "platform/AdSimulation.h"
#include "platform/DailyRewards.h"
#include "platform/LinkOpener.h"
#include "platform/SoundSource.h"
#include "platform/TextLabel.h"
#include "scenes/LaunchOptions.h"
#include "screens/PlayerSelection.h"

namespace pillars::test {
namespace {

class mainpanelscritpTest : public MenuTest {
protected:
    bool shown(const ObjectRef& o) { return o->activeSelf(); }
    float musicVolume() { return menu().soundobj->getComponent<SoundSource>()->volume(); }
    GameObject& message() { return menu().Message->gameObject(); }
};

TEST_F(mainpanelscritpTest, PlayOpensTheTutorialUnlessFirstHoldsOne) {
    struct Case {
        std::optional<std::int32_t> first;
        const char* scene;
    };
    const Case cases[] = {
        {std::nullopt, "tutorial"}, {0, "tutorial"}, {2, "tutorial"}, {-1, "tutorial"}, {1, "play"}};
    for (const Case& c : cases) {
        if (c.first) {
            prefs().writeInt(keys::First, *c.first);
        }
        reload();
        click("playbuttonclick");
        frames(1);
        EXPECT_EQ(sceneName(), c.scene) << (c.first ? std::to_string(*c.first) : "missing");
    }
}

TEST_F(mainpanelscritpTest, FirstSoundPressAfterALoadSwitchesOffWhateverWasStored) {
    for (std::int32_t stored : {0, 1}) {
        prefs().writeInt(keys::sound, stored);
        reload();
        click("soundbutton");
        EXPECT_EQ(prefs().readInt(keys::sound), 0) << "stored " << stored;
        EXPECT_EQ(menu().soundbtn->image(), "icon-sound-off");
        EXPECT_EQ(musicVolume(), 0.0f);
        EXPECT_FALSE(engine.audio().listening());
        EXPECT_EQ(engine.audio().masterVolume(), 1.0f) << "the menu leaves the master volume alone";
        click("soundbutton");
        EXPECT_EQ(prefs().readInt(keys::sound), 1);
        EXPECT_EQ(menu().soundbtn->image(), "icon-sound-on");
        EXPECT_EQ(musicVolume(), 1.0f);
        EXPECT_TRUE(engine.audio().listening());
    }
}

TEST_F(mainpanelscritpTest, SecondMessageGoesWhenTheFirstOnesTimeIsUp) {
    menu().Showmessage("first");
    seconds(1.5f);
    menu().Showmessage("second");
    seconds(0.4f);
    ASSERT_TRUE(message().activeSelf());
    EXPECT_EQ(menu().Message->text(), "second");
    seconds(0.1f);
    EXPECT_FALSE(message().activeSelf()) << "hidden by the first message's countdown";
}

TEST_F(mainpanelscritpTest, BackKeyOverTheStoreAsksToLeaveAndLeavesTheStoreShown) {
    click("Storebtn");
    engine.input().push(InputEvent::BackDown);
    frames(1);
    EXPECT_TRUE(shown(menu().exitpanel));
    EXPECT_FALSE(shown(menu().mainpanel));
    EXPECT_FALSE(shown(menu().soundobj));
    EXPECT_TRUE(shown(menu().StorePanel));
    engine.input().push(InputEvent::BackUp);
    frames(1);
    click("nobuttonclick");
    EXPECT_FALSE(shown(menu().exitpanel));
    EXPECT_TRUE(shown(menu().mainpanel));
    EXPECT_TRUE(shown(menu().soundobj));
    EXPECT_TRUE(shown(menu().StorePanel)) << "the no button does not close the store";
}

TEST_F(mainpanelscritpTest, AfterTheStoreTheMusicStaysHiddenUntilTheNoButton) {
    click("Storebtn");
    click("Storeback");
    EXPECT_TRUE(shown(menu().mainpanel));
    EXPECT_FALSE(shown(menu().StorePanel));
    EXPECT_FALSE(shown(menu().soundobj));
    click("Exitbtn");
    click("nobuttonclick");
    EXPECT_TRUE(shown(menu().soundobj));
}

TEST_F(mainpanelscritpTest, HeroChoiceIsStoredAndShownAtOnce) {
    // The hero on the main panel, hidden while the store is open.
    const auto& heroes = engine.findFirst<PlayerSelection>()->Player;
    click("Storebtn");
    click("PlayerSelecion(2)");
    EXPECT_EQ(prefs().readInt(keys::Player), 2);
    EXPECT_EQ(menu().Message->text(), "Player Has been Selected");
    for (std::size_t k = 0; k < heroes.size(); ++k) {
        EXPECT_EQ(heroes[k]->activeSelf(), k == 2) << k;
    }
}

TEST_F(mainpanelscritpTest, YesSavesTheStoreAndAsksTheGameToEnd) {
    const auto path = std::filesystem::temp_directory_path() / ("pillars-menu-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    {
        PreferenceStore onDisk(path / "prefs.sqlite3");
        engine.setPreferences(&onDisk);
        menu().PlayerSelecion(3);
        click("Exitbtn");
        EXPECT_FALSE(engine.quitRequested());
        click("yesbuttonclick");
        EXPECT_TRUE(engine.quitRequested());
        EXPECT_EQ(PreferenceStore::openForReading(path / "prefs.sqlite3").readInt("Player"), 3)
            << "on disk before the game ends";
        engine.setPreferences(&store);
    }
    std::filesystem::remove_all(path);
}

TEST_F(mainpanelscritpTest, RewardButtonOpensTheDailyRewardsWindow) {
    GameObject& window = menu().RewardPanel->transform().child(0)->gameObject();
    EXPECT_FALSE(window.activeSelf());
    click("RewardBtn");
    EXPECT_TRUE(window.activeSelf());
    click("Close");
    EXPECT_FALSE(window.activeSelf());
}

TEST_F(mainpanelscritpTest, NotificationShowsWhileADailyRewardWaits) {
    ASSERT_TRUE(shown(menu().Notification)) << "nothing claimed yet";
    auto day = [] {
        return std::int64_t{20000};
    };
    engine.findFirst<DailyRewards>()->today = day;
    click("RewardBtn");
    click("Claim(0)");
    EXPECT_FALSE(shown(menu().Notification));
    engine.loadSceneNow("mainmenu");
    engine.findFirst<DailyRewards>()->today = day;
    frames(2);
    EXPECT_FALSE(shown(menu().Notification)) << "claimed today";
}

class RecordingOpener : public LinkOpener {
public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

TEST_F(mainpanelscritpTest, MoreGamesOpensTheConfiguredLink) {
    click("MoreGame");
    EXPECT_TRUE(logs.contains("no browser here; the link is https://pillars.example/games"))
        << "without an opener the link is only logged";

    RecordingOpener opener;
    LaunchOptions options;
    options.moreGamesUrl = "https://example.org/our-games";
    engine.setService<LinkOpener>(&opener);
    engine.setService<LaunchOptions>(&options);
    reload();
    click("MoreGame");
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.org/our-games"});
    engine.setService<LinkOpener>(nullptr);
    engine.setService<LaunchOptions>(nullptr);
}

// The menu on the simulated ad networks: the video for bones.
class MenuVideoTest : public mainpanelscritpTest {
protected:
    void SetUp() override {
        engine.setService<AdSdk>(&sim.adSdk());
        engine.setService<VideoNetwork>(&sim.videoNetwork());
        engine.addFrameStart([this] { sim.pump(engine.time().unscaledTime()); });
        mainpanelscritpTest::SetUp();
        seconds(1.0f);
    }
    void watch() {
        click("WatchVideo");
        seconds(3.5f);
    }

    AdSimulationDef def;
    AdSimulation sim{def, engine.random()};
};

TEST_F(MenuVideoTest, EachWatchedVideoAddsExactlyFiveBones) {
    ASSERT_FALSE(prefs().has(keys::cherry));
    watch();
    EXPECT_EQ(prefs().readInt(keys::cherry), 5);
    EXPECT_EQ(menu().Message->text(), "5 bones has been added to your account");
    EXPECT_EQ(AdsManager::Instance(engine)->Option, 0);
    watch();
    EXPECT_EQ(prefs().readInt(keys::cherry), 10);
    AdsManager::Instance(engine)->GiveReward();
    EXPECT_EQ(prefs().readInt(keys::cherry), 10) << "a second report of the same video grants nothing";
}

TEST_F(MenuVideoTest, SkippedVideoGrantsNothingAndKeepsTheRoute) {
    sim.settings().videoResult = ShowResult::Skipped;
    watch();
    EXPECT_FALSE(prefs().has(keys::cherry));
    EXPECT_EQ(AdsManager::Instance(engine)->Option, 2);
}

TEST_F(MenuVideoTest, RewardForTheMenuWithNoMenuLoadedGrantsNothing) {
    engine.loadSceneNow("play");
    frames(1);
    AdsManager& ads = *AdsManager::Instance(engine);
    ads.Option = 2;
    ads.GiveReward();
    EXPECT_FALSE(prefs().has(keys::cherry));
    EXPECT_TRUE(logs.contains("no main menu screen is loaded to take the reward"));
    EXPECT_EQ(ads.Option, 0);
}

}  // namespace
}  // namespace pillars::test
