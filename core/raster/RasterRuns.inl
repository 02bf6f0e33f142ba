// Vector bodies of the rasteriser's row runs, included by RasterRuns.cpp (SSE2) and
// RasterRunsAvx2.cpp (AVX2). The includer defines the traits struct V over one float register
// (kLanes pixels) and its integer twin. Each lane computes exactly the float operations of the
// per-pixel functions in RasterRuns_p.h, in the same order (no fused multiply-add), so the bytes
// are the same. A group of pixels that is already 255 stays 255 under the maximum rule and is
// skipped: wide pens lay their caps and soft edges mostly over their own solid core.

// The value of the gradational quadrilateral from s, as GradPixel has it: trunc(255 - s) equals
// 255 - ceil(s) for 0 <= s <= 255; s is clamped to [0, 255] first (NaN to 255, which gives 0).
inline V::I GradValues(V::F s) {
    const V::F c = V::Min(V::Max(V::Zero(), s), V::Set(255.0f));  // max returns s when s is NaN
    const V::I t = V::Trunc(c);
    const V::I ceil = V::Sub32(t, V::LessMask(V::ToFloat(t), c));  // + 1 where t < c
    return V::Sub32(V::Set32(255), ceil);
}

// The columns [x, end) of a run (any number, usually fewer than a register at the end) in one
// register when the row has room for it: the register's window is moved left to fit the row, and
// the lanes outside the run get 0, which leaves their bytes as they were. Returns false when the
// row is narrower than a register (the caller goes pixel by pixel).
template <class Values>
inline bool MaskedStep(BYTE* row, int x, int end, int width, Values values) {
    if (width < V::kLanes) return false;
    const int start = x + V::kLanes <= width ? x : width - V::kLanes;
    if (V::AllSolid(row + start)) return true;
    const V::I columns = V::Add32(V::Set32(start), V::Iota());
    const V::I inRun = V::AndNot(V::Greater32(V::Set32(x), columns), V::Greater32(V::Set32(end), columns));
    V::StoreMax(row + start, V::And(inRun, values(V::ToFloat(columns))));
    return true;
}

inline void GradRun(BYTE* row, int xl, int xr, int width, float ox, float a, float b, float k) {
    if (xl >= xr) return;
    const V::F vox = V::Set(ox), va = V::Set(a), vb = V::Set(b), vk = V::Set(k);
    auto values = [&](V::F fx) { return GradValues(V::Mul(V::Sub(V::Mul(V::Sub(fx, vox), va), vb), vk)); };
    int x = xl;
    for (; x + V::kLanes <= xr; x += V::kLanes) {
        if (V::AllSolid(row + x)) continue;
        V::StoreMax(row + x, values(V::ToFloat(V::Add32(V::Set32(x), V::Iota()))));
    }
    if (x < xr && !MaskedStep(row, x, xr, width, values))
        for (; x < xr; ++x) runs::GradPixel(row, x, ox, a, b, k);
}

inline void RingRun(BYTE* row, int xa, int xb, int width, float cx, float A, float rr, float RR, float r,
                    float k) {
    const int end = xb + 1;
    if (xa >= end) return;
    const V::F vcx = V::Set(cx), vA = V::Set(A), vrr = V::Set(rr), vRR = V::Set(RR), vr = V::Set(r),
               vk = V::Set(k), c255 = V::Set(255.0f);
    auto values = [&](V::F fx) {
        const V::F dx = V::Sub(fx, vcx);
        const V::F M = V::Add(vA, V::Mul(dx, dx));
        const V::F t = V::Sub(c255, V::Mul(vk, V::Sub(V::Sqrt(M), vr)));
        // clamp to [0, 255] (NaN to 0: max returns its second operand then), then truncate
        const V::I between = V::Trunc(V::Min(V::Max(t, V::Zero()), c255));
        const V::I inside = V::AsInt(V::Less(M, vrr));   // rr > M: 255
        const V::I outside = V::AsInt(V::Less(vRR, M));  // RR < M: 0
        return V::Or(V::And(inside, V::Set32(255)), V::AndNot(inside, V::AndNot(outside, between)));
    };
    int x = xa;
    for (; x + V::kLanes <= end; x += V::kLanes) {
        if (V::AllSolid(row + x)) continue;
        V::StoreMax(row + x, values(V::ToFloat(V::Add32(V::Set32(x), V::Iota()))));
    }
    if (x < end && !MaskedStep(row, x, end, width, values))
        for (; x < end; ++x) runs::RingPixel(row, x, cx, A, rr, RR, r, k);
}

