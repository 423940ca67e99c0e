#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/Log.h"
#include "sdl/SdlWindow.h"

namespace pillars::test {
namespace {

SDL_Event mouse(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

SDL_Event finger(bool down, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(bool down, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// A 960 x 540 window on a 1920 x 1080 high-DPI drawable: the game area is
// 608 x 1080 pixels from x = 656.
SdlEventMapper wideHighDpi() {
    SdlEventMapper m;
    m.setGeometry({960, 540}, {1920, 1080}, letterbox(1920, 1080, 9.0f / 16.0f));
    return m;
}

TEST(SdlWindowTest, MouseAndFingerPositionsLandInTheLetterboxedScreenSpace) {
    SdlEventMapper m = wideHighDpi();
    auto down = m.map(mouse(true, 480, 135));
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->event, InputEvent::PrimaryDown);
    EXPECT_NEAR(down->position.x, 0.5f, 1e-3f) << "window centre, drawable centre";
    EXPECT_NEAR(down->position.y, 0.75f, 1e-3f) << "a quarter down is three quarters up";
    auto up = m.map(mouse(false, 0, 540));
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->event, InputEvent::PrimaryUp);
    EXPECT_EQ(up->position, (Vec2{0, 0})) << "on the bar: held to the game's corner";

    auto touch = m.map(finger(true, 7, 0.5f, 0.5f));
    ASSERT_TRUE(touch.has_value());
    EXPECT_NEAR(touch->position.x, 0.5f, 1e-3f);
    EXPECT_NEAR(touch->position.y, 0.5f, 1e-3f);
}

TEST(SdlWindowTest, OnlyThePrimaryTouchCounts) {
    struct Step {
        SDL_Event event;
        std::optional<InputEvent> expected;
    };
    const Step steps[] = {
        {mouse(true, 10, 10, SDL_BUTTON_RIGHT), std::nullopt},
        {mouse(true, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), std::nullopt},
        {finger(true, 1, 0.5f, 0.5f), InputEvent::PrimaryDown},
        {finger(true, 2, 0.2f, 0.2f), std::nullopt},
        {finger(false, 2, 0.2f, 0.2f), std::nullopt},
        {mouse(true, 10, 10), std::nullopt},
        {finger(false, 1, 0.5f, 0.5f), std::nullopt},
        {mouse(false, 10, 10), InputEvent::PrimaryUp},
        {mouse(true, 10, 10), InputEvent::PrimaryDown},
        {mouse(false, 10, 10), InputEvent::PrimaryUp},
    };
    SdlEventMapper m = wideHighDpi();
    int i = 0;
    for (const Step& s : steps) {
        auto got = m.map(s.event);
        EXPECT_EQ(got.has_value(), s.expected.has_value()) << "step " << i;
        if (got && s.expected) {
            EXPECT_EQ(got->event, *s.expected) << "step " << i;
        }
        ++i;
    }
}

// The keys the game answers become its own; the space bar is no longer the
// touch here: the engine makes it the touch, or a press of the focus.
TEST(SdlWindowTest, TheGamesKeysAreMappedAndHeldOnce) {
    struct Case {
        SDL_Keycode sym;
        std::optional<Key> expected;
    };
    const Case cases[] = {
        {SDLK_RETURN, Key::Return}, {SDLK_KP_ENTER, Key::Return},     {SDLK_SPACE, Key::Space},
        {SDLK_ESCAPE, Key::Escape}, {SDLK_BACKSPACE, Key::Backspace}, {SDLK_TAB, Key::Tab},
        {SDLK_UP, Key::Up},         {SDLK_DOWN, Key::Down},           {SDLK_LEFT, Key::Left},
        {SDLK_RIGHT, Key::Right},   {SDLK_LSHIFT, Key::Shift},        {SDLK_RSHIFT, Key::Shift},
        {SDLK_a, std::nullopt},     {SDLK_F5, std::nullopt},
    };
    for (const Case& c : cases) {
        SdlEventMapper m = wideHighDpi();
        auto down = m.map(key(true, c.sym));
        ASSERT_EQ(down.has_value(), c.expected.has_value()) << SDL_GetKeyName(c.sym);
        if (!c.expected) {
            continue;
        }
        EXPECT_EQ(down->event, InputEvent::KeyDown);
        EXPECT_EQ(down->key(), *c.expected);
        EXPECT_FALSE(m.map(key(true, c.sym, true)).has_value()) << "auto-repeat";
        auto up = m.map(key(false, c.sym));
        ASSERT_TRUE(up.has_value());
        EXPECT_EQ(up->event, InputEvent::KeyUp);
        EXPECT_FALSE(m.map(key(false, c.sym)).has_value()) << "a release without a press";
    }
    // Both shift keys, or Return and Enter, held together are one key.
    SdlEventMapper m = wideHighDpi();
    EXPECT_TRUE(m.map(key(true, SDLK_RETURN)).has_value());
    EXPECT_FALSE(m.map(key(true, SDLK_KP_ENTER)).has_value());
    EXPECT_FALSE(m.map(key(false, SDLK_RETURN)).has_value());
    auto up = m.map(key(false, SDLK_KP_ENTER));
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->event, InputEvent::KeyUp);
}

TEST(SdlWindowTest, TheSystemBackIsTheBackKey) {
    SdlEventMapper m = wideHighDpi();
    auto down = m.map(key(true, SDLK_AC_BACK));
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->event, InputEvent::BackDown);
    EXPECT_FALSE(m.map(key(true, SDLK_AC_BACK, true)).has_value()) << "auto-repeat";
    auto up = m.map(key(false, SDLK_AC_BACK));
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->event, InputEvent::BackUp);
}

