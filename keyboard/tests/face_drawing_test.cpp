// The keyboard face drawn into its buffers: sizes and records, key bodies, legends, lamps, title
// bar details, the mini face, the single-key repaint and the composition into the window.

#include <gtest/gtest.h>

#include <lxdraw/DrawingHelpers.h>
#include <lxw/handles.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "VKeyWnd2.h"
#include "tastiq.h"

using namespace tastiq;

namespace {

CGdiplusSession g_gdiplus;

struct Pixel {
    int r, g, b, a;
};

// Reaches the face's state and buffers as the window's other half does.
class FaceProbe : public CVKeyWnd2 {
protected:
    // The bare face: no settings, placement, timers, hook library or device.
    int OnCreate(CREATESTRUCTW* cs) override { return lxw::CLxWnd::OnCreate(cs); }
    void OnDestroy() override { lxw::CLxWnd::OnDestroy(); }

public:
    using CVKeyWnd2::m_cachedAlpha;
    using CVKeyWnd2::m_drawBuffer;
    using CVKeyWnd2::m_extentShown;
    using CVKeyWnd2::m_fadePercent;
    using CVKeyWnd2::m_fadeState;
    using CVKeyWnd2::m_keyboardIcon;
    using CVKeyWnd2::m_keyIds;
    using CVKeyWnd2::m_keyRects;
    using CVKeyWnd2::m_keys;
    using CVKeyWnd2::m_miniMode;
    using CVKeyWnd2::m_pinned;
    using CVKeyWnd2::m_position;
    using CVKeyWnd2::m_showBuffer;
    using CVKeyWnd2::m_sliderTrack;
    using CVKeyWnd2::m_zoom;

    Pixel At(int x, int y) const {
        const BYTE* p = m_showBuffer.GetRow(y) + 4 * x;
        return {p[2], p[1], p[0], p[3]};
    }
    Gdiplus::RectF KeyRect(int column, int row) const {
        for (std::size_t i = 0; i < m_keyIds.size(); ++i) {
            if (m_keyIds[i] == MakeKeyId(static_cast<std::int16_t>(column), static_cast<std::int16_t>(row))) {
                return m_keyRects[i];
            }
        }
        ADD_FAILURE() << "no key " << column << "," << row;
        return {};
    }
    // Bounding box of the pixels inside r that pass the test; empty when none does.
    template <typename Test>
    RECT Find(const Gdiplus::RectF& r, Test test) const {
        RECT box = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int y = static_cast<int>(r.Y); y < static_cast<int>(r.GetBottom()); ++y) {
            for (int x = static_cast<int>(r.X); x < static_cast<int>(r.GetRight()); ++x) {
                if (!test(At(x, y))) continue;
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        }
        return box;
    }
};

bool Empty(const RECT& r) { return r.right <= r.left; }

void ExpectGrey(const Pixel& p, int level, int tolerance, const char* what) {
    EXPECT_NEAR(p.r, level, tolerance) << what;
    EXPECT_NEAR(p.g, level, tolerance) << what;
    EXPECT_NEAR(p.b, level, tolerance) << what;
    EXPECT_EQ(p.a, 255) << what;
}

Gdiplus::RectF Shrink(const Gdiplus::RectF& r, float d) {
    return Gdiplus::RectF(r.X + d, r.Y + d, r.Width - 2 * d, r.Height - 2 * d);
}

}  // namespace

