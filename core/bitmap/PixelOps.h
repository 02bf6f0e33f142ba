#pragma once
// Integer helpers of the pixel loops (internal to the bitmap component).

#include <LxBoard/LxTypes.h>

namespace lxboard::bitmap {

// floor(x / 255) for 0 <= x <= 65534 (every product of two bytes) without a division.
inline unsigned Div255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

// Values above 255 clamp instead of wrapping around.
inline BYTE Sat8(unsigned v) { return static_cast<BYTE>(v > 255 ? 255 : v); }

// Normalised, clipped rectangle in 64-bit arithmetic (no overflow on extreme coordinates).
struct Span {
    long long left, top, right, bottom;
    bool Empty() const { return right <= left || bottom <= top; }
};

// Swap reversed edges; false when width or height is 0.
inline bool Normalise(Span& r) {
    if (r.left > r.right) {
        long long t = r.left;
        r.left = r.right;
        r.right = t;
    }
    if (r.top > r.bottom) {
        long long t = r.top;
        r.top = r.bottom;
        r.bottom = t;
    }
    return r.right != r.left && r.bottom != r.top;
}

inline Span FromRect(const RECT& rc) { return Span{rc.left, rc.top, rc.right, rc.bottom}; }

inline void ClipTo(Span& r, long long width, long long height) {
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > width) r.right = width;
    if (r.bottom > height) r.bottom = height;
}

// Where a caller will most likely work next, one pointer per stream of a row kernel (null: not
// known). The kernel starts fetching it as the current row ends; a wrong guess costs only the
// fetch. Callers that walk rows against the address order (bottom-up bitmaps drawn from the top)
// wait on every row start without it.
struct NextRow {
    const BYTE* dst;
    const BYTE* src;
    const BYTE* copy;
};

// Row kernels (count pixels, 32-bit premultiplied), shared by the bitmap and the merger. They
// run on the best instruction set the processor offers (chosen once, at the first call).
void BlendOver(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst,  // DrawAlphaBitmap
               const NextRow* next = nullptr);
void FillScaled(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst,  // FillAlphaBitmap
                const NextRow* next = nullptr);
void MergeSolid(BYTE* dst, const BYTE* src, int count, const NextRow* next = nullptr);  // SolidDst
void MergeAlpha(BYTE* dst, const BYTE* src, int count, const NextRow* next = nullptr);  // AlphaDst
// SolidDst that also copies the source pixels into copy (AlphaSrcSolidDst); no overlap allowed.
void MergeSolidCopy(BYTE* dst, BYTE* copy, const BYTE* src, int count, const NextRow* next = nullptr);
// AlphaDst of src over the pixels under, written to dst (under is read, never written): the same
// bytes as copying under into dst and merging there. under is dst itself or lies apart from it;
// next->copy names the next row of under.
void MergeAlphaOnto(BYTE* dst, const BYTE* under, const BYTE* src, int count, const NextRow* next = nullptr);

// The same kernels for one instruction set, so that tests can hold every set against the
// per-pixel loops. Every set gives the same bytes.
enum class Isa { Scalar, Sse2, Avx2 };
struct RowKernels {
    void (*blendOver)(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next);
    void (*fillScaled)(BYTE* dst, const BYTE* src, int count, BYTE alpha, bool alphaDst, const NextRow* next);
    void (*mergeSolid)(BYTE* dst, const BYTE* src, int count, const NextRow* next);
    void (*mergeAlpha)(BYTE* dst, const BYTE* src, int count, const NextRow* next);
    void (*mergeSolidCopy)(BYTE* dst, BYTE* copy, const BYTE* src, int count, const NextRow* next);
    void (*mergeAlphaOnto)(BYTE* dst, const BYTE* under, const BYTE* src, int count, const NextRow* next);
};
// Null when the set is not built in or the processor (or the system) does not run it.
const RowKernels* KernelsFor(Isa isa);
// The set the plain functions above use.
Isa BestIsa();

}  // namespace lxboard::bitmap
