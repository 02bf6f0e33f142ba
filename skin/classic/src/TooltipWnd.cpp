/*
 * Shows one text at a time in a layered window, paced by two timers. Show notes the cursor and the
 * wanted text and starts the delay; if the pointer has not moved when it ends, OnTimer lays the
 * text out, draws it, shows the window and starts the second timer, which hides it. The pending
 * and the shown text are kept apart, so asking again for the shown one changes nothing. Render
 * relies on the size, position and bitmap that Layout has just made.
 */
#include "TooltipWnd_p.h"

#include <objidl.h>
#include <gdiplus.h>

#include <lxdraw/DrawingHelpers.h>

#include "PanelPainter_p.h"

using namespace Gdiplus;

namespace lxclassic {

namespace {
constexpr wchar_t kTooltipClass[] = L"ScriboraClassicTooltip";
}  // namespace

// The window is created visible but empty, and a layered window shows nothing before its first
// UpdateLayeredWindow.
BOOL CTooltipWnd::Create(HWND owner) {
    if (!RegisterClass(kTooltipClass, 0)) return FALSE;
    // Click-through besides layered: a shown tooltip must not hide the bar under it from the
    // layer host's WindowFromPoint.
    return CreateEx(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE,
                    kTooltipClass, L"TooltipWnd", WS_POPUP | WS_VISIBLE, RECT{0, 0, 0, 0}, owner, nullptr)
               ? TRUE
               : FALSE;
}

LRESULT CTooltipWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCHITTEST: return HTTRANSPARENT;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        default: return lxw::CLxWnd::WindowProc(msg, wParam, lParam);
    }
}

void CTooltipWnd::OnDestroy() {
    lxw::CLxWnd::OnDestroy();
    KillTimers();
}

// The ids are zeroed even without a window, so IsShowPending turns false in either case.
void CTooltipWnd::KillTimers() {
    if (m_nShowTimer && m_hWnd) ::KillTimer(m_hWnd, TIMER_TOOLTIP_SHOW);
    if (m_nHideTimer && m_hWnd) ::KillTimer(m_hWnd, TIMER_TOOLTIP_HIDE);
    m_nShowTimer = m_nHideTimer = 0;
}

// The point passed in is ignored: the position is read here with the same call that the timer
// later compares against.
BOOL CTooltipWnd::Show(POINT, const wchar_t* text) {
    ::GetCursorPos(&m_ptCursor);
    m_strPending = text ? text : L"";
    // Compared with the shown text, not the pending one, so repeating a request during the wait
    // starts the 800 ms again.
    if (m_strPending != m_strText) {
        if (m_hWnd && ::IsWindowVisible(m_hWnd)) Hide();
        StartShowTimer();
    }
    return TRUE;
}

void CTooltipWnd::Hide() {
    KillTimers();
    if (m_hWnd) ShowWindow(SW_HIDE);
    // Cleared so that the same text can be asked for again after it was hidden.
    m_strText.clear();
}

void CTooltipWnd::StartShowTimer() {
    if (!m_hWnd) return;
    // Stops a running hide timer too, which would otherwise end the new tooltip early.
    KillTimers();
    m_nShowTimer = ::SetTimer(m_hWnd, TIMER_TOOLTIP_SHOW, kShowDelay, nullptr);
}

void CTooltipWnd::StartHideTimer() {
    if (!m_hWnd) return;
    if (m_nHideTimer) ::KillTimer(m_hWnd, TIMER_TOOLTIP_HIDE);
    m_nHideTimer = ::SetTimer(m_hWnd, TIMER_TOOLTIP_HIDE, kShowTime, nullptr);
}

void CTooltipWnd::OnTimer(UINT_PTR id) {
    if (id == TIMER_TOOLTIP_SHOW) {
        ::KillTimer(m_hWnd, TIMER_TOOLTIP_SHOW);
        m_nShowTimer = 0;
        POINT now{};
        // Nothing is retried after a move; the next Show has to start a new delay.
        if (::GetCursorPos(&now) && (now.x != m_ptCursor.x || now.y != m_ptCursor.y)) return;
        if (Layout(m_ptCursor.x, m_ptCursor.y + kCursorGap, m_strPending)) {
            Render();
            // The shown text is the window's text too, for screen readers and window tools.
            ::SetWindowTextW(m_hWnd, m_strText.c_str());
            ShowWindow(SW_SHOWNOACTIVATE);
            StartHideTimer();
        }
    } else if (id == TIMER_TOOLTIP_HIDE) {
        ::KillTimer(m_hWnd, TIMER_TOOLTIP_HIDE);
        m_nHideTimer = 0;
        Hide();
    }
    lxw::CLxWnd::OnTimer(id);
}

