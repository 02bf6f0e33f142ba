// The platform-neutral pixel core: layout, cleaning, solid fills, alpha blends and the merger.
#include <LxBoard/LxBitmap.h>

#include "EncoderQuality_p.h"
#include "PixelTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using BoardContentsInterface::CBmpMerger;

namespace {

using namespace pixel_test;

// Px holds ints in the order blue, green, red, alpha, so Px{0, 0, 128, 128} is half-opaque red.
// Values are cut to bytes here; a test has to pass 0 to 255 to get back what it wrote.
tagARGB32_UNION Pix(Px v) {
    tagARGB32_UNION u;
    u.b = static_cast<BYTE>(v.b);
    u.g = static_cast<BYTE>(v.g);
    u.r = static_cast<BYTE>(v.r);
    u.a = static_cast<BYTE>(v.a);
    return u;
}

// Equal to what Create leaves in each pixel, so it stands both for an empty pixel and for one
// nobody has drawn on.
const Px kClear{0, 0, 0, 0};

}  // namespace

// Rows are padded to a multiple of 4 bytes: 5 pixels at 8 bits take 5 bytes and give stride 8, 13
// give 16, while 7 pixels at 32 bits need exactly 28.
TEST(LxBitmapLayout, StrideAndBottomUpRows) {
    struct Case {
        int w, bits, stride;
    } cases[] = {{1, 8, 4}, {3, 8, 4}, {4, 8, 4}, {5, 8, 8}, {13, 8, 16}, {1, 32, 4}, {7, 32, 28}};
    for (const Case& c : cases) {
        CLxBitmap bmp;
        ASSERT_TRUE(bmp.Create(c.w, 3, c.bits)) << c.w << "x3x" << c.bits;
        EXPECT_TRUE(bmp.IsCreated());
        EXPECT_EQ(bmp.GetStride(), c.stride) << c.w << " " << c.bits;
        EXPECT_EQ(bmp.GetInfo()->bmiHeader.biWidth, c.w);
        EXPECT_EQ(bmp.GetInfo()->bmiHeader.biHeight, 3);  // positive: bottom-up
        EXPECT_EQ(bmp.GetBitCount(), c.bits);
        // Image row 0 (top) is the last stored row.
        EXPECT_EQ(bmp.GetRow(0), bmp.GetBits() + 2 * c.stride);
        EXPECT_EQ(bmp.GetRow(2), bmp.GetBits());
        // One past either end gives null rather than an address outside the pixels, so callers can
        // use GetRow as their range check.
        EXPECT_EQ(bmp.GetRow(3), nullptr);
        EXPECT_EQ(bmp.GetRow(-1), nullptr);
        // The loop runs over whole strides, so the padding bytes have to be zero as well.
        for (int i = 0; i < c.stride * 3; ++i) ASSERT_EQ(bmp.GetBits()[i], 0) << "not zeroed";
        bmp.Destroy();
    }
}

// An 8-bit pixel holds a coverage value; palette entry i must be grey i for it to show as that
// brightness. Both ends and the middle are sampled.
TEST(LxBitmapLayout, GreyPaletteForCoverage) {
    Bitmap bmp(4, 4, 8);
    const RGBQUAD* pal = bmp.GetInfo()->bmiColors;
    for (int i : {0, 1, 127, 255}) {
        EXPECT_EQ(pal[i].rgbBlue, i);
        EXPECT_EQ(pal[i].rgbGreen, i);
        EXPECT_EQ(pal[i].rgbRed, i);
        EXPECT_EQ(pal[i].rgbReserved, 0);
    }
}

// Besides zero and negative sizes, the table holds sizes whose byte count overflows: 70000 x 70000
// x 4 is 19.6 billion, far beyond 32 bits, and INT_MAX pixels overflow in the stride alone.
// INT_MIN has no positive counterpart, so taking its absolute value would not help.
TEST(LxBitmapLayout, RefusedSizesLeaveTheBitmapEmpty) {
    struct Case {
        int w, h, bits;
    } cases[] = {{0, 10, 32}, {10, 0, 32},      {-1, 10, 32},       {10, -5, 8},
                 {10, 10, 7}, {INT_MAX, 2, 32}, {70000, 70000, 32}, {INT_MIN, INT_MIN, 8}};
    for (const Case& c : cases) {
        CLxBitmap bmp;
        // A good image is created first, so the refusal is seen to drop it: after a failed Create
        // the bitmap is empty and does not keep the old pixels.
        ASSERT_TRUE(bmp.Create(4, 4, 32));
        EXPECT_FALSE(bmp.Create(c.w, c.h, c.bits)) << c.w << "x" << c.h << "x" << c.bits;
        EXPECT_FALSE(bmp.IsCreated());
        EXPECT_EQ(bmp.GetBits(), nullptr);
        EXPECT_EQ(bmp.GetStride(), 0);
        EXPECT_EQ(bmp.GetInfo(), nullptr);
        // Destroy reports success on an empty bitmap too, however often it is called, so cleanup
        // code need not ask IsCreated first.
        EXPECT_TRUE(bmp.Destroy());
        EXPECT_TRUE(bmp.Destroy());
    }
}

