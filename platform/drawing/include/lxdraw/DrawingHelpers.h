#pragma once
// Small GDI+ helpers shared by the skin, the keyboard, the configurator and the spotlight:
// rounded-rectangle paths, PNG images from a module's resources and the process's GDI+ guard.
//
// The results are new objects owned by the caller; they are handed out in owners so that no
// caller deletes them by hand.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>

// All four corners rounded with one radius. A radius of 0 or less gives the plain rectangle.
std::unique_ptr<Gdiplus::GraphicsPath> CreateRoundRectPath(const Gdiplus::Rect& rect, int radius);
std::unique_ptr<Gdiplus::GraphicsPath> CreateRoundRectPath(const Gdiplus::RectF& rect, float radius);
// One radius per corner; 0 (or less) makes a square corner.
std::unique_ptr<Gdiplus::GraphicsPath> CreateRoundRectPath(const Gdiplus::Rect& rect, int topLeft,
                                                           int topRight, int bottomRight, int bottomLeft);

// The image resource (id, type) of the module decoded by GDI+, or null when the resource is
// missing or empty or memory runs out. The image keeps its own copy of the bytes for its whole
// life. A resource that does not decode still gives an image whose status tells the failure.
std::unique_ptr<Gdiplus::Image> LoadImageFromResource(HMODULE module, LPCWSTR type, UINT id);

// Keeps GDI+ started while it lives: one per program, constructed before the first GDI+ object
// and destroyed after the last. Never construct one inside DllMain.
class CGdiplusSession {
public:
    CGdiplusSession() noexcept;
    ~CGdiplusSession();
    CGdiplusSession(const CGdiplusSession&) = delete;
    CGdiplusSession& operator=(const CGdiplusSession&) = delete;

    // 0 when the start failed (GDI+ calls then fail and draw nothing).
    ULONG_PTR GetToken() const noexcept { return m_token; }

private:
    ULONG_PTR m_token = 0;
};
