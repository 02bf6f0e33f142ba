/*
 * Blends, fills and merges rows of 32-bit pixels, with the same result whichever instruction set
 * runs. A public function at the end asks Best() for a table of function pointers and calls its
 * entry. An SSE2 or AVX2 entry runs a vector loop, takes back the number of pixels it did and
 * hands the rest of the row to the scalar loop, so a rounding change in one has to be made in the
 * others too. The choice of table is made in function-local statics at the first call.
 */
#include "PixelOps.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Scalar loops (and the tails of the vector ones). A source pixel with alpha 0 has its colour
// clamped to 0 and then leaves the destination exactly as it was. The vector bodies in
// PixelKernels.inl compute the same values bit for bit.

namespace lxboard::bitmap {

// Both products round down, and the sum fits a byte: the source part is at most sa * a / 255 = 255
// - g, the destination part at most g. With sa = 128 and alpha = 128, g is 255 - 64 = 191; a
// source colour of 100 over 200 gives 50 + 149 = 199. A count of 0 does nothing, which the row
// functions below rely on when no tail is left.
static void BlendOverScalar(BYTE* __restrict dst, const BYTE* __restrict src, int count, BYTE alpha,
                            bool alphaDst, const NextRow* = nullptr) {
    const unsigned a = alpha;
    for (int i = 0; i < count; ++i) {
        const BYTE* s = src + 4 * i;
        BYTE* d = dst + 4 * i;
        const unsigned sa = s[3];
        const unsigned g = 255 - Div255(sa * a);
        for (int c = 0; c < 3; ++c) {
            const unsigned sc = s[c] < sa ? s[c] : sa;
            d[c] = static_cast<BYTE>(Div255(sc * a) + Div255(d[c] * g));
        }
        // Works on the transparency 255 - d[3], so an opaque destination stays at exactly 255;
        // from alpha 0 with g = 191 it becomes 255 - 191 = 64.
        if (alphaDst) d[3] = static_cast<BYTE>(255 - Div255((255u - d[3]) * g));
    }
}

// Replaces the destination instead of mixing with it: the source is scaled by alpha and the old
// colour is lost. Unless alphaDst is set, d[3] keeps its old value.
static void FillScaledScalar(BYTE* __restrict dst, const BYTE* __restrict src, int count, BYTE alpha,
                             bool alphaDst, const NextRow* = nullptr) {
    const unsigned a = alpha;
    for (int i = 0; i < count; ++i) {
        const BYTE* s = src + 4 * i;
        BYTE* d = dst + 4 * i;
        const unsigned sa = s[3];
        // The skip is needed here: without it an empty source pixel would write zeros, whereas in
        // BlendOverScalar the arithmetic itself gives back d.
        if (sa == 0) continue;
        for (int c = 0; c < 3; ++c) {
            const unsigned sc = s[c] < sa ? s[c] : sa;
            d[c] = static_cast<BYTE>(Div255(sc * a));
        }
        if (alphaDst) d[3] = static_cast<BYTE>(Div255(sa * a));
    }
}

// min(P, P.alpha) + D * (255 - P.alpha) / 255: a premultiplied colour never exceeds its alpha,
// and clamping it keeps a malformed one from wrapping around; alpha 0 leaves D as it was.
static void MergeSolidScalar(BYTE* __restrict dst, const BYTE* __restrict src, int count,
                             const NextRow* = nullptr) {
    // With alpha 255, Div255(sc * 255) is sc itself, so g becomes 255 - sa and the source is added
    // unscaled.
    BlendOverScalar(dst, src, count, 255, false);
}

// As MergeSolid, and D.alpha becomes 255 - (255 - D.alpha) * (255 - P.alpha) / 255.
static void MergeAlphaScalar(BYTE* __restrict dst, const BYTE* __restrict src, int count,
                             const NextRow* = nullptr) {
    BlendOverScalar(dst, src, count, 255, true);
}

// copy gets the source bytes as they came, before any clamping to alpha.
static void MergeSolidCopyScalar(BYTE* dst, BYTE* copy, const BYTE* src, int count,
                                 const NextRow* = nullptr) {
    // A negative count would turn into a huge size in the cast below.
    if (count <= 0) return;
    std::memcpy(copy, src, static_cast<std::size_t>(count) * 4);
    MergeSolidScalar(dst, src, count);
}

static void MergeAlphaOntoScalar(BYTE* dst, const BYTE* under, const BYTE* src, int count,
                                 const NextRow* = nullptr) {
    if (count <= 0) return;
    // memcpy must not be given overlapping blocks. The vector rows move dst and under by the same
    // offset for the tail, so the test still holds there.
    if (under != dst) std::memcpy(dst, under, static_cast<std::size_t>(count) * 4);
    MergeAlphaScalar(dst, src, count);
}

// The order must follow the fields of RowKernels. blendOver and fillScaled have the same
// signature, as do mergeSolid and mergeAlpha, so a swap would still compile.
static const RowKernels kScalar{BlendOverScalar,  FillScaledScalar,     MergeSolidScalar,
                                MergeAlphaScalar, MergeSolidCopyScalar, MergeAlphaOntoScalar};

#if defined(__SSE2__)

namespace sse2 {

// PixelKernels.inl is included inside this namespace and so finds this V; in namespace avx2 it
// finds one with the same member names for eight pixels. A member added or changed here needs its
// match there.
struct V {
    using T = __m128i;
    static constexpr int kPixels = 4;
    static T Zero() { return _mm_setzero_si128(); }
    static T Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static T Load(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(BYTE* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static T UnpackLo(T a, T b) { return _mm_unpacklo_epi8(a, b); }
    static T UnpackHi(T a, T b) { return _mm_unpackhi_epi8(a, b); }
    static T Pack(T a, T b) { return _mm_packus_epi16(a, b); }
    static T Mullo(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T Mulhi(T a, T b) { return _mm_mulhi_epu16(a, b); }
    static T Add(T a, T b) { return _mm_add_epi16(a, b); }
    static T Sub(T a, T b) { return _mm_sub_epi16(a, b); }
    // Signed comparison: right for widened bytes, wrong for lanes of 32768 and above.
    static T Min(T a, T b) { return _mm_min_epi16(a, b); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    // Inverts a, not b: the result is ~a & b.
    static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    // each 16-bit lane of a widened half gets its pixel's alpha
    static T SpreadAlpha(T v) {
        v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 3));
    }
    // The packed bytes are unused here; the parameter keeps the call the same as for AVX2, which
    // reads the alpha from them.
    static T AlphaLo(T, T lo) { return SpreadAlpha(lo); }
    static T AlphaHi(T, T hi) { return SpreadAlpha(hi); }
    // 16-bit lanes: 1 on colour lanes, 255 on alpha lanes (the bias 254 plus the 1 of the division)
    static T AlphaBiasPlus1() { return _mm_set_epi16(255, 1, 1, 1, 255, 1, 1, 1); }
    static T AlphaBytes() { return _mm_set1_epi32(static_cast<int>(0xFF000000u)); }
    // The comparison sets a pixel's four bytes to ones when its masked alpha is 0, so 0xFFFF means
    // that all four pixels matched; the colours play no part.
    static bool AlphasZero(T s) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, AlphaBytes()), Zero())) == 0xFFFF;
    }
    static bool AlphasFull(T s) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, AlphaBytes()), AlphaBytes())) == 0xFFFF;
    }
    // all ones on the pixels whose alpha is 0
    static T EmptyPixels(T s) { return _mm_cmpeq_epi32(_mm_and_si128(s, AlphaBytes()), Zero()); }
};

