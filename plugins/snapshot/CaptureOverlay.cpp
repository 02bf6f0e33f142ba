/*
 * Copies a monitor, a window or a dragged region of the screen into the caller's bitmap.
 * RunOverlay takes a picture of all monitors, shows it in a topmost window and runs its own
 * message loop, while the mouse messages go to OnPress, OnDrag and OnRelease of the chosen kind of
 * capture. A release with a usable pick calls CaptureRect, which cuts the part out of the picture
 * and destroys the window, and that ends the loop. Picks are in screen coordinates, but frames are
 * drawn in overlay coordinates, with ToOverlay between them.
 */
#include "CaptureOverlay_p.h"

#include "BcnModule.h"
#include "SnapShotRules.h"
#include "lxw/handles.h"
#include "snapshot_res.h"

using namespace bcn;

namespace {

constexpr int kFrameWidth = 5;
constexpr COLORREF kFrameColour = RGB(255, 0, 0);

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    // A monitor whose data cannot be read is left out, and the enumeration goes on.
    if (::GetMonitorInfoW(monitor, &mi)) reinterpret_cast<std::vector<RECT>*>(data)->push_back(mi.rcMonitor);
    return TRUE;
}

// Lives on the caller's stack, which is enough because EnumWindows returns only after its last
// callback.
struct WindowSearch {
    HWND overlay;
    HWND shell;
    std::vector<RECT>* rects;
};

BOOL CALLBACK AddWindow(HWND hwnd, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    // The overlay covers every monitor and would win each pick, and the shell's desktop window
    // would hide the fallback to a monitor. EnumWindows goes from the top of the Z order down, so
    // the list keeps the order the picking functions rely on.
    if (hwnd == search->overlay || hwnd == search->shell || !::IsWindowVisible(hwnd)) return TRUE;
    // Layered windows are passed over, so a pick on one takes what lies beneath it in the list.
    if (::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) return TRUE;
    RECT r;
    if (::GetWindowRect(hwnd, &r)) search->rects->push_back(r);
    return TRUE;
}

// The four strips of a frame, each kFrameWidth wide along one side.
void FrameStrips(const RECT& f, RECT (&strips)[4]) {
    // The strips overlap in the corners, which does no harm to a solid colour or a plain copy. On
    // a frame narrower than a strip they reach past it: one from 100 to 101 gets strips 100 to 105
    // and 96 to 101. Erasing must therefore use these same strips.
    strips[0] = RECT{f.left, f.top, f.left + kFrameWidth, f.bottom};
    strips[1] = RECT{f.left, f.top, f.right, f.top + kFrameWidth};
    strips[2] = RECT{f.right - kFrameWidth, f.top, f.right, f.bottom};
    strips[3] = RECT{f.left, f.bottom - kFrameWidth, f.right, f.bottom};
}

// Screen pixels carry no alpha: the image is made opaque, as a 32-bit bitmap of the suite is
// read as premultiplied colour.
void MakeOpaque(CLxBitmap& bitmap) {
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        BYTE* row = bitmap.GetRow(y);
        // The fourth byte of each pixel is its alpha.
        for (int x = 0; x < bitmap.GetWidth(); ++x) row[4 * x + 3] = 0xFF;
    }
}

}  // namespace

std::vector<RECT> CAllScreenWnd::MonitorRects() {
    std::vector<RECT> rects;
    ::EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&rects));
    return rects;
}

std::vector<RECT> CAllScreenWnd::PickableWindowRects() const {
    std::vector<RECT> rects;
    WindowSearch search{m_hWnd, ::GetShellWindow(), &rects};
    ::EnumWindows(&AddWindow, reinterpret_cast<LPARAM>(&search));
    return rects;
}

RECT CAllScreenWnd::ToOverlay(RECT screen) const {
    screen = Normalized(screen);
    // The union's origin may be negative: with a monitor starting at -1920, screen x = -1900
    // becomes 20.
    return RECT{screen.left - m_screen.left, screen.top - m_screen.top, screen.right - m_screen.left,
                screen.bottom - m_screen.top};
}