TEST(KeyboardFace, SizesAndTheRecordedKeys) {
    FaceProbe face;
    face.Relayout(TRUE, TRUE);
    ASSERT_TRUE(face.m_showBuffer.IsCreated());
    EXPECT_EQ(face.m_showBuffer.GetWidth(), 692);
    EXPECT_EQ(face.m_showBuffer.GetHeight(), 258);
    ASSERT_EQ(face.m_keyIds.size(), 68u);
    const Gdiplus::RectF esc = face.m_keyRects[0];
    EXPECT_FLOAT_EQ(esc.X, 12);
    EXPECT_FLOAT_EQ(esc.Width, 59);
    EXPECT_NEAR(esc.Height, 35.6f, 1e-4);
    EXPECT_EQ(face.m_keyIds.back(), MakeKeyId(11, 4));
    EXPECT_NEAR(face.m_sliderTrack.X, 256, 1e-4);
    // The frame: face colour inside, its white outline at the edge, nothing outside.
    ExpectGrey(face.At(5, 150), 200, 2, "face");
    ExpectGrey(face.At(1, 150), 255, 2, "outline");
    EXPECT_EQ(face.At(0, 150).a, 0);

    face.m_zoom = 1.5f;
    face.m_extentShown = TRUE;
    face.Relayout(TRUE, TRUE);
    EXPECT_EQ(face.m_showBuffer.GetWidth(), 1263);
    EXPECT_EQ(face.m_showBuffer.GetHeight(), 387);
    ASSERT_EQ(face.m_keyIds.size(), 78u);
    EXPECT_EQ(face.m_keyIds[68], 0x40004000u);
    EXPECT_FLOAT_EQ(face.m_keyRects[68].X, 1038 + 2);

    // The buffers are the keyboard's own copy of the bitmap class: no core library is loaded.
    EXPECT_EQ(::GetModuleHandleW(L"LxBoard.dll"), nullptr);

    // The mini face keeps the full face's records.
    face.m_miniMode = TRUE;
    face.Relayout(TRUE, TRUE);
    EXPECT_EQ(face.m_showBuffer.GetWidth(), 60);
    EXPECT_EQ(face.m_keyIds.size(), 78u);
}

// Wine has no "Wingdings 3" and draws its glyphs as plain letters, so the legends are checked by
// what they ask of GDI+: every legend of every key once, glyph markers as their character of the
// glyph table in "Wingdings 3", the rest (Hangul too) in Arial, the second layer smaller.
TEST(KeyboardFace, LegendsAskForTheirFamilyAndCharacter) {
    FaceProbe face;
    std::vector<CVKeyWnd2::LegendRequest> asked;
    face.SetLegendWatcher([&](const CVKeyWnd2::LegendRequest& r) { asked.push_back(r); });
    face.m_extentShown = TRUE;
    face.Relayout(TRUE, TRUE);
    ASSERT_EQ(face.m_keyIds.size(), 78u);
    const auto upper = [](std::wstring t) {
        for (wchar_t& c : t) c = static_cast<wchar_t>(std::towupper(c));
        return t;
    };
    std::size_t expected = 0;
    int glyphs = 0;
    for (const DWORD id : face.m_keyIds) {
        const auto column = static_cast<std::int16_t>(id & 0xFFFF);
        const auto row = static_cast<std::int16_t>(id >> 16);
        std::vector<CVKeyWnd2::LegendRequest> mine;
        for (const auto& r : asked)
            if (r.key == id) mine.push_back(r);
        std::size_t at = 0;
        for (int layer = 0; layer < (IsExtentKey(column) ? 2 : kLayers); ++layer) {
            const std::wstring_view legend = Legend(layer, column, row);
            if (legend.empty() || IsPictureLegend(legend)) continue;
            SCOPED_TRACE("key " + std::to_string(column) + "," + std::to_string(row) + " layer " +
                         std::to_string(layer));
            ASSERT_LT(at, mine.size());
            const CVKeyWnd2::LegendRequest& r = mine[at++];
            const int glyph = GlyphIndexOf(legend);
            if (glyph >= 0 && layer < 2) {
                ++glyphs;
                EXPECT_EQ(r.family, L"Wingdings 3");
                EXPECT_EQ(r.text, std::wstring(1, GlyphChar(glyph)));
            } else {
                EXPECT_EQ(r.family, L"Arial");
                EXPECT_EQ(upper(r.text), upper(std::wstring(legend)));
            }
            if (layer == 1) {
                EXPECT_NEAR(r.size, 0.7f * 12, 0.01f);  // the second legend in the small font
            }
        }
        EXPECT_EQ(at, mine.size()) << "key " << column << "," << row << " asked for more";
        expected += at;
    }
    EXPECT_EQ(asked.size(), expected);
    EXPECT_EQ(glyphs, 9);  // four main legends (the arrows), five second ones
}

