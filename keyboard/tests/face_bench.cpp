// Cost of drawing the keyboard face, run under Wine by hand (not a test): a full face at 1.0 and
// at 1.5 with the extension block, with the key fonts cached (a face drawn again) and made afresh
// (a new window object's first face), the single-key repaint, beside a memcpy of the same face.
// Figures are read as ratios to the memcpy of the same run only.

#include <windows.h>

#include <lxdraw/DrawingHelpers.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "VKeyWnd2.h"

namespace {

class BenchFace : public CVKeyWnd2 {
public:
    BenchFace(float zoom, bool extension) {
        m_zoom = zoom;
        m_extentShown = extension ? TRUE : FALSE;
    }
    using CVKeyWnd2::m_showBuffer;
    using CVKeyWnd2::RecalcSize;
};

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
        float zoom;
        bool extension;
    } faces[] = {{"1.0", 1.0f, false}, {"1.5 + extension", 1.5f, true}};
    for (const auto& c : faces) {
        BenchFace face(c.zoom, c.extension);
        face.Relayout(TRUE, TRUE);
        const std::size_t bytes = static_cast<std::size_t>(face.m_showBuffer.GetStride()) *
                                  static_cast<std::size_t>(face.m_showBuffer.GetHeight());
        std::vector<BYTE> copy(bytes);
        const double copyUs = MicrosPerRun(200, [&] {
            std::memcpy(copy.data(), face.m_showBuffer.GetBits(), bytes);
            ::InterlockedIncrement(reinterpret_cast<volatile LONG*>(copy.data()));
        });
        const double warmUs = MicrosPerRun(20, [&] { face.Relayout(FALSE, TRUE); });
        const double resizeUs = MicrosPerRun(20, [&] { face.RecalcSize(); });
        const double coldUs = MicrosPerRun(10, [&] {
            BenchFace fresh(c.zoom, c.extension);
            fresh.Relayout(TRUE, TRUE);
        });
        const double keyUs = MicrosPerRun(50, [&] { face.RedrawKey(4, 4, TRUE); });
        std::printf(
            "face %s (%d x %d): memcpy %.1f us; full face, fonts cached %.0f us (%.0fx memcpy); "
            "fonts made afresh %.0f us (%.0fx, buffers %.0f us of it); single key %.0f us (%.1fx)\n",
            c.name, face.m_showBuffer.GetWidth(), face.m_showBuffer.GetHeight(), copyUs, warmUs,
            warmUs / copyUs, coldUs, coldUs / copyUs, resizeUs, keyUs, keyUs / copyUs);
    }
    return 0;
}
