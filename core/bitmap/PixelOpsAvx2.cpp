// AVX2 bodies of the row kernels (eight pixels per register), compiled with AVX2 enabled and used
// only when the processor has it.

#include <immintrin.h>

#include <cstdint>

#include "PixelOps.h"

namespace lxboard::bitmap {
namespace avx2 {

struct V {
    using T = __m256i;
    static constexpr int kPixels = 8;
    static T Zero() { return _mm256_setzero_si256(); }
    static T Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static T Load(const BYTE* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(BYTE* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // unpack and pack both work within 128-bit halves, so together they keep the pixel order
    static T UnpackLo(T a, T b) { return _mm256_unpacklo_epi8(a, b); }
    static T UnpackHi(T a, T b) { return _mm256_unpackhi_epi8(a, b); }
    static T Pack(T a, T b) { return _mm256_packus_epi16(a, b); }
    static T Mullo(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T Mulhi(T a, T b) { return _mm256_mulhi_epu16(a, b); }
    static T Add(T a, T b) { return _mm256_add_epi16(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T Min(T a, T b) { return _mm256_min_epi16(a, b); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    // The alpha of each pixel of a widened half, taken straight from the packed bytes with one
    // byte shuffle (per 128-bit half, as the unpacks work).
    static T AlphaLo(T packed, T) {
        const __m128i m = _mm_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
        return _mm256_shuffle_epi8(packed, _mm256_broadcastsi128_si256(m));
    }
    static T AlphaHi(T packed, T) {
        const __m128i m = _mm_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
        return _mm256_shuffle_epi8(packed, _mm256_broadcastsi128_si256(m));
    }
    // each 16-bit lane of a widened half gets its pixel's alpha lane
    static T SpreadAlpha(T v) {
        const __m128i m = _mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
        return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(m));
    }
    static T AlphaBiasPlus1() {
        return _mm256_set_epi16(255, 1, 1, 1, 255, 1, 1, 1, 255, 1, 1, 1, 255, 1, 1, 1);
    }
    static T AlphaBytes() { return _mm256_set1_epi32(static_cast<int>(0xFF000000u)); }
    static bool AlphasZero(T s) { return _mm256_testz_si256(s, AlphaBytes()) != 0; }
    static bool AlphasFull(T s) { return _mm256_testc_si256(s, AlphaBytes()) != 0; }
    // all ones on the pixels whose alpha is 0
    static T EmptyPixels(T s) { return _mm256_cmpeq_epi32(_mm256_and_si256(s, AlphaBytes()), Zero()); }
};

#include "PixelKernels.inl"

}  // namespace avx2

int BlendOverAvx2(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next) {
    return avx2::BlendVector(dst, src, count, alpha, alphaDst, next);
}
int FillScaledAvx2(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next) {
    return avx2::FillVector(dst, src, count, alpha, alphaDst, next);
}
int MergeSolidAvx2(BYTE* dst, const BYTE* src, int count, const NextRow* next) {
    return avx2::MergeSolidVector(dst, src, count, next);
}
int MergeSolidCopyAvx2(BYTE* dst, BYTE* copy, const BYTE* src, int count, const NextRow* next) {
    return avx2::MergeSolidCopyVector(dst, copy, src, count, next);
}
int MergeAlphaAvx2(BYTE* dst, const BYTE* src, int count, const NextRow* next) {
    return avx2::MergeAlphaVector(dst, src, count, next);
}
int MergeAlphaOntoAvx2(BYTE* dst, const BYTE* under, const BYTE* src, int count, const NextRow* next) {
    return avx2::MergeAlphaOntoVector(dst, under, src, count, next);
}

}  // namespace lxboard::bitmap
