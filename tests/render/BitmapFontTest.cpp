#include <algorithm>

#include <gtest/gtest.h>

#include "render/BitmapFont.h"

namespace pillars::test {
namespace {

bool lit(const PixelImage& img, int x, int y) { return img.pixel(x, y)[3] == 255; }

TEST(BitmapFontTest, EveryPrintableCharacterHasItsOwnGlyphAndOthersShowAsQuestionMarks) {
    for (char c = '!'; c <= '~'; ++c) {
        int pixels = 0;
        for (std::uint8_t row : bitmapGlyph(c)) {
            EXPECT_EQ(row & ~0x1F, 0) << c;
            pixels += __builtin_popcount(row);
        }
        EXPECT_GT(pixels, 0) << c;
        for (char d = '!'; d < c; ++d) {
            EXPECT_NE(bitmapGlyph(c), bitmapGlyph(d)) << c << " and " << d;
        }
    }
    EXPECT_EQ(bitmapGlyph('\t'), bitmapGlyph('?'));
    EXPECT_EQ(bitmapGlyph(static_cast<char>(0xC3)), bitmapGlyph('?'));
}

TEST(BitmapFontTest, TextIsLaidOutInScaledCellsAndWrapsAtSpaces) {
    PixelImage one = renderBitmapText("T", 3);
    EXPECT_EQ(one.width, 15);
    EXPECT_EQ(one.height, 21);
    EXPECT_TRUE(lit(one, 0, 0)) << "the bar of the T";
    EXPECT_TRUE(lit(one, 14, 2));
    EXPECT_FALSE(lit(one, 0, 3 * 3)) << "under the bar, left of the stem";
    EXPECT_TRUE(lit(one, 7, 20)) << "the stem's foot";

    PixelImage line = renderBitmapText("ab cd", 1);
    EXPECT_EQ(line.width, 5 * 6 - 1);
    EXPECT_EQ(line.height, 7);
    PixelImage wrapped = renderBitmapText("ab cd", 1, 12);
    EXPECT_EQ(wrapped.width, 2 * 6 - 1);
    EXPECT_EQ(wrapped.height, 2 * 9 - 2);
    PixelImage broken = renderBitmapText("a\nb", 2);
    EXPECT_EQ(broken.height, (2 * 9 - 2) * 2);

    // A shorter line is centred under the longest: "d" under "abc" starts
    // a letter's advance in.
    PixelImage centred = renderBitmapText("abc d", 1, 18);
    ASSERT_EQ(centred.width, 3 * 6 - 1);
    ASSERT_EQ(centred.height, 2 * 9 - 2);
    int firstLit = centred.width;
    for (int y = 9; y < centred.height; ++y) {
        for (int x = 0; x < centred.width; ++x) {
            if (lit(centred, x, y)) {
                firstLit = std::min(firstLit, x);
            }
        }
    }
    EXPECT_EQ(firstLit, 6);
}

}  // namespace
}  // namespace pillars::test