SDL_Event padButton(bool down, SDL_JoystickID pad, SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

SDL_Event padAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value);
    return e;
}

std::string changes(SdlEventMapper& m, const SDL_Event& e) {
    std::vector<SdlEventMapper::Mapped> out;
    m.map(e, out);
    std::string text;
    for (const auto& c : out) {
        text += text.empty() ? "" : " ";
        text += std::string(c.event == InputEvent::PadDown ? "+" : "-") + std::string(padButtonName(c.pad()));
    }
    return text;
}

// The left stick is the d-pad: pressed well over, let go near the middle,
// so that a stick resting near a press does not chatter; swung across, one
// side is let go as the other is pressed.
TEST(SdlWindowTest, PadButtonsAndTheLeftStickBecomeTheGamesPadButtons) {
    struct Step {
        SDL_Event event;
        const char* expected;
    };
    const Step steps[] = {
        {padButton(true, 3, SDL_CONTROLLER_BUTTON_A), "+a"},
        {padButton(true, 4, SDL_CONTROLLER_BUTTON_A), ""},  // a second pad's a, held too
        {padButton(false, 3, SDL_CONTROLLER_BUTTON_A), ""},
        {padButton(false, 4, SDL_CONTROLLER_BUTTON_A), "-a"},
        {padButton(true, 3, SDL_CONTROLLER_BUTTON_DPAD_UP), "+dpup"},
        {padAxis(3, SDL_CONTROLLER_AXIS_LEFTY, -30000), ""},  // the stick up as well
        {padButton(false, 3, SDL_CONTROLLER_BUTTON_DPAD_UP), ""},
        {padAxis(3, SDL_CONTROLLER_AXIS_LEFTY, -12000), ""},
        {padAxis(3, SDL_CONTROLLER_AXIS_LEFTY, -2000), "-dpup"},
        {padAxis(3, SDL_CONTROLLER_AXIS_LEFTX, 12000), ""},
        {padAxis(3, SDL_CONTROLLER_AXIS_LEFTX, 20000), "+dpright"},
        {padAxis(3, SDL_CONTROLLER_AXIS_LEFTX, -32768), "-dpright +dpleft"},
        {padAxis(3, SDL_CONTROLLER_AXIS_RIGHTX, 32767), ""},
        {padAxis(3, SDL_CONTROLLER_AXIS_LEFTX, 0), "-dpleft"},
        {padButton(true, 3, SDL_CONTROLLER_BUTTON_START), "+start"},
        {padButton(true, 3, SDL_CONTROLLER_BUTTON_B), "+b"},
    };
    SdlEventMapper m = wideHighDpi();
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(changes(m, s.event), s.expected) << "step " << i;
        ++i;
    }
    // Unplugged, or the window gone from focus: what was held is let go.
    std::vector<SdlEventMapper::Mapped> out;
    m.releasePad(4, out);
    EXPECT_TRUE(out.empty()) << "the other pad held nothing";
    m.map(key(true, SDLK_RETURN), out);
    out.clear();
    m.releasePad(3, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].event, InputEvent::PadUp);
    EXPECT_EQ(out[1].event, InputEvent::PadUp);
    out.clear();
    m.releaseAll(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].event, InputEvent::KeyUp);
    EXPECT_EQ(out[0].key(), Key::Return);
}

std::size_t startingWith(const LogCapture& logs, const std::string& start) {
    std::size_t n = 0;
    for (const std::string& line : logs.texts()) {
        n += line.rfind(start, 0) == 0 ? 1 : 0;
    }
    return n;
}

// A virtual controller plugged into a real (hidden) window: it is opened
// and logged, its a arrives, and unplugged it lets go of what it held.
TEST(SdlWindowTest, AControllerPluggedInAndOutIsOpenedAndLetGo) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // A hidden window has no focus, and SDL keeps a pad's events from a
    // window without it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    LogCapture logs;
    {
        WindowOptions options;
        options.hidden = true;
        options.software = true;
        SdlWindow window(options);
        window.openPads();
        Input input;
        window.poll(input, 0);
        int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        window.poll(input, 1);
        ASSERT_EQ(startingWith(logs, "pad: connected "), 1u);
        SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
        ASSERT_NE(joystick, nullptr);
        SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
        window.poll(input, 2);
        input.beginFrame();
        EXPECT_TRUE(input.padPressed(PadButton::A));
        EXPECT_TRUE(input.primaryPressed()) << "no focus to press: a is the touch";
        SDL_JoystickDetachVirtual(device);
        window.poll(input, 3);
        input.beginFrame();
        EXPECT_TRUE(input.padReleased(PadButton::A));
        EXPECT_TRUE(input.primaryReleased());
        EXPECT_EQ(startingWith(logs, "pad: disconnected "), 1u);
    }
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, nullptr);
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace pillars::test
