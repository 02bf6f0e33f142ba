// The walk of the panel's content that drawing the body plays: buttons in two columns with their
// backgrounds, glyphs and arrows, the picker block, and the selected group's pop-ups. It stores the
// items' rectangles (hit frame) as drawing does.

#include <ScriboraHost/IScriboraMenuItem.h>
#include <lxskin/LineInfoPicker.h>
#include <lxskin/ToolBarPanel.h>

#include <algorithm>

using lxskin::ButtonWalk;
using lxskin::WalkButton;
using lxskin::WalkEntry;

namespace {
// Side of a button in pixels. With a gap of 4 this gives the step of 49 used for columns and rows.
constexpr int kButton = 45;
}  // namespace

// Lays the buttons out with a running corner (cx, cy) that alternates between the columns at 6 and
// 55. With the body at (0, 0) the first three land at (6, 53), (55, 53) and (6, 102). Besides
// filling walk, it writes m_rcPicker and every laid-out item's rectangle, which the pointer code
// tests against, so hit testing follows the latest walk.
void CToolBarPanel::WalkButtons(ButtonWalk* walk, bool rightToLeft) {
    if (!walk) return;
    *walk = ButtonWalk{};
    walk->rightToLeft = rightToLeft;
    const bool g = GripRight();
    // Both stay 0 without a host, so undo and redo are then shown with their unavailable frames, 1
    // and 3.
    int canUndo = 0, canRedo = 0;
    if (m_pHost) {
        m_pHost->Execute(BoardContentsInterface::HOST_CMD_UNDO, 0, &canUndo);
        m_pHost->Execute(BoardContentsInterface::HOST_CMD_REDO, 0, &canRedo);
    }
    const int n = m_pRoot ? m_pRoot->GetItemCount() : 0;
    const int selected = m_pRoot ? m_pRoot->GetSelectedItem() : -1;
    const LONG s = m_nLeftShift;
    const SIZE under = m_images.underline;

    // First pass: the picker block and the buttons.
    LONG cx = m_rcBody.left + 6, cy = m_rcBody.top + 53;
    bool leftColumn = true;
    for (int i = 0; i < n; ++i) {
        IScriboraMenuItem* child = m_pRoot->GetItem(i);
        // The picker spans both columns (45 + 4 + 45 = 94), so a half-filled row is closed first.
        // After three buttons with the body top at 0, cy is 102 and moves to 151; the block ends
        // at 280 and the next button starts at 284.
        if (child && child == m_pPickerItem) {
            cx = m_rcBody.left + 6;
            if (!leftColumn) cy += 49;
            m_rcPicker = RECT{cx, cy, cx + 94, cy + 129};
            walk->hasPicker = true;
            walk->pickerBlock = m_rcPicker;
            cy += 133;
            leftColumn = true;
            continue;
        }
        // Skipped children take no slot, so a button's place in walk->buttons can differ from its
        // index in the root. That is why b.index is kept.
        if (!child || IsIndicatorItem(child)) continue;
        WalkButton b;
        b.index = i;
        b.item = child;
        b.place = POINT{cx, cy};
        const bool undoRedo = child == m_pUndoRedoItem;
        b.undoRedo = undoRedo;
        // Selection is tested before the current tool, so it decides the background when both
        // apply. A half shows its ring only if it is pressed and its command is available.
        if (i == selected) {
            if (undoRedo) {
                b.background = WalkButton::Background::Halves;
                b.undoHalf = m_bUndoPressed && canUndo ? WalkButton::Half::HalfRing : WalkButton::Half::Plain;
                b.redoHalf = m_bRedoPressed && canRedo ? WalkButton::Half::HalfRing : WalkButton::Half::Plain;
            } else {
                b.background = WalkButton::Background::Ring;
            }
        } else if (i == m_nCurrentTool) {
            b.background = WalkButton::Background::Ring;
        } else {
            b.background = undoRedo ? WalkButton::Background::Halves : WalkButton::Background::Plain;
            b.outlined = m_bButtonOutlines != FALSE;
        }
        if (undoRedo) {
            b.undoFrame = canUndo ? 0 : 1;
            b.redoFrame = canRedo ? 2 : 3;
        } else {
            b.underline = POINT{cx + (kButton - under.cx) / 2, cy + 35};
        }
        child->GetSize(&b.cell);
        // Centres the cell in the button. A 32 wide cell gets an offset of (45 - 32) / 2 = 6 in
        // whole numbers.
        b.icon = POINT{cx + (kButton - b.cell.cx) / 2, cy + (kButton - b.cell.cy) / 2};
        // The hit rectangle is the cell with a margin of 6 on each side, moved left by
        // m_nLeftShift; the drawing positions stay unshifted. The margin must match the 6 that
        // Release subtracts from a click.
        b.stored =
            RECT{b.icon.x - 6 - s, b.icon.y - 6, b.icon.x + b.cell.cx + 6 - s, b.icon.y + b.cell.cy + 6};
        child->SetRect(b.stored);
        // The arrow marks a closed group, so it is left out once the group is selected and its
        // pop-up shows. It sits on the side where the pop-up will open.
        if (child->HasItems() && !IsPenTool(child) && i != selected) {
            b.arrow = true;
            b.arrowMirrored = !g;
            b.arrowAt = g ? POINT{cx + 35, cy + 35} : POINT{cx + 4, cy + 35};
        }
        walk->buttons.push_back(b);
        if (leftColumn) {
            cx = m_rcBody.left + 55;
        } else {
            cx = m_rcBody.left + 6;
            cy += 49;
        }
        leftColumn = !leftColumn;
    }

    // Second pass: the selected group's pop-up, over all buttons.
    for (const WalkButton& b : walk->buttons) {
        // At most one root group is open, so the loop stops at the first match. With the grip on
        // the right the pop-up starts one step right of the button; otherwise x is its right edge,
        // 4 pixels left of the button.
        if (b.index != selected || !b.item->HasItems() || IsPenTool(b.item)) continue;
        walk->rootPopup =
            WalkPopupLevel(walk, b.item, g ? b.place.x + 49 : b.place.x - 4, b.place.y - 4, 0, 0);
        break;
    }
}

