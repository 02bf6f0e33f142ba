/*
 * Checks the overlay's arithmetic with tables of inputs and expected results, without creating a
 * window. The cases cover cutting an overlay into tiles of 512 pixels, finding the tiles a dirty
 * rectangle touches, converting HIMETRIC to pixels, comparing system versions and packing stylus
 * messages. The limits lie in the edge cases: empty, reversed, negative and just one pixel over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "overlay_logic_p.h"

using namespace lxboard::overlay;

namespace {

RECT R(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

TEST(OverlayLogic, TileGridCoversTheOverlay) {
    struct Case {
        RECT overlay;
        int columns, rows;
    };
    // Sizes round up to whole tiles: 1030 pixels need 512 + 512 + 6, so 3 columns, and 513 need 2.
    // The width counts, not the position: -1920 to 0 gives 4. An empty or reversed side gives no
    // tiles at all.
    const Case cases[] = {
        {R(0, 0, 1030, 600), 3, 2}, {R(100, 50, 1130, 650), 3, 2}, {R(0, 0, 512, 512), 1, 1},
        {R(0, 0, 513, 1), 2, 1},    {R(-1920, 0, 0, 1080), 4, 3},  {R(0, 0, 1, 1024), 1, 2},
        {R(0, 0, 0, 600), 0, 0},    {R(0, 0, 800, 0), 0, 0},       {R(10, 10, 5, 20), 0, 0},
    };
    for (const Case& c : cases) {
        TileGrid g = ComputeTileGrid(c.overlay);
        EXPECT_EQ(g.columns, c.columns) << c.overlay.left << "," << c.overlay.right;
        EXPECT_EQ(g.rows, c.rows) << c.overlay.top << "," << c.overlay.bottom;
    }
}

TEST(OverlayLogic, TilesOfTheExampleOverlay) {
    // 1030 x 600: the last column 6 pixels wide, the last row 88 pixels high.
    const RECT overlay = R(100, 50, 1130, 650);
    struct Case {
        int column, row;
        RECT source;
        POINT position;
    };
    // Sources are relative to the overlay, positions are on the screen. Tile (2, 1) starts at
    // 1024, 512 in the source and at 100 + 1024, 50 + 512 on the screen; its source ends at the
    // overlay's edge, 1030 x 600.
    const Case cases[] = {
        {0, 0, R(0, 0, 512, 512), {100, 50}},         {1, 0, R(512, 0, 1024, 512), {612, 50}},
        {2, 0, R(1024, 0, 1030, 512), {1124, 50}},    {0, 1, R(0, 512, 512, 600), {100, 562}},
        {2, 1, R(1024, 512, 1030, 600), {1124, 562}},
    };
    for (const Case& c : cases) {
        RECT s = TileSourceRect(overlay, c.column, c.row);
        EXPECT_EQ(s.left, c.source.left);
        EXPECT_EQ(s.top, c.source.top);
        EXPECT_EQ(s.right, c.source.right);
        EXPECT_EQ(s.bottom, c.source.bottom);
        POINT p = TileScreenPosition(overlay, c.column, c.row);
        EXPECT_EQ(p.x, c.position.x);
        EXPECT_EQ(p.y, c.position.y);
    }
}

// The tiles (row-major indexes of the 3 x 2 grid) that a dirty rectangle repaints.
std::vector<int> Repainted(const RECT& overlay, const RECT& dirty) {
    TileGrid g = ComputeTileGrid(overlay);
    TileRange r = DirtyTiles(g, overlay, dirty);
    std::vector<int> out;
    // An empty range has no usable bounds, while the loops below include both ends.
    if (r.Empty()) return out;
    for (int row = r.firstRow; row <= r.lastRow; ++row)
        for (int col = r.firstColumn; col <= r.lastColumn; ++col) out.push_back(row * g.columns + col);
    return out;
}

TEST(OverlayLogic, DirtyRectanglesPickTheirTiles) {
    const RECT overlay = R(100, 50, 1130, 650);
    struct Case {
        RECT dirty;
        std::vector<int> tiles;
    };
    // Edges are taken relative to the overlay and divided by 512. A right edge of 612 is 512
    // inside and so reaches column 1, while 611 stays in column 0. Rectangles outside are clamped
    // to the nearest tile. The reversed one runs from column 1 to column 0 and gives nothing.
    const Case cases[] = {
        {R(100, 50, 612, 562), {0, 1, 3, 4}},  // (0,0)-(512,512): edges count as inside
        {R(100, 50, 611, 561), {0}},
        {R(100, 50, 1130, 650), {0, 1, 2, 3, 4, 5}},
        {R(-500, 100, -400, 200), {0}},  // wholly left
        {R(700, -200, 800, -100), {1}},  // wholly above
        {R(2000, 620, 2100, 640), {5}},  // wholly right
        {R(150, 900, 160, 950), {3}},    // wholly below
        {R(-5000, -5000, 5000, 5000), {0, 1, 2, 3, 4, 5}},
        {R(700, 300, 700, 300), {1}},  // empty: the tile holding its corner
        {R(1125, 600, 1126, 601), {5}},
        {R(700, 300, 600, 300), {}},  // reversed: nothing
        {R(99, 49, 100, 50), {0}},    // one pixel left-above: rounds down, clamps
    };
    int i = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Repainted(overlay, c.dirty), c.tiles) << "case " << i;
        ++i;
    }
    // An overlay without tiles repaints nothing.
    EXPECT_TRUE(DirtyTiles(ComputeTileGrid(R(0, 0, 0, 0)), R(0, 0, 0, 0), R(0, 0, 10, 10)).Empty());
}

TEST(OverlayLogic, HimetricConvertsToPixels) {
    struct Case {
        long value;
        int dpi;
        int pixels;
    };
    // An inch is 2540 units: 1000 * 96 / 2540 is 37.8 and becomes 38; 13 gives 0.49 and becomes 0.
    // Negative values come out as if half were added and the rest cut off, so -1000 gives -37, not
    // -38. A resolution of 0 counts as 96.
    const Case cases[] = {
        {2540, 96, 96},  {1000, 96, 38},   {1000, 0, 38},    {0, 96, 0},
        {13, 96, 0},     {14, 96, 1},      {2540, 120, 120}, {2540, 144, 144},
        {1000, 144, 57}, {-1000, 96, -37}, {-2540, 96, -95}, {254000, 96, 9600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HimetricToPixels(c.value, c.dpi), c.pixels) << c.value << " @ " << c.dpi;
}

TEST(OverlayLogic, WindowsSevenOrLater) {
    struct Case {
        unsigned major, minor;
        bool ok;
    };
    // The major number decides first: 7.0 passes despite its minor 0, and 5.2 fails despite its
    // minor 2.
    const Case cases[] = {{5, 1, false}, {6, 0, false}, {6, 1, true}, {6, 2, true},
                          {6, 3, true},  {10, 0, true}, {7, 0, true}, {5, 2, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsWindows7OrLater(c.major, c.minor), c.ok) << c.major << "." << c.minor;
}

TEST(OverlayLogic, TileStylusMessageIsPacked) {
    EXPECT_EQ(PackTileStylusWParam(7, kTileStylusDown), 0x00000007u);
    // Just the low 16 bits of the cursor id are kept; the 1 in the high word is the move.
    EXPECT_EQ(PackTileStylusWParam(0x10007, kTileStylusMove), 0x00010007u);
    EXPECT_EQ(PackTileStylusWParam(3, kTileStylusUp), 0x00020003u);
    EXPECT_EQ(PackTileStylusLParam(708, 88), (88 << 16) | 708);
    // Each coordinate takes 16 bits: -37 is 0xFFDB and -2 is 0xFFFE. A receiver must read both
    // halves as signed.
    EXPECT_EQ(PackTileStylusLParam(-37, -2), static_cast<std::intptr_t>(0xFFFEFFDBu));
}

}  // namespace
