#pragma once
// The per-pixel inner loops of the grey rasteriser (internal to the raster component): the
// gradational quadrilateral's spans and the gradational circle's runs. Each exists per
// instruction set (scalar, SSE2, AVX2 chosen at run time); every set writes the same bytes as the
// per-pixel functions below, which are the definition. They are static and call no inline library
// function: the AVX2 file includes them too, and the linker must never hand its copies to code
// that runs on processors without AVX2.

#include <LxBoard/LxTypes.h>

#include "PixelOps.h"

namespace LxGrayRaster {
namespace runs {

// Gradational quadrilateral: the value falls with s = ((x - ox) * a - b) * k, the signed
// distance from the first edge in 1/255 of the feather: 255 for s < 0, trunc(255 - s) (in double
// precision, so that it never rounds up) within [0, 255], 0 beyond; NaN adds nothing.
static inline void GradPixel(BYTE* row, int x, float ox, float a, float b, float k) {
    const float s = ((static_cast<float>(x) - ox) * a - b) * k;
    const double d = 255.0 - static_cast<double>(s);
    const int v = d >= 255.0 ? 255 : (d >= 0.0 ? static_cast<int>(d) : 0);
    row[x] = static_cast<BYTE>(v > row[x] ? v : row[x]);
}

// Gradational circle: M = A + (x - cx)^2 is the squared distance from the centre; 255 inside
// the inner radius, 0 beyond the outer one, trunc(255 - k * (sqrt(M) - r)) between.
static inline void RingPixel(BYTE* row, int x, float cx, float A, float rr, float RR, float r, float k) {
    const float dx = static_cast<float>(x) - cx;
    const float M = A + dx * dx;
    int v;
    if (rr > M) {
        v = 255;
    } else if (RR < M) {
        v = 0;
    } else {
        const float t = 255.0f - k * (__builtin_sqrtf(M) - r);
        v = t >= 255.0f ? 255 : (t >= 0.0f ? static_cast<int>(t) : 0);
    }
    if (v > row[x]) row[x] = static_cast<BYTE>(v);
}

struct RowRuns {
    // Columns [xl, xr) of a row of width pixels, each pixel keeping the larger of old and new
    // value. Pixels of the row outside the run may be read and written back unchanged.
    void (*grad)(BYTE* row, int xl, int xr, int width, float ox, float a, float b, float k);
    // Columns xa .. xb inclusive.
    void (*ring)(BYTE* row, int xa, int xb, int width, float cx, float A, float rr, float RR, float r,
                 float k);
};

// Null when the set is not built in or does not run here.
const RowRuns* RunsFor(lxbitmap::Isa isa);
// The set the rasteriser uses.
const RowRuns& Best();

// 255 into columns [xl, xr) of a row, with wide stores (the spans of a pen are short, and a
// library call costs more than the stores).
void FillSolid(BYTE* row, int xl, int xr);

}  // namespace runs
}  // namespace LxGrayRaster
