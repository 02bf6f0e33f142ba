// The geometry of the grip, the last-pen button and the body's logos as drawing places them.

#include <lxskin/ToolBarPanel.h>

using lxskin::RectXYWH;

// Stacks the buttons on the grip that Layout placed, 41 apart: move at 0, collapse at 41, last pen
// at 82, close at 123. HitTest repeats these offsets, so both must change together.
lxskin::GripGeometry CToolBarPanel::GetGripGeometry() const {
    lxskin::GripGeometry g;
    const bool right = GripRight();
    const LONG gl = m_rcGrip.left, gt = m_rcGrip.top, gw = m_rcGrip.right - m_rcGrip.left;
    g.roundRight = right;
    g.head = RectXYWH{gl, gt, gw, 41};
    g.lower = RectXYWH{gl, gt + 39, gw, m_bCollapsed ? 96 : 126};
    g.frame = SIZE{m_images.gripGlyphs.cx / 6, m_images.gripGlyphs.cy};
    const LONG k = right ? 0 : 3;
    g.move = RectXYWH{(33 - g.frame.cx) / 2 + gl + k, (41 - g.frame.cy) / 2 + gt, g.frame.cx, g.frame.cy};
    g.collapse = g.move;
    g.collapse.y += 41;
    g.lastPen = RectXYWH{g.move.x - 1, g.move.y + 82 - 1, g.frame.cx + 2, g.frame.cy + 2};
    g.hasClose = !m_bCollapsed;
    g.close = g.move;
    g.close.y += 123;
    // The pressed glyphs are frames 0 to 2 of the strip's six, the idle ones sit three further on.
    // A press on the logo also shows the move glyph as pressed.
    g.moveFrame = m_nPressedPart == PANEL_PART_LOGO || m_nPressedPart == PANEL_PART_GRIP ? 0 : 3;
    g.collapseFrame = m_nPressedPart == PANEL_PART_COLLAPSE ? 1 : 4;
    // The glyph turns round with the grip's side and again with collapsing: a right grip gives
    // false when expanded and true when collapsed.
    g.collapseMirrored = m_bCollapsed ? right : !right;
    g.closeFrame = m_nPressedPart == PANEL_PART_CLOSE ? 2 : 5;
    return g;
}

lxskin::LastPenLook CToolBarPanel::GetLastPenLook() {
    lxskin::LastPenLook look;
    const bool drawing = m_pHost && m_pHost->IsEnabled(BoardContentsInterface::BOARD_QUERY_DRAWING_ACTIVE);
    if (m_nPressedPart == PANEL_PART_LAST_PEN)
        look.fill = 0xFF3E95D3;  // RGB(62, 149, 211)
    else if (drawing)
        look.fill = 0xFFFFB4B4;  // RGB(255, 180, 180)
    const RectXYWH button = GetGripGeometry().lastPen;
    // GetGripGeometry grew the glyph's frame by 1 a side and this takes off 2, so a frame 24 wide
    // has a button of 26 and an inner box of 22.
    const RectXYWH r{button.x + 2, button.y + 2, button.width - 4, button.height - 4};
    const lxskin::ToolInfo* tool = nullptr;
    const lxskin::LineInfo* line = nullptr;
    if (m_pHost) m_pHost->GetLastPenInfo(&tool, &line);
    // Without a tool of type 200 to 399 the look carries its fill alone.
    if (!tool || tool->type < 200 || tool->type > 399) return look;
    look.hasSwatch = true;
    look.swatch = RectXYWH{r.x, r.y + r.height - 10, 10, 10};
    // The colour's top byte is replaced by full opacity; without line info the swatch is black.
    look.swatchColor = 0xFF000000u | (line ? line->color & 0xFFFFFF : 0);
    look.icon = tool->type <= 299   ? lxskin::LastPenLook::Icon::NormalPen
                : tool->type <= 349 ? lxskin::LastPenLook::Icon::Marker
                                    : lxskin::LastPenLook::Icon::WritingBrush;
    look.iconRect = RectXYWH{r.x + r.width - 18, r.y, 18, 18};
    return look;
}

lxskin::BodyDecor CToolBarPanel::GetBodyDecor() const {
    lxskin::BodyDecor d;
    // Signed halves: a wider or taller image overhangs both sides equally.
    const SIZE t = m_images.titleLogo, b = m_images.bottomLogo;
    d.titleLogo = POINT{m_rcBody.left + (106 - t.cx) / 2, m_rcBody.top + (53 - t.cy) / 2};
    d.bottomLogo = POINT{m_rcBody.left + (106 - b.cx) / 2, m_rcBody.bottom - 40 + b.cy / 2};
    d.versionText = lxskin::RectFXYWH{static_cast<float>(m_rcBody.left + 6),
                                      static_cast<float>(m_rcBody.bottom - 40), 94.0f, 8.0f};
    return d;
}
