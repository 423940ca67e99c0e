// The daily rewards window of the main menu, as a player sees it day by day
// and with the clock put back.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/TextLabel.h"
#include "services/DailyRewards.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kNoon = 20000 * kDay + 12 * 3600;

class DailyRewardsPanelTest : public SceneFixture {
protected:
    DailyRewardsPanelTest() : SceneFixture({.scene = "mainmenu"}) {}
    void SetUp() override {
        SceneFixture::SetUp();
        engine.findFirst<DailyRewards>()->now = [this] {
            return now;
        };
        engine.findButton("RewardBtn")->click();
        frames(2);
    }
    void claim(int day) {
        engine.findButton(("Claim(" + std::to_string(day) + ")").c_str())->click();
        frames(2);
    }
    // How day i's button is drawn: its picture, whether it can be pressed,
    // and its caption.
    std::tuple<std::string, bool, std::string> look(int i) {
        Button* b = engine.findButton(("Claim(" + std::to_string(i) + ")").c_str());
        return {b->image(), b->interactable(), b->gameObject().getComponent<TextLabel>()->text()};
    }
    std::string status() { return engine.findObject("rewardstatus")->getComponent<TextLabel>()->text(); }

    std::int64_t now = kNoon;
};

TEST_F(DailyRewardsPanelTest, ClaimedTodaysAndLockedDaysEachLookTheirOwnWay) {
    const std::tuple<std::string, bool, std::string> claimed{"button-done", false, "Claimed"};
    const std::tuple<std::string, bool, std::string> today{"button", true, "Claim"};
    const std::tuple<std::string, bool, std::string> locked{"button", false, "Locked"};
    EXPECT_EQ(look(0), today);
    EXPECT_EQ(look(1), locked);
    claim(0);
    EXPECT_EQ(look(0), claimed);
    EXPECT_EQ(look(1), locked) << "tomorrow's";
    now += kDay;
    frames(1);
    EXPECT_EQ(look(0), claimed);
    EXPECT_EQ(look(1), today);
    EXPECT_EQ(look(2), locked);
    claim(1);
    now += kDay;
    frames(1);
    EXPECT_EQ(look(0), claimed);
    EXPECT_EQ(look(1), claimed);
    EXPECT_EQ(look(2), today);
}

// What the status line says, the clock moved on or put back after a claim.
TEST_F(DailyRewardsPanelTest, TheStatusLineIsTrueWhereverTheClockIsSet) {
    claim(0);
    struct Case {
        std::int64_t shift;
        const char* status;
    };
    const Case cases[] = {
        {0, "Come back tomorrow for the next one"},
        {kDay, "Your reward for today is ready"},
        {-kDay, "Come back in 2 days for the next one"},
        {-3 * kDay, "Come back in 4 days for the next one"},
        {-3 * kDay + 11 * 3600, "Come back in 4 days for the next one"},
        {5 * kDay, "Your reward for today is ready"},
    };
    const std::int64_t claimedAt = now;
    for (const Case& c : cases) {
        now = claimedAt + c.shift;
        frames(1);
        EXPECT_EQ(status(), c.status) << c.shift / 3600 << " h";
    }
}

}  // namespace
}  // namespace pillars::test
