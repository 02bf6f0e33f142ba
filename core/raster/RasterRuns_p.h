#pragma once
// The per-pixel inner loops of the grey rasteriser (internal to the raster component): the
// gradational quadrilateral's spans and the gradational circle's runs. Each exists per
// instruction set (scalar, SSE2, AVX2 chosen at run time); every set writes the same bytes as the
// per-pixel functions below, which are the definition. They are static and call no inline library
// function: the AVX2 file includes them too, and the linker must never hand its copies to code
// that runs on processors without AVX2.

#include <LxBoard/LxTypes.h>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "PixelOps.h"

namespace lxboard::raster {
namespace runs {

// ceil without a library call (baseline x86-64 has no rounding instruction): below 2^23 in
// magnitude through truncation; anything larger, infinite or NaN is already integral or hopeless
// and passes through unchanged.
static inline float Ceil(float v) {
    if (!(__builtin_fabsf(v) < 8388608.0f)) return v;
    const float t = static_cast<float>(static_cast<int>(v));
    return t < v ? t + 1.0f : t;
}

// An integral-valued float (after ceil) as an int within [lo, hi]; NaN gives nanValue.
static inline int ToIndex(float v, int lo, int hi, int nanValue) {
    if (v != v) return nanValue;
    if (v <= static_cast<float>(lo)) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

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

// 255 into columns [xl, xr) of a row, with wide stores (the spans of a pen are short, and a
// library call costs more than the stores).
static inline void FillSolid(BYTE* row, int xl, int xr) {
    BYTE* p = row + xl;
    const int n = xr - xl;
    if (n >= 16) {
#if defined(__SSE2__)
        const __m128i ones = _mm_set1_epi8(-1);
        for (int i = 0; i + 16 < n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), ones);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), ones);  // the last 16, overlapping
#else
        std::memset(p, 255, static_cast<std::size_t>(n));
#endif
        return;
    }
    if (n >= 8) {
        const std::uint64_t ones = ~std::uint64_t{0};
        std::memcpy(p, &ones, 8);
        std::memcpy(p + n - 8, &ones, 8);
        return;
    }
    if (n >= 4) {
        const std::uint32_t ones = ~std::uint32_t{0};
        std::memcpy(p, &ones, 4);
        std::memcpy(p + n - 4, &ones, 4);
        return;
    }
    for (int i = 0; i < n; ++i) p[i] = 255;
}

// Rows are worked out a block at a time (their square roots, divisions and ceilings side by
// side), then drawn one by one.
constexpr int kRowBlock = 16;

// The columns of a cap's rows y0 .. y0 + n - 1 (centre cx, cy; squared radii rr of the solid
// disc and RR of the soft ring; plane width w): with A = (y - cy)^2, hw = sqrt(rr - A) and
// Ho = sqrt(RR - A), the disc's span [discL, discR) from ceil(cx -+ hw) clamped to [0, w], the
// ring's outer run ends outerL, outerR from ceil(cx -+ Ho) and, where the row crosses the inner
// disc (rr - A > 0), the inner ends innerL, innerR from ceil(cx -+ hw).
struct CapRows {
    float A[kRowBlock];
    int discL[kRowBlock], discR[kRowBlock];
    int outerL[kRowBlock], outerR[kRowBlock];
    int innerL[kRowBlock], innerR[kRowBlock];
    bool crosses[kRowBlock];
};

// A cap (FillCircle (cx, cy, r) and then FillGradationalCircle (cx, cy, r, R)) on a plane of
// width w: disc rows [d0, d1), ring rows r0 .. r1, k = 255 / (R - r).
struct CapShape {
    int w, d0, d1, r0, r1;
    float cx, cy, r, rr, RR, k;
};

// Draws the rows y0 .. y0 + n - 1 of a cap from their columns. Each row gets its ring runs and
// then its solid span: the span sets 255 whatever the runs left there, and the runs never write
// beyond their own columns except the bytes they read back unchanged, so the row ends as with the
// span first (the order the two calls give), while the runs never read bytes just stored by the
// span's wide stores (a load that overlaps such stores waits for them).
template <void (*ring)(BYTE*, int, int, int, float, float, float, float, float, float)>
static inline void DrawCapRows(BYTE* row, int stride, int y0, int n, const CapRows& c, const CapShape& s) {
    for (int i = 0; i < n; ++i, row -= stride) {
        const int y = y0 + i;
        if (y >= s.r0 && y <= s.r1 && c.outerL[i] <= c.outerR[i]) {
            if (c.crosses[i]) {
                // The row crosses the inner disc: only the two side runs.
                ring(row, c.outerL[i], c.innerL[i], s.w, s.cx, c.A[i], s.rr, s.RR, s.r, s.k);
                ring(row, c.innerR[i], c.outerR[i], s.w, s.cx, c.A[i], s.rr, s.RR, s.r, s.k);
            } else {
                ring(row, c.outerL[i], c.outerR[i], s.w, s.cx, c.A[i], s.rr, s.RR, s.r, s.k);
            }
        }
        if (y >= s.d0 && y < s.d1 && c.discL[i] < c.discR[i]) FillSolid(row, c.discL[i], c.discR[i]);
    }
}

struct RowRuns {
    // Columns [xl, xr) of a row of width pixels, each pixel keeping the larger of old and new
    // value. Pixels of the row outside the run may be read and written back unchanged.
    void (*grad)(BYTE* row, int xl, int xr, int width, float ox, float a, float b, float k);
    // Columns xa .. xb inclusive.
    void (*ring)(BYTE* row, int xa, int xb, int width, float cx, float A, float rr, float RR, float r,
                 float k);
    // An edge of a band for rows y0 .. y0 + n - 1 (n <= kRowBlock): out[i] =
    // ToIndex(Ceil((y - py) * dx / dy + px), lo, hi, nanValue).
    void (*edge)(int y0, int n, float px, float py, float dx, float dy, int lo, int hi, int nanValue,
                 int* out);
    // The rows from .. to - 1 of a cap, the first of them at row (the next ones a stride lower).
    void (*cap)(BYTE* row, int stride, int from, int to, const CapShape& shape);
};

// Null when the set is not built in or does not run here.
const RowRuns* RunsFor(lxboard::bitmap::Isa isa);
// The set the rasteriser uses: the best one here, unless a test chose another.
const RowRuns& Best();
// Tests only: draw with the given set from now on (false when it does not run here).
bool UseForTests(lxboard::bitmap::Isa isa);

}  // namespace runs
}  // namespace lxboard::raster
