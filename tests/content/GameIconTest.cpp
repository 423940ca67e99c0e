#include <gtest/gtest.h>

#include "content/GameIcon.h"

namespace pillars::test {
namespace {

struct Rgba {
    int r, g, b, a;
};

Rgba at(const PixelImage& img, float fx, float fy) {
    const std::uint8_t* p = img.pixel(static_cast<int>(fx * static_cast<float>(img.width)),
                                      static_cast<int>(fy * static_cast<float>(img.height)));
    return {p[0], p[1], p[2], p[3]};
}

// The same picture at every size the desktop asks for: a tile with clear
// corners, sky at the top, the pillar's dark stone below the middle and the
// hero's face above it.
TEST(GameIconTest, EverySizeShowsTheHeroOnAPillarOnARoundedTile) {
    for (int size : {64, 128, 256, 512}) {
        PixelImage icon = art::gameIcon(size);
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        for (auto [fx, fy] : {std::pair{0.0f, 0.0f}, {0.995f, 0.0f}, {0.0f, 0.995f}, {0.995f, 0.995f}}) {
            EXPECT_EQ(at(icon, fx, fy).a, 0) << size << ": a corner at " << fx << "," << fy;
        }
        EXPECT_EQ(at(icon, 0.5f, 0.02f).a, 255) << size << ": the tile's top edge";
        Rgba sky = at(icon, 0.1f, 0.1f);
        EXPECT_EQ(sky.a, 255) << size;
        EXPECT_GT(sky.b, sky.g) << size << ": the dusk sky";
        Rgba stone = at(icon, 0.5f, 0.85f);
        EXPECT_LT(stone.r, 80) << size << ": the pillar";
        EXPECT_LT(stone.g, 80) << size;
        int face = 0;
        for (int y = icon.height * 3 / 10; y < icon.height * 6 / 10; ++y) {
            for (int x = icon.width / 3; x < icon.width * 2 / 3; ++x) {
                const std::uint8_t* p = icon.pixel(x, y);
                face +=
                    std::abs(p[0] - 0xf6) < 14 && std::abs(p[1] - 0xcf) < 14 && std::abs(p[2] - 0xa6) < 14;
            }
        }
        EXPECT_GT(face, size * size / 400) << size << ": the hero's face above the pillar";
    }
}

}  // namespace
}  // namespace pillars::test
