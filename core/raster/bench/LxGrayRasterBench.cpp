// The grey rasteriser against cairo and AGG drawing the same round-capped, round-joined
// anti-aliased polylines on an 8-bit plane, at pen widths 1, 5, 20 and 64. All three run in one
// process; the summary after the table gives each one's time over ours for every width (above 1:
// we are faster).
//
// The rasteriser draws a polyline as the stroke engines do: one DrawLine per segment, the start
// cap skipped after the first, with a one-pixel feather (cairo's anti-aliased edge is about one
// pixel wide as well).

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "LxGrayRaster_p.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kFeather = 1.0f;
const int kPenWidths[] = {1, 5, 20, 64};

struct Point {
    float x;
    float y;
};

// A hand-writing-like path: a smooth random walk with 4 to 12 pixel steps that turns back at the
// borders. Fixed seed, so both renderers and every run see the same points.
const std::vector<Point>& Path() {
    static const std::vector<Point> path = [] {
        std::vector<Point> p;
        std::uint32_t s = 12345;
        auto rnd = [&s] {
            s = s * 1664525u + 1013904223u;
            return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
        };
        float x = kWidth / 2.0f, y = kHeight / 2.0f, heading = 0.3f;
        for (int i = 0; i < 2000; ++i) {
            p.push_back({x, y});
            heading += (rnd() - 0.5f) * 1.2f;
            const float step = 4.0f + 8.0f * rnd();
            float nx = x + step * std::cos(heading), ny = y + step * std::sin(heading);
            if (nx < 60 || nx > kWidth - 60 || ny < 60 || ny > kHeight - 60) {
                heading += 3.14159f;
                nx = x + step * std::cos(heading);
                ny = y + step * std::sin(heading);
            }
            x = nx;
            y = ny;
        }
        return p;
    }();
    return path;
}

// The path is drawn as strokes of kStrokePoints points each, as a pen writes: every stroke is
// one polyline with its own caps.
constexpr std::size_t kStrokePoints = 50;

void DrawOurs(const lxboard::raster::Plane& plane, float width) {
    const auto& p = Path();
    for (std::size_t s = 0; s + 1 < p.size(); s += kStrokePoints) {
        const std::size_t end = std::min(p.size(), s + kStrokePoints);
        for (std::size_t i = s + 1; i < end; ++i)
            lxboard::raster::DrawLine(plane, p[i - 1].x, p[i - 1].y, width, p[i].x, p[i].y, width, kFeather,
                                      i > s + 1);
    }
}

void DrawCairo(cairo_t* cr, float width) {
    const auto& p = Path();
    cairo_set_line_width(cr, width);
    for (std::size_t s = 0; s + 1 < p.size(); s += kStrokePoints) {
        const std::size_t end = std::min(p.size(), s + kStrokePoints);
        cairo_move_to(cr, p[s].x, p[s].y);
        for (std::size_t i = s + 1; i < end; ++i) cairo_line_to(cr, p[i].x, p[i].y);
        cairo_stroke(cr);
    }
}

// AGG 2.6 as Debian ships it: an 8-bit grey pixel format, the anti-aliasing scanline rasteriser
// with packed scanlines, and the stroke converter with round caps and joins.
struct Agg {
    agg::rendering_buffer buffer;
    agg::pixfmt_gray8 format;
    agg::renderer_base<agg::pixfmt_gray8> base;
    agg::rasterizer_scanline_aa<> rasteriser;
    agg::scanline_p8 scanline;
    Agg(unsigned char* pixels, int stride)
        : buffer(pixels, kWidth, kHeight, stride), format(buffer), base(format) {}
};

