// The GDI+ helpers under a real GDI+: path points, stroked outlines, images from resources.

#include <gtest/gtest.h>
#include <lxdraw/DrawingHelpers.h>

#include <cmath>
#include <vector>

#include "lxdrawing_test.h"

using namespace Gdiplus;

namespace {

// One guard for the whole program, as every program that draws holds it.
CGdiplusSession g_session;

std::vector<PointF> PointsOf(GraphicsPath& path) {
    std::vector<PointF> points(path.GetPointCount());
    if (!points.empty()) path.GetPathPoints(points.data(), static_cast<INT>(points.size()));
    return points;
}

bool HasPoint(const std::vector<PointF>& points, float x, float y) {
    for (const PointF& p : points)
        if (std::fabs(p.X - x) < 0.01f && std::fabs(p.Y - y) < 0.01f) return true;
    return false;
}

// Anti-aliased 1-pixel outline of the path on a transparent 64 by 64 bitmap.
struct Stroke {
    explicit Stroke(GraphicsPath& path) : bitmap(64, 64, PixelFormat32bppPARGB) {
        Graphics g(&bitmap);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.Clear(Color(0, 0, 0, 0));
        Pen pen(Color(255, 0, 0, 0), 1.0f);
        g.DrawPath(&pen, &path);
    }
    BYTE Alpha(int x, int y) {
        Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetA();
    }
    // Pixels with ink outside the columns left..right and the rows top..bottom.
    int InkOutside(int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if ((x < left || x > right || y < top || y > bottom) && Alpha(x, y) != 0) ++n;
        return n;
    }
    Bitmap bitmap;
};

TEST(DrawingHelpers, SessionStartsGdiplusAndNests) {
    ASSERT_NE(g_session.GetToken(), 0u);
    {
        CGdiplusSession inner;
        EXPECT_NE(inner.GetToken(), 0u);
    }
    // The program's own session still holds GDI+ up.
    Bitmap bitmap(4, 4, PixelFormat32bppARGB);
    EXPECT_EQ(bitmap.GetLastStatus(), Ok);
}

TEST(DrawingHelpers, OneRadiusFormsAreFourQuarterCircles) {
    auto path = CreateRoundRectPath(Rect(0, 0, 30, 30), 3);
    auto pathF = CreateRoundRectPath(RectF(0.0f, 0.0f, 30.0f, 30.0f), 3.0f);
    for (GraphicsPath* p : {path.get(), pathF.get()}) {
        ASSERT_EQ(p->GetLastStatus(), Ok);
        EXPECT_EQ(p->GetFillMode(), FillModeAlternate);
        const auto points = PointsOf(*p);
        // Each quarter circle of diameter 6 starts and ends 3 pixels from its corner.
        for (auto [x, y] : {std::pair{0.f, 3.f},
                            {3.f, 0.f},
                            {27.f, 0.f},
                            {30.f, 3.f},
                            {30.f, 27.f},
                            {27.f, 30.f},
                            {3.f, 30.f},
                            {0.f, 27.f}})
            EXPECT_TRUE(HasPoint(points, x, y)) << x << "," << y;
        for (const PointF& pt : points) {
            EXPECT_GE(pt.X, -0.01f);
            EXPECT_LE(pt.X, 30.01f);
            EXPECT_GE(pt.Y, -0.01f);
            EXPECT_LE(pt.Y, 30.01f);
        }
        // No square corner.
        EXPECT_FALSE(HasPoint(points, 0, 0));
        EXPECT_FALSE(HasPoint(points, 30, 30));
        // One closed figure.
        PathData data;
        p->GetPathData(&data);
        ASSERT_GT(data.Count, 0);
        EXPECT_TRUE(data.Types[data.Count - 1] & PathPointTypeCloseSubpath);
    }
}

TEST(DrawingHelpers, RadiusZeroGivesThePlainRectangle) {
    auto path = CreateRoundRectPath(Rect(2, 3, 10, 20), 0);
    auto pathF = CreateRoundRectPath(RectF(2.0f, 3.0f, 10.0f, 20.0f), 0.0f);
    auto four = CreateRoundRectPath(Rect(2, 3, 10, 20), 0, 0, 0, 0);
    for (GraphicsPath* p : {path.get(), pathF.get(), four.get()}) {
        const auto points = PointsOf(*p);
        for (auto [x, y] : {std::pair{2.f, 3.f}, {12.f, 3.f}, {12.f, 23.f}, {2.f, 23.f}})
            EXPECT_TRUE(HasPoint(points, x, y)) << x << "," << y;
        RectF bounds;
        p->GetBounds(&bounds);
        EXPECT_FLOAT_EQ(bounds.X, 2.0f);
        EXPECT_FLOAT_EQ(bounds.Width, 10.0f);
        EXPECT_FLOAT_EQ(bounds.Height, 20.0f);
    }
}

TEST(DrawingHelpers, FourRadiusFormSquaresTheZeroCorners) {
    const Rect r(10, 10, 40, 30);  // right 50, bottom 40
    // Square left corners, rounded right corners (a grip on the right of its body).
    auto right = CreateRoundRectPath(r, 0, 6, 6, 0);
    auto pr = PointsOf(*right);
    EXPECT_TRUE(HasPoint(pr, 10, 10));
    EXPECT_TRUE(HasPoint(pr, 10, 40));
    EXPECT_TRUE(HasPoint(pr, 38, 10));  // the top edge ends where the top-right box begins
    EXPECT_FALSE(HasPoint(pr, 50, 10));
    EXPECT_FALSE(HasPoint(pr, 50, 40));
    // Rounded left corners, square right corners: the bottom edge runs straight from the
    // bottom-right corner to where the bottom-left box begins.
    auto left = CreateRoundRectPath(r, 6, 0, 0, 6);
    auto pl = PointsOf(*left);
    EXPECT_TRUE(HasPoint(pl, 50, 10));
    EXPECT_TRUE(HasPoint(pl, 50, 40));
    EXPECT_TRUE(HasPoint(pl, 22, 40));
    EXPECT_FALSE(HasPoint(pl, 10, 10));
    EXPECT_FALSE(HasPoint(pl, 10, 40));

    for (GraphicsPath* p : {right.get(), left.get()}) {
        Stroke s(*p);
        EXPECT_EQ(s.InkOutside(10, 10, 50, 40), 0);
    }
    Stroke sr(*right);
    EXPECT_NE(sr.Alpha(10, 10), 0);  // square corner inked
    EXPECT_EQ(sr.Alpha(50, 10), 0);  // rounded corner cut
    EXPECT_NE(sr.Alpha(30, 40), 0);  // bottom edge present
    Stroke sl(*left);
    EXPECT_NE(sl.Alpha(50, 40), 0);
    EXPECT_EQ(sl.Alpha(10, 40), 0);
    EXPECT_NE(sl.Alpha(30, 40), 0);
    EXPECT_NE(sl.Alpha(15, 40), 0);  // the bottom edge reaches the arc
}

TEST(DrawingHelpers, OneRadiusOutlineStaysInside) {
    auto path = CreateRoundRectPath(Rect(10, 10, 30, 30), 3);
    Stroke s(*path);
    EXPECT_EQ(s.InkOutside(10, 10, 40, 40), 0);
    EXPECT_NE(s.Alpha(25, 10), 0);
    EXPECT_EQ(s.Alpha(10, 10), 0);
}

// Heap traffic between loading and drawing: a loader that let go of its bytes would show garbage.
void Churn() {
    std::vector<std::vector<unsigned char>> junk;
    for (int i = 0; i < 64; ++i) junk.emplace_back(4096 + i * 97, static_cast<unsigned char>(i));
    for (int i = 0; i < 8; ++i) {
        auto other = LoadImageFromResource(::GetModuleHandleW(nullptr), L"PNG", IDP_SPLIT);
        ASSERT_TRUE(other);
    }
}

TEST(DrawingHelpers, ResourceImageDrawsLongAfterLoading) {
    auto image = LoadImageFromResource(::GetModuleHandleW(nullptr), L"PNG", IDP_SPLIT);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetLastStatus(), Ok);
    EXPECT_EQ(image->GetWidth(), 8u);
    EXPECT_EQ(image->GetHeight(), 8u);
    Churn();
    Bitmap target(20, 10, PixelFormat32bppARGB);
    for (int round = 0; round < 2; ++round) {
        {
            Graphics g(&target);
            g.Clear(Color(0, 0, 0, 0));
            ASSERT_EQ(g.DrawImage(image.get(), round * 10, 1, 8, 8), Ok);
        }
        Color top, bottom;
        target.GetPixel(round * 10 + 4, 2, &top);
        target.GetPixel(round * 10 + 4, 7, &bottom);
        EXPECT_EQ(top.GetValue(), 0xFFFF0000u) << "round " << round;
        EXPECT_EQ(bottom.GetValue(), 0xFF0000FFu) << "round " << round;
        Churn();
    }
}

TEST(DrawingHelpers, MissingResourceGivesNull) {
    HMODULE self = ::GetModuleHandleW(nullptr);
    EXPECT_FALSE(LoadImageFromResource(self, L"PNG", 9999));
    EXPECT_FALSE(LoadImageFromResource(self, L"NOPE", IDP_SPLIT));
    EXPECT_FALSE(LoadImageFromResource(self, RT_BITMAP, IDP_SPLIT));
}

}  // namespace
