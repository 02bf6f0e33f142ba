// The platform-neutral part of CLxBitmap: rows, cleaning, solid fills and the alpha blends. The
// storage (Create, Destroy, IsCreated) lives in LxBitmapWin.cpp or LxBitmapMemory.cpp.

#include <LxBoard/LxBitmap.h>

#include <cstdint>
#include <cstring>

#include "PixelOps.h"

using namespace lxboard::bitmap;

#if defined(_WIN32)
CLxBitmap::CLxBitmap() : m_pInfo(nullptr), m_pBits(nullptr), m_nStride(0) {}
#else
CLxBitmap::CLxBitmap()
    : m_pInfo(nullptr),
      m_hBitmap(nullptr),
      m_pBits(nullptr),
      m_hDC(nullptr),
      m_nStride(0),
      m_hFile(reinterpret_cast<void*>(static_cast<std::intptr_t>(-1))),
      m_hMapping(nullptr) {}
#endif

CLxBitmap::~CLxBitmap() { Destroy(); }

BYTE* CLxBitmap::GetRow(int y) const {
    if (!m_pBits || m_nStride <= 0 || y < 0 || y >= GetHeight()) return nullptr;
    return m_pBits + static_cast<std::size_t>(GetHeight() - 1 - y) * static_cast<std::size_t>(m_nStride);
}

BOOL CLxBitmap::Clone(CLxBitmap& out) const {
    if (!IsCreated()) return FALSE;
    if (&out == this) return TRUE;  // destroying the target first would lose the pixels
    out.Destroy();
    if (!out.Create(GetWidth(), GetHeight(), GetBitCount())) return FALSE;
    if (m_nStride > 0 && out.m_pBits && m_pBits)
        std::memcpy(out.m_pBits, m_pBits,
                    static_cast<std::size_t>(m_nStride) * static_cast<std::size_t>(GetHeight()));
    return TRUE;
}

void CLxBitmap::Clean(RECT rc) {
    const int bpp = GetBitCount() == 8 ? 1 : GetBitCount() == 32 ? 4 : 0;
    if (!m_pBits || bpp == 0) return;
    Span r = FromRect(rc);
    ClipTo(r, GetWidth(), GetHeight());
    if (r.Empty()) return;
    for (long long y = r.top; y < r.bottom; ++y)
        std::memset(GetRow(static_cast<int>(y)) + r.left * bpp, 0,
                    static_cast<std::size_t>((r.right - r.left) * bpp));
}

void CLxBitmap::CleanAll() {
    if (m_pBits && m_nStride > 0)
        std::memset(m_pBits, 0, static_cast<std::size_t>(m_nStride) * static_cast<std::size_t>(GetHeight()));
}

namespace {

// The rectangle preparation of the solid fills: normalise, drop empty ones, clip to the bitmap.
bool Prepare(const CLxBitmap& bmp, const RECT& rc, Span& r) {
    if (!bmp.IsCreated() || bmp.GetBitCount() != 32) return false;
    r = FromRect(rc);
    if (!Normalise(r)) return false;
    ClipTo(r, bmp.GetWidth(), bmp.GetHeight());
    return !r.Empty();
}

struct Premul {
    BYTE b, g, r, a;
};

Premul PremulColour(COLORREF color, BYTE alpha) {
    return Premul{static_cast<BYTE>(Div255(GetBValue(color) * alpha)),
                  static_cast<BYTE>(Div255(GetGValue(color) * alpha)),
                  static_cast<BYTE>(Div255(GetRValue(color) * alpha)), alpha};
}

}  // namespace

void CLxBitmap::FillSolidRect(RECT rc, COLORREF color, BYTE alpha) {
    Span r;
    if (!Prepare(*this, rc, r)) return;
    const int n = static_cast<int>(r.right - r.left);
    if (color == 0xFFFFFFFF) {
        for (long long y = r.top; y < r.bottom; ++y) {
            BYTE* p = GetRow(static_cast<int>(y)) + r.left * 4;
            for (int x = 0; x < n; ++x) p[4 * x + 3] = alpha;
        }
        return;
    }
    const Premul s = PremulColour(color, alpha);
    tagARGB32_UNION px;
    px.b = s.b;
    px.g = s.g;
    px.r = s.r;
    px.a = s.a;
    for (long long y = r.top; y < r.bottom; ++y) {
        auto* p = reinterpret_cast<tagARGB32_UNION*>(GetRow(static_cast<int>(y))) + r.left;
        for (int x = 0; x < n; ++x) p[x].argb = px.argb;
    }
}

