#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "PngOut.h"

using namespace scribora_testing;

namespace {
std::uint32_t BE32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
}  // namespace

TEST(PngOut, StructureAndPixelsReadBack) {
    const int w = 3, h = 2;
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < w * h; ++i)
        rgba.insert(rgba.end(), {std::uint8_t(i * 40), std::uint8_t(255 - i), 7, 255});
    std::vector<std::uint8_t> png = EncodePngRgba(w, h, rgba);
    ASSERT_GT(png.size(), 8u + 25 + 12);
    const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(sig, sig + 8, png.begin()));
    EXPECT_EQ(BE32(&png[8]), 13u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(BE32(&png[16]), 3u);
    EXPECT_EQ(BE32(&png[20]), 2u);
    // The closing chunk and its well-known CRC.
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
    EXPECT_EQ(BE32(&png[png.size() - 4]), 0xAE426082u);
    // IDAT: zlib header, one stored final block, the filtered rows, Adler-32.
    size_t idat = 8 + 25;
    ASSERT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    const std::uint8_t* z = &png[idat + 8];
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ(z[2], 1);  // final stored block
    const size_t n = z[3] | (z[4] << 8);
    EXPECT_EQ(n, size_t(h) * (1 + w * 4));
    const std::uint8_t* raw = z + 7;
    EXPECT_EQ(raw[0], 0);                    // filter byte of row 0
    EXPECT_EQ(raw[1 + 4], 40);               // red of pixel 1
    EXPECT_EQ(raw[(1 + w * 4) + 1 + 2], 7);  // blue of pixel 3 (row 1)
    EXPECT_TRUE(EncodePngRgba(0, 1, {}).empty());
}

TEST(PngOut, PremultipliedBottomUpBecomesStraightTopDown) {
    // Two rows: memory row 0 is the bottom row.
    const std::uint8_t bits[] = {
        0,   0, 128, 128,  // bottom: half-transparent red, premultiplied
        255, 0, 0,   255,  // top: opaque blue
    };
    auto rgba = RgbaFromPremultipliedBottomUp(bits, 1, 2, 4);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 128}));
}
