// Cost of the spotlight's Render, run under Wine by hand (not a test): the whole layer drawn and
// put on the screen while a drag runs (no anti-aliasing, no soft edge) and at rest (the full
// drawing), at 1080p and 4K, beside a memcpy of the same frame. Figures are read as ratios to the
// memcpy of the same run only.

#include <windows.h>

#include <lxdraw/DrawingHelpers.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "SpotLight.h"

namespace {

double Now() {
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

template <typename F>
double MicrosPerRun(int runs, F&& f) {
    f();  // warm up
    const double start = Now();
    for (int i = 0; i < runs; ++i) f();
    return (Now() - start) * 1e6 / runs;
}

}  // namespace

int wmain() {
    CGdiplusSession gdiplus;
    const struct {
        const char* name;
        int width, height;
    } sizes[] = {{"1080p", 1920, 1080}, {"4K", 3840, 2160}};
    for (const auto& size : sizes) {
        auto* spotlight = new CSpotLight(nullptr);
        if (!spotlight->Create(nullptr, nullptr, RECT{0, 0, size.width, size.height})) {
            std::printf("%s: no window\n", size.name);
            delete spotlight;
            continue;
        }
        HWND w = spotlight->GetSafeHwnd();
        const CLxBitmap& layer = spotlight->Layer();
        const std::size_t bytes =
            static_cast<std::size_t>(layer.GetStride()) * static_cast<std::size_t>(layer.GetHeight());
        std::vector<BYTE> copy(bytes);
        const double copyUs = MicrosPerRun(50, [&] {
            std::memcpy(copy.data(), layer.GetBits(), bytes);
            ::InterlockedIncrement(reinterpret_cast<volatile LONG*>(copy.data()));
        });
        // Putting the frame on the screen alone, the floor under every Render.
        const double pushUs = MicrosPerRun(20, [&] {
            POINT dst{0, 0}, src{0, 0};
            SIZE sz{size.width, size.height};
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            ::UpdateLayeredWindow(w, nullptr, &dst, &sz, layer.GetDC(), &src, 0, &blend, ULW_ALPHA);
        });
        const double restUs = MicrosPerRun(20, [&] { spotlight->Render(); });
        // A press away from the hole starts a move: the drawing of a drag frame.
        ::SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        const double dragUs = MicrosPerRun(20, [&] { spotlight->Render(); });
        ::SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        std::printf(
            "%s (%d x %d): memcpy %.0f us; Render dragging %.0f us (%.1fx memcpy); at rest %.0f us (%.1fx); "
            "UpdateLayeredWindow alone %.0f us (%.1fx)\n",
            size.name, size.width, size.height, copyUs, dragUs, dragUs / copyUs, restUs, restUs / copyUs,
            pushUs, pushUs / copyUs);
        spotlight->Close(nullptr);
    }
    return 0;
}