void CLxBitmap::DrawSolidRect(RECT rc, COLORREF color, BYTE alpha, BOOL alphaDst) {
    if (alpha == 0) return;
    Span r;
    if (!Prepare(*this, rc, r)) return;
    const Premul s = PremulColour(color & 0x00FFFFFF, alpha);
    const unsigned sc[3] = {s.b, s.g, s.r};
    const unsigned a = alpha;
    const int n = static_cast<int>(r.right - r.left);
    if (a == 255) {  // opaque: every pixel becomes the colour, a plain fill of whole pixels
        const std::uint32_t v = static_cast<std::uint32_t>(s.b) | static_cast<std::uint32_t>(s.g) << 8 |
                                static_cast<std::uint32_t>(s.r) << 16 | 0xFF000000u;
        for (long long y = r.top; y < r.bottom; ++y) {
            BYTE* p = GetRow(static_cast<int>(y)) + r.left * 4;
            for (int x = 0; x < n; ++x) std::memcpy(p + 4 * x, &v, 4);
        }
        return;
    }
    for (long long y = r.top; y < r.bottom; ++y) {
        BYTE* p = GetRow(static_cast<int>(y)) + r.left * 4;
        for (int x = 0; x < n; ++x, p += 4) {
            if (alphaDst) {
                const unsigned da = p[3];
                if (da == 0) {
                    p[0] = s.b;
                    p[1] = s.g;
                    p[2] = s.r;
                    p[3] = s.a;
                    continue;
                }
                const unsigned sum = a + da;
                const unsigned A = a > da ? a : da;
                for (int c = 0; c < 3; ++c) {
                    // colour bytes above their alpha would push t past 255: saturate
                    const unsigned t = Sat8((sc[c] + p[c]) * 255 / sum);
                    p[c] = static_cast<BYTE>(t * A / 255);
                }
                p[3] = static_cast<BYTE>(A);
            } else {
                for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>((sc[c] + p[c]) * 255 / (a + 255));
                p[3] = 255;
            }
        }
    }
}

namespace {

// Maps dst onto the source placed at origin and clips both; false when nothing is left. The
// rectangle is not normalised: an empty or reversed one draws nothing.
bool MapAlpha(const CLxBitmap& self, const CLxBitmap& src, const RECT& dst, POINT origin, Span& d,
              long long& sx, long long& sy) {
    if (!self.IsCreated() || !src.IsCreated()) return false;
    if (self.GetBitCount() != 32 || src.GetBitCount() != 32) return false;
    d = FromRect(dst);
    Span s{origin.x, origin.y, origin.x + (d.right - d.left), origin.y + (d.bottom - d.top)};
    if (d.left < 0) {
        s.left -= d.left;
        d.left = 0;
    }
    if (d.top < 0) {
        s.top -= d.top;
        d.top = 0;
    }
    if (d.right > self.GetWidth()) {
        s.right -= d.right - self.GetWidth();
        d.right = self.GetWidth();
    }
    if (d.bottom > self.GetHeight()) {
        s.bottom -= d.bottom - self.GetHeight();
        d.bottom = self.GetHeight();
    }
    if (s.left < 0) {
        d.left -= s.left;
        s.left = 0;
    }
    if (s.top < 0) {
        d.top -= s.top;
        s.top = 0;
    }
    if (s.right > src.GetWidth()) {
        d.right -= s.right - src.GetWidth();
        s.right = src.GetWidth();
    }
    if (s.bottom > src.GetHeight()) {
        d.bottom -= s.bottom - src.GetHeight();
        s.bottom = src.GetHeight();
    }
    if (d.Empty() || s.Empty()) return false;
    sx = s.left;
    sy = s.top;
    return true;
}

}  // namespace

namespace {

// Runs a row kernel over the mapped rectangle, top row first, each row naming the next. Rows are
// stored bottom-up, so the next row lies below in memory and the kernel walks each row from its
// end: the whole rectangle is then one stream running down the memory, which the prefetcher
// follows best (measured faster than the rising walk from the bottom row). A bitmap drawn onto
// itself names no next row: its rows are walked from their start, top-down.
template <class Kernel>
void ForEachRow(CLxBitmap& self, const CLxBitmap& src, const Span& d, long long sx, long long sy,
                Kernel kernel) {
    const int n = static_cast<int>(d.right - d.left);
    auto dstRow = [&](long long y) { return self.GetRow(static_cast<int>(y)) + d.left * 4; };
    auto srcRow = [&](long long y) { return src.GetRow(static_cast<int>(sy + (y - d.top))) + sx * 4; };
    if (&src == &self) {
        for (long long y = d.top; y < d.bottom; ++y) kernel(dstRow(y), srcRow(y), n, nullptr);
        return;
    }
    for (long long y = d.top; y < d.bottom; ++y) {
        const bool more = y + 1 < d.bottom;
        const NextRow next{more ? dstRow(y + 1) : nullptr, more ? srcRow(y + 1) : nullptr, nullptr};
        kernel(dstRow(y), srcRow(y), n, &next);
    }
}

}  // namespace

void CLxBitmap::DrawAlphaBitmap(RECT dst, CLxBitmap& src, POINT origin, BYTE alpha, BOOL alphaDst) {
    Span d;
    long long sx, sy;
    if (!MapAlpha(*this, src, dst, origin, d, sx, sy)) return;
    ForEachRow(*this, src, d, sx, sy, [&](BYTE* dp, const BYTE* sp, int n, const NextRow* next) {
        BlendOver(dp, sp, n, alpha, alphaDst != FALSE, next);
    });
}

void CLxBitmap::FillAlphaBitmap(RECT dst, CLxBitmap& src, POINT origin, BYTE alpha, BOOL alphaDst) {
    Span d;
    long long sx, sy;
    if (!MapAlpha(*this, src, dst, origin, d, sx, sy)) return;
    ForEachRow(*this, src, d, sx, sy, [&](BYTE* dp, const BYTE* sp, int n, const NextRow* next) {
        FillScaled(dp, sp, n, alpha, alphaDst != FALSE, next);
    });
}
