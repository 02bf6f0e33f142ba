/*
 * Lays out a two-column tool bar with a grip on one side, finds the part under a point, and runs
 * the bar's slides, fades and press ring. Update is the centre: it lays out on request through
 * UpdateBounds, has the port render the body bitmap, composes body and grip with their own alphas,
 * and pushes the part of the frame that lies on the monitor. OnTick advances the one running
 * animation, whose steps end in Update again. Rectangles are relative to m_ptPosition, while
 * m_rcBounds holds the screen bounds that the frame is pushed to.
 */
#include "lxskin/ToolBarPanel.h"

#include <LxBoard/LxProfile.h>
#include <ScriboraHost/IScriboraMenuItem.h>
#include <lxskin/Compose.h>
#include <lxskin/ItemNames.h>
#include <lxskin/LineInfoPicker.h>
#include <lxskin/Numbers.h>

#include <algorithm>
#include <vector>

using lxskin::RectContains;
using lxskin::RectInflate;
using lxskin::RectOffset;
using lxskin::RectUnion;

namespace {

constexpr int kBodyWidth = 106;
constexpr int kHeadHeight = 53;
// Both the row height and the distance between the two columns, which start at 6 and 55 from the
// body's left.
constexpr int kRowStep = 49;
constexpr int kPickerStep = 133;
constexpr int kFootHeight = 40;
constexpr int kGripWidth = 33;
// The panel starts this far inside the composite bitmap. Compose, the ring's offset and the
// window's top left in Update all rely on the same value.
constexpr int kMargin = 30;

// The cursor that both passes of the layout, and both passes of drawing, walk over the root's
// children: two columns of buttons, rows 49 apart, the picker block on a row of its own.
struct ColumnCursor {
    LONG left;
    LONG cx;
    LONG cy;
    bool leftColumn = true;
    ColumnCursor(LONG bodyLeft, LONG bodyTop) : left(bodyLeft), cx(bodyLeft + 6), cy(bodyTop + kHeadHeight) {}
    // The picker block's top-left; then the cursor moves below it.
    POINT Picker() {
        cx = left + 6;
        // A half-filled row is closed first, so the picker does not overlap the lone button on the
        // left.
        if (!leftColumn) cy += kRowStep;
        const POINT at{cx, cy};
        cy += kPickerStep;
        leftColumn = true;
        return at;
    }
    // A button's top-left; then the cursor moves to the next place.
    POINT Button() {
        const POINT at{cx, cy};
        if (leftColumn) {
            cx = left + 55;
        } else {
            cx = left + 6;
            cy += kRowStep;
        }
        leftColumn = !leftColumn;
        return at;
    }
    // A row with one button counts as a full row.
    LONG End() const { return leftColumn ? cy : cy + kRowStep; }
};

// Asks for the length first and then for the text. A missing key, an empty value or a failed
// second read gives an empty string with found false.
std::wstring ProfileValue(CLxProfile& profile, const wchar_t* section, const wchar_t* key, bool* found) {
    int length = 0;
    *found = false;
    if (!profile.GetData(section, key, nullptr, &length, nullptr) || length <= 0) return L"";
    // The extra zeroed element ends the string even if the profile fills all of length without a
    // terminator.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    if (!profile.GetData(section, key, buffer.data(), &length, nullptr)) return L"";
    *found = true;
    return std::wstring(buffer.data());
}

}  // namespace

namespace lxskin {

// Describes half of a rounded outline, either the upper left or the lower right, with both lines
// stopping short of the far corners. For a 100 by 40 rectangle at 0,0 with radius 8 and inset 2,
// the upper half has its line points at (94, 0) and (0, 34) and a 16 by 16 arc box at the origin.
HalfPath HalfRoundedPath(const RectXYWH& r, int radius, int inset, bool upperLeft) {
    const int h = radius / 2;
    const int d = 2 * radius;
    HalfPath path{};
    path.upperLeft = upperLeft;
    if (upperLeft) {
        path.arcBox = RectXYWH{r.x, r.y, d, d};
        path.startAngle = 180.0f;
        path.lineFrom = POINT{r.x + r.width - h - inset, r.y};
        path.lineTo = POINT{r.x, r.y + r.height - h - inset};
    } else {
        path.lineFrom = POINT{r.x + h + inset, r.y + r.height};
        path.lineTo = POINT{r.x + r.width, r.y + h + inset};
        path.arcBox = RectXYWH{r.x + r.width - d, r.y + r.height - d, d, d};
        path.startAngle = 0.0f;
    }
    return path;
}

}  // namespace lxskin

