// The engines' drawables, one table per engine: coverage of fixed point lists, the rectangles
// they report, the colours they emit over a target, and bad input.

#include "StrokeTestKit.h"

#include <cmath>
#include <random>

using namespace stroketest;

namespace {

// Its address goes into every drawable made here; at namespace scope it outlives them all.
const EnvironmentInfo kEnv(-1, 0);

// Owns the pointer from CreateDrawable and deletes it at scope end, also when a failed ASSERT
// leaves the test early. Null is accepted, so a test can check d.d before using the arrow.
struct Drawable {
    IDrawable* d;
    explicit Drawable(IDrawable* p) : d(p) {}
    ~Drawable() { delete d; }
    IDrawable* operator->() const { return d; }
};

// The line and tool are locals that end with this call, so a drawable that kept their addresses
// would read dead stack memory. The same goes for the other factories below.
IDrawable* Pen(WORD width, BYTE feather, DWORD color, int w, int h, bool marker = false) {
    LineInfo line(width, color, 0);
    if (marker) {
        MarkerPenToolInfo tool(500, feather);
        return CreateDrawable(SIZE{w, h}, nullptr, nullptr, &kEnv, &tool, &line, nullptr);
    }
    NormalPenToolInfo tool(500, feather);
    return CreateDrawable(SIZE{w, h}, nullptr, nullptr, &kEnv, &tool, &line, nullptr);
}

IDrawable* Eraser(WORD size, int w, int h) {
    EraserToolInfo tool(size);
    return CreateDrawable(SIZE{w, h}, nullptr, nullptr, &kEnv, &tool, nullptr, nullptr);
}

IDrawable* Polygon(BYTE shape, BYTE star, BYTE rotation, WORD width, DWORD line, DWORD fill, int w, int h) {
    LineInfo li(width, line, 0);
    SurfaceInfo surface(fill);
    // The tool takes rotation as its fourth argument, after a third one fixed at 0 here, so the
    // order differs from this function's own parameters.
    RegularPolygonToolInfo tool(shape, star, 0, rotation, 500, 0);
    return CreateDrawable(SIZE{w, h}, nullptr, nullptr, &kEnv, &tool, &li, &surface);
}

IDrawable* Brush(WORD width, BYTE spread, BYTE threshold, BYTE minSpeed, WORD minWidth, BYTE feather, int w,
                 int h) {
    LineInfo line(width, 0xFFFFFFFF, 0);
    WritingBrushToolInfo tool(spread, threshold, minSpeed, minWidth, 500, feather);
    return CreateDrawable(SIZE{w, h}, nullptr, nullptr, &kEnv, &tool, &line, nullptr);
}

// Covered pixels of column x (a horizontal stroke's thickness there).
int Thickness(const Canvas& c, int x) {
    // Any non-zero alpha counts, so the soft edge is included and callers must allow for the
    // feather on both sides of the width.
    int n = 0;
    for (int y = 0; y < c.height; ++y) {
        n += c.A(x, y) != 0;
    }
    return n;
}

}  // namespace

// ---- normal pen and marker ------------------------------------------------------------------

TEST(PenDrawable, DotCoverageAndRectangle) {
    // Both points share one position, so the stroke has no length and must still come out as a
    // round dot.
    Drawable d(Pen(5, 1, 0xFFFFFFFF, 20, 20));
    ASSERT_NE(d.d, nullptr);
    d->AddPoint(Pt(10, 10, MOUSEPT_FIRST));
    d->AddPoint(Pt(10, 10, MOUSEPT_LAST));
    RECT r;
    const Canvas c = RenderAll(d.d, 20, 20, &r);
    // reach = (5 + 1) / 2 + feather 1 = 4
    EXPECT_EQ(r, (RECT{6, 6, 14, 14})) << Str(r);
    // Core of radius 2 fully covered, soft ring out to radius 3.
    EXPECT_EQ(c.Art(RECT{7, 7, 14, 14}),
              ".......\n"
              ".++#++.\n"
              ".+###+.\n"
              ".#####.\n"
              ".+###+.\n"
              ".++#++.\n"
              ".......\n");
    // The covered box is 5 pixels wide while the reported one is 8: the rectangle may be larger
    // than the ink but must contain it.
    EXPECT_EQ(c.Bounds(), (RECT{8, 8, 13, 13}));
}