void DrawAgg(Agg& a, float width) {
    const auto& p = Path();
    for (std::size_t s = 0; s + 1 < p.size(); s += kStrokePoints) {
        const std::size_t end = std::min(p.size(), s + kStrokePoints);
        agg::path_storage path;
        path.move_to(p[s].x, p[s].y);
        for (std::size_t i = s + 1; i < end; ++i) path.line_to(p[i].x, p[i].y);
        agg::conv_stroke<agg::path_storage> stroke(path);
        stroke.width(width);
        stroke.line_cap(agg::round_cap);
        stroke.line_join(agg::round_join);
        a.rasteriser.reset();
        a.rasteriser.add_path(stroke);
        agg::render_scanlines_aa_solid(a.rasteriser, a.scanline, a.base, agg::gray8(255));
    }
}

cairo_t* NewCairo(cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    return cr;
}

void BM_Rasteriser(benchmark::State& state) {
    const float width = static_cast<float>(state.range(0));
    std::vector<BYTE> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    const lxboard::raster::Plane plane{pixels.data(), kWidth, kHeight, kWidth};
    for (auto _ : state) {
        std::memset(pixels.data(), 0, pixels.size());  // every iteration draws the same picture
        DrawOurs(plane, width);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Path().size()));
}

void BM_Cairo(benchmark::State& state) {
    const float width = static_cast<float>(state.range(0));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
    cairo_t* cr = NewCairo(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * kHeight;
    for (auto _ : state) {
        cairo_surface_flush(surface);
        std::memset(data, 0, bytes);
        cairo_surface_mark_dirty(surface);
        DrawCairo(cr, width);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Path().size()));
}

void BM_Agg(benchmark::State& state) {
    const float width = static_cast<float>(state.range(0));
    std::vector<BYTE> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    Agg agg(pixels.data(), kWidth);
    for (auto _ : state) {
        std::memset(pixels.data(), 0, pixels.size());
        DrawAgg(agg, width);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Path().size()));
}

BENCHMARK(BM_Rasteriser)->Arg(1)->Arg(5)->Arg(20)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cairo)->Arg(1)->Arg(5)->Arg(20)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Agg)->Arg(1)->Arg(5)->Arg(20)->Arg(64)->Unit(benchmark::kMicrosecond);

// Keeps every run's time per iteration so that the ratios can follow the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                times[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// Both renderers must cover about the same area, or the comparison says nothing.
void PrintCoverage() {
    for (int w : kPenWidths) {
        std::vector<BYTE> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        DrawOurs({pixels.data(), kWidth, kHeight, kWidth}, static_cast<float>(w));
        double ours = 0;
        for (BYTE b : pixels) ours += b;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
        cairo_t* cr = NewCairo(surface);
        DrawCairo(cr, static_cast<float>(w));
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        double theirs = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) theirs += data[y * stride + x];
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        std::vector<BYTE> aggPixels(static_cast<std::size_t>(kWidth) * kHeight);
        Agg agg(aggPixels.data(), kWidth);
        DrawAgg(agg, static_cast<float>(w));
        double aggArea = 0;
        for (BYTE b : aggPixels) aggArea += b;
        std::printf("width %2d: covered area %.0f px (rasteriser) vs %.0f px (cairo), %.0f px (AGG)\n", w,
                    ours / 255, theirs / 255, aggArea / 255);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PrintCoverage();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\ntheir time / rasteriser time (above 1: the rasteriser is faster): %zu points in strokes of "
        "%zu on %dx%d, 8 bits\n",
        Path().size(), kStrokePoints, kWidth, kHeight);
    for (int w : kPenWidths) {
        const std::string suffix = "/" + std::to_string(w);
        const auto ours = reporter.times.find("BM_Rasteriser" + suffix);
        const auto cairo = reporter.times.find("BM_Cairo" + suffix);
        const auto agg = reporter.times.find("BM_Agg" + suffix);
        if (ours == reporter.times.end()) continue;
        std::printf("  width %2d: rasteriser %9.1f us", w, ours->second);
        if (cairo != reporter.times.end())
            std::printf(", cairo %9.1f us (ratio %.2f)", cairo->second, cairo->second / ours->second);
        if (agg != reporter.times.end())
            std::printf(", AGG %9.1f us (ratio %.2f)", agg->second, agg->second / ours->second);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
