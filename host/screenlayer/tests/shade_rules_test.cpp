// The screen shade's window-free rules: the drag's snap and clamp, the frame's colours and
// rectangles, the close button, the fade, rendering and the composition of ink over the curtain.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ShadeRules.h"

using namespace ScreenLayer;

namespace {

constexpr SIZE kMonitor{1280, 1024};

DWORD Pixel(const CLxBitmap& b, int x, int y) {
    DWORD v;
    std::memcpy(&v, b.GetRow(y) + x * 4, 4);
    return v;
}
void Put(CLxBitmap& b, int x, int y, DWORD v) { std::memcpy(b.GetRow(y) + x * 4, &v, 4); }
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(ShadeDrag, AnchorsSnapAndTheCurtainStaysOnTheMonitor) {
    struct Step {
        POINT offsetAtPress, move, want;
    };
    const Step steps[] = {
        {{0, 0}, {30, 5}, {0, 0}},             // x released and snaps back to 0; y held at its anchor
        {{200, 0}, {3, 40}, {200, 0}},         // y released, snaps to 0; x held at 200
        {{0, 0}, {49, 0}, {0, 0}},             // inside the 50-pixel zone
        {{0, 0}, {50, 0}, {50, 0}},            // leaves it
        {{0, 0}, {300, 10}, {300, 0}},         // a long drag moves the edge by the drag
        {{0, 0}, {-5000, 0}, {65 - 1280, 0}},  // far left: 65 pixels stay
        {{0, 0}, {0, 5000}, {0, 1024 - 65}},   // far down
        {{-100, 0}, {-30, 0}, {-130, 0}},      // x released: its target is 0, -130 is outside: free
    };
    for (const Step& s : steps) {
        ShadeDrag drag;
        drag.Press(POINT{500, 500}, s.offsetAtPress);
        const POINT got = drag.DragTo(POINT{500 + s.move.x, 500 + s.move.y}, kMonitor);
        const POINT want = s.want;
        EXPECT_EQ(got.x, want.x) << s.move.x << "," << s.move.y;
        EXPECT_EQ(got.y, want.y) << s.move.x << "," << s.move.y;
    }
    // Anchors are released by axis: after x went, a later small move along x snaps to 0, not to
    // the press offset; y keeps its anchor until the offset leaves its zone.
    ShadeDrag drag;
    drag.Press(POINT{0, 0}, POINT{200, 100});
    EXPECT_EQ(drag.DragTo(POINT{10, 2}, kMonitor).x, 210);  // x released: 210 is far from 0, it follows
    EXPECT_EQ(drag.anchorX, kShadeAnchorFree);
    EXPECT_EQ(drag.anchorY, 100);
    EXPECT_EQ(drag.DragTo(POINT{10, 2}, kMonitor).y, 100);
    EXPECT_EQ(drag.DragTo(POINT{10, 60}, kMonitor).y, 160);
    EXPECT_EQ(drag.anchorY, kShadeAnchorFree);
}

TEST(ShadeLook, DarkLightFrameAndCloseButton) {
    struct Row {
        BYTE v, dark, light;
    };
    const Row rows[] = {{0, 31, 127},  {6, 31, 127},   {7, 1, 127},    {63, 15, 127},
                        {64, 16, 255}, {248, 62, 255}, {249, 62, 124}, {255, 63, 127}};
    for (const Row& r : rows) {
        EXPECT_EQ(ShadeDark(r.v), r.dark) << int(r.v);
        EXPECT_EQ(ShadeLight(r.v), r.light) << int(r.v);
    }
    EXPECT_EQ(ShadeDarkColour(RGB(0, 100, 255)), RGB(31, 25, 63));
    EXPECT_EQ(ShadeLightColour(RGB(0, 100, 255)), RGB(127, 255, 127));

    const RECT r{100, 50, 1100, 850};
    const RECT b = ShadeCloseButton(r);
    EXPECT_EQ(b.left, 1100 - 49);
    EXPECT_EQ(b.top, 50 + 16);
    EXPECT_EQ(b.right, 1100 - 17);
    EXPECT_EQ(b.bottom, 50 + 48);

    const auto frame = ShadeFrame(r, 15, RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(frame[0].rect.left, 100);
    EXPECT_EQ(frame[0].rect.top, 65);
    EXPECT_EQ(frame[0].rect.right, 115);
    EXPECT_EQ(frame[6].colour, 0u);
    EXPECT_EQ(frame[6].rect.left, 1099);
    EXPECT_EQ(frame[8].colour, RGB(48, 48, 48));
    EXPECT_EQ(frame[11].rect.top, 850 - 16);
    EXPECT_EQ(frame[11].colour, RGB(255, 255, 255));

    const RECT v = ShadeVisibleCurtain(kMonitor, POINT{-200, 300});
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.top, 300);
    EXPECT_EQ(v.right, 1080);
    EXPECT_EQ(v.bottom, 1024);
}

TEST(ShadeFade, FullForThreeSecondsThenFourSteps) {
    BYTE level = 255, rendered = 255;
    bool running = true;
    int renders = 0;
    std::vector<int> shown;
    for (int tick = 1; tick <= 30 && running; ++tick) {
        level = ShadeFadeStep(level, running);
        if (ShadeNeedsRender(false, level, rendered)) {
            rendered = level;
            ++renders;
            shown.push_back(level);
        }
        if (tick <= 14) {
            EXPECT_EQ(renders, 0) << tick;  // 254 ... 241: full strength until 3 s
        }
        if (tick == 15) {
            EXPECT_EQ(shown.back(), 240);
        }
        if (tick == 18) {
            EXPECT_EQ(level, 0);
        }
    }
    EXPECT_FALSE(running);
    EXPECT_EQ(shown, (std::vector<int>{240, 160, 80, 0}));
    EXPECT_TRUE(ShadeNeedsRender(true, 255, 255));
}

TEST(ShadeRender, CurtainFrameButtonAndInkComposition) {
    CLxBitmap shade, frame, ink, button;
    ASSERT_TRUE(shade.Create(400, 300, 32));
    ASSERT_TRUE(frame.Create(400, 300, 32));
    ASSERT_TRUE(ink.Create(400, 300, 32));
    ASSERT_TRUE(button.Create(64, 32, 32));
    button.FillSolidRect(RECT{32, 0, 64, 32}, RGB(255, 0, 0), 255);  // the normal button: red

    RECT closeButton;
    ShadeLook look;
    const RECT r = RenderShadeBitmap(shade, SIZE{400, 300}, POINT{100, 0}, look, button, closeButton);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(closeButton.left, 400 - 49);
    EXPECT_EQ(Pixel(shade, 50, 150), 0u) << "beside the curtain";
    EXPECT_EQ(Pixel(shade, 250, 150) >> 24, 144u) << "the curtain's alpha";
    EXPECT_EQ((Pixel(shade, 400 - 30, 30) >> 16) & 0xFF, 255u) << "the close button";

    look.alpha = 0;
    look.drawing = true;
    RenderShadeBitmap(shade, SIZE{400, 300}, POINT{0, 0}, look, button, closeButton);
    EXPECT_EQ(Pixel(shade, 250, 150) >> 24, 8u) << "alpha 0 is drawn as 8";
    EXPECT_EQ(closeButton.right, 0) << "no button while drawing";
    EXPECT_EQ(Pixel(shade, 5, 150) >> 24, 8u) << "a one-pixel frame";

    // Composition: ink at curtain (10, 10) shows at monitor (110, 10) with the curtain at 100.
    look = ShadeLook{};
    RenderShadeBitmap(shade, SIZE{400, 300}, POINT{100, 0}, look, button, closeButton);
    Put(ink, 10, 20, 0xFF000000u | 0x00FF00u);  // opaque green
    Put(ink, 11, 20, 0x80000080u);              // half-transparent blue (premultiplied)
    Put(ink, 350, 20, 0xFF0000FFu);             // off the monitor with the curtain moved
    ComposeShadeFrame(frame, shade, ink, RECT{0, 0, 400, 300}, POINT{100, 0});
    EXPECT_EQ(Pixel(frame, 110, 20), 0xFF00FF00u);
    const DWORD s = Pixel(shade, 111, 20), f = Pixel(frame, 111, 20);
    const unsigned m = 255 - 0x80;
    EXPECT_EQ(f & 0xFF, (s & 0xFF) * m / 255 + 0x80);
    EXPECT_EQ((f >> 8) & 0xFF, ((s >> 8) & 0xFF) * m / 255);
    EXPECT_EQ(f >> 24, 255 - (255 - (s >> 24)) * m / 255);
    EXPECT_EQ(Pixel(frame, 250, 150), Pixel(shade, 250, 150)) << "no ink: the curtain alone";
    EXPECT_EQ(Pixel(frame, 50, 150), 0u) << "beside the curtain: clear";
}

// The composition against the rule written out plainly, over random premultiplied ink with the
// curtain moved (fixed seed; a failure names the pixel).
TEST(ShadeRender, CompositionMatchesThePlainRule) {
    constexpr int W = 173, H = 61;
    CLxBitmap shade, frame, ink, button;
    ASSERT_TRUE(shade.Create(W, H, 32));
    ASSERT_TRUE(frame.Create(W, H, 32));
    ASSERT_TRUE(ink.Create(W, H, 32));
    button.Create(64, 32, 32);
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (next() % 3 == 0) continue;  // a third of the pixels without ink
            const unsigned a = next() & 0xFF;
            const unsigned b = next() % (a + 1), g = next() % (a + 1), r = next() % (a + 1);
            Put(ink, x, y, (a << 24) | (r << 16) | (g << 8) | b);
        }
    CShadeImage image;
    CLxBitmap fromImage;
    ASSERT_TRUE(fromImage.Create(W, H, 32));
    for (const POINT offset : {POINT{0, 0}, POINT{37, -11}, POINT{-90, 20}}) {
        ShadeLook look;
        look.colour = RGB(200, 90, 30);
        look.alpha = 150;
        look.fade = 160;
        RECT closeButton;
        RenderShadeBitmap(shade, SIZE{W, H}, offset, look, button, closeButton);
        image.Render(SIZE{W, H}, offset, look, button, closeButton);
        const RECT rc{5, 3, W - 7, H - 2};
        ComposeShadeFrame(frame, shade, ink, rc, offset);
        ComposeShadeFrame(fromImage, image, ink, rc, offset);
        const RECT curtain = ShadeVisibleCurtain(SIZE{W, H}, offset);
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) {
                const int ix = x - offset.x, iy = y - offset.y;
                DWORD d = (ix >= 0 && ix < W && iy >= 0 && iy < H) ? Pixel(ink, ix, iy) : 0;
                const DWORD s = Pixel(shade, x, y);
                const bool inArea =
                    x >= curtain.left && x < curtain.right && y >= curtain.top && y < curtain.bottom;
                if (inArea && (s >> 24) != 0) {
                    const unsigned da = d >> 24, m = 255 - da;
                    DWORD out = 0;
                    for (int c = 0; c < 3; ++c) {
                        const unsigned dc = std::min<unsigned>((d >> (8 * c)) & 0xFF, da);
                        out |= static_cast<DWORD>(((s >> (8 * c)) & 0xFF) * m / 255 + dc) << (8 * c);
                    }
                    out |= static_cast<DWORD>(255 - (255 - (s >> 24)) * m / 255) << 24;
                    d = out;
                }
                ASSERT_EQ(Pixel(frame, x, y), d)
                    << "pixel " << x << "," << y << " offset " << offset.x << "," << offset.y;
                ASSERT_EQ(Pixel(fromImage, x, y), d) << "from the kept rows: pixel " << x << "," << y
                                                     << " offset " << offset.x << "," << offset.y;
            }
    }
}

