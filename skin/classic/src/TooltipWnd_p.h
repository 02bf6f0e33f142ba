#pragma once
// The tool bar's tooltip: a small layered window that shows a text 22 pixels below the cursor
// once the pointer has rested 800 ms, kept inside the bar's monitor, for 3000 ms. It never takes
// the focus and never takes a click: the window under it stays the one the pointer reaches.

#include <LxBoard/LxBitmap.h>

#include <lxw/wnd.h>

#include <string>

namespace lxclassic {

class CTooltipWnd : public lxw::CLxWnd {
public:
    enum : UINT_PTR { TIMER_TOOLTIP_SHOW = 200, TIMER_TOOLTIP_HIDE = 300 };
    static constexpr UINT kShowDelay = 800;
    static constexpr UINT kShowTime = 3000;
    static constexpr int kCursorGap = 22;

    CTooltipWnd() = default;

    BOOL Create(HWND owner);
    void SetMonitorRect(const RECT* rect) {
        if (rect) m_rcMonitor = *rect;
    }
    // Asks for the text at the cursor: a text other than the last one (re)starts the delay.
    BOOL Show(POINT point, const wchar_t* text);
    void Hide();

    // Read by the tests.
    const std::wstring& GetText() const { return m_strText; }
    const std::wstring& GetPending() const { return m_strPending; }
    SIZE GetWindowSize() const { return m_szWindow; }
    bool IsShowPending() const { return m_nShowTimer != 0; }
    // The top-left the tooltip is shown at: the position clamped into the monitor.
    POINT ClampToMonitor(POINT p) const;
    BOOL Layout(int x, int y, const std::wstring& text);
    CLxBitmap& Picture() { return m_bitmap; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;

private:
    void Render();
    void StartShowTimer();
    void StartHideTimer();
    void KillTimers();

    POINT m_ptPos{0, 0};
    SIZE m_szWindow{0, 0};
    std::wstring m_strText = L"Tooltip";
    POINT m_ptAnchor{0, 0};
    RECT m_rcMonitor{};
    UINT_PTR m_nShowTimer = 0;
    UINT_PTR m_nHideTimer = 0;
    CLxBitmap m_bitmap;
    POINT m_ptCursor{0, 0};
    std::wstring m_strPending;
};

}  // namespace lxclassic
