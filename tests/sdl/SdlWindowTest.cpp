#include <SDL.h>
#include <gtest/gtest.h>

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
        {key(true, SDLK_SPACE), std::nullopt},
        {finger(false, 1, 0.5f, 0.5f), std::nullopt},
        {key(true, SDLK_SPACE, true), std::nullopt},
        {key(false, SDLK_SPACE), InputEvent::PrimaryUp},
        {key(true, SDLK_SPACE), InputEvent::PrimaryDown},
        {mouse(true, 10, 10), std::nullopt},
        {key(false, SDLK_SPACE), std::nullopt},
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

TEST(SdlWindowTest, EscapeBackspaceAndTheSystemBackAreTheBackKey) {
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_AC_BACK}) {
        SdlEventMapper m = wideHighDpi();
        auto down = m.map(key(true, k));
        ASSERT_TRUE(down.has_value());
        EXPECT_EQ(down->event, InputEvent::BackDown);
        EXPECT_FALSE(m.map(key(true, k, true)).has_value()) << "auto-repeat";
        auto up = m.map(key(false, k));
        ASSERT_TRUE(up.has_value());
        EXPECT_EQ(up->event, InputEvent::BackUp);
    }
    SdlEventMapper m = wideHighDpi();
    EXPECT_FALSE(m.map(key(true, SDLK_a)).has_value());
}

}  // namespace
}  // namespace pillars::test