BOOL CTooltipWnd::Layout(int x, int y, const std::wstring& text) {
    m_strText = text;
    m_ptAnchor = m_ptPos = POINT{x, y};
    SizeF measured(0.0f, 0.0f);
    {
        // Serves only to get a Graphics for measuring; its 50 by 50 pixels do not limit the text.
        Bitmap scratch(50, 50, PixelFormat32bppARGB);
        Graphics g(&scratch);
        const std::wstring face = MessageFontFace();
        FontFamily family(face.c_str());
        Font font(&family, 11.0f, FontStyleRegular, UnitPixel);
        RectF bounds;
        g.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, PointF(0.0f, 0.0f), &bounds);
        measured = SizeF(bounds.Width, bounds.Height);
    }
    // Fractions are dropped before the padding is added: a text of 60.7 by 14.2 gives a window of
    // 76 by 22.
    m_szWindow = SIZE{static_cast<LONG>(measured.Width) + 16, static_cast<LONG>(measured.Height) + 8};
    m_bitmap.Destroy();
    return m_bitmap.Create(m_szWindow.cx, m_szWindow.cy, 32) ? TRUE : FALSE;
}

// The right and bottom edges are applied last, so a window larger than the monitor sticks out at
// the left or top. With a width of 120 on a 1920 monitor, x 1900 becomes 1800.
POINT CTooltipWnd::ClampToMonitor(POINT p) const {
    if (p.x < m_rcMonitor.left) p.x = m_rcMonitor.left;
    if (p.y < m_rcMonitor.top) p.y = m_rcMonitor.top;
    if (p.x + m_szWindow.cx > m_rcMonitor.right) p.x = m_rcMonitor.right - m_szWindow.cx;
    if (p.y + m_szWindow.cy > m_rcMonitor.bottom) p.y = m_rcMonitor.bottom - m_szWindow.cy;
    return p;
}

void CTooltipWnd::Render() {
    if (!m_bitmap.IsCreated()) return;
    m_bitmap.FillSolidRect(RECT{0, 0, m_szWindow.cx, m_szWindow.cy}, 0, 0);
    {
        CLayerCanvas canvas(m_bitmap);
        Graphics& g = canvas.Get();
        // The outline is drawn two pixels inside the bitmap, so its smoothed edge is not cut off.
        const Rect inset(2, 2, m_szWindow.cx - 4, m_szWindow.cy - 4);
        auto path = CreateRoundRectPath(inset, 3);
        SolidBrush body{Color(200, 0, 0, 0)};
        g.FillPath(&body, path.get());
        Pen pen(Color(200, 255, 255, 255), 1.0f);
        g.DrawPath(&pen, path.get());
        g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
        const std::wstring face = MessageFontFace();
        FontFamily family(face.c_str());
        Font font(&family, 11.0f, FontStyleRegular, UnitPixel);
        StringFormat format;
        format.SetAlignment(StringAlignmentCenter);
        format.SetLineAlignment(StringAlignmentCenter);
        SolidBrush text{Color(200, 255, 255, 255)};
        const RectF layout(2.0f, 2.0f, static_cast<REAL>(m_szWindow.cx - 4),
                           static_cast<REAL>(m_szWindow.cy - 4));
        g.DrawString(m_strText.c_str(), static_cast<INT>(m_strText.size()), &font, layout, &format, &text);
        // GDI+ may hold drawing back, so it is finished before GDI reads the bitmap.
        g.Flush(FlushIntentionSync);
    }
    POINT at = ClampToMonitor(m_ptPos);
    SIZE size = m_szWindow;
    POINT source{0, 0};
    // The constant alpha is 255, so the translucency comes from the pixels alone.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::UpdateLayeredWindow(m_hWnd, nullptr, &at, &size, m_bitmap.GetDC(), &source, 0, &blend, ULW_ALPHA);
}

}  // namespace lxclassic