CToolBarPanel::CToolBarPanel(IScriboraMenuItem* root, lxskin::IHostSite* host, CLineInfoPicker* picker,
                             lxskin::IToolBarPort* port)
    : m_pRoot(root), m_pHost(host), m_pPicker(picker), m_pPort(port) {
    std::copy(std::begin(kDefaultColors), std::end(kDefaultColors), m_colors);
    if (!m_pRoot) return;
    const int n = m_pRoot->GetItemCount();
    // The scan ends once both items are known; until then a later match replaces an earlier one.
    for (int i = 0; i < n && !(m_pPickerItem && m_pUndoRedoItem); ++i) {
        IScriboraMenuItem* child = m_pRoot->GetItem(i);
        if (!child) continue;
        const std::wstring id = child->GetName();
        if (lxskin::IsIndicatorId(id)) {
            if (lxskin::IsLineInfoPickerId(id.c_str())) m_pPickerItem = child;
        } else if (lxskin::IdContains(id, L"Sys.UndoRedo")) {
            m_pUndoRedoItem = child;
        }
    }
}

void CToolBarPanel::LoadConfig(CLxProfile& profile, const std::wstring& folder) {
    bool found = false;
    std::wstring value = ProfileValue(profile, L"LogoImage", L"Bottom_Company", &found);
    if (found) m_bottomLogoPath = folder + L"\\" + value;
    value = ProfileValue(profile, L"LogoImage", L"Title", &found);
    if (found) m_titleLogoPath = folder + L"\\" + value;
    // A key's place here is its index in m_colors, so the order must agree with ButtonColor,
    // ButtonOutlineColor and the other colour indices.
    static constexpr const wchar_t* kKeys[8] = {L"BodyColor",          L"OutlineColor",    L"ButtonColor",
                                                L"ButtonActive",       L"GripBodyColor",   L"PopupBodyColor",
                                                L"ButtonOutlineColor", L"VersionTextColor"};
    for (int i = 0; i < 8; ++i) {
        value = ProfileValue(profile, L"ToolBarConfig", kKeys[i], &found);
        if (!found) continue;
        const DWORD color = lxskin::WinWcstoul(value.c_str(), nullptr, 16);
        // Zero also stands for text without hex digits, so it keeps the colour already set. Opaque
        // black, FF000000, is not zero and is accepted.
        if (color == 0) continue;
        m_colors[i] = color;
        if (i == ButtonColor && m_pPicker) m_pPicker->SetButtonColor(color);
        // Outlines are switched on by the presence of a usable colour; there is no separate key
        // for them.
        if (i == ButtonOutlineColor) {
            m_bButtonOutlines = TRUE;
            if (m_pPicker) m_pPicker->SetOutlineColor(color);
        }
    }
}

// A file that does not load leaves the current colours and logo paths as they are.
void CToolBarPanel::LoadConfigFile(const std::wstring& folder, const std::wstring& path) {
    CLxProfile profile;
    if (!profile.LoadFile(path.c_str())) return;
    LoadConfig(profile, folder);
}

// Without a port the grip counts as being on the right.
bool CToolBarPanel::GripRight() const { return !m_pPort || m_pPort->IsGripRight(); }

BOOL CToolBarPanel::IsIndicatorItem(IScriboraMenuItem* item) const {
    return item && lxskin::IsIndicatorId(item->GetName()) ? TRUE : FALSE;
}

BOOL CToolBarPanel::IsLineInfoPickerId(const wchar_t* id) {
    return lxskin::IsLineInfoPickerId(id) ? TRUE : FALSE;
}

BOOL CToolBarPanel::IsPenTool(IScriboraMenuItem* item) const {
    return item && lxskin::IsPenToolId(item->GetName()) ? TRUE : FALSE;
}