// The kept rows of the curtain against the whole shade bitmap, row by row inside the curtain, and
// the frames composed from each, byte for byte: monitors whose curtain is kept whole (shorter than
// the top rows, the middle row and the bottom rows) and ones whose middle rows are left out, with
// the curtain moved every way, in both modes, fading, pressed. One image serves every case, so
// rows left from an earlier rendering must not show.
TEST(ShadeRender, KeptRowsGiveTheWholeBitmap) {
    CLxBitmap button;
    ASSERT_TRUE(button.Create(64, 32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) Put(button, x, y, 0x80000000u | static_cast<DWORD>(x * 2 + y));
    unsigned seed = 777;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    struct Look {
        bool drawing, pressed;
        BYTE fade, alpha;
    };
    const Look looks[] = {{false, false, 255, 144},
                          {false, true, 160, 0},
                          {true, false, 255, 255},
                          {true, false, 80, 144},
                          {false, false, 0, 200}};
    CShadeImage image;
    for (const SIZE monitor : {SIZE{173, 61}, SIZE{400, 300}, SIZE{320, 66}, SIZE{320, 67}, SIZE{97, 140}}) {
        const int W = monitor.cx, H = monitor.cy;
        CLxBitmap shade, ink, whole, kept, keptSpans;
        ASSERT_TRUE(shade.Create(W, H, 32));
        ASSERT_TRUE(ink.Create(W, H, 32));
        ASSERT_TRUE(whole.Create(W, H, 32));
        ASSERT_TRUE(kept.Create(W, H, 32));
        ASSERT_TRUE(keptSpans.Create(W, H, 32));
        // Ink in short strokes on some rows, none on the others; now and then a pixel with colour
        // but no alpha, which shows as it is outside the curtain.
        auto scribble = [&](const RECT& in) {
            for (LONG y = in.top; y < in.bottom; ++y) {
                for (LONG x = in.left; x < in.right; ++x) Put(ink, x, y, 0);
                if (next() % 3 == 0) continue;
                const LONG from =
                    in.left + static_cast<LONG>(next() % static_cast<unsigned>(in.right - in.left));
                const LONG to = std::min<LONG>(in.right, from + 1 + static_cast<LONG>(next() % 40));
                for (LONG x = from; x < to; ++x) {
                    const unsigned a = next() % 7 == 0 ? 0 : next() & 0xFF;
                    const DWORD c =
                        a ? ((next() % (a + 1)) << 16) | ((next() % (a + 1)) << 8) | (next() % (a + 1))
                          : (next() % 5 == 0 ? 0x123456u : 0u);
                    Put(ink, x, y, (a << 24) | c);
                }
            }
        };
        scribble(RECT{0, 0, W, H});
        CInkRows spans;
        const POINT offsets[] = {{0, 0},           {40, 0},          {0, 1},         {-30, 25},
                                 {W - 65, H - 65}, {65 - W, 65 - H}, {5, -(H - 70)}, {-3, H - 66}};
        for (const POINT offset : offsets)
            for (const Look& l : looks) {
                ShadeLook look;
                look.colour = RGB(next() & 255, next() & 255, next() & 255);
                look.alpha = l.alpha;
                look.drawing = l.drawing;
                look.fade = l.fade;
                look.closePressed = l.pressed;
                RECT wholeButton, keptButton;
                const RECT r = RenderShadeBitmap(shade, monitor, offset, look, button, wholeButton);
                const RECT k = image.Render(monitor, offset, look, button, keptButton);
                const std::string where = "monitor " + std::to_string(W) + "x" + std::to_string(H) +
                                          " offset " + std::to_string(offset.x) + "," +
                                          std::to_string(offset.y) + (l.drawing ? " drawing" : "") +
                                          " fade " + std::to_string(l.fade);
                ASSERT_TRUE(Same(r, k)) << where;
                ASSERT_TRUE(Same(wholeButton, keptButton)) << where;
                for (int y = 0; y < H; ++y) {
                    const BYTE* row = image.Row(y);
                    if (y < r.top || y >= r.bottom) {
                        ASSERT_EQ(row, nullptr) << where << " row " << y;
                        continue;
                    }
                    ASSERT_NE(row, nullptr) << where << " row " << y;
                    ASSERT_EQ(std::memcmp(row + r.left * 4, shade.GetRow(y) + r.left * 4,
                                          static_cast<std::size_t>(r.right - r.left) * 4),
                              0)
                        << where << " row " << y;
                }
                const RECT rc{static_cast<LONG>(next() % 20) - 5, static_cast<LONG>(next() % 20) - 5,
                              W - static_cast<LONG>(next() % 20), H + 3 - static_cast<LONG>(next() % 10)};
                ComposeShadeFrame(whole, shade, ink, rc, offset);
                ComposeShadeFrame(kept, image, ink, rc, offset);
                ComposeShadeFrame(keptSpans, image, ink, rc, offset, &spans);
                for (int y = 0; y < H; ++y) {
                    ASSERT_EQ(std::memcmp(whole.GetRow(y), kept.GetRow(y), static_cast<std::size_t>(W) * 4),
                              0)
                        << where << " frame row " << y;
                    ASSERT_EQ(
                        std::memcmp(whole.GetRow(y), keptSpans.GetRow(y), static_cast<std::size_t>(W) * 4), 0)
                        << where << " frame row " << y << " with the inked spans kept";
                }
                // The ink changes in a band of rows; the spans are told.
                const LONG top = static_cast<LONG>(next() % static_cast<unsigned>(H));
                const LONG bottom = std::min<LONG>(H, top + 1 + static_cast<LONG>(next() % 12));
                scribble(RECT{0, top, W, bottom});
                spans.Changed(top, bottom);
            }
    }
}
