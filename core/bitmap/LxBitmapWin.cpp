// Windows storage of CLxBitmap: a DIB section whose pixels are a view of a delete-on-close "LxS"
// temporary file (plain memory with LXBITMAP_PLAIN_MEMORY), selected into the bitmap's own memory
// DC; and the GDI operations on it.

#include <windows.h>

#include <LxBoard/LxBitmap.h>

#include <cstdlib>
#include <cstring>

#include "LxBitmapSize_p.h"
#include "PixelOps.h"

using namespace lxboard::bitmap;

bool CLxBitmap::IsCreated() const { return static_cast<bool>(m_hDC); }

BOOL CLxBitmap::Create(int width, int height, int bits) {
    Destroy();
    if (!AcceptableSize(width, height, bits)) return FALSE;
    m_hDC.reset(::CreateCompatibleDC(nullptr));
    if (!m_hDC) return FALSE;

    const std::size_t infoSize =
        sizeof(BITMAPINFOHEADER) + (bits == 8 ? 256 * sizeof(RGBQUAD) : sizeof(RGBQUAD));
    m_pInfo = static_cast<BITMAPINFO*>(std::calloc(1, infoSize));
    if (!m_pInfo) {
        Destroy();
        return FALSE;
    }
    BITMAPINFOHEADER& h = m_pInfo->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;  // positive: rows bottom-up
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) {
            m_pInfo->bmiColors[i].rgbBlue = m_pInfo->bmiColors[i].rgbGreen = m_pInfo->bmiColors[i].rgbRed =
                static_cast<BYTE>(i);
        }
    }
    m_nStride = static_cast<int>(RecordedStride(width, bits));
    const DWORD pixelBytes = static_cast<DWORD>(m_nStride) * static_cast<DWORD>(height);

    // Pixel memory as a view of a temporary file, so large bitmaps page to disk rather than the
    // heap. When the file or its mapping cannot be made the system supplies the memory. Programs
    // that compile the class into themselves with LXBITMAP_PLAIN_MEMORY (the keyboard) always
    // take the system's memory.
#if !defined(LXBITMAP_PLAIN_MEMORY)
    wchar_t dir[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    const DWORD dirLen = ::GetTempPathW(MAX_PATH, dir);
    if (dirLen > 0 && dirLen < MAX_PATH && ::GetTempFileNameW(dir, L"LxS", 0, name) != 0) {
        // No sharing: the pixels may be a frozen desktop, which no other program may read.
        m_hFile.reset(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr));
        if (!m_hFile) {
            ::DeleteFileW(name);  // GetTempFileNameW already made it
        } else if (pixelBytes > 0) {
            m_hMapping.reset(
                ::CreateFileMappingW(m_hFile.get(), nullptr, PAGE_READWRITE, 0, pixelBytes, nullptr));
        }
    }
#else
    (void)pixelBytes;
#endif

    void* bitsPtr = nullptr;
    m_hBitmap.reset(::CreateDIBSection(m_hDC.get(), m_pInfo, DIB_RGB_COLORS, &bitsPtr, m_hMapping.get(), 0));
    m_pBits = static_cast<BYTE*>(bitsPtr);
    if (!m_hBitmap || !m_pBits) {
        Destroy();
        return FALSE;
    }
    CleanAll();
    ::SelectObject(m_hDC.get(), m_hBitmap.get());
    return TRUE;
}

BOOL CLxBitmap::Destroy() {
    m_hDC.reset();  // deselects the bitmap
    m_hBitmap.reset();
    m_pBits = nullptr;
    std::free(m_pInfo);
    m_pInfo = nullptr;
    m_nStride = 0;
    m_hMapping.reset();
    m_hFile.reset();  // deletes the file
    return TRUE;
}

