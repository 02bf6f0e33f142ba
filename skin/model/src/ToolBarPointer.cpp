/*
 * Turns mouse events over the tool bar into item actions, drags, picker calls, long presses and
 * tooltips. OnMouseEvent hands an event to a handler; a press records either a menu item or a
 * panel part, and a click counts only when the release lands on that same target. Which pop-ups
 * are open is held in the selected indices of the item tree, so changing an index and then
 * updating the panel opens or closes them. Points arrive in screen coordinates, and the panel
 * origin is subtracted before they meet item rectangles or the picker.
 */
#include <lxskin/ToolBarPointer.h>

#include <LxBoard/BoardContents.h>
#include <LxBoard/IBoardMain.h>
#include <LxBoard/LxInputCapture.h>
#include <ScriboraHost/IScriboraMenuItem.h>
#include <lxskin/LineInfoPicker.h>
#include <lxskin/ToolBarPanel.h>

namespace {

// Half-open test: left and top edges count as inside, right and bottom do not, so two touching
// rectangles never both match. For a span from 4 to 49, x = 48 is inside and x = 49 is outside.
bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// The panel and the port must not be null, because they are used without a test. The picker may be
// null; each use checks it.
CToolBarPointer::CToolBarPointer(IScriboraMenuItem* root, CToolBarPanel* panel, CLineInfoPicker* picker,
                                 lxskin::IHostSite* host, lxskin::IPointerPort* port)
    : m_pRoot(root), m_pPanel(panel), m_pPicker(picker), m_pHost(host), m_pPort(port) {}

BOOL CToolBarPointer::IsUndoRedoItem(IScriboraMenuItem* item) {
    return item && item->GetName().find(L"Sys.UndoRedo") != std::wstring::npos ? TRUE : FALSE;
}

// Resets the whole tree, not only the selected path: a selection left in a closed group would
// bring its nested pop-up back the next time that group is opened.
void CToolBarPointer::ClearSelection(IScriboraMenuItem* item) {
    if (!item) return;
    item->SetSelectedItem(-1);
    const int n = item->GetItemCount();
    for (int i = 0; i < n; ++i) ClearSelection(item->GetItem(i));
}

// Takes a screen point and returns the index of the first child whose stored rectangle holds it.
// On a miss the result is -1 and *out is null, and out itself may be null.
int CToolBarPointer::ChildFromPoint(IScriboraMenuItem* item, int x, int y, IScriboraMenuItem** out) const {
    if (out) *out = nullptr;
    if (!item) return -1;
    const POINT o = m_pPanel->GetOrigin();
    const POINT pt{x - o.x, y - o.y};
    const int n = item->GetItemCount();
    for (int i = 0; i < n; ++i) {
        IScriboraMenuItem* child = item->GetItem(i);
        if (child && In(child->GetRect(), pt)) {
            if (out) *out = child;
            return i;
        }
    }
    return -1;
}

// An open pop-up means an open palette, or a selected root item that has children. Pen tools are
// excluded because their children are not shown as a pop-up, the same test the content walk makes.
BOOL CToolBarPointer::IsPopupOpen() {
    if (m_pPicker && m_pPicker->IsPaletteOpen()) return TRUE;
    if (!m_pRoot) return FALSE;
    const int selected = m_pRoot->GetSelectedItem();
    IScriboraMenuItem* child = selected >= 0 ? m_pRoot->GetItem(selected) : nullptr;
    return child && child->GetItemCount() > 0 && !m_pPanel->IsPenTool(child) ? TRUE : FALSE;
}

// The flag makes this harmless to call at any time: the port is asked to stop the timer only if
// one is running.
void CToolBarPointer::KillLongPress() {
    if (!m_bLongPressTimer) return;
    m_bLongPressTimer = FALSE;
    m_pPort->KillLongPressTimer();
}

void CToolBarPointer::StartLongPress(POINT at) {
    KillLongPress();
    m_ptLongPress = at;
    m_bLongPressTimer = TRUE;
    m_pPort->StartLongPressTimer(kLongPressMs);
}

int CToolBarPointer::OnMouseEvent(int kind, int x, int y, int monitor) {
    using namespace BoardManagerInterface;
    // A passed event is one the bar does not handle as its own click. The flag is stripped first
    // so that the remaining value can be compared with the plain event kinds.
    if (kind & BIM_PASSED) {
        const int k = kind & ~static_cast<int>(BIM_PASSED);
        if (k == BIM_LBUTTONUP) {
            // The host passed the release on (over a window that lets input through) and dropped
            // the capture: a press in progress ends here, as a release off the bar.
            if (m_bPressed || m_bDragging) Release(x, y, true);
            return 0;
        }
        if (k != BIM_LBUTTONDOWN && k != BIM_RBUTTONDOWN) return 0;
        // A press elsewhere dismisses the palette and all pop-ups. The test avoids a needless
        // redraw when nothing is open.
        if (IsPopupOpen()) {
            if (m_pPicker) m_pPicker->ClosePalette();
            ClearSelection(m_pRoot);
            m_pPanel->Update(TRUE, TRUE);
        }
        const int index = m_pHost ? m_pHost->GetMonitorIndexFromPoint(x, y) : -1;
        if (index >= 0 && index != monitor) FollowToMonitor(index, x, y, monitor);
        return 0;
    }
    switch (kind) {
        case BIM_MOVE: OnPointerMove(x, y); break;
        case BIM_LBUTTONDOWN: OnPointerDown(x, y); break;
        case BIM_LBUTTONUP: OnPointerUp(x, y); break;
        case BIM_LBUTTONDBLCLK:
            // A double click stands in for a second press, so it is played as a full press and
            // release. A further release event then finds no press and Release returns early.
            OnPointerDown(x, y);
            OnPointerUp(x, y);
            break;
        case BIM_RBUTTONDOWN: OnRightButtonDown(x, y); break;
        case BIM_RBUTTONUP: OnRightButtonUp(x, y); break;
        default: break;
    }
    return 0;
}

// Moves the bar to another monitor while keeping its centre at the same fraction of the screen on
// both axes.
void CToolBarPointer::FollowToMonitor(int index, int /*x*/, int /*y*/, int /*monitor*/) {
    const RECT r0 = m_pPanel->GetMonitorRect();
    const POINT p = m_pPanel->GetPosition();
    const SIZE s = m_pPanel->GetContentSize();
    int idx = index;
    RECT r1 = r0;
    m_pHost->GetMonitorRect(&idx, &r1, FALSE);  // a failure leaves the old rectangle
    m_pPort->SetMonitor(index, r1);
    m_pPanel->SetMonitorRect(&r1);
    const LONG w0 = r0.right - r0.left, h0 = r0.bottom - r0.top;
    const LONG w1 = r1.right - r1.left, h1 = r1.bottom - r1.top;
    POINT n{};
    // A collapsed bar goes to the left edge of the new monitor; the width test also prevents a
    // division by zero.
    if (m_pPanel->IsCollapsed() || w0 <= 0) {
        n.x = r1.left;
    } else {
        // Example: a 120 wide bar at x = 900 on a monitor from 0 to 1920 has its centre at 960,
        // fraction 0.5. On a monitor starting at 1920 and 1280 wide it lands at 0.5 * 1280 + 1920
        // - 60 = 2500.
        const float fx = static_cast<float>((p.x + s.cx / 2.0 - r0.left) / w0);
        n.x = static_cast<int>(fx * w1 + r1.left - s.cx / 2.0);
    }
    if (h0 <= 0) {
        n.y = r1.top;
    } else {
        const float fy = static_cast<float>((p.y + s.cy / 2.0 - r0.top) / h0);
        n.y = static_cast<int>(fy * h1 + r1.top - s.cy / 2.0);
    }
    // The position is stored before clamping, so the port receives the proportional value and the
    // panel the clamped one.
    m_pPort->StorePosition(n);
    m_pPanel->ClampPosition(&n);
    m_pPanel->MoveTo(n.x, n.y, TRUE);
    m_pPanel->StartIdleFade();
}

// Tries the targets in order: open palette, menu items, then panel parts. A second press during a
// press or drag is ignored, so the recorded target cannot change before the release.
void CToolBarPointer::OnPointerDown(int x, int y) {
    if (m_bPressed || m_bDragging) return;
    m_bPressed = TRUE;
    m_pPressedItem = nullptr;
    m_pPressedParent = nullptr;
    const POINT o = m_pPanel->GetOrigin();
    const POINT pt{x - o.x, y - o.y};
    m_pPort->HideTooltip();
    // A press outside an open palette closes it and then goes on, so the same press can still hit
    // a button. A press inside keeps it open and skips the items.
    if (m_pPicker && m_pPicker->IsPaletteOpen() && !m_pPicker->Contains(pt.x, pt.y))
        m_pPicker->ClosePalette();
    const bool inPalette = m_pPicker && m_pPicker->IsPaletteOpen();
    if (!inPalette && SelectItemAt(m_pRoot, x, y)) {
        m_pPanel->Update(TRUE, TRUE);
        // m_bPartPressed is not set on this path, which makes Release skip the part handling and
        // go to the pressed item.
        return;
    }
    const int h = m_pPanel->HitTest(POINT{x, y});
    m_pPanel->SetPressedPart(h);
    switch (h) {
        case PANEL_PART_PICKER:
            if (m_pPicker) {
                m_pPicker->OnPointerDown(pt.x, pt.y);
                if (m_pPicker->GetPressedCell() >= 0 && m_pPicker->IsOverColorCell(pt.x, pt.y)) {
                    const RECT c = m_pPicker->GetCellRect(m_pPicker->GetPressedCell());
                    m_pPanel->StartPressFeedback((c.left + c.right) / 2, (c.top + c.bottom) / 2);
                }
            }
            m_bPartPressed = TRUE;
            m_nPressedPart = PANEL_PART_PICKER;
            KillLongPress();
            // Holding opens the palette only from a colour cell while the palette is closed. This
            // point is relative to the panel, as OpenPalette is given it later.
            if (m_pPicker && !m_pPicker->IsPaletteOpen() && m_pPicker->IsOverColorCell(pt.x, pt.y))
                StartLongPress(pt);
            break;
        case PANEL_PART_LOGO:
        case PANEL_PART_GRIP:
            m_bDragging = TRUE;
            m_ptDragStart = POINT{x, y};
            // Both start points are kept so that each move can be computed from the beginning of
            // the drag.
            m_ptPanelAtDragStart = m_pPanel->GetPosition();
            m_bPartPressed = TRUE;
            break;
        case PANEL_PART_CLOSE:
        case PANEL_PART_COLLAPSE:
        case PANEL_PART_LAST_PEN:
            m_bPartPressed = TRUE;
            m_nPressedPart = h;
            if (h == PANEL_PART_CLOSE) {
                RECT r{};
                m_pPanel->GetPartRect(&r, h);
                m_pPanel->StartPressFeedback((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                // Here the point is in screen coordinates; OnLongPress does not read it for the
                // close part.
                StartLongPress(POINT{x, y});
            }
            break;
        default: break;
    }
    // Any press that did not hit an item closes the open pop-ups.
    ClearSelection(m_pRoot);
    m_pPanel->Update(TRUE, TRUE);
}

// Returns TRUE when an item took the press, even a disabled one. The search starts in the deepest
// open pop-up, since pop-ups lie over the buttons, and works back to the root. Example: with group
// 2 open, a press on root button 5 misses inside group 2, whose selection becomes -1, and then the
// root selects 5, which replaces the pop-up.
BOOL CToolBarPointer::SelectItemAt(IScriboraMenuItem* item, int x, int y) {
    if (m_pPanel->IsCollapsed() || !item) return FALSE;
    const int selected = item->GetSelectedItem();
    IScriboraMenuItem* open = selected >= 0 ? item->GetItem(selected) : nullptr;
    if (open && SelectItemAt(open, x, y)) return TRUE;
    IScriboraMenuItem* child = nullptr;
    const int d = ChildFromPoint(item, x, y, &child);
    if (d < 0 || !child) {
        item->SetSelectedItem(-1);
        return FALSE;
    }
    if (!child->IsEnabled()) {
        // A disabled item swallows the press but is not recorded, so the release has nothing to
        // run.
        item->SetSelectedItem(-1);
        return TRUE;
    }
    m_pPressedItem = child;
    m_pPressedParent = item;
    item->SetSelectedItem(d);
    if (IsUndoRedoItem(child)) {
        const POINT o = m_pPanel->GetOrigin();
        const RECT& r = child->GetRect();
        const int u = x - o.x - r.left, v = y - o.y - r.top;
        // One button holds two actions, split along the diagonal from lower left to upper right. A
        // press at (10, 20) inside it sums to 30, below 49, and sets the first flag; (30, 25) sums
        // to 55 and sets the second.
        m_pPanel->SetUndoRedoPressed(u + v < 49, u + v >= 49);
    }
    return TRUE;
}

void CToolBarPointer::OnPointerMove(int x, int y) {
    if (m_bDragging) {
        POINT n = m_pPanel->GetPosition();
        // The offset is taken from the drag start, not from the last move, so clamping at an edge
        // leaves no lasting error: start 300, pointer 340, panel first at 100 gives 140. A
        // collapsed bar moves only vertically.
        if (!m_pPanel->IsCollapsed()) n.x = m_ptPanelAtDragStart.x + (x - m_ptDragStart.x);
        n.y = m_ptPanelAtDragStart.y + (y - m_ptDragStart.y);
        m_pPanel->ClampPosition(&n);
        m_pPanel->MoveTo(n.x, n.y, FALSE);
        m_pPanel->StopAnimation();
    }
    if (m_bPressed) {
        if (m_bLongPressTimer) {
            const int h = m_pPanel->HitTest(POINT{x, y});
            // Leaving the picker or the close part cancels the hold, but the press itself goes on.
            // The check is by part, so small movements within one do not cancel.
            if (h != PANEL_PART_PICKER && h != PANEL_PART_CLOSE) {
                KillLongPress();
                m_pPanel->StopAnimation();
                m_pPanel->Update(FALSE, FALSE);
            }
        }
        const POINT o = m_pPanel->GetOrigin();
        if (m_pPicker && m_pPicker->OnPointerMove(x - o.x, y - o.y)) m_pPanel->Update(FALSE, TRUE);
        return;
    }
    IScriboraMenuItem* button = nullptr;
    // As for presses: a collapsed bar has no buttons, only stale rectangles under its grip.
    const int index = m_pPanel->IsCollapsed() ? -1 : ItemFromPoint(x, y, &button);
    if (index >= 0 && button) {
        // The selected button and the current tool show no tooltip.
        if (index == m_pRoot->GetSelectedItem() || index == m_pPanel->GetCurrentToolIndex()) {
            m_pPort->HideTooltip();
            return;
        }
        const std::wstring text = button->GetDescription();
        if (text.empty())
            m_pPort->HideTooltip();
        else
            m_pPort->ShowTooltip(text, x, y);
        return;
    }
    const wchar_t* key = TooltipKey(m_pPanel->HitTest(POINT{x, y}));
    const std::wstring text = key ? m_pPort->GetSkinText(key) : std::wstring();
    if (text.empty())
        m_pPort->HideTooltip();
    else
        m_pPort->ShowTooltip(text, x, y);
}

// Parts without a text give null, which the caller treats like an empty text and hides the
// tooltip.
const wchar_t* CToolBarPointer::TooltipKey(int part) {
    switch (part) {
        case PANEL_PART_GRIP: return L"MSG_TOOLTIP_TOOLBAR_MOVE";
        case PANEL_PART_CLOSE: return L"MSG_TOOLTIP_CLOSE";
        case PANEL_PART_COLLAPSE: return L"MSG_TOOLTIP_LEFT_HIDE";
        case PANEL_PART_LAST_PEN: return L"MSG_TOOLTIP_LAST_PEN_INFO";
        default: return nullptr;
    }
}

void CToolBarPointer::OnPointerUp(int x, int y) { Release(x, y, false); }

// Ends a press. With outside set, no part or item action runs, but all press state is still
// cleared.
void CToolBarPointer::Release(int x, int y, bool outside) {
    KillLongPress();
    // OnLongPress has already cleared m_bPressed. Returning here also keeps the palette it opened,
    // which the ClosePalette call further down would shut.
    if (!m_bPressed) {
        // A long press consumed the press; a drag still ends here.
        m_bDragging = FALSE;
        return;
    }
    m_pPort->HideTooltip();
    m_pPanel->StopAnimation();
    m_bPressed = FALSE;
    m_bDragging = FALSE;
    const POINT o = m_pPanel->GetOrigin();
    POINT pt{x - o.x, y - o.y};
    if (m_bPartPressed) {
        const int h = outside ? PANEL_PART_NONE : m_pPanel->HitTest(POINT{x, y});
        if (m_pPanel->IsCollapsed()) m_pPanel->StartIdleFade();
        // A part acts only if the pointer is released over the part that was pressed; sliding off
        // cancels the click.
        if (h == m_nPressedPart) {
            switch (h) {
                case PANEL_PART_PICKER:
                    if (m_pPicker) {
                        // The state is read first because the picker's own release handling may
                        // change it.
                        const BOOL wasOpen = m_pPicker->IsPaletteOpen();
                        m_pPicker->OnPointerUp(pt.x, pt.y);
                        if (wasOpen) m_pPanel->Update(TRUE, TRUE);
                    }
                    break;
                case PANEL_PART_CLOSE:
                    m_pPort->PlayClickSound();
                    m_pPanel->StartClose();
                    break;
                case PANEL_PART_COLLAPSE:
                    m_pPort->PlayClickSound();
                    m_pPanel->ToggleCollapse();
                    break;
                case PANEL_PART_LAST_PEN: SwitchLastPen(); break;
                default: break;
            }
        }
        m_nPressedPart = 0;
        m_bPartPressed = FALSE;
    }
    m_pPanel->ClearPressedPart();
    if (m_pPicker) m_pPicker->ClosePalette();
    if (!m_pPressedItem) {
        m_pPanel->Update(FALSE, TRUE);
        return;
    }
    IScriboraMenuItem* item = m_pPressedItem;
    BOOL handled = FALSE;
    const RECT r = item->GetRect();
    if (!outside && In(r, pt)) {
        pt = POINT{pt.x - r.left, pt.y - r.top};
        if (item->IsEnabled()) {
            if (IsUndoRedoItem(item)) m_pPanel->SetUndoRedoPressed(FALSE, FALSE);
            SIZE size{0, 0};
            item->GetSize(&size);
            // Items that have no children and are not 32 by 32 get the click relative to their
            // drawn content, which starts 6 pixels inside the stored rectangle: a click at 20 is
            // passed as 14.
            if (item->GetItemCount() == 0 && (size.cx != 32 || size.cy != 32)) {
                pt.x -= 6;
                pt.y -= 6;
            }
            m_pPort->PlayClickSound();
            handled = item->Action(pt.x, pt.y) ? TRUE : FALSE;
        } else {
            handled = TRUE;
        }
    } else if (IsUndoRedoItem(item)) {
        m_pPanel->SetUndoRedoPressed(FALSE, FALSE);
    }
    // A group keeps its selection, so its pop-up stays open after the release. Leaves and pen
    // tools end it: a handled action closes every level, an unhandled one deselects only in the
    // item's parent.
    if (item->GetItemCount() == 0 || m_pPanel->IsPenTool(item)) {
        if (handled)
            ClearSelection(m_pRoot);
        else if (m_pPressedParent)
            m_pPressedParent->SetSelectedItem(-1);
    }
    m_pPressedItem = nullptr;
    m_pPressedParent = nullptr;
    m_pPanel->Update(TRUE, TRUE);
}

// Toggles between the drawing tool and selection: with a pen-range tool active and drawing on, it
// switches to select, otherwise it restores the last pen and its line.
void CToolBarPointer::SwitchLastPen() {
    const lxskin::ToolInfo* tool = m_pHost->GetToolInfo();
    m_pPort->PlayClickSound();
    using namespace BoardContentsInterface;
    if (tool && tool->type >= TOOL_TYPE_NORMAL_PEN && tool->type < TOOL_TYPE_REGULAR_POLYGON &&
        m_pHost->IsEnabled(BoardContentsInterface::BOARD_QUERY_DRAWING_ACTIVE)) {
        const SelectToolInfo select(100);
        m_pHost->SetToolInfo(&select);
        return;
    }
    const lxskin::ToolInfo* last = nullptr;
    const lxskin::LineInfo* line = nullptr;
    m_pHost->GetLastPenInfo(&last, &line);
    // The line record is copied before the tool changes: setting the tool may replace the
    // record the host handed out.
    const bool haveLine = line != nullptr;
    LineInfo copy = haveLine ? *line : LineInfo(0, 0, 0);
    if (last) m_pHost->SetToolInfo(last);
    if (haveLine) m_pHost->SetLineInfo(&copy);
}

// Runs when the hold time ends. Clearing m_bPressed first is what turns the coming release into a
// no-op.
void CToolBarPointer::OnLongPress() {
    KillLongPress();
    m_bPartPressed = FALSE;
    m_bPressed = FALSE;
    m_pPanel->StopAnimation();
    m_pPanel->Update(TRUE, TRUE);
    if (m_nPressedPart == PANEL_PART_CLOSE) {
        m_nPressedPart = 0;
        // Holding the close part quits at once, while a short click on it goes through StartClose.
        m_pHost->Execute(BoardContentsInterface::HOST_CMD_QUIT, 0, nullptr);
        return;
    }
    m_nPressedPart = 0;
    if (m_pPicker && !m_pPicker->OpenPalette(m_ptLongPress.x, m_ptLongPress.y)) m_pPicker->ClosePalette();
    m_pPanel->StopAnimation();
    m_pPanel->Update(TRUE, TRUE);
}

void CToolBarPointer::OnRightButtonDown(int x, int y) {
    const POINT o = m_pPanel->GetOrigin();
    if (m_pPicker && m_pPicker->IsPaletteOpen() && !m_pPicker->Contains(x - o.x, y - o.y))
        m_pPicker->ClosePalette();
    m_pPort->HideTooltip();
    ClearSelection(m_pRoot);
    m_pPanel->Update(TRUE, TRUE);
}

void CToolBarPointer::OnRightButtonUp(int x, int y) {
    const POINT o = m_pPanel->GetOrigin();
    switch (m_pPanel->HitTest(POINT{x, y})) {
        case PANEL_PART_PICKER:
            m_ptLongPress = POINT{x - o.x, y - o.y};
            if (m_pPicker) {
                // The picker gets a press first, as it would before a left-button hold, so that
                // the palette opens for the cell under the pointer.
                m_pPicker->OnPointerDown(m_ptLongPress.x, m_ptLongPress.y);
                if (!m_pPicker->OpenPalette(m_ptLongPress.x, m_ptLongPress.y)) m_pPicker->ClosePalette();
            }
            m_pPanel->StopAnimation();
            m_pPanel->Update(TRUE, TRUE);
            break;
        case PANEL_PART_GRIP: m_pPanel->FlipSide(); break;
        case PANEL_PART_CLOSE: m_pHost->Execute(BoardContentsInterface::HOST_CMD_QUIT, 0, nullptr); break;
        default: break;
    }
}
