// Vector bodies of the row kernels, included by PixelOps.cpp (SSE2) and PixelOpsAvx2.cpp (AVX2).
// The includer defines the traits struct V over one register type: pixels are widened to 16-bit
// lanes (4 lanes per pixel, blue green red alpha), so every product of two bytes fits a lane.
// Results are bit-identical to the scalar loops in PixelOps.cpp.
//
// The loops are memory-bound on full frames. Rows are often walked against the address order
// (bitmaps are stored bottom-up and callers go top-down), which the hardware prefetcher picks up
// late at the start of every row, so each cache line of every stream is prefetched a little ahead,
// and at the end of a row the first lines of the row the caller names next. A register of empty source pixels
// (alpha 0) changes nothing: its destination is neither read nor written.

// floor(x / 255) for 0 <= x <= 65534, given x + 1: (x + 1) * 257 / 65536. Callers fold the + 1
// into a bias they add anyway.
inline V::T Div255FromPlus1(V::T xPlus1) { return V::Mulhi(xPlus1, V::Set16(257)); }

constexpr int kPrefetchAhead = 2048;  // bytes ahead of the current pixel, on both rows
constexpr int kLinePixels = 16;       // pixels per 64-byte cache line

// Prefetch never faults, so the address may lie past the row or be a wrong guess (it is never
// dereferenced); a null base (nothing known) fetches nothing.
inline void Prefetch(const BYTE* base, std::ptrdiff_t offset) {
    if (base)
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(base) + offset),
                     _MM_HINT_T0);
}

// One formula serves every blending kernel, on all four lanes of a pixel at once:
//   out = min(S, S.alpha) * a / 255 + (D * g + bias) / 255,   g = 255 - S.alpha * a / 255
// On the alpha lane this is S.alpha * a / 255 + ceil(D.alpha * g / 255), which equals
// 255 - (255 - D.alpha) * g / 255; the bias 254 of the alpha lane gives the ceiling. Where the
// destination keeps its alpha, the alpha bytes are put back after packing. With a = 255 the
// first term is min(S, S.alpha) itself, which is the merger's formula.
template <bool alphaDst, bool opaque>
inline V::T BlendHalf(V::T s, V::T sa, V::T d, V::T a) {
    const V::T c255 = V::Set16(255);
    const V::T one = V::Set16(1);
    V::T sc = V::Min(s, sa);
    V::T g;
    if (opaque) {
        g = V::Sub(c255, sa);
    } else {
        // The alpha lane of min(S, S.alpha) * a / 255 is S.alpha * a / 255 itself: spread, it
        // gives g without multiplying the alpha again.
        sc = Div255FromPlus1(V::Add(V::Mullo(sc, a), one));
        g = V::Sub(c255, V::SpreadAlpha(sc));
    }
    const V::T bias = alphaDst ? V::AlphaBiasPlus1() : one;
    return V::Add(sc, Div255FromPlus1(V::Add(V::Mullo(d, g), bias)));
}

// One register of pixels. copy, when not null, receives the source pixels unchanged on the way
// (the merger's stroke layer).
template <bool alphaDst, bool opaque>
inline V::T Blended(V::T s, V::T d, V::T a) {
    V::T out;
    if (opaque && V::AlphasFull(s)) {
        out = s;  // g = 0 and min(S, 255) = S: the source replaces the destination
    } else {
        const V::T zero = V::Zero();
        const V::T slo = V::UnpackLo(s, zero), shi = V::UnpackHi(s, zero);
        const V::T lo = BlendHalf<alphaDst, opaque>(slo, V::AlphaLo(s, slo), V::UnpackLo(d, zero), a);
        const V::T hi = BlendHalf<alphaDst, opaque>(shi, V::AlphaHi(s, shi), V::UnpackHi(d, zero), a);
        out = V::Pack(lo, hi);
    }
    if (!alphaDst) out = V::Or(V::AndNot(V::AlphaBytes(), out), V::And(V::AlphaBytes(), d));
    return out;
}

