#include "lxskin/Compose.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Natively also an AVX2 form, chosen at run time. Not on Windows: mingw-w64 does not keep the
// stack 32-byte aligned for spilled AVX registers.
#if defined(__x86_64__) && !defined(_WIN32) && (defined(__clang__) || defined(__GNUC__))
#define LXSKIN_HAVE_AVX2 1
#include <immintrin.h>
#endif

namespace lxskin {

namespace {
// floor(x / 255) for 0 <= x <= 65534.
inline unsigned Div255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

// floor(c * alpha / 255) = c * (alpha * 257 + 1) >> 16 for every byte c and alpha below 255: the
// factor's excess c * (255 - alpha) / (255 * 65536) stays below 1/255, the smallest distance of
// c * alpha / 255 from the next integer above it. One high multiply per lane.
constexpr unsigned ScaleFactor(BYTE alpha) { return alpha * 257u + 1u; }

inline void ScaledPixel(BYTE* d, const BYTE* s, unsigned alpha) {
    const unsigned a = s[3];
    if (a == 0) {
        std::memset(d, 0, 4);
        return;
    }
    d[0] = static_cast<BYTE>(Div255(std::min<unsigned>(s[0], a) * alpha));
    d[1] = static_cast<BYTE>(Div255(std::min<unsigned>(s[1], a) * alpha));
    d[2] = static_cast<BYTE>(Div255(std::min<unsigned>(s[2], a) * alpha));
    d[3] = static_cast<BYTE>(Div255(a * alpha));
}
#if defined(LXSKIN_HAVE_AVX2)
__attribute__((target("avx2"))) int ScaledCopyAvx2(BYTE* dst, const BYTE* src, int count, BYTE alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i factor = _mm256_set1_epi16(static_cast<short>(ScaleFactor(alpha)));
    const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3,
                                            3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
        const __m256i a4 = _mm256_shuffle_epi8(s, spread);  // each pixel's alpha in its four lanes
        const __m256i m = _mm256_min_epu8(s, a4);
        const __m256i empty = _mm256_cmpeq_epi32(a4, zero);
        __m256i out;
        if (alpha == 255) {
            out = m;
        } else {
            const __m256i lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(m, zero), factor);
            const __m256i hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(m, zero), factor);
            out = _mm256_packus_epi16(lo, hi);  // per 128-bit lane, as the unpacks were
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), _mm256_andnot_si256(empty, out));
    }
    return i;
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

}  // namespace

void ScaledCopyRow(BYTE* dst, const BYTE* src, int count, BYTE alpha) noexcept {
    int i = 0;
#if defined(LXSKIN_HAVE_AVX2)
    if (HaveAvx2()) i = ScaledCopyAvx2(dst, src, count, alpha);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if (alpha == 255) {
        // Scaling by 255/255 changes nothing: each lane limited to the pixel's alpha, empty
        // pixels cleared.
        for (; i + 4 <= count; i += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
            const __m128i a = _mm_srli_epi32(s, 24);
            const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 8));
            const __m128i a4 = _mm_or_si128(a2, _mm_slli_epi32(a2, 16));
            const __m128i empty = _mm_cmpeq_epi32(a, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i),
                             _mm_andnot_si128(empty, _mm_min_epu8(s, a4)));
        }
    } else {
        const __m128i factor = _mm_set1_epi16(static_cast<short>(ScaleFactor(alpha)));
        for (; i + 4 <= count; i += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
            const __m128i a = _mm_srli_epi32(s, 24);
            // Each pixel's alpha in all four lanes, then every lane limited to it.
            const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 8));
            const __m128i a4 = _mm_or_si128(a2, _mm_slli_epi32(a2, 16));
            const __m128i m = _mm_min_epu8(s, a4);
            const __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(m, zero), factor);
            const __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(m, zero), factor);
            const __m128i scaled = _mm_packus_epi16(lo, hi);
            const __m128i empty = _mm_cmpeq_epi32(a, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_andnot_si128(empty, scaled));
        }
    }
#endif
    for (; i < count; ++i) ScaledPixel(dst + 4 * i, src + 4 * i, alpha);
}

void ComposeLayers(CLxBitmap& composite, const CLxBitmap& body, int margin, int split, BYTE left,
                   BYTE right) noexcept {
    const int w = composite.GetWidth();
    const int h = composite.GetHeight();
    if (composite.GetBitCount() != 32 || body.GetBitCount() != 32 || body.GetWidth() != w ||
        body.GetHeight() != h)
        return;
    margin = std::clamp(margin, 0, std::min(w, h));
    split = std::clamp(split, 0, w - margin);
    for (int y = 0; y < h; ++y) {
        BYTE* d = composite.GetRow(y);
        if (y < margin) {
            std::memset(d, 0, static_cast<std::size_t>(w) * 4);
            continue;
        }
        const BYTE* s = body.GetRow(y - margin);
        std::memset(d, 0, static_cast<std::size_t>(margin) * 4);
        ScaledCopyRow(d + 4 * margin, s, split, left);
        ScaledCopyRow(d + 4 * (margin + split), s + 4 * split, w - margin - split, right);
    }
}

}  // namespace lxskin
