#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/Renderer.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

// A screen of buttons like a menu's: a column, a row under it, and a
// panel that can be opened over them.
//
//      [top]
//      [mid]
//  [left]  [right]
class FocusNavigatorTest : public EngineTest {
protected:
    FocusNavigatorTest() {
        button("top", {{0.3f, 0.7f}, {0.7f, 0.8f}});
        button("mid", {{0.3f, 0.5f}, {0.7f, 0.6f}}).setDefaultFocus(true);
        button("left", {{0.05f, 0.3f}, {0.45f, 0.4f}});
        button("right", {{0.55f, 0.3f}, {0.95f, 0.4f}});
        GameObject& p = make("panel");
        panel = &p;
        auto& card = make("card", &p).addComponent<Button>(Bounds{{0.1f, 0.2f}, {0.9f, 0.65f}}, [] {});
        card.setFocusable(false);
        button("yes", {{0.15f, 0.3f}, {0.45f, 0.4f}}, &p);
        button("no", {{0.55f, 0.3f}, {0.85f, 0.4f}}, &p).setDefaultFocus(true);
        p.setActive(false);
        engine.setRenderer(&drawn);
        frames(1);
    }
    Button& button(const std::string& name, Bounds rect, GameObject* parent = nullptr) {
        return make(name, parent).addComponent<Button>(rect, [this, name] { clicks.push_back(name); });
    }
    void key(Key k) {
        engine.input().pushKey(k, true);
        engine.input().pushKey(k, false);
        frames(2);
    }
    void pad(PadButton b) {
        engine.input().pushPad(b, true);
        engine.input().pushPad(b, false);
        frames(2);
    }
    std::string focused() const {
        const Button* b = engine.focus().shown();
        return b != nullptr ? b->gameObject().name() : "-";
    }

