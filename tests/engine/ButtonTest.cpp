#include <gtest/gtest.h>

#include "engine/Button.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

class ButtonTest : public EngineTest {
protected:
    Button& button(const std::string& name, Bounds rect) {
        auto& b = make(name).addComponent<Button>(rect, [this, name] { clicks.push_back(name); });
        return b;
    }
    void tap(Vec2 down, Vec2 up) {
        engine.input().push(InputEvent::PrimaryDown, down);
        engine.input().push(InputEvent::PrimaryUp, up);
        frames(2);
    }
    std::vector<std::string> clicks;
};

TEST_F(ButtonTest, ClickNeedsDownAndUpOnTheSameUsableButton) {
    Button& pause = button("pausebutton", {{0.8f, 0.9f}, {1.0f, 1.0f}});
    frames(1);
    tap({0.9f, 0.95f}, {0.9f, 0.95f});
    EXPECT_EQ(clicks, (std::vector<std::string>{"pausebutton"}));
    tap({0.9f, 0.95f}, {0.1f, 0.1f});  // slid off before letting go
    tap({0.1f, 0.1f}, {0.9f, 0.95f});  // pressed elsewhere
    pause.setInteractable(false);
    tap({0.9f, 0.95f}, {0.9f, 0.95f});
    pause.setInteractable(true);
    pause.gameObject().setActive(false);
    tap({0.9f, 0.95f}, {0.9f, 0.95f});
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(ButtonTest, TopButtonTakesTheTouchAndTheGameNeverSeesIt) {
    button("panel", {{0, 0}, {1, 1}});
    button("ReviveWithBones", {{0.4f, 0.4f}, {0.6f, 0.6f}});
    frames(1);
    engine.input().push(InputEvent::PrimaryDown, {0.5f, 0.5f});
    frames(1);
    EXPECT_FALSE(engine.input().primaryPressed());
    EXPECT_FALSE(engine.input().primaryHeld());
    EXPECT_TRUE(engine.input().primaryClaimed());
    engine.input().push(InputEvent::PrimaryUp, {0.5f, 0.5f});
    frames(1);
    EXPECT_FALSE(engine.input().primaryReleased());
    EXPECT_EQ(clicks, (std::vector<std::string>{"ReviveWithBones"}));
    EXPECT_EQ(engine.findButton("panel")->gameObject().name(), "panel");
    EXPECT_EQ(engine.findButton("nothing"), nullptr);
}

// Whatever happens to the button or the touch between press and release,
// the touch stays the button's; the next one off the buttons is the game's.
TEST_F(ButtonTest, TouchBegunOnAButtonStaysClaimedUntilItComesUp) {
    struct Case {
        const char* name;
        Vec2 up;
        bool hideButtonWhileHeld;
    };
    const Case cases[] = {
        {"let go on it", {0.9f, 0.95f}, false},
        {"slid off", {0.1f, 0.1f}, false},
        {"button gone while held", {0.9f, 0.95f}, true},
    };
    Button& pause = button("pausebutton", {{0.8f, 0.9f}, {1.0f, 1.0f}});
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pause.gameObject().setActive(true);
        bool seen = false;
        engine.input().push(InputEvent::PrimaryDown, {0.9f, 0.95f});
        for (int i = 0; i < 3; ++i) {
            frames(1);
            seen = seen || engine.input().primaryPressed() || engine.input().primaryHeld();
            if (c.hideButtonWhileHeld) {
                pause.gameObject().setActive(false);
            }
        }
        engine.input().push(InputEvent::PrimaryUp, c.up);
        frames(1);
        seen = seen || engine.input().primaryReleased();
        EXPECT_FALSE(seen);
        frames(1);
        EXPECT_FALSE(engine.input().primaryClaimed());
    }
    engine.input().push(InputEvent::PrimaryDown, {0.1f, 0.1f});
    frames(1);
    EXPECT_TRUE(engine.input().primaryPressed());
    EXPECT_TRUE(engine.input().primaryHeld());
    engine.input().push(InputEvent::PrimaryUp, {0.9f, 0.95f});
    frames(1);
    EXPECT_TRUE(engine.input().primaryReleased())
        << "a touch off the buttons is the game's, wherever it ends";
}

// Every press that reaches a usable control sounds the engine's button
// sound, by touch or by key; a card, a button that cannot be used now, and
// an engine with no button sound stay silent.
TEST(ButtonSoundTest, APressThatReachesAControlSoundsTheButtonSound) {
    struct Case {
        const char* name;
        const char* sound;
        bool focusable;
        bool interactable;
        bool byKey;
        int expected;
    };
    const Case cases[] = {
        {"a touch on a button", "tick", true, true, false, 1},
        {"a key on the focused button", "tick", true, true, true, 1},
        {"a touch on a card", "tick", false, true, false, 0},
        {"a touch on a button that cannot be used", "tick", true, false, false, 0},
        {"no button sound", "", true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine(EngineDef{1, c.sound});
        auto& audio = dynamic_cast<HeadlessAudio&>(engine.audio());
        GameObjectDef def;
        def.name = "button";
        int clicks = 0;
        auto& b = engine.createObject(def).addComponent<Button>(Bounds{{0.2f, 0.2f}, {0.8f, 0.8f}},
                                                                [&clicks] { ++clicks; });
        b.setFocusable(c.focusable);
        b.setDefaultFocus(true);
        b.setInteractable(c.interactable);
        engine.step(kStep);
        if (c.byKey) {
            engine.input().pushKey(Key::Return, true);
            engine.input().pushKey(Key::Return, false);
        } else {
            engine.input().push(InputEvent::PrimaryDown, {0.5f, 0.5f});
            engine.input().push(InputEvent::PrimaryUp, {0.5f, 0.5f});
        }
        for (int i = 0; i < 4; ++i) {
            engine.step(kStep);
        }
        EXPECT_EQ(clicks, c.interactable ? 1 : 0);
        EXPECT_EQ(audio.playedCount(), static_cast<std::uint64_t>(c.expected));
        if (c.expected > 0) {
            EXPECT_EQ(audio.played().back().clip, c.sound);
        }
    }
}

}  // namespace
}  // namespace pillars::test
