/*
 * Sends taps through the engine's input queue to buttons that record their own names, then
 * compares that record with the clicks expected. Events are only queued by push, so frames have to
 * be stepped before the record is read.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/Button.h"

namespace pillars::test {
namespace {

class ButtonTest : public EngineTest {
protected:
    // The callback holds its own copy of the name, because it runs after this function has
    // returned.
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
    // The record is never cleared, so a click from one of the four later taps would make it longer
    // than 1.
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(ButtonTest, TopButtonTakesTheTouchWhichStillCountsAsPrimary) {
    button("panel", {{0, 0}, {1, 1}});
    // The point 0.5, 0.5 lies inside both rectangles; only the button made later may record a
    // click.
    button("ReviveWithBones", {{0.4f, 0.4f}, {0.6f, 0.6f}});
    frames(1);
    engine.input().push(InputEvent::PrimaryDown, {0.5f, 0.5f});
    frames(1);
    EXPECT_TRUE(engine.input().primaryPressed());
    engine.input().push(InputEvent::PrimaryUp, {0.5f, 0.5f});
    frames(1);
    EXPECT_EQ(clicks, (std::vector<std::string>{"ReviveWithBones"}));
    EXPECT_EQ(engine.findButton("panel")->gameObject().name(), "panel");
    EXPECT_EQ(engine.findButton("nothing"), nullptr);
}

}  // namespace
}  // namespace pillars::test