// Works in panel coordinates: the body starts at 0 with the grip on the right and at 33 with it on
// the left. A first walk over the children finds the body's height, a second one places the open
// pop-up. It may also change m_ptPosition, so callers must read the position afterwards.
void CToolBarPanel::Layout() {
    const bool g = GripRight();
    const LONG e = m_nSeam;
    const SIZE before = m_szWindow;
    m_rcBody.left = g ? 0 : kGripWidth;
    m_rcBody.top = 0;
    m_rcBody.right = m_rcBody.left + kBodyWidth;
    m_rcBody.bottom = 0;

    // Collapsed, the grip alone sets the window's size; neither children nor pop-ups are visited.
    if (m_bCollapsed) {
        m_rcBody.right = 0;
        m_rcGrip = RECT{0, 0, e + kGripWidth, 135};
        const RECT u = RectUnion(m_rcBody, m_rcGrip);
        m_szWindow = SIZE{lxskin::RectWidth(u) + 65, lxskin::RectHeight(u) + 65};
        if (u.left < 0) m_ptPosition.x += u.left;
        if (u.top < 0) m_ptPosition.y += u.top;
        return;
    }

    const int n = m_pRoot ? m_pRoot->GetItemCount() : 0;
    {
        ColumnCursor cur(m_rcBody.left, m_rcBody.top);
        for (int i = 0; i < n; ++i) {
            IScriboraMenuItem* child = m_pRoot->GetItem(i);
            if (child && child == m_pPickerItem)
                cur.Picker();
            else if (!IsIndicatorItem(child))
                cur.Button();
        }
        // With three buttons and no picker the second row ends at 53 + 2 * 49 = 151, so the body's
        // bottom is 191.
        m_rcBody.bottom = cur.End() + kFootHeight;
    }

    m_rcPopupArea = RECT{0, 0, 0, 0};
    {
        const int selected = m_pRoot ? m_pRoot->GetSelectedItem() : -1;
        // This cursor must start and advance exactly as the first one did, or a pop-up would open
        // beside the wrong button.
        ColumnCursor cur(m_rcBody.left, m_rcBody.top);
        for (int i = 0; i < n; ++i) {
            IScriboraMenuItem* child = m_pRoot->GetItem(i);
            if (child && child == m_pPickerItem) {
                cur.Picker();
            } else if (!IsIndicatorItem(child)) {
                const POINT at = cur.Button();
                // With the grip on the left, x is the pop-up's right edge: LayoutPopup moves the
                // list left by its own width. Pen tools open no list here, even when they have
                // items.
                if (child && i == selected && child->HasItems() && !IsPenTool(child))
                    LayoutPopup(child, g ? at.x + 49 : at.x - 4, at.y);
            }
        }
    }

    if (g)
        m_rcGrip = RECT{m_rcBody.right - e, kHeadHeight, m_rcBody.right + kGripWidth, kHeadHeight + 165};
    else
        m_rcGrip = RECT{m_rcBody.left - kGripWidth, kHeadHeight,
                        m_rcBody.left - kGripWidth + 2 * e + kGripWidth, kHeadHeight + 165};

    RECT u = RectUnion(RectUnion(m_rcBody, m_rcGrip), m_rcPopupArea);
    if (m_pPicker && m_pPicker->IsPaletteOpen()) u = RectUnion(u, m_pPicker->GetPaletteRect());
    // The 65 holds the margin of 30 on both sides and 5 more. A right grip with three buttons and
    // nothing open spans 139 by 218, which gives a window of 204 by 283.
    m_szWindow = SIZE{lxskin::RectWidth(u) + 65, lxskin::RectHeight(u) + 65};

    // A list that reaches left of 0 pushes body and grip right by d, and the position goes left by
    // the change in shift, so the body stays still on screen. Going from no shift to 160 moves x
    // from 500 to 340, a later shift of 200 moves it to 300, and closing the list adds the 200
    // back. An unchanged window size leaves position and stored shift alone.
    if (u.left < 0) {
        const LONG d = -u.left;
        m_rcBody = RectOffset(m_rcBody, d, 0);
        m_rcGrip = RectOffset(m_rcGrip, d, 0);
        if (m_szWindow.cx != before.cx || m_szWindow.cy != before.cy) {
            const LONG p = m_nLeftShift;
            m_nLeftShift = d;
            m_ptPosition.x = m_ptPosition.x + p - d;
        }
    } else if (m_nLeftShift != 0) {
        m_ptPosition.x += m_nLeftShift;
        m_nLeftShift = 0;
    }
}

// Adds the list of one group to m_rcPopupArea and calls itself for a selected entry that is an
// open group too. The first item's size sets the width for the whole list.
void CToolBarPanel::LayoutPopup(IScriboraMenuItem* group, int x, int y) {
    if (!group) return;
    const int n = group->GetItemCount();
    if (n <= 0) return;
    IScriboraMenuItem* first = group->GetItem(0);
    SIZE size{0, 0};
    if (first) first->GetSize(&size);
    const bool g = GripRight();

    // A single leaf of a size other than 32 by 32 gets a box that fits it, with 12 added each way,
    // in place of a list of rows.
    if (n == 1 && first && !first->HasItems() && !(size.cx == 32 && size.cy == 32)) {
        RECT p{x, y, x + size.cx + 12, y + size.cy + 12};
        ClampPopupRect(&p);
        if (!g) p = RectOffset(p, -lxskin::RectWidth(p), 0);
        m_rcPopupArea = RectUnion(m_rcPopupArea, p);
        return;
    }

    const int selected = group->GetSelectedItem();
    IScriboraMenuItem* sel = selected >= 0 ? group->GetItem(selected) : nullptr;
    // The extra 130 is left out while a nested list is open. Three items of 32 by 32 give a list
    // 182 wide and 151 high, or 52 wide with a nested one beside it.
    const int t = (sel && sel->HasItems() && !IsPenTool(sel)) ? 0 : 130;
    RECT p{x, y, x + size.cx + 8 + t + 12, y + 49 * n + 4};
    ClampPopupRect(&p);
    if (!g) p = RectOffset(p, -lxskin::RectWidth(p), 0);
    m_rcPopupArea = RectUnion(m_rcPopupArea, p);

    if (sel && sel->HasItems() && !IsPenTool(sel)) {
        // Taken from the clamped rectangle, so the nested list follows its parent when that was
        // moved up or down.
        const LONG entryTop = p.top + 4 + 49 * selected;
        LayoutPopup(sel, g ? p.right : p.left, entryTop);
    }
}