TEST(KeyboardFace, KeyBodyGradientAndPressedLegend) {
    FaceProbe face;
    face.Relayout(TRUE, TRUE);
    // Esc: light at the top, dark at the bottom (away from its legend at the top left).
    ExpectGrey(face.At(60, 55), 59, 4, "key top");
    ExpectGrey(face.At(60, 84), 30, 4, "key bottom");

    const Gdiplus::RectF space = Shrink(face.KeyRect(4, 4), 3);
    const auto bright = [](const Pixel& p) { return p.r > 150; };
    const RECT plain = face.Find(space, bright);
    ASSERT_FALSE(Empty(plain));
    EXPECT_TRUE(Empty(face.Find(space, [](const Pixel& p) { return p.b < p.r - 60; })));

    face.m_keys.pressedColumn = 4;
    face.m_keys.pressedRow = 4;
    face.Relayout(FALSE, TRUE);
    const RECT pressed = face.Find(space, bright);
    EXPECT_EQ(pressed.left, plain.left + 1);
    EXPECT_EQ(pressed.top, plain.top + 1);
    EXPECT_EQ(pressed.right, plain.right + 1);
    EXPECT_EQ(pressed.bottom, plain.bottom + 1);
    // The legend is yellowish: the brightest pixel is (255, 255, 80).
    const RECT full = face.Find(space, [](const Pixel& p) { return p.r >= 250 && p.g >= 250 && p.b <= 90; });
    EXPECT_FALSE(Empty(full));
    // A pressed key is dark at the top.
    ExpectGrey(face.At(static_cast<int>(space.GetRight()) - 2, static_cast<int>(space.Y)), 30, 5,
               "pressed top");
}

TEST(KeyboardFace, LampsLitAndUnlit) {
    FaceProbe face;
    face.m_keys.capsLock = true;
    face.m_extentShown = TRUE;
    face.Relayout(TRUE, TRUE);
    const auto lampCentre = [&](int column, int row) {
        const Gdiplus::RectF g = Shrink(face.KeyRect(column, row), 1);
        const float side = g.Height / 4;
        return face.At(static_cast<int>(g.GetRight() - side - 5 + side / 2),
                       static_cast<int>(g.Y + 4 + side / 2));
    };
    const Pixel caps = lampCentre(0, 2);
    EXPECT_GT(caps.r, caps.g + 60);
    EXPECT_NEAR(caps.g, caps.b, 4);
    const Pixel fn = lampCentre(11, 4);
    EXPECT_NEAR(fn.r, 165, 15);
    EXPECT_NEAR(fn.r, fn.g, 3);
    const Pixel scroll = lampCentre(1 | kExtentFlag, 3 | kExtentFlag);
    EXPECT_NEAR(scroll.r, scroll.g, 3);
    face.m_keys.scrollLock = true;
    face.Relayout(FALSE, TRUE);
    const Pixel lit = lampCentre(1 | kExtentFlag, 3 | kExtentFlag);
    EXPECT_GT(lit.r, lit.g + 60);
}

TEST(KeyboardFace, SpareKeysKeepTheirGreyText) {
    FaceProbe face;
    face.m_extentShown = TRUE;
    face.m_keys.capsLock = true;
    face.m_keys.shiftLatch = true;
    face.m_keys.pressedColumn = 0 | kExtentFlag;
    face.m_keys.pressedRow = 4 | kExtentFlag;
    face.Relayout(TRUE, TRUE);
    for (int column : {0, 1}) {
        const Gdiplus::RectF text = Shrink(face.KeyRect(column | kExtentFlag, 4 | kExtentFlag), 4);
        EXPECT_FALSE(Empty(face.Find(text, [](const Pixel& p) {
            return p.r >= 97 && p.r <= 103 && p.r == p.g && p.g == p.b;
        }))) << column;
        EXPECT_TRUE(Empty(face.Find(text, [](const Pixel& p) { return p.r > 110; }))) << column;
    }
}

