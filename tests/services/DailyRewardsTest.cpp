/*
 * Plays DailyRewards in a small engine scene, with an in-memory store and a clock the tests turn,
 * to check that prizes come in order and at most once per UTC day. The tests move the time, step a
 * frame where a component has to notice it, and claim through the component or through the panel's
 * buttons. Later tests switch the system's time zone, which must not open a second claim, and the
 * functions that turn seconds into days are checked by themselves.
 */
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/TextLabel.h"
#include "services/DailyRewards.h"
#include "storage/PreferenceStore.h"

namespace pillars::test {
namespace {

// Three prizes, a panel with its window and a claim button per prize, and a
// calendar the test turns.
class DailyRewardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setStderrEnabled(false);
        engine.setPreferences(&store);
        // This runs again whenever the scene is loaded, making new components, while the store,
        // readyCount and claimed belong to the fixture and carry on.
        engine.scenes().add("rewards", 0, [this](Engine& e) {
            GameObject& o = e.createObject();
            auto& r = o.addComponent<DailyRewards>();
            r.prizes = {{"coins", 10}, {"gems", 1}, {"coins", 30}};
            // Noon UTC of the current day, worked out at each call, so a test moves the clock just
            // by changing day.
            r.now = [this] {
                return day * 86400 + 12 * 3600;
            };
            r.OnClaimReady.add([this] { ++readyCount; });
            r.OnClaimPrize.add([this](int i) { claimed.push_back(i); });
            GameObject& p = e.createObject();
            auto& panel = p.addComponent<DailyRewardsPanel>();
            GameObjectDef def;
            def.parent = &p;
            // The window starts closed. The buttons below it are active themselves, so opening the
            // window is enough to bring them up.
            def.active = false;
            GameObject& window = e.createObject(def);
            def.active = true;
            def.parent = &window;
            for (int i = 0; i < 3; ++i) {
                def.name = "Claim(" + std::to_string(i) + ")";
                GameObject& b = e.createObject(def);
                // The click handler outlives this function, so it takes copies of a Ref and of the
                // index instead of references to locals.
                Ref<DailyRewardsPanel> ref(&panel);
                panel.claimButtons.push_back(&b.addComponent<Button>(Bounds{}, [ref, i] { ref->Claim(i); }));
                panel.prizeLabels.push_back(&b.addComponent<TextLabel>());
            }
        });
        engine.loadSceneNow("rewards");
        // This first frame already reports a ready claim, which is why readyCount is 1 when a test
        // begins.
        frame();
    }
    void TearDown() override { log::setStderrEnabled(true); }
    void frame() { engine.step(1.0f / 60.0f); }
    // Looked up at each call, because loading the scene again replaces the component and a kept
    // reference would dangle.
    DailyRewards& rewards() { return *engine.findFirst<DailyRewards>(); }
    DailyRewardsPanel& panel() { return *engine.findFirst<DailyRewardsPanel>(); }
    // Steps a frame first, so that the panel can catch up with a claim or a new day before its
    // buttons are read.
    std::vector<bool> claimable() {
        frame();
        std::vector<bool> out;
        for (auto& b : panel().claimButtons) {
            out.push_back(b->interactable());
        }
        return out;
    }

    PreferenceStore store = PreferenceStore::openInMemory();
    std::int64_t day = 19000;
    int readyCount = 0;
    std::vector<int> claimed;
    // Declared last and so destroyed first, while the store it points to and the members its
    // callbacks write to still exist.
    Engine engine;
};

