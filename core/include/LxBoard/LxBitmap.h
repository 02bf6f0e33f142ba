#pragma once
// 32-bit (premultiplied blue, green, red, alpha) and 8-bit (grey coverage) device-independent
// bitmaps, and the scanline merger that composes a live stroke's rows onto them.
//
// The pixel core (size, depth, stride, bottom-up rows, the fill, blend and alpha loops) is
// platform-neutral. On Windows the pixels are a DIB section backed by a delete-on-close "LxS"
// temporary file and selected into the bitmap's own memory DC, so GDI and the library's loops
// work on the same memory; the GDI operations (GetDC, DrawDC, FrameDC, the stretching
// FillAlphaBitmap) exist only there. Elsewhere the pixels are plain memory.

#include <LxBoard/LxBoardApi.h>
#include <LxBoard/LxTypes.h>

#if defined(_WIN32)
#include <lxw/handles.h>
#endif

#if !defined(_WIN32)
// Layout-identical stand-ins of the bitmap header so that neutral code reads width, height and
// depth the same way on every platform (GetInfo()->bmiHeader.biWidth).
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
#ifndef BI_RGB
#define BI_RGB 0L
#endif
#endif
static_assert(sizeof(BITMAPINFOHEADER) == 40, "bitmap header layout");

// One 32-bit pixel: in memory blue, green, red, alpha (the little-endian word 0xAARRGGBB), colour
// premultiplied by alpha. Alpha 0 is an empty pixel whatever the colour bytes hold.
union tagARGB32_UNION {
    DWORD argb;
    struct {
        BYTE b;
        BYTE g;
        BYTE r;
        BYTE a;
    };
};
static_assert(sizeof(tagARGB32_UNION) == 4, "pixel layout");

class LXBOARD_API CLxBitmap {
public:
    CLxBitmap();
    // Destroys the image: an owner that forgets Destroy must not leak a DC, a DIB section and a
    // temporary file. Destroy stays safe to call before.
    virtual ~CLxBitmap();
    CLxBitmap(const CLxBitmap&) = delete;
    CLxBitmap& operator=(const CLxBitmap&) = delete;

    // A new zeroed bitmap of bits 8 or 32 (other depths get stride 0 and no operation), replacing
    // any old one. FALSE, and the bitmap empty, for non-positive sizes, sizes whose pixel bytes
    // do not fit in an int, or when the storage cannot be made.
    BOOL Create(int width, int height, int bits);
    BOOL Destroy();
    BOOL Clone(CLxBitmap& out) const;

    virtual void Clean(RECT rc);
    virtual void CleanAll();

    void FillSolidRect(RECT rc, COLORREF color, BYTE alpha);
    void DrawSolidRect(RECT rc, COLORREF color, BYTE alpha, BOOL alphaDst);
    void DrawAlphaBitmap(RECT dst, CLxBitmap& src, POINT origin, BYTE alpha, BOOL alphaDst);
    void FillAlphaBitmap(RECT dst, CLxBitmap& src, POINT origin, BYTE alpha, BOOL alphaDst);
#if defined(_WIN32)
    void DrawDC(RECT dst, HDC srcDC, RECT srcRect, COLORREF key, BYTE alpha, BOOL alphaDst);
    void FrameDC(RECT dst, HDC srcDC, RECT outer, RECT inner, BOOL drawCentre, COLORREF key, BYTE alpha,
                 BOOL alphaDst);
    void FillAlphaBitmap(RECT dst, CLxBitmap& src, RECT srcRect, BYTE alpha, BOOL alphaDst);

    HBITMAP GetHandle() const { return m_hBitmap.get(); }
    HDC GetDC() const { return m_hDC.get(); }
#endif

    BITMAPINFO* GetInfo() const { return m_pInfo; }
    BYTE* GetBits() const { return m_pBits; }
    int GetStride() const { return m_nStride; }

    // The bitmap exists between a successful Create and Destroy (on Windows: it has its DC).
    bool IsCreated() const;
    int GetWidth() const { return m_pInfo ? m_pInfo->bmiHeader.biWidth : 0; }
    int GetHeight() const { return m_pInfo ? m_pInfo->bmiHeader.biHeight : 0; }
    int GetBitCount() const { return m_pInfo ? m_pInfo->bmiHeader.biBitCount : 0; }
    // First byte of image row y (0 = top row; rows are stored bottom-up); null out of range.
    BYTE* GetRow(int y) const;

private:
#if defined(_WIN32)
    // The DIB section, the memory DC it is selected into, and the temporary file with its
    // mapping that holds the pixels.
    using BitmapHandle = lxw::unique_hbitmap;
    using DcHandle = lxw::unique_hdc;
    using FileHandle = lxw::unique_file;
    using MappingHandle = lxw::unique_handle;
#else
    using BitmapHandle = void*;
    using DcHandle = void*;
    using FileHandle = void*;
    using MappingHandle = void*;
#endif
    BITMAPINFO* m_pInfo;
    BitmapHandle m_hBitmap;
    BYTE* m_pBits;
    DcHandle m_hDC;
    int m_nStride;
    FileHandle m_hFile;
    MappingHandle m_hMapping;
};

namespace BoardContentsInterface {

// One span of a scanline: count premultiplied pixels for columns x .. x+count-1 of image row y
// (y from the top of the image).
typedef void (*ScanlineProc)(tagARGB32_UNION* pixels, int count, int x, int y, void* user);

// Composes the rows a stroke hands out onto a destination bitmap and, optionally, copies them into
// a stroke layer (the source). Bind afresh for each composition; the bound bitmaps must stay
// alive and unchanged in size while the callbacks run. Spans are clipped to the bound bitmaps, and
// a bitmap that is not a created 32-bit bitmap binds nothing (the callbacks then do nothing).
class LXBOARD_API CBmpMerger {
public:
    CBmpMerger();
    ~CBmpMerger();

    // Colour key (COLORREF, 0xFFFFFFFF = none) with a tolerance per channel; kept for callers,
    // the four scanline operations do not consult it.
    void SetBgColor(COLORREF color, UINT tolerance);
    void InitDst(CLxBitmap* bitmap);
    void InitSrc(CLxBitmap* bitmap);

    static void AlphaSrc(tagARGB32_UNION* pixels, int count, int x, int y, void* user);
    static void SolidDst(tagARGB32_UNION* pixels, int count, int x, int y, void* user);
    static void AlphaSrcSolidDst(tagARGB32_UNION* pixels, int count, int x, int y, void* user);
    static void AlphaDst(tagARGB32_UNION* pixels, int count, int x, int y, void* user);
    // AlphaDst over pixels kept elsewhere: under holds what lies beneath columns x .. x + count - 1
    // of row y; the destination's span receives the span merged over it (under is only read). The
    // same bytes as copying under into the destination and calling AlphaDst, in one pass. under is
    // the destination's own span or lies apart from it.
    void AlphaDstOnto(const tagARGB32_UNION* under, const tagARGB32_UNION* pixels, int count, int x, int y);

    BOOL IsKeyEnabled() const { return m_bKey; }
    // channel 0 red, 1 green, 2 blue
    int GetKeyLower(int channel) const { return m_lower[channel]; }
    int GetKeyUpper(int channel) const { return m_upper[channel]; }

private:
    struct Plane {
        int pitch;  // pixels per row
        int width;
        int height;
        tagARGB32_UNION* bits;
    };
    static void Bind(Plane& plane, CLxBitmap* bitmap);

    BOOL m_bKey;
    int m_lower[3];
    int m_upper[3];
    Plane m_dst;
    Plane m_src;
};

}  // namespace BoardContentsInterface
