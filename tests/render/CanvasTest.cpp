#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/Canvas.h"

namespace pillars::test {
namespace {

int alpha(const PixelImage& img, int x, int y) { return img.pixel(x, y)[3]; }

TEST(CanvasTest, EdgesAreSmoothInsideSolidAndOutsideClear) {
    Canvas c(20, 20);
    c.fill(circle({10.5f, 10.5f}, 5.8f), Paint::solid(hex(0xff0000)));
    PixelImage img = c.image();
    EXPECT_EQ(alpha(img, 10, 10), 255);
    EXPECT_EQ(img.pixel(10, 10)[0], 255);
    EXPECT_EQ(alpha(img, 1, 1), 0);
    // A pixel whose centre lies 0.2 outside the edge is 0.3 covered.
    EXPECT_NEAR(alpha(img, 16, 10), 77, 1);
    EXPECT_EQ(alpha(img, 15, 10), 255);
}

TEST(CanvasTest, ShapesCombine) {
    struct Case {
        const char* what;
        Shape shape;
        int insideA;  // at (5, 10)
        int insideB;  // at (15, 10)
        int overlap;  // at (10, 10)
    };
    auto a = [] {
        return circle({7, 10}, 5);
    };
    auto b = [] {
        return circle({13, 10}, 5);
    };
    Case cases[] = {
        {"unite", unite(a(), b()), 255, 255, 255},
        {"subtract", subtract(a(), b()), 255, 0, 0},
        {"intersect", intersect(a(), b()), 0, 0, 255},
        {"grow", grow(circle({10, 10}, 2), 3), 0, 0, 255},
    };
    for (Case& k : cases) {
        Canvas c(20, 20);
        c.fill(k.shape, Paint::solid({1, 1, 1, 1}));
        PixelImage img = c.image();
        EXPECT_EQ(alpha(img, 4, 10), k.insideA) << k.what;
        EXPECT_EQ(alpha(img, 15, 10), k.insideB) << k.what;
        EXPECT_EQ(alpha(img, 10, 10), k.overlap) << k.what;
    }
}

TEST(CanvasTest, GradientsRunBetweenTheirEndsAndLayersBlend) {
    Canvas c(11, 1);
    c.fillAll(Paint::linear({0.5f, 0}, {0, 0, 0, 1}, {10.5f, 0}, {1, 1, 1, 1}));
    c.fill(roundedBox(5, 0, 6, 1, 0), Paint::solid({1, 0, 0, 0.5f}));
    PixelImage img = c.image();
    EXPECT_EQ(img.pixel(0, 0)[0], 0);
    EXPECT_EQ(img.pixel(10, 0)[1], 255);
    EXPECT_EQ(img.pixel(5, 0)[3], 255);
    EXPECT_NEAR(img.pixel(5, 0)[0], 191, 1) << "half red over half grey";
    EXPECT_NEAR(img.pixel(5, 0)[1], 64, 1);
}

// Bands of rows, each painted on a canvas of its own with the same strokes,
// make up the whole picture byte for byte, wherever they cut through a
// shape, a glow or a horizon: the largest pictures are painted that way on
// several threads.
TEST(CanvasTest, BandsPaintedApartMakeUpTheWholePicture) {
    constexpr int kWidth = 23;
    constexpr int kHeight = 31;
    auto paint = [](Canvas& c) {
        c.fillAll(Paint::linear({0, 0}, hex(0x203060), {0, 20}, hex(0xf0a040)));
        c.glow(circle({11, 9}, 4), withAlpha(hex(0xffffff), 0.5f), 6);
        c.fill(subtract(roundedBox(2, 5, 21, 17, 3), circle({15, 9}, 3)), Paint::solid(hex(0x40c080, 0.7f)));
        c.fillBelow([](float x) { return 20.0f + 4.0f * std::sin(x * 0.4f); },
                    Paint::linear({0, 16}, hex(0x304020), {0, 31}, hex(0x101810)));
    };
    Canvas whole(kWidth, kHeight);
    paint(whole);
    const PixelImage expected = whole.image();
    for (const std::vector<int>& cuts :
         std::vector<std::vector<int>>{{0, 31}, {0, 1, 2, 31}, {0, 7, 15, 22, 31}, {0, 30, 31}}) {
        std::vector<std::uint8_t> stitched;
        for (std::size_t b = 0; b + 1 < cuts.size(); ++b) {
            Canvas band(kWidth, kHeight, RowBand{cuts[b], cuts[b + 1] - cuts[b]});
            paint(band);
            PixelImage rows = band.image();
            EXPECT_EQ(rows.width, kWidth);
            EXPECT_EQ(rows.height, cuts[b + 1] - cuts[b]);
            stitched.insert(stitched.end(), rows.rgba.begin(), rows.rgba.end());
        }
        EXPECT_EQ(stitched, expected.rgba) << cuts.size() - 1 << " bands";
    }
}

}  // namespace
}  // namespace pillars::test
