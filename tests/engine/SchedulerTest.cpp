/*
 * Checks when waiting sequences and delayed calls fire, by noting the frame number of each step in
 * a list held by the fixture. Frames last 1/60 s, so a wait of 0.2 s is 12 frames and one of 0.5 s
 * is 30.
 */
#include <gtest/gtest.h>

#include "engine/Ref.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

using Seen = std::vector<std::pair<std::string, std::uint64_t>>;

// Notes the frame number (1-based) at which each step happened.
struct Timeline : ComponentBase<Timeline> {
    Seen* seen = nullptr;
    void mark(const std::string& what) { seen->emplace_back(what, engine().frameCount()); }

    // The name is taken by value so that the coroutine keeps its own copy; a reference to the
    // caller's temporary would dangle after the first co_await.
    Task twoSteps(std::string name) {
        mark(name + ":begin");
        co_await waitSeconds(0.2f);
        mark(name + ":after0.2");
        co_await waitSeconds(0.6f);
        mark(name + ":after0.8");
    }
};

class SchedulerTest : public EngineTest {
protected:
    Timeline& timeline() {
        auto& t = make("t").addComponent<Timeline>();
        // Must be set before the first mark, which writes through this pointer.
        t.seen = &seen;
        return t;
    }
    Seen seen;
};

TEST_F(SchedulerTest, SequencesWaitInGameTimeAndRunSideBySide) {
    Timeline& t = timeline();
    frames(1);
    t.startSequence(t.twoSteps("a"));
    frames(6);
    t.startSequence(t.twoSteps("b"));  // a later start cancels none
    frames(60);
    // Sequence a begins in frame 1 and resumes at 1 + 12 = 13 and 13 + 36 = 49; b runs the same
    // course six frames later.
    EXPECT_EQ(seen, (Seen{{"a:begin", 1},
                          {"b:begin", 7},
                          {"a:after0.2", 13},
                          {"b:after0.2", 19},
                          {"a:after0.8", 49},
                          {"b:after0.8", 55}}));
}

TEST_F(SchedulerTest, TimeScaleZeroFreezesWaitsAndDelayedCallsUntilResumed) {
    Timeline& t = timeline();
    frames(1);
    t.startSequence(t.twoSteps("a"));
    t.invoke("later", 0.5f, [&] { t.mark("later"); });
    frames(6);  // 0.1 s of the waits gone
    engine.time().setTimeScale(0.0f);
    frames(600);
    EXPECT_EQ(seen.size(), 1u) << "nothing moves while time stands still";
    engine.time().setTimeScale(1.0f);
    frames(60);
    ASSERT_EQ(seen.size(), 4u);
    // Six frames pass before the freeze and 600 during it, which makes frame 607. The sequence has
    // 6 frames left (613) and the call 24 (631).
    EXPECT_EQ(seen[1], (std::pair<std::string, std::uint64_t>{"a:after0.2", 613}));
    EXPECT_EQ(seen[2], (std::pair<std::string, std::uint64_t>{"later", 631}));
}

TEST_F(SchedulerTest, DelayedCallsByNameCanBeCancelledAndRepeat) {
    Timeline& t = timeline();
    frames(1);
    // Calls under one name add up rather than replace each other, so three marks are due in frame
    // 31.
    for (int i = 0; i < 3; ++i) {
        t.invoke("ReviveActivation", 0.5f, [&] { t.mark("revive"); });
    }
    t.invoke("failfunction", 0.5f, [&] { t.mark("fail"); });
    EXPECT_TRUE(t.isInvoking("failfunction"));
    t.cancelInvoke("failfunction");
    EXPECT_FALSE(t.isInvoking("failfunction"));
    frames(30);
    EXPECT_EQ(seen, (Seen{{"revive", 31}, {"revive", 31}, {"revive", 31}}));
}

TEST_F(SchedulerTest, DestroyedOwnerNeverResumesOrCalls) {
    Timeline& t = timeline();
    frames(1);
    t.startSequence(t.twoSteps("a"));
    t.invoke("x", 0.1f, [&] { t.mark("x"); });
    engine.destroy(t.gameObject());
    // Two seconds, well past both waits; the pending counts then show that the work was dropped,
    // not just silenced.
    frames(120);
    EXPECT_EQ(seen, (Seen{{"a:begin", 1}}));
    EXPECT_EQ(engine.scheduler().pendingSequences(), 0u);
    EXPECT_EQ(engine.scheduler().pendingCalls(), 0u);
}

TEST_F(SchedulerTest, CallScheduledByADueCallWaitsForTheNextFrame) {
    Timeline& t = timeline();
    struct Chain : ComponentBase<Chain> {
        Timeline* t = nullptr;
        void start() override { step(); }
        void step() {
            t->mark("step");
            invoke("step", 0.0f, [this] { step(); });
        }
    };
    make("c").addComponent<Chain>().t = &t;
    frames(3);
    // The call made in start is already due in frame 1, hence two marks there. From then on each
    // call comes from a due call and waits a frame; otherwise a zero delay would repeat endlessly
    // within one frame.
    EXPECT_EQ(seen, (Seen{{"step", 1}, {"step", 1}, {"step", 2}, {"step", 3}}));
}

}  // namespace
}  // namespace pillars::test
