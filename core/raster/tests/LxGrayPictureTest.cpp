// Rasterised lines, circles and quadrilaterals turned into colour and merged over a picture the
// way a live stroke reaches the screen (coverage -> premultiplied spans -> CBmpMerger::SolidDst),
// written as a PNG for a reviewer to look at: folder from SCRIBORA_PICTURE_DIR, else the working
// folder. The test checks the merge where coverage is full or absent.

#include <gtest/gtest.h>

#include <LxBoard/LxBitmap.h>
#include <LxBoard/LxGrayBitmap.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "PngOut.h"

namespace {

constexpr int kW = 480;
constexpr int kH = 300;

struct Ink {
    BYTE r, g, b;
};

// Hands the coverage of `grey` to the merger one row span at a time, in `ink`.
void MergeCoverage(CLxGrayBitmap& grey, Ink ink, CLxBitmap& picture) {
    BoardContentsInterface::CBmpMerger merger;
    merger.InitDst(&picture);
    std::vector<tagARGB32_UNION> span(kW);
    for (int y = 0; y < kH; ++y) {
        const BYTE* cov = grey.GetRow(y);
        for (int x = 0; x < kW; ++x) {
            const int a = cov[x];
            span[x].b = static_cast<BYTE>(ink.b * a / 255);
            span[x].g = static_cast<BYTE>(ink.g * a / 255);
            span[x].r = static_cast<BYTE>(ink.r * a / 255);
            span[x].a = static_cast<BYTE>(a);
        }
        BoardContentsInterface::CBmpMerger::SolidDst(span.data(), kW, 0, y, &merger);
    }
}

}  // namespace

TEST(GrayPicture, ShapesMergedOverAPicture) {
    CLxBitmap picture;
    ASSERT_TRUE(picture.Create(kW, kH, 32));
    // An opaque background: a soft diagonal gradient with a checker, so edges are easy to judge.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            auto* p = reinterpret_cast<tagARGB32_UNION*>(picture.GetRow(y)) + x;
            const bool check = ((x / 24) + (y / 24)) % 2 == 0;
            p->r = static_cast<BYTE>(200 + 40 * x / kW - (check ? 12 : 0));
            p->g = static_cast<BYTE>(210 + 30 * y / kH - (check ? 12 : 0));
            p->b = static_cast<BYTE>(235 - (check ? 12 : 0));
            p->a = 255;
        }
    const std::vector<tagARGB32_UNION> background(
        reinterpret_cast<tagARGB32_UNION*>(picture.GetBits()),
        reinterpret_cast<tagARGB32_UNION*>(picture.GetBits()) + kW * kH);

    // Pen strokes: polylines of widths 1 to 24, the last one tapering as a brush does.
    CLxGrayBitmap lines;
    ASSERT_TRUE(lines.Create(kW, kH, 8));
    const float widths[] = {1, 3, 8, 16, 22};
    for (int k = 0; k < 5; ++k) {
        float px = 20, py = 30.0f + 48.0f * k;
        for (int i = 1; i <= 40; ++i) {
            const float x = 20.0f + 7.0f * i, y = 30.0f + 48.0f * k + 14.0f * std::sin(i * 0.35f);
            lines.DrawLine(px, py, widths[k], x, y, widths[k], 1.0f, i > 1);
            px = x;
            py = y;
        }
    }
    for (int i = 0; i < 12; ++i)
        lines.DrawLine(30.0f + 24 * i, 282 + 4 * std::sin(i * 0.8f), 2.0f + 2 * i, 54.0f + 24 * i,
                       282 + 4 * std::sin((i + 1) * 0.8f), 4.0f + 2 * i, 1.5f, i > 0);

    // Discs with soft rims, and quadrilaterals (solid and with a gradational edge).
    CLxGrayBitmap shapes;
    ASSERT_TRUE(shapes.Create(kW, kH, 8));
    for (int i = 0; i < 4; ++i) {
        const float cx = 360, cy = 40.0f + 58 * i, r = 6.0f + 6 * i;
        shapes.FillCircle(cx, cy, r);
        shapes.FillGradationalCircle(cx, cy, r, r + 1.0f + 3 * i);
    }
    shapes.FillQuadrilateral(410, 20, 400, 120, 470, 110, 455, 30);
    shapes.FillGradationalQuadrilateral(400, 150, 470, 150, 470, 135, 400, 135, 15);
    shapes.FillQuadrilateral(405, 160, 415, 250, 465, 270, 445, 175);

    const Ink navy{20, 40, 120}, crimson{190, 20, 40};
    MergeCoverage(lines, navy, picture);
    MergeCoverage(shapes, crimson, picture);

    // Full coverage shows the ink itself, no coverage the picture unchanged.
    int full = 0, none = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int a = lines.GetRow(y)[x], b = shapes.GetRow(y)[x];
            const tagARGB32_UNION p = reinterpret_cast<tagARGB32_UNION*>(picture.GetRow(y))[x];
            if (b == 255) {
                ASSERT_TRUE(p.r == crimson.r && p.g == crimson.g && p.b == crimson.b)
                    << "(" << x << ", " << y << ")";
                ++full;
            } else if (a == 255 && b == 0) {
                ASSERT_TRUE(p.r == navy.r && p.g == navy.g && p.b == navy.b) << "(" << x << ", " << y << ")";
                ++full;
            } else if (a == 0 && b == 0) {
                ASSERT_EQ(p.argb, background[static_cast<std::size_t>((kH - 1 - y) * kW + x)].argb)
                    << "(" << x << ", " << y << ")";
                ++none;
            }
        }
    EXPECT_GT(full, 5000);
    EXPECT_GT(none, 50000);

    const char* dir = std::getenv("SCRIBORA_PICTURE_DIR");
    const std::string path = std::string(dir && *dir ? dir : ".") + "/grey-rasteriser.png";
    EXPECT_TRUE(scribora_testing::WritePngRgba(
        path, kW, kH,
        scribora_testing::RgbaFromPremultipliedBottomUp(picture.GetBits(), kW, kH, picture.GetStride())))
        << path;
    lines.Destroy();
    shapes.Destroy();
    picture.Destroy();
}