// Adds one pop-up level and, through recursion, the selected group below it. Returns its index in
// walk->popups, or -1 for a null or empty group. Equal parentTop and parentBottom mean there is no
// parent level.
int CToolBarPanel::WalkPopupLevel(ButtonWalk* walk, IScriboraMenuItem* group, int x, int y, int parentTop,
                                  int parentBottom) {
    const int n = group ? group->GetItemCount() : 0;
    if (n < 1) return -1;
    IScriboraMenuItem* first = group->GetItem(0);
    SIZE size{0, 0};
    if (first) first->GetSize(&size);
    const bool g = GripRight();
    const LONG s = m_nLeftShift;
    // The level is addressed by index throughout, because a nested call appends to walk->popups
    // and may move its elements, which would leave a held reference dangling.
    const int index = static_cast<int>(walk->popups.size());
    walk->popups.emplace_back();
    walk->popups[index].group = group;

    // A single leaf that is not 32 by 32 is shown as a panel of its own, not as a list row. Its
    // frame adds 12 to each dimension, so 100 by 80 becomes 112 by 92, with the child drawn 6
    // inside.
    if (n == 1 && first && !first->HasItems() && !(size.cx == 32 && size.cy == 32)) {
        RECT p{x, y, x + size.cx + 12, y + size.cy + 12};
        ClampPopupRect(&p);
        if (!g) p = lxskin::RectOffset(p, -lxskin::RectWidth(p), 0);
        first->SetRect(RECT{p.left - s, p.top, p.right - 12 - s, p.bottom - 12});
        lxskin::WalkPopup& popup = walk->popups[index];
        popup.dropDown = true;
        popup.rect = p;
        popup.well = lxskin::RectXYWH{p.left + 4, p.top + 4, size.cx + 3, size.cy + 3};
        popup.childAt = POINT{p.left + 6, p.top + 6};
        return index;
    }

    const int selected = group->GetSelectedItem();
    IScriboraMenuItem* sel = selected >= 0 ? group->GetItem(selected) : nullptr;
    // The text column disappears while a nested pop-up is open, leaving only icons at this level.
    const int t = (sel && sel->HasItems() && !IsPenTool(sel)) ? 0 : 130;
    // Rows are 45 high with 4 around them: three rows need 49 * 3 + 4 = 151. With 32 wide icons
    // the width is 182 with text and 52 without.
    RECT p{x, y, x + size.cx + t + 20, y + 49 * n + 4};
    ClampPopupRect(&p);
    if (!g) p = lxskin::RectOffset(p, -lxskin::RectWidth(p), 0);
    walk->popups[index].rect = p;
    walk->popups[index].textWidth = t;

    for (int k = 0; k < n; ++k) {
        IScriboraMenuItem* child = group->GetItem(k);
        if (!child) continue;
        WalkEntry e;
        e.item = child;
        e.cell = RECT{p.left + 4, p.top + 4 + 49 * k, p.right - 4, p.top + 4 + 49 * k + 45};
        e.ring = k == selected || child->IsActived();
        e.outlined = !e.ring && m_bButtonOutlines;
        child->SetRect(RECT{e.cell.left - s, e.cell.top, e.cell.right - s, e.cell.bottom});
        // Right to left, the icon starts 39 from the right edge, which is its 32 pixels plus the
        // same margin of 7.
        e.icon = walk->rightToLeft ? POINT{e.cell.right - 39, e.cell.top + 7}
                                   : POINT{e.cell.left + 7, e.cell.top + 7};
        if (t != 0) {
            e.hasText = true;
            const float top = static_cast<float>(e.cell.top + 5);
            const float height = static_cast<float>(e.cell.bottom - e.cell.top - 10);
            const float left =
                static_cast<float>(walk->rightToLeft ? e.cell.left + 7 : e.cell.left + size.cx + 12);
            const float right = static_cast<float>(walk->rightToLeft ? e.cell.right - 46 : e.cell.right);
            e.text = lxskin::RectFXYWH{left, top, right - left, height};
            e.enabled = child->IsEnabled() != FALSE;
        }
        if (child->HasItems() && !IsPenTool(child)) {
            if (k == selected) {
                // The entry is stored before the recursion and its nested index filled in
                // afterwards, when walk->popups is looked up afresh.
                walk->popups[index].entries.push_back(e);
                const int nested = WalkPopupLevel(walk, child, g ? e.cell.right + 4 : e.cell.left - 4,
                                                  e.cell.top - 4, p.top, p.bottom);
                walk->popups[index].entries.back().nestedPopup = nested;
                continue;
            }
            e.arrow = true;
            e.arrowMirrored = !g;
            e.arrowAt =
                g ? POINT{e.cell.right - 11, e.cell.bottom - 11} : POINT{e.cell.left + 4, e.cell.bottom - 11};
        }
        walk->popups[index].entries.push_back(e);
    }

    // Only nested levels get a seam, the 3 pixel strip where they meet their parent; its ends are
    // drawn in by 7 each.
    if (parentTop != parentBottom) {
        const LONG top = std::min<LONG>(parentTop, p.top);
        const LONG bottom = std::min<LONG>(parentBottom, p.bottom);
        walk->popups[index].seam = true;
        walk->popups[index].seamRect = lxskin::RectXYWH{x - 1, top + 7, 3, bottom - top - 14};
    }
    return index;
}
