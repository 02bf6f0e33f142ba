// The rasteriser's row runs: scalar, SSE2 and the choice of the set at run time.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "RasterRuns_p.h"

namespace lxboard::raster {
namespace runs {
namespace {

// Draws runs of gradational and ring pixels, finds band edges and draws whole caps, once in plain
// C++ and once four pixels at a time. Each variant is bundled into a RowRuns table. RunsFor turns
// an instruction set into its table or null, Best caches the first choice in g_runs, and
// UseForTests overwrites that same cache. The scalar loops call the header's per-pixel functions
// directly, while the SSE2 bodies come from RasterRuns.inl, built on the V defined just before it
// is included.
void GradScalar(BYTE* row, int xl, int xr, int, float ox, float a, float b, float k) {
    for (int x = xl; x < xr; ++x) GradPixel(row, x, ox, a, b, k);
}
// Unlike GradScalar, the last column xb is drawn too, so an empty run needs xa > xb.
void RingScalar(BYTE* row, int xa, int xb, int, float cx, float A, float rr, float RR, float r, float k) {
    for (int x = xa; x <= xb; ++x) RingPixel(row, x, cx, A, rr, RR, r, k);
}
void EdgeScalar(int y0, int n, float px, float py, float dx, float dy, int lo, int hi, int nanValue,
                int* out) {
    // Multiplying before dividing is part of the result, since another order may round
    // differently. With px = 2, py = 0, dx = 3, dy = 2, row 1 gives 3.5 and so column 4. A zero dy
    // yields an infinity, clamped to lo or hi, or NaN, which becomes nanValue.
    for (int i = 0; i < n; ++i)
        out[i] = ToIndex(Ceil((static_cast<float>(y0 + i) - py) * dx / dy + px), lo, hi, nanValue);
}
// With cx = 10, cy = 5, rr = 9, RR = 16 and a wide plane, row 5 has hw = 3 and Ho = 4: the disc
// spans [7, 13) and the ring runs are 6 to 7 and 13 to 14.
void CapColumnsScalar(int y0, int n, float cx, float cy, float rr, float RR, int w, CapRows& out) {
    for (int i = 0; i < n; ++i) {
        const float dy = static_cast<float>(y0 + i) - cy;
        const float A = dy * dy;
        // A row outside a circle takes the root of a negative number. The NaN passes through Ceil,
        // and the nanValue arguments below turn it into an empty span (w to 0, or w to -1).
        const float hw = __builtin_sqrtf(rr - A);
        const float Ho = __builtin_sqrtf(RR - A);
        const float left = Ceil(cx - hw), right = Ceil(cx + hw);
        out.A[i] = A;
        out.discL[i] = ToIndex(left, 0, w, w);
        out.discR[i] = ToIndex(right, 0, w, 0);
        // The limits -1 and w lie just off the plane, so a side run hidden by the plane's border
        // comes out empty instead of drawing a border column.
        out.innerL[i] = ToIndex(left, -1, w - 1, -1);
        out.innerR[i] = ToIndex(right, 0, w, w);
        out.outerL[i] = ToIndex(Ceil(cx - Ho), 0, w, w);
        out.outerR[i] = ToIndex(Ceil(cx + Ho), -1, w - 1, -1);
        out.crosses[i] = rr - A > 0;
    }
}
void CapScalar(BYTE* row, int stride, int from, int to, const CapShape& shape) {
    CapRows c;
    // Rows are stored bottom-up, so going down the drawing moves the pointer back. Forty rows are
    // handled as 16, 16 and 8.
    for (int y0 = from; y0 < to; y0 += kRowBlock, row -= static_cast<std::ptrdiff_t>(kRowBlock) * stride) {
        const int n = to - y0 < kRowBlock ? to - y0 : kRowBlock;
        CapColumnsScalar(y0, n, shape.cx, shape.cy, shape.rr, shape.RR, shape.w, c);
        DrawCapRows<RingScalar>(row, stride, y0, n, c, shape);
    }
}
const RowRuns kScalar{GradScalar, RingScalar, EdgeScalar, CapScalar};

#if defined(__SSE2__)
namespace sse2 {

struct V {
    using F = __m128;
    using I = __m128i;
    static constexpr int kLanes = 4;
    static F Zero() { return _mm_setzero_ps(); }
    static F Set(float v) { return _mm_set1_ps(v); }
    static I Set32(int v) { return _mm_set1_epi32(v); }
    static I Iota() { return _mm_setr_epi32(0, 1, 2, 3); }
    static F Add(F a, F b) { return _mm_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F Min(F a, F b) { return _mm_min_ps(a, b); }
    static F Max(F a, F b) { return _mm_max_ps(a, b); }
    static F Sqrt(F a) { return _mm_sqrt_ps(a); }
    static F Div(F a, F b) { return _mm_div_ps(a, b); }
    static F Less(F a, F b) { return _mm_cmplt_ps(a, b); }
    static F Unordered(F a, F b) { return _mm_cmpunord_ps(a, b); }
    static F FAnd(F a, F b) { return _mm_and_ps(a, b); }
    // The first operand is the one inverted: (~a) & b.
    static F FAndNot(F a, F b) { return _mm_andnot_ps(a, b); }
    static F FOr(F a, F b) { return _mm_or_ps(a, b); }
    static F AsFloat(I a) { return _mm_castsi128_ps(a); }
    static void StoreInts(int* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void StoreFloats(float* p, F v) { _mm_storeu_ps(p, v); }
    static I LessMask(F a, F b) { return _mm_castps_si128(_mm_cmplt_ps(a, b)); }
    static I AsInt(F a) { return _mm_castps_si128(a); }
    static I Trunc(F a) { return _mm_cvttps_epi32(a); }
    static F ToFloat(I a) { return _mm_cvtepi32_ps(a); }
    static I Add32(I a, I b) { return _mm_add_epi32(a, b); }
    static I Sub32(I a, I b) { return _mm_sub_epi32(a, b); }
    static I Greater32(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static I And(I a, I b) { return _mm_and_si128(a, b); }
    static I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }
    static I Or(I a, I b) { return _mm_or_si128(a, b); }
    static bool AllSolid(const BYTE* p) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w == 0xFFFFFFFFu;
    }
    // The four values (0 to 255) into four bytes, each keeping the larger of old and new.
    static void StoreMax(BYTE* p, I v) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        // Two saturating packs narrow 32-bit lanes to bytes, leaving the four results in order in
        // the low 32 bits.
        const I packed = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());
        w = static_cast<std::uint32_t>(
            _mm_cvtsi128_si32(_mm_max_epu8(packed, _mm_cvtsi32_si128(static_cast<int>(w)))));
        std::memcpy(p, &w, sizeof w);
    }
};

#include "RasterRuns.inl"

}  // namespace sse2

const RowRuns kSse2{sse2::GradRun, sse2::RingRun, sse2::EdgeRows, sse2::CapDraw};
#endif

}  // namespace

#if defined(__SSE2__) && defined(LXBITMAP_HAVE_AVX2)
// Declared outside the unnamed namespace, because inside it the name would denote a different
// object from the one the AVX2 file defines.
extern const RowRuns kAvx2Runs;  // RasterRunsAvx2.cpp
#endif

const RowRuns* RunsFor(lxboard::bitmap::Isa isa) {
    switch (isa) {
        case lxboard::bitmap::Isa::Scalar: return &kScalar;
        case lxboard::bitmap::Isa::Sse2:
#if defined(__SSE2__)
            return &kSse2;
#else
            return nullptr;
#endif
        case lxboard::bitmap::Isa::Avx2:
#if defined(__SSE2__) && defined(LXBITMAP_HAVE_AVX2)
            // Being built in is not enough: the table is handed out only if the bitmap kernels for
            // AVX2 are available as well.
            return lxboard::bitmap::KernelsFor(lxboard::bitmap::Isa::Avx2) ? &kAvx2Runs : nullptr;
#else
            return nullptr;
#endif
    }
    return nullptr;
}

namespace {
// Null until the first choice. Relaxed order suffices because the tables pointed to are constants,
// so no other data has to be published with the pointer.
std::atomic<const RowRuns*> g_runs{nullptr};
}  // namespace

const RowRuns& Best() {
    const RowRuns* runs = g_runs.load(std::memory_order_relaxed);
    if (!runs) {
        // The result is dereferenced below, so BestIsa must name a set for which RunsFor has a
        // table.
        runs = RunsFor(lxboard::bitmap::BestIsa());
        g_runs.store(runs, std::memory_order_relaxed);
    }
    return *runs;
}

bool UseForTests(lxboard::bitmap::Isa isa) {
    const RowRuns* runs = RunsFor(isa);
    // A set that cannot run leaves the earlier choice in place.
    if (runs) g_runs.store(runs, std::memory_order_relaxed);
    return runs != nullptr;
}

}  // namespace runs
}  // namespace lxboard::raster
