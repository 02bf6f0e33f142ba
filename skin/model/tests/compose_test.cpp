// The one-pass composition against the plain form it replaces: clear the composite, then copy the
// two parts with CLxBitmap::FillAlphaBitmap (flag 1). Random pixels, premultiplied or not, every
// alpha pair of a table, splits at both ends.

#include <gtest/gtest.h>
#include <lxskin/Compose.h>

#include <cstring>
#include <random>

namespace {

void Reference(CLxBitmap& composite, CLxBitmap& body, int margin, int split, BYTE left, BYTE right) {
    const int w = composite.GetWidth(), h = composite.GetHeight();
    composite.FillSolidRect(RECT{0, 0, w, h}, 0, 0);
    composite.FillAlphaBitmap(RECT{margin, margin, margin + split, h}, body, POINT{0, 0}, left, TRUE);
    composite.FillAlphaBitmap(RECT{margin + split, margin, w, h}, body, POINT{split, 0}, right, TRUE);
}

TEST(ComposeLayers, EqualsClearAndFillAlphaBitmap) {
    std::mt19937 rng(1234);
    const int sizes[][2] = {{99, 200}, {204, 283}, {37, 31}, {61, 45}};
    const BYTE alphas[][2] = {{255, 255}, {230, 255}, {0, 130}, {255, 0}, {1, 254}, {127, 128}};
    for (auto [w, h] : sizes) {
        CLxBitmap body, mine, ref;
        ASSERT_TRUE(body.Create(w, h, 32));
        ASSERT_TRUE(mine.Create(w, h, 32));
        ASSERT_TRUE(ref.Create(w, h, 32));
        for (int y = 0; y < h; ++y) {
            BYTE* row = body.GetRow(y);
            for (int x = 0; x < w * 4; x += 4) {
                const unsigned kind = rng() % 4;
                const BYTE a = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<BYTE>(rng());
                for (int c = 0; c < 3; ++c)  // half of them premultiplied, half not
                    row[x + c] = static_cast<BYTE>(kind == 3 ? rng() : (a ? rng() % (a + 1u) : rng()));
                row[x + 3] = a;
            }
        }
        for (auto [l, r] : alphas) {
            for (int split : {0, 1, 106 % (w - 30), w - 30}) {
                // Stale contents that both forms must overwrite.
                std::memset(mine.GetBits(), 0x77, static_cast<std::size_t>(mine.GetStride()) * h);
                std::memset(ref.GetBits(), 0x77, static_cast<std::size_t>(ref.GetStride()) * h);
                lxskin::ComposeLayers(mine, body, 30, split, l, r);
                Reference(ref, body, 30, split, l, r);
                ASSERT_EQ(
                    std::memcmp(mine.GetBits(), ref.GetBits(), static_cast<std::size_t>(ref.GetStride()) * h),
                    0)
                    << w << "x" << h << " split " << split << " alphas " << int(l) << "," << int(r);
            }
        }
    }
}

TEST(ComposeLayers, RowKernelEveryByteAndAlpha) {
    // Every source alpha and colour byte against the per-pixel definition, for a few alphas.
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int a = 0; a < 256; ++a) {
            BYTE src[256 * 4], dst[256 * 4];
            for (int c = 0; c < 256; ++c) {
                src[4 * c + 0] = static_cast<BYTE>(c);
                src[4 * c + 1] = static_cast<BYTE>(255 - c);
                src[4 * c + 2] = static_cast<BYTE>(c ^ 0x5A);
                src[4 * c + 3] = static_cast<BYTE>(a);
            }
            lxskin::ScaledCopyRow(dst, src, 256, static_cast<BYTE>(alpha));
            for (int i = 0; i < 256 * 4; ++i) {
                const int lane = i % 4;
                const int v = lane == 3 ? a : std::min<int>(src[i], a);
                const int want = a == 0 ? 0 : v * alpha / 255;
                ASSERT_EQ(dst[i], want) << "alpha " << alpha << " a " << a << " byte " << i;
            }
        }
    }
}

}  // namespace
