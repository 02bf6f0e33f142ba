// The grey rasteriser on plain memory: documented coverage values, the row rule's orientation,
// clipping, the crossing case, maximum combining, hostile input, and a comparison against a
// brute-force sampler of the ideal shapes with a fixed random sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "LxGrayRaster_p.h"
#include "tests/GrayCanvas.h"

namespace R = lxboard::raster;

namespace {

// A single expected pixel. Coordinates are image coordinates with row 0 at the top, because At()
// turns them into the bottom-up storage order.
struct Expect {
    int x;
    int y;
    int value;
};

// Pixels missing from the table are not looked at, so a table has to name the zero pixels it cares
// about. EXPECT rather than ASSERT lets one run report each wrong entry.
void CheckValues(GrayCanvas& c, const std::vector<Expect>& table, const char* what) {
    for (const Expect& e : table)
        EXPECT_EQ(c.At(e.x, e.y), e.value) << what << " at (" << e.x << ", " << e.y << ")";
}

// Every pixel of the canvas is 255 inside the half-open rectangle and 0 outside it.
void CheckSolidRect(GrayCanvas& c, int left, int top, int right, int bottom, const std::string& what) {
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            // Right and bottom are exclusive, so the rectangle (0, 0, 0, 0) is empty and asks for
            // a completely blank canvas. The clipping cases use that for shapes wholly outside.
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            if (c.At(x, y) != (inside ? 255 : 0)) {
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << int(c.At(x, y))
                              << ", expected " << (inside ? 255 : 0);
                // Stops at the first wrong pixel, so that a misplaced shape gives one message
                // instead of hundreds.
                return;
            }
        }
}

// A small deterministic generator, so that every platform draws the same cases.
struct Rng {
    std::uint64_t s;
    // A xorshift state of zero would stay zero forever; the + 1 keeps seed 0 from producing that.
    // The multiplication spreads small seeds over all 64 bits.
    explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t Next() {
        // The order and the shift counts 13, 7, 17 define the sequence. Changing them changes each
        // random case and makes the seed and case numbers of earlier failure messages useless.
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s >> 16);
    }
    float Uniform(float lo, float hi) {
        // The remainder lies in 0 to 1000002, below 2^24, so it converts to float exactly. The
        // result starts at lo and comes close to hi: a remainder of 500001 between -20 and 84
        // gives about 32.
        return lo + (hi - lo) * static_cast<float>(Next() % 1000003u) / 1000003.0f;
    }
};

// Nine significant digits identify a float uniquely, so the arguments printed in a failure message
// reproduce the case bit for bit.
std::string Floats(std::initializer_list<float> v) {
    std::ostringstream o;
    o << std::setprecision(9);
    bool first = true;
    for (float f : v) {
        o << (first ? "" : ", ") << f << "f";
        first = false;
    }
    return o.str();
}

// Signed area test against a convex polygon given counter-clockwise on the screen: negative
// inside every edge. Returns +1 strictly inside, -1 strictly outside, 0 too close to call.
int Classify(const double (*v)[2], int n, double px, double py, double margin) {
    bool inside = true;
    for (int i = 0; i < n; ++i) {
        const double* a = v[i];
        const double* b = v[(i + 1) % n];
        const double ex = b[0] - a[0], ey = b[1] - a[1];
        const double len = std::sqrt(ex * ex + ey * ey);
        // Dividing by the edge length makes this a signed distance in pixels, and so margin is in
        // pixels too. For the edge (0, 0)-(0, 10) and the point (5, 5) it is (0 * 5 - 10 * 5) / 10
        // = -5, five pixels inside. An edge of zero length gives NaN, which fails both comparisons
        // and has no say.
        const double cross = (ex * (py - a[1]) - ey * (px - a[0])) / len;
        if (cross > margin) return -1;
        // Only marks the point as too close; the loop must go on, since a later edge can still put
        // it clearly outside, and -1 outranks 0.
        if (cross > -margin) inside = false;
    }
    return inside ? 1 : 0;
}

}  // namespace

