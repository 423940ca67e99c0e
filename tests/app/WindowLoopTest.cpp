#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "app/WindowLoop.h"

namespace pillars {
namespace {

// A window's turns as told: the outcomes in order, then Stop for good.
// Every call the loop makes is written down.
class ToldFrames : public WindowFrames {
public:
    struct Calls {
        int frames = 0;
        int framesAfterStop = 0;
        int finishes = 0;
        bool stopped = false;
    };

    ToldFrames(std::vector<FrameOutcome> outcomes, Calls& calls, int status)
        : outcomes_(std::move(outcomes)), calls_(calls), status_(status) {}

    FrameOutcome frame() override {
        ++calls_.frames;
        if (calls_.stopped) {
            ++calls_.framesAfterStop;
        }
        FrameOutcome outcome = next_ < outcomes_.size() ? outcomes_[next_++] : FrameOutcome::Stop;
        calls_.stopped = calls_.stopped || outcome == FrameOutcome::Stop;
        return outcome;
    }
    int finish(std::ostream& /*err*/) override {
        ++calls_.finishes;
        return status_;
    }
    void saveNow() override {}
    std::uint64_t frameCount() const override { return next_; }

private:
    std::vector<FrameOutcome> outcomes_;
    Calls& calls_;
    int status_;
    std::size_t next_ = 0;
};

// Whatever mix of played and early turns comes first, the desktop's loop
// plays every turn up to the first Stop, none after it, and ends the game
// exactly once, with the status the game's end gives.
TEST(WindowLoopTest, EveryTurnUpToTheStopIsPlayedAndTheGameEndsExactlyOnce) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> kind(0, 2);
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<FrameOutcome> outcomes;
        int n = length(rng);
        for (int i = 0; i < n; ++i) {
            int k = kind(rng);
            outcomes.push_back(k == 0   ? FrameOutcome::Early
                               : k == 1 ? FrameOutcome::Played
                                        : FrameOutcome::Stop);
        }
        std::size_t firstStop = outcomes.size();
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            if (outcomes[i] == FrameOutcome::Stop) {
                firstStop = i;
                break;
            }
        }
        ToldFrames::Calls calls;
        std::ostringstream err;
        int status = runWindowLoop(std::make_unique<ToldFrames>(outcomes, calls, 40 + trial), err);
        EXPECT_EQ(status, 40 + trial);
        EXPECT_EQ(calls.finishes, 1);
        EXPECT_EQ(calls.framesAfterStop, 0);
        EXPECT_EQ(calls.frames, static_cast<int>(firstStop) + 1);
    }
}

}  // namespace
}  // namespace pillars