void CLxBitmap::DrawDC(RECT dst, HDC srcDC, RECT srcRect, COLORREF key, BYTE alpha, BOOL alphaDst) {
    if (!IsCreated() || GetBitCount() != 32) return;
    Span r = FromRect(dst);
    if (!Normalise(r)) return;
    const long long rw = r.right - r.left, rh = r.bottom - r.top;
    if (rw > INT_MAX || rh > INT_MAX) return;
    // Only the part that can land on this bitmap matters; a destination far larger than the
    // bitmap would otherwise make a temporary of any size.
    Span vis = r;
    ClipTo(vis, GetWidth(), GetHeight());
    if (vis.Empty()) return;

    // The temporary holds just the visible part of the destination; the blit is shifted by the
    // same amount and GDI clips it, which is the same as blitting the whole and clipping after.
    const long long tx = vis.left - r.left, ty = vis.top - r.top;
    const int vw = static_cast<int>(vis.right - vis.left), vh = static_cast<int>(vis.bottom - vis.top);
    CLxBitmap temp;
    if (!temp.Create(vw, vh, 32)) return;
    const bool keyed = (key >> 24) == 0;
    if (keyed) {
        RECT all = {0, 0, vw, vh};
        lxw::unique_hbrush brush(::CreateSolidBrush(key));
        if (brush) ::FillRect(temp.GetDC(), &all, brush.get());
    } else {
        temp.CleanAll();
    }

    // Signed extents: a reversed destination draws the source mirrored.
    const long long dw = static_cast<long long>(dst.right) - dst.left;
    const long long dh = static_cast<long long>(dst.bottom) - dst.top;
    const int x0 = static_cast<int>((dw <= 0 ? -dw - 1 : 0) - tx);
    const int y0 = static_cast<int>((dh <= 0 ? -dh - 1 : 0) - ty);
    const long long sw = static_cast<long long>(srcRect.right) - srcRect.left;
    const long long sh = static_cast<long long>(srcRect.bottom) - srcRect.top;
    if (dw == sw && dh == sh) {
        ::BitBlt(temp.GetDC(), x0, y0, static_cast<int>(dw), static_cast<int>(dh), srcDC, srcRect.left,
                 srcRect.top, SRCCOPY);
    } else if (sw >= INT_MIN && sw <= INT_MAX && sh >= INT_MIN && sh <= INT_MAX) {
        ::SetStretchBltMode(temp.GetDC(), HALFTONE);
        ::SetBrushOrgEx(temp.GetDC(), 0, 0, nullptr);
        ::StretchBlt(temp.GetDC(), x0, y0, static_cast<int>(dw), static_cast<int>(dh), srcDC, srcRect.left,
                     srcRect.top, static_cast<int>(sw), static_cast<int>(sh), SRCCOPY);
    }
    ::GdiFlush();

    const unsigned a = alpha;
    const BYTE kr = GetRValue(key), kg = GetGValue(key), kb = GetBValue(key);
    for (int y = 0; y < vh; ++y) {
        BYTE* d = GetRow(static_cast<int>(vis.top) + y) + vis.left * 4;
        const BYTE* t = temp.GetRow(y);
        for (int x = 0; x < vw; ++x, d += 4, t += 4) {
            if (keyed && t[0] == kb && t[1] == kg && t[2] == kr) continue;
            for (int c = 0; c < 3; ++c) d[c] = static_cast<BYTE>((t[c] * a + d[c] * (255 - a)) / 255);
            d[3] = alphaDst ? static_cast<BYTE>(a > d[3] ? a : d[3]) : t[3];
        }
    }
    temp.Destroy();
}

