/*
 * Tests how a claimed daily prize ends up in the stored balances. The scene puts the rewards, with
 * three prizes and a clock the test controls, on one object with the listener. A claim goes
 * through ClaimPrize to the listener, which adds the amount to a running total and to the balance
 * of the prize's unit, if it knows that unit. The tests then read the preferences back, in one
 * case from the file itself.
 */
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/Log.h"
#include "engine/Engine.h"
#include "prefs/Prefs.h"
#include "screens/IntegrationTimedRewards.h"
#include "services/DailyRewards.h"
#include "storage/PreferenceStore.h"

namespace pillars::test {
namespace {

namespace fs = std::filesystem;

// The daily rewards and the listener in a scene, on a store on disk.
class IntegrationTimedRewardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setStderrEnabled(false);
        // The process id keeps test processes running side by side apart. An id can come round
        // again, so a folder left under the same name is removed before the store opens.
        dir = fs::temp_directory_path() / ("pillars-timed-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        store.emplace(dir / "prefs.sqlite3");
        engine.setPreferences(&*store);
        engine.scenes().add("menu", 0, [this](Engine& e) {
            GameObject& o = e.createObject();
            auto& r = o.addComponent<DailyRewards>();
            r.prizes = {{"coins", 5}, {"diamonds", 7}, {"stars", 2}};
            // The clock reads the day through the fixture, so a changed day counts from the next
            // claim on. It gives noon in seconds: day 20000 is 1728043200.
            r.now = [this] {
                return day * 86400 + 12 * 3600;
            };
            o.addComponent<IntegrationTimedRewards>();
        });
        engine.loadSceneNow("menu");
        engine.step(1.0f / 60.0f);
    }
    void TearDown() override {
        // The store is closed before its folder is deleted.
        store.reset();
        fs::remove_all(dir);
        log::setStderrEnabled(true);
    }
    DailyRewards& rewards() { return *engine.findFirst<DailyRewards>(); }
    // Reads through a second opening of the file while the fixture's store is still open, so a
    // value held only in memory would not be found.
    std::int32_t onDisk(IntKey key) {
        return PreferenceStore::openForReading(dir / "prefs.sqlite3").readInt(key.name);
    }
    // Claims the next prize on the next day.
    void claimNext() {
        // The day moves on before the claim, so the first claim falls on day 20001.
        ++day;
        ASSERT_TRUE(rewards().ClaimPrize(rewards().nextPrize()));
    }

    fs::path dir;
    std::optional<PreferenceStore> store;
    std::int64_t day = 20000;
    LogCapture logs;
    Engine engine;
};

TEST_F(IntegrationTimedRewardsTest, ClaimedPrizeIsCountedPaidAndSavedAtOnce) {
    ASSERT_FALSE(Prefs(*store).has(keys::MY_REWARD_KEY));
    claimNext();
    EXPECT_EQ(onDisk(keys::MY_REWARD_KEY), 5);
    EXPECT_EQ(onDisk(keys::Coins), 5);
    EXPECT_EQ(logs.texts(), (std::vector<std::string>{"coins", "5"}));
}

TEST_F(IntegrationTimedRewardsTest, EachUnitGoesToItsBalanceAndEveryPrizeToTheTotal) {
    claimNext();
    claimNext();
    claimNext();
    Prefs prefs(*store);
    EXPECT_EQ(prefs.readInt(keys::Coins), 5);
    EXPECT_EQ(prefs.readInt(keys::Diamond), 7);
    // The total is 5 + 7 + 2; the two stars have no balance of their own.
    EXPECT_EQ(prefs.readInt(keys::MY_REWARD_KEY), 14) << "a prize of an unknown unit is only counted";
}

TEST_F(IntegrationTimedRewardsTest, ClaimWhileDisabledIsNotCounted) {
    engine.findFirst<IntegrationTimedRewards>()->setEnabled(false);
    claimNext();
    EXPECT_FALSE(Prefs(*store).has(keys::MY_REWARD_KEY));
    engine.findFirst<IntegrationTimedRewards>()->setEnabled(true);
    claimNext();
    // The five coins claimed while disabled are used up and not made good later, so the next prize
    // is the seven diamonds and the total is 7, not 12.
    EXPECT_EQ(Prefs(*store).readInt(keys::MY_REWARD_KEY), 7);
    EXPECT_EQ(rewards().OnClaimPrize.size(), 1u) << "registered once";
}

}  // namespace
}  // namespace pillars::test
