#include <gtest/gtest.h>

#include "core/Task.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

// Pauses the game in its update of a chosen frame, as the run's panel does
// for the back key; has a delayed call and a sequence both due 0.5 s in.
class PausesMidFrame : public ComponentBase<PausesMidFrame> {
public:
    void start() override {
        invoke("due", 0.5f, [this] { ++calls; });
        startSequence(waitThenCount());
    }
    void update() override {
        if (pauseNow) {
            pauseNow = false;
            engine().time().setTimeScale(0.0f);
        }
    }
    Task waitThenCount() {
        co_await waitSeconds(0.5f);
        ++steps;
    }

    bool pauseNow = false;
    int calls = 0;
    int steps = 0;
};

using EnginePauseTest = EngineTest;

// What falls due in the very frame a pause comes in waits for the resume,
// so a pause never lets one more thing happen behind the pause panel.
TEST_F(EnginePauseTest, CallsAndSequencesDueInThePausingFrameWaitForTheResume) {
    auto& c = make("pauser").addComponent<PausesMidFrame>();
    frames(1);  // started at game time 1/60: due at 0.5 + 1/60
    frames(29);
    ASSERT_EQ(c.calls, 0);
    c.pauseNow = true;
    frames(1);  // reaches the due time, and pauses in its update
    EXPECT_EQ(c.calls, 0);
    EXPECT_EQ(c.steps, 0);
    frames(30);
    EXPECT_EQ(c.calls, 0) << "still paused";
    EXPECT_EQ(c.steps, 0);
    engine.time().setTimeScale(1.0f);
    frames(1);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.steps, 1);
}

}  // namespace
}  // namespace pillars::test
