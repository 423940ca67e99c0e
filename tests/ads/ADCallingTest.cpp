/*
 * Checks the ADCalling switchboard against the simulated ads and the recorded analytics. One table
 * lists the screen operations, and two parameterized tests run each row with its screen flag on
 * and off, reading the result back from what the simulation shows. Separate tests cover the
 * operations that hide banners and rectangles, and what happens when a scene brings a second
 * switchboard.
 */
#include "support/AdsFixture.h"

namespace pillars::test {
namespace {

enum class Shows { Nothing, Banner, Interstitial, Video };
enum class Rect { None, First, Second };

// One row of the table. `op` is a member pointer, so the same test body can call whichever
// operation the row names. `rectFlag` is used only when `rect` is not None, and a null `event`
// means that the operation must send none.
struct ScreenCase {
    const char* name;
    void (ADCalling::*op)();
    FlagKey flag;
    Shows shows;
    FlagKey rectFlag;
    Rect rect;
    const char* event;
};

// Every screen operation: the ad it shows with its flag on, the rectangle it
// asks for whatever that flag says, and its analytics event.
const ScreenCase kScreens[] = {
    {"AdmobBanner", &ADCalling::AdmobBanner, keys::Admobbanner, Shows::Banner, {""}, Rect::None, nullptr},
    {"MainPanel",
     &ADCalling::MainPanel,
     keys::MainMenu,
     Shows::Interstitial,
     {""},
     Rect::None,
     "MainMenuPanel"},
    {"SettingPanel", &ADCalling::SettingPanel, keys::SettingPanel, Shows::Interstitial, keys::Native_Setting,
     Rect::First, "Settingpanel"},
    {"Store", &ADCalling::Store, keys::Store, Shows::Interstitial, {""}, Rect::None, "Store"},
    {"MapPanel", &ADCalling::MapPanel, keys::MapSelection, Shows::Interstitial, keys::Native_MapPanel,
     Rect::First, "ModeSelection"},
    {"LevelPanel", &ADCalling::LevelPanel, keys::levelPanel, Shows::Interstitial, keys::Native_Level,
     Rect::First, "LevelSelectionPanel"},
    {"LoadingPanel", &ADCalling::LoadingPanel, keys::Loading, Shows::Interstitial, keys::Native_loading,
     Rect::First, "LoadingScreen"},
    {"GameWinPanel", &ADCalling::GameWinPanel, keys::GameWin, Shows::Interstitial, keys::Native_GameWin,
     Rect::Second, nullptr},
    {"GameFailPanel", &ADCalling::GameFailPanel, keys::GameFail, Shows::Video, {""}, Rect::None, nullptr},
    {"GamePausePanel", &ADCalling::GamePausePanel, keys::GamePause, Shows::Interstitial, keys::Native_Pause,
     Rect::Second, "GamePausePanel"},
    {"ExitPanel", &ADCalling::ExitPanel, keys::ExitPanel, Shows::Interstitial, keys::Native_Exit, Rect::First,
     "ExitPanel"},
};

// Loads a banner, both rectangles and an interstitial before each case, so that what appears
// afterwards depends on the flags and the operation, not on loading.
class ADCallingScreenTest : public AdsTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        ads().initAdmobBanner("banner-id");
        ads().InitAdmobRect("rect-id");
        ads().InitAdmobRect1("rect1-id");
        ads().initAdmobInterstitial("interstitial-id");
        seconds(0.6);  // everything loaded, nothing shown
        // Drops the lines logged while loading, so the log checks see only what the operation
        // wrote.
        logs.clear();
    }
    // A full-screen ad is looked for first, so a banner visible beneath one is not what gets
    // reported. Rectangles are passed over by their size and left to rectShown().
    Shows shown() {
        auto cover = sim.covering().kind;
        if (cover == AdSimulation::Covering::Kind::Interstitial) {
            return Shows::Interstitial;
        }
        if (cover == AdSimulation::Covering::Kind::Video) {
            return Shows::Video;
        }
        for (const auto& v : sim.visibleViews()) {
            if (v.size == AdSize::Banner) {
                return Shows::Banner;
            }
        }
        return Shows::Nothing;
    }
    // Tells the rectangles apart by the unit ids given in SetUp. If both were visible, the one
    // listed first would decide.
    Rect rectShown() {
        for (const auto& v : sim.visibleViews()) {
            if (v.unitId == "rect-id") {
                return Rect::First;
            }
            if (v.unitId == "rect1-id") {
                return Rect::Second;
            }
        }
        return Rect::None;
    }
};