    RecordingRenderer drawn;
    GameObject* panel = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(FocusNavigatorTest, ArrowsAndThePadMoveToTheNearestButtonThatWay) {
    struct Case {
        std::vector<Key> keys;
        const char* expected;
    };
    const Case cases[] = {
        {{Key::Down}, "mid"},  // the first move shows the default, without moving on
        {{Key::Up, Key::Up}, "top"},
        {{Key::Up, Key::Up, Key::Up}, "top"},  // nothing further up: it stays
        {{Key::Down, Key::Down}, "left"},      // both face it; the first in reading order
        {{Key::Down, Key::Down, Key::Right}, "right"},
        {{Key::Down, Key::Down, Key::Right, Key::Up}, "mid"},
        {{Key::Tab, Key::Tab, Key::Tab, Key::Tab}, "top"},  // round again after the last
    };
    for (const Case& c : cases) {
        for (bool byPad : {false, true}) {
            engine.input().clear();
            // Start each case from a hidden focus: a pointer's touch hides it.
            engine.input().push(InputEvent::PrimaryDown, {0.01f, 0.99f});
            engine.input().push(InputEvent::PrimaryUp, {0.01f, 0.99f});
            frames(2);
            ASSERT_EQ(focused(), "-");
            std::string where;
            for (Key k : c.keys) {
                where += std::string(keyName(k)) + " ";
                if (byPad && k != Key::Tab) {
                    pad(k == Key::Up     ? PadButton::DpUp
                        : k == Key::Down ? PadButton::DpDown
                        : k == Key::Left ? PadButton::DpLeft
                                         : PadButton::DpRight);
                } else {
                    key(k);
                }
            }
            EXPECT_EQ(focused(), c.expected) << where << (byPad ? "by pad" : "by keys");
        }
    }
    EXPECT_TRUE(clicks.empty()) << "moving the focus presses nothing";
}

TEST_F(FocusNavigatorTest, ShiftTabGoesBackInReadingOrder) {
    key(Key::Tab);
    ASSERT_EQ(focused(), "mid");
    engine.input().pushKey(Key::Shift, true);
    key(Key::Tab);
    EXPECT_EQ(focused(), "top");
    key(Key::Tab);
    EXPECT_EQ(focused(), "right") << "from the first, round to the last";
    engine.input().pushKey(Key::Shift, false);
    key(Key::Tab);
    EXPECT_EQ(focused(), "top");
}

TEST_F(FocusNavigatorTest, TheRingIsDrawnOnTheShownFocusOnly) {
    EXPECT_FALSE(drawn.focusRing().has_value()) << "no key used yet";
    key(Key::Up);
    ASSERT_TRUE(drawn.focusRing().has_value());
    EXPECT_EQ(drawn.focusRing()->center(), engine.findButton("mid")->rect().center());
    key(Key::Up);
    EXPECT_EQ(drawn.focusRing()->center(), engine.findButton("top")->rect().center());
    engine.input().push(InputEvent::PrimaryDown, {0.01f, 0.01f});
    frames(1);
    EXPECT_FALSE(drawn.focusRing().has_value()) << "a pointer's touch hides it";
    engine.input().push(InputEvent::PrimaryUp, {0.01f, 0.01f});
    frames(1);
}

TEST_F(FocusNavigatorTest, ConfirmPressesTheFocusOnReleaseOrTheDefaultWhenNoneIsShown) {
    key(Key::Return);
    EXPECT_EQ(clicks, (std::vector<std::string>{"mid"})) << "the default";
    EXPECT_FALSE(engine.input().primaryPressed());
    key(Key::Up);
    engine.input().pushPad(PadButton::A, true);
    frames(2);
    EXPECT_EQ(clicks.size(), 1u) << "not before the release";
    engine.input().pushPad(PadButton::A, false);
    frames(1);
    EXPECT_EQ(clicks, (std::vector<std::string>{"mid", "top"}));
}

TEST_F(FocusNavigatorTest, AnOpenPanelKeepsTheFocusToItsOwnButtons) {
    key(Key::Down);
    key(Key::Down);
    ASSERT_EQ(focused(), "left");
    panel->setActive(true);
    frames(1);
    EXPECT_EQ(focused(), "no") << "the focus went to the panel's default";
    for (Key k : {Key::Up, Key::Left, Key::Tab, Key::Tab, Key::Tab}) {
        key(k);
        EXPECT_TRUE(focused() == "yes" || focused() == "no") << keyName(k) << " led to " << focused();
    }
    EXPECT_FALSE(FocusNavigator::canFocus(engine.buttons(), *engine.findButton("card")));
    EXPECT_FALSE(FocusNavigator::canFocus(engine.buttons(), *engine.findButton("top")));
    panel->setActive(false);
    frames(1);
    EXPECT_EQ(focused(), "left") << "back where it was before the panel opened";
}

// Let go after its button went under a panel, a confirm clicks nothing; a
// confirm on a screen with no default is the primary touch, held as long
// as the key is, and no button under the pointer's last place is pressed.
TEST_F(FocusNavigatorTest, AwkwardConfirms) {
    key(Key::Up);
    key(Key::Up);
    engine.input().pushKey(Key::Return, true);
    frames(1);
    panel->setActive(true);
    frames(1);
    engine.input().pushKey(Key::Return, false);
    frames(2);
    EXPECT_TRUE(clicks.empty());

    panel->setActive(false);
    engine.findButton("mid")->setDefaultFocus(false);
    engine.input().push(InputEvent::PrimaryDown, {0.01f, 0.99f});
    engine.input().push(InputEvent::PrimaryUp, engine.findButton("top")->rect().center());
    frames(2);
    engine.input().pushKey(Key::Space, true);
    frames(1);
    EXPECT_TRUE(engine.input().primaryPressed()) << "the touch, with no focus to press";
    frames(3);
    EXPECT_TRUE(engine.input().primaryHeld());
    engine.input().pushKey(Key::Space, false);
    frames(1);
    EXPECT_TRUE(engine.input().primaryReleased());
    EXPECT_TRUE(clicks.empty()) << "the key is no pointer";
}

TEST_F(FocusNavigatorTest, ABlockedInputMovesAndPressesNothing) {
    engine.input().setBlocked(true);
    key(Key::Down);
    key(Key::Return);
    EXPECT_EQ(focused(), "-");
    EXPECT_TRUE(clicks.empty());
    engine.input().setBlocked(false);
    key(Key::Return);
    EXPECT_EQ(clicks, (std::vector<std::string>{"mid"}));
}

}  // namespace
}  // namespace pillars::test
