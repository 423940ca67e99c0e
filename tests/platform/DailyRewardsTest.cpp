/*
 * Plays a daily prize calendar and its panel through days that the test sets by hand, and checks
 * which claims are taken, what is stored, when readiness is announced and which buttons can be
 * used. SetUp registers a scene builder, loads the scene and steps one frame, so each test starts
 * with live objects. The store, the day and the records belong to the fixture and outlast a reload
 * of the scene. The last test stands apart and uses the real clock.
 */
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "platform/Button.h"
#include "platform/DailyRewards.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/TextLabel.h"

namespace pillars::test {
namespace {

// Three prizes, a panel with its window and a claim button per prize, and a
// calendar the test turns.
class DailyRewardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setStderrEnabled(false);
        engine.setPreferences(&store);
        // The builder runs on each load, so a second load makes new objects over the same store
        // and day, and their callbacks add to the same records.
        engine.scenes().add("rewards", 0, [this](Engine& e) {
            GameObject& o = e.createObject();
            auto& r = o.addComponent<DailyRewards>();
            r.prizes = {{"coins", 10}, {"gems", 1}, {"coins", 30}};
            // Read through the fixture at each call, so a change to the day needs no rebuilding of
            // the scene.
            r.today = [this] {
                return day;
            };
            r.OnClaimReady.add([this] { ++readyCount; });
            r.OnClaimPrize.add([this](int i) { claimed.push_back(i); });
            GameObject& p = e.createObject();
            auto& panel = p.addComponent<DailyRewardsPanel>();
            GameObjectDef def;
            def.parent = &p;
            def.active = false;
            GameObject& window = e.createObject(def);
            // The definition is used again for the buttons: they are active themselves but sit
            // under a window that starts closed, so opening the window is enough to bring them up.
            def.active = true;
            def.parent = &window;
            for (int i = 0; i < 3; ++i) {
                def.name = "Claim(" + std::to_string(i) + ")";
                GameObject& b = e.createObject(def);
                Ref<DailyRewardsPanel> ref(&panel);
                panel.claimButtons.push_back(&b.addComponent<Button>(Bounds{}, [ref, i] { ref->Claim(i); }));
                panel.prizeLabels.push_back(&b.addComponent<TextLabel>());
            }
        });
        engine.loadSceneNow("rewards");
        frame();
    }
    void TearDown() override { log::setStderrEnabled(true); }
    void frame() { engine.step(1.0f / 60.0f); }
    DailyRewards& rewards() { return *engine.findFirst<DailyRewards>(); }
    DailyRewardsPanel& panel() { return *engine.findFirst<DailyRewardsPanel>(); }
    std::vector<bool> claimable() {
        // The panel needs a frame to bring its buttons in line with a claim or a day that has just
        // changed.
        frame();
        std::vector<bool> out;
        for (auto& b : panel().claimButtons) {
            out.push_back(b->interactable());
        }
        return out;
    }

    // Declared before the engine and so destroyed after it: the engine is given a pointer to the
    // store, and the scene's callbacks refer to the other members here.
    PreferenceStore store = PreferenceStore::openInMemory();
    std::int64_t day = 19000;
    int readyCount = 0;
    std::vector<int> claimed;
    Engine engine;
};