// Moves a list up or down until it lies on the monitor, working in screen coordinates and
// converting back. The bottom edge is tested last, so it wins for a list taller than the monitor.
void CToolBarPanel::ClampPopupRect(RECT* r) {
    if (!r) return;
    RECT s = RectOffset(*r, m_ptPosition.x, m_ptPosition.y);
    if (s.top < m_rcMonitor.top) s = RectOffset(s, 0, m_rcMonitor.top - s.top);
    if (s.bottom > m_rcMonitor.bottom) s = RectOffset(s, 0, m_rcMonitor.bottom - s.bottom);
    *r = RectOffset(s, -m_ptPosition.x, -m_ptPosition.y);
    // Only vertically: a list left of panel x 0 (a nested one, grip on the left) is the left
    // shift's to place. Moving the position here, and narrowing the list, would put the layout's
    // room for it and the drawing's walk (which clamps again from the moved position) apart.
    if (r->top < 0) {
        // The list may not start above the panel, so the whole panel moves up instead. At y 1000
        // with a monitor bottom of 1080, a list from 53 to 400 is lifted to -267; the position
        // becomes 733, the list's top 0, and its bottom is at 1080 on screen.
        m_ptPosition.y += r->top;
        r->top = 0;
    }
}

void CToolBarPanel::UpdateBounds() {
    Layout();
    const RECT bounds{m_ptPosition.x, m_ptPosition.y, m_ptPosition.x + m_szWindow.cx,
                      m_ptPosition.y + m_szWindow.cy};
    // Equal bounds keep the bitmaps. MoveTo stores the new bounds beforehand, so a move without a
    // change of size does not allocate them again.
    if (lxskin::RectEquals(bounds, m_rcBounds)) return;
    m_rcBounds = bounds;
    // The three bitmaps are created and destroyed together, so testing one is enough.
    if (m_body.IsCreated()) {
        m_body.Destroy();
        m_composite.Destroy();
        m_press.Destroy();
    }
    m_body.Create(m_szWindow.cx, m_szWindow.cy, 32);
    m_composite.Create(m_szWindow.cx, m_szWindow.cy, 32);
    m_press.Create(100, 100, 32);
}

// Returns the first part that holds the point, and stores each part's rectangle on the way for
// GetPartRect. It also ends the faded state, so the grip is composed at full alpha next time.
int CToolBarPanel::HitTest(POINT screen) {
    m_bFaded = FALSE;
    const POINT origin = GetOrigin();
    const POINT hit{screen.x - origin.x, screen.y - origin.y};
    // A collapsed bar shows no picker: its cells of the last drawing lie under the grip's buttons.
    if (!m_bCollapsed && m_pPicker && m_pPicker->Contains(hit.x, hit.y)) return PANEL_PART_PICKER;
    // The logo, grip and glyph rectangles are in the drawing frame: test them with the point in
    // that frame, so that a left shift does not move them under the pointer.
    const POINT pt{screen.x - m_ptPosition.x, screen.y - m_ptPosition.y};
    // Collapsed, Layout leaves the body's right at 0, so this strip catches nothing.
    if (RectContains(RECT{m_rcBody.left, m_rcBody.top, m_rcBody.right, m_rcBody.top + 48}, pt.x, pt.y))
        return PANEL_PART_LOGO;
    m_rcGripPart = RECT{m_rcGrip.left + 5, m_rcGrip.top + 5, m_rcGrip.right - 5, m_rcGrip.top + 36};
    if (RectContains(m_rcGripPart, pt.x, pt.y)) return PANEL_PART_GRIP;
    const LONG gw = m_images.gripGlyphs.cx / 3;
    const LONG gh = m_images.gripGlyphs.cy;
    const LONG left = (kGripWidth - gw) / 2 + m_rcGrip.left;
    const LONG top = (41 - gh) / 2 + m_rcGrip.top;
    const RECT base{left, top, left + gw, top + gh};
    m_rcCollapse = RectInflate(RectOffset(base, 0, 41), 2, 2);
    if (RectContains(m_rcCollapse, pt.x, pt.y)) return PANEL_PART_COLLAPSE;
    m_rcLastPen = RectInflate(RectOffset(base, 0, 82), 2, 2);
    if (RectContains(m_rcLastPen, pt.x, pt.y)) return PANEL_PART_LAST_PEN;
    // The close button belongs to the expanded bar; GetGripGeometry leaves it out when collapsed
    // as well.
    if (m_bCollapsed) return PANEL_PART_NONE;
    m_rcClose = RectInflate(RectOffset(base, 0, 123), 2, 2);
    if (RectContains(m_rcClose, pt.x, pt.y)) return PANEL_PART_CLOSE;
    return PANEL_PART_NONE;
}