template <bool alphaDst, bool opaque>
inline void BlendStep(BYTE* dst, const BYTE* src, BYTE* copy, V::T a) {
    const V::T s = V::Load(src);
    if (copy) V::Store(copy, s);
    if (V::AlphasZero(s)) return;
    V::Store(dst, Blended<alphaDst, opaque>(s, V::Load(dst), a));
}

// The merger's AlphaDst over a row kept elsewhere: dst = S over U, where U comes from the third
// stream (read here, never written). One pass in place of copying U into dst and merging there.
inline void MergeOntoStep(BYTE* dst, const BYTE* src, BYTE* under, V::T a) {
    const V::T s = V::Load(src);
    const V::T u = V::Load(under);
    V::Store(dst, V::AlphasZero(s) ? u : Blended<true, true>(s, u, a));
}

// FillAlphaBitmap: min(S, S.alpha) * a / 255 on the colour lanes and, where the destination
// takes alpha, S.alpha * a / 255 on the alpha lane; pixels whose source is empty keep D.
template <bool alphaDst>
inline void FillStep(BYTE* dst, const BYTE* src, BYTE*, V::T a) {
    const V::T s = V::Load(src);
    if (V::AlphasZero(s)) return;
    const V::T d = V::Load(dst);
    const V::T zero = V::Zero(), one = V::Set16(1);
    const V::T slo = V::UnpackLo(s, zero), shi = V::UnpackHi(s, zero);
    const V::T lo = Div255FromPlus1(V::Add(V::Mullo(V::Min(slo, V::AlphaLo(s, slo)), a), one));
    const V::T hi = Div255FromPlus1(V::Add(V::Mullo(V::Min(shi, V::AlphaHi(s, shi)), a), one));
    V::T out = V::Pack(lo, hi);
    if (!alphaDst) out = V::Or(V::AndNot(V::AlphaBytes(), out), V::And(V::AlphaBytes(), d));
    const V::T empty = V::EmptyPixels(s);
    V::Store(dst, V::Or(V::And(empty, d), V::AndNot(empty, out)));
}

// Whole registers of pixels, a cache line at a time with its prefetch; returns how many pixels
// were done, always the first ones (the caller finishes the rest with the scalar loop). Each stream
// is prefetched a fixed distance ahead; near the end of the row that distance reaches into the next
// row the caller named, so that the next row's first lines are on their way when it starts.
//
// When the caller's next row lies below this one in memory (a bottom-up bitmap drawn from the
// top), the row is walked from its end to its start: row after row, the walk then runs down the
// memory without a jump, one stream the prefetcher keeps up with, instead of a jump back at every
// row start. Pixels of rows apart are independent of each other, so the order changes no byte.
template <void (*step)(BYTE*, const BYTE*, BYTE*, V::T)>
inline int RunRowDown(BYTE* dst, const BYTE* src, BYTE* copy, int count, V::T a, const NextRow& next) {
    const int done = count - count % V::kPixels;
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(count) * 4;
    // The row's end at once, so that its cache lines arrive together.
    for (std::ptrdiff_t back = 64; back <= kPrefetchAhead && back <= rowBytes; back += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(src + rowBytes - back), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(dst + rowBytes - back), _MM_HINT_T0);
    }
    int i = done;
    // Registers down to a cache-line multiple of pixels, then a line at a time.
    for (; i % kLinePixels != 0; i -= V::kPixels) {
        const int k = i - V::kPixels;
        step(dst + 4 * k, src + 4 * k, copy ? copy + 4 * k : nullptr, a);
    }
    for (; i > 0; i -= kLinePixels) {
        const std::ptrdiff_t behind = static_cast<std::ptrdiff_t>(i) * 4 - kLinePixels * 4 - kPrefetchAhead;
        if (behind >= 0) {
            Prefetch(src, behind);
            Prefetch(dst, behind);
            Prefetch(copy, behind);
        } else {
            Prefetch(next.src, rowBytes + behind);
            Prefetch(next.dst, rowBytes + behind);
            Prefetch(next.copy, rowBytes + behind);
        }
        for (int k = i - V::kPixels; k >= i - kLinePixels; k -= V::kPixels)
            step(dst + 4 * k, src + 4 * k, copy ? copy + 4 * k : nullptr, a);
    }
    return done;
}