#include "PixelKernels.inl"

}  // namespace sse2

namespace {

// Vector loop, then the scalar loop for the pixels left over.
void BlendOverSse2(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next) {
    // done counts pixels, not bytes, hence the 4 * done below. If 8 of 10 pixels are done, the
    // scalar loop starts at byte 32 with 2 left. next goes to the vector loop only, as the scalar
    // one ignores it.
    const int done = sse2::BlendVector(dst, src, count, alpha, alphaDst, next);
    BlendOverScalar(dst + 4 * done, src + 4 * done, count - done, alpha, alphaDst);
}
void FillScaledSse2(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next) {
    const int done = sse2::FillVector(dst, src, count, alpha, alphaDst, next);
    FillScaledScalar(dst + 4 * done, src + 4 * done, count - done, alpha, alphaDst);
}
void MergeSolidSse2(BYTE* dst, const BYTE* src, int count, const NextRow* next) {
    const int done = sse2::MergeSolidVector(dst, src, count, next);
    MergeSolidScalar(dst + 4 * done, src + 4 * done, count - done);
}
void MergeAlphaSse2(BYTE* dst, const BYTE* src, int count, const NextRow* next) {
    const int done = sse2::MergeAlphaVector(dst, src, count, next);
    MergeAlphaScalar(dst + 4 * done, src + 4 * done, count - done);
}
void MergeSolidCopySse2(BYTE* dst, BYTE* copy, const BYTE* src, int count, const NextRow* next) {
    const int done = sse2::MergeSolidCopyVector(dst, copy, src, count, next);
    // copy has to advance with dst and src, or the tail would overwrite its beginning.
    MergeSolidCopyScalar(dst + 4 * done, copy + 4 * done, src + 4 * done, count - done);
}
void MergeAlphaOntoSse2(BYTE* dst, const BYTE* under, const BYTE* src, int count, const NextRow* next) {
    const int done = sse2::MergeAlphaOntoVector(dst, under, src, count, next);
    MergeAlphaOntoScalar(dst + 4 * done, under + 4 * done, src + 4 * done, count - done);
}
const RowKernels kSse2{BlendOverSse2,  FillScaledSse2,     MergeSolidSse2,
                       MergeAlphaSse2, MergeSolidCopySse2, MergeAlphaOntoSse2};

}  // namespace

