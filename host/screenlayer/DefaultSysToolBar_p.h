#pragma once
// The host's own tool bar, used when the skin supplies none: the item tree's rows drawn plainly
// on white, each selected item's children in a row under it.

#include <windows.h>

#include <climits>

#include <LxBoard/IBoardMain.h>

#include "ScriboraHost/BoardChildLayer.h"
#include "ScriboraHost/IScriboraMenuItem.h"
#include "lxw/wnd.h"

namespace ScreenLayer {

class CDefaultSysToolBar : public lxw::CLxWnd, public BoardManagerInterface::CBoardChildLayer {
public:
    CDefaultSysToolBar(IScriboraMenuItem* root, BoardManagerInterface::IBoardManagerMain* host);
    ~CDefaultSysToolBar() override;
    BOOL Create(HWND parent);

    int GetMonitor(RECT* monitorRect) override;
    BOOL HitTest(POINT point) override;
    BOOL Show(BOOL show, BOOL bringToFront) override;
    int OnMouseEvent(int kind, POINT point) override;
    HWND GetHwnd() override { return m_hWnd; }
    COLORREF GetNextColor(BOOL) override { return 0; }
    int GetNextWidth(BOOL thicker) override { return thicker ? 0xFFFF : 0; }

    // The size a row of the container needs (cells of item size + 10, selected rows below).
    static SIZE MeasureRow(IScriboraMenuItem* container);
    // The item at a point (client coordinates minus (5, 5)); the point becomes relative to the
    // item's icon and container the row it lies in. Null when none.
    static IScriboraMenuItem* FindItem(IScriboraMenuItem*& container, POINT& point);

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override;

private:
    void Layout();
    void PaintRow(HDC hdc, IScriboraMenuItem* container, int x, int y);
    void SelectFound(IScriboraMenuItem* container, IScriboraMenuItem* item);

    IScriboraMenuItem* m_root;
    BoardManagerInterface::IBoardManagerMain* m_host;
    int m_monitor = -1;
    RECT m_monitorRect{};
    IScriboraMenuItem* m_hot = nullptr;
    POINT m_remembered{INT_MAX, INT_MAX};
};

}  // namespace ScreenLayer