// Stride 0 on a created bitmap marks a depth the pixel operations do not handle. The three calls
// have no expectation of their own; they must return without touching memory, which a sanitizer
// build would notice.
TEST(LxBitmapLayout, OtherDepthsExistWithStrideZeroAndAreLeftAlone) {
    CLxBitmap bmp;
    ASSERT_TRUE(bmp.Create(5, 2, 24));
    EXPECT_TRUE(bmp.IsCreated());
    EXPECT_EQ(bmp.GetStride(), 0);
    bmp.Clean(RECT{0, 0, 5, 2});
    bmp.CleanAll();
    bmp.FillSolidRect(RECT{0, 0, 5, 2}, RGB(1, 2, 3), 255);
    bmp.Destroy();
}

TEST(LxBitmapLayout, DestructorReleasesTheImage) {
    // Natively LeakSanitizer reports pixels that outlive their bitmap; on Windows the backing
    // file count shows it (see the GDI tests).
    for (int i = 0; i < 3; ++i) {
        // Destroy is left out on purpose: the image has to go when bmp leaves the scope. The
        // middle round uses 8 bits, the others 32.
        CLxBitmap bmp;
        ASSERT_TRUE(bmp.Create(64, 64, i == 1 ? 8 : 32));
    }
}

TEST(LxBitmapClone, DeepCopy) {
    Bitmap a(3, 2);
    Put(a, 2, 1, Px{1, 2, 3, 4});
    CLxBitmap b;
    ASSERT_TRUE(a.Clone(b));
    EXPECT_NE(b.GetBits(), a.GetBits());
    EXPECT_EQ(Get(b, 2, 1), (Px{1, 2, 3, 4}));
    // Changing the original after the copy tells a deep copy from a shared one: b must still show
    // the old pixel.
    Put(a, 2, 1, kClear);
    EXPECT_EQ(Get(b, 2, 1), (Px{1, 2, 3, 4}));
    // Releasing the target before reading the source would lose the image here, as both are the
    // same object. The pixel is kClear by now, so the line after it expects that value.
    EXPECT_TRUE(a.Clone(a));  // into itself: keeps its pixels
    EXPECT_EQ(Get(a, 2, 1), kClear);
    b.Destroy();
    CLxBitmap empty, out;
    EXPECT_FALSE(empty.Clone(out));
}

TEST(LxBitmapClean, ClampsToTheBitmap) {
    Bitmap c(4, 3);
    FillAll(c, kWhite);
    // Right and bottom are exclusive and the edges are clamped, so this clears columns 0 and 1 of
    // rows 1 and 2 and nothing else.
    c.Clean(RECT{-5, 1, 2, 100});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Get(c, x, y), (y >= 1 && x < 2) ? kClear : kWhite) << x << "," << y;
    Bitmap g(5, 2, 8);
    // The fill covers padding as well as pixels. Clean then has to count in single bytes for 8
    // bits: columns 1 and 2 of row 0 become 0, their neighbours and the row below stay 9.
    std::memset(g.GetBits(), 9, static_cast<size_t>(g.GetStride()) * 2);
    g.Clean(RECT{1, 0, 3, 1});
    EXPECT_EQ(g.GetRow(0)[0], 9);
    EXPECT_EQ(g.GetRow(0)[1], 0);
    EXPECT_EQ(g.GetRow(0)[2], 0);
    EXPECT_EQ(g.GetRow(0)[3], 9);
    EXPECT_EQ(g.GetRow(1)[1], 9);
    g.CleanAll();
    EXPECT_EQ(g.GetRow(1)[4], 0);
}

// The fill overwrites and stores the colour premultiplied: RGB(255, 128, 0) at opacity 128 gives
// red 255 * 128 / 255 = 128 and green 128 * 128 / 255 = 64, whatever was there before. Opacity 0
// therefore clears the pixel instead of leaving it.
TEST(LxBitmapFill, FillSolidRect) {
    struct Case {
        COLORREF color;
        BYTE a;
        Px before, after;
    } cases[] = {
        {RGB(255, 128, 0), 128, kWhite, Px{0, 64, 128, 128}},
        {RGB(10, 20, 30), 255, kClear, Px{30, 20, 10, 255}},
        {RGB(10, 20, 30), 0, kWhite, Px{0, 0, 0, 0}},
        {0xFFFFFFFF, 77, Px{1, 2, 3, 4}, Px{1, 2, 3, 77}},  // no colour: alpha only
    };
    for (const Case& c : cases) {
        Bitmap bmp(3, 3);
        FillAll(bmp, c.before);
        // The edges swap to {1, 1, 2, 2}, which is the single pixel (1, 1); its neighbours at (0,
        // 0) and (2, 1) must stay as they were.
        bmp.FillSolidRect(RECT{2, 2, 1, 1}, c.color, c.a);  // reversed: normalised
        EXPECT_EQ(Get(bmp, 1, 1), c.after) << std::hex << c.color;
        EXPECT_EQ(Get(bmp, 0, 0), c.before);
        EXPECT_EQ(Get(bmp, 2, 1), c.before);
    }
}