TEST(PenDrawable, SegmentSoftEdgeIsScaledToFull) {
    Drawable d(Pen(4, 2, 0xFFFFFFFF, 20, 20));
    d->AddPoint(Pt(5, 10, MOUSEPT_FIRST));
    d->AddPoint(Pt(15, 10, MOUSEPT_LAST));
    RECT r;
    const Canvas c = RenderAll(d.d, 20, 20, &r);
    // The reach is (4 + 1) / 2 + feather 2 = 4 in integer division, which gives 5 - 4 = 1 on the
    // left and 15 + 4 = 19 on the right.
    EXPECT_EQ(r, (RECT{1, 6, 19, 14})) << Str(r);
    for (int x = 5; x < 15; ++x) {
        EXPECT_EQ(c.A(x, 9), 255);
        EXPECT_EQ(c.A(x, 11), 255);
    }
    // Coverage 191 and 63 of the soft sides come out as 191 * 256 / 252 and 63 * 256 / 252.
    EXPECT_EQ(c.A(10, 8), 194);
    // Rows 8 and 12 both lie 2 px from the path, so the soft edge has to be symmetric. Row 7 is 3
    // px away, and row 6, at 4 px, is inside the rectangle but empty.
    EXPECT_EQ(c.A(10, 12), 194);
    EXPECT_EQ(c.A(10, 7), 64);
    EXPECT_EQ(c.A(10, 6), 0);
}

