// The rasteriser's faster paths against the per-pixel ones, byte for byte, with fixed seeds:
// every instruction set's row runs against the per-pixel functions, and random strokes drawn
// both by the rasteriser and by the reference (the rasteriser as first built, one pixel at a
// time), as the engines draw them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "LxGrayRaster_p.h"
#include "RasterRuns_p.h"
#include "tests/GrayCanvas.h"
#include "tests/ReferenceRaster.h"

namespace runs = lxboard::raster::runs;
using lxboard::bitmap::Isa;

namespace {

struct Rng {
    std::uint64_t s;
    explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 7) {}
    std::uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s >> 16);
    }
    float Uniform(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(Next() % 1000003u) / 1000003.0f;
    }
};

const char* Name(Isa isa) { return isa == Isa::Scalar ? "scalar" : isa == Isa::Sse2 ? "SSE2" : "AVX2"; }

// Now and then a value that no drawing should meet but that must not change the result either.
float Odd(Rng& rng, float usual) {
    switch (rng.Next() % 40) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return 0.0f;
        case 4: return -0.0f;
        case 5: return 1e30f;
        default: return usual;
    }
}

// A row of old values with runs of 0, 255 and anything, so that groups already solid are met.
std::vector<BYTE> OldRow(Rng& rng, int n) {
    std::vector<BYTE> row(static_cast<std::size_t>(n));
    int x = 0;
    while (x < n) {
        const int kind = static_cast<int>(rng.Next() % 3);
        const int run = 1 + static_cast<int>(rng.Next() % 24);
        for (int i = 0; i < run && x < n; ++i, ++x)
            row[static_cast<std::size_t>(x)] =
                static_cast<BYTE>(kind == 0   ? 0
                                  : kind == 1 ? 255
                                              : static_cast<int>(rng.Next() & 255));
    }
    return row;
}

}  // namespace

TEST(RasterRuns, EveryInstructionSetGivesThePerPixelBytes) {
    std::vector<Isa> sets;
    std::string names;
    for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Avx2})
        if (runs::RunsFor(isa)) {
            sets.push_back(isa);
            names += std::string(" ") + Name(isa);
        }
    std::printf("rasteriser runs compared:%s\n", names.c_str());
    ASSERT_EQ(&runs::Best(), runs::RunsFor(sets.back()));

    Rng rng(30);
    const int width = 80;
    for (int round = 0; round < 3000; ++round) {
        const std::vector<BYTE> old = OldRow(rng, width);
        const int xl = static_cast<int>(rng.Next() % width);
        const int xr = xl + static_cast<int>(rng.Next() % static_cast<unsigned>(width - xl + 1));
        const bool ring = round % 2 != 0;
        // Parameters as the shapes make them: centre or edge near the run, a feather of 0.25 to 8.
        const float c = Odd(rng, rng.Uniform(-20.0f, 100.0f));
        const float A = Odd(rng, rng.Uniform(0.0f, 900.0f));
        const float r = Odd(rng, rng.Uniform(-1.0f, 40.0f));
        const float R = Odd(rng, r + rng.Uniform(0.0f, 8.0f));
        const float a = Odd(rng, rng.Uniform(-1.0f, 1.0f));
        const float b = Odd(rng, rng.Uniform(-60.0f, 60.0f));
        const float k = Odd(rng, rng.Uniform(0.5f, 300.0f));
        std::vector<BYTE> want = old;
        for (int x = xl; x < xr; ++x) {
            if (ring)
                runs::RingPixel(want.data(), x, c, A, r * r, R * R, r, k);
            else
                runs::GradPixel(want.data(), x, c, a, b, k);
        }
        for (Isa isa : sets) {
            std::vector<BYTE> got = old;
            if (ring)
                runs::RunsFor(isa)->ring(got.data(), xl, xr - 1, width, c, A, r * r, R * R, r, k);
            else
                runs::RunsFor(isa)->grad(got.data(), xl, xr, width, c, a, b, k);
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(got[static_cast<std::size_t>(x)], want[static_cast<std::size_t>(x)])
                    << Name(isa) << (ring ? " ring" : " grad") << " round " << round << " x=" << x << " run "
                    << xl << ".." << xr;
        }
    }
}

