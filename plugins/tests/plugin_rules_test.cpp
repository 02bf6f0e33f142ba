// The plug-ins' rules apart from windows: the snapshot window's placement and start command, the
// overlays' snapping and picks, the encoder by file name, and the spotlight's hole.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <LxBoard/LxBitmap.h>

#include "SnapShotRules.h"
#include "SpotlightMask.h"
#include "SpotlightRules.h"

namespace {

using namespace bcn;

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
::testing::AssertionResult RectIs(const RECT& got, const RECT& want) {
    if (Same(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.left << "," << got.top << ")-(" << got.right << "," << got.bottom << ") instead of ("
           << want.left << "," << want.top << ")-(" << want.right << "," << want.bottom << ")";
}

TEST(SnapShotPlacement, PositionTextsOnAFullHdArea) {
    // A window of 164 x 80 on a 1920 x 1080 area at (0, 0).
    const RECT area{0, 0, 1920, 1080};
    const SIZE window{164, 80};
    const struct {
        const wchar_t* text;
        LONG x, y;
    } cases[] = {
        {L"-50,-10", 0, 0},           // out by less than half: pulled in
        {L"-200,10", 878, 10},        // out by more than half: centred
        {L"1800,1030", 1756, 1000},   // pulled into the bottom-right corner
        {L"1900,1070", 878, 500},     // centred both ways
        {L"1800", 878, 500},          // no comma
        {L",10", 878, 500},           // comma first
        {L"", 878, 500},              // nothing stored
        {L"0x20, 010", 32, 8},        // base 0: hexadecimal and octal
        {L"12px,  7", 12, 7},         // conversion stops at the first foreign character
        {L"abc,def", 0, 0},           // nothing converts: 0
        {L"99999999999,5", 878, 5},   // saturated, then centred
        {L"-99999999999,5", 878, 5},  // saturated, then centred
    };
    for (const auto& c : cases) {
        const POINT at = PlaceWindow(ParsePosition(c.text), window, area);
        EXPECT_EQ(at.x, c.x) << static_cast<const void*>(c.text) << " x";
        EXPECT_EQ(at.y, c.y) << static_cast<const void*>(c.text) << " y";
    }
    // The offset is from the area's top-left: a second monitor to the right.
    const POINT second = PlaceWindow(POINT{10, 20}, window, RECT{1920, -100, 3200, 924});
    EXPECT_EQ(second.x, 1930);
    EXPECT_EQ(second.y, -80);
    EXPECT_EQ(FormatPosition(POINT{-3, 40}), L"-3,40");
    // Stored and read back it places the same.
    const POINT back = ParsePosition(FormatPosition(POINT{123, 456}));
    EXPECT_EQ(back.x, 123);
    EXPECT_EQ(back.y, 456);
}

TEST(SnapShotPlacement, StartCommandIsTheWholeTextLowerCased) {
    EXPECT_EQ(StartCommandFor(L"/SCREEN"), kCmdCaptureScreen);
    EXPECT_EQ(StartCommandFor(L"/Window"), kCmdCaptureWindow);
    EXPECT_EQ(StartCommandFor(L"/region"), kCmdCaptureRegion);
    EXPECT_EQ(StartCommandFor(L"/screen "), 0u);
    EXPECT_EQ(StartCommandFor(L" /screen"), 0u);
    EXPECT_EQ(StartCommandFor(L""), 0u);
    EXPECT_EQ(StartCommandFor(nullptr), 0u);
}

TEST(CaptureOverlay, SnappingToWindowAndMonitorEdges) {
    const std::vector<RECT> monitors{{0, 0, 1920, 1080}};
    const std::vector<RECT> windows{{300, 200, 900, 700}};
    const struct {
        POINT p;
        POINT want;
        const char* what;
    } cases[] = {
        {{319, 450}, {300, 450}, "19 px from a window's left edge snaps to it"},
        {{320, 450}, {320, 450}, "20 px does not"},
        {{880, 450}, {899, 450}, "19 px from the right edge: the window's last column"},
        {{879, 450}, {879, 450}, "20 px from the last column does not"},
        {{600, 205}, {600, 200}, "top edge"},
        {{600, 690}, {600, 699}, "bottom edge: the last row"},
        {{310, 690}, {300, 699}, "a corner snaps both ways"},
        {{600, 450}, {600, 450}, "inside a window, far from its edges: no snap"},
        {{1915, 500}, {1919, 500}, "5 px from the monitor's right edge: its last column"},
        {{5, 1075}, {0, 1079}, "monitor corner"},
        {{305, 5}, {305, 0}, "inside no window: the monitor's top edge"},
        {{2500, 500}, {2500, 500}, "outside every monitor and window"},
    };
    for (const auto& c : cases) {
        const POINT got = SnapPoint(c.p, monitors, windows);
        EXPECT_EQ(got.x, c.want.x) << c.what;
        EXPECT_EQ(got.y, c.want.y) << c.what;
    }
    // A point inside a window near a monitor edge stays: the window's rule replaces the monitor's.
    const POINT inWindow = SnapPoint(POINT{1910, 500}, monitors, std::vector<RECT>{{1000, 0, 2500, 1080}});
    EXPECT_EQ(inWindow.x, 1910);
    EXPECT_EQ(inWindow.y, 500);
}

TEST(CaptureOverlay, EdgeSnappedRegionEndsAtTheWindowEdge) {
    // Dragged from near a window's top-left to near its bottom-right: exactly the window.
    const std::vector<RECT> monitors{{0, 0, 1920, 1080}};
    const std::vector<RECT> windows{{300, 200, 900, 700}};
    const POINT a = SnapPoint(POINT{305, 204}, monitors, windows);
    const POINT b = SnapPoint(POINT{895, 696}, monitors, windows);
    EXPECT_TRUE(RectIs(RegionRect(a, b), RECT{300, 200, 900, 700}));
    // Dragged backwards it is the same.
    EXPECT_TRUE(RectIs(RegionRect(b, a), RECT{300, 200, 900, 700}));
}

TEST(CaptureOverlay, RegionSizeRule) {
    const RECT taken = RegionRect(POINT{100, 100}, POINT{132, 132});
    EXPECT_TRUE(RectIs(taken, RECT{100, 100, 133, 133}));
    EXPECT_TRUE(IsRegionLargeEnough(taken));
    EXPECT_FALSE(IsRegionLargeEnough(RegionRect(POINT{100, 100}, POINT{131, 131})));
    EXPECT_FALSE(IsRegionLargeEnough(RegionRect(POINT{100, 100}, POINT{300, 131})));
    EXPECT_FALSE(IsRegionLargeEnough(RegionRect(POINT{100, 100}, POINT{100, 100})));
}

TEST(CaptureOverlay, MonitorAndWindowPicksOnTwoMonitors) {
    const std::vector<RECT> monitors{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    const std::vector<RECT> windows{{-8, -8, 1928, 1048}, {2000, 100, 2400, 500}};
    EXPECT_TRUE(RectIs(MonitorRectAt(POINT{100, 100}, monitors), monitors[0]));
    EXPECT_TRUE(RectIs(MonitorRectAt(POINT{1920, 5}, monitors), monitors[1]));
    EXPECT_TRUE(RectIs(MonitorRectAt(POINT{2500, 1050}, monitors), RECT{2500, 1050, 2500, 1050}));
    // A maximised window's rectangle reaches past the monitor edges.
    EXPECT_TRUE(RectIs(WindowRectAt(POINT{100, 100}, monitors, windows), windows[0]));
    // Z order: the first window that holds the point.
    EXPECT_TRUE(RectIs(WindowRectAt(POINT{1921, 100}, monitors, windows), windows[0]));
    EXPECT_TRUE(RectIs(WindowRectAt(POINT{2100, 200}, monitors, windows), windows[1]));
    EXPECT_TRUE(RectIs(WindowRectAt(POINT{2100, 700}, monitors, windows), monitors[1]));
    EXPECT_TRUE(RectIs(WindowRectAt(POINT{5000, 5}, monitors, windows), RECT{5000, 5, 5000, 5}));
    EXPECT_TRUE(RectIs(UnionOf(monitors), RECT{0, 0, 3200, 1080}));
    EXPECT_TRUE(RectIs(Intersect(windows[0], UnionOf(monitors)), RECT{0, 0, 1928, 1048}));
    EXPECT_TRUE(RectIs(Intersect(RECT{4000, 0, 4100, 10}, UnionOf(monitors)), RECT{0, 0, 0, 0}));
}

TEST(CaptureOverlay, FaceGoneOnlyWhenEveryTileChanged) {
    // A 40 x 20 face on one monitor, under no other window: three tiles across, two down.
    constexpr int W = 40, H = 20;
    const FacePlace where{RECT{0, 0, W, H}, {RECT{0, 0, 1280, 1024}}, {}};
    std::vector<std::uint32_t> face(W * H, 0xFFF5F5F5u), now(W * H, 0xFF00C800u);
    const PixelView f{face.data(), W, W, H};
    const PixelView n{now.data(), W, W, H};
    EXPECT_TRUE(FaceGoneEverywhere(f, n, where));
    // One tile (the last, partial one) still shows the face: not gone.
    for (int y = 16; y < H; ++y)
        for (int x = 32; x < W; ++x) now[y * W + x] = face[y * W + x];
    EXPECT_FALSE(FaceGoneEverywhere(f, n, where));
    // One pixel of it changed is enough for that tile; alpha alone is not.
    now[19 * W + 39] = 0x00F5F5F5u;
    EXPECT_FALSE(FaceGoneEverywhere(f, n, where));
    now[19 * W + 39] = 0xFFF5F5F4u;
    EXPECT_TRUE(FaceGoneEverywhere(f, n, where));
    EXPECT_TRUE(FaceGoneEverywhere(f, PixelView{now.data(), W, W, H - 1}, where));
}

TEST(CaptureOverlay, FaceWaitsOnlyForPixelsTheWindowShowed) {
    // A 48 x 32 window (tiles of 16: three across, two down). The screen now shows something
    // else in the changed rectangle only (screen coordinates); elsewhere it still matches the
    // face: beyond the monitors both reads are black, under a window above both show that window.
    const RECT monitor{0, 0, 1280, 1024};
    const RECT right{1280, 0, 2560, 720};  // a second monitor, less tall
    const struct {
        const char* what;
        RECT place;
        std::vector<RECT> monitors;
        std::vector<RECT> above;
        std::vector<RECT> changed;
        bool gone;
    } cases[] = {
        {"on the monitor, all changed", {600, 400, 648, 432}, {monitor}, {}, {{600, 400, 648, 432}}, true},
        {"on the monitor, one tile kept", {600, 400, 648, 432}, {monitor}, {}, {{600, 400, 632, 432}}, false},
        // Half off the right edge: the first tile and half the second lie on the monitor.
        {"half off, the part on the monitor changed",
         {1256, 400, 1304, 432},
         {monitor},
         {},
         {{1256, 400, 1280, 432}},
         true},
        {"half off, a tile on the monitor kept",
         {1256, 400, 1304, 432},
         {monitor},
         {},
         {{1256, 400, 1280, 416}},
         false},
        {"half off, a straddling tile changed only beyond the monitor",
         {1256, 400, 1304, 432},
         {monitor},
         {},
         {{1256, 400, 1272, 432}, {1280, 400, 1304, 432}},
         false},
        {"off every monitor: nothing to wait for", {1300, 400, 1348, 432}, {monitor}, {}, {}, true},
        // Across two monitors side by side both halves are waited for; below the shorter one, not.
        {"across two monitors, one half changed",
         {1256, 400, 1304, 432},
         {monitor, right},
         {},
         {{1256, 400, 1280, 432}},
         false},
        {"across two monitors, both changed",
         {1256, 400, 1304, 432},
         {monitor, right},
         {},
         {{1256, 400, 1304, 432}},
         true},
        {"partly below the shorter monitor, what showed changed",
         {1256, 700, 1304, 732},
         {monitor, right},
         {},
         {{1256, 700, 1280, 732}, {1280, 700, 1304, 720}},
         true},
        {"partly below the shorter monitor, a tile's part on it kept",
         {1256, 700, 1304, 732},
         {monitor, right},
         {},
         {{1256, 700, 1304, 716}, {1256, 716, 1288, 732}, {1288, 720, 1304, 732}},
         false},
        // A tool bar above covers the right column of tiles and part of the middle one.
        {"covered from above, the rest changed",
         {600, 400, 648, 432},
         {monitor},
         {{620, 380, 700, 440}},
         {{600, 400, 620, 432}},
         true},
        {"covered from above, a free part kept",
         {600, 400, 648, 432},
         {monitor},
         {{620, 380, 700, 440}},
         {{600, 400, 616, 432}},
         false},
        {"covered from above, only the covered part changed",
         {600, 400, 648, 432},
         {monitor},
         {{620, 380, 700, 440}, {0, 0, 610, 1024}},
         {{620, 400, 648, 432}},
         false},
        {"covered from above on both sides, the free strip changed",
         {600, 400, 648, 432},
         {monitor},
         {{620, 380, 700, 440}, {0, 0, 610, 1024}},
         {{610, 400, 620, 432}},
         true},
        {"wholly covered: nothing to wait for",
         {600, 400, 648, 432},
         {monitor},
         {{590, 390, 660, 440}},
         {},
         true},
        {"half off and half covered",
         {1256, 400, 1304, 432},
         {monitor},
         {{1200, 416, 1280, 500}},
         {{1256, 400, 1280, 416}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = c.place.right - c.place.left, h = c.place.bottom - c.place.top;
        std::vector<std::uint32_t> face(static_cast<size_t>(w * h), 0xFFF5F5F5u), now = face;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const POINT p{c.place.left + x, c.place.top + y};
                for (const RECT& r : c.changed)
                    if (Contains(r, p)) now[y * w + x] = 0xFF00C800u;
            }
        }
        const FacePlace where{c.place, c.monitors, c.above};
        EXPECT_EQ(FaceGoneEverywhere(PixelView{face.data(), w, w, h}, PixelView{now.data(), w, w, h}, where),
                  c.gone);
    }
}

// The face and the screen are bitmaps with their rows stored bottom-up, read through their views:
// the one tile still showing the face is found where it is in the picture, the bottom-right one,
// whose rows are the first in memory. Read in memory order the tiles would hold other rows; a
// stride the wrong way reads past the pixels.
TEST(CaptureOverlay, FaceGoneInBottomUpBitmaps) {
    // A 40 x 20 picture: tiles of rows 0-15 and 16-19, columns 0-15, 16-31 and 32-39.
    constexpr int W = 40, H = 20;
    CLxBitmap face, now;
    ASSERT_TRUE(face.Create(W, H, 32));
    ASSERT_TRUE(now.Create(W, H, 32));
    ASSERT_LT(face.GetRow(1), face.GetRow(0));  // bottom-up
    const auto pixel = [](CLxBitmap& b, int x, int y) -> std::uint32_t& {
        return reinterpret_cast<std::uint32_t*>(b.GetRow(y))[x];
    };
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            pixel(face, x, y) = 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x);
            pixel(now, x, y) = y >= 16 && x >= 32 ? pixel(face, x, y) : 0xFF00C800u;
        }
    }
    const FacePlace where{RECT{0, 0, W, H}, {RECT{0, 0, 1280, 1024}}, {}};
    EXPECT_FALSE(FaceGoneEverywhere(ViewOf(face), ViewOf(face), where));
    EXPECT_FALSE(FaceGoneEverywhere(ViewOf(face), ViewOf(now), where));
    // The picture's last row, the first in memory, changed in that tile: gone everywhere.
    pixel(now, 35, H - 1) = 0xFF00C800u;
    EXPECT_TRUE(FaceGoneEverywhere(ViewOf(face), ViewOf(now), where));
}

TEST(SnapShotSave, EncoderByEnding) {
    const struct {
        const wchar_t* path;
        ImageFormat want;
    } cases[] = {
        {L"C:\\a\\shot.JPEG", ImageFormat::Jpeg},
        {L"shot.jpg", ImageFormat::Jpeg},
        {L"shot.tiff", ImageFormat::Tiff},
        {L"shot.TIF", ImageFormat::Tiff},
        {L"shot.bmp", ImageFormat::Bmp},
        {L"shot.gif", ImageFormat::Gif},
        {L"shot.png", ImageFormat::Png},
        {L"shot.jpe", ImageFormat::None},
        {L"shot", ImageFormat::None},
        {L".png", ImageFormat::None},
        {L"x.png.txt", ImageFormat::None},
        {L"C:\\a.png\\shot", ImageFormat::None},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatForPath(c.path), c.want) << static_cast<const void*>(c.path);
}

TEST(SnapShotSave, FilterStringHasSevenPairs) {
    const std::wstring f = SaveFilterString();
    int zeros = 0;
    for (wchar_t c : f) zeros += c == L'\0';
    EXPECT_EQ(zeros, 15);
    EXPECT_EQ(f.substr(0, 10), std::wstring(L"All Image") + L'\0');
    EXPECT_EQ(f.substr(f.size() - 5), std::wstring(L"*.*") + L'\0' + L'\0');
}

TEST(SpotlightHole, FirstHoleIsCentred) {
    EXPECT_TRUE(RectIs(InitialHole(1920, 1080), RECT{690, 270, 1230, 810}));
    EXPECT_TRUE(RectIs(InitialHole(1080, 1920), RECT{270, 690, 810, 1230}));
    EXPECT_TRUE(RectIs(InitialHole(1280, 1024), RECT{384, 256, 896, 768}));
}

TEST(SpotlightHole, PressesResizeNearTheHoleAndMoveElsewhere) {
    const RECT hole{690, 270, 1230, 810};  // circle of radius 270 around (960, 540)
    const struct {
        HoleShape shape;
        POINT p;
        bool resize;
        Quadrant q;
        const char* what;
    } cases[] = {
        {HoleShape::Circle, {960 + 270 + 10, 540}, true, kBottomRight, "10 px outside the circle resizes"},
        {HoleShape::Circle, {960 + 270 + 20, 540}, false, kTopLeft, "20 px outside moves"},
        {HoleShape::Circle, {960, 540 - 270 - 10}, true, kTopRight, "above the centre, x = cx: top-right"},
        {HoleShape::Circle, {900, 500}, true, kTopLeft, "inside, upper left"},
        {HoleShape::Circle, {1000, 540}, true, kBottomRight, "y = cy counts as below"},
        {HoleShape::Circle, {900, 700}, true, kBottomLeft, "inside, lower left"},
        // The circle's bounding-box corner is inside the grown rectangle, not the grown ellipse.
        {HoleShape::Circle, {700, 280}, false, kTopLeft, "the box's corner outside the circle moves"},
        {HoleShape::Rectangle, {700, 280}, true, kTopLeft, "the rectangle's corner resizes"},
        {HoleShape::Rectangle, {1230 + 14, 810 + 14}, true, kBottomRight, "14 px out of the corner"},
        {HoleShape::Rectangle, {1230 + 15, 540}, false, kTopLeft, "the grown right edge is outside"},
        {HoleShape::Rectangle, {690 - 15, 540}, true, kBottomLeft, "the grown left edge is inside"},
    };
    for (const auto& c : cases) {
        const PressAction a = ClassifyPress(hole, c.shape, c.p);
        EXPECT_EQ(a.resize, c.resize) << c.what;
        if (c.resize) {
            EXPECT_EQ(a.quadrant, c.q) << c.what;
        }
    }
    EXPECT_TRUE(PtInEllipse(hole, POINT{960, 270}));
    EXPECT_FALSE(PtInEllipse(hole, POINT{960, 269}));
    EXPECT_FALSE(PtInEllipse(RECT{5, 5, 5, 50}, POINT{5, 20}));
}

TEST(SpotlightHole, MovesKeepTheCentreInTheWindow) {
    const RECT hole{690, 270, 1230, 810};
    // The pointer went 100 right and 50 up: dx = last - x = -100, dy = 50.
    EXPECT_TRUE(RectIs(MoveHole(hole, -100, 50, 1920, 1080), RECT{790, 220, 1330, 760}));
    // Far to the left: the centre stops on the left edge.
    const RECT left = MoveHole(hole, 5000, 0, 1920, 1080);
    EXPECT_TRUE(RectIs(left, RECT{-270, 270, 270, 810}));
    // Moving back right follows at once (moves are relative to the last pointer position).
    EXPECT_TRUE(RectIs(MoveHole(left, -30, 0, 1920, 1080), RECT{-240, 270, 300, 810}));
    // Far down and right.
    EXPECT_TRUE(RectIs(MoveHole(hole, -5000, -5000, 1920, 1080), RECT{1650, 810, 2190, 1350}));
    // An odd width loses a pixel when the correction applies.
    EXPECT_TRUE(RectIs(MoveHole(RECT{0, 0, 101, 100}, 500, 0, 1920, 1080), RECT{-50, 0, 50, 100}));
    // Up to the top edge.
    EXPECT_TRUE(RectIs(MoveHole(hole, 0, 2000, 1920, 1080), RECT{690, -270, 1230, 270}));
}

TEST(SpotlightHole, ResizingStopsAtTheFloor) {
    const RECT hole{690, 270, 1230, 810};
    // Each quadrant moves its own corner.
    EXPECT_TRUE(RectIs(ResizeHole(hole, kTopLeft, 10, 20), RECT{680, 250, 1230, 810}));
    EXPECT_TRUE(RectIs(ResizeHole(hole, kTopRight, 10, 20), RECT{690, 250, 1220, 810}));
    EXPECT_TRUE(RectIs(ResizeHole(hole, kBottomRight, -10, -20), RECT{690, 270, 1240, 830}));
    EXPECT_TRUE(RectIs(ResizeHole(hole, kBottomLeft, 10, -20), RECT{680, 270, 1230, 830}));
    // Shrinking from the top-left stops at 100 x 100 and never moves the opposite edges.
    RECT r = hole;
    for (int i = 0; i < 10; ++i) r = ResizeHole(r, kTopLeft, -100, -100);
    EXPECT_TRUE(RectIs(r, RECT{1130, 710, 1230, 810}));
    r = hole;
    for (int i = 0; i < 10; ++i) r = ResizeHole(r, kBottomRight, 100, 100);
    EXPECT_TRUE(RectIs(r, RECT{690, 270, 790, 370}));
    // Not limited by the window.
    EXPECT_TRUE(RectIs(ResizeHole(hole, kBottomRight, -5000, 0), RECT{690, 270, 6230, 810}));
}

TEST(SpotlightDragFrame, SpansMatchThePixelRule) {
    // Circles, ellipses and rectangles, inside, across and beyond the window's edges, against the
    // rule applied one pixel at a time. The seed is fixed; a failure names the hole.
    constexpr int W = 320, H = 200;
    constexpr std::uint32_t kRing = 0xFF0000B4u;
    std::vector<std::uint32_t> image(static_cast<size_t>(W) * H);
    std::mt19937 random(25);
    std::uniform_int_distribution<int> place(-150, 350), side(100, 420);
    for (int i = 0; i < 200; ++i) {
        const HoleShape shape = i % 3 == 2 ? HoleShape::Rectangle : HoleShape::Circle;
        const int left = place(random), top = place(random) - 50;
        const int w = side(random), h = i % 3 == 0 ? w : side(random);
        const RECT hole{left, top, left + w, top + h};
        std::fill(image.begin(), image.end(), 0x12345678u);
        // Bottom-up storage, as the layer bitmap keeps its rows.
        const PixelRows rows{image.data() + static_cast<size_t>(W) * (H - 1), -W, W, H};
        DrawDragMask(rows, hole, shape, kRing);
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (rows.Row(y)[x] != DragMaskPixel(x, y, hole, shape, kRing) && wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
        EXPECT_EQ(wrong, 0) << "hole (" << hole.left << "," << hole.top << ")-(" << hole.right << ","
                            << hole.bottom << ") shape " << static_cast<int>(shape) << ", first at ("
                            << firstX << "," << firstY << ")";
    }
}

TEST(SpotlightDragFrame, RingHoleAndDarkOfTheFirstHole) {
    constexpr int W = 1920, H = 1080;
    std::vector<std::uint32_t> image(static_cast<size_t>(W) * H);
    const PixelRows rows{image.data(), W, W, H};
    const RECT hole = InitialHole(W, H);  // circle of radius 270 around (960, 540)
    DrawDragMask(rows, hole, HoleShape::Circle, kOpaqueBlack);
    EXPECT_EQ(rows.Row(540)[960], 0u);
    EXPECT_EQ(rows.Row(540)[960 + 250], 0u);            // 20 inside the outline: clear
    EXPECT_EQ(rows.Row(540)[960 + 260], kOpaqueBlack);  // on the ring
    EXPECT_EQ(rows.Row(0)[0], kOpaqueBlack);
    DrawDragMask(rows, hole, HoleShape::Circle, 0xFF0000B4u);
    EXPECT_EQ(rows.Row(540)[960 + 260], 0xFF0000B4u);
    EXPECT_EQ(rows.Row(540)[960 + 286], kOpaqueBlack);  // beyond the ring
    EXPECT_EQ(rows.Row(540)[960 + 250], 0u);
}

TEST(SpotlightDragFrame, BlendOverClipsAndComposes) {
    std::vector<std::uint32_t> dst(10 * 10, 0xFF000000u), src(4 * 4, 0u);
    src[0] = 0xFF0000FFu;   // opaque blue
    src[5] = 0x80000080u;   // half-transparent blue, premultiplied
    src[15] = 0xFFFFFFFFu;  // opaque white at the source's last pixel
    const PixelRows d{dst.data(), 10, 10, 10}, s{src.data(), 4, 4, 4};
    BlendOver(d, s, 8, -1);               // hangs out right and above
    EXPECT_EQ(d.Row(0)[9], 0xFF000080u);  // src (1, 1) over black
    EXPECT_EQ(d.Row(0)[8], 0xFF000000u);  // src (0, 1) is clear
    BlendOver(d, s, 2, 3);
    EXPECT_EQ(d.Row(3)[2], 0xFF0000FFu);
    EXPECT_EQ(d.Row(6)[5], 0xFFFFFFFFu);
    EXPECT_EQ(d.Row(4)[3], 0xFF000080u);
}

}  // namespace