// Reports what HitTest stored. HitTest returns at the first match, so parts it did not reach keep
// their rectangles from an earlier call. The logo and unknown parts give an empty rectangle.
RECT* CToolBarPanel::GetPartRect(RECT* out, int part) const {
    if (!out) return out;
    switch (part) {
        case PANEL_PART_PICKER: *out = m_rcPicker; break;
        case PANEL_PART_GRIP: *out = m_rcGripPart; break;
        case PANEL_PART_CLOSE: *out = m_rcClose; break;
        case PANEL_PART_COLLAPSE: *out = m_rcCollapse; break;
        case PANEL_PART_LAST_PEN: *out = m_rcLastPen; break;
        default: *out = RECT{0, 0, 0, 0}; break;
    }
    return out;
}

// Marks the first child whose name fits the tool type. An unknown type or a missing child leaves
// m_nCurrentTool untouched, which is why Update sets it to -1 first.
void CToolBarPanel::SelectToolByType(WORD type) {
    const wchar_t* id = nullptr;
    switch (type) {
        case 100: id = L"Sys.DrawEraser"; break;
        case 200: id = L"Sys.DrawNormalPen"; break;
        case 300: id = L"Sys.DrawMarkerPen"; break;
        case 350: id = L"Sys.DrawWritingBrush"; break;
        case 400: id = L"Sys.DrawRegularPolygon"; break;
        default: return;
    }
    const int n = m_pRoot ? m_pRoot->GetItemCount() : 0;
    for (int i = 0; i < n; ++i) {
        IScriboraMenuItem* child = m_pRoot->GetItem(i);
        if (child && lxskin::IdContains(child->GetName(), id)) {
            m_nCurrentTool = i;
            return;
        }
    }
}

// Fades out while closing or sliding out and in while sliding in: at progress 40 that is 153 and
// 102. The clamp matters once progress passes 100, since 110 would give -25 and wrap to 231 as a
// byte.
BYTE CToolBarPanel::BodyAlpha() const {
    const int p = m_nProgress;
    switch (m_nAnimKind) {
        case PANEL_ANIM_CLOSE:
        case PANEL_ANIM_SLIDE_OUT: return static_cast<BYTE>(std::clamp(255 - p * 255 / 100, 0, 255));
        case PANEL_ANIM_SLIDE_IN: return static_cast<BYTE>(std::clamp(p * 255 / 100, 0, 255));
        default: return 255;
    }
}

BYTE CToolBarPanel::GripAlpha() const {
    switch (m_nAnimKind) {
        case PANEL_ANIM_NONE:
        case PANEL_ANIM_SLIDE_OUT:
        case PANEL_ANIM_SLIDE_IN: return m_bFaded ? 130 : 255;
        // At progress 100 this reaches 130, the alpha of a faded grip, so nothing jumps when the
        // animation ends.
        case PANEL_ANIM_FADE: return static_cast<BYTE>(std::clamp(255 - m_nProgress * 125 / 100, 0, 255));
        // While closing, the grip fades together with the body; the idle wait and the press ring
        // leave it at 255.
        default: return BodyAlpha();
    }
}

// The x at which ComposeLayers changes from one alpha to the other. With the grip on the left it
// is the body's current left edge, including any left shift.
int CToolBarPanel::SplitX() const { return GripRight() ? kBodyWidth : static_cast<int>(m_rcBody.left); }

