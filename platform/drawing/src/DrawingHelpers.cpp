#include "lxdraw/DrawingHelpers.h"

#include <lxcom/ptr.h>
#include <lxw/handles.h>

#include <algorithm>
#include <cstring>

using Gdiplus::GraphicsPath;

namespace {

// The one-radius shape for either coordinate type: four quarter arcs in d-by-d boxes, joined by
// the path's own straight edges.
template <typename T>
std::unique_ptr<GraphicsPath> RoundRect(T left, T top, T width, T height, T radius) {
    auto path = std::make_unique<GraphicsPath>(Gdiplus::FillModeAlternate);
    const T right = left + width;
    const T bottom = top + height;
    const T d = radius * 2;
    path->AddArc(left, top, d, d, 180.0f, 90.0f);
    path->AddArc(right - d, top, d, d, 270.0f, 90.0f);
    path->AddArc(right - d, bottom - d, d, d, 0.0f, 90.0f);
    path->AddArc(left, bottom - d, d, d, 90.0f, 90.0f);
    path->CloseFigure();
    return path;
}

}  // namespace

std::unique_ptr<GraphicsPath> CreateRoundRectPath(const Gdiplus::Rect& rect, int radius) {
    if (radius <= 0) return CreateRoundRectPath(rect, 0, 0, 0, 0);
    return RoundRect<INT>(rect.X, rect.Y, rect.Width, rect.Height, radius);
}

std::unique_ptr<GraphicsPath> CreateRoundRectPath(const Gdiplus::RectF& rect, float radius) {
    if (!(radius > 0.0f)) {
        auto path = std::make_unique<GraphicsPath>(Gdiplus::FillModeAlternate);
        path->AddRectangle(rect);
        return path;
    }
    return RoundRect<Gdiplus::REAL>(rect.X, rect.Y, rect.Width, rect.Height, radius);
}

std::unique_ptr<GraphicsPath> CreateRoundRectPath(const Gdiplus::Rect& rect, int topLeft, int topRight,
                                                  int bottomRight, int bottomLeft) {
    auto path = std::make_unique<GraphicsPath>(Gdiplus::FillModeAlternate);
    const INT l = rect.X;
    const INT t = rect.Y;
    const INT r = rect.X + rect.Width;
    const INT b = rect.Y + rect.Height;
    topLeft = std::max(topLeft, 0);
    topRight = std::max(topRight, 0);
    bottomRight = std::max(bottomRight, 0);
    bottomLeft = std::max(bottomLeft, 0);
    // A square corner is a line from the corner point along the next edge, up to where the next
    // corner's arc box begins.
    if (topLeft > 0)
        path->AddArc(l, t, 2 * topLeft, 2 * topLeft, 180.0f, 90.0f);
    else
        path->AddLine(l, t, r - 2 * topRight, t);
    if (topRight > 0)
        path->AddArc(r - 2 * topRight, t, 2 * topRight, 2 * topRight, 270.0f, 90.0f);
    else
        path->AddLine(r, t, r, b - 2 * bottomRight);
    if (bottomRight > 0)
        path->AddArc(r - 2 * bottomRight, b - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight, 0.0f, 90.0f);
    else
        path->AddLine(r, b, l + 2 * bottomLeft, b);
    if (bottomLeft > 0)
        path->AddArc(l, b - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft, 90.0f, 90.0f);
    else
        path->AddLine(l, b, l, t + 2 * topLeft);
    path->CloseFigure();
    return path;
}

std::unique_ptr<Gdiplus::Image> LoadImageFromResource(HMODULE module, LPCWSTR type, UINT id) {
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found) return nullptr;
    const DWORD size = ::SizeofResource(module, found);
    if (size == 0) return nullptr;
    HGLOBAL loaded = ::LoadResource(module, found);  // module memory: never freed
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return nullptr;

    lxw::unique_hglobal block(::GlobalAlloc(GMEM_MOVEABLE, size));
    if (!block) return nullptr;
    void* dst = ::GlobalLock(block.get());
    if (!dst) return nullptr;
    std::memcpy(dst, data, size);
    ::GlobalUnlock(block.get());

    // The stream takes the block over and frees it when its last reference goes.
    lxcom::ComPtr<IStream> stream;
    if (FAILED(::CreateStreamOnHGlobal(block.get(), TRUE, stream.put())) || !stream) return nullptr;
    (void)block.release();

    // The image holds its own reference to the stream, and with it the bytes.
    std::unique_ptr<Gdiplus::Image> image(new Gdiplus::Image(stream.get(), FALSE));
    return image;
}

CGdiplusSession::CGdiplusSession() noexcept {
    Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback, nothing suppressed
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) m_token = token;
}

CGdiplusSession::~CGdiplusSession() {
    if (m_token) Gdiplus::GdiplusShutdown(m_token);
}
