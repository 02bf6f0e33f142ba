#pragma once
// CLxGdiplusUtil::Load with its drawing step given by the caller (internal to the bitmap
// component): Load passes GDI+'s own draw call; tests pass one that fails. Inline, so that the
// tests run this very code beside LxBoard.dll.

#include <windows.h>

#include <gdiplus.h>
#include <lxw/gdiplus.h>

#include <LxBoard/LxGdiplusUtil.h>

#include "LxBitmapSize_p.h"

namespace lxboard::bitmap {

// Draws the decoded picture at (0, 0) with the given size; GDI+'s status.
using PictureDrawer = Gdiplus::GpStatus (*)(Gdiplus::GpGraphics* graphics, Gdiplus::GpImage* image, INT width,
                                            INT height);

inline Gdiplus::GpStatus DrawPicture(Gdiplus::GpGraphics* graphics, Gdiplus::GpImage* image, INT width,
                                     INT height) {
    return Gdiplus::DllExports::GdipDrawImageRectI(graphics, image, 0, 0, width, height);
}

inline BOOL LoadPicture(IStream* stream, CLxBitmap& bitmap, CLxGdiplusUtil::LoadInfo* info,
                        PictureDrawer draw) {
    namespace gp = Gdiplus::DllExports;
    if (info) *info = CLxGdiplusUtil::LoadInfo();
    if (bitmap.IsCreated()) bitmap.Destroy();
    if (!stream) return FALSE;
    lxw::unique_gpimage image;
    if (gp::GdipLoadImageFromStream(stream, image.put()) != Gdiplus::Ok || !image) return FALSE;
    UINT w = 0, h = 0;
    gp::GdipGetImageWidth(image.get(), &w);
    gp::GdipGetImageHeight(image.get(), &h);
    if (info) {
        info->width = w;
        info->height = h;
        info->tooLarge = w > 0 && h > 0 && !AcceptablePictureSize(w, h);
    }
    if (!AcceptablePictureSize(w, h) || !bitmap.Create(static_cast<int>(w), static_cast<int>(h), 32)) {
        return FALSE;
    }
    // A picture that cannot be drawn is no picture: an empty bitmap must not pass for it.
    bool drawn = false;
    {
        lxw::unique_gpgraphics graphics;
        if (gp::GdipCreateFromHDC(bitmap.GetDC(), graphics.put()) == Gdiplus::Ok && graphics) {
            drawn =
                draw(graphics.get(), image.get(), static_cast<INT>(w), static_cast<INT>(h)) == Gdiplus::Ok;
        }
    }
    if (!drawn) {
        bitmap.Destroy();
        return FALSE;
    }
    return TRUE;
}

}  // namespace lxboard::bitmap