TEST(PenDrawable, ColourOverTargetPixels) {
    struct Case {
        const char* name;
        bool marker;
        DWORD ink;
        DWORD under;
        DWORD expect;
    };
    // Inks are straight alpha, while targets and results are premultiplied. In the first case red
    // becomes 255 * 128 / 255 = 0x80 and the blue below keeps 127 / 255 of itself, 0x7F. In the
    // third, the target's alpha 0x80 keeps 63, so alpha is 128 + 63 = 0xBF and blue is 0x3F.
    const Case cases[] = {
        {"pen composites over opaque ink", false, 0x80FF0000, 0xFF0000FF, 0xFF80007F},
        {"marker leaves opaque ink", true, 0x80FF0000, 0xFF0000FF, 0xFF0000FF},
        {"marker composites over half-transparent ink", true, 0x80FF0000, 0x80000080, 0xBF80003F},
        {"opaque ink replaces", false, 0xFF00FF00, 0x80000080, 0xFF00FF00},
        {"empty target takes the ink", true, 0x80FF0000, 0x00000000, 0x80800000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CLxBitmap target;
        ASSERT_TRUE(target.Create(20, 20, 32));
        Fill(target, k.under);
        Drawable d(Pen(6, 1, k.ink, 20, 20, k.marker));
        d->AddPoint(Pt(4, 10, MOUSEPT_FIRST));
        d->AddPoint(Pt(12, 10, MOUSEPT_LAST));
        RECT r = InfiniteRect;
        // Renders both points without emitting anything. The second Draw then has no points left
        // and only passes the finished line over the target to the callback, which keeps rendering
        // and compositing apart.
        d->Draw(1000, &r, nullptr, nullptr, nullptr, 0);
        Canvas c(20, 20);
        RECT all = InfiniteRect;
        d->Draw(1000, &all, &target, &Canvas::Proc, &c, 0);
        EXPECT_EQ(all, EmptyUnionRect) << "nothing new was rendered by this call";
        // Column 8 is midway between the end points and on the path, so the ink has full coverage
        // there and the colour is not mixed with a soft edge.
        EXPECT_EQ(c.At(8, 10).argb, k.expect);
        EXPECT_EQ(c.At(8, 1).argb, k.under);  // untouched pixels keep the target's
        target.Destroy();
    }
}

TEST(PenDrawable, PreviewWithoutTargetIsTransparentOutsideTheLine) {
    Drawable d(Pen(3, 0, 0xFF102030, 20, 20));
    d->AddPoint(Pt(2, 2, MOUSEPT_FIRST));
    d->AddPoint(Pt(17, 2, MOUSEPT_LAST));
    const Canvas c = RenderAll(d.d, 20, 20);
    // The ink is opaque, so its premultiplied value equals the colour passed in.
    EXPECT_EQ(c.At(10, 2).argb, 0xFF102030u);
    EXPECT_EQ(c.At(10, 10).argb, 0u);
}

TEST(PenDrawable, TimesRenderInOrderAndEarlierUpToKeepsRectangle) {
    Drawable d(Pen(3, 1, 0xFFFFFFFF, 50, 50));
    // The time of a point is a step since the one before, and AddPoint returns the running total:
    // 10, 15, 20, 25.
    EXPECT_EQ(d->AddPoint(Pt(5, 5, MOUSEPT_FIRST, 10)), 10);
    EXPECT_EQ(d->AddPoint(Pt(10, 5, 0, 5)), 15);
    EXPECT_EQ(d->AddPoint(Pt(20, 5, 0, 5)), 20);
    EXPECT_EQ(d->AddPoint(Pt(30, 5, MOUSEPT_LAST, 5)), 25);
    RECT r = InfiniteRect;
    // Only the first point is due at 12; the next output point is due at its own time.
    EXPECT_EQ(d->Draw(12, &r, nullptr, nullptr, nullptr, 0), 15);
    // Reach (3 + 1) / 2 + 1 = 3 around (5, 5) alone; the point at x = 10 must not widen the box
    // yet.
    EXPECT_EQ(r, (RECT{2, 2, 8, 8})) << Str(r);
    RECT keep = {1, 2, 3, 4};
    // Time 5 lies before what has been rendered already, so nothing is drawn and the return value
    // is 10, the time of the last rendered point.
    EXPECT_EQ(d->Draw(5, &keep, nullptr, nullptr, nullptr, 0), 10);
    EXPECT_EQ(keep, (RECT{1, 2, 3, 4}));
    r = InfiniteRect;
    // With no points left Draw returns the time it was given, and 0xFFFFFFFF read as an int is -1.
    EXPECT_EQ(d->Draw(0xFFFFFFFFu, &r, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(r.right, 30 + 3);
}

TEST(PenDrawable, SharpCornerIsRounded) {
    // A hairpin: the corner at (40, 10) is cut, so the output has more points than the input
    // and none of the inserted ones lies at the corner itself.
    Drawable d(Pen(3, 1, 0xFFFFFFFF, 60, 60));
    d->AddPoint(Pt(10, 10, MOUSEPT_FIRST));
    d->AddPoint(Pt(40, 10));
    d->AddPoint(Pt(10, 14));
    // Repeats the previous position, which ends the stroke without adding another turn.
    d->AddPoint(Pt(10, 14, MOUSEPT_LAST));
    const Canvas c = RenderAll(d.d, 60, 60);
    EXPECT_EQ(c.A(40, 10), 0) << "the tip of the hairpin is cut off";
    EXPECT_NE(c.A(20, 10), 0);
    EXPECT_NE(c.A(10, 14), 0);
}

TEST(PenDrawable, DrawingObjectsKeepInputPoints) {
    DrawingObjectArray previous;
    MousePtsObject earlier;
    earlier.Add(Pt(1, 1, MOUSEPT_FIRST | MOUSEPT_LAST));
    previous.Add(earlier);
    LineInfo line(3, 0xFF000000, 0);
    NormalPenToolInfo tool(500, 1);
    Drawable d(CreateDrawable(SIZE{30, 30}, nullptr, &previous, &kEnv, &tool, &line, nullptr));
    d->AddPoint(Pt(5, 5, MOUSEPT_FIRST, 10));
    d->AddPoint(Pt(25, 25, MOUSEPT_LAST, 7));
    MousePtsObject pts;
    d->GetDrawingObject(&pts);
    ASSERT_EQ(pts.GetCount(), 2);
    EXPECT_EQ(pts.GetAt(1).x, 25);
    // The step comes back as it was passed in, not as the running total 10 + 7 = 17.
    EXPECT_EQ(pts.GetAt(1).time, 7);
    DrawingObjectArray all;
    d->GetDrawingObjectArray(&all);
    // One earlier drawing plus the current stroke.
    EXPECT_EQ(all.GetCount(), 2);
    EXPECT_EQ(previous.GetCount(), 1) << "the caller's array is shared, not changed";
}

// ---- eraser ---------------------------------------------------------------------------------

TEST(EraserDrawable, DotErasesCoreAndThinsRing) {
    CLxBitmap target;
    ASSERT_TRUE(target.Create(20, 20, 32));
    // On opaque white every pixel the eraser touches loses alpha, so '#' in the picture below
    // means untouched, '+' thinned and '.' gone.
    Fill(target, 0xFFFFFFFF);
    Drawable d(Eraser(3, 20, 20));
    d->AddPoint(Pt(10, 10, MOUSEPT_FIRST));
    d->AddPoint(Pt(10, 10, MOUSEPT_LAST));
    RECT r = InfiniteRect;
    d->Draw(1000, &r, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(r, (RECT{6, 6, 14, 14})) << Str(r);  // inflated by size + 1
    Canvas c(20, 20);
    RECT all = InfiniteRect;
    d->Draw(1000, &all, &target, &Canvas::Proc, &c, 0);
    // Core radius 2.5 erased to transparent; ring out to 4.5 keeps part of its alpha.
    EXPECT_EQ(c.Art(RECT{5, 5, 16, 16}),
              "###########\n"
              "###+++++###\n"
              "##+++++++##\n"
              "#+++...+++#\n"
              "#++.....++#\n"
              "#++.....++#\n"
              "#++.....++#\n"
              "#+++...+++#\n"
              "##+++++++##\n"
              "###+++++###\n"
              "###########\n");
    target.Destroy();
}

TEST(EraserDrawable, ThresholdAndReportedRectangle) {
    CLxBitmap target;
    ASSERT_TRUE(target.Create(100, 100, 32));
    Fill(target, 0xFFFFFFFF);
    Drawable d(Eraser(10, 100, 100));
    d->AddPoint(Pt(20, 50, MOUSEPT_FIRST));
    d->AddPoint(Pt(80, 50, MOUSEPT_LAST));
    RECT r = InfiniteRect;
    d->Draw(1000, &r, nullptr, nullptr, nullptr, 0);
    // The inflation is 10 + 1 = 11: 20 - 11 = 9, 50 - 11 = 39, 80 + 11 = 91 and 50 + 11 = 61.
    EXPECT_EQ(r, (RECT{9, 39, 91, 61})) << Str(r);
    Canvas c(100, 100);
    RECT all = InfiniteRect;
    d->Draw(1000, &all, &target, &Canvas::Proc, &c, 0);
    EXPECT_EQ(c.At(50, 50).argb, 0u);
    EXPECT_EQ(c.At(50, 41).argb, 0u);  // 9 px: inside the core
    // 10 px: coverage 191, scaled 194: alpha 255 * 61 / 255, white stays grey-premultiplied.
    EXPECT_EQ(c.At(50, 40).argb, 0x3D3D3D3Du);
    EXPECT_EQ(c.At(50, 38).argb, 0xFFFFFFFFu);  // 12 px: untouched
    // 11 px from the path lies just outside the reported rectangle.
    EXPECT_EQ(r.bottom, 50 + 11);
    target.Destroy();
}

TEST(EraserDrawable, ResetRendersFromTheFirstPointAgain) {
    Drawable d(Eraser(4, 40, 40));
    EXPECT_EQ(d->AddPoint(Pt(10, 10, MOUSEPT_FIRST, 10)), 10);
    RECT r = InfiniteRect;
    EXPECT_EQ(d->Draw(10, &r, nullptr, nullptr, nullptr, 0), 10);
    EXPECT_EQ(d->AddPoint(Pt(20, 10, MOUSEPT_LAST, 1)), 11);
    r = InfiniteRect;
    // For the eraser 0xFFFFFFFF is a rewind, not an end time, so this call renders nothing. That
    // is why RenderAll passes 0xFFFFFFFE, which renders everything for each engine.
    EXPECT_EQ(d->Draw(0xFFFFFFFFu, &r, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(r.left, INT_MIN) << "reset leaves the rectangle alone";
    r = InfiniteRect;
    EXPECT_EQ(d->Draw(100, &r, nullptr, nullptr, nullptr, 0), 100);
    // The first point was already rendered at time 10, and the box covers it again: size 4 + 1 = 5
    // around (10, 10) and (20, 10).
    EXPECT_EQ(r, (RECT{5, 5, 25, 15})) << Str(r);
}

TEST(EraserDrawable, WithEarlierDrawingsHasNoBuffer) {
    // The array is empty, yet passing its address instead of null is enough to change the eraser's
    // behaviour: time still advances to 100, but no area is reported.
    DrawingObjectArray previous;
    EraserToolInfo tool(5);
    Drawable d(CreateDrawable(SIZE{20, 20}, nullptr, &previous, &kEnv, &tool, nullptr, nullptr));
    d->AddPoint(Pt(10, 10, MOUSEPT_FIRST));
    RECT r = InfiniteRect;
    EXPECT_EQ(d->Draw(100, &r, nullptr, nullptr, nullptr, 0), 100);
    EXPECT_EQ(r, EmptyUnionRect);
    DrawingObjectArray out;
    d->GetDrawingObjectArray(&out);
    EXPECT_EQ(out.GetCount(), 0) << "the eraser adds nothing to the earlier drawings";
}

// ---- regular polygon ------------------------------------------------------------------------

namespace {

// Outline in opaque white, fill in opaque black: an outline pixel has red 255, a fill pixel
// alpha 255 and red 0.
bool IsOutline(const Canvas& c, int x, int y) { return c.At(x, y).r == 255; }
// The three tests exclude each other, and a pixel with a red value between 1 and 254 matches none
// of them, so a blend of outline and fill fails whichever check is made.
bool IsFill(const Canvas& c, int x, int y) { return c.A(x, y) == 255 && c.At(x, y).r == 0; }
bool IsEmpty(const Canvas& c, int x, int y) { return c.A(x, y) == 0; }

// (ax, ay) is where the drag starts and (x, y) where it ends. The end may lie above or left of the
// start, which mirrors the shape.
Canvas Shape(BYTE shape, BYTE star, BYTE rotation, int ax, int ay, int x, int y, WORD width = 1) {
    Drawable d(Polygon(shape, star, rotation, width, 0xFFFFFFFF, 0xFF000000, 100, 100));
    d->AddPoint(Pt(ax, ay, MOUSEPT_FIRST));
    d->AddPoint(Pt(x, y, MOUSEPT_LAST));
    return RenderAll(d.d, 100, 100);
}

// Covered columns of row y.
std::vector<int> CoveredColumns(const Canvas& c, int y) {
    // Columns are collected in ascending order, so front and back are the leftmost and rightmost
    // covered ones; gaps between them do not show there.
    std::vector<int> xs;
    for (int x = 0; x < c.width; ++x) {
        if (!IsEmpty(c, x, y)) {
            xs.push_back(x);
        }
    }
    return xs;
}

}  // namespace

TEST(PolygonDrawable, ShapesFillTheDragBox) {
    struct Case {
        const char* name;
        BYTE shape;
        BYTE star;
        bool topCornerOnly;  // the top row is covered only around its middle
    };
    // Shape values 3 to 5 are corner counts, while 0 and 1 select the octagon and the ellipse. The
    // square is the one shape whose top row is covered into the corners.
    const Case cases[] = {
        {"pentagon", 5, 0, true}, {"star", 5, 1, true},    {"octagon", 0, 0, true},
        {"ellipse", 1, 0, true},  {"square", 4, 0, false}, {"triangle", 3, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Canvas c = Shape(k.shape, k.star, 0, 20, 20, 80, 80);
        // Both drag corners belong to the shape, so columns and rows 20 to 80 are covered and the
        // exclusive edge is 81.
        EXPECT_EQ(c.Bounds(), (RECT{20, 20, 81, 81})) << Str(c.Bounds());
        EXPECT_TRUE(IsFill(c, 50, 55)) << "the inside takes the fill";
        const std::vector<int> top = CoveredColumns(c, 20);
        ASSERT_FALSE(top.empty());
        if (k.topCornerOnly) {
            EXPECT_GE(top.front(), 45);
            EXPECT_LE(top.back(), 55);
            EXPECT_TRUE(IsEmpty(c, 20, 20) && IsEmpty(c, 80, 20));
        }
        // The outline must lie on top of the fill where they meet; a fill pixel in the top row
        // would mean that the order was reversed.
        for (int x : top) {
            EXPECT_TRUE(IsOutline(c, x, 20));
        }
    }
}

TEST(PolygonDrawable, StarPullsEveryOtherCornerIn) {
    // A point just inside the pentagon's edge between its top and upper-right corners lies
    // outside the star, whose inner corner there sits at half the radius.
    const Canvas pentagon = Shape(5, 0, 0, 0, 0, 95, 95);
    const Canvas star = Shape(5, 1, 0, 0, 0, 95, 95);
    // Unit-square position 0.9 of the way from the centre to the chord's midpoint.
    const float ux = (0.9f * 0.4755f + 0.951f) / 1.902f;
    // The corners of a unit-circle pentagon span 1.902 by 1.809, and the shape is stretched to the
    // drag box. Here ux = 0.725 and uy = 0.227, which puts the probe at (68, 21). Its distance
    // from the centre is 0.9 * 0.809 = 0.73, beyond the star's inner corner at 0.5 but inside the
    // pentagon's edge at 0.809.
    const float uy = (0.9f * -0.6545f + 1.0f) / 1.809f;
    const int x = static_cast<int>(ux * 95);
    const int y = static_cast<int>(uy * 95);
    EXPECT_TRUE(IsFill(pentagon, x, y));
    EXPECT_TRUE(IsEmpty(star, x, y));
    EXPECT_TRUE(IsFill(star, 47, 50));
}

TEST(PolygonDrawable, EllipseLineRotationAndMirroring) {
    const Canvas ellipse = Shape(1, 0, 0, 20, 30, 80, 70);
    EXPECT_EQ(ellipse.Bounds(), (RECT{20, 30, 81, 71}));
    // The corner of the drag box is outside the curve, while the midpoints of its top and left
    // sides lie on it.
    EXPECT_TRUE(IsEmpty(ellipse, 21, 31));
    EXPECT_TRUE(IsOutline(ellipse, 50, 30));
    EXPECT_TRUE(IsOutline(ellipse, 20, 50));
    EXPECT_TRUE(IsFill(ellipse, 50, 50));

    // Shape 2 is the drag itself drawn as a line, so (50, 35), halfway between the two points, has
    // to be on it.
    const Canvas line = Shape(2, 0, 0, 20, 20, 80, 50);
    EXPECT_TRUE(IsOutline(line, 50, 35));
    EXPECT_TRUE(IsEmpty(line, 50, 20));
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            ASSERT_FALSE(IsFill(line, x, y)) << "a line has no inside";
        }
    }

    // A triangle turned by 90 degrees points right: its right column is covered only around
    // the middle, its left column all the way.
    const Canvas turned = Shape(3, 0, 2, 20, 20, 80, 80);
    int right = 0;
    int left = 0;
    // Both ends are included, which makes 61 rows; the left column must be covered in all of them.
    for (int y = 20; y <= 80; ++y) {
        right += !IsEmpty(turned, 80, y);
        left += !IsEmpty(turned, 20, y);
    }
    EXPECT_LE(right, 3);
    EXPECT_EQ(left, 61);
    EXPECT_FALSE(IsEmpty(turned, 80, 50));

    // Dragging up and left mirrors the triangle: its apex ends at the bottom.
    const Canvas mirrored = Shape(3, 0, 0, 90, 90, 30, 40);
    EXPECT_EQ(CoveredColumns(mirrored, 40).size(), 61u);
    const std::vector<int> bottom = CoveredColumns(mirrored, 90);
    ASSERT_FALSE(bottom.empty());
    EXPECT_GE(bottom.front(), 58);
    EXPECT_LE(bottom.back(), 62);
}

TEST(PolygonDrawable, RubberBandClearsTheOldShapeAndReportsBothBoxes) {
    // Each point is followed by its own Draw, because the reported rectangle has to cover what
    // that call removed as well as what it added.
    Drawable d(Polygon(4, 0, 0, 3, 0xFFFFFFFF, 0xFF000000, 200, 200));
    d->AddPoint(Pt(100, 100, MOUSEPT_FIRST));
    RECT r = InfiniteRect;
    d->Draw(1000, &r, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(r, (RECT{98, 98, 102, 102})) << Str(r);
    d->AddPoint(Pt(120, 130));
    r = InfiniteRect;
    d->Draw(1000, &r, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(r, (RECT{98, 98, 122, 132})) << Str(r);
    d->AddPoint(Pt(50, 60, MOUSEPT_LAST));
    r = InfiniteRect;
    d->Draw(1000, &r, nullptr, nullptr, nullptr, 0);
    // The new box, 50..100 by 60..100, inflates by 2 to {48, 58, 102, 102}. The right and bottom
    // edges, 122 and 132, come from the old box that had to be cleared.
    EXPECT_EQ(r, (RECT{48, 58, 122, 132})) << Str(r);
    Canvas c(200, 200);
    RECT all = InfiniteRect;
    d->Draw(1000, &all, nullptr, &Canvas::Proc, &c, 0);
    // A 3 px outline adds one pixel on each side: 50 - 1 = 49 and 60 - 1 = 59, and column 101 is
    // the last one covered, so the edge is 102.
    EXPECT_EQ(c.Bounds(), (RECT{49, 59, 102, 102})) << "nothing of the previous box is left";
}

TEST(PolygonDrawable, ZeroWidthOutlineLeavesNoTrail) {
    Drawable d(Polygon(1, 0, 0, 0, 0xFFFFFFFF, 0xFF000000, 100, 100));
    d->AddPoint(Pt(10, 10, MOUSEPT_FIRST));
    // All three points come due in a single Draw inside RenderAll, so this larger box has to be
    // gone even though no call separated it from the next one.
    d->AddPoint(Pt(60, 60));
    d->AddPoint(Pt(30, 40, MOUSEPT_LAST));
    const Canvas c = RenderAll(d.d, 100, 100);
    EXPECT_EQ(c.Bounds(), (RECT{10, 10, 31, 41})) << Str(c.Bounds());
}

TEST(PolygonDrawable, FillColourOverTheTarget) {
    struct Case {
        const char* name;
        DWORD fill;
        DWORD expectInside;
    };
    // The middle case keeps red at 128 + 127 = 0xFF and leaves 127 = 0x7F of the white in green
    // and blue.
    const Case cases[] = {
        {"no fill leaves the inside", 0x00000000, 0xFFFFFFFF},
        {"half-transparent red composites", 0x80FF0000, 0xFFFF7F7F},
        {"opaque fill replaces", 0xFF0000FF, 0xFF0000FF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CLxBitmap target;
        ASSERT_TRUE(target.Create(100, 100, 32));
        Fill(target, 0xFFFFFFFF);
        Drawable d(Polygon(4, 0, 0, 1, 0xFF00FF00, k.fill, 100, 100));
        d->AddPoint(Pt(10, 10, MOUSEPT_FIRST));
        d->AddPoint(Pt(90, 90, MOUSEPT_LAST));
        RECT r = InfiniteRect;
        d->Draw(1000, &r, nullptr, nullptr, nullptr, 0);
        Canvas c(100, 100);
        RECT all = InfiniteRect;
        d->Draw(1000, &all, &target, &Canvas::Proc, &c, 0);
        EXPECT_EQ(c.At(50, 50).argb, k.expectInside);
        EXPECT_EQ(c.At(10, 50).argb, 0xFF00FF00u) << "outline";
        EXPECT_EQ(c.At(5, 5).argb, 0xFFFFFFFFu) << "outside";
        target.Destroy();
    }
}

// ---- writing brush --------------------------------------------------------------------------

namespace {

// A horizontal brush stroke from x = 10 along y = 50, dx pixels and dt ms per point.
Canvas BrushLine(WORD width, BYTE spread, BYTE threshold, BYTE minSpeed, WORD minWidth, int points, int dx,
                 WORD dt) {
    Drawable d(Brush(width, spread, threshold, minSpeed, minWidth, 1, 400, 100));
    d->AddPoint(Pt(10, 50, MOUSEPT_FIRST, 10));
    // points includes the first one, so the last x is 10 + (points - 1) * dx. It must stay below
    // the canvas width of 400; the largest value used here is 310.
    for (int i = 1; i < points; ++i) {
        d->AddPoint(Pt(10 + i * dx, 50, i + 1 == points ? MOUSEPT_LAST : 0, dt));
    }
    return RenderAll(d.d, 400, 100);
}

}  // namespace

TEST(BrushDrawable, SlowStrokeThickensUpToTheLineWidth) {
    const Canvas c = BrushLine(16, 10, 50, 100, 2, 150, 2, 20);
    // Column 14 is two points after the start, 40 ms in; column 150 is 70 points in, long enough
    // for the stroke to have grown to full width.
    const int early = Thickness(c, 14);
    const int mid = Thickness(c, 150);
    EXPECT_LT(early, mid);
    EXPECT_GE(mid, 16);
    // Line width, one feather pixel on each side and one pixel for rounding.
    EXPECT_LE(mid, 16 + 2 * 1 + 1);
    // The tail's last 200 ms (ten points) stay tapered toward the end.
    const int endX = 10 + 149 * 2;
    // Four pixels before the end are two points or 40 ms, and fourteen are seven points or 140 ms.
    // Both fall in the tapered tail, and the nearer one must be thinner.
    EXPECT_LT(Thickness(c, endX - 4), mid / 2);
    EXPECT_LT(Thickness(c, endX - 4), Thickness(c, endX - 14));
}

TEST(BrushDrawable, FastStrokeThinsTowardTheMinimum) {
    // Settings are equal in both strokes except for the motion: 2 px per 20 ms is 0.1 px/ms, 60 px
    // per 10 ms is 6 px/ms. Column 40 is 28 px before the slow stroke's end at 68, ahead of its 20
    // px tail.
    const Canvas slow = BrushLine(16, 10, 10, 30, 2, 30, 2, 20);
    const Canvas fast = BrushLine(16, 10, 10, 30, 2, 6, 60, 10);
    EXPECT_GE(Thickness(slow, 40), 16);
    const int thin = Thickness(fast, 130);
    EXPECT_GT(thin, 0);
    EXPECT_LE(thin, 8);
}

TEST(BrushDrawable, DegenerateSettingsStayFinite) {
    struct Case {
        const char* name;
        BYTE spread, threshold, minSpeed;
        WORD dt;
        int minThick;  // thickness the middle of the line must reach
    };
    // Each row removes a time step, a spreading time or the gap between two speeds, quantities
    // that a width calculation may divide by. Where spreading is 0 the full 12 px is required at
    // once; elsewhere it is enough that the line is visible.
    const Case cases[] = {
        {"no spreading time: full width at once", 0, 50, 100, 20, 12},
        {"equal speed bounds", 10, 5, 5, 1, 1},
        {"zero time steps", 10, 50, 100, 0, 1},
        {"zero time steps and no spreading", 0, 0, 0, 0, 12},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Canvas c = BrushLine(12, k.spread, k.threshold, k.minSpeed, 3, 40, 3, k.dt);
        const int t = Thickness(c, 60);
        EXPECT_GE(t, k.minThick);
        // The allowance of 3 is a feather pixel on each side plus one for rounding, so a width
        // that grew without limit fails here.
        EXPECT_LE(t, 12 + 3);
    }
}

// ---- bad input, every engine ----------------------------------------------------------------

TEST(AllDrawables, NoCanvasRendersNothingButKeepsTime) {
    LineInfo line(5, 0xFF000000, 0);
    SurfaceInfo surface(0xFF00FF00);
    NormalPenToolInfo pen(500, 1);
    EraserToolInfo eraser(4);
    WritingBrushToolInfo brush(10, 50, 100, 2, 500, 1);
    RegularPolygonToolInfo polygon(3, 0, 0, 0, 500, 0);
    const ToolInfo* tools[] = {&pen, &eraser, &brush, &polygon};
    for (const ToolInfo* tool : tools) {
        SCOPED_TRACE(tool->type);
        Drawable d(CreateDrawable(SIZE{0, 0}, nullptr, nullptr, &kEnv, tool, &line, &surface));
        ASSERT_NE(d.d, nullptr);
        // Both points are added before any Draw. The eraser has then reached time 0 and places
        // each at 0 + 10 = 10, while the other engines add up to 20.
        d->AddPoint(Pt(3, 3, MOUSEPT_FIRST, 10));
        d->AddPoint(Pt(9, 9, MOUSEPT_LAST, 10));
        Canvas c(16, 16);
        RECT r = InfiniteRect;
        EXPECT_EQ(d->Draw(40, &r, nullptr, &Canvas::Proc, &c, 0), 40);
        // With no canvas the callback is not called at all, not even with empty rows.
        EXPECT_EQ(c.rows, 0);
        RECT keep = {1, 1, 2, 2};
        // The eraser counts each step from the time it has reached, the others keep a total.
        EXPECT_EQ(d->Draw(5, &keep, nullptr, nullptr, nullptr, 0), tool == &eraser ? 10 : 20);
        EXPECT_EQ(keep, (RECT{1, 1, 2, 2}));
    }
}

TEST(AllDrawables, EmptyOnePointAndHugeCoordinates) {
    struct Case {
        const char* name;
        IDrawable* (*make)();
    };
    // The makers are functions rather than finished drawables because points and rendering
    // progress stay in a drawable, and each of the three blocks below needs a fresh one.
    const Case cases[] = {
        {"pen", [] { return Pen(9, 2, 0xFF000000, 64, 48); }},
        {"marker", [] { return Pen(9, 2, 0x80FF0000, 64, 48, true); }},
        {"eraser", [] { return Eraser(6, 64, 48); }},
        {"polygon", [] { return Polygon(5, 1, 3, 4, 0xFF000000, 0x80FF0000, 64, 48); }},
        {"ellipse", [] { return Polygon(1, 0, 0, 65535, 0xFF000000, 0x80FF0000, 64, 48); }},
        {"brush", [] { return Brush(20, 10, 50, 100, 2, 2, 64, 48); }},
        {"zero width and feather", [] { return Pen(0, 0, 0xFF000000, 64, 48); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        {
            Drawable d(k.make());
            ASSERT_NE(d.d, nullptr);
            RECT r = InfiniteRect;
            // Without points there is nothing to wait for, so the requested time comes straight
            // back with an empty rectangle.
            EXPECT_EQ(d->Draw(50, &r, nullptr, nullptr, nullptr, 0), 50);
            EXPECT_EQ(r, EmptyUnionRect);
        }
        {
            Drawable d(k.make());
            d->AddPoint(Pt(30, 20, MOUSEPT_FIRST));
            RECT r = InfiniteRect;
            d->Draw(1000, &r, nullptr, nullptr, nullptr, 0);
            const Canvas c = RenderAll(d.d, 64, 48);
            // Bounds returns left 0 for a blank canvas, so an engine that shows nothing for a
            // single point passes as well.
            EXPECT_LE(c.Bounds().left, 30);
        }
        {
            Drawable d(k.make());
            // Pt narrows to short, so the last two values wrap: 100000 - 131072 = -31072, and
            // -100000 becomes 31072. The y values wrap in the same way, for example 32767 + 32768
            // = 65535 to -1.
            const int xs[] = {-32768, 32767, 0, 32767, -32768, 63, 100000, -100000};
            d->AddPoint(Pt(-32768, -32768, MOUSEPT_FIRST));
            for (int x : xs) {
                d->AddPoint(Pt(x, 32767 - x));
            }
            d->AddPoint(Pt(10, 10, MOUSEPT_LAST));
            RECT r;
            const Canvas c = RenderAll(d.d, 64, 48, &r);
            const RECT b = c.Bounds();
            // Bounds looks at the canvas alone; a run emitted outside 64 by 48 fails earlier, in
            // the assertions of Canvas::Proc.
            EXPECT_GE(b.left, 0);
            EXPECT_LE(b.right, 64);
        }
    }
}