TEST(KeyboardFace, TitleSeparatorsAndThePinnedPin) {
    FaceProbe face;
    face.Relayout(TRUE, TRUE);
    ExpectGrey(face.At(100, 45), 243, 6, "light separator");
    ExpectGrey(face.At(100, 46), 82, 6, "dark separator");
    // The pin button (552, 10, 30, 30) shows pressed while pinned: dark at the top.
    ExpectGrey(face.At(575, 15), 30, 6, "pinned top");
    ExpectGrey(face.At(575, 35), 59, 6, "pinned bottom");
    face.m_pinned = FALSE;
    face.Relayout(FALSE, TRUE);
    ExpectGrey(face.At(575, 15), 59, 6, "unpinned top");
    ExpectGrey(face.At(575, 35), 30, 6, "unpinned bottom");
}

TEST(KeyboardFace, MiniFaceWithAndWithoutTheIcon) {
    FaceProbe face;
    face.m_miniMode = TRUE;
    face.Relayout(TRUE, TRUE);
    const auto dark = [](const Pixel& p) { return p.a == 255 && p.r < 120; };
    const RECT text = face.Find(Gdiplus::RectF(1, 1, 58, 58), dark);
    ASSERT_FALSE(Empty(text));
    EXPECT_LT(text.top, 8);
    ExpectGrey(face.At(30, 50), 200, 2, "mini face");

    face.m_keyboardIcon = LoadImageFromResource(::GetModuleHandleW(nullptr), L"PNG", IDP_KEYBOARD);
    ASSERT_TRUE(face.m_keyboardIcon);
    face.Relayout(FALSE, TRUE);
    const RECT below = face.Find(Gdiplus::RectF(1, 40, 58, 19), dark);
    ASSERT_FALSE(Empty(below));
    EXPECT_GE(below.top, 40);
}

TEST(KeyboardFace, RedrawKeyRepaintsOnlyRecordedKeys) {
    FaceProbe face;
    face.Relayout(TRUE, TRUE);
    const std::size_t bytes = static_cast<std::size_t>(face.m_drawBuffer.GetStride()) * 258;
    const std::vector<BYTE> before(face.m_drawBuffer.GetBits(), face.m_drawBuffer.GetBits() + bytes);
    face.RedrawKey(3, kFunctionRow, TRUE);  // the F-row is not shown
    face.RedrawKey(0 | kExtentFlag, 0 | kExtentFlag, TRUE);
    EXPECT_EQ(std::memcmp(before.data(), face.m_drawBuffer.GetBits(), bytes), 0);
    face.RedrawKey(4, 4, TRUE);
    EXPECT_NE(std::memcmp(before.data(), face.m_drawBuffer.GetBits(), bytes), 0);
    // Only the space key changed.
    const Gdiplus::RectF space = face.KeyRect(4, 4);
    for (int y = 0; y < 258; ++y) {
        if (y >= space.Y - 1 && y <= space.GetBottom() + 1) continue;
        ASSERT_EQ(std::memcmp(before.data() + (257 - y) * face.m_drawBuffer.GetStride(),
                              face.m_drawBuffer.GetRow(y), face.m_drawBuffer.GetStride()),
                  0)
            << y;
    }
}