TEST(GrayRaster, FillCircleCoversDiscRows) {
    GrayCanvas c(20, 20);
    // The half width of a row is sqrt(9 - dy * dy). Row 8 has dy = 2 and reaches from 7.76 to
    // 12.24, which holds columns 8 to 12; row 10 reaches from 7 to 13 and keeps 7 but not 13.
    R::FillCircle(c.Plane(), 10, 10, 3);
    // Rows 7 to 12 are visited; row 7 touches the disc only at its edge and gets no pixel.
    const int spans[][3] = {{8, 8, 13}, {9, 8, 13}, {10, 7, 13}, {11, 8, 13}, {12, 8, 13}};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool in = false;
            // A span is {row, first column, column after the last}. Rows without a span must stay
            // empty, which the loop over the whole canvas verifies.
            for (const auto& s : spans) in = in || (y == s[0] && x >= s[1] && x < s[2]);
            ASSERT_EQ(c.At(x, y), in ? 255 : 0) << "(" << x << ", " << y << ")";
        }
    // Column 13 is exactly 3 from the centre, as column 7 is, but the right end of a span is
    // exclusive. Two spans that meet in a column therefore do not both paint it.
    EXPECT_EQ(c.At(13, 10), 0);

    GrayCanvas neg(20, 20);
    // The square of -3 equals that of 3, so a fill that looked only at the squared radius would
    // draw the full disc here.
    R::FillCircle(neg.Plane(), 10, 10, -3);
    EXPECT_EQ(neg.CountNonZero(), 0);
}

TEST(GrayRaster, GradationalCircleRingAndMaximum) {
    GrayCanvas c(20, 20);
    // Coverage falls linearly from 255 at radius 3 to 0 at radius 5. Distance 4 is halfway, 127.5,
    // and is truncated to 127.
    R::FillGradationalCircle(c.Plane(), 10, 10, 3, 5);
    CheckValues(c,
                {{14, 10, 127},
                 {15, 10, 0},
                 {6, 10, 127},
                 {5, 10, 0},
                 // the boundary columns of the inner disc get 255, the interior is not visited
                 {13, 10, 255},
                 {7, 10, 255},
                 {12, 10, 0},
                 {10, 10, 0},
                 {8, 10, 0},
                 {10, 14, 127},
                 {10, 6, 127},
                 {10, 15, 0},
                 {10, 7, 255}},
                "ring");

    // Starting from 200 tells maximum apart from overwriting and adding: the ring's 127 at (14,
    // 10) must leave 200, while the 255 at (13, 10) must replace it.
    GrayCanvas pre(20, 20, 200);
    R::FillGradationalCircle(pre.Plane(), 10, 10, 3, 5);
    CheckValues(pre, {{14, 10, 200}, {13, 10, 255}, {15, 10, 200}, {10, 10, 200}}, "over 200");
    EXPECT_TRUE(pre.GuardsIntact());
}

TEST(GrayRaster, QuadrilateralOrientationAndTopLeftRule) {
    // The square (0,0)-(10,10) from every starting corner: counter-clockwise on the screen fills
    // rows and columns 0 to 9; the clockwise order fills nothing.
    const float ccw[4][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    for (int start = 0; start < 4; ++start) {
        float p[4][2], q[4][2];
        for (int i = 0; i < 4; ++i) {
            p[i][0] = ccw[(start + i) % 4][0];
            p[i][1] = ccw[(start + i) % 4][1];
            // Walks the corners backwards from the same starting corner. Adding 4 before
            // subtracting i keeps the left operand of % positive; start 0 gives the order 0, 3, 2,
            // 1.
            q[i][0] = ccw[(start + 4 - i) % 4][0];
            q[i][1] = ccw[(start + 4 - i) % 4][1];
        }
        GrayCanvas a(20, 20), b(20, 20);
        R::FillQuadrilateral(a.Plane(), p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], p[3][0],
                             p[3][1]);
        CheckSolidRect(a, 0, 0, 10, 10, "counter-clockwise from corner " + std::to_string(start));
        // Edges at 0 and 10 give 10 rows and 10 columns, not 11, so squares sharing an edge
        // neither overlap nor leave a gap.
        EXPECT_EQ(a.CountNonZero(), 100);
        R::FillQuadrilateral(b.Plane(), q[0][0], q[0][1], q[1][0], q[1][1], q[2][0], q[2][1], q[3][0],
                             q[3][1]);
        EXPECT_EQ(b.CountNonZero(), 0) << "clockwise from corner " << start;
    }
}

