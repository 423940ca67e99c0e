#include <gtest/gtest.h>

#include "render/ScreenMapping.h"

namespace pillars::test {
namespace {

constexpr float kPortrait = 9.0f / 16.0f;

struct LetterboxCase {
    const char* what;
    int width;
    int height;
    PixelRect expected;
};

TEST(ScreenMappingTest, LetterboxIsTheLargestCentredAreaOfTheAspectOnWholePixels) {
    const LetterboxCase cases[] = {
        {"exact fit", 540, 960, {0, 0, 540, 960}},
        {"wide window: bars left and right", 1920, 1080, {656, 0, 608, 1080}},
        {"tall window: bars above and below", 540, 1200, {0, 120, 540, 960}},
        {"high-DPI drawable", 1080, 1920, {0, 0, 1080, 1920}},
        {"odd sizes round to whole pixels", 721, 1001, {79, 0, 563, 1001}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(letterbox(c.width, c.height, kPortrait), c.expected) << c.what;
    }
    EXPECT_EQ(letterbox(0, 960, kPortrait), PixelRect{}) << "no drawable area";
    EXPECT_EQ(letterbox(540, 960, 0.0f), PixelRect{}) << "no aspect";
}

TEST(ScreenMappingTest, ScreenPointsAndPixelsMapBothWaysInsideTheBox) {
    PixelRect box{100, 20, 400, 800};
    EXPECT_EQ(screenPointToPixels({0, 0}, box), (Vec2{100, 820})) << "bottom left";
    EXPECT_EQ(screenPointToPixels({1, 1}, box), (Vec2{500, 20})) << "top right";
    for (Vec2 p : {Vec2{0.25f, 0.75f}, Vec2{0.5f, 0.5f}, Vec2{0.9f, 0.1f}}) {
        Vec2 back = pixelsToScreenPoint(screenPointToPixels(p, box), box);
        EXPECT_NEAR(back.x, p.x, 1e-6f);
        EXPECT_NEAR(back.y, p.y, 1e-6f);
    }
    EXPECT_EQ(pixelsToScreenPoint({0, 900}, box), (Vec2{0, 0})) << "a touch on a bar lands on the edge";
    EXPECT_EQ(pixelsToScreenPoint({999, -5}, box), (Vec2{1, 1}));
}

TEST(ScreenMappingTest, ScreenRectsBecomePixelRectsWithYFlipped) {
    PixelRect box{0, 0, 540, 960};
    PixelRect r = screenRectToPixels({{0.53f, 0.42f}, {0.85f, 0.5f}}, box);
    EXPECT_NEAR(r.x, 286.2f, 1e-3f);
    EXPECT_NEAR(r.y, 480.0f, 1e-3f);
    EXPECT_NEAR(r.w, 172.8f, 1e-3f);
    EXPECT_NEAR(r.h, 76.8f, 1e-3f);
}

TEST(ScreenMappingTest, WorldPointsGoThroughTheCameraIntoTheBox) {
    PixelRect box{10, 0, 540, 960};
    ViewTransform view{{2.55f, 3.0f}, 8.0f, kPortrait};
    EXPECT_FLOAT_EQ(pixelsPerUnit(view, box), 60.0f);
    Vec2 centre = worldToPixels({2.55f, 3.0f}, view, box);
    EXPECT_FLOAT_EQ(centre.x, 280.0f);
    EXPECT_FLOAT_EQ(centre.y, 480.0f);
    Vec2 line = worldToPixels({2.55f, 0.0f}, view, box);
    EXPECT_FLOAT_EQ(line.y, 660.0f) << "the walking line, three units below the centre";
    Vec2 topLeft = worldToPixels({viewLeft(view), 11.0f}, view, box);
    EXPECT_NEAR(topLeft.x, 10.0f, 1e-3f);
    EXPECT_NEAR(topLeft.y, 0.0f, 1e-3f);
    EXPECT_NEAR(viewRight(view) - viewLeft(view), 9.0f, 1e-5f);
    Vec2 world = pixelsToWorld(worldToPixels({-1.25f, 7.5f}, view, box), view, box);
    EXPECT_NEAR(world.x, -1.25f, 1e-4f);
    EXPECT_NEAR(world.y, 7.5f, 1e-4f);
}

}  // namespace
}  // namespace pillars::test
