#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>

#include <unistd.h>

#include "ads/AdsManager.h"
#include "engine/Image.h"
#include "engine/SoundSource.h"
#include "engine/TextLabel.h"
#include "scenes/LaunchOptions.h"
#include "screens/PlayerSelection.h"
#include "services/AdSimulation.h"
#include "services/DailyRewards.h"
#include "services/LinkOpener.h"
#include "support/MenuFixture.h"

namespace pillars::test {
namespace {

class mainpanelscritpTest : public MenuTest {
protected:
    explicit mainpanelscritpTest(SceneSetup setup = {.scene = "mainmenu"}) : MenuTest(std::move(setup)) {}

    bool shown(const ObjectRef& o) { return o->activeSelf(); }
    float musicVolume() { return menu().soundobj->getComponent<SoundSource>()->volume(); }
    GameObject& message() { return menu().Message->gameObject(); }
    // Shown or hidden alike.
    GameObject& named(const std::string& name) {
        for (GameObject* o : engine.objects()) {
            if (o->name() == name) {
                return *o;
            }
        }
        throw std::runtime_error("no object " + name);
    }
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

// The menu starts from what "sound" holds, a new player (nothing stored)
// with sound on, and every part of the sound says the same thing: the
// button, the music, the listener and the master volume.
TEST_F(mainpanelscritpTest, SoundFollowsTheStoredSwitchAndAPressFlipsIt) {
    struct Case {
        std::optional<std::int32_t> stored;
        bool on;
    };
    const Case cases[] = {{std::nullopt, true}, {1, true}, {0, false}, {2, false}, {-1, false}};
    auto expectSound = [&](bool on, const std::string& when) {
        EXPECT_EQ(menu().sound, on) << when;
        EXPECT_EQ(menu().soundbtn->image(), on ? "icon-sound-on" : "icon-sound-off") << when;
        EXPECT_EQ(musicVolume(), on ? 1.0f : 0.0f) << when;
        EXPECT_EQ(engine.audio().listening(), on) << when;
        EXPECT_EQ(engine.audio().masterVolume(), on ? 1.0f : 0.0f) << when;
    };
    for (const Case& c : cases) {
        store = PreferenceStore::openInMemory();
        if (c.stored) {
            prefs().writeInt(keys::sound, *c.stored);
        }
        // The last case's switch must not carry over.
        engine.audio().setMasterVolume(c.on ? 0.0f : 1.0f);
        reload();
        std::string what = c.stored ? "stored " + std::to_string(*c.stored) : "nothing stored";
        expectSound(c.on, what + ", at load");
        EXPECT_EQ(prefs().has(keys::sound), c.stored.has_value()) << what << ": loading writes nothing";
        tap("soundbutton");
        expectSound(!c.on, what + ", after a press");
        EXPECT_EQ(prefs().readInt(keys::sound), c.on ? 0 : 1) << what;
        reload();
        expectSound(!c.on, what + ", after a press and a new visit");
    }
}

// From the menu into the run and back, the player hears what the menu's
// switch says: a new player the run's sounds, a player who switched off
// nothing, and switching on again is heard at once.
TEST_F(mainpanelscritpTest, RunHearsWhatTheMenuSwitchSays) {
    prefs().writeInt(keys::First, 1);
    reload();
    tap("playbuttonclick");
    frames(3);
    ASSERT_EQ(sceneName(), "play");
    EXPECT_EQ(engine.audio().masterVolume(), 1.0f) << "a new player hears the run";
    EXPECT_TRUE(engine.audio().listening());

    reload();
    tap("soundbutton");
    tap("playbuttonclick");
    frames(3);
    ASSERT_EQ(sceneName(), "play");
    EXPECT_EQ(engine.audio().masterVolume(), 0.0f) << "switched off in the menu";

    reload();
    EXPECT_EQ(menu().soundbtn->image(), "icon-sound-off");
    tap("soundbutton");
    EXPECT_EQ(engine.audio().masterVolume(), 1.0f) << "switched on is heard in the menu already";
    EXPECT_TRUE(engine.audio().listening());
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

// The exit question, by its button or the back key held over a few frames,
// hides the panel it is asked over; no brings back that panel alone, with
// the music as it was there.
TEST_F(mainpanelscritpTest, ExitQuestionHidesThePanelBelowAndNoReturnsToIt) {
    struct Case {
        const char* opener;  // nullptr: asked over the main panel
        bool backKey;
        const char* panel;
        bool music;
    };
    const Case cases[] = {
        {nullptr, false, "mainpanel", true},     {nullptr, true, "mainpanel", true},
        {"Storebtn", true, "StorePanel", false}, {"StoreBtn", true, "StorePanel", false},
        {"StartBtn", true, "ModePanel", true},   {"RewardBtn", true, "RewardWindow", true},
    };
    const char* panelNames[] = {"mainpanel", "StorePanel", "ModePanel", "RewardWindow", "exitpanel"};
    for (const Case& c : cases) {
        std::string what =
            std::string(c.opener ? c.opener : "main") + (c.backKey ? ", back key" : ", button");
        reload();
        if (c.opener) {
            tap(c.opener);
        }
        if (c.backKey) {
            backKey();
        } else {
            tap("Exitbtn");
        }
        for (const char* name : panelNames) {
            EXPECT_EQ(named(name).activeSelf(), std::string(name) == "exitpanel") << what << ": " << name;
        }
        EXPECT_FALSE(shown(menu().soundobj)) << what;
        tap("nobuttonclick");
        for (const char* name : panelNames) {
            EXPECT_EQ(named(name).activeSelf(), std::string(name) == c.panel) << what << ": " << name;
        }
        EXPECT_EQ(shown(menu().soundobj), c.music) << what;
    }
}

// The fault this guards: modes, the back key, no left the main panel live
// under the modes, so a touch beside the modes' card left the game's menu.
TEST_F(mainpanelscritpTest, NothingUnderAnOpenPanelTakesATouch) {
    Vec2 exitButton = engine.findButton("Exitbtn")->rect().center();
    tap("StartBtn");
    backKey();
    tap("nobuttonclick");
    ASSERT_TRUE(named("ModePanel").activeSelf());
    tapAt(exitButton);
    EXPECT_FALSE(shown(menu().exitpanel)) << "the main panel's exit button was pressed under the modes";
    tap("ModeBack");
    tapAt(exitButton);
    EXPECT_TRUE(shown(menu().exitpanel));
}

// Whatever the player taps, in whatever order, one panel is open and takes
// the touches: random walks over every button that a touch can reach and
// the back key.
TEST_F(mainpanelscritpTest, OnePanelIsOpenWhateverThePlayerTaps) {
    const char* leaving[] = {"playbuttonclick", "yesbuttonclick", "MoreGame", "WatchVideo", "Play(1)",
                             "Play(2)",         "Play(3)",        "Play(4)",  "Play(5)"};
    const char* panelNames[] = {"mainpanel", "StorePanel", "ModePanel", "RewardWindow", "exitpanel"};
    std::vector<std::string> names;
    for (GameObject* o : engine.objects()) {
        if (o->getComponent<Button>() != nullptr) {
            names.push_back(o->name());
        }
    }
    std::erase_if(names, [&](const std::string& n) {
        return std::find(std::begin(leaving), std::end(leaving), n) != std::end(leaving);
    });
    ASSERT_GT(names.size(), 20u);
    std::mt19937 random(7);
    for (int walk = 0; walk < 40; ++walk) {
        reload();
        std::string path;
        for (int step = 0; step < 25; ++step) {
            std::vector<Button*> reachable;
            for (const std::string& n : names) {
                Button* b = engine.findButton(n);
                if (b != nullptr && engine.buttonAt(b->rect().center()) == b) {
                    reachable.push_back(b);
                }
            }
            std::size_t pick = std::uniform_int_distribution<std::size_t>(0, reachable.size())(random);
            if (pick == reachable.size()) {
                path += " back";
                backKey();
            } else {
                path += " " + reachable[pick]->gameObject().name();
                tapAt(reachable[pick]->rect().center());
            }
            ASSERT_EQ(sceneName(), "mainmenu") << path;
            int open = 0;
            for (const char* name : panelNames) {
                open += named(name).activeInHierarchy() ? 1 : 0;
            }
            ASSERT_EQ(open, 1) << path;
        }
    }
}

TEST_F(mainpanelscritpTest, MusicComesBackAfterTheStore) {
    auto& music = *menu().soundobj->getComponent<SoundSource>();
    ASSERT_TRUE(music.isPlaying());
    tap("Storebtn");
    EXPECT_FALSE(shown(menu().soundobj));
    tap("Storeback");
    EXPECT_TRUE(shown(menu().mainpanel));
    EXPECT_FALSE(shown(menu().StorePanel));
    EXPECT_TRUE(shown(menu().soundobj));
    EXPECT_TRUE(music.isPlaying());
}

// A message is shown on a plate of its own, which goes with it.
TEST_F(mainpanelscritpTest, MessagesSitOnAPlate) {
    menu().Showmessage("hello");
    auto* plate = message().getComponent<Image>();
    ASSERT_NE(plate, nullptr);
    EXPECT_TRUE(plate->isActiveAndEnabled());
    Bounds text = menu().Message->rect();
    EXPECT_LE(plate->rect().min.x, text.min.x);
    EXPECT_LE(plate->rect().min.y, text.min.y);
    EXPECT_GE(plate->rect().max.x, text.max.x);
    EXPECT_GE(plate->rect().max.y, text.max.y);
    EXPECT_GT(plate->color().a, 0.5f);
    seconds(2.0f);
    EXPECT_FALSE(plate->isActiveAndEnabled());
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
    EXPECT_TRUE(shown(menu().mainpanel));
}

TEST_F(mainpanelscritpTest, NotificationShowsWhileADailyRewardWaits) {
    ASSERT_TRUE(shown(menu().Notification)) << "nothing claimed yet";
    auto day = [] {
        return std::int64_t{20000} * 86400 + 3600;
    };
    engine.findFirst<DailyRewards>()->now = day;
    click("RewardBtn");
    click("Claim(0)");
    EXPECT_FALSE(shown(menu().Notification));
    engine.loadSceneNow("mainmenu");
    engine.findFirst<DailyRewards>()->now = day;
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
    MenuVideoTest() : mainpanelscritpTest({.scene = "mainmenu", .simulatedAds = true}) {}
    void SetUp() override {
        mainpanelscritpTest::SetUp();
        seconds(1.0f);
    }
    void watch() {
        click("WatchVideo");
        seconds(3.5f);
    }
};

// The video for bones looks like a choice to take only while a video is
// ready to be shown.
TEST_F(MenuVideoTest, TheVideoButtonLooksUnavailableWhileNoVideoIsReady) {
    for (bool ready : {true, false, true}) {
        sim.settings().videoReady = ready;
        seconds(1.0f);
        EXPECT_EQ(engine.findButton("WatchVideo")->looksAvailable(), ready)
            << (ready ? "ready" : "none ready");
    }
}

TEST_F(MenuVideoTest, EachWatchedVideoAddsExactlyFiveBones) {
    ASSERT_FALSE(prefs().has(keys::cherry));
    watch();
    EXPECT_EQ(prefs().readInt(keys::cherry), 5);
    EXPECT_EQ(menu().Message->text(), "5 bones has been added to your account: 5 in all");
    EXPECT_EQ(AdsManager::Instance(engine)->Option, 0);
    watch();
    EXPECT_EQ(prefs().readInt(keys::cherry), 10);
    EXPECT_EQ(menu().Message->text(), "5 bones has been added to your account: 10 in all");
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
