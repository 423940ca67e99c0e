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

namespace pillars {
namespace {

// The pointer and the confirming keys hold one touch between them: it goes
// down with the first and comes up with the last.
TEST(InputTest, PointerAndConfirmingKeysHoldOneTouch) {
    struct Step {
        InputChange change;
        Frame expected;
    };
    const InputChange spaceDown{InputEvent::KeyDown, {}, static_cast<std::uint8_t>(Key::Space)};
    const InputChange spaceUp{InputEvent::KeyUp, {}, static_cast<std::uint8_t>(Key::Space)};
    const InputChange aDown{InputEvent::PadDown, {}, static_cast<std::uint8_t>(PadButton::A)};
    const InputChange aUp{InputEvent::PadUp, {}, static_cast<std::uint8_t>(PadButton::A)};
    const Step steps[] = {
        {{InputEvent::PrimaryDown}, {true, true, false}},
        {spaceDown, {false, true, false}},
        {{InputEvent::PrimaryUp}, {false, true, false}},
        {spaceUp, {false, false, true}},
        {spaceDown, {true, true, false}},
        {aDown, {false, true, false}},
        {spaceUp, {false, true, false}},
        {{InputEvent::PrimaryDown}, {false, true, false}},
        {aUp, {false, true, false}},
        {{InputEvent::PrimaryUp}, {false, false, true}},
    };
    Input in;
    int i = 0;
    for (const Step& s : steps) {
        in.push(s.change);
        in.beginFrame();
        Frame got{in.primaryPressed(), in.primaryHeld(), in.primaryReleased()};
        EXPECT_TRUE(same({got}, {s.expected})) << "step " << i;
        ++i;
    }
}

TEST(InputTest, EscapeBackspaceAndThePadsBAndBackAreTheBackKey) {
    std::vector<InputChange> backs = {
        {InputEvent::KeyDown, {}, static_cast<std::uint8_t>(Key::Escape)},
        {InputEvent::KeyDown, {}, static_cast<std::uint8_t>(Key::Backspace)},
        {InputEvent::PadDown, {}, static_cast<std::uint8_t>(PadButton::B)},
        {InputEvent::PadDown, {}, static_cast<std::uint8_t>(PadButton::Back)},
        {InputEvent::BackDown},
    };
    for (const InputChange& down : backs) {
        Input in;
        in.push(down);
        in.beginFrame();
        EXPECT_TRUE(in.backPressed()) << static_cast<int>(down.event) << "/" << int{down.code};
        EXPECT_TRUE(in.backHeld());
        InputChange up = down;
        up.event = down.event == InputEvent::BackDown  ? InputEvent::BackUp
                   : down.event == InputEvent::KeyDown ? InputEvent::KeyUp
                                                       : InputEvent::PadUp;
        in.push(up);
        in.beginFrame();
        EXPECT_FALSE(in.backHeld());
    }
    // Two held at once are one back key, pressed once.
    Input in;
    in.pushKey(Key::Escape, true);
    in.beginFrame();
    in.pushPad(PadButton::B, true);
    in.pushKey(Key::Escape, false);
    in.beginFrame();
    EXPECT_TRUE(in.backHeld());
    EXPECT_FALSE(in.backPressed());
    in.pushPad(PadButton::B, false);
    in.beginFrame();
    EXPECT_FALSE(in.backHeld());
}

// A key pressed and let go within one frame is seen over two, like a tap;
// the confirm that the focus takes is no touch.
TEST(InputTest, KeysKeepTheirOrderAndAFocusedConfirmIsNoTouch) {
    Input in;
    bool focus = true;
    in.setFocusQuery([&focus] { return focus; });
    in.pushKey(Key::Return, true);
    in.pushKey(Key::Return, false);
    in.beginFrame();
    EXPECT_TRUE(in.keyPressed(Key::Return));
    EXPECT_TRUE(in.confirmPressed());
    EXPECT_FALSE(in.primaryPressed());
    in.beginFrame();
    EXPECT_TRUE(in.keyReleased(Key::Return));
    EXPECT_TRUE(in.confirmReleased());
    EXPECT_FALSE(in.keyHeld(Key::Return));
    // The focus going between the press and the release changes nothing of
    // what the press began.
    in.pushKey(Key::Space, true);
    in.beginFrame();
    focus = false;
    in.pushKey(Key::Space, false);
    in.beginFrame();
    EXPECT_TRUE(in.confirmReleased());
    EXPECT_FALSE(in.primaryReleased());
    in.pushPad(PadButton::A, true);
    in.beginFrame();
    EXPECT_TRUE(in.primaryPressed());
    EXPECT_FALSE(in.confirmPressed());
    focus = true;
    in.pushPad(PadButton::A, false);
    in.beginFrame();
    EXPECT_TRUE(in.primaryReleased());
    EXPECT_FALSE(in.confirmReleased());
}

}  // namespace
}  // namespace pillars
