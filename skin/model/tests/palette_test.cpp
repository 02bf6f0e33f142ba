// The hexagonal palette's layout, colours and hit tests.

#include <gtest/gtest.h>
#include <lxskin/HexColorPalette.h>
#include <lxskin/PolygonRegion.h>

#include <cmath>

using lxskin::RectXYWH;

namespace {

CHexColorPalette PickerPalette() {
    CHexColorPalette p(RGB(240, 240, 240));
    p.Layout(RectXYWH{4, 4, 292, 292});  // the picker's 300 by 300 frame less 4
    return p;
}

lxskin::PointF Centre(const CHexColorCell& c) {
    float x = 0, y = 0;
    for (auto v : c.GetVertices()) x += v.x, y += v.y;
    return {x / 6, y / 6};
}

TEST(HexColorPalette, PickerSizedLayout) {
    CHexColorPalette p = PickerPalette();
    EXPECT_EQ(p.GetGreyBand(), 29);
    EXPECT_EQ(p.GetHoneycombArea(), (RectXYWH{18, 4, 264, 263}));
    EXPECT_NEAR(p.GetCellSize(), 263.0f / 13.0f + 1.5f, 1e-4f);
    EXPECT_NEAR(p.GetCellSize(), 21.73f, 0.01f);
    EXPECT_FLOAT_EQ(p.GetCentre().x, 150.0f);
    EXPECT_FLOAT_EQ(p.GetCentre().y, 135.5f);
    // The outer ring reaches beyond the square area, but every vertex stays inside R.
    float minX = 1e9f, maxX = -1e9f;
    for (int i = 0; i < CHexColorPalette::kCellCount; ++i) {
        for (auto v : p.GetCell(i).GetVertices()) {
            if (!p.GetCell(i).HasGeometry()) continue;
            minX = std::fmin(minX, v.x);
            maxX = std::fmax(maxX, v.x);
            EXPECT_GE(v.x, 4.0f);
            EXPECT_LE(v.x, 296.0f);
            EXPECT_GE(v.y, 4.0f);
            EXPECT_LE(v.y, 296.0f);
        }
    }
    EXPECT_LT(minX, 18.0f);
    // Rings start at their rightmost cell: cell 1 and cell 7 lie on the centre's row.
    EXPECT_NEAR(Centre(p.GetCell(1)).x, 150.0f + p.GetCellSize(), 1e-3f);
    EXPECT_NEAR(Centre(p.GetCell(7)).x, 150.0f + 2 * p.GetCellSize(), 1e-3f);
    EXPECT_NEAR(Centre(p.GetCell(7)).y, 135.5f, 1e-3f);
    // The second cell of ring 1 lies below-left (clockwise on the screen).
    EXPECT_GT(Centre(p.GetCell(2)).y, 135.5f);
}

TEST(HexColorPalette, CellColours) {
    CHexColorPalette p = PickerPalette();
    EXPECT_EQ(p.GetCell(0).GetColor(), 0xFFFFFFFFu);
    // Ring 1 at hue 0: lightness 6/7 + 0.1, a light red (integer division would give near black).
    EXPECT_EQ(p.GetCell(1).GetColor(), 0xFFFFE9E9u);
    // Ring 6 at hue 0: lightness 1/7 + 0.1.
    EXPECT_EQ(p.GetCell(91).GetColor(), 0xFF7C0000u);
    EXPECT_EQ(p.GetCell(127).GetColor(), 0xFFF0F0F0u);  // button face
    EXPECT_EQ(p.GetCell(128).GetColor(), 0xFFEEEEEEu);
    EXPECT_EQ(p.GetCell(135).GetColor(), 0xFF777777u);
    EXPECT_EQ(p.GetCell(142).GetColor(), 0xFF000000u);
    EXPECT_EQ(p.GetCell(143).GetColor(), 0xFF000000u);
    for (int i = 0; i < CHexColorPalette::kCellCount; ++i)
        EXPECT_EQ(p.GetCell(i).GetColor() >> 24, 0xFFu) << i;
}

TEST(HexColorPalette, HslConversion) {
    struct Case {
        float h, l, s;
        COLORREF rgb;
    };
    const Case cases[] = {
        {0, 0.5f, 1, RGB(255, 0, 0)},        {120, 0.5f, 1, RGB(0, 255, 0)},  {240, 0.5f, 1, RGB(0, 0, 255)},
        {-120, 0.5f, 1, RGB(0, 0, 255)},     {60, 0.5f, 1, RGB(255, 255, 0)}, {0, 0.25f, 0, RGB(63, 63, 63)},
        {180, 0.75f, 1, RGB(128, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CHexColorPalette::HslToRgb(c.h, c.l, c.s), c.rgb) << c.h << " " << c.l;
    EXPECT_FLOAT_EQ(CHexColorPalette::PointAngle(0, 1), 90.0f);  // screen down: clockwise
    EXPECT_FLOAT_EQ(CHexColorPalette::PointAngle(-1, 0), 180.0f);
    EXPECT_EQ(CHexColorPalette::HueToComponent(0.0f, 1.0f, 390.0f), 128);  // 390 - 360 = 30
}

TEST(HexColorPalette, EveryHexagonIsHitAtItsCentre) {
    CHexColorPalette p = PickerPalette();
    for (int i = 0; i < 127; ++i) {
        const auto c = Centre(p.GetCell(i));
        ASSERT_TRUE(p.HitTest(static_cast<int>(c.x), static_cast<int>(c.y))) << i;
        EXPECT_EQ(p.GetMarkedIndex(), i);
    }
    for (int k = 0; k < 15; ++k) {
        const auto c = Centre(p.GetCell(128 + k));
        ASSERT_TRUE(p.PickAt(static_cast<int>(c.x), static_cast<int>(c.y)));
        EXPECT_EQ(p.GetColor(), p.GetCell(128 + k).GetColor());
        EXPECT_EQ(p.GetMarkedIndex(), -1);  // nothing marked until the pointer moves again
    }
}

TEST(HexColorPalette, GapsAndOutsidePoints) {
    CHexColorPalette p = PickerPalette();
    // Between the honeycomb's corner and the grey row there are points on no cell.
    int gapX = -1, gapY = -1;
    for (int y = 4; y < 296 && gapX < 0; ++y)
        for (int x = 4; x < 296; ++x) {
            bool any = false;
            for (int i = 0; i < CHexColorPalette::kCellCount && !any; ++i) any = p.GetCell(i).Contains(x, y);
            if (!any) {
                gapX = x, gapY = y;
                break;
            }
        }
    ASSERT_GE(gapX, 0);
    ASSERT_TRUE(p.HitTest(150, 135));
    EXPECT_FALSE(p.HitTest(gapX, gapY));
    EXPECT_EQ(p.GetMarkedIndex(), 0);  // kept
    EXPECT_TRUE(p.TrackPoint(gapX, gapY));
    EXPECT_FALSE(p.TrackPoint(296, 100));  // right edge is outside
    EXPECT_FALSE(p.TrackPoint(3, 100));
    EXPECT_FALSE(p.PickAt(gapX, gapY));  // the kept mark does not contain the point
    EXPECT_EQ(p.GetColor(), 0xFF000000u);
    EXPECT_TRUE(p.PickAt(150, 135));
    EXPECT_EQ(p.GetColor(), 0xFFFFFFFFu);
}

TEST(HexColorPalette, Preselection) {
    CHexColorPalette p = PickerPalette();
    DWORD black = 0xFF000000;
    p.SelectColor(&black);
    EXPECT_EQ(p.GetMarkedIndex(), 142);  // the last grey comes before cell 143
    DWORD face = 0xFFF0F0F0;
    p.SelectColor(&face);
    EXPECT_EQ(p.GetMarkedIndex(), 127);
    EXPECT_EQ(p.GetColor(), face);
    DWORD translucent = 0x80FFFFFF;
    p.SelectColor(&translucent);
    EXPECT_EQ(p.GetMarkedIndex(), -1);
    EXPECT_EQ(p.GetColor(), face);  // kept
    // Neither the button-face cell nor cell 143 can be picked: they have no area.
    for (int y = 0; y < 300; y += 3)
        for (int x = 0; x < 300; x += 3) {
            EXPECT_FALSE(p.GetCell(127).Contains(x, y));
            EXPECT_FALSE(p.GetCell(143).Contains(x, y));
        }
}

TEST(HexColorPalette, DrawLaysOutOnlyForANewRectangle) {
    CHexColorPalette p(RGB(240, 240, 240));
    EXPECT_EQ(p.GetRect(), (RectXYWH{0, 0, 100, 100}));
    p.PrepareDraw(RectXYWH{10, 20, 292, 292});
    EXPECT_EQ(p.GetRect(), (RectXYWH{10, 20, 292, 292}));
    EXPECT_FLOAT_EQ(p.GetCentre().x, 156.0f);
    EXPECT_TRUE(p.HitTest(156, 151));
    EXPECT_EQ(p.GetMarkedIndex(), 0);
}

TEST(PolygonRegion, RectanglesAndTriangles) {
    // A rectangle given as six points (the grey cells' form) covers left..right-1, top..bottom-1.
    const POINT six[6] = {{10, 20}, {30, 20}, {30, 25}, {10, 25}, {10, 20}, {10, 20}};
    const POINT four[4] = {{10, 20}, {30, 20}, {30, 25}, {10, 25}};
    for (int y = 15; y < 30; ++y)
        for (int x = 5; x < 35; ++x) {
            const bool in = x >= 10 && x < 30 && y >= 20 && y < 25;
            EXPECT_EQ(lxskin::PolygonRegionContains(six, 6, x, y), in) << x << "," << y;
            EXPECT_EQ(lxskin::PolygonRegionContains(four, 4, x, y), in) << x << "," << y;
        }
    // A right triangle: each row y covers x from 0 to below the hypotenuse's Bresenham x.
    const POINT tri[3] = {{0, 0}, {10, 10}, {0, 10}};
    EXPECT_FALSE(lxskin::PolygonRegionContains(tri, 3, 0, 10));
    EXPECT_TRUE(lxskin::PolygonRegionContains(tri, 3, 0, 9));
    EXPECT_TRUE(lxskin::PolygonRegionContains(tri, 3, 8, 9));
    EXPECT_FALSE(lxskin::PolygonRegionContains(tri, 3, 9, 9));
    EXPECT_FALSE(lxskin::PolygonRegionContains(tri, 3, 1, 0));
    EXPECT_FALSE(lxskin::PolygonRegionContains(tri, 2, 1, 5));
}

}  // namespace
