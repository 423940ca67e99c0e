#include <string_view>

#include <gtest/gtest.h>

#include "render/Png.h"

namespace pillars::test {
namespace {

std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::uint32_t big32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
           b[at + 3];
}

TEST(PngTest, ChecksumsMatchTheirPublishedValues) {
    EXPECT_EQ(crc32(bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32(bytes("IEND")), 0xAE426082u);
    EXPECT_EQ(crc32(bytes("6789"), crc32(bytes("12345"))), 0xCBF43926u) << "in pieces";
    EXPECT_EQ(adler32(bytes("Wikipedia")), 0x11E60398u);
    EXPECT_EQ(adler32({}), 1u);
}

// Reads back what encodePng wrote: chunks with valid checksums, and stored
// deflate blocks that give the rows again.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> raw;
    std::vector<std::string> chunks;
    int blocks = 0;
};

Decoded decode(const std::vector<std::uint8_t>& png) {
    Decoded d;
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    std::vector<std::uint8_t> z;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::uint32_t n = big32(png, at);
        std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                         png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        d.chunks.push_back(type);
        std::span<const std::uint8_t> typeAndData(png.data() + at + 4, n + 4);
        EXPECT_EQ(crc32(typeAndData), big32(png, at + 8 + n)) << type;
        if (type == "IHDR") {
            d.width = static_cast<int>(big32(png, at + 8));
            d.height = static_cast<int>(big32(png, at + 12));
            EXPECT_EQ(png[at + 16], 8);
            EXPECT_EQ(png[at + 17], 6) << "RGBA";
        } else if (type == "IDAT") {
            z.insert(z.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                     png.begin() + static_cast<std::ptrdiff_t>(at + 8 + n));
        }
        at += 12 + n;
    }
    EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0) << "a valid zlib header";
    std::size_t at = 2;
    bool last = false;
    while (!last) {
        last = (z[at] & 1) != 0;
        EXPECT_EQ(z[at] >> 1 & 3, 0) << "stored";
        std::size_t len = z[at + 1] | z[at + 2] << 8;
        std::size_t nlen = z[at + 3] | z[at + 4] << 8;
        EXPECT_EQ(len ^ 0xFFFF, nlen);
        d.raw.insert(d.raw.end(), z.begin() + static_cast<std::ptrdiff_t>(at + 5),
                     z.begin() + static_cast<std::ptrdiff_t>(at + 5 + len));
        at += 5 + len;
        ++d.blocks;
    }
    EXPECT_EQ(adler32(d.raw), big32(z, at));
    EXPECT_EQ(at + 4, z.size());
    return d;
}

TEST(PngTest, EncodedPicturesReadBackRowByRow) {
    struct Case {
        int width;
        int height;
        int blocks;
    };
    // 16384 pixels of 4 bytes plus a filter byte per row run past one block.
    for (Case c : {Case{2, 3, 1}, Case{1, 1, 1}, Case{200, 120, 2}}) {
        PixelImage img(c.width, c.height);
        for (std::size_t i = 0; i < img.rgba.size(); ++i) {
            img.rgba[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        Decoded d = decode(encodePng(img));
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        EXPECT_EQ(d.blocks, c.blocks);
        std::size_t row = static_cast<std::size_t>(c.width) * 4;
        ASSERT_EQ(d.raw.size(), (row + 1) * static_cast<std::size_t>(c.height));
        for (int y = 0; y < c.height; ++y) {
            std::size_t at = static_cast<std::size_t>(y) * (row + 1);
            EXPECT_EQ(d.raw[at], 0) << "no filter";
            EXPECT_TRUE(std::equal(d.raw.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                   d.raw.begin() + static_cast<std::ptrdiff_t>(at + 1 + row),
                                   img.pixel(0, y)));
        }
    }
}

}  // namespace
}  // namespace pillars::test
