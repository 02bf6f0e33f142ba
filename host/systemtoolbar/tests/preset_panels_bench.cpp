// A drop-down's preset panel paints on every hover: one paint per tool (white ground, the
// polygon's checkerboard, every preset's preview through the stroke engines, the icons) beside a
// memcpy of the drop-down's area. The frame and the eraser backgrounds are device-context
// blits on Windows and are not part of this figure.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "PresetPanels.h"

using namespace SystemToolbar;

namespace {

// What a paint call needs besides its presets: the environment and surface records, a target of
// the given size and an icon bitmap. It is built before the timed loop, so its cost stays out of
// the figures.
struct Fixture {
    bci::EnvironmentInfo env{0, 0};
    bci::SurfaceInfo surface{0};
    CLxBitmap target, icons;
    Fixture(SIZE s) {
        target.Create(s.cx, s.cy, 32);
        icons.Create(64, 32, 32);
        // Only the left half of the icon strip is filled; the right half stays as Create left it.
        icons.FillSolidRect(RECT{0, 0, 32, 32}, 0x336699, 255);
    }
    // Starts at 0, 0 and has the size the target was created with, so a paint covers the whole
    // bitmap.
    RECT Area(PresetTool tool) const {
        const SIZE s = PresetDropDownSize(tool);
        return RECT{0, 0, s.cx, s.cy};
    }
};

// The alpha must already stand in the top byte, as it is ORed onto each colour. The widths come
// out as 2, 6, 10 and 14.
PenPresets Pens(DWORD alpha) {
    PenPresets p;
    const DWORD rgb[] = {0x000000, 0xFF0000, 0x0000FF, 0x00A000};
    for (int i = 0; i < 4; ++i) p[i] = PenPreset{static_cast<WORD>(2 + 4 * i), 0, alpha | rgb[i], 2};
    return p;
}

void BM_PenDropDown(benchmark::State& state) {
    const PresetTool tool = state.range(0) ? PresetTool::kMarkerPen : PresetTool::kNormalPen;
    Fixture f(PresetDropDownSize(tool));
    // The marker run uses half-transparent colours, the pen run opaque ones.
    const PenPresets presets = Pens(state.range(0) ? 0x80000000 : 0xFF000000);
    for (auto _ : state)
        PaintPenPresets(tool, &f.target, f.Area(tool), 1, presets, &f.icons, {&f.env, &f.surface}, nullptr);
}
// Two runs of one function, reported as marker:0 and marker:1.
BENCHMARK(BM_PenDropDown)->Arg(0)->Arg(1)->ArgNames({"marker"})->Unit(benchmark::kMicrosecond);

void BM_BrushDropDown(benchmark::State& state) {
    Fixture f(PresetDropDownSize(PresetTool::kWritingBrush));
    BrushPresets presets;
    for (int i = 0; i < 3; ++i) {
        // Widths 10, 20 and 30. The width is set before the call below, which is handed the same
        // preset.
        presets[i].width = static_cast<WORD>(10 + 10 * i);
        SetBrushWidthParams(presets[i]);
    }
    for (auto _ : state)
        PaintBrushPresets(&f.target, f.Area(PresetTool::kWritingBrush), 0, presets, &f.icons,
                          {&f.env, &f.surface}, nullptr);
}
BENCHMARK(BM_BrushDropDown)->Unit(benchmark::kMicrosecond);

void BM_EraserDropDown(benchmark::State& state) {
    Fixture f(PresetDropDownSize(PresetTool::kEraser));
    const EraserPresets presets{{{10}, {25}, {50}, {-1}}};
    for (auto _ : state)
        PaintEraserPresets(&f.target, f.Area(PresetTool::kEraser), 0, presets, &f.icons, {&f.env, &f.surface},
                           nullptr);
}
BENCHMARK(BM_EraserDropDown)->Unit(benchmark::kMicrosecond);

void BM_PolygonDropDown(benchmark::State& state) {
    Fixture f(PresetDropDownSize(PresetTool::kRegularPolygon));
    PolygonPresets presets;
    const wchar_t* texts[] = {
        L"1:0:0:0:3:0xff000000:straight:0xffffffff", L"2:0:0:0:3:0xffff0000:straight:0",
        L"3:0:0:0:5:0xff0000ff:straight:0x8000ff00", L"4:0:0:1:5:0xff000000:straight:0",
        L"5:1:0:0:3:0xff000000:straight:0xffffff00", L"6:0:0:0:8:0xff00a000:straight:0",
        L"7:1:1:2:3:0xff000000:straight:0x80808080", L"8:0:0:0:12:0xff000000:straight:0"};
    // The presets are read from their text form once, outside the timed loop, so the figure holds
    // painting and no parsing.
    for (int i = 0; i < 8; ++i) ReadPolygonPreset(texts[i], presets[i]);
    for (auto _ : state)
        PaintPolygonPresets(&f.target, f.Area(PresetTool::kRegularPolygon), 2, presets, TRUE,
                            {&f.env, &f.surface}, nullptr);
}
BENCHMARK(BM_PolygonDropDown)->Unit(benchmark::kMicrosecond);

// The baseline: a copy of the largest drop-down's pixels (210 x 445, 32 bits).
void BM_MemcpyPolygonArea(benchmark::State& state) {
    const SIZE s = PresetDropDownSize(PresetTool::kRegularPolygon);
    // 210 * 445 * 4 = 373800 bytes. Both sides are widened first, so the product is computed in
    // size_t.
    const size_t bytes = static_cast<size_t>(s.cx) * static_cast<size_t>(s.cy) * 4;
    std::vector<unsigned char> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        // The copy's result is not used otherwise. These two calls make the compiler treat it as
        // read, so that it can't drop the memcpy.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyPolygonArea)->Unit(benchmark::kMicrosecond);

// The same baseline for the pen panel's area, to be read beside BM_PenDropDown.
void BM_MemcpyPenArea(benchmark::State& state) {
    const SIZE s = PresetDropDownSize(PresetTool::kNormalPen);
    const size_t bytes = static_cast<size_t>(s.cx) * static_cast<size_t>(s.cy) * 4;
    std::vector<unsigned char> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyPenArea)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
