#include <gtest/gtest.h>

#include "engine/Input.h"

namespace pillars {
namespace {

struct Frame {
    bool pressed, held, released;
};

std::vector<Frame> run(Input& in, int frames) {
    std::vector<Frame> out;
    for (int i = 0; i < frames; ++i) {
        in.beginFrame();
        out.push_back({in.primaryPressed(), in.primaryHeld(), in.primaryReleased()});
    }
    return out;
}

bool same(const std::vector<Frame>& a, const std::vector<Frame>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].pressed != b[i].pressed || a[i].held != b[i].held || a[i].released != b[i].released) {
            return false;
        }
    }
    return true;
}

TEST(InputTest, QuickTapWithinOneFrameIsSeenOverTwo) {
    Input in;
    in.push(InputEvent::PrimaryDown);
    in.push(InputEvent::PrimaryUp);
    EXPECT_TRUE(same(run(in, 3), {{true, true, false}, {false, false, true}, {false, false, false}}));
}

TEST(InputTest, HoldIsHeldEveryFrameAndRepeatedDownsAreIgnored) {
    Input in;
    in.push(InputEvent::PrimaryDown);
    auto frames = run(in, 1);
    in.push(InputEvent::PrimaryDown);
    auto more = run(in, 2);
    frames.insert(frames.end(), more.begin(), more.end());
    EXPECT_TRUE(same(frames, {{true, true, false}, {false, true, false}, {false, true, false}}));
}

TEST(InputTest, TwoTapsInOneFrameKeepTheirOrder) {
    Input in;
    for (int i = 0; i < 2; ++i) {
        in.push(InputEvent::PrimaryDown);
        in.push(InputEvent::PrimaryUp);
    }
    EXPECT_TRUE(same(run(in, 5), {{true, true, false},
                                  {false, false, true},
                                  {true, true, false},
                                  {false, false, true},
                                  {false, false, false}}));
}

TEST(InputTest, BackKeyTapIsHeldForOneFrameAlongsideTheTouch) {
    Input in;
    in.push(InputEvent::BackDown);
    in.push(InputEvent::PrimaryDown);
    in.push(InputEvent::BackUp);
    in.beginFrame();
    EXPECT_TRUE(in.backHeld());
    EXPECT_TRUE(in.primaryPressed());
    in.beginFrame();
    EXPECT_FALSE(in.backHeld());
    EXPECT_TRUE(in.primaryHeld());
}

TEST(InputTest, ScriptFeedsEventsAtTheirFrames) {
    Input in;
    ScriptedInput script({{2, InputEvent::PrimaryUp}, {0, InputEvent::PrimaryDown}});
    std::vector<bool> held;
    for (std::uint64_t f = 0; f < 4; ++f) {
        script.poll(in, f);
        in.beginFrame();
        held.push_back(in.primaryHeld());
    }
    EXPECT_EQ(held, (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(script.finished());
}

}  // namespace
}  // namespace pillars

namespace pillars {
namespace {

TEST(InputTest, BlockedInputHidesTouchesButNotWhatReallyHappened) {
    Input in;
    in.setBlocked(true);
    in.push(InputEvent::PrimaryDown, {0.9f, 0.95f});
    in.push(InputEvent::PrimaryUp, {0.9f, 0.95f});
    in.beginFrame();
    EXPECT_FALSE(in.primaryPressed());
    EXPECT_FALSE(in.primaryHeld());
    in.beginFrame();
    EXPECT_FALSE(in.primaryReleased());
    EXPECT_TRUE(in.rawPrimaryReleased()) << "the ad's close control sees it";
    EXPECT_EQ(in.primaryPosition(), (Vec2{0.9f, 0.95f}));
    in.setBlocked(false);
    in.push(InputEvent::PrimaryDown);
    in.beginFrame();
    EXPECT_TRUE(in.primaryPressed());
}

}  // namespace
}  // namespace pillars
