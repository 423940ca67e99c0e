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

}  // namespace
}  // namespace pillars::test
