// Vector bodies of the row kernels, included by PixelOps.cpp (SSE2) and PixelOpsAvx2.cpp (AVX2).
// The includer defines the traits struct V over one register type: pixels are widened to 16-bit
// lanes (4 lanes per pixel, blue green red alpha), so every product of two bytes fits a lane.
// Results are bit-identical to the scalar loops in PixelOps.cpp.

// floor(x / 255) for 0 <= x <= 65534, given x + 1: (x + 1) * 257 / 65536. Callers fold the + 1
// into a bias they add anyway.
inline V::T Div255FromPlus1(V::T xPlus1) { return V::Mulhi(xPlus1, V::Set16(257)); }

// One formula serves every kernel, on all four lanes of a pixel at once:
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
        g = V::Sub(c255, Div255FromPlus1(V::Add(V::Mullo(sa, a), one)));
        sc = Div255FromPlus1(V::Add(V::Mullo(sc, a), one));
    }
    const V::T bias = alphaDst ? V::AlphaBiasPlus1() : one;
    return V::Add(sc, Div255FromPlus1(V::Add(V::Mullo(d, g), bias)));
}

// Processes whole registers of pixels; returns how many pixels were done.
// copy, when not null, receives the source pixels unchanged on the way (the merger's stroke layer).
template <bool alphaDst, bool opaque>
inline int RunVector(BYTE* dst, const BYTE* src, int count, BYTE alphaByte, BYTE* copy = nullptr) {
    const V::T zero = V::Zero();
    const V::T a = V::Set16(alphaByte);
    int i = 0;
    for (; i + V::kPixels <= count; i += V::kPixels) {
        const V::T s = V::Load(src + 4 * i);
        const V::T d = V::Load(dst + 4 * i);
        if (copy) V::Store(copy + 4 * i, s);
        const V::T slo = V::UnpackLo(s, zero), shi = V::UnpackHi(s, zero);
        const V::T dlo = V::UnpackLo(d, zero), dhi = V::UnpackHi(d, zero);
        V::T lo, hi;
        lo = BlendHalf<alphaDst, opaque>(slo, V::AlphaLo(s, slo), dlo, a);
        hi = BlendHalf<alphaDst, opaque>(shi, V::AlphaHi(s, shi), dhi, a);
        V::T out = V::Pack(lo, hi);
        if (!alphaDst) out = V::Or(V::AndNot(V::AlphaBytes(), out), V::And(V::AlphaBytes(), d));
        V::Store(dst + 4 * i, out);
    }
    return i;
}

inline int BlendVector(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst) {
    if (alpha == 255) {
        return alphaDst ? RunVector<true, true>(dst, src, count, alpha)
                        : RunVector<false, true>(dst, src, count, alpha);
    }
    return alphaDst ? RunVector<true, false>(dst, src, count, alpha)
                    : RunVector<false, false>(dst, src, count, alpha);
}
inline int MergeSolidVector(BYTE* dst, const BYTE* src, int count) {
    return RunVector<false, true>(dst, src, count, 255);
}
inline int MergeSolidCopyVector(BYTE* dst, BYTE* copy, const BYTE* src, int count) {
    return RunVector<false, true>(dst, src, count, 255, copy);
}
inline int MergeAlphaVector(BYTE* dst, const BYTE* src, int count) {
    return RunVector<true, true>(dst, src, count, 255);
}
