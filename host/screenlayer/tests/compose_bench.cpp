// The captured screen's update path at full-HD and 4K: one stroke update (rasterise the new
// segment, refresh and compose the dirty rectangle, copy it to the window's bitmap) and one full
// recomposition, each beside a memcpy of the same frame. Whole frames are composed in row bands on
// a few threads: those benchmarks count the time that passes, not the caller's processor time.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "LayerRules.h"
#include "ShadeRules.h"

using namespace ScreenLayer;
namespace bci = BoardContentsInterface;

namespace {

struct Frame {
    CLxBitmap screen, annotation, merged, window;
    Frame(int w, int h) {
        screen.Create(w, h, 32);
        annotation.Create(w, h, 32);
        merged.Create(w, h, 32);
        window.Create(w, h, 32);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<DWORD*>(screen.GetRow(y));
            for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | static_cast<DWORD>(x * 7 + y * 13);
        }
        // Some finished ink spread over the frame.
        for (int y = 0; y < h; y += 4) {
            auto* row = reinterpret_cast<DWORD*>(annotation.GetRow(y));
            for (int x = 0; x < w; x += 3) row[x] = 0x80800000u;
        }
    }
};

void BM_StrokeUpdate(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Frame f(w, h);
    CLayerComposer composer(f.screen, f.annotation, f.merged);
    bci::NormalPenToolInfo pen(0, 1);
    bci::LineInfo line(8, 0xFFFF0000, 0);
    bci::SurfaceInfo surface(0);
    bci::EnvironmentInfo env(-1, 0);
    std::unique_ptr<bci::IDrawable> d(
        bci::CreateDrawable(SIZE{w, h}, nullptr, nullptr, &env, &pen, &line, &surface));
    if (!d) {
        state.SkipWithError("no pen engine");
        return;
    }
    int x = 100, y = h / 2, step = 0;
    d->AddPoint(bci::MousePt(static_cast<short>(x), static_cast<short>(y), bci::MOUSEPT_FIRST, 0));
    for (auto _ : state) {
        // One new pointer sample 6 px on, as a mouse move at speed gives.
        const int nx = 100 + (step * 6) % (w - 200), ny = h / 2 + (step % 40) - 20;
        ++step;
        d->AddPoint(bci::MousePt(static_cast<short>(nx), static_cast<short>(ny), 0, 8));
        RECT dirty{std::min(x, nx) - 12, std::min(y, ny) - 12, std::max(x, nx) + 12, std::max(y, ny) + 12};
        composer.ComposeDrawable(*d, dirty, false);
        CopyRect(f.window, f.merged, dirty);
        x = nx;
        y = ny;
        if (step % 200 == 0) {  // keep the stroke short, as a real one is
            d.reset(bci::CreateDrawable(SIZE{w, h}, nullptr, nullptr, &env, &pen, &line, &surface));
            d->AddPoint(bci::MousePt(static_cast<short>(x), static_cast<short>(y), bci::MOUSEPT_FIRST, 0));
        }
        benchmark::ClobberMemory();
    }
}

void BM_FullRecompose(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Frame f(w, h);
    CLayerComposer composer(f.screen, f.annotation, f.merged);
    for (auto _ : state) {
        composer.ComposeAnnotation(composer.Whole());
        if (state.range(2)) CopyRect(f.window, f.merged, composer.Whole());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w) * h * 4);
}

