#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "content/Art.h"
#include "screens/Looks.h"

namespace pillars::test {
namespace {

int opaquePixels(const PixelImage& img) {
    int n = 0;
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) {
        n += img.rgba[i] > 200 ? 1 : 0;
    }
    return n;
}

class ArtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { art_ = new std::vector<PaintedArt>(paintArt(gameArt(480.0f), 4)); }
    static void TearDownTestSuite() {
        delete art_;
        art_ = nullptr;
    }
    static const PaintedArt& find(const std::string& name) {
        auto it =
            std::find_if(art_->begin(), art_->end(), [&](const PaintedArt& a) { return a.name == name; });
        EXPECT_NE(it, art_->end()) << name;
        return *it;
    }
    static std::vector<PaintedArt>* art_;
};

std::vector<PaintedArt>* ArtTest::art_ = nullptr;

TEST_F(ArtTest, EveryPictureTheGameNamesIsPaintedOnceAndShowsSomething) {
    const std::set<std::string> expected = {"pillar",
                                            "perfectpoint",
                                            "hero",
                                            "hero-1",
                                            "hero-2",
                                            "hero-3",
                                            "stick",
                                            "bone",
                                            "foreground",
                                            "ground",
                                            "background-dusk",
                                            "background-night",
                                            "background-dawn",
                                            "panel",
                                            "plain",
                                            "button",
                                            "button-done",
                                            "icon-pause",
                                            "icon-restart",
                                            "icon-home",
                                            "icon-sound-on",
                                            "icon-sound-off",
                                            "icon-video",
                                            "icon-store",
                                            "perfect-popup",
                                            "ad-test",
                                            "icon-coin",
                                            "icon-diamond",
                                            "notification-dot",
                                            "help-hold",
                                            "foreground-dusk",
                                            "foreground-night",
                                            "foreground-dawn",
                                            "stick-1",
                                            "stick-2",
                                            "stick-3",
                                            "stick-4",
                                            "stick-5"};
    std::set<std::string> names;
    for (const PaintedArt& a : *art_) {
        EXPECT_TRUE(names.insert(a.name).second) << "twice: " << a.name;
        ASSERT_GT(a.image.width, 0) << a.name;
        ASSERT_EQ(a.image.rgba.size(), static_cast<std::size_t>(a.image.width) * a.image.height * 4)
            << a.name;
        EXPECT_GT(opaquePixels(a.image), a.image.width * a.image.height / 5) << a.name << " is mostly empty";
    }
    EXPECT_EQ(names, expected);
}

TEST_F(ArtTest, PicturesFitTheirUseAndTheArea) {
    EXPECT_EQ(find("background-night").image.height, 480);
    EXPECT_EQ(find("background-night").image.width, 270);
    // Heroes: 0.6 x 0.8 units at 30 pixels a unit, painted at twice that.
    EXPECT_EQ(find("hero-2").image.width, 36);
    EXPECT_EQ(find("hero-2").image.height, 48);
    const PaintedArt& button = find("button");
    EXPECT_GT(button.style.left, 0);
    EXPECT_LT(button.style.left + button.style.right, button.image.width) << "a middle to stretch";
    const PaintedArt& panel = find("panel");
    EXPECT_LT(panel.style.top + panel.style.bottom, panel.image.height);

    std::vector<PaintedArt> larger = paintArt(gameArt(960.0f), 2);
    auto big =
        std::find_if(larger.begin(), larger.end(), [](const PaintedArt& a) { return a.name == "pillar"; });
    ASSERT_NE(big, larger.end());
    EXPECT_EQ(big->image.height, find("pillar").image.height * 2);
}

TEST_F(ArtTest, TheForegroundRepeatsWithoutASeam) {
    const PixelImage& strip = find("foreground").image;
    // From the last column to the first (where one repeat meets the next)
    // the picture changes no more than from any column to its neighbour.
    auto step = [&](int x0, int x1) {
        int sum = 0;
        for (int y = 0; y < strip.height; ++y) {
            for (int k = 0; k < 4; ++k) {
                sum += std::abs(strip.pixel(x0, y)[k] - strip.pixel(x1, y)[k]);
            }
        }
        return sum;
    };
    int inside = 0;
    for (int x = 0; x + 1 < strip.width; ++x) {
        inside = std::max(inside, step(x, x + 1));
    }
    EXPECT_LE(step(strip.width - 1, 0), inside);
    EXPECT_EQ(strip.pixel(strip.width / 2, strip.height - 1)[3], 255) << "solid ground at the bottom";
    EXPECT_EQ(strip.pixel(strip.width / 2, 0)[3], 0) << "sky above the grass";
}

