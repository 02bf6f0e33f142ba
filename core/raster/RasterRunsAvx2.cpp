// AVX2 bodies of the rasteriser's row runs (eight pixels per register), compiled with AVX2
// enabled and used only when the processor has it. No fused multiply-add: the bytes must be those
// of the per-pixel functions.

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "RasterRuns_p.h"

namespace lxboard::raster {
namespace runs {
namespace avx2 {

// Provides the eight-lane register operations on which RasterRuns.inl builds its row loops, and
// publishes the resulting functions as kAvx2Runs. The include sits inside namespace avx2 and after
// V, so the shared bodies pick up this V and stay distinct from the SSE2 ones. RunsFor in
// RasterRuns.cpp hands out the table.
struct V {
    using F = __m256;
    using I = __m256i;
    static constexpr int kLanes = 8;
    static F Zero() { return _mm256_setzero_ps(); }
    static F Set(float v) { return _mm256_set1_ps(v); }
    static I Set32(int v) { return _mm256_set1_epi32(v); }
    static I Iota() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static F Add(F a, F b) { return _mm256_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F Min(F a, F b) { return _mm256_min_ps(a, b); }
    static F Max(F a, F b) { return _mm256_max_ps(a, b); }
    static F Sqrt(F a) { return _mm256_sqrt_ps(a); }
    static F Div(F a, F b) { return _mm256_div_ps(a, b); }
    // Ordered comparison: a lane holding NaN gives false, as the scalar < does.
    static F Less(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static F Unordered(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_UNORD_Q); }
    static F FAnd(F a, F b) { return _mm256_and_ps(a, b); }
    static F FAndNot(F a, F b) { return _mm256_andnot_ps(a, b); }
    static F FOr(F a, F b) { return _mm256_or_ps(a, b); }
    static F AsFloat(I a) { return _mm256_castsi256_ps(a); }
    static void StoreInts(int* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static void StoreFloats(float* p, F v) { _mm256_storeu_ps(p, v); }
    static I LessMask(F a, F b) { return _mm256_castps_si256(Less(a, b)); }
    static I AsInt(F a) { return _mm256_castps_si256(a); }
    // Truncates toward zero like a C++ cast, but NaN or a value out of int range gives the
    // smallest int.
    static I Trunc(F a) { return _mm256_cvttps_epi32(a); }
    static F ToFloat(I a) { return _mm256_cvtepi32_ps(a); }
    static I Add32(I a, I b) { return _mm256_add_epi32(a, b); }
    static I Sub32(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I Greater32(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static I And(I a, I b) { return _mm256_and_si256(a, b); }
    static I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
    static I Or(I a, I b) { return _mm256_or_si256(a, b); }
    // True when all eight bytes are already 255, a state that StoreMax cannot change.
    static bool AllSolid(const BYTE* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w == ~std::uint64_t{0};
    }
    // The eight values (0 to 255) into eight bytes, each keeping the larger of old and new.
    static void StoreMax(BYTE* p, I v) {
        // The 256-bit pack works within each 128-bit half and would interleave the pixels, so the
        // halves are split first and packed as lanes 0 to 3, then 4 to 7.
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        const __m128i packed = _mm_packus_epi16(words, words);
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        // Loads and stores exactly eight bytes, so neighbouring pixels are not touched. Old 200
        // against new 90 stays 200.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_max_epu8(packed, old));
    }
};

#include "RasterRuns.inl"

}  // namespace avx2

// A namespace-scope const has internal linkage by default. This declaration makes it external, so
// that RasterRuns.cpp can link to it.
extern const RowRuns kAvx2Runs;
const RowRuns kAvx2Runs{avx2::GradRun, avx2::RingRun, avx2::EdgeRows, avx2::CapDraw};

}  // namespace runs
}  // namespace lxboard::raster