// Gives the ring's square inside the 100 by 100 press bitmap, or FALSE when none is due. A press
// shows nothing before progress 50, then grows from side 40 to side 80. The pulse starts at 80,
// shrinks to 48 at progress 59, continues at 58 and is back at 80 at progress 100.
BOOL CToolBarPanel::PressRingSquare(RECT* square) const {
    const int p = m_nProgress;
    int s;
    if (m_nAnimKind == PANEL_ANIM_PRESS) {
        if (p < 50) return FALSE;
        s = 40 * p / 100 + 40;
    } else if (m_nAnimKind == PANEL_ANIM_PRESS_PULSE) {
        s = p <= 59 ? 27 * (100 - p) / 100 + 53 : 27 * p / 100 + 53;
    } else {
        return FALSE;
    }
    // The square (10, 10) of side 80 grown by s - 80 on every side: side 2s - 80.
    const LONG grow = s - 80;
    if (square) *square = RECT{10 - grow, 10 - grow, 90 + grow, 90 + grow};
    return TRUE;
}

void CToolBarPanel::Compose() {
    const BYTE a1 = BodyAlpha();
    const BYTE a2 = GripAlpha();
    // One pass per row gives what clearing the composite and copying body and grip with
    // FillAlphaBitmap (flag 1) give. Body and grip take their own alphas; the split follows the
    // seam on either grip side. Collapsed, the grip alone is at x 0.
    if (m_bCollapsed)
        lxskin::ComposeLayers(m_composite, m_body, kMargin, 0, a2, a2);
    else if (GripRight())
        lxskin::ComposeLayers(m_composite, m_body, kMargin, SplitX(), a1, a2);
    else
        lxskin::ComposeLayers(m_composite, m_body, kMargin, SplitX(), a2, a1);
    if (m_nAnimKind == PANEL_ANIM_PRESS || m_nAnimKind == PANEL_ANIM_PRESS_PULSE) {
        // Cleared for every frame; otherwise the larger rings of earlier steps would remain
        // visible around a smaller one.
        m_press.FillSolidRect(RECT{0, 0, 100, 100}, 0, 0);
        m_rcRing = RECT{m_ptPress.x - 50, m_ptPress.y - 50, m_ptPress.x + 50, m_ptPress.y + 50};
        RECT square;
        if (PressRingSquare(&square) && m_pPort) m_pPort->DrawPressRing(m_press, square);
        m_composite.DrawAlphaBitmap(RectOffset(m_rcRing, kMargin, kMargin), m_press, POINT{0, 0}, 255, TRUE);
    }
}

// Relayout measures and renders anew, redraw renders into the present bitmaps, and with neither
// the last rendered body is just composed again, which is enough for an animation step.
BOOL CToolBarPanel::Update(BOOL relayout, BOOL redraw) {
    if (relayout) UpdateBounds();
    const LONG w = m_szWindow.cx;
    const LONG h = m_szWindow.cy;
    if (relayout || redraw) {
        m_body.FillSolidRect(RECT{0, 0, w, h}, 0, 0);
        if (!m_bCollapsed) {
            // The current tool's button is marked only while a drawing layer is open.
            m_nCurrentTool = -1;
            if (m_pHost && m_pHost->IsEnabled(BoardContentsInterface::BOARD_QUERY_DRAWING_ACTIVE)) {
                const lxskin::ToolInfo* tool = m_pHost->GetToolInfo();
                if (tool) SelectToolByType(tool->type);
            }
        }
        if (m_pPort && m_body.IsCreated()) m_pPort->RenderBody(m_body);
    }
    // A suspended panel still pushes a frame, but a fully transparent one.
    if (m_bSuspended)
        m_composite.FillSolidRect(RECT{0, 0, w, h}, 0, 0);
    else
        Compose();

    // Pop-up clamps during drawing may have moved the position; the bounds hold the layout's.
    if (m_ptPosition.x != m_rcBounds.left || m_ptPosition.y != m_rcBounds.top)
        m_ptPosition = POINT{m_rcBounds.left, m_rcBounds.top};

    POINT topLeft{m_rcBounds.left - kMargin, m_rcBounds.top - kMargin};
    SIZE size{w, h};
    POINT source{0, 0};
    // What lies off the monitor is cut from the frame, and the source moves by the same amount so
    // the picture stays in place. A panel at x 0 on a monitor starting at 0 has its window at -30;
    // it is pushed at 0, 30 narrower, from source x 30.
    if (topLeft.x < m_rcMonitor.left) {
        const LONG d = m_rcMonitor.left - topLeft.x;
        topLeft.x += d;
        size.cx -= d;
        source.x += d;
    }
    if (topLeft.y < m_rcMonitor.top) {
        const LONG d = m_rcMonitor.top - topLeft.y;
        topLeft.y += d;
        size.cy -= d;
        source.y += d;
    }
    if (topLeft.x + size.cx > m_rcMonitor.right) size.cx = m_rcMonitor.right - topLeft.x;
    if (topLeft.y + size.cy > m_rcMonitor.bottom) size.cy = m_rcMonitor.bottom - topLeft.y;
    // A window wholly off the monitor would otherwise get a negative size.
    size.cx = std::max<LONG>(size.cx, 0);
    size.cy = std::max<LONG>(size.cy, 0);
    if (!m_bHasWindow || !m_pPort) return FALSE;
    return m_pPort->PushFrame(m_composite, topLeft, size, source);
}

