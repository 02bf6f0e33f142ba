// The palette's cell test against GDI itself: for every pixel of the 300 by 300 palette, a cell
// contains the point exactly when the polygon region of its truncated vertices does.

#include <gtest/gtest.h>
#include <lxskin/HexColorPalette.h>
#include <lxw/handles.h>

#include <algorithm>

namespace {

void CompareWithGdi(const lxskin::RectXYWH& layout) {
    CHexColorPalette palette(RGB(240, 240, 240));
    palette.Layout(layout);
    int compared = 0;
    for (int i = 0; i < CHexColorPalette::kCellCount; ++i) {
        const CHexColorCell& cell = palette.GetCell(i);
        POINT points[6];
        for (int k = 0; k < 6; ++k)
            points[k] =
                POINT{static_cast<LONG>(cell.GetVertices()[k].x), static_cast<LONG>(cell.GetVertices()[k].y)};
        lxw::unique_hrgn region(::CreatePolygonRgn(points, 6, ALTERNATE));
        ASSERT_TRUE(region) << i;
        RECT box{};
        ::GetRgnBox(region.get(), &box);
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 300; ++x) {
                const bool mine = cell.Contains(x, y) != FALSE;
                // Outside the region's box GDI answers no without asking.
                const bool inBox = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                const bool gdi = inBox && ::PtInRegion(region.get(), x, y) != FALSE;
                if (inBox) ++compared;
                ASSERT_EQ(mine, gdi) << "cell " << i << " at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(compared, 50000);
}

TEST(PaletteRegion, ContainsEqualsGdiOnEveryPixel) {
    CompareWithGdi(lxskin::RectXYWH{4, 4, 292, 292});  // as the picker draws it
    CompareWithGdi(lxskin::RectXYWH{0, 0, 300, 300});
    CompareWithGdi(lxskin::RectXYWH{3, 7, 290, 251});  // wider than high
}

}  // namespace
