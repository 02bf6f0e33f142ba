/*
 * Shows a tree of menu items as a small captioned window and turns mouse events into selections
 * and actions on it. The open path lives in the items themselves, as each container's selected
 * index. Measuring, hit testing and painting follow that path recursively and have to agree on one
 * cell size, the item's size plus 10. A press or a captured move selects the item under the
 * pointer, and the lift runs its action; the window is then refitted and repainted as rows open or
 * close.
 */
#include "DefaultSysToolBar_p.h"

#include "lxw/handles.h"

#include <LxBoard/LxBitmap.h>
#include <LxBoard/LxInputCapture.h>

namespace ScreenLayer {

namespace bmi = BoardManagerInterface;

namespace {
constexpr wchar_t kToolBarClass[] = L"ScriboraDefaultToolBar";

// A null pointer reads the selected index, while a pointer sets it and -1 clears it. A null
// container reads as -1, which matches no cell.
int SelectedIndex(IScriboraMenuItem* container) { return container ? container->SelectItem(nullptr) : -1; }

void Deselect(IScriboraMenuItem* item) {
    if (!item) return;
    int none = -1;
    item->SelectItem(&none);
}

SIZE ItemSize(IScriboraMenuItem* item) {
    SIZE s{0, 0};
    if (item) item->GetSize(&s);
    return s;
}
}  // namespace

CDefaultSysToolBar::CDefaultSysToolBar(IScriboraMenuItem* root, bmi::IBoardManagerMain* host)
    : m_root(root), m_host(host) {
    // Read once: without a host, GetMonitor goes on reporting -1 and an empty rectangle.
    if (m_host) m_host->GetMonitorRect(&m_monitor, &m_monitorRect, FALSE);
}

CDefaultSysToolBar::~CDefaultSysToolBar() {
    if (m_hWnd) DestroyWindow();
}

BOOL CDefaultSysToolBar::Create(HWND parent) {
    if (!RegisterClass(kToolBarClass, 0, nullptr, ::LoadCursorW(nullptr, IDC_ARROW))) return FALSE;
    if (!CreateEx(WS_EX_TOOLWINDOW, kToolBarClass, L"Scribora SystemToolBar",
                  WS_POPUP | WS_CAPTION | WS_SYSMENU, RECT{0, 0, 50, 50}, parent, nullptr))
        return FALSE;
    // With the root's selection cleared only the top row is measured, so Layout replaces the 50 by
    // 50 starting size with that row's size before the window is first shown.
    Deselect(m_root);
    m_hot = nullptr;
    Layout();
    ShowWindow(SW_SHOW);
    m_remembered = POINT{INT_MAX, INT_MAX};
    return TRUE;
}

// With 32 by 32 items, two in the row and the first selected with three children, the cells take
// 84 by 42 and the child row 126 by 42. The result is 126 wide, the larger of the two, and 84
// high.
SIZE CDefaultSysToolBar::MeasureRow(IScriboraMenuItem* container) {
    LONG W = 0, H = 0, R = 0;
    if (!container) return SIZE{0, 0};
    const int selected = SelectedIndex(container);
    const int count = container->GetItemCount();
    for (int i = 0; i < count; ++i) {
        IScriboraMenuItem* item = container->GetItem(i);
        const SIZE s = ItemSize(item);
        LONG cw = s.cx + 10, ch = s.cy + 10;
        if (i == selected && item) {
            const SIZE row = MeasureRow(item);
            // A child row starts at its parent's left edge, so it can reach past the cells that
            // follow; R keeps that right end apart from the running width W.
            if (s.cx + 10 < row.cx) R = W + row.cx;
            ch += row.cy;
        }
        W += cw;
        if (ch > H) H = ch;
    }
    return SIZE{W > R ? W : R, H};
}

// Container and point change only on a hit, so after a miss the caller still has the row and point
// it passed in. With 32-pixel items, (50, 20) lies in the second cell, which starts at 42, and
// becomes (3, 15); a hit in a cell's 5-pixel margin gives coordinates outside the icon.
IScriboraMenuItem* CDefaultSysToolBar::FindItem(IScriboraMenuItem*& container, POINT& point) {
    if (!container) return nullptr;
    const int selected = SelectedIndex(container);
    const int count = container->GetItemCount();
    LONG x = 0;
    for (int i = 0; i < count; ++i) {
        IScriboraMenuItem* item = container->GetItem(i);
        const SIZE s = ItemSize(item);
        const LONG cw = s.cx + 10, ch = s.cy + 10;
        if (point.x >= x && point.x < x + cw && point.y >= 0 && point.y < ch) {
            point.x -= x + 5;
            point.y -= 5;
            return item;
        }
        if (i == selected && item) {
            IScriboraMenuItem* inner = item;
            // The child row's origin is the selected cell's lower left corner, the same place
            // PaintRow puts it.
            POINT p{point.x - x, point.y - ch};
            if (IScriboraMenuItem* hit = FindItem(inner, p)) {
                container = inner;
                point = p;
                return hit;
            }
        }
        x += cw;
    }
    return nullptr;
}

void CDefaultSysToolBar::Layout() {
    if (!m_hWnd) return;
    const SIZE row = MeasureRow(m_root);
    // Five pixels of margin on each side of the rows. The window grows by the difference between
    // needed and present client size, which leaves caption and borders out of the sum.
    const LONG needW = row.cx + 10, needH = row.cy + 10;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (client.right != needW || client.bottom != needH) {
        RECT window;
        ::GetWindowRect(m_hWnd, &window);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, (window.right - window.left) + needW - client.right,
                       (window.bottom - window.top) + needH - client.bottom,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDefaultSysToolBar::PaintRow(HDC hdc, IScriboraMenuItem* container, int x, int y) {
    if (!container) return;
    const int selected = SelectedIndex(container);
    const int count = container->GetItemCount();
    for (int i = 0; i < count; ++i) {
        IScriboraMenuItem* item = container->GetItem(i);
        if (!item) continue;
        const SIZE s = ItemSize(item);
        const int w = s.cx, h = s.cy;
        if (i == selected) PaintRow(hdc, item, x, y + h + 10);
        if (w && h) {
            CLxBitmap bitmap;
            if (bitmap.Create(w, h, 32)) {
                // An opaque white ground under the icon matches the window's own, so partly
                // transparent pixels blend as if drawn straight on it.
                bitmap.FillSolidRect(RECT{0, 0, w, h}, RGB(255, 255, 255), 255);
                item->Draw(&bitmap, 0, 0, FALSE, FALSE);
                ::BitBlt(hdc, x + 10, y + 10, w, h, bitmap.GetDC(), 0, 0, SRCCOPY);
            }
        }
        if (item->GetItemCount() > 0) {
            // The marker for children hangs 3 pixels below the icon, centred on it, and is filled
            // while their row is open. For a 32 by 32 item at (0, 0) its corners are (21, 45),
            // (26, 50) and (31, 45).
            POINT tri[3] = {
                {x + w / 2 + 5, y + h + 13}, {x + w / 2 + 10, y + h + 18}, {x + w / 2 + 15, y + h + 13}};
            HGDIOBJ oldBrush =
                ::SelectObject(hdc, ::GetStockObject(i == selected ? BLACK_BRUSH : NULL_BRUSH));
            ::Polygon(hdc, tri, 3);
            ::SelectObject(hdc, oldBrush);
        }
        if (i == selected || item->IsActived()) {
            // The frame stands 2 pixels off the icon, dark at left and top and light at right and
            // bottom, which looks pressed in.
            RECT frame{x + 10 - 2, y + 10 - 2, x + 10 + w + 2, y + 10 + h + 2};
            lxw::unique_hpen dark(::CreatePen(PS_SOLID, 1, 0x323232));
            lxw::unique_hpen light(::CreatePen(PS_SOLID, 1, 0xC8C8C8));
            // The pens outlive both selections; the DC gets its own pen back at each scope's end.
            {
                lxw::SelectGuard select(hdc, dark.get());
                ::MoveToEx(hdc, frame.left, frame.bottom - 1, nullptr);
                ::LineTo(hdc, frame.left, frame.top);
                ::LineTo(hdc, frame.right - 1, frame.top);
            }
            {
                // This starts where the dark line stopped, as the DC keeps its current position.
                // LineTo leaves out its end point, hence the left - 1 to cover the last corner
                // pixel.
                lxw::SelectGuard select(hdc, light.get());
                ::LineTo(hdc, frame.right - 1, frame.bottom - 1);
                ::LineTo(hdc, frame.left - 1, frame.bottom - 1);
            }
        }
        x += w + 10;
    }
}

void CDefaultSysToolBar::OnPaint(HDC hdc, const PAINTSTRUCT&) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(hdc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    PaintRow(hdc, m_root, 0, 0);
}

void CDefaultSysToolBar::SelectFound(IScriboraMenuItem* container, IScriboraMenuItem* item) {
    // Clearing the item's own selection makes its child row open with nothing chosen in it.
    Deselect(item);
    for (int i = container->GetItemCount(); i-- > 0;) {
        if (container->GetItem(i) == item) {
            container->SelectItem(&i);
            break;
        }
    }
}

int CDefaultSysToolBar::OnMouseEvent(int kind, POINT point) {
    if (!m_hWnd) return 0;
    const bool holdsCapture = ::GetCapture() == m_hWnd;
    // Moves count only while a press that began on an item holds the capture; plain hovering
    // selects nothing.
    if ((kind == bmi::BIM_MOVE && holdsCapture) || kind == bmi::BIM_LBUTTONDOWN) {
        ::ScreenToClient(m_hWnd, &point);
        point.x -= 5;
        point.y -= 5;
        IScriboraMenuItem* container = m_root;
        IScriboraMenuItem* item = FindItem(container, point);
        if (item && item->IsEnabled()) {
            SelectFound(container, item);
            if (kind == bmi::BIM_LBUTTONDOWN) ::SetCapture(m_hWnd);
        } else {
            // After a miss the container is still the root, so the whole path closes; over a
            // disabled item it is that item's row, and the rows above stay open.
            Deselect(container);
        }
        if (item != m_hot) {
            m_hot = item;
            Layout();
        }
    } else if (kind == bmi::BIM_LBUTTONUP) {
        if (holdsCapture) ::ReleaseCapture();
        ::ScreenToClient(m_hWnd, &point);
        point.x -= 5;
        point.y -= 5;
        IScriboraMenuItem* container = m_root;
        IScriboraMenuItem* item = FindItem(container, point);
        if (!item || !item->IsEnabled()) return 0;
        item->Action(point.x, point.y);
        // An item without children ends the interaction and closes the path; one with children
        // keeps its row open for the next press.
        if (item->GetItemCount() == 0) {
            Deselect(m_root);
            m_hot = nullptr;
        }
        Layout();
    } else if (kind == (bmi::BIM_PASSED | bmi::BIM_LBUTTONDOWN) ||
               kind == (bmi::BIM_PASSED | bmi::BIM_RBUTTONDOWN)) {
        // A press flagged as passed closes the open rows without running an action.
        Deselect(m_root);
        Layout();
    }
    return 0;
}

int CDefaultSysToolBar::GetMonitor(RECT* monitorRect) {
    if (monitorRect) *monitorRect = m_monitorRect;
    return m_monitor;
}

BOOL CDefaultSysToolBar::HitTest(POINT point) { return m_hWnd && ::WindowFromPoint(point) == m_hWnd; }

BOOL CDefaultSysToolBar::Show(BOOL show, BOOL bringToFront) {
    if (!m_hWnd) return TRUE;
    const UINT flags =
        SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOREDRAW | SWP_NOSENDCHANGING | SWP_NOACTIVATE;
    const bool visible = ::IsWindowVisible(m_hWnd) != FALSE;
    if (show && !visible) {
        // INT_MAX in both coordinates means no position is kept. The window moves back before it
        // is shown, so it does not appear at its parking place first.
        if (m_remembered.x != INT_MAX || m_remembered.y != INT_MAX) {
            ::SetWindowPos(m_hWnd, nullptr, m_remembered.x, m_remembered.y, 0, 0, flags);
            m_remembered = POINT{INT_MAX, INT_MAX};
        }
        ShowWindow(SW_SHOW);
    } else if (!show && visible) {
        ShowWindow(SW_HIDE);
        if (m_remembered.x == INT_MAX && m_remembered.y == INT_MAX) {
            WINDOWPLACEMENT wp{};
            wp.length = sizeof wp;
            ::GetWindowPlacement(m_hWnd, &wp);
            // For a tool window the normal position is in screen coordinates, as SetWindowPos
            // expects. An already kept position is not replaced, since the window may be parked by
            // then.
            m_remembered = POINT{wp.rcNormalPosition.left, wp.rcNormalPosition.top};
            RECT shell{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
            if (HWND s = ::GetShellWindow()) ::GetWindowRect(s, &shell);
            ::SetWindowPos(m_hWnd, nullptr, shell.right, shell.bottom, 0, 0, flags);
        }
    }
    if (bringToFront) ::BringWindowToTop(m_hWnd);
    return TRUE;
}

LRESULT CDefaultSysToolBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CLOSE) {
        // The close button asks the host to hide the board; returning 0 here keeps the default
        // handling from destroying the window.
        if (m_host) m_host->Execute(BoardContentsInterface::HOST_CMD_HIDE_BOARD, 0, nullptr);
        return 0;
    }
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

}  // namespace ScreenLayer