void CLxBitmap::FrameDC(RECT dst, HDC srcDC, RECT outer, RECT inner, BOOL drawCentre, COLORREF key,
                        BYTE alpha, BOOL alphaDst) {
    if (!IsCreated()) return;
    const LONG L = dst.left, T = dst.top, R = dst.right, B = dst.bottom;
    const LONG oL = outer.left, oT = outer.top, oR = outer.right, oB = outer.bottom;
    const LONG iL = inner.left, iT = inner.top, iR = inner.right, iB = inner.bottom;
    struct Piece {
        RECT src;
        RECT dst;
        bool centre;
    };
    const LONG wL = iL - oL, wR = oR - iR, hT = iT - oT, hB = oB - iB;
    const Piece pieces[9] = {
        {{oL, oT, iL, iT}, {L, T, L + wL, T + hT}, false},
        {{iL, oT, iR, iT}, {L + wL, T, R - wR, T + hT}, false},
        {{iR, oT, oR, iT}, {R - wR, T, R, T + hT}, false},
        {{oL, iT, iL, iB}, {L, T + hT, L + wL, B - hB}, false},
        {{iL, iT, iR, iB}, {L + wL, T + hT, R - wR, B - hB}, true},
        {{iR, iT, oR, iB}, {R - wR, T + hT, R, B - hB}, false},
        {{oL, iB, iL, oB}, {L, B - hB, L + wL, B}, false},
        {{iL, iB, iR, oB}, {L + wL, B - hB, R - wR, B}, false},
        {{iR, iB, oR, oB}, {R - wR, B - hB, R, B}, false},
    };
    for (const Piece& p : pieces) {
        if (p.centre && !drawCentre) continue;
        DrawDC(p.dst, srcDC, p.src, key, alpha, alphaDst);
    }
}

void CLxBitmap::FillAlphaBitmap(RECT dst, CLxBitmap& src, RECT srcRect, BYTE /*alpha*/, BOOL /*alphaDst*/) {
    if (!IsCreated() || !src.IsCreated() || GetBitCount() != 32 || src.GetBitCount() != 32) return;
    Span d = FromRect(dst);
    if (!Normalise(d)) return;
    Span s = FromRect(srcRect);
    if (!Normalise(s)) return;
    ClipTo(s, src.GetWidth(), src.GetHeight());
    if (s.Empty()) return;
    if (d.right - d.left > INT_MAX || d.bottom - d.top > INT_MAX) return;
    const int sw = static_cast<int>(s.right - s.left), sh = static_cast<int>(s.bottom - s.top);

    // The alpha plane of the source rectangle as a grey image, stretched the same way as the colour.
    CLxBitmap alphaPlane;
    if (!alphaPlane.Create(sw, sh, 8)) return;
    for (int y = 0; y < sh; ++y) {
        const BYTE* sp = src.GetRow(static_cast<int>(s.top) + y) + s.left * 4;
        BYTE* ap = alphaPlane.GetRow(y);
        for (int x = 0; x < sw; ++x) ap[x] = sp[4 * x + 3];
    }
    const long long dw = static_cast<long long>(dst.right) - dst.left;
    const long long dh = static_cast<long long>(dst.bottom) - dst.top;
    ::SetStretchBltMode(m_hDC.get(), HALFTONE);
    ::SetBrushOrgEx(m_hDC.get(), 0, 0, nullptr);
    ::StretchBlt(m_hDC.get(), dst.left, dst.top, static_cast<int>(dw), static_cast<int>(dh),
                 alphaPlane.GetDC(), 0, 0, sw, sh, SRCCOPY);
    ::GdiFlush();

    Span c = d;
    ClipTo(c, GetWidth(), GetHeight());
    if (c.Empty()) {
        alphaPlane.Destroy();
        return;
    }
    const int cw = static_cast<int>(c.right - c.left), ch = static_cast<int>(c.bottom - c.top);
    CLxBitmap saved;
    if (!saved.Create(cw, ch, 8)) {
        alphaPlane.Destroy();
        return;
    }
    for (int y = 0; y < ch; ++y) {
        const BYTE* dp = GetRow(static_cast<int>(c.top) + y) + c.left * 4;
        BYTE* sv = saved.GetRow(y);
        for (int x = 0; x < cw; ++x) sv[x] = dp[4 * x + 2];
    }
    ::StretchBlt(m_hDC.get(), dst.left, dst.top, static_cast<int>(dw), static_cast<int>(dh), src.GetDC(),
                 srcRect.left, srcRect.top, srcRect.right - srcRect.left, srcRect.bottom - srcRect.top,
                 SRCCOPY);
    ::GdiFlush();
    for (int y = 0; y < ch; ++y) {
        BYTE* dp = GetRow(static_cast<int>(c.top) + y) + c.left * 4;
        const BYTE* sv = saved.GetRow(y);
        for (int x = 0; x < cw; ++x) dp[4 * x + 3] = sv[x];
    }
    saved.Destroy();
    alphaPlane.Destroy();
}
