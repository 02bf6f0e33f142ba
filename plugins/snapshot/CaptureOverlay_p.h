#pragma once
// The capture overlays: a topmost window over every monitor on which the user picks a monitor, a
// top-level window or a dragged region. The screen is taken once, before the overlay shows; the
// overlay shows that picture, draws its red frame over it, and the pick is copied from the
// picture, so neither the overlay nor its frame can ever be part of an image.

#include <windows.h>

#include <vector>

#include "LxBoard/LxBitmap.h"
#include "lxw/wnd.h"

class CAllScreenWnd : public lxw::CLxWnd {
public:
    static constexpr wchar_t kClassName[] = L"ScriboraSnapShotOverlay";
    // Pointer input reaching the overlay this soon after it shows is dropped (the rest of the
    // click that started the capture).
    static constexpr DWORD kInputDelayMs = 500;

    explicit CAllScreenWnd(CLxBitmap* target) noexcept : m_target(target) {}

    // Takes the screen, shows the overlay owned by parent and runs its loop until the overlay is
    // gone; FALSE only when it could not be created.
    BOOL RunOverlay(HWND parent, HCURSOR cursor);
    // Copies the screen area (screen coordinates) into target and ends the overlay; an empty area
    // does nothing and the overlay stays.
    void CaptureRect(RECT rect, CLxBitmap* target);
    // Removes the frame drawn last and, with a rectangle (overlay coordinates), draws a new one.
    void DrawFrame(const RECT* rect);

    // The monitors' rectangles in enumeration order.
    static std::vector<RECT> MonitorRects();
    // The rectangles of the top-level windows a pick may take, in Z order: visible, not layered,
    // neither this overlay nor the shell window.
    std::vector<RECT> PickableWindowRects() const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void OnPress(POINT screen) = 0;
    virtual void OnDrag(POINT screen) = 0;
    virtual void OnRelease(POINT screen) = 0;
    bool HasCapture() const { return ::GetCapture() == m_hWnd; }
    RECT ToOverlay(RECT screen) const;

    CLxBitmap* m_target;

private:
    static bool IsDroppedInput(UINT msg);
    void Paint(HDC dc, const RECT& area);
    void FillFrame(HDC dc, const RECT& frame, bool restore);

    HCURSOR m_cursor = nullptr;  // shared resource cursor of the running mode
    RECT m_screen{};             // the overlay's rectangle: every monitor
    CLxBitmap m_picture;         // the screen as it was before the overlay showed
    RECT m_frame{};
    bool m_frameDrawn = false;
};

class CSnapshotScreen : public CAllScreenWnd {
public:
    using CAllScreenWnd::CAllScreenWnd;
    BOOL Track(HWND parent);

protected:
    void OnPress(POINT screen) override;
    void OnDrag(POINT screen) override;
    void OnRelease(POINT screen) override;
};

class CSnapshotWindow : public CAllScreenWnd {
public:
    using CAllScreenWnd::CAllScreenWnd;
    BOOL Track(HWND parent);

protected:
    void OnPress(POINT screen) override;
    void OnDrag(POINT screen) override;
    void OnRelease(POINT screen) override;

private:
    RECT FindWindowAt(POINT screen) const;
};

class CSnapshotRegion : public CAllScreenWnd {
public:
    using CAllScreenWnd::CAllScreenWnd;
    BOOL Track(HWND parent);

protected:
    void OnPress(POINT screen) override;
    void OnDrag(POINT screen) override;
    void OnRelease(POINT screen) override;

private:
    POINT SnapPoint(POINT screen) const;
    POINT m_anchor{};
};