void BM_MemcpyFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Frame f(w, h);
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
    for (auto _ : state) {
        std::memcpy(f.merged.GetRow(h - 1), f.screen.GetRow(h - 1), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// The shade: one drag step of the curtain (render the curtain, compose the ink over it into the
// frame over the old and the new curtain, copy that to the tiles' source). Third argument: 0 no
// ink; n: ink on every n-th row across the whole width (a dense worst case), else a handful of
// strokes of 8-pixel ink. Fourth: 1 the curtain's kept rows and the ink's inked spans (as the
// shade draws), 0 the whole shade bitmap rendered and then composed with every ink row read (two
// passes over the frame, for comparison).
void BM_ShadeDragStep(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const bool keptRows = state.range(3) != 0;
    CLxBitmap shade, frame, ink, tiles, button;
    CShadeImage image;
    CInkRows spans;  // kept across the steps, as the shade keeps it while the ink stays
    if (!keptRows) shade.Create(w, h, 32);
    frame.Create(w, h, 32);
    ink.Create(w, h, 32);
    tiles.Create(w, h, 32);
    button.Create(64, 32, 32);
    const int inkRows = static_cast<int>(state.range(2));
    for (int y = 0; inkRows > 0 && y < h; y += inkRows) {
        auto* row = reinterpret_cast<DWORD*>(ink.GetRow(y));
        for (int x = 0; x < w; x += 3) row[x] = 0x80800000u;
    }
    for (int stroke = 0; inkRows < 0 && stroke < 6; ++stroke)
        for (int y = h / 8 + stroke * h / 8; y < h / 8 + stroke * h / 8 + 8; ++y) {
            auto* row = reinterpret_cast<DWORD*>(ink.GetRow(y));
            for (int x = w / 4; x < w / 2; ++x) row[x] = 0xFF000000u;
        }
    ShadeLook look;
    RECT closeButton;
    int step = 0;
    for (auto _ : state) {
        const POINT from{(step % 50) * 6, 0}, to{(step % 50) * 6 + 6, 0};
        ++step;
        const RECT dirty{std::min(from.x, to.x), 0, w, h};
        if (keptRows) {
            image.Render(SIZE{w, h}, to, look, button, closeButton);
            ComposeShadeFrame(frame, image, ink, dirty, to, &spans);
        } else {
            RenderShadeBitmap(shade, SIZE{w, h}, to, look, button, closeButton);
            ComposeShadeFrame(frame, shade, ink, dirty, to);
        }
        CopyRect(tiles, frame, dirty);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w) * h * 4);
}

// The drag step's parts at 4K: rendering the curtain, and composing the frame over the whole
// monitor with dense ink (every fourth row).
void BM_ShadeRender(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    CShadeImage image;
    CLxBitmap button;
    button.Create(64, 32, 32);
    ShadeLook look;
    RECT closeButton;
    int step = 0;
    for (auto _ : state) {
        image.Render(SIZE{w, h}, POINT{(step++ % 50) * 6, 0}, look, button, closeButton);
        benchmark::ClobberMemory();
    }
}

void BM_ShadeCompose(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    CShadeImage image;
    CLxBitmap frame, ink, button;
    frame.Create(w, h, 32);
    ink.Create(w, h, 32);
    button.Create(64, 32, 32);
    for (int y = 0; y < h; y += 4) {
        auto* row = reinterpret_cast<DWORD*>(ink.GetRow(y));
        for (int x = 0; x < w; x += 3) row[x] = 0x80800000u;
    }
    ShadeLook look;
    RECT closeButton;
    image.Render(SIZE{w, h}, POINT{0, 0}, look, button, closeButton);
    for (auto _ : state) {
        ComposeShadeFrame(frame, image, ink, RECT{0, 0, w, h}, POINT{0, 0});
        benchmark::ClobberMemory();
    }
}

// The shade: one stroke update (the live stroke into the ink view, its rows' inked spans found
// again, the frame recomposed over the stroke's dirty rectangle).
void BM_ShadeStrokeUpdate(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    CShadeImage shade;
    CLxBitmap frame, ink, inkView, button;
    frame.Create(w, h, 32);
    ink.Create(w, h, 32);
    inkView.Create(w, h, 32);
    button.Create(64, 32, 32);
    ShadeLook look;
    look.drawing = true;
    RECT closeButton;
    shade.Render(SIZE{w, h}, POINT{0, 0}, look, button, closeButton);
    bci::NormalPenToolInfo pen(0, 1);
    bci::LineInfo line(8, 0xFF000000, 0);
    bci::SurfaceInfo surface(0);
    bci::EnvironmentInfo env(-1, 0);
    std::unique_ptr<bci::IDrawable> d(
        bci::CreateDrawable(SIZE{w, h}, nullptr, nullptr, &env, &pen, &line, &surface));
    if (!d) {
        state.SkipWithError("no pen engine");
        return;
    }
    bci::CBmpMerger merger;
    CInkRows spans;
    int x = 100, y = h / 2, step = 0;
    d->AddPoint(bci::MousePt(static_cast<short>(x), static_cast<short>(y), bci::MOUSEPT_FIRST, 0));
    for (auto _ : state) {
        const int nx = 100 + (step * 6) % (w - 200), ny = h / 2 + (step % 40) - 20;
        ++step;
        d->AddPoint(bci::MousePt(static_cast<short>(nx), static_cast<short>(ny), 0, 8));
        RECT dirty{std::min(x, nx) - 12, std::min(y, ny) - 12, std::max(x, nx) + 12, std::max(y, ny) + 12};
        inkView.FillSolidRect(dirty, 0, 0);
        merger.InitDst(&inkView);
        d->Draw(static_cast<unsigned>(-2), &dirty, &ink, &bci::CBmpMerger::AlphaDst, &merger, 0);
        spans.Changed(dirty.top, dirty.bottom);
        ComposeShadeFrame(frame, shade, inkView, dirty, POINT{0, 0}, &spans);
        x = nx;
        y = ny;
        if (step % 200 == 0) {
            d.reset(bci::CreateDrawable(SIZE{w, h}, nullptr, nullptr, &env, &pen, &line, &surface));
            d->AddPoint(bci::MousePt(static_cast<short>(x), static_cast<short>(y), bci::MOUSEPT_FIRST, 0));
        }
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_ShadeDragStep)
    ->ArgNames({"w", "h", "ink", "kept"})
    ->ArgsProduct({{1920}, {1080}, {0, -1, 4}, {1, 0}})
    ->ArgsProduct({{3840}, {2160}, {0, -1, 4}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadeRender)->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadeCompose)->Args({3840, 2160})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadeStrokeUpdate)->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeUpdate)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRecompose)
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->ArgsProduct({{3840}, {2160}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