// Random strokes, drawn segment by segment with the start cap skipped after the first, as the
// engines draw them: equal and changing widths, thin and wide pens, feathers from 0 to 4, partly
// off the plane. Every instruction set draws each stroke; the reference draws it once.
TEST(RasterRuns, RandomStrokesMatchTheReferenceByteForByte) {
    std::vector<Isa> sets;
    for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Avx2})
        if (runs::RunsFor(isa)) sets.push_back(isa);
    struct Segment {
        float x0, y0, w0, x1, y1, w1;
    };
    Rng rng(1103);
    const int w = 181, h = 127;
    long long compared = 0;
    for (int stroke = 0; stroke < 160; ++stroke) {
        const int thin = stroke % 4;
        const float base = thin == 0 ? rng.Uniform(0.2f, 2.5f) : rng.Uniform(0.5f, 90.0f);
        const float feather = stroke % 7 == 0 ? 0.0f : rng.Uniform(0.25f, 4.0f);
        const bool varying = stroke % 3 == 0;
        float x = rng.Uniform(-20.0f, w + 20.0f), y = rng.Uniform(-20.0f, h + 20.0f);
        float pw = base;
        std::vector<Segment> segments;
        const int points = 2 + static_cast<int>(rng.Next() % 40);
        for (int i = 0; i < points; ++i) {
            const float step = rng.Uniform(0.0f, i % 9 == 0 ? 40.0f : 12.0f);
            const float turn = rng.Uniform(0.0f, 6.2831853f);
            float nx = x + step * std::cos(turn), ny = y + step * std::sin(turn);
            if (i % 11 == 5) {  // engines snap to whole pixels; some segments have no length
                nx = std::round(x);
                ny = std::round(y);
            }
            const float nw = varying ? std::max(0.1f, pw + rng.Uniform(-3.0f, 3.0f)) : pw;
            segments.push_back({x, y, pw, nx, ny, nw});
            x = nx;
            y = ny;
            pw = nw;
        }
        GrayCanvas theirs(w, h);
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const Segment& g = segments[i];
            ReferenceRaster::DrawLine(theirs.Plane(), g.x0, g.y0, g.w0, g.x1, g.y1, g.w1, feather, i > 0);
        }
        for (Isa isa : sets) {
            ASSERT_TRUE(runs::UseForTests(isa));
            GrayCanvas ours(w, h);
            for (std::size_t i = 0; i < segments.size(); ++i) {
                const Segment& g = segments[i];
                lxboard::raster::DrawLine(ours.Plane(), g.x0, g.y0, g.w0, g.x1, g.y1, g.w1, feather, i > 0);
            }
            ASSERT_TRUE(ours.GuardsIntact()) << Name(isa) << " stroke " << stroke;
            for (int py = 0; py < h; ++py)
                for (int px = 0; px < w; ++px) {
                    ASSERT_EQ(ours.At(px, py), theirs.At(px, py))
                        << Name(isa) << " stroke " << stroke << " width " << base << " feather " << feather
                        << " at (" << px << ", " << py << ")";
                    ++compared;
                }
        }
    }
    runs::UseForTests(lxboard::bitmap::BestIsa());
    EXPECT_EQ(compared, 160LL * w * h * static_cast<long long>(sets.size()));
}

// The building blocks on their own, with corners anywhere (convex, concave, crossing, clockwise)
// and circles of any radius, each drawn over the previous ones.
namespace {
void DrawRandomShapesBothWays() {
    Rng rng(4242);
    const int w = 97, h = 83;
    GrayCanvas ours(w, h), theirs(w, h);
    for (int shape = 0; shape < 4000; ++shape) {
        auto v = [&] { return Odd(rng, rng.Uniform(-30.0f, 120.0f)); };
        const int kind = static_cast<int>(rng.Next() % 4);
        if (kind == 0) {
            const float c[8] = {v(), v(), v(), v(), v(), v(), v(), v()};
            lxboard::raster::FillQuadrilateral(ours.Plane(), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
            ReferenceRaster::FillQuadrilateral(theirs.Plane(), c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                                               c[7]);
        } else if (kind == 1) {
            const float c[8] = {v(), v(), v(), v(), v(), v(), v(), v()};
            const float f = Odd(rng, rng.Uniform(0.0f, 6.0f));
            lxboard::raster::FillGradationalQuadrilateral(ours.Plane(), c[0], c[1], c[2], c[3], c[4], c[5],
                                                          c[6], c[7], f);
            ReferenceRaster::FillGradationalQuadrilateral(theirs.Plane(), c[0], c[1], c[2], c[3], c[4], c[5],
                                                          c[6], c[7], f);
        } else if (kind == 2) {
            const float cx = v(), cy = v(), r = Odd(rng, rng.Uniform(-2.0f, 50.0f));
            lxboard::raster::FillCircle(ours.Plane(), cx, cy, r);
            ReferenceRaster::FillCircle(theirs.Plane(), cx, cy, r);
        } else {
            const float cx = v(), cy = v(), r = Odd(rng, rng.Uniform(-2.0f, 50.0f));
            const float R = Odd(rng, r + rng.Uniform(0.0f, 10.0f));
            lxboard::raster::FillGradationalCircle(ours.Plane(), cx, cy, r, R);
            ReferenceRaster::FillGradationalCircle(theirs.Plane(), cx, cy, r, R);
        }
        if (shape % 50 == 49) {
            ASSERT_TRUE(ours.GuardsIntact());
            for (int py = 0; py < h; ++py)
                for (int px = 0; px < w; ++px)
                    ASSERT_EQ(ours.At(px, py), theirs.At(px, py))
                        << "after shape " << shape << " at (" << px << ", " << py << ")";
            if (shape % 400 == 399) {  // start again from an empty plane now and then
                ours = GrayCanvas(w, h);
                theirs = GrayCanvas(w, h);
            }
        }
    }
}

}  // namespace

TEST(RasterRuns, RandomShapesMatchTheReferenceByteForByte) {
    for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Avx2}) {
        if (!runs::UseForTests(isa)) continue;
        SCOPED_TRACE(Name(isa));
        DrawRandomShapesBothWays();
        if (HasFatalFailure()) break;
    }
    runs::UseForTests(lxboard::bitmap::BestIsa());
}