// runs::Ceil on every lane: below 2^23 in magnitude through truncation, anything else (large,
// infinite, NaN) unchanged.
inline V::F CeilOf(V::F v) {
    const V::F magnitude = V::FAndNot(V::Set(-0.0f), v);
    const V::F small = V::Less(magnitude, V::Set(8388608.0f));  // false for NaN
    const V::F t = V::ToFloat(V::Trunc(v));
    const V::F up = V::Add(t, V::FAnd(V::Less(t, v), V::Set(1.0f)));
    return V::FOr(V::FAnd(small, up), V::FAndNot(small, v));
}

// runs::ToIndex on every lane.
inline V::I IndexOf(V::F v, int lo, int hi, int nanValue) {
    const V::I nan = V::AsInt(V::Unordered(v, v));
    const V::I clamped =
        V::Trunc(V::Min(V::Max(v, V::Set(static_cast<float>(lo))), V::Set(static_cast<float>(hi))));
    return V::Or(V::And(nan, V::Set32(nanValue)), V::AndNot(nan, clamped));
}

inline V::F RowsFrom(int y) { return V::ToFloat(V::Add32(V::Set32(y), V::Iota())); }

// Whole registers of rows; the block arrays have room for them (kRowBlock is a multiple of the
// register's lanes), and lanes past n are worked out but not used.
inline void EdgeRows(int y0, int n, float px, float py, float dx, float dy, int lo, int hi, int nanValue, int* out) {
    const V::F vpx = V::Set(px), vpy = V::Set(py), vdx = V::Set(dx), vdy = V::Set(dy);
    for (int i = 0; i < n; i += V::kLanes) {
        const V::F x = V::Add(V::Div(V::Mul(V::Sub(RowsFrom(y0 + i), vpy), vdx), vdy), vpx);
        V::StoreInts(out + i, IndexOf(CeilOf(x), lo, hi, nanValue));
    }
}

inline void CapRowsOf(int y0, int n, float cx, float cy, float rr, float RR, int w, CapRows& out) {
    const V::F vcx = V::Set(cx), vcy = V::Set(cy), vrr = V::Set(rr), vRR = V::Set(RR);
    for (int i = 0; i < n; i += V::kLanes) {
        const V::F dy = V::Sub(RowsFrom(y0 + i), vcy);
        const V::F A = V::Mul(dy, dy);
        const V::F inner = V::Sub(vrr, A);
        const V::F hw = V::Sqrt(inner);
        const V::F Ho = V::Sqrt(V::Sub(vRR, A));
        const V::F left = CeilOf(V::Sub(vcx, hw)), right = CeilOf(V::Add(vcx, hw));
        V::StoreFloats(out.A + i, A);
        V::StoreInts(out.discL + i, IndexOf(left, 0, w, w));
        V::StoreInts(out.discR + i, IndexOf(right, 0, w, 0));
        V::StoreInts(out.innerL + i, IndexOf(left, -1, w - 1, -1));
        V::StoreInts(out.innerR + i, IndexOf(right, 0, w, w));
        V::StoreInts(out.outerL + i, IndexOf(CeilOf(V::Sub(vcx, Ho)), 0, w, w));
        V::StoreInts(out.outerR + i, IndexOf(CeilOf(V::Add(vcx, Ho)), -1, w - 1, -1));
        int crosses[V::kLanes];
        V::StoreInts(crosses, V::AsInt(V::Less(V::Zero(), inner)));  // rr - A > 0
        for (int l = 0; l < V::kLanes; ++l) out.crosses[i + l] = crosses[l] != 0;
    }
}

inline void CapDraw(BYTE* row, int stride, int from, int to, const CapShape& shape) {
    CapRows c;
    for (int y0 = from; y0 < to; y0 += kRowBlock, row -= static_cast<std::ptrdiff_t>(kRowBlock) * stride) {
        const int n = to - y0 < kRowBlock ? to - y0 : kRowBlock;
        CapRowsOf(y0, n, shape.cx, shape.cy, shape.rr, shape.RR, shape.w, c);
        DrawCapRows<RingRun>(row, stride, y0, n, c, shape);
    }
}