BOOL CAllScreenWnd::RunOverlay(HWND parent, HCURSOR cursor) {
    m_screen = UnionOf(MonitorRects());
    const int w = m_screen.right - m_screen.left;
    const int h = m_screen.bottom - m_screen.top;
    // The picture is taken before the window exists, so the overlay cannot appear in it. An empty
    // union means there is no monitor to show.
    if (w <= 0 || h <= 0 || !m_picture.Create(w, h, 32)) return FALSE;
    {
        lxw::WindowDC screen(nullptr);
        ::BitBlt(m_picture.GetDC(), 0, 0, w, h, screen.get(), m_screen.left, m_screen.top,
                 SRCCOPY | CAPTUREBLT);
    }
    m_cursor = cursor;
    // Without this reset, the first DrawFrame could restore a frame left from an earlier run.
    m_frameDrawn = false;
    if (!RegisterClass(kClassName, 0, nullptr, ::LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr,
                       ModuleInstance()) ||
        !CreateEx(WS_EX_TOPMOST, kClassName, nullptr, WS_POPUP, m_screen, parent, nullptr,
                  ModuleInstance())) {
        m_cursor = nullptr;
        m_picture.Destroy();
        return FALSE;
    }
    // Kept apart from m_hWnd because CaptureRect may destroy the window during a dispatch. The
    // loop needs both the window alive and the object still attached to it.
    HWND overlay = m_hWnd;
    ::ShowWindow(overlay, SW_SHOW);
    ::UpdateWindow(overlay);
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (::IsWindow(overlay) && m_hWnd == overlay) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The program is ending: its own loop must see the quit request too.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            DestroyWindow();
            break;
        }
        if (got < 0) break;
        // Early mouse and key input to the overlay is discarded, so a click still under way when
        // it opens picks nothing. The unsigned difference stays right when the tick counter wraps.
        if (msg.hwnd == overlay && IsDroppedInput(msg.message) && ::GetTickCount() - start <= kInputDelayMs)
            continue;
        ::DispatchMessageW(&msg);
    }
    // Reached after a quit request as well, so TRUE tells that the overlay ran, not that an image
    // was taken.
    m_cursor = nullptr;
    m_picture.Destroy();
    return TRUE;
}

bool CAllScreenWnd::IsDroppedInput(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) ||
           (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}

void CAllScreenWnd::CaptureRect(RECT rect, CLxBitmap* target) {
    if (m_hWnd) DrawFrame(nullptr);
    rect = Normalized(rect);
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // Leaves before the target is touched and before the window is destroyed: after an empty pick
    // the old image stays and the overlay waits for another press.
    if (!target || w <= 0 || h <= 0) return;
    target->Destroy();
    if (target->Create(w, h, 32)) {
        // With a picture, the pixels come from the moment the overlay opened. Without one, as when
        // a single monitor is captured directly, the live screen is read.
        if (m_picture.IsCreated()) {
            // Parts outside every monitor stay black.
            const RECT part = Intersect(rect, m_screen);
            // Both offsets follow from the clipped part: a rect starting at -10 on a screen
            // starting at 0 copies from picture column 0 to target column 10.
            if (part.right > part.left) {
                ::BitBlt(target->GetDC(), part.left - rect.left, part.top - rect.top, part.right - part.left,
                         part.bottom - part.top, m_picture.GetDC(), part.left - m_screen.left,
                         part.top - m_screen.top, SRCCOPY);
            }
        } else {
            lxw::WindowDC screen(nullptr);
            ::BitBlt(target->GetDC(), 0, 0, w, h, screen.get(), rect.left, rect.top, SRCCOPY | CAPTUREBLT);
        }
        ::GdiFlush();
        // Must follow the flush, since a copy still queued by GDI could otherwise overwrite the
        // alpha bytes.
        MakeOpaque(*target);
    }
    // Comes last because it ends RunOverlay's loop, which then frees the picture.
    if (m_hWnd) DestroyWindow();
}

void CAllScreenWnd::FillFrame(HDC dc, const RECT& frame, bool restore) {
    RECT strips[4];
    FrameStrips(frame, strips);
    lxw::unique_hbrush red(restore ? nullptr : ::CreateSolidBrush(kFrameColour));
    for (const RECT& s : strips) {
        // Overlay and picture share one origin, so the same coordinates serve as source and
        // target.
        if (restore) {
            ::BitBlt(dc, s.left, s.top, s.right - s.left, s.bottom - s.top, m_picture.GetDC(), s.left, s.top,
                     SRCCOPY);
        } else {
            ::FillRect(dc, &s, red.get());
        }
    }
}

void CAllScreenWnd::DrawFrame(const RECT* rect) {
    if (!m_hWnd) return;
    lxw::WindowDC dc(m_hWnd);
    // The old frame is erased from its stored place before a new one is drawn, so at most one is
    // on the window. A null rect only erases.
    if (m_frameDrawn) {
        FillFrame(dc.get(), m_frame, true);
        m_frameDrawn = false;
    }
    if (rect) {
        m_frame = Normalized(*rect);
        FillFrame(dc.get(), m_frame, false);
        m_frameDrawn = true;
    }
}

void CAllScreenWnd::Paint(HDC dc, const RECT& area) {
    ::BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, m_picture.GetDC(),
             area.left, area.top, SRCCOPY);
    // The copy wiped the frame from the repainted area, so it is drawn again.
    if (m_frameDrawn) FillFrame(dc, m_frame, false);
}