// Replaces whatever animation was running. Without a port the start time is 0, which OnTick takes
// as stopped.
void CToolBarPanel::StartAnimation(unsigned kind, unsigned interval, int step) {
    m_nInterval = interval;
    m_nStep = step;
    m_nProgress = 0;
    m_dwStartTime = m_pPort ? m_pPort->Now() : 0;
    m_nAnimKind = kind;
}

void CToolBarPanel::OnTick(DWORD now) {
    if (m_dwStartTime == 0) return;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 32.
    if (static_cast<DWORD>(now - m_dwStartTime) <= m_nInterval) return;
    // The end is tested before the step, so the final progress stays visible for one interval.
    // OnAnimationEnd may start a follow-up, and the step below is then the first of that one.
    if (m_nProgress >= m_nEnd) {
        OnAnimationEnd();
        m_nProgress = 0;
    }
    m_nProgress += m_nStep;
    StepAnimation();
    m_dwStartTime = now;
}

// Shows the current progress. Slides move the window without a new layout or rendering, so the
// body keeps the look it had when the slide began.
void CToolBarPanel::StepAnimation() {
    const bool g = GripRight();
    const int p = m_nProgress;
    switch (m_nAnimKind) {
        case PANEL_ANIM_CLOSE:
        case PANEL_ANIM_FADE:
        case PANEL_ANIM_PRESS:
        case PANEL_ANIM_PRESS_PULSE: Update(FALSE, FALSE); break;
        case PANEL_ANIM_SLIDE_OUT: {
            // At progress 100 a right grip has its body exactly off the left edge, at -106. A left
            // grip starts at 139 from the right edge and ends at 33, leaving the grip's width
            // visible.
            const LONG x = g ? m_ptAnimStart.x - (m_ptAnimStart.x - m_rcMonitor.left + kBodyWidth) * p / 100
                             : m_ptAnimStart.x + p * kBodyWidth / 100;
            MoveTo(x, m_ptPosition.y, FALSE);
            break;
        }
        case PANEL_ANIM_SLIDE_IN: {
            const LONG x = g ? m_rcMonitor.left - (100 - p) * kBodyWidth / 100
                             : m_rcMonitor.right - p * kBodyWidth / 100 - kGripWidth;
            MoveTo(x, m_ptPosition.y, FALSE);
            break;
        }
        default: break;
    }
}

void CToolBarPanel::OnAnimationEnd() {
    const unsigned k = m_nAnimKind;
    if (k == 0) return;
    // Cleared before the switch, so that the updates below compose with resting alphas and a
    // follow-up animation can set its own kind.
    m_nAnimKind = 0;
    const bool g = GripRight();
    switch (k) {
        case PANEL_ANIM_CLOSE:
            if (m_pPort && m_pPort->IsTrayMode())
                m_pPort->HideWindow();
            else if (m_pHost)
                m_pHost->Execute(BoardContentsInterface::HOST_CMD_QUIT, 0, nullptr);
            break;
        case PANEL_ANIM_SLIDE_OUT:
            m_bCollapsed = TRUE;
            m_ptPosition.x = g ? m_rcMonitor.left - 1 : m_rcMonitor.right - 32;
            // The collapsed layout puts the grip at y 0, so its old top is added to keep it at the
            // same height on screen. This has to precede Update, which overwrites m_rcGrip.
            m_ptPosition.y += m_rcGrip.top;
            Update(TRUE, TRUE);
            StartAnimation(PANEL_ANIM_IDLE_WAIT, 500, 10);
            break;
        case PANEL_ANIM_SLIDE_IN:
            m_bCollapsed = FALSE;
            ClampPosition(&m_ptPosition);
            Update(TRUE, TRUE);
            break;
        case PANEL_ANIM_IDLE_WAIT:
            // Set ahead of the fade so that the grip remains at 130 after the fade's kind is
            // cleared.
            m_bFaded = TRUE;
            StartAnimation(PANEL_ANIM_FADE, 20, 5);
            break;
        case PANEL_ANIM_FADE: Update(FALSE, TRUE); break;
        case PANEL_ANIM_PRESS:
        // The pulse starts itself again and goes on until another animation replaces it or it is
        // stopped.
        case PANEL_ANIM_PRESS_PULSE: StartAnimation(PANEL_ANIM_PRESS_PULSE, 30, 7); break;
        default: break;
    }
}