template <void (*step)(BYTE*, const BYTE*, BYTE*, V::T)>
inline int RunRow(BYTE* dst, const BYTE* src, BYTE* copy, int count, V::T a, const NextRow* next) {
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(count) * 4;
    // Overlapping rows (a bitmap drawn onto itself) keep the walk from the start.
    const bool apart = (src + rowBytes <= dst || dst + rowBytes <= src) &&
                       (!copy || copy == dst || copy + rowBytes <= dst || dst + rowBytes <= copy);
    if (next && next->dst && next->dst < dst && apart) return RunRowDown<step>(dst, src, copy, count, a, *next);
    // The start of the row at once, so that its cache lines arrive together.
    const int head = count < kPrefetchAhead / 4 ? count : kPrefetchAhead / 4;
    for (int j = 0; j < head; j += kLinePixels) {
        _mm_prefetch(reinterpret_cast<const char*>(src + 4 * j), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(dst + 4 * j), _MM_HINT_T0);
    }
    int i = 0;
    for (; i + kLinePixels <= count; i += kLinePixels) {
        const std::ptrdiff_t ahead = static_cast<std::ptrdiff_t>(i) * 4 + kPrefetchAhead;
        if (ahead < rowBytes) {
            Prefetch(src, ahead);
            Prefetch(dst, ahead);
            Prefetch(copy, ahead);
        } else if (next) {
            Prefetch(next->src, ahead - rowBytes);
            Prefetch(next->dst, ahead - rowBytes);
            Prefetch(next->copy, ahead - rowBytes);
        }
        for (int k = 0; k < kLinePixels; k += V::kPixels)
            step(dst + 4 * (i + k), src + 4 * (i + k), copy ? copy + 4 * (i + k) : nullptr, a);
    }
    for (; i + V::kPixels <= count; i += V::kPixels)
        step(dst + 4 * i, src + 4 * i, copy ? copy + 4 * i : nullptr, a);
    return i;
}

inline int BlendVector(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next) {
    const V::T a = V::Set16(alpha);
    if (alpha == 255) {
        return alphaDst ? RunRow<BlendStep<true, true>>(dst, src, nullptr, count, a, next)
                        : RunRow<BlendStep<false, true>>(dst, src, nullptr, count, a, next);
    }
    return alphaDst ? RunRow<BlendStep<true, false>>(dst, src, nullptr, count, a, next)
                    : RunRow<BlendStep<false, false>>(dst, src, nullptr, count, a, next);
}
inline int FillVector(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next) {
    const V::T a = V::Set16(alpha);
    return alphaDst ? RunRow<FillStep<true>>(dst, src, nullptr, count, a, next)
                    : RunRow<FillStep<false>>(dst, src, nullptr, count, a, next);
}
inline int MergeSolidVector(BYTE* dst, const BYTE* src, int count, const NextRow* next) {
    return RunRow<BlendStep<false, true>>(dst, src, nullptr, count, V::Set16(255), next);
}
inline int MergeSolidCopyVector(BYTE* dst, BYTE* copy, const BYTE* src, int count, const NextRow* next) {
    return RunRow<BlendStep<false, true>>(dst, src, copy, count, V::Set16(255), next);
}
inline int MergeAlphaVector(BYTE* dst, const BYTE* src, int count, const NextRow* next) {
    return RunRow<BlendStep<true, true>>(dst, src, nullptr, count, V::Set16(255), next);
}
inline int MergeAlphaOntoVector(BYTE* dst, const BYTE* under, const BYTE* src, int count, const NextRow* next) {
    return RunRow<MergeOntoStep>(dst, src, const_cast<BYTE*>(under), count, V::Set16(255), next);
}