LRESULT CAllScreenWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // Reporting the background as erased avoids a flash before the picture is painted.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Begin and end run even without a picture, as they validate the area; otherwise
            // WM_PAINT would keep coming.
            HDC dc = ::BeginPaint(m_hWnd, &ps);
            if (m_picture.IsCreated()) Paint(dc, ps.rcPaint);
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        case WM_SETCURSOR: ::SetCursor(m_cursor ? m_cursor : ::LoadCursorW(nullptr, IDC_ARROW)); return TRUE;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: {
            // The halves are signed: with the mouse captured, a position left of or above the
            // window is negative, and 0xFFFF must read as -1.
            POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ::ClientToScreen(m_hWnd, &p);
            if (msg == WM_LBUTTONDOWN) {
                OnPress(p);
            } else if (msg == WM_MOUSEMOVE) {
                // Moves and releases count only while a press holds the capture.
                if (HasCapture()) OnDrag(p);
            } else if (HasCapture()) {
                OnRelease(p);
            }
            return 0;
        }
        default: break;
    }
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

// ---- monitor ----

BOOL CSnapshotScreen::Track(HWND parent) {
    const std::vector<RECT> monitors = MonitorRects();
    if (monitors.size() > 1) {
        return RunOverlay(parent, ::LoadCursorW(ModuleInstance(), MAKEINTRESOURCEW(IDC_SNAPSHOT_SCREEN)));
    }
    // The point (0, 0) lies on the primary monitor, so a single monitor is captured at once,
    // without an overlay.
    CaptureRect(MonitorRectAt(POINT{0, 0}, monitors), m_target);
    return TRUE;
}

void CSnapshotScreen::OnPress(POINT screen) {
    if (!HasCapture()) ::SetCapture(m_hWnd);
    OnDrag(screen);
}

void CSnapshotScreen::OnDrag(POINT screen) {
    // The monitors are read again at each move, so the frame follows the current layout.
    const RECT r = ToOverlay(MonitorRectAt(screen, MonitorRects()));
    DrawFrame(&r);
}

void CSnapshotScreen::OnRelease(POINT screen) {
    ::ReleaseCapture();
    DrawFrame(nullptr);
    // The pick is made afresh from the release point and not taken from the last frame.
    CaptureRect(MonitorRectAt(screen, MonitorRects()), m_target);
}

// ---- window ----

BOOL CSnapshotWindow::Track(HWND parent) {
    return RunOverlay(parent, ::LoadCursorW(ModuleInstance(), MAKEINTRESOURCEW(IDC_SNAPSHOT_WINDOW)));
}

RECT CSnapshotWindow::FindWindowAt(POINT screen) const {
    return WindowRectAt(screen, MonitorRects(), PickableWindowRects());
}

void CSnapshotWindow::OnPress(POINT screen) {
    if (!HasCapture()) ::SetCapture(m_hWnd);
    OnDrag(screen);
}

void CSnapshotWindow::OnDrag(POINT screen) {
    const RECT r = ToOverlay(FindWindowAt(screen));
    DrawFrame(&r);
}

void CSnapshotWindow::OnRelease(POINT screen) {
    ::ReleaseCapture();
    DrawFrame(nullptr);
    // The window's rectangle is cut from the screen picture, so anything that covered the window
    // is in the image too.
    CaptureRect(FindWindowAt(screen), m_target);
}

// ---- region ----

BOOL CSnapshotRegion::Track(HWND parent) {
    return RunOverlay(parent, ::LoadCursorW(ModuleInstance(), MAKEINTRESOURCEW(IDC_SNAPSHOT_REGION)));
}

POINT CSnapshotRegion::SnapPoint(POINT screen) const {
    // The namespace is needed: the plain name would find this member, which takes one argument,
    // and hide the free function.
    return bcn::SnapPoint(screen, MonitorRects(), PickableWindowRects());
}

void CSnapshotRegion::OnPress(POINT screen) {
    // A further press during a drag must not move the anchor.
    if (HasCapture()) return;
    ::SetCapture(m_hWnd);
    // The anchor is snapped once and kept for the whole drag, while the other corner is snapped
    // anew at each move.
    m_anchor = SnapPoint(screen);
    const RECT r = ToOverlay(RegionRect(m_anchor, m_anchor));
    DrawFrame(&r);
}

void CSnapshotRegion::OnDrag(POINT screen) {
    const RECT r = ToOverlay(RegionRect(m_anchor, SnapPoint(screen)));
    DrawFrame(&r);
}

void CSnapshotRegion::OnRelease(POINT screen) {
    ::ReleaseCapture();
    const RECT region = RegionRect(m_anchor, SnapPoint(screen));
    DrawFrame(nullptr);
    // A region that is too small leaves the overlay open, so a new drag can start.
    if (IsRegionLargeEnough(region)) CaptureRect(region, m_target);
}
