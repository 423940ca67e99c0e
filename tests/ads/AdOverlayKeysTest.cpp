// The simulated full-screen ads in a window, closed without a pointer.
#include <gtest/gtest.h>

#include "services/AdOverlay.h"
#include "support/AdsFixture.h"

namespace pillars::test {
namespace {

using Kind = AdSimulation::Covering::Kind;

class AdOverlayKeysTest : public AdsTest {
protected:
    void SetUp() override {
        // In a window nobody but the player closes a full-screen ad.
        sim.settings().headless = false;
        AdsTest::SetUp();
        GameObjectDef def;
        def.name = "test ads";
        engine.createObject(def).addComponent<AdOverlay>(&sim);
        ads().initAdmobInterstitial("i");
        seconds(0.6);
    }
    void showInterstitial() {
        ads().ShowInterstitail();
        frames(2);
        ASSERT_EQ(sim.covering().kind, Kind::Interstitial);
    }
};

TEST_F(AdOverlayKeysTest, AConfirmOrBackPressedOverTheAdClosesIt) {
    struct Case {
        const char* name;
        std::function<void(Input&, bool)> push;
    };
    const Case cases[] = {
        {"Return",
         [](Input& in, bool d) {
             in.pushKey(Key::Return, d);
         }},
        {"Escape",
         [](Input& in, bool d) {
             in.pushKey(Key::Escape, d);
         }},
        {"pad a",
         [](Input& in, bool d) {
             in.pushPad(PadButton::A, d);
         }},
        {"pad b",
         [](Input& in, bool d) {
             in.pushPad(PadButton::B, d);
         }},
    };
    for (const Case& c : cases) {
        showInterstitial();
        c.push(engine.input(), true);
        frames(3);
        EXPECT_EQ(sim.covering().kind, Kind::Interstitial) << c.name << ": not before the release";
        c.push(engine.input(), false);
        frames(1);
        EXPECT_EQ(sim.covering().kind, Kind::None) << c.name;
        seconds(0.7);  // the next one loads
    }
}

// A key held from before the ad came up, or one that is no answer, closes
// nothing: the ad waits for a press of its own.
TEST_F(AdOverlayKeysTest, AKeyHeldFromBeforeOrOfNoMeaningClosesNothing) {
    engine.input().pushKey(Key::Space, true);
    frames(1);
    showInterstitial();
    engine.input().pushKey(Key::Space, false);
    engine.input().pushKey(Key::Tab, true);
    engine.input().pushKey(Key::Tab, false);
    frames(3);
    EXPECT_EQ(sim.covering().kind, Kind::Interstitial);
    engine.input().pushKey(Key::Space, true);
    engine.input().pushKey(Key::Space, false);
    frames(2);
    EXPECT_EQ(sim.covering().kind, Kind::None);
}

}  // namespace
}  // namespace pillars::test