TEST_P(ADCallingScreenTest, FlagOnShowsTheScreensAdAndAlwaysAsksForItsRectangleAndEvent) {
    const ScreenCase& c = GetParam();
    setFlag(c.flag, "true");
    if (c.rect != Rect::None) {
        // Spelled with a capital here and in lower case in the flag-off test, so both spellings
        // are shown to turn a rectangle on.
        setFlag(c.rectFlag, "True");
    }
    (calling().*c.op)();
    frames(1);
    EXPECT_EQ(shown(), c.shows);
    EXPECT_EQ(rectShown(), c.rect);
    if (c.event != nullptr) {
        // Comparing the whole list also catches an event sent twice or a second one beside it.
        EXPECT_EQ(analytics.events, (std::vector<std::string>{c.event}));
        EXPECT_TRUE(logs.contains(std::string("Logging an Event: ") + c.event));
    } else {
        EXPECT_TRUE(analytics.events.empty());
    }
}

TEST_P(ADCallingScreenTest, FlagOffShowsNothingButTheRectangleAndTheEventStay) {
    const ScreenCase& c = GetParam();
    // Near misses of "true": another case, a trailing space, a number and nothing at all. Each
    // must count as off for the screen's own ad.
    for (const char* off : {"TRUE", "true ", "1", ""}) {
        setFlag(c.flag, off);
        (calling().*c.op)();
        frames(1);
        EXPECT_EQ(shown(), Shows::Nothing) << off;
    }
    if (c.rect != Rect::None) {
        setFlag(c.rectFlag, "true");
        (calling().*c.op)();
        // Read without stepping a frame, so the rectangle has to be visible as soon as the
        // operation returns.
        EXPECT_EQ(rectShown(), c.rect) << "the rectangle does not depend on the screen's flag";
    }
    // The four spellings make four calls, and a row with a rectangle makes a fifth: SettingPanel
    // expects 5 events, Store 4, and GameWinPanel 0 because it has no event.
    EXPECT_EQ(analytics.events.size(), c.event != nullptr ? (c.rect != Rect::None ? 5u : 4u) : 0u);
}

// The row's name becomes part of the test's name, so googletest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryScreen, ADCallingScreenTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, HideOperationsHideInTheirOrderWhateverRemoveadsHolds) {
    ads().initAdmobBanner("banner-id");
    ads().InitAdmobRect("rect-id");
    ads().InitAdmobRect1("rect1-id");
    seconds(0.6);
    prefs().writeInt(keys::Removeads, 1);
    // Everything is shown again before each operation, so a banner hidden by the one before cannot
    // pass for this one's work. Only the banner, which all three hide, is checked here.
    for (auto hide : {&ADCalling::MenuBack, &ADCalling::Resume, &ADCalling::Home}) {
        ads().bannerView->show();
        ads().BannerMedium->show();
        ads().bannerView1->show();
        (calling().*hide)();
        EXPECT_FALSE(ads().bannerView->visible());
    }
    // MenuBack hides the first rectangle, Resume and Home the second.
    ads().BannerMedium->show();
    // With both rectangles up, MenuBack must take down one and leave the other, which Home then
    // hides.
    ads().bannerView1->show();
    calling().MenuBack();
    EXPECT_FALSE(ads().BannerMedium->visible());
    EXPECT_TRUE(ads().bannerView1->visible());
    calling().Home();
    EXPECT_FALSE(ads().bannerView1->visible());
}

TEST_F(AdsTest, DuplicateSwitchboardInALaterSceneRemovesItself) {
    // The address is kept to tell survival from replacement: a count of one alone would also hold
    // if the newcomer had stayed and the first had gone.
    ADCalling* first = &calling();
    engine.loadScene("ads");
    frames(2);
    EXPECT_EQ(&calling(), first);
    int switchboards = 0;
    for (GameObject* o : engine.objects()) {
        switchboards += o->getComponent<ADCalling>() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(switchboards, 1);
}

}  // namespace
}  // namespace pillars::test