TEST(GrayRaster, QuadrilateralClipsAtEveryEdge) {
    // The expected pixels are the rectangle cut to the 20 x 20 canvas: "left" runs from -5 to 4
    // and keeps columns 0 to 3. In "huge" the width is 6e38, more than a float can hold, so an
    // edge difference taken in float would be infinite.
    struct Case {
        const char* name;
        float l, t, r, b;    // rectangle given as a counter-clockwise quadrilateral
        int el, et, er, eb;  // expected filled pixels after clipping
    } cases[] = {
        {"left", -5, 3, 4, 8, 0, 3, 4, 8},
        {"right", 16, 3, 25, 8, 16, 3, 20, 8},
        {"top", 3, -5, 8, 4, 3, 0, 8, 4},
        {"bottom", 3, 16, 8, 25, 3, 16, 8, 20},
        {"all sides", -1e6f, -1e6f, 1e6f, 1e6f, 0, 0, 20, 20},
        {"huge", -3e38f, -3e38f, 3e38f, 3e38f, 0, 0, 20, 20},
        {"wholly left above", -10, -10, -2, -2, 0, 0, 0, 0},
        {"wholly right below", 25, 25, 40, 40, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        GrayCanvas c(20, 20);
        // Left top, left bottom, right bottom, right top is counter-clockwise with y growing
        // downwards. The reverse order would fill nothing and fail every case that expects pixels.
        R::FillQuadrilateral(c.Plane(), k.l, k.t, k.l, k.b, k.r, k.b, k.r, k.t);
        CheckSolidRect(c, k.el, k.et, k.er, k.eb, k.name);
        EXPECT_TRUE(c.GuardsIntact()) << k.name;
    }
}

TEST(GrayRaster, GradationalQuadrilateralFallsWithDistanceAndKeepsMaximum) {
    // Band above the line (0,5)-(10,5) with a feather of 4: s = (5 - y) * 63.75.
    GrayCanvas c(12, 8);
    // The first two corners name the edge with full coverage; the fade runs from there into the
    // shape.
    R::FillGradationalQuadrilateral(c.Plane(), 0, 5, 10, 5, 10, 0, 0, 0, 4);
    // Each entry is 255 - s, truncated: row 4 gives 255 - 63.75 = 191, row 3 gives 127 and row 2
    // gives 63. Row 1 is a full feather away and reaches 0. Row 5 lies on the bottom edge, which
    // is exclusive, so the brightest line itself is not drawn.
    const int byRow[8] = {0, 0, 63, 127, 191, 0, 0, 0};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(c.At(x, y), x < 10 ? byRow[y] : 0) << "(" << x << ", " << y << ")";

    GrayCanvas pre(12, 8, 100);
    // Over 100, the values 191 and 127 win, but the 63 of row 2 loses and the old 100 stays.
    R::FillGradationalQuadrilateral(pre.Plane(), 0, 5, 10, 5, 10, 0, 0, 0, 4);
    CheckValues(pre, {{3, 4, 191}, {3, 3, 127}, {3, 2, 100}, {3, 1, 100}, {3, 6, 100}}, "over 100");

    // Clockwise corners fill nothing here either.
    GrayCanvas cw(12, 8);
    R::FillGradationalQuadrilateral(cw.Plane(), 0, 5, 0, 0, 10, 0, 10, 5, 4);
    EXPECT_EQ(cw.CountNonZero(), 0);
}

TEST(GrayRaster, DrawLineCoverageValues) {
    GrayCanvas c(24, 20);
    // Width 4 gives a solid core of radius 4 / 2 - 0.5 = 1.5, and the feather of 2 fades by 127.5
    // per pixel outside it. Row 8 is 2 from the axis, 0.5 outside the core: 255 - 63.75 = 191. Row
    // 7 is 1.5 outside and gives 63; row 6 is 2.5 outside and gives 0.
    R::DrawLine(c.Plane(), 5, 10, 4, 15, 10, 4, 2.0f, 0);
    for (int x = 5; x <= 14; ++x)
        for (int y = 9; y <= 11; ++y) ASSERT_EQ(c.At(x, y), 255) << "core (" << x << ", " << y << ")";
    // The caps are discs with the same profile, so columns 4 and 16, one pixel past the ends, are
    // still core. Off the axis the true distance counts: (4, 8) is sqrt(5) = 2.236 from the end,
    // 0.736 outside the core, which gives 161 in the table below.
    for (int x = 4; x <= 16; ++x) ASSERT_EQ(c.At(x, 10), 255) << "row 10 through the caps, column " << x;
    for (int x = 5; x <= 14; ++x) {
        ASSERT_EQ(c.At(x, 8), 191) << x;
        ASSERT_EQ(c.At(x, 12), 191) << x;
        ASSERT_EQ(c.At(x, 7), 63) << x;
        ASSERT_EQ(c.At(x, 13), 63) << x;
    }
    for (int x = 0; x < 24; ++x) {
        ASSERT_EQ(c.At(x, 6), 0) << x;
        ASSERT_EQ(c.At(x, 14), 0) << x;
    }
    // The caps' soft rings: distance 2 from an end gives 191, distance 3 gives 63.
    CheckValues(c,
                {{3, 10, 191},
                 {2, 10, 63},
                 {1, 10, 0},
                 {17, 10, 191},
                 {18, 10, 63},
                 {19, 10, 0},
                 {4, 8, 161},
                 {3, 8, 85},
                 {17, 9, 161},
                 {4, 9, 255}},
                "caps");

    GrayCanvas skip(24, 20);
    // The last argument 1 drops the cap at the first end only. The body still begins at column 5
    // with its soft rows, and the cap at the second end stays.
    R::DrawLine(skip.Plane(), 5, 10, 4, 15, 10, 4, 2.0f, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(skip.At(x, y), 0) << "left of the skipped cap (" << x << ", " << y << ")";
    CheckValues(skip, {{5, 10, 255}, {16, 10, 255}, {5, 8, 191}}, "without start cap");

    // Both ends equal: only the start cap.
    GrayCanvas dot(24, 20);
    // A line without length has no direction and no body, so the dot comes from the start cap
    // alone and disappears when that cap is skipped.
    R::DrawLine(dot.Plane(), 10, 10, 4, 10, 10, 4, 2.0f, 0);
    CheckValues(dot, {{10, 10, 255}, {9, 10, 255}, {8, 10, 191}, {10, 7, 63}}, "dot");
    GrayCanvas none(24, 20);
    R::DrawLine(none.Plane(), 10, 10, 4, 10, 10, 4, 2.0f, 1);
    EXPECT_EQ(none.CountNonZero(), 0);
}

TEST(GrayRaster, CrossingCase) {
    // A convex quadrilateral whose third and fourth corners share a pixel row: the corner
    // opposite the first comes second in row order.
    const double convex[4][2] = {{6, 0.5}, {1, 10.5}, {15, 4.95}, {16, 4.2}};
    // A self-crossing one: only its counter-clockwise lobe (x from the crossing at (5.3, 6.2)
    // to 10.3) is filled; the clockwise lobe on the left stays empty.
    const double bowtie[4][2] = {{0.3, 0.2}, {10.3, 12.2}, {10.3, 2.2}, {0.3, 10.2}};
    const double lobe[3][2] = {{5.3, 6.2}, {10.3, 12.2}, {10.3, 2.2}};
    struct Case {
        const char* name;
        const double (*quad)[2];
        const double (*shape)[2];
        int corners;
    } cases[] = {{"convex", convex, convex, 4}, {"self-crossing", bowtie, lobe, 3}};
    for (const Case& k : cases) {
        GrayCanvas c(20, 16);
        const auto* q = k.quad;
        // The float copies differ from the double corners by far less than the 1e-3 margin, so the
        // classification below holds for both.
        R::FillQuadrilateral(c.Plane(), float(q[0][0]), float(q[0][1]), float(q[1][0]), float(q[1][1]),
                             float(q[2][0]), float(q[2][1]), float(q[3][0]), float(q[3][1]));
        int filled = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                // Classify needs a convex outline, so the self-crossing case is judged against its
                // filled lobe instead of its own four corners.
                const int where = Classify(k.shape, k.corners, x, y, 1e-3);
                // Checks the test data, not the rasteriser: a pixel almost on an edge would have
                // no certain expected value. Anyone changing the corners must keep them clear of
                // whole-number positions.
                ASSERT_NE(where, 0) << k.name << ": sample on an edge";
                ASSERT_EQ(c.At(x, y), where > 0 ? 255 : 0) << k.name << " (" << x << ", " << y << ")";
                filled += where > 0;
            }
        // Makes sure that the comparison above was not merely empty against empty.
        EXPECT_GT(filled, 10) << k.name;
    }

    // An odd number of corners turning the other way (concave) fills nothing.
    GrayCanvas concave(20, 16);
    R::FillQuadrilateral(concave.Plane(), 6, 0.5f, 4, 10.5f, 11, 4.95f, 12, 4.2f);
    EXPECT_EQ(concave.CountNonZero(), 0);

    // The soft edge fills such a band too, with its gradational value.
    GrayCanvas soft(20, 16);
    R::FillGradationalQuadrilateral(soft.Plane(), 6, 0.5f, 1, 10.5f, 15, 4.95f, 16, 4.2f, 30);
    const double len = std::sqrt(5.0 * 5.0 + 10.0 * 10.0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            const int where = Classify(convex, 4, x, y, 1e-3);
            // Distance from the first edge, whose direction is (-5, 10), scaled so that 30 pixels
            // equal 255. Pixel (10, 3) is 52.5 / 11.18 = 4.70 away, so s = 39.9 and the expected
            // value is 215.
            const double s = ((x - 6.0) * 10.0 - (y - 0.5) * -5.0) / len * 255.0 / 30.0;
            const int want = where > 0 ? (s < 0 ? 255 : s > 255 ? 0 : int(255.0 - s)) : 0;
            // Values are truncated, so a tiny rounding difference next to a whole number moves the
            // result by one level.
            ASSERT_NEAR(soft.At(x, y), want, 1) << "soft (" << x << ", " << y << ")";
        }
}

TEST(GrayRaster, HostileArgumentsWriteNothingOutside) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    // The finite values matter as well: 1e30f does not fit an int and its square does not fit a
    // float, and 255 / 1e-40f overflows a float when that value arrives as a feather.
    const float hostile[] = {nan, inf, -inf, big, -big, 1e30f, -1e30f, 1e-40f, 0.0f, -7.5f, 1e7f};
    using Op = std::function<void(const R::Plane&, const float*)>;
    // One operation behind a uniform signature that takes its arguments as an array. argc must
    // equal the size of base, because slots up to argc are overwritten in a copy of base.
    struct OpCase {
        const char* name;
        int argc;
        std::vector<float> base;
        Op op;
    } ops[] = {
        {"DrawLine",
         7,
         {3, 4, 6, 20, 13, 3, 2},
         [](const R::Plane& p, const float* a) {
             R::DrawLine(p, a[0], a[1], a[2], a[3], a[4], a[5], a[6], 0);
         }},
        {"FillQuadrilateral",
         8,
         {2, 2, 3, 12, 18, 13, 17, 1},
         [](const R::Plane& p, const float* a) {
             R::FillQuadrilateral(p, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
         }},
        {"FillGradationalQuadrilateral",
         9,
         {2, 12, 18, 13, 17, 1, 2, 2, 3},
         [](const R::Plane& p, const float* a) {
             R::FillGradationalQuadrilateral(p, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
         }},
        {"FillCircle",
         3,
         {9, 7, 5},
         [](const R::Plane& p, const float* a) { R::FillCircle(p, a[0], a[1], a[2]); }},
        {"FillGradationalCircle",
         4,
         {9, 7, 2, 6},
         [](const R::Plane& p, const float* a) { R::FillGradationalCircle(p, a[0], a[1], a[2], a[3]); }},
    };
    for (const OpCase& op : ops) {
        GrayCanvas ref(21, 15);
        op.op(ref.Plane(), op.base.data());
        // Without this, the blank canvas demanded below for NaN and infinity would prove nothing,
        // as the base arguments might draw nothing themselves.
        ASSERT_GT(ref.CountNonZero(), 0) << op.name << " draws nothing with sane arguments";
        for (int slot = 0; slot < op.argc; ++slot)
            for (float v : hostile) {
                // A fresh copy for each value keeps exactly one argument hostile, so a failure
                // names its cause.
                std::vector<float> args = op.base;
                args[static_cast<std::size_t>(slot)] = v;
                GrayCanvas c(21, 15);
                op.op(c.Plane(), args.data());
                EXPECT_TRUE(c.GuardsIntact()) << op.name << " argument " << slot << " = " << v;
                // One NaN or infinity must suppress the whole shape. Finite extremes may
                // legitimately draw, for instance a huge circle over the canvas, so for them only
                // the guard bytes count.
                if (!std::isfinite(v)) {
                    EXPECT_EQ(c.CountNonZero(), 0) << op.name << " argument " << slot << " = " << v;
                }
            }
        // Everything equal (a point) and everything huge.
        std::vector<float> same(static_cast<std::size_t>(op.argc), 5.0f);
        // Both calls share one canvas and no pixel is checked, since a line with every argument 5
        // is a visible dot. Only writes outside the drawing would fail.
        std::vector<float> huge(static_cast<std::size_t>(op.argc), 3e38f);
        GrayCanvas c(21, 15);
        op.op(c.Plane(), same.data());
        op.op(c.Plane(), huge.data());
        EXPECT_TRUE(c.GuardsIntact()) << op.name;
    }
}

TEST(GrayRaster, UnusablePlaneIsLeftAlone) {
    GrayCanvas c(16, 16);
    // Each plane below spoils one field of this usable one: no memory, a zero or negative size, or
    // a stride of 8 that is shorter than the 16-pixel row. Apart from the null one they point into
    // the canvas, where a stray write is noticed.
    const R::Plane good = c.Plane();
    const R::Plane planes[] = {
        {nullptr, 16, 16, good.stride},    {good.bits, 0, 16, good.stride},   {good.bits, 16, 0, good.stride},
        {good.bits, -16, 16, good.stride}, {good.bits, 16, -16, good.stride}, {good.bits, 16, 16, 8},
    };
    for (const R::Plane& p : planes) {
        // The shapes are larger than the canvas, so an operation that accepted one of these planes
        // would have pixels to write.
        R::FillQuadrilateral(p, -1, -1, -1, 20, 20, 20, 20, -1);
        R::FillGradationalQuadrilateral(p, -1, 20, 20, 20, 20, -1, -1, -1, 30);
        R::FillCircle(p, 8, 8, 20);
        R::FillGradationalCircle(p, 8, 8, 0, 20);
        R::DrawLine(p, 0, 0, 30, 15, 15, 30, 2, 0);
    }
    EXPECT_EQ(c.CountNonZero(), 0);
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(GrayRaster, ZeroFeatherGivesHardEdges) {
    GrayCanvas c(40, 30);
    // With a feather of 0 the fall-off has no width and 255 / feather has no finite value, so only
    // 0 and 255 may appear. The second segment goes on from the end of the first, without its
    // start cap, and tapers from 9 to 3.
    R::DrawLine(c.Plane(), 5.3f, 7.1f, 9, 31.7f, 20.4f, 9, 0, 0);
    R::DrawLine(c.Plane(), 31.7f, 20.4f, 9, 12.2f, 25.9f, 3, 0, 1);
    int full = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            ASSERT_TRUE(c.At(x, y) == 0 || c.At(x, y) == 255) << "(" << x << ", " << y << ")";
            full += c.At(x, y) == 255;
        }
    EXPECT_GT(full, 200);
    EXPECT_TRUE(c.GuardsIntact());
}

// The brute-force references: the disc, and the line as the convex hull of its two core discs
// (radius width / 2 - 0.5) with a linear fall-off over the feather outside it.
namespace {

double DistanceToCore(double px, double py, double x0, double y0, double c0, double x1, double y1,
                      double c1) {
    // |p - P(t)| - c(t) is convex in t: ternary search over the segment.
    auto f = [&](double t) {
        // The core is the area swept by a disc whose centre and radius both move linearly with t.
        // The result is the distance to the nearest point of that area: for ends (5, 10) and (15,
        // 10) with radius 1.5, the point (10, 8) gives 2 - 1.5 = 0.5.
        const double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
        return std::hypot(px - x, py - y) - (c0 + (c1 - c0) * t);
    };
    double lo = 0, hi = 1;
    // Each step keeps two thirds of the interval, so 60 steps shrink it to about 3e-11 of the
    // segment.
    for (int i = 0; i < 60; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (f(m1) < f(m2))
            hi = m2;
        else
            lo = m1;
    }
    // The search only approaches the ends, so they are evaluated directly. Points inside the core
    // give a negative value, which is raised to 0 and later means full coverage.
    return std::max(0.0, std::min({f(0), f(1), f((lo + hi) / 2)}));
}

}  // namespace

TEST(GrayRaster, FillCircleMatchesSampler) {
    const std::uint64_t seed = 1103;
    Rng rng(seed);
    for (int n = 0; n < 300; ++n) {
        // Centres range 20 pixels beyond the 64 x 48 canvas on each side, so clipped discs and
        // invisible ones occur too. Separate declarators are evaluated in order, which fixes which
        // random number goes where; function arguments would not guarantee that.
        const float cx = rng.Uniform(-20, 84), cy = rng.Uniform(-20, 68), r = rng.Uniform(0, 35);
        GrayCanvas c(64, 48);
        R::FillCircle(c.Plane(), cx, cy, r);
        ASSERT_TRUE(c.GuardsIntact());
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const double d2 = (x - double(cx)) * (x - double(cx)) + (y - double(cy)) * (y - double(cy));
                // The tolerance applies to squared distances, where a small error in position
                // grows with the radius. At r = 35 it is 0.036, about 0.0005 pixel at the rim.
                const double rr = double(r) * r, eps = 1e-3 * (r + 1);
                // -1 marks a pixel too close to the rim to have a certain value, and it is skipped
                // below.
                const int want = d2 < rr - eps ? 255 : d2 > rr + eps ? 0 : -1;
                if (want >= 0 && c.At(x, y) != want) {
                    ADD_FAILURE() << "FillCircle(" << Floats({cx, cy, r}) << ") on 64x48: pixel (" << x
                                  << ", " << y << ") is " << int(c.At(x, y)) << ", expected " << want
                                  << " (seed " << seed << ", case " << n << ")";
                    return;
                }
            }
    }
}

TEST(GrayRaster, QuadrilateralsMatchSampler) {
    const std::uint64_t seed = 2207;
    Rng rng(seed);
    for (int n = 0; n < 300; ++n) {
        // A convex quadrilateral from four increasing angles around a centre, stretched to make
        // thin ones too; listed in decreasing angle, which is counter-clockwise on the screen.
        const double cx = rng.Uniform(-5, 45), cy = rng.Uniform(-5, 35);
        // Both scales are positive, so stretching never mirrors the corners; a mirrored order
        // would be clockwise and fill nothing.
        const double sx = rng.Uniform(0.2f, 20), sy = rng.Uniform(0.2f, 20), rot = rng.Uniform(0, 6.283f);
        double ang[4];
        for (double& a : ang) a = rng.Uniform(0, 6.283f);
        std::sort(ang, ang + 4);
        float q[4][2];
        double v[4][2];
        for (int i = 0; i < 4; ++i) {
            const double a = ang[3 - i];
            const double ux = std::cos(a) * sx, uy = std::sin(a) * sy;
            q[i][0] = float(cx + ux * std::cos(rot) - uy * std::sin(rot));
            q[i][1] = float(cy + ux * std::sin(rot) + uy * std::cos(rot));
            // The reference takes the corners after rounding to float, so it judges the very shape
            // handed to the rasteriser.
            v[i][0] = q[i][0];
            v[i][1] = q[i][1];
        }
        const float feather = rng.Uniform(0.5f, 6);
        GrayCanvas solid(40, 30), soft(40, 30);
        R::FillQuadrilateral(solid.Plane(), q[0][0], q[0][1], q[1][0], q[1][1], q[2][0], q[2][1], q[3][0],
                             q[3][1]);
        R::FillGradationalQuadrilateral(soft.Plane(), q[0][0], q[0][1], q[1][0], q[1][1], q[2][0], q[2][1],
                                        q[3][0], q[3][1], feather);
        ASSERT_TRUE(solid.GuardsIntact() && soft.GuardsIntact());
        const double ex = v[1][0] - v[0][0], ey = v[1][1] - v[0][1];
        const double len = std::sqrt(ex * ex + ey * ey);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const int where = Classify(v, 4, x, y, 1e-3);
                if (where == 0) continue;
                // Grows from 0 on the first edge to 255 at one feather inside it. For the edge (0,
                // 5)-(10, 5) with feather 4, row 4 gives 63.75, hence a coverage of 191.
                const double s = ((x - v[0][0]) * ey - (y - v[0][1]) * ex) / len * 255.0 / feather;
                const int wantSoft = where > 0 ? (s < 0 ? 255 : s > 255 ? 0 : int(255.0 - s)) : 0;
                const int wantSolid = where > 0 ? 255 : 0;
                // The solid fill must match exactly, because pixels near an edge were skipped; the
                // soft one may differ by one level through truncation.
                if (solid.At(x, y) != wantSolid || std::abs(soft.At(x, y) - wantSoft) > 1) {
                    ADD_FAILURE() << "quadrilateral ("
                                  << Floats({q[0][0], q[0][1], q[1][0], q[1][1], q[2][0], q[2][1], q[3][0],
                                             q[3][1]})
                                  << "), feather " << Floats({feather}) << " on 40x30: pixel (" << x << ", "
                                  << y << ") solid " << int(solid.At(x, y)) << " expected " << wantSolid
                                  << ", soft " << int(soft.At(x, y)) << " expected " << wantSoft << " (seed "
                                  << seed << ", case " << n << ")";
                    return;
                }
            }
    }
}

