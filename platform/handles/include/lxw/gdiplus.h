#pragma once
// Move-only owners for objects of the GDI+ flat API (gdiplus.dll's exports): each is disposed of
// exactly once by its own call. Users link gdiplus.

#include <windows.h>

#include <gdiplus.h>

#include "lxw/handles.h"

namespace lxw {

namespace traits {
inline void CloseGpImage(Gdiplus::GpImage* p) noexcept { Gdiplus::DllExports::GdipDisposeImage(p); }
inline void CloseGpBitmap(Gdiplus::GpBitmap* p) noexcept { Gdiplus::DllExports::GdipDisposeImage(p); }
inline void CloseGpGraphics(Gdiplus::GpGraphics* p) noexcept { Gdiplus::DllExports::GdipDeleteGraphics(p); }
}  // namespace traits

using unique_gpimage = UniqueHandle<traits::NullInvalid<Gdiplus::GpImage*, traits::CloseGpImage>>;
using unique_gpbitmap = UniqueHandle<traits::NullInvalid<Gdiplus::GpBitmap*, traits::CloseGpBitmap>>;
using unique_gpgraphics = UniqueHandle<traits::NullInvalid<Gdiplus::GpGraphics*, traits::CloseGpGraphics>>;

}  // namespace lxw
