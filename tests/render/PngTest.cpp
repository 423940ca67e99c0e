#include <cmath>
#include <fstream>
#include <iterator>
#include <string_view>

#include <gtest/gtest.h>
#include <unistd.h>

#include "render/Canvas.h"
#include "render/Png.h"

namespace pillars::test {
namespace {

std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Every byte differs from its neighbours and alpha runs through all its
// values, so a lost row, a swapped channel or premultiplied alpha shows.
PixelImage noisy(int width, int height) {
    PixelImage img(width, height);
    for (std::size_t i = 0; i < img.rgba.size(); ++i) {
        img.rgba[i] = static_cast<std::uint8_t>(i * 7 + 3 + i / 13);
    }
    return img;
}

TEST(PngTest, EncodedPicturesReadBackPixelForPixel) {
    struct Case {
        int width;
        int height;
    };
    for (Case c : {Case{1, 1}, Case{2, 3}, Case{200, 120}, Case{540, 960}}) {
        PixelImage img = noisy(c.width, c.height);
        std::vector<std::uint8_t> png = encodePng(img);
        ASSERT_GT(png.size(), 8u) << c.width << "x" << c.height;
        const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
        std::optional<PixelImage> back = decodePng(png);
        ASSERT_TRUE(back) << c.width << "x" << c.height;
        EXPECT_EQ(back->width, c.width);
        EXPECT_EQ(back->height, c.height);
        EXPECT_TRUE(back->rgba == img.rgba) << c.width << "x" << c.height;
    }
}

TEST(PngTest, APictureOfTheWindowsSizeIsSmall) {
    // Like a frame of the game: a sky, hills, a few boxes with smooth edges.
    Canvas c(540, 960);
    c.fillAll(Paint::linear({0, 0}, hex(0x24346b), {0, 960}, hex(0xf4a261)));
    c.fillBelow([](float x) { return 620.0f + 40.0f * std::sin(x / 70.0f); }, Paint::solid(hex(0x1d1b3a)));
    for (int i = 0; i < 3; ++i) {
        float left = 40.0f + 180.0f * static_cast<float>(i);
        c.fill(roundedBox(left, 600, left + 90, 960, 4),
               Paint::linear({0, 600}, hex(0x2a2d48), {0, 960}, hex(0x0b0c16)));
    }
    c.fill(circle({270, 300}, 60), Paint::radial({270, 300}, 60, hex(0xffffff), hex(0xffd166)));
    PixelImage frame = c.image();
    std::vector<std::uint8_t> png = encodePng(frame);
    EXPECT_LT(png.size(), 400u * 1024u);
    std::optional<PixelImage> back = decodePng(png);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->rgba == frame.rgba);
}

TEST(PngTest, WhatIsNoPictureIsRefused) {
    EXPECT_TRUE(encodePng(PixelImage{}).empty()) << "no pixels";
    PixelImage short_(4, 4);
    short_.rgba.resize(10);
    EXPECT_TRUE(encodePng(short_).empty()) << "fewer bytes than its size says";

    std::vector<std::uint8_t> png = encodePng(noisy(8, 8));
    std::vector<std::uint8_t> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    EXPECT_FALSE(decodePng(cut)) << "cut in half";
    EXPECT_FALSE(decodePng(bytes("not a picture at all")));
    EXPECT_FALSE(decodePng({}));
}

TEST(PngTest, WrittenFileHoldsTheEncodedBytes) {
    PixelImage img = noisy(16, 9);
    std::string path = ::testing::TempDir() + "pillars-png-" + std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(writePng(path, img));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(file, encodePng(img));
    std::remove(path.c_str());
    EXPECT_FALSE(writePng("/nonexistent-dir/x.png", img));
}

}  // namespace
}  // namespace pillars::test