// The point is in panel coordinates: Compose adds the margin when it centres the ring on it.
void CToolBarPanel::StartPressFeedback(int x, int y) {
    m_ptPress = POINT{x, y};
    StartAnimation(PANEL_ANIM_PRESS, 25, 10);
}

void CToolBarPanel::StartIdleFade() {
    if (m_bCollapsed) StartAnimation(PANEL_ANIM_IDLE_WAIT, 500, 10);
}

void CToolBarPanel::ToggleCollapse() {
    const bool g = GripRight();
    if (m_bCollapsed) {
        const LONG x = g ? m_rcMonitor.left - kBodyWidth : m_rcMonitor.right - kGripWidth;
        // Undoes the shift made on collapsing, which was the grip's top of 53.
        const LONG y = m_ptPosition.y - kHeadHeight;
        m_ptAnimStart = POINT{x, y};
        // Must come before MoveTo, which would otherwise lay out the collapsed bar and stop the
        // animation. The slide starts last, from the hidden place that MoveTo set.
        m_bCollapsed = FALSE;
        MoveTo(x, y, TRUE);
        StartAnimation(PANEL_ANIM_SLIDE_IN, 10, 10);
    } else {
        // 139 is the body's 106 and the grip's 33, so the slide starts with the bar flush to the
        // edge, wherever it stood before.
        const LONG x = g ? m_rcMonitor.left : m_rcMonitor.right - 139;
        m_ptAnimStart = POINT{x, m_ptPosition.y};
        StartAnimation(PANEL_ANIM_SLIDE_OUT, 10, 10);
    }
}

// Without animation this reaches the state that the end of the slide sets. On a bar already
// collapsed the grip's top is 0, so its height does not change.
void CToolBarPanel::Collapse(BOOL animate) {
    const bool g = GripRight();
    if (animate) {
        const LONG x = g ? m_rcMonitor.left : m_rcMonitor.right - 139;
        m_ptAnimStart = POINT{x, m_ptPosition.y};
        StartAnimation(PANEL_ANIM_SLIDE_OUT, 10, 10);
        return;
    }
    m_bCollapsed = TRUE;
    m_ptPosition.x = g ? m_rcMonitor.left - 1 : m_rcMonitor.right - 32;
    m_ptPosition.y += m_rcGrip.top;
    Update(TRUE, TRUE);
    StartAnimation(PANEL_ANIM_IDLE_WAIT, 500, 10);
}

// Returns the collapsed state: TRUE means that nothing was flipped. The old side is read before
// the port changes it.
BOOL CToolBarPanel::FlipSide() {
    if (m_bCollapsed) return m_bCollapsed;
    const bool g = GripRight();
    if (m_pPort) m_pPort->SetGripRight(g ? FALSE : TRUE);
    // The body starts 33 further right when the grip is on its left, so the position moves the
    // other way and the body stays put, unless clamping moves it.
    POINT p{g ? m_ptPosition.x - kGripWidth : m_ptPosition.x + kGripWidth, m_ptPosition.y};
    ClampPosition(&p);
    MoveTo(p.x, p.y, TRUE);
    return m_bCollapsed;
}

BOOL CToolBarPanel::MoveTo(int x, int y, BOOL relayout) {
    m_bFaded = FALSE;
    if (m_bCollapsed) StopAnimation();
    m_ptPosition = POINT{x, y};
    // Update pushes the frame to m_rcBounds and resets the position from it, so a move that
    // changed the position alone would be undone.
    m_rcBounds = RECT{x, y, x + m_szWindow.cx, y + m_szWindow.cy};
    return Update(relayout, FALSE);
}

// Right and bottom are tested last and win when the content is larger than the monitor. They allow
// 4 pixels over the edge: a content width of 139 on a monitor ending at 1920 stops at x 1785.
void CToolBarPanel::ClampPosition(POINT* p) const {
    if (!p) return;
    const SIZE c = GetContentSize();
    if (p->x < m_rcMonitor.left) p->x = m_rcMonitor.left;
    if (p->y < m_rcMonitor.top) p->y = m_rcMonitor.top;
    if (p->x + c.cx > m_rcMonitor.right + 4) p->x = m_rcMonitor.right + 4 - c.cx;
    if (p->y + c.cy > m_rcMonitor.bottom + 4) p->y = m_rcMonitor.bottom + 4 - c.cy;
    // A collapsed bar stays docked to its edge, so only its y can be chosen.
    if (m_bCollapsed) p->x = GripRight() ? m_rcMonitor.left - 1 : m_rcMonitor.right - 32;
}