// The flat ground: solid from its line down in every column, so that a
// walker on the line stands on it wherever the strip has scrolled to.
TEST_F(ArtTest, TheFlatGroundIsSolidFromItsLineDown) {
    for (const char* name : {"ground"}) {
        const PixelImage& strip = find(name).image;
        const int line =
            static_cast<int>(std::lround((1.0f - groundSurface) * static_cast<float>(strip.height)));
        int holes = 0;
        for (int x = 0; x < strip.width; ++x) {
            for (int y = line + 2; y < strip.height; ++y) {
                holes += strip.pixel(x, y)[3] < 250 ? 1 : 0;
            }
        }
        EXPECT_EQ(holes, 0) << name;
        int clearAtTheTop = 0;
        for (int x = 0; x < strip.width; ++x) {
            clearAtTheTop += strip.pixel(x, 0)[3] == 0 ? 1 : 0;
        }
        EXPECT_EQ(clearAtTheTop, strip.width) << name;
    }
    // The wavy strip dips below that line somewhere: the check tells them apart.
    const PixelImage& wavy = find("foreground").image;
    const int line = static_cast<int>(std::lround((1.0f - groundSurface) * static_cast<float>(wavy.height)));
    int holes = 0;
    for (int x = 0; x < wavy.width; ++x) {
        holes += wavy.pixel(x, line + 2)[3] < 250 ? 1 : 0;
    }
    EXPECT_GT(holes, 0);
}

TEST_F(ArtTest, PaintingOnManyThreadsGivesTheSamePictures) {
    std::vector<PaintedArt> alone = paintArt(gameArt(480.0f), 1);
    ASSERT_EQ(alone.size(), art_->size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(alone[i].name, (*art_)[i].name);
        EXPECT_EQ(alone[i].image.rgba, (*art_)[i].image.rgba) << alone[i].name;
    }
}

// Relative luminance of a pixel, 0 (black) to 1 (white).
double lightness(const std::uint8_t* p) {
    auto lin = [](std::uint8_t v) {
        double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}

// No hero is cut by the edge of its picture (the store shows the pictures
// whole): nothing opaque on the top, left or right edge; the feet may
// stand on the bottom one.
TEST_F(ArtTest, EveryHeroIsWholeInsideItsPicture) {
    for (const char* name : {"hero", "hero-1", "hero-2", "hero-3"}) {
        const PixelImage& img = find(name).image;
        int top = 0;
        int left = 0;
        int right = 0;
        for (int x = 0; x < img.width; ++x) {
            top += img.pixel(x, 0)[3] > 40 ? 1 : 0;
        }
        for (int y = 0; y < img.height; ++y) {
            left += img.pixel(0, y)[3] > 40 ? 1 : 0;
            right += img.pixel(img.width - 1, y)[3] > 40 ? 1 : 0;
        }
        EXPECT_EQ(top, 0) << name << ": cut at the top";
        EXPECT_EQ(left, 0) << name << ": cut at the left";
        EXPECT_EQ(right, 0) << name << ": cut at the right";
    }
}

// The perfect-landing mark reads without its red: a bright core in the
// middle (where a landing is perfect) between dark ends, and a frame that
// stands out from the pillar's light top it sits on.
TEST_F(ArtTest, ThePerfectMarkStandsOutByShapeAndBrightness) {
    const PixelImage& mark = find("perfectpoint").image;
    const PixelImage& pillar = find("pillar").image;
    int mid = mark.height / 2;
    double core = lightness(mark.pixel(mark.width / 2, mid));
    double quarter =
        std::max(lightness(mark.pixel(mark.width / 4, mid)), lightness(mark.pixel(mark.width * 3 / 4, mid)));
    EXPECT_GT(core, 0.6) << "a bright core";
    EXPECT_GT((core + 0.05) / (quarter + 0.05), 3.0)
        << "brighter in its middle than along it: a shape, not a bar";
    double frame = lightness(mark.pixel(mark.width / 2, 0));
    double top = lightness(pillar.pixel(pillar.width / 2, pillar.height / 100 + 1));
    EXPECT_GT((std::max(frame, top) + 0.05) / (std::min(frame, top) + 0.05), 3.0)
        << "its edge against the pillar's top";
}

}  // namespace
}  // namespace pillars::test