TEST_F(DailyRewardsTest, OneClaimADayInOrderRoundAgainAfterTheLast) {
    EXPECT_FALSE(rewards().ClaimPrize(1)) << "not the next prize";
    EXPECT_TRUE(rewards().ClaimPrize(0));
    EXPECT_FALSE(rewards().ClaimPrize(1)) << "one a day";
    day += 1;
    EXPECT_TRUE(rewards().ClaimPrize(1));
    day += 5;
    EXPECT_TRUE(rewards().ClaimPrize(2)) << "a missed day loses nothing";
    day += 1;
    EXPECT_FALSE(rewards().ClaimPrize(3));
    // After the last prize, index 2, the turn goes back to index 0; index 3 does not exist and is
    // refused even on a new day.
    EXPECT_TRUE(rewards().ClaimPrize(0));
    EXPECT_EQ(claimed, (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(DailyRewardsTest, ClockPutBackAllowsNoClaim) {
    ASSERT_TRUE(rewards().ClaimPrize(0));
    // The claim was made on day 19000. Day 18997 lies before it and day 19000 is the same day, so
    // both refuse; 19001 is the first that allows a claim.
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
    // The whole list is compared, so a further stored entry fails this test until it is added
    // here.
    EXPECT_EQ(keys, (std::vector<std::string>{"DailyRewards.lastUtcDay", "DailyRewards.next"}));
    // A new visit of the scene goes on where the last one stopped.
    engine.loadSceneNow("rewards");
    frame();
    EXPECT_FALSE(rewards().canClaim());
    EXPECT_EQ(rewards().nextPrize(), 1);
}

TEST_F(DailyRewardsTest, ReadyIsToldOnceEachTimeAClaimBecomesPossible) {
    EXPECT_EQ(readyCount, 1);
    frame();
    EXPECT_EQ(readyCount, 1);
    ASSERT_TRUE(rewards().ClaimPrize(0));
    frame();
    EXPECT_EQ(readyCount, 1);
    day += 1;
    // The first frame of the new day reports the claim and the second must not repeat it, so the
    // count goes from 1 to 2 only.
    frame();
    frame();
    EXPECT_EQ(readyCount, 2);
}

TEST_F(DailyRewardsTest, PanelOffersOnlyTheNextPrizeWhileAClaimIsPossible) {
    panel().transform().child(0)->gameObject().setActive(true);
    EXPECT_EQ(claimable(), (std::vector<bool>{true, false, false}));
    // Labels count days from one, so index 1 reads as day 2.
    EXPECT_EQ(panel().prizeLabels[1]->text(), "Day 2: 1 gems");
    panel().claimButtons[0]->click();
    EXPECT_EQ(claimable(), (std::vector<bool>{false, false, false}));
    day += 1;
    EXPECT_EQ(claimable(), (std::vector<bool>{false, true, false}));
    // Prize 1 is next, so a direct call for prize 2 must change nothing, even though a claim is
    // possible today.
    panel().Claim(2);
    EXPECT_EQ(claimed, std::vector<int>{0}) << "out of order";
}

TEST_F(DailyRewardsTest, PanelClosesItsWindow) {
    GameObject& window = panel().transform().child(0)->gameObject();
    window.setActive(true);
    panel().Close();
    EXPECT_FALSE(window.activeSelf());
}

// Sets the system's time zone for one test and puts the old one back.
class ZoneSetting {
public:
    ZoneSetting() {
        const char* old = std::getenv("TZ");
        if (old != nullptr) {
            // Copied, because the text getenv returns may be changed or freed by a later setenv.
            old_ = old;
        }
    }
    ~ZoneSetting() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // localtime_r need not read TZ again by itself, so each change is followed by tzset().
    void set(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, in which case the destructor removes it again instead of
    // leaving a value behind.
    std::optional<std::string> old_;
};

// 2026-12-25 20:00 UTC: 10:00 on the 25th ten hours west of Greenwich, 08:00
// on the 26th twelve hours east. The local date moves with the zone; the
// claim must not.
constexpr std::int64_t kEvening = (20812 * 86400LL) + 20 * 3600;

TEST_F(DailyRewardsTest, ChangingTheTimeZoneGivesNoSecondClaimTheSameDay) {
    struct Case {
        const char* claimedIn;
        const char* thenIn;
    };
    // POSIX zones count hours west: "WWW+10" is ten hours behind UTC.
    const Case cases[] = {
        {"WWW+10", "EEE-12"},     {"EEE-12", "WWW+10"}, {"UTC0", "EEE-14"},
        {"WWW+3:30", "EEE-5:45"}, {"EEE-14", "WWW+12"},
    };
    ZoneSetting zone;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.claimedIn) + " then " + c.thenIn);
        // A fresh store makes prize 0 the next one and forgets the last claim. It is assigned in
        // place, so the engine's pointer to it stays valid.
        store = PreferenceStore::openInMemory();
        std::int64_t at = kEvening;
        rewards().now = [&at] {
            return at;
        };
        zone.set(c.claimedIn);
        ASSERT_TRUE(rewards().ClaimPrize(0));
        zone.set(c.thenIn);
        EXPECT_FALSE(rewards().canClaim());
        at += 3 * 3600;  // 23:00 UTC, the same UTC day
        EXPECT_FALSE(rewards().ClaimPrize(1));
        at += 3600;  // the next UTC day
        EXPECT_TRUE(rewards().ClaimPrize(1));
    }
}

// Wherever the player goes and however the hours pass, claims never come
// more often than one per day: over any stretch of play, no more claims
// than days begun.
TEST_F(DailyRewardsTest, NoMoreClaimsThanDaysWhateverTheZones) {
    const char* zones[] = {"UTC0", "EEE-14", "WWW+12", "EEE-5:45", "WWW+3:30", "EEE-1", "WWW+8"};
    ZoneSetting zone;
    // The fixed seed repeats the same walks at every run, so a failing walk number can be looked
    // at again.
    std::mt19937 random(11);
    for (int walk = 0; walk < 50; ++walk) {
        store = PreferenceStore::openInMemory();
        // Starts at any second of the 24 hours from kEvening, so the walks cross UTC midnight at
        // different steps.
        std::int64_t at = kEvening + std::uniform_int_distribution<std::int64_t>(0, 86399)(random);
        rewards().now = [&at] {
            return at;
        };
        const std::int64_t start = at;
        int claims = 0;
        for (int step = 0; step < 60; ++step) {
            zone.set(zones[std::uniform_int_distribution<std::size_t>(0, std::size(zones) - 1)(random)]);
            if (rewards().ClaimPrize(rewards().nextPrize())) {
                ++claims;
            }
            // A step is nine hours at most, so every full UTC day gets at least two tries, of
            // which only one may succeed.
            at += std::uniform_int_distribution<std::int64_t>(0, 9 * 3600)(random);
        }
        // UTC days from the first claim's to the last step's, both included.
        std::int64_t days = utcDayOf(at) - utcDayOf(start) + 1;
        EXPECT_LE(claims, days) << "walk " << walk;
        // The first try, on an empty store, must succeed; without this bound a component that
        // refused everything would pass.
        EXPECT_GE(claims, 1);
    }
}

TEST_F(DailyRewardsTest, SaveFromBeforeUtcDaysIsJudgedByItsLocalDate) {
    store.writeInt("DailyRewards.lastDay", static_cast<std::int32_t>(localToday()));
    store.writeInt("DailyRewards.next", 1);
    EXPECT_FALSE(rewards().canClaim()) << "claimed today, by the older save";
    // The older entry has to be judged by localToday(), the machine's real date, and not by the
    // fixture's clock: seen from day 19000, yesterday's real date would still lie ahead and the
    // claim would be refused.
    store.writeInt("DailyRewards.lastDay", static_cast<std::int32_t>(localToday() - 1));
    EXPECT_TRUE(rewards().ClaimPrize(1));
    EXPECT_FALSE(rewards().canClaim());
    EXPECT_TRUE(store.has("DailyRewards.lastUtcDay"));
}

TEST(DailyRewardsClockTest, UtcDaysStartAtUtcMidnight) {
    EXPECT_EQ(utcDayOf(0), 0);
    EXPECT_EQ(utcDayOf(86399), 0);
    EXPECT_EQ(utcDayOf(86400), 1);
    // Days must round down: plain integer division would turn -1 into 0 and make the day around
    // 1970 twice as long.
    EXPECT_EQ(utcDayOf(-1), -1);
    EXPECT_EQ(utcDayOf(kEvening), 20812);
}

TEST(DailyRewardsClockTest, TodayIsTheLocalDateCountedInDaysFrom1970) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The offset, in seconds east of UTC, is added before dividing. At 23:00 UTC on day 0, two
    // hours east, that is 82800 + 7200 = 90000 seconds, which is already day 1.
    std::int64_t expected = (static_cast<std::int64_t>(now) + local.tm_gmtoff) / 86400;
    std::int64_t today = localToday();
    // Read on either side of a midnight, the two may differ by one.
    EXPECT_LE(std::abs(today - expected), 1) << today << " vs " << expected;
}

}  // namespace
}  // namespace pillars::test