// Painting the window, which is one pixel wider and taller than the face: the face, and a black
// outline round the whole client area, its right column and bottom row included. The keyboard's
// own window, away from the desktop's corner, paints itself; its pixels are read back from it.
TEST(KeyboardFace, PaintingOutlinesTheWindowInBlack) {
    ASSERT_TRUE(lxw::CLxWnd::RegisterClass(L"TastiqFaceTest"));
    for (const bool mini : {false, true}) {
        SCOPED_TRACE(mini ? "mini face" : "full face");
        FaceProbe face;
        face.m_miniMode = mini ? TRUE : FALSE;
        face.m_position = {40, 300};
        ASSERT_TRUE(face.CreateEx(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                  L"TastiqFaceTest", L"Tastiq", WS_POPUP, RECT{0, 0, 10, 10}, nullptr,
                                  nullptr));
        ::ShowWindow(face, SW_SHOWNOACTIVATE);
        face.Relayout(TRUE, TRUE);
        RECT client = {};
        ASSERT_TRUE(::GetClientRect(face, &client));
        const int w = client.right, h = client.bottom;
        ASSERT_EQ(w, face.m_showBuffer.GetWidth() + 1);
        ASSERT_EQ(h, face.m_showBuffer.GetHeight() + 1);
        {
            // The window's surface as it was before: red everywhere (the class erases nothing).
            const lxw::WindowDC window(face);
            ASSERT_TRUE(window);
            const lxw::unique_hbrush red(::CreateSolidBrush(RGB(255, 0, 0)));
            ASSERT_TRUE(::FillRect(window.get(), &client, red.get()));
        }
        face.Relayout(FALSE, TRUE);  // the window paints itself again, now

        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        lxw::unique_hdc dc(::CreateCompatibleDC(nullptr));
        lxw::unique_hbitmap copy(::CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        ASSERT_TRUE(dc && copy);
        {
            const lxw::SelectGuard selected(dc.get(), copy.get());
            const lxw::WindowDC window(face);
            ASSERT_TRUE(window);
            ASSERT_TRUE(::BitBlt(dc.get(), 0, 0, w, h, window.get(), 0, 0, SRCCOPY));
        }
        face.DestroyWindow();
        ::GdiFlush();
        const auto* px = static_cast<const std::uint32_t*>(bits);
        const auto rgb = [&](int x, int y) { return px[y * w + x] & 0xFFFFFFu; };
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(rgb(x, 0), 0u) << "top, x " << x;
            ASSERT_EQ(rgb(x, h - 1), 0u) << "bottom, x " << x;
        }
        for (int y = 0; y < h; ++y) {
            ASSERT_EQ(rgb(0, y), 0u) << "left, y " << y;
            ASSERT_EQ(rgb(w - 1, y), 0u) << "right, y " << y;
        }
        // Inside the outline the face itself: its white outline, then its colour.
        const auto grey = [&](int x, int y) {
            const std::uint32_t c = rgb(x, y);
            return Pixel{static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 0xFF),
                         static_cast<int>(c & 0xFF), 255};
        };
        ExpectGrey(grey(1, h / 2), 255, 2, "face outline, left");
        ExpectGrey(grey(w - 2, h / 2), 255, 2, "face outline, right");
        ExpectGrey(grey(5, h - 5), 200, 2, "face");
    }
}

TEST(KeyboardWindow, RelayoutPlacesWithoutActivatingAndSetsTheAlphaOnChange) {
    ASSERT_TRUE(lxw::CLxWnd::RegisterClass(L"TastiqFaceTest"));
    HWND other = ::CreateWindowExW(0, L"STATIC", L"typing here", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                   200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ::SetForegroundWindow(other);
    ::SetActiveWindow(other);
    ASSERT_EQ(::GetActiveWindow(), other);

    FaceProbe face;
    ASSERT_TRUE(face.CreateEx(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"TastiqFaceTest", L"Tastiq",
                              WS_POPUP, RECT{0, 0, 10, 10}, nullptr, nullptr));
    ::ShowWindow(face, SW_SHOWNOACTIVATE);
    face.m_position = {40, 300};
    face.Relayout(TRUE, TRUE);
    EXPECT_EQ(::GetActiveWindow(), other);
    RECT r = {};
    ::GetWindowRect(face, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 300);
    EXPECT_EQ(r.right - r.left, 693);
    EXPECT_EQ(r.bottom - r.top, 259);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(face, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(flags & LWA_ALPHA, static_cast<DWORD>(LWA_ALPHA));

    face.m_fadeState = 1;
    face.m_fadePercent = 50;
    face.Relayout(FALSE, FALSE);
    ASSERT_TRUE(::GetLayeredWindowAttributes(face, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 192);
    EXPECT_EQ(face.m_cachedAlpha, 192);

    // A slider press grows the face about its centre and keeps its top.
    face.SetZoomFromSlider(Gdiplus::PointF(face.m_sliderTrack.GetRight(), 25));
    EXPECT_FLOAT_EQ(face.m_zoom, 1.5f);
    ::GetWindowRect(face, &r);
    EXPECT_EQ(r.left, 40 - 173);
    EXPECT_EQ(r.top, 300);
    EXPECT_EQ(r.right - r.left, 1039);
    EXPECT_EQ(::GetActiveWindow(), other);
    face.DestroyWindow();
    ::DestroyWindow(other);
}
