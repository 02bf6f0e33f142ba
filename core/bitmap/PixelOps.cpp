#include "PixelOps.h"

// The loops are branch-free per pixel so that the compiler can vectorise them: a source pixel
// with alpha 0 (whose colour is clamped to 0 first) leaves the destination exactly as it was.

namespace lxbitmap {

void BlendOver(BYTE* __restrict dst, const BYTE* __restrict src, int count, BYTE alpha,
               bool alphaDst) {
    const unsigned a = alpha;
    if (alphaDst) {
        for (int i = 0; i < count; ++i) {
            const BYTE* s = src + 4 * i;
            BYTE* d = dst + 4 * i;
            const unsigned sa = s[3];
            const unsigned g = 255 - Div255(sa * a);
            for (int c = 0; c < 3; ++c) {
                const unsigned sc = s[c] < sa ? s[c] : sa;
                d[c] = static_cast<BYTE>(Div255(sc * a) + Div255(d[c] * g));
            }
            d[3] = static_cast<BYTE>(255 - Div255((255u - d[3]) * g));
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const BYTE* s = src + 4 * i;
            BYTE* d = dst + 4 * i;
            const unsigned sa = s[3];
            const unsigned g = 255 - Div255(sa * a);
            for (int c = 0; c < 3; ++c) {
                const unsigned sc = s[c] < sa ? s[c] : sa;
                d[c] = static_cast<BYTE>(Div255(sc * a) + Div255(d[c] * g));
            }
        }
    }
}

void FillScaled(BYTE* __restrict dst, const BYTE* __restrict src, int count, BYTE alpha,
                bool alphaDst) {
    const unsigned a = alpha;
    for (int i = 0; i < count; ++i) {
        const BYTE* s = src + 4 * i;
        BYTE* d = dst + 4 * i;
        const unsigned sa = s[3];
        if (sa == 0) continue;
        for (int c = 0; c < 3; ++c) {
            const unsigned sc = s[c] < sa ? s[c] : sa;
            d[c] = static_cast<BYTE>(Div255(sc * a));
        }
        if (alphaDst) d[3] = static_cast<BYTE>(Div255(sa * a));
    }
}

// P + D * (255 - P.alpha) / 255, saturated (a colour byte above its alpha cannot wrap around).
void MergeSolid(BYTE* __restrict dst, const BYTE* __restrict src, int count) {
    for (int i = 0; i < count; ++i) {
        const BYTE* s = src + 4 * i;
        BYTE* d = dst + 4 * i;
        const unsigned sa = s[3];
        const unsigned g = 255 - sa;
        const unsigned keep = sa == 0 ? 0u : 1u;  // alpha 0: D unchanged whatever P's colour
        for (int c = 0; c < 3; ++c) {
            const unsigned v = Sat8(s[c] + Div255(d[c] * g));
            d[c] = static_cast<BYTE>(keep ? v : d[c]);
        }
    }
}

void MergeAlpha(BYTE* __restrict dst, const BYTE* __restrict src, int count) {
    for (int i = 0; i < count; ++i) {
        const BYTE* s = src + 4 * i;
        BYTE* d = dst + 4 * i;
        const unsigned sa = s[3];
        const unsigned g = 255 - sa;
        const unsigned keep = sa == 0 ? 0u : 1u;
        for (int c = 0; c < 3; ++c) {
            const unsigned v = Sat8(s[c] + Div255(d[c] * g));
            d[c] = static_cast<BYTE>(keep ? v : d[c]);
        }
        const unsigned na = 255 - Div255((255u - d[3]) * g);
        d[3] = static_cast<BYTE>(keep ? na : d[3]);
    }
}

}  // namespace lxbitmap