TEST_F(DailyRewardsTest, OneClaimADayInOrderRoundAgainAfterTheLast) {
    EXPECT_FALSE(rewards().ClaimPrize(1)) << "not the next prize";
    EXPECT_TRUE(rewards().ClaimPrize(0));
    EXPECT_FALSE(rewards().ClaimPrize(1)) << "one a day";
    day += 1;
    EXPECT_TRUE(rewards().ClaimPrize(1));
    // The claims fall on days 19000, 19001, 19006 and 19007. The gap of five days neither skips a
    // prize nor starts the row again.
    day += 5;
    EXPECT_TRUE(rewards().ClaimPrize(2)) << "a missed day loses nothing";
    day += 1;
    // With three prizes the indexes are 0 to 2, so after 2 the next is 0, not 3. The refused call
    // does not use up the day, as the claim after it shows.
    EXPECT_FALSE(rewards().ClaimPrize(3));
    EXPECT_TRUE(rewards().ClaimPrize(0));
    EXPECT_EQ(claimed, (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(DailyRewardsTest, ClockPutBackAllowsNoClaim) {
    ASSERT_TRUE(rewards().ClaimPrize(0));
    // The claim was made on day 19000. Day 18997 is earlier and 19000 is the same day, so both
    // refuse; 19001 is the first later day.
    day -= 3;
    EXPECT_FALSE(rewards().canClaim());
    day += 3;
    EXPECT_FALSE(rewards().canClaim());
    day += 1;
    EXPECT_TRUE(rewards().canClaim());
}

TEST_F(DailyRewardsTest, KeepsItsProgressUnderItsOwnEntries) {
    ASSERT_TRUE(rewards().ClaimPrize(0));
    std::vector<std::string> keys;
    for (const PreferenceEntry& e : store.entries()) {
        keys.push_back(e.key);
    }
    // The comparison covers order as well as names, and a further entry in the store would fail it
    // too.
    EXPECT_EQ(keys, (std::vector<std::string>{"DailyRewards.lastDay", "DailyRewards.next"}));
    // A new visit of the scene goes on where the last one stopped.
    engine.loadSceneNow("rewards");
    frame();
    EXPECT_FALSE(rewards().canClaim());
    EXPECT_EQ(rewards().nextPrize(), 1);
}

TEST_F(DailyRewardsTest, ReadyIsToldOnceEachTimeAClaimBecomesPossible) {
    // The frame stepped in SetUp has already brought the first notice.
    EXPECT_EQ(readyCount, 1);
    frame();
    EXPECT_EQ(readyCount, 1);
    ASSERT_TRUE(rewards().ClaimPrize(0));
    frame();
    EXPECT_EQ(readyCount, 1);
    day += 1;
    // Two frames on the new day add one notice, from 1 to 2: it marks the change to claimable, not
    // each frame in that state.
    frame();
    frame();
    EXPECT_EQ(readyCount, 2);
}

TEST_F(DailyRewardsTest, PanelOffersOnlyTheNextPrizeWhileAClaimIsPossible) {
    // The window is the panel's first child and is built closed, so it is opened before the
    // buttons are looked at.
    panel().transform().child(0)->gameObject().setActive(true);
    EXPECT_EQ(claimable(), (std::vector<bool>{true, false, false}));
    // Labels count days from one, so index 1 reads as day 2, followed by that prize's amount and
    // kind.
    EXPECT_EQ(panel().prizeLabels[1]->text(), "Day 2: 1 gems");
    panel().claimButtons[0]->click();
    EXPECT_EQ(claimable(), (std::vector<bool>{false, false, false}));
    day += 1;
    EXPECT_EQ(claimable(), (std::vector<bool>{false, true, false}));
    // Goes past the button, which is not interactable, to show that the order is kept by the claim
    // itself: prize 1 is next, so 2 is refused.
    panel().Claim(2);
    EXPECT_EQ(claimed, std::vector<int>{0}) << "out of order";
}

TEST_F(DailyRewardsTest, PanelClosesItsWindow) {
    GameObject& window = panel().transform().child(0)->gameObject();
    window.setActive(true);
    panel().Close();
    EXPECT_FALSE(window.activeSelf());
}

TEST(DailyRewardsClockTest, TodayIsTheLocalDateCountedInDaysFrom1970) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Adding the offset from UTC before dividing gives the local day. At 84600 seconds with an
    // offset of 3600, 88200 / 86400 is day 1, while the UTC day is still 0.
    std::int64_t expected = (static_cast<std::int64_t>(now) + local.tm_gmtoff) / 86400;
    std::int64_t today = localToday();
    // Read on either side of a midnight, the two may differ by one.
    EXPECT_LE(std::abs(today - expected), 1) << today << " vs " << expected;
}

}  // namespace
}  // namespace pillars::test
