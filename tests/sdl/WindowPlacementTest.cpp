#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "sdl/WindowPlacement.h"

namespace pillars {
namespace {

constexpr float kAspect = 9.0f / 16.0f;

bool inside(const WindowPlace& p, const DisplayArea& a) {
    return p.x >= a.x && p.y >= a.y && p.x + p.width <= a.x + a.width && p.y + p.height <= a.y + a.height;
}

// The screens players have, some beside another one or under a panel: the
// window keeps the margins, has the game's shape to the pixel, and one row
// taller would no longer fit them.
TEST(WindowPlacementTest, TheFittedWindowIsTheLargestOfTheGamesShapeInsideTheMargins) {
    const DisplayArea areas[] = {
        {0, 0, 1366, 768},  {0, 0, 800, 600},      {0, 0, 1920, 1080},     {0, 0, 3840, 2160},
        {0, 27, 1280, 773}, {1920, 0, 1080, 1920}, {-1280, 0, 1280, 1024}, {0, 0, 720, 1280},
    };
    for (const DisplayArea& a : areas) {
        SCOPED_TRACE(placeText(a));
        const WindowPlace p = fitWindow(a, kAspect, 320);
        const FitMargins m = fitMargins(a);
        EXPECT_GE(m.top, m.bottom + 32) << "room for a title bar";
        EXPECT_GE(p.x, a.x + m.side);
        EXPECT_GE(p.y, a.y + m.top);
        EXPECT_LE(p.x + p.width, a.x + a.width - m.side);
        EXPECT_LE(p.y + p.height, a.y + a.height - m.bottom);
        EXPECT_LE(std::abs(p.width * 16 - p.height * 9), 16) << "9:16 within a pixel";
        const int taller = p.height + 1;
        const int widerForIt = static_cast<int>(std::lround(taller * kAspect));
        EXPECT_TRUE(taller > a.height - m.top - m.bottom || widerForIt > a.width - 2 * m.side);
        // Centred across.
        EXPECT_LE(std::abs((p.x - a.x) - (a.x + a.width - p.x - p.width)), 1);
    }
}

TEST(WindowPlacementTest, AScreenTooSmallForTheSmallestWindowGetsItAtItsTopLeft) {
    const DisplayArea tiny{100, 50, 300, 240};
    const WindowPlace p = fitWindow(tiny, kAspect, 320);
    EXPECT_EQ(p.height, 320);
    EXPECT_EQ(p.y, tiny.y);
    EXPECT_GE(p.x, tiny.x);
}

// A kept place on today's display: left alone when it lies on it, moved on
// to it when it lies partly or wholly off (a second screen unplugged), and
// shrunk in its shape when it is larger than the display.
TEST(WindowPlacementTest, AKeptPlaceIsBroughtBackOnToTheDisplay) {
    const DisplayArea laptop{0, 0, 1366, 768};
    struct Case {
        const char* name;
        WindowPlace kept;
        bool sameSize;
        bool samePlace;
    };
    const Case cases[] = {
        {"on the screen", {100, 40, 400, 700}, true, true},
        {"off to the right", {1200, 40, 400, 700}, true, false},
        {"on a screen that was left of this one", {-1500, 100, 400, 700}, true, false},
        {"above the top", {300, -90, 400, 700}, true, false},
        {"taller than the screen", {100, 0, 1125, 2000}, false, false},
        {"wider than the screen", {0, 0, 1600, 500}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlace p = clampWindow(c.kept, laptop);
        EXPECT_TRUE(inside(p, laptop)) << placeText(p);
        EXPECT_EQ(p.width == c.kept.width && p.height == c.kept.height, c.sameSize) << placeText(p);
        EXPECT_EQ(p == c.kept, c.samePlace) << placeText(p);
        // The kept shape, within a pixel's rounding.
        EXPECT_NEAR(static_cast<double>(p.width) / p.height,
                    static_cast<double>(c.kept.width) / c.kept.height, 2.0 / p.height);
        if (!c.sameSize) {
            const FitMargins m = fitMargins(laptop);
            EXPECT_LE(p.height, laptop.height - m.top - m.bottom);
            EXPECT_LE(p.width, laptop.width - 2 * m.side);
        }
    }
}

TEST(WindowPlacementTest, OnlyAWholePlaceReadsBack) {
    struct Case {
        const char* text;
        std::optional<WindowPlace> place;
    };
    const Case cases[] = {
        {"10 20 300 400\n", WindowPlace{10, 20, 300, 400}},
        {"-1280 -5 300 400", WindowPlace{-1280, -5, 300, 400}},
        {"10 20 300", std::nullopt},
        {"10 20 0 400", std::nullopt},
        {"10 20 300 -4", std::nullopt},
        {"10 20 300 400 7", std::nullopt},
        {"ten 20 300 400", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePlace(c.text), c.place);
        if (c.place) {
            EXPECT_EQ(parsePlace(placeText(*c.place)), c.place);
        }
    }
}

}  // namespace
}  // namespace pillars