#if defined(LXBITMAP_HAVE_AVX2)
// PixelOpsAvx2.cpp: the vector loops only, each returning how many pixels it did.
int BlendOverAvx2(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next);
int FillScaledAvx2(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next);
int MergeSolidAvx2(BYTE* dst, const BYTE* src, int count, const NextRow* next);
int MergeAlphaAvx2(BYTE* dst, const BYTE* src, int count, const NextRow* next);
int MergeSolidCopyAvx2(BYTE* dst, BYTE* copy, const BYTE* src, int count, const NextRow* next);
int MergeAlphaOntoAvx2(BYTE* dst, const BYTE* under, const BYTE* src, int count, const NextRow* next);

namespace {

void BlendOverAvx2Row(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next) {
    const int done = BlendOverAvx2(dst, src, count, alpha, alphaDst, next);
    BlendOverScalar(dst + 4 * done, src + 4 * done, count - done, alpha, alphaDst);
}
void FillScaledAvx2Row(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst,
                       const NextRow* next) {
    const int done = FillScaledAvx2(dst, src, count, alpha, alphaDst, next);
    FillScaledScalar(dst + 4 * done, src + 4 * done, count - done, alpha, alphaDst);
}
void MergeSolidAvx2Row(BYTE* dst, const BYTE* src, int count, const NextRow* next) {
    const int done = MergeSolidAvx2(dst, src, count, next);
    MergeSolidScalar(dst + 4 * done, src + 4 * done, count - done);
}
void MergeAlphaAvx2Row(BYTE* dst, const BYTE* src, int count, const NextRow* next) {
    const int done = MergeAlphaAvx2(dst, src, count, next);
    MergeAlphaScalar(dst + 4 * done, src + 4 * done, count - done);
}
void MergeSolidCopyAvx2Row(BYTE* dst, BYTE* copy, const BYTE* src, int count, const NextRow* next) {
    const int done = MergeSolidCopyAvx2(dst, copy, src, count, next);
    MergeSolidCopyScalar(dst + 4 * done, copy + 4 * done, src + 4 * done, count - done);
}
void MergeAlphaOntoAvx2Row(BYTE* dst, const BYTE* under, const BYTE* src, int count, const NextRow* next) {
    const int done = MergeAlphaOntoAvx2(dst, under, src, count, next);
    MergeAlphaOntoScalar(dst + 4 * done, under + 4 * done, src + 4 * done, count - done);
}
const RowKernels kAvx2{BlendOverAvx2Row,  FillScaledAvx2Row,     MergeSolidAvx2Row,
                       MergeAlphaAvx2Row, MergeSolidCopyAvx2Row, MergeAlphaOntoAvx2Row};

// The processor has AVX2 and the system saves the wide registers (the built-in checks both).
bool RunsAvx2() {
    // Loads the processor data that the next call reads; needed in case a kernel is first used
    // while static objects are still being constructed.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace
#endif  // LXBITMAP_HAVE_AVX2
#endif  // __SSE2__

// The tables are static, so the pointer stays valid and is not to be freed. Scalar never gives
// null, which BestIsa relies on as its last resort.
const RowKernels* KernelsFor(Isa isa) {
    switch (isa) {
        case Isa::Scalar: return &kScalar;
        case Isa::Sse2:
#if defined(__SSE2__)
            return &kSse2;
#else
            return nullptr;
#endif
        case Isa::Avx2:
#if defined(__SSE2__) && defined(LXBITMAP_HAVE_AVX2)
        {
            static const bool runs = RunsAvx2();
            return runs ? &kAvx2 : nullptr;
        }
#else
            return nullptr;
#endif
    }
    return nullptr;
}

Isa BestIsa() {
    static const Isa best = KernelsFor(Isa::Avx2)   ? Isa::Avx2
                            : KernelsFor(Isa::Sse2) ? Isa::Sse2
                                                    : Isa::Scalar;
    return best;
}

namespace {
const RowKernels& Best() {
    // BestIsa names only a set whose table is not null, so the result can be dereferenced
    // unchecked.
    static const RowKernels& best = *KernelsFor(BestIsa());
    return best;
}
}  // namespace

// Choosing the table costs one initialisation check and one indirect call for the whole of count,
// not for each pixel.
void BlendOver(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next) {
    Best().blendOver(dst, src, count, alpha, alphaDst, next);
}
void FillScaled(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next) {
    Best().fillScaled(dst, src, count, alpha, alphaDst, next);
}
void MergeSolid(BYTE* dst, const BYTE* src, int count, const NextRow* next) {
    Best().mergeSolid(dst, src, count, next);
}
void MergeAlpha(BYTE* dst, const BYTE* src, int count, const NextRow* next) {
    Best().mergeAlpha(dst, src, count, next);
}
void MergeSolidCopy(BYTE* dst, BYTE* copy, const BYTE* src, int count, const NextRow* next) {
    Best().mergeSolidCopy(dst, copy, src, count, next);
}
void MergeAlphaOnto(BYTE* dst, const BYTE* under, const BYTE* src, int count, const NextRow* next) {
    Best().mergeAlphaOnto(dst, under, src, count, next);
}

}  // namespace lxboard::bitmap