TEST(GrayRaster, DrawLineMatchesSampler) {
    const std::uint64_t seed = 3301;
    Rng rng(seed);
    for (int n = 0; n < 300; ++n) {
        const float x0 = rng.Uniform(-10, 106), y0 = rng.Uniform(-10, 82);
        const float x1 = rng.Uniform(-10, 106), y1 = rng.Uniform(-10, 82);
        // Widths start at 1, which makes the smallest core radius 1 / 2 - 0.5 = 0 and never a
        // negative one.
        const float w0 = rng.Uniform(1, 30);
        const float w1 = n % 2 ? w0 : rng.Uniform(1, 30);  // equal and different widths
        // The feather stays above zero because the reference divides by it.
        const float feather = rng.Uniform(0.5f, 5);
        GrayCanvas c(96, 72);
        R::DrawLine(c.Plane(), x0, y0, w0, x1, y1, w1, feather, 0);
        ASSERT_TRUE(c.GuardsIntact());
        const double c0 = w0 / 2.0 - 0.5, c1 = w1 / 2.0 - 0.5;
        // Beyond the bounding box of the soft band nothing may be drawn; inside it, the sampler.
        const double reach = std::max(c0, c1) + feather + 1;
        const double bl = std::min(x0, x1) - reach, br = std::max(x0, x1) + reach;
        const double bt = std::min(y0, y1) - reach, bb = std::max(y0, y1) + reach;
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 96; ++x) {
                const bool away = x < bl || x > br || y < bt || y > bb;
                // Far pixels take a distance of one whole feather, which yields 0 below and saves
                // them the 60-step search.
                const double d = away ? feather : DistanceToCore(x, y, x0, y0, c0, x1, y1, c1);
                const double t = 255.0 - d * 255.0 / feather;
                const int want = t >= 255 ? 255 : t <= 0 ? 0 : int(t);
                // No pixel is skipped near an edge here: the fall-off is continuous, so a tiny
                // shift in position changes the value only slightly. At the steepest, feather 0.5,
                // it falls by 510 levels per pixel, and an error of 0.001 pixel is half a level.
                if (std::abs(c.At(x, y) - want) > 1) {
                    ADD_FAILURE() << "DrawLine(" << Floats({x0, y0, w0, x1, y1, w1, feather})
                                  << ", 0) on 96x72: pixel (" << x << ", " << y << ") is " << int(c.At(x, y))
                                  << ", expected " << want << " (seed " << seed << ", case " << n << ")";
                    return;
                }
            }
    }
}