// The partial cases weigh both layers by their opacities. Half red over white: s = 128 + 255 =
// 383, so blue is 255 * 255 / 383 = 169 and red (128 + 255) * 255 / 383 = 255. Opacity 255
// replaces the pixel instead: over Px{5, 6, 7, 8} the weighing would give blue (3 + 5) * 255 / 263
// = 7, but 3 is expected. Opacity 0 leaves the pixel alone.
TEST(LxBitmapFill, DrawSolidRect) {
    struct Case {
        COLORREF color;
        BYTE a;
        BOOL alphaDst;
        Px before, after;
    } cases[] = {
        {RGB(255, 0, 0), 128, FALSE, kWhite, Px{169, 169, 255, 255}},  // half red over opaque white
        {RGB(255, 0, 0), 0, TRUE, Px{5, 6, 7, 8}, Px{5, 6, 7, 8}},
        {RGB(255, 0, 0), 0, FALSE, Px{5, 6, 7, 8}, Px{5, 6, 7, 8}},
        {RGB(1, 2, 3), 255, TRUE, Px{5, 6, 7, 8}, Px{3, 2, 1, 255}},
        {RGB(1, 2, 3), 255, FALSE, kClear, Px{3, 2, 1, 255}},
        {RGB(255, 255, 255), 100, TRUE, kClear, Px{100, 100, 100, 100}},
        // s = 228, t = 150 * 255 / 228 = 167, A = 128, 167 * 128 / 255 = 83
        {RGB(255, 255, 255), 100, TRUE, Px{50, 50, 50, 128}, Px{83, 83, 83, 128}},
        // colour above alpha in the destination cannot wrap around
        {RGB(255, 255, 255), 100, TRUE, Px{255, 255, 255, 10}, Px{100, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        Bitmap bmp(2, 2);
        FillAll(bmp, c.before);
        bmp.DrawSolidRect(RECT{0, 0, 1, 1}, c.color, c.a, c.alphaDst);
        EXPECT_EQ(Get(bmp, 0, 0), c.after) << std::hex << c.color << std::dec << " a=" << int(c.a);
        EXPECT_EQ(Get(bmp, 1, 1), c.before);
    }
}

// Clipping must come before any width is computed: INT_MAX - INT_MIN does not fit an int, yet that
// rectangle has to cover all 16 pixels. {-3, -3, 2, 2} leaves a 2 x 2 corner, and a left edge
// equal to the width leaves nothing.
TEST(LxBitmapFill, RectanglesAreClipped) {
    struct Case {
        RECT rc;
        int changed;
    } cases[] = {{{-3, -3, 2, 2}, 4},
                 {{3, 3, 10, 10}, 1},
                 {{4, 0, 9, 4}, 0},
                 {{-9, -9, -1, -1}, 0},
                 {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 16},
                 {{2, 2, 2, 9}, 0}};
    for (const Case& c : cases) {
        Bitmap bmp(4, 4);
        bmp.DrawSolidRect(c.rc, RGB(9, 9, 9), 255, FALSE);
        int changed = 0;
        // Alpha serves as the marker: the bitmap starts out clear and the opaque draw sets alpha
        // to 255, so a non-zero alpha is a pixel that was drawn on.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) changed += Get(bmp, x, y).a != 0;
        EXPECT_EQ(changed, c.changed)
            << c.rc.left << "," << c.rc.top << "," << c.rc.right << "," << c.rc.bottom;
    }
}

// Source pixels are premultiplied: blending over must add the source colour as it stands and
// scale the destination by what the source leaves through.
TEST(LxBitmapAlpha, DrawAlphaBitmapBlendsPremultipliedColour) {
    struct Case {
        Px src;
        BYTE a;
        BOOL alphaDst;
        Px before, after;
    } cases[] = {
        {Px{0, 0, 128, 128}, 255, FALSE, kWhite, Px{127, 127, 255, 255}},  // as the merger
        {Px{0, 0, 128, 128}, 255, TRUE, kClear, Px{0, 0, 128, 128}},
        {Px{0, 0, 128, 128}, 0, TRUE, Px{9, 8, 7, 6}, Px{9, 8, 7, 6}},
        {Px{10, 20, 30, 255}, 255, TRUE, kWhite, Px{10, 20, 30, 255}},
        {Px{255, 255, 255, 255}, 128, FALSE, Px{0, 0, 0, 255}, Px{128, 128, 128, 255}},
        {Px{200, 0, 0, 100}, 255, FALSE, Px{0, 0, 0, 255}, Px{100, 0, 0, 255}},  // clamped to alpha
        {Px{200, 200, 200, 0}, 255, TRUE, Px{1, 2, 3, 4}, Px{1, 2, 3, 4}},       // empty source
        {Px{0, 0, 128, 128}, 255, FALSE, Px{0, 0, 0, 0}, Px{0, 0, 128, 0}},      // alpha kept
    };
    for (const Case& c : cases) {
        Bitmap dst(2, 1), src(1, 1);
        FillAll(dst, c.before);
        Put(src, 0, 0, c.src);
        // The rectangle starts at column 1 while the source is read from its column 0, so an
        // implementation that mixed up the two offsets would hit the wrong pixel or none.
        dst.DrawAlphaBitmap(RECT{1, 0, 2, 1}, src, POINT{0, 0}, c.a, c.alphaDst);
        EXPECT_EQ(Get(dst, 1, 0), c.after) << c.src << " a=" << int(c.a) << " over " << c.before;
        EXPECT_EQ(Get(dst, 0, 0), c.before);
    }
}

// Unlike a blend, this replaces the colour and takes nothing from the destination: blue 100 at
// opacity 128 becomes 100 * 128 / 255 = 50 over any background. The 9s beneath show the two
// exceptions, alpha kept when alphaDst is FALSE and a pixel left whole when its source alpha is 0.
TEST(LxBitmapAlpha, FillAlphaBitmapScalesBySourceOpacity) {
    struct Case {
        Px src;
        BYTE a;
        BOOL alphaDst;
        Px after;
    } cases[] = {
        {Px{100, 50, 200, 200}, 255, TRUE, Px{100, 50, 200, 200}},
        {Px{100, 50, 255, 200}, 128, TRUE, Px{50, 25, 100, 100}},  // red clamped to 200 first
        {Px{100, 50, 200, 200}, 255, FALSE, Px{100, 50, 200, 9}},
        {Px{100, 50, 200, 0}, 255, TRUE, Px{9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        Bitmap dst(1, 1), src(1, 1);
        FillAll(dst, Px{9, 9, 9, 9});
        Put(src, 0, 0, c.src);
        dst.FillAlphaBitmap(RECT{0, 0, 1, 1}, src, POINT{0, 0}, c.a, c.alphaDst);
        EXPECT_EQ(Get(dst, 0, 0), c.after) << c.src;
    }
}

TEST(LxBitmapAlpha, SourceMappingAndClipping) {
    // Source pixel (x, y) carries x + 10 * y in blue, opaque, so the landing place shows which
    // source pixel arrived.
    Bitmap src(4, 3), dst(5, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) Put(src, x, y, Px{x + 10 * y, 0, 0, 255});
    struct Case {
        RECT dst;
        POINT origin;
        int x, y, expect;  // expect -1: untouched
    } cases[] = {
        {{1, 1, 3, 3}, {1, 1}, 1, 1, 11},   {{1, 1, 3, 3}, {1, 1}, 2, 2, 22},
        {{-1, 0, 2, 1}, {0, 0}, 0, 0, 1},  // dst clipped left: source moves along
        {{0, 0, 3, 1}, {-2, 0}, 2, 0, 0},  // source clipped left: dst moves along
        {{0, 0, 3, 1}, {-2, 0}, 1, 0, -1},  {{3, 3, 9, 9}, {2, 1}, 4, 4, 23},  // clipped on both right sides
        {{2, 2, 1, 1}, {0, 0}, 1, 1, -1},                                      // reversed: nothing
        {{0, 0, 2, 2}, {10, 10}, 0, 0, -1},                                    // source wholly outside
    };
    // Whatever is cut from one side must move the other by the same amount. With destination {-1,
    // 0, 2, 1}, column 0 is the second column of the rectangle and gets source column 1. With
    // origin x = -2, the first two columns have no source, so source column 0 lands in column 2. A
    // reversed rectangle draws nothing here, whereas FillSolidRect sorts its edges.
    for (const Case& c : cases) {
        FillAll(dst, kClear);
        dst.DrawAlphaBitmap(c.dst, src, c.origin, 255, TRUE);
        const Px got = Get(dst, c.x, c.y);
        // Untouched is told by alpha, not by blue: source pixel (0, 0) carries blue 0 but alpha
        // 255, so its arrival still differs from a clear pixel.
        if (c.expect < 0)
            EXPECT_EQ(got.a, 0) << c.x << "," << c.y;
        else
            EXPECT_EQ(got, (Px{c.expect, 0, 0, 255})) << c.x << "," << c.y;
    }
}

// Both bitmaps must be 32 bits deep. The 8-bit one is tried as source and as destination, since
// reading or writing four bytes per pixel would run past its rows.
TEST(LxBitmapAlpha, WrongDepthOrMissingBitmapDoesNothing) {
    Bitmap dst(2, 2), grey(2, 2, 8);
    CLxBitmap none;
    FillAll(dst, kWhite);
    dst.DrawAlphaBitmap(RECT{0, 0, 2, 2}, grey, POINT{0, 0}, 255, TRUE);
    dst.DrawAlphaBitmap(RECT{0, 0, 2, 2}, none, POINT{0, 0}, 255, TRUE);
    dst.FillAlphaBitmap(RECT{0, 0, 2, 2}, grey, POINT{0, 0}, 255, TRUE);
    grey.DrawAlphaBitmap(RECT{0, 0, 2, 2}, dst, POINT{0, 0}, 255, TRUE);
    grey.DrawSolidRect(RECT{0, 0, 2, 2}, RGB(1, 1, 1), 255, TRUE);
    EXPECT_EQ(Get(dst, 1, 1), kWhite);
    EXPECT_EQ(grey.GetRow(0)[0], 0);
}

// ---- merger -------------------------------------------------------------------------------------

TEST(BmpMerger, SetBgColorBounds) {
    struct Case {
        COLORREF color;
        UINT tol;
        int lo[3], hi[3];
    } cases[] = {
        {0x000A0A0A, 20, {0, 0, 0}, {30, 30, 30}},
        {RGB(250, 5, 128), 10, {240, 0, 118}, {255, 15, 138}},
        {RGB(1, 2, 3), 0, {1, 2, 3}, {1, 2, 3}},
        {RGB(100, 100, 100), 0xFFFFFFF0u, {0, 0, 0}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        CBmpMerger m;
        // The tolerance is unsigned, so 0xFFFFFFF0 has to act as a huge one and open the full
        // range. Taken as a signed -16, it would put the lower bound above the upper.
        m.SetBgColor(c.color, c.tol);
        EXPECT_TRUE(m.IsKeyEnabled());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m.GetKeyLower(i), c.lo[i]) << std::hex << c.color << " ch " << i;
            EXPECT_EQ(m.GetKeyUpper(i), c.hi[i]) << std::hex << c.color << " ch " << i;
        }
        m.SetBgColor(0xFFFFFFFF, 3);  // only disables: bounds stay
        EXPECT_FALSE(m.IsKeyEnabled());
        EXPECT_EQ(m.GetKeyLower(0), c.lo[0]);
        EXPECT_EQ(m.GetKeyUpper(2), c.hi[2]);
    }
}

// The colour result is the same for SolidDst and AlphaDst; they differ in whether the
// destination's alpha is kept or merged. The last case depends on cutting colour to alpha: 255 at
// alpha 1 counts as 1, and 1 + 255 * 254 / 255 is exactly 255, so the byte cannot wrap.
TEST(BmpMerger, ComposesPremultipliedSpans) {
    struct Case {
        BoardContentsInterface::ScanlineProc proc;
        Px p, before, after;
    } cases[] = {
        {&CBmpMerger::SolidDst, Px{0, 0, 128, 128}, kWhite, Px{127, 127, 255, 255}},
        {&CBmpMerger::AlphaDst, Px{0, 0, 128, 128}, kClear, Px{0, 0, 128, 128}},
        {&CBmpMerger::AlphaDst, Px{0, 0, 128, 128}, kWhite, Px{127, 127, 255, 255}},
        {&CBmpMerger::SolidDst, Px{0, 0, 128, 128}, Px{0, 0, 0, 7}, Px{0, 0, 128, 7}},  // alpha stays
        {&CBmpMerger::SolidDst, Px{90, 90, 90, 0}, Px{5, 6, 7, 8}, Px{5, 6, 7, 8}},     // skipped
        {&CBmpMerger::AlphaDst, Px{90, 90, 90, 0}, Px{5, 6, 7, 8}, Px{5, 6, 7, 8}},
        {&CBmpMerger::AlphaDst, Px{20, 20, 20, 51}, Px{100, 100, 100, 100},
         Px{100, 100, 100, 131}},  // 20 + 100 * 204 / 255 = 100; 255 - 155 * 204 / 255 = 131
        {&CBmpMerger::SolidDst, Px{255, 255, 255, 1}, kWhite, Px{255, 255, 255, 255}},  // saturates
    };
    for (const Case& c : cases) {
        Bitmap dst(3, 2);
        FillAll(dst, c.before);
        CBmpMerger m;
        m.InitDst(&dst);
        tagARGB32_UNION span[2] = {Pix(c.p), Pix(c.p)};
        // Two pixels starting at x = 1 fill columns 1 and 2 of row 0. Column 0 and the row below
        // are checked for spill.
        c.proc(span, 2, 1, 0, &m);
        EXPECT_EQ(Get(dst, 1, 0), c.after) << c.p << " over " << c.before;
        EXPECT_EQ(Get(dst, 2, 0), c.after);
        EXPECT_EQ(Get(dst, 0, 0), c.before);
        EXPECT_EQ(Get(dst, 1, 1), c.before);
    }
}

// A span that starts left of the bitmap must lose its first pixels, not slide to the right: with x
// = -2, column 0 receives span pixel 2, whose blue is 3. That is the x - c.x + 1 checked in the
// loop.
TEST(BmpMerger, SpansAreCutToTheBitmaps) {
    struct Case {
        int count, x, y;
        std::vector<int> touched;  // columns of row y changed (row 1 when y is out of range)
    } cases[] = {
        {6, 1, 1, {1, 2, 3}},  // cut at the width
        {3, -2, 1, {0}},       // starts left of the bitmap
        {2, 0, 2, {}},         // below the last row
        {2, 0, -1, {}},        // above the first row
        {0, 0, 0, {}},        {-4, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Bitmap dst(4, 2), layer(4, 2);
        CBmpMerger m;
        m.InitDst(&dst);
        m.InitSrc(&layer);
        std::vector<tagARGB32_UNION> span(8);
        for (int i = 0; i < 8; ++i) span[static_cast<size_t>(i)] = Pix(Px{i + 1, 0, 0, 255});
        // This callback writes to both bitmaps in one call, so a single run checks the cut for the
        // layer and for the destination.
        CBmpMerger::AlphaSrcSolidDst(span.data(), c.count, c.x, c.y, &m);
        // A span above or below the bitmap has no row of its own to look at, so row 1 is read
        // instead and has to be unchanged.
        const int row = (c.y >= 0 && c.y < 2) ? c.y : 1;
        for (int x = 0; x < 4; ++x) {
            const bool want = std::find(c.touched.begin(), c.touched.end(), x) != c.touched.end();
            // SolidDst keeps the destination's alpha: the colour shows what arrived
            EXPECT_EQ(Get(dst, x, row).b != 0, want) << "dst col " << x << " x=" << c.x;
            EXPECT_EQ(Get(layer, x, row).a != 0, want) << "layer col " << x;
            if (want) {
                EXPECT_EQ(Get(dst, x, row).b, x - c.x + 1);  // the span's own pixel arrived
                EXPECT_EQ(Get(layer, x, row).b, x - c.x + 1);
            }
        }
        // The same cut when the span goes over pixels kept elsewhere: under[i] lies beneath the
        // span's pixel i, and only the destination's cut columns are written.
        Bitmap onto(4, 2);
        FillAll(onto, kWhite);
        std::vector<tagARGB32_UNION> half(8), under(8);
        for (int i = 0; i < 8; ++i) {
            half[static_cast<size_t>(i)] = Pix(Px{i + 1, 0, 0, 128});
            under[static_cast<size_t>(i)] = Pix(Px{0, 10 * i + 5, 0, 100});
        }
        // Binding again replaces the earlier destination, so the same merger now writes to onto
        // and leaves dst as it is.
        m.InitDst(&onto);
        m.AlphaDstOnto(under.data(), half.data(), c.count, c.x, c.y);
        for (int x = 0; x < 4; ++x) {
            const bool want = std::find(c.touched.begin(), c.touched.end(), x) != c.touched.end();
            // 128 over 100: the colour plus beneath * 127 / 255; alpha 255 - 155 * 127 / 255
            const int i = x - c.x;
            // For i = 0 green is 5 * 127 / 255 = 2 and alpha 255 - 155 * 127 / 255 = 255 - 77 =
            // 178. In columns outside the span i matches no pixel that was drawn; the value is
            // computed there too, but kWhite is what gets compared.
            const Px merged{i + 1, (10 * i + 5) * 127 / 255, 0, 178};
            EXPECT_EQ(Get(onto, x, row), want ? merged : kWhite) << "onto col " << x << " x=" << c.x;
        }
    }
}

// Here the row beneath is the destination's own memory, so each pixel has to be read before it is
// overwritten. Both bitmaps start with equal contents and must end equal byte for byte.
TEST(BmpMerger, AlphaDstOntoItselfIsAlphaDst) {
    Bitmap a(37, 1), b(37, 1);
    std::vector<tagARGB32_UNION> span(37);
    for (int x = 0; x < 37; ++x) {
        Put(a, x, 0, Px{x, 2 * x, 3 * x, 4 * x + 7});
        Put(b, x, 0, Px{x, 2 * x, 3 * x, 4 * x + 7});
        // Every seventh pixel has alpha 0, mostly with colour left in it, and every fifth has no
        // blue or red, so skipped and merged pixels lie side by side within one group of a vector
        // loop.
        span[static_cast<size_t>(x)] = Pix(Px{x % 5 == 0 ? 0 : x, 0, x, x % 7 == 0 ? 0 : 3 * x + 40});
    }
    CBmpMerger ma, mb;
    ma.InitDst(&a);
    mb.InitDst(&b);
    // 33 pixels are four groups of eight and one left over. Columns 0, 1, 35 and 36 lie outside
    // the span, and the comparison of the full row covers them as well.
    CBmpMerger::AlphaDst(span.data() + 2, 33, 2, 0, &ma);
    mb.AlphaDstOnto(reinterpret_cast<const tagARGB32_UNION*>(b.GetRow(0)) + 2, span.data() + 2, 33, 2, 0);
    EXPECT_EQ(std::memcmp(a.GetRow(0), b.GetRow(0), 37 * 4), 0);
}

// The layer gets the span as it is. Alpha 0 is copied like any other value, although SolidDst and
// AlphaDst skip such pixels; otherwise old layer content would stay visible beneath an empty
// pixel. No destination is bound, so AlphaSrc has to work with the layer alone.
TEST(BmpMerger, AlphaSrcCopiesUnchangedIntoTheLayer) {
    Bitmap layer(3, 3);
    FillAll(layer, kWhite);
    CBmpMerger m;
    m.InitSrc(&layer);
    tagARGB32_UNION span[2] = {Pix(Px{1, 2, 3, 0}), Pix(Px{4, 5, 6, 7})};
    CBmpMerger::AlphaSrc(span, 2, 1, 2, &m);
    EXPECT_EQ(Get(layer, 1, 2), (Px{1, 2, 3, 0}));  // copied even with alpha 0
    EXPECT_EQ(Get(layer, 2, 2), (Px{4, 5, 6, 7}));
    EXPECT_EQ(Get(layer, 0, 2), kWhite);
    EXPECT_EQ(Get(layer, 1, 1), kWhite);
}

// An 8-bit bitmap and one that was never created must both count as no binding. The scan at the
// end covers all bytes of the grey bitmap, so a single write through any of the calls would show.
TEST(BmpMerger, UnboundOrWrongDepthBindsNothing) {
    Bitmap grey(8, 8, 8);
    CLxBitmap none;
    CBmpMerger m;
    tagARGB32_UNION span[4] = {Pix(kWhite), Pix(kWhite), Pix(kWhite), Pix(kWhite)};
    CBmpMerger::SolidDst(span, 4, 0, 0, &m);  // nothing bound yet
    m.InitDst(&grey);
    m.InitSrc(&none);
    CBmpMerger::AlphaSrcSolidDst(span, 4, 0, 0, &m);
    CBmpMerger::AlphaDst(span, 4, 0, 0, &m);
    CBmpMerger::AlphaSrc(span, 4, 0, 0, &m);
    m.AlphaDstOnto(span, span, 4, 0, 0);
    for (int i = 0; i < grey.GetStride() * 8; ++i) ASSERT_EQ(grey.GetBits()[i], 0);
}

// The encoder is recognised by its 16 bytes. The other identifier differs in one bit of the last
// byte, so a comparison that stops short of it would take the two for the same.
TEST(EncoderParameters, OnlyJpegGetsAQualityCappedAtOneHundred) {
    const unsigned char jpeg[16] = {0x01, 0xf4, 0x70, 0x55, 0x1a, 0x73, 0xd1, 0x11,
                                    0x8e, 0x1e, 0x00, 0xc0, 0x4f, 0xb6, 0x8a, 0x4f};
    unsigned char png[16];
    std::memcpy(png, jpeg, 16);
    png[15] ^= 1;
    struct Case {
        const unsigned char* encoder;
        DWORD quality;
        bool passed;
        DWORD value;
    } cases[] = {{jpeg, 150, true, 100}, {jpeg, 100, true, 100},        {jpeg, 75, true, 75},
                 {jpeg, 0, true, 0},     {jpeg, 0xFFFFFFFF, true, 100}, {png, 50, false, 0}};
    for (const Case& c : cases) {
        // Starting from 0 shows that a refused encoder leaves the output alone. Quality 0xFFFFFFFF
        // must come out as 100; compared as a signed number it would be -1 and slip under the cap.
        DWORD value = 0;
        EXPECT_EQ(lxboard::bitmap::JpegQualityParameter(c.encoder, jpeg, c.quality, &value), c.passed);
        EXPECT_EQ(value, c.value) << c.quality;
    }
}

// Long rows go through the vector loops (eight or four pixels at a time) and their scalar tails;
// every pixel must match the per-pixel formulas, for well-formed premultiplied pixels and for
// malformed ones (colour above alpha) alike.
namespace {

// The fixed start value makes a failing round repeatable. The low bits of such a generator repeat
// after very few steps, and callers take remainders by 4 and 8, so the lowest eight bits are
// dropped.
struct Rng {
    unsigned state = 12345;
    unsigned Next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

// A quarter of the pixels are empty and about three in sixteen opaque, because plain random alphas
// would rarely reach the kernels' special cases. One pixel in eight ignores the limit of colour to
// alpha.
Px RandomPixel(Rng& rng) {
    const int a = static_cast<int>(rng.Next() % 4 == 0 ? 0 : rng.Next() % 4 == 0 ? 255 : rng.Next() & 255);
    const bool wellFormed = rng.Next() % 8 != 0;
    auto ch = [&]() {
        return static_cast<int>(wellFormed ? (a ? rng.Next() % (a + 1) : 0) : rng.Next() & 255);
    };
    const int b = ch(), g = ch(), r = ch();
    return Px{b, g, r, a};
}

// Each product is divided on its own, and a kernel that adds first gives other bytes. With source
// blue 100, alpha 128, opacity 128 and destination 200, the gate is 255 - 64 = 191 and the result
// 50 + 149 = 199; dividing the sum once would give 51000 / 255 = 200.
Px ReferenceBlend(Px s, Px d, int a, bool alphaDst) {
    if (s.a == 0) return d;
    const int gate = 255 - s.a * a / 255;
    auto ch = [&](int sc, int dc) { return std::min(sc, s.a) * a / 255 + dc * gate / 255; };
    return Px{ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), alphaDst ? 255 - (255 - d.a) * gate / 255 : d.a};
}

// Gives the same as ReferenceBlend at opacity 255, where the scaling drops out. The first term is
// at most the source alpha and the second at most 255 minus it, so the sum fits a byte.
Px ReferenceMerge(Px p, Px d, bool alphaDst) {
    if (p.a == 0) return d;
    auto ch = [&](int pc, int dc) { return std::min(pc, p.a) + dc * (255 - p.a) / 255; };
    return Px{ch(p.b, d.b), ch(p.g, d.g), ch(p.r, d.r),
              alphaDst ? 255 - (255 - d.a) * (255 - p.a) / 255 : d.a};
}

}  // namespace

// 43 pixels make five groups of eight and a tail of three, and the random start column changes
// both the offset and the tail length.
TEST(PixelRows, VectorRowsMatchThePixelFormulas) {
    Rng rng;
    const int width = 43;
    Bitmap dst(width, 1), src(width, 1), layer(width, 1);
    std::vector<Px> s(width), d(width);
    for (int round = 0; round < 40; ++round) {
        for (int x = 0; x < width; ++x) {
            s[static_cast<size_t>(x)] = RandomPixel(rng);
            d[static_cast<size_t>(x)] = RandomPixel(rng);
            Put(src, x, 0, s[static_cast<size_t>(x)]);
        }
        const int from = static_cast<int>(rng.Next() % 5);
        // Opacity and alphaDst matter to DrawAlphaBitmap alone, which runs in every fourth round.
        // As 4 and 7 share no factor, its ten rounds still meet all seven opacities.
        const int alpha = std::vector<int>{0, 1, 127, 128, 200, 254, 255}[static_cast<size_t>(round % 7)];
        const bool alphaDst = (round / 7) % 2 == 0;
        const int kind = round % 4;  // 0 DrawAlphaBitmap, 1 SolidDst, 2 AlphaDst, 3 AlphaSrcSolidDst
        // The destination is written anew each round because the previous round drew on it; the
        // expected value is computed from d, not from the bitmap.
        for (int x = 0; x < width; ++x) Put(dst, x, 0, d[static_cast<size_t>(x)]);
        if (kind == 0) {
            dst.DrawAlphaBitmap(RECT{from, 0, width, 1}, src, POINT{from, 0}, static_cast<BYTE>(alpha),
                                alphaDst);
        } else {
            CBmpMerger m;
            m.InitDst(&dst);
            m.InitSrc(&layer);
            // The span starts at the same column it is drawn to, so source column x meets
            // destination column x, just as the matching origin does for DrawAlphaBitmap.
            auto* row = reinterpret_cast<tagARGB32_UNION*>(src.GetRow(0)) + from;
            if (kind == 1) CBmpMerger::SolidDst(row, width - from, from, 0, &m);
            if (kind == 2) CBmpMerger::AlphaDst(row, width - from, from, 0, &m);
            if (kind == 3) CBmpMerger::AlphaSrcSolidDst(row, width - from, from, 0, &m);
        }
        for (int x = 0; x < width; ++x) {
            const Px sp = s[static_cast<size_t>(x)], dp = d[static_cast<size_t>(x)];
            // Columns left of the start keep the old pixel, so a kernel that reaches back before
            // its first pixel fails here.
            Px want = dp;
            if (x >= from) {
                want = kind == 0   ? ReferenceBlend(sp, dp, alpha, alphaDst)
                       : kind == 2 ? ReferenceMerge(sp, dp, true)
                                   : ReferenceMerge(sp, dp, false);
            }
            ASSERT_EQ(Get(dst, x, 0), want)
                << "kind " << kind << " a=" << alpha << " x=" << x << " src " << sp;
            // The layer must hold the source pixel unaltered, even where its colour exceeds its
            // alpha: the cut to alpha belongs to the merge, not to the copy.
            if (kind == 3 && x >= from) {
                ASSERT_EQ(Get(layer, x, 0), sp) << "layer x=" << x;
            }
        }
    }
}
