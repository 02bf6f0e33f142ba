// One animation step's composition of the tool bar's layers at the bar's three usual sizes, side by
// side with a memcpy of the same layer; and the palette's pointer tracking.

#include <LxBoard/LxBitmap.h>
#include <benchmark/benchmark.h>
#include <lxskin/HexColorPalette.h>
#include <lxskin/LineInfoPicker.h>
#include <lxskin/ToolBarPanel.h>

#include <cstring>
#include <memory>
#include <vector>

#include "SkinFakes.h"

using lxskin::testing::FakeHostSite;
using lxskin::testing::FakeMenuItem;
using lxskin::testing::FakeToolBarPort;

namespace {

// Reports each frame as pushed and does nothing with it, so a push made inside the timed loop
// costs little more than the call.
class QuietPort : public FakeToolBarPort {
public:
    BOOL PushFrame(CLxBitmap&, POINT, SIZE, POINT) override { return TRUE; }
};

// The values travel as integer benchmark arguments and are cast back inside each benchmark, so
// kExpanded shows up as shape:1 in the results.
enum Shape { kCollapsed, kExpanded, kPaletteOpen };

struct Bar {
    explicit Bar(Shape shape) : root(L"SystemTool") {
        for (int i = 0; i < 10; ++i) root.Add(L"Sys.Button:");
        root.Add(L"Sys.Indicator:LineInfoPicker");
        picker = std::make_unique<CLineInfoPicker>(&root, &host, &port);
        panel = std::make_unique<CToolBarPanel>(&root, &host, picker.get(), &port);
        const RECT monitor{0, 0, 1920, 1040};
        panel->SetMonitorRect(&monitor);
        panel->SetWindowReady();
        panel->MoveTo(0, 100, TRUE);
        if (shape == kPaletteOpen) {
            // The cell rectangle is read only after PrepareDraw has been given the panel's picker
            // area. The press and the opening then use the same point, 5 pixels inside that cell's
            // corner.
            picker->PrepareDraw(panel->GetPickerRect());
            const RECT cell = picker->GetCellRect(2);
            picker->OnPointerDown(cell.left + 5, cell.top + 5);
            picker->OpenPalette(cell.left + 5, cell.top + 5);
            panel->Update(TRUE, TRUE);
        }
        if (shape == kCollapsed) panel->Collapse(FALSE);
        // A slide step's alphas: the body fading, the grip opaque.
        panel->StartAnimation(shape == kCollapsed ? PANEL_ANIM_FADE : PANEL_ANIM_SLIDE_OUT, 10, 10);
    }
    // Picker and panel hold raw pointers into these members, so they are declared last and
    // destroyed first, the panel before the picker it was given.
    FakeMenuItem root;
    FakeHostSite host;
    QuietPort port;
    std::unique_ptr<CLineInfoPicker> picker;
    std::unique_ptr<CToolBarPanel> panel;
};

void ComposeStep(benchmark::State& state) {
    // Built outside the loop, so setup is not timed.
    Bar bar(static_cast<Shape>(state.range(0)));
    const SIZE size = bar.panel->GetWindowSize();
    for (auto _ : state) {
        bar.panel->Update(FALSE, FALSE);
        benchmark::DoNotOptimize(bar.panel->GetCompositeLayer().GetBits());
    }
    state.counters["width"] = size.cx;
    state.counters["height"] = size.cy;
    // The cast comes first so the whole product is 64-bit: 6000 passes over a 100 by 1000 layer at
    // 4 bytes a pixel is 2,400,000,000, too big for a 32-bit int.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size.cx * size.cy * 4);
}

void LayerMemcpy(benchmark::State& state) {
    // Needed only for its size, which makes the copy match ComposeStep's layer for the same shape.
    Bar bar(static_cast<Shape>(state.range(0)));
    const SIZE size = bar.panel->GetWindowSize();
    const std::size_t bytes = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy) * 4;
    std::vector<unsigned char> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        // Makes the compiler treat the copied bytes as observed, so it can't drop the repeated
        // copies.
        benchmark::ClobberMemory();
    }
    state.counters["width"] = size.cx;
    state.counters["height"] = size.cy;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// A pointer moving across the picker's palette: over cells, gaps and the grey row.
void PaletteTrackPoint(benchmark::State& state) {
    CHexColorPalette palette(RGB(240, 240, 240));
    palette.Layout(lxskin::RectXYWH{4, 4, 292, 292});
    std::vector<POINT> path;
    // Both coordinates stay within 4 to 295, inside the 292-pixel layout. Steps jump instead of
    // gliding: i = 8 gives x = 4 + 296 % 292 = 8 and y = 4 + 424 % 292 = 136.
    for (int i = 0; i < 1024; ++i) path.push_back(POINT{4 + (i * 37) % 292, 4 + (i * 53) % 292});
    std::size_t k = 0;
    for (auto _ : state) {
        // The mask wraps the index, 1024 becoming 0, and works only while the path holds exactly
        // 1024 points.
        const POINT& p = path[k++ & 1023];
        benchmark::DoNotOptimize(palette.TrackPoint(p.x, p.y));
    }
}

BENCHMARK(ComposeStep)->ArgName("shape")->Arg(kCollapsed)->Arg(kExpanded)->Arg(kPaletteOpen);
BENCHMARK(LayerMemcpy)->ArgName("shape")->Arg(kCollapsed)->Arg(kExpanded)->Arg(kPaletteOpen);
BENCHMARK(PaletteTrackPoint);

}  // namespace

BENCHMARK_MAIN();
