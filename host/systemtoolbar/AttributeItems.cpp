/*
 * Turns clicks on toolbar buttons and their drop-down panels into changes on the board. A picker
 * panel loads its picture once, maps a click on it to a colour, width or opacity, and hands the
 * board a fresh line description built from the current one. The command buttons send a command id
 * to the board or call the host. Tool, line and command state is not kept here but asked of the
 * board through the host whenever it is needed, so a missing host or board leaves a click without
 * effect and the queries with a neutral answer.
 */
#include "AttributeItems.h"

#include <climits>

#include "HostService.h"
#include "ItemBitmaps.h"
#include "ToolPresets.h"

namespace SystemToolbar {

namespace {

// RGB colours leave the top byte of a COLORREF zero, so no picture colour can equal this value.
constexpr COLORREF kNoKey = 0xFFFFFFFF;

// A null or unloaded picture counts as 0 by 0, so a panel whose resource failed to load gets an
// empty rectangle instead of reading a bitmap that does not exist.
SIZE BitmapSize(const CLxBitmap* b) {
    if (!b || !b->IsCreated()) return SIZE{0, 0};
    return SIZE{b->GetWidth(), b->GetHeight()};
}

void DrawWholePanel(CLxBitmap* target, RECT dst, CLxBitmap* panel) {
    if (!target || !panel || !panel->IsCreated()) return;
    target->DrawDC(dst, panel->GetDC(), RECT{0, 0, panel->GetWidth(), panel->GetHeight()}, kNoKey, 255, TRUE);
}

// Loads the bitmap anew on each call and keeps nothing; if loading fails the target stays as it
// was.
void DrawIconOf(CLxBitmap* target, int id) {
    if (!target) return;
    CLxBitmap icon;
    if (!LoadResourceBitmap(icon, id)) return;
    target->DrawAlphaBitmap(RECT{0, 0, 32, 32}, icon, POINT{0, 0}, 255, TRUE);
    icon.Destroy();
}

}  // namespace

// ---- shared picker operations --------------------------------------------------------------

BOOL LoadColorPalette(CLxBitmap* panel) { return panel && LoadResourceBitmap(*panel, kBmpColorPalette); }
BOOL LoadWidthPanel(CLxBitmap* panel) { return panel && LoadResourceBitmap(*panel, kBmpWidthPanel); }
BOOL LoadOpacityPanel(CLxBitmap* panel) { return panel && LoadResourceBitmap(*panel, kBmpOpacityPanel); }
SIZE GetColorPaletteSize(CLxBitmap* panel) { return BitmapSize(panel); }
SIZE GetWidthPanelSize(CLxBitmap* panel) { return BitmapSize(panel); }
SIZE GetOpacityPanelSize(BOOL marker, CLxBitmap* panel) {
    return OpacityPanelSize(marker, BitmapSize(panel));
}
void DrawColorPalette(CLxBitmap* target, RECT dst, CLxBitmap* panel) { DrawWholePanel(target, dst, panel); }
void DrawWidthPanel(CLxBitmap* target, RECT dst, CLxBitmap* panel) { DrawWholePanel(target, dst, panel); }

// Returns index unchanged on every path, even when there is nothing to draw.
int DrawOpacityPanel(CLxBitmap* target, RECT dst, int index, BOOL marker, CLxBitmap* panel) {
    if (!target || !panel || !panel->IsCreated()) return index;
    RECT src{0, 0, panel->GetWidth(), panel->GetHeight()};
    if (marker) {
        // The marker's layout skips the picture's first row and shows the next four. The row
        // height comes from the destination, so this expects dst to have the size
        // GetOpacityPanelSize gives: at a height of 120, a quarter is 30 and the source runs from
        // 30 to 150.
        const LONG quarter = (dst.bottom - dst.top) / 4;
        src.top = quarter;
        src.bottom = quarter * 5;
    }
    target->DrawDC(dst, panel->GetDC(), src, kNoKey, 255, TRUE);
    if (index >= 0) {
        const RECT focus = OpacityFocusRect(dst, index);
        ::DrawFocusRect(target->GetDC(), &focus);
    }
    return index;
}

void DrawColorIcon(CLxBitmap* target) { DrawIconOf(target, kBmpPenColor); }
void DrawWidthIcon(CLxBitmap* target) { DrawIconOf(target, kBmpPenWidth); }
void DrawOpacityIcon(CLxBitmap* target) { DrawIconOf(target, kBmpPenOpacity); }

// ---- the family's common part --------------------------------------------------------------

CAttributeItem::CAttributeItem(BoardContentsInterface::IProfile* view, IItemHost* host, int iconBitmap)
    : m_host(host), m_description(GetEntryString(view, L"description", -1)) {
    // From here the item owns the view. Derived constructors may still read it after this one
    // returns, since it is deleted only in the destructor.
    m_pProfile = view;
    LoadResourceBitmap(m_icons, iconBitmap);
}

// A picker button's panel shares this view, but it is a member of the derived class and so is
// already destroyed when the view is deleted here.
CAttributeItem::~CAttributeItem() {
    delete m_pProfile;
    m_pProfile = nullptr;
    m_icons.Destroy();
}

std::wstring CAttributeItem::GetName() { return GetEntryString(m_pProfile, nullptr, -1); }

// Reports the fixed button cell and answers FALSE, unlike the drop-down panels, which report their
// picture's size and answer TRUE.
BOOL CAttributeItem::GetSize(SIZE* size) {
    if (size) *size = SIZE{32, 32};
    return FALSE;
}

// Highlight and pressed state are ignored; only IconCell picks the picture. For most items that
// asks IsEnabled, so drawing can query the board.
void CAttributeItem::Draw(CLxBitmap* target, int x, int y, BOOL, BOOL) {
    DrawStripCell(target, x, y, m_icons, IconCell());
}

// Sends the same command id as a click does, but with a place for the answer, where the Action
// methods pass null. The answer starts at 0, so no board, or a board that writes nothing, reads as
// "not available".
int CAttributeItem::QueryCommand(int command) {
    bci::IBoardMain* main = Board();
    if (!main) return 0;
    int answer = 0;
    main->Execute(command, 0, &answer);
    return answer;
}

CPickerPanel::CPickerPanel(BoardContentsInterface::IProfile* view, IItemHost* host) : m_host(host) {
    m_pProfile = view;
}

// Leaves the view alone: the button that holds this panel deletes it, and deleting it here too
// would free it twice.
CPickerPanel::~CPickerPanel() { m_panel.Destroy(); }

// A non-null result also means that Board() was non-null, which is why the colour and opacity
// pickers call Board()->SetLineInfo without a check of their own.
const bci::LineInfo* CPickerPanel::ChangeableLine() {
    bci::IBoardMain* main = Board();
    const bci::LineInfo* line = main ? main->GetLineInfo() : nullptr;
    return line && line->type == 0 ? line : nullptr;
}

// ---- colour --------------------------------------------------------------------------------

CMenuItemSysPenColor::CMenuItemSysPenColor(BoardContentsInterface::IProfile* view, IItemHost* host)
    : CPickerItem(view, host, kBmpPenColor) {}

CPenColorPanel::CPenColorPanel(BoardContentsInterface::IProfile* view, IItemHost* host)
    : CPickerPanel(view, host) {
    LoadColorPalette(&m_panel);
}

BOOL CPenColorPanel::GetSize(SIZE* size) {
    if (size) *size = GetColorPaletteSize(&m_panel);
    return TRUE;
}

void CPenColorPanel::Draw(CLxBitmap* target, int x, int y, BOOL, BOOL) {
    const SIZE s = GetColorPaletteSize(&m_panel);
    DrawColorPalette(target, RECT{x, y, x + s.cx, y + s.cy}, &m_panel);
}

// FALSE only when the palette picture is not loaded, as the hit test needs it. A click that finds
// no changeable line still answers TRUE.
BOOL CPenColorPanel::Action(int x, int y) {
    if (!m_panel.IsCreated()) return FALSE;
    const COLORREF rgb = HitTestColorPalette(x, y, &m_panel);
    const bci::LineInfo* line = ChangeableLine();
    if (!line) return TRUE;
    // The old colour goes in with the picked one because a line colour carries opacity in its top
    // byte, which a palette colour lacks.
    const bci::LineInfo changed(line->width, ColorWithPaletteRgb(line->color, rgb), 0);
    Board()->SetLineInfo(&changed);
    return TRUE;
}

// ---- width ---------------------------------------------------------------------------------

CMenuItemSysPenWidth::CMenuItemSysPenWidth(BoardContentsInterface::IProfile* view, IItemHost* host)
    : CPickerItem(view, host, kBmpPenWidth) {}

CPenWidthPanel::CPenWidthPanel(BoardContentsInterface::IProfile* view, IItemHost* host)
    : CPickerPanel(view, host) {
    LoadWidthPanel(&m_panel);
}

BOOL CPenWidthPanel::GetSize(SIZE* size) {
    if (size) *size = GetWidthPanelSize(&m_panel);
    return TRUE;
}

void CPenWidthPanel::Draw(CLxBitmap* target, int x, int y, BOOL, BOOL) {
    const SIZE s = GetWidthPanelSize(&m_panel);
    DrawWidthPanel(target, RECT{x, y, x + s.cx, y + s.cy}, &m_panel);
}

// Applies the width in two independent places: to the line if it is changeable, and to the tool if
// it is a writing brush. A line of another type therefore does not stop the brush from being
// updated.
BOOL CPenWidthPanel::Action(int x, int y) {
    const WORD width = HitTestWidthPanel(x, y);
    bci::IBoardMain* main = Board();
    if (!main) return TRUE;
    if (const bci::LineInfo* line = ChangeableLine()) {
        const bci::LineInfo changed(width, line->color, line->reserved);
        main->SetLineInfo(&changed);
    }
    const bci::ToolInfo* tool = main->GetToolInfo();
    // The size check comes before the cast so that a shorter tool record is never read as a brush.
    if (tool && tool->type == bci::TOOL_TYPE_WRITING_BRUSH &&
        tool->size >= sizeof(bci::WritingBrushToolInfo)) {
        const auto* current = static_cast<const bci::WritingBrushToolInfo*>(tool);
        // The brush shape is rebuilt from the initial preset, not from the current brush; only the
        // end delay and feather carry over. The width must be stored before SetBrushWidthParams,
        // because the preset is its only way into the parameters.
        BrushPreset preset = InitBrushPreset();
        preset.width = width;
        SetBrushWidthParams(preset);
        const bci::WritingBrushToolInfo brush(preset.param1, preset.param2, preset.param3, preset.step,
                                              current->endDelay, current->feather);
        main->SetToolInfo(&brush);
    }
    return TRUE;
}

// ---- opacity -------------------------------------------------------------------------------

CMenuItemSysPenOpacity::CMenuItemSysPenOpacity(BoardContentsInterface::IProfile* view, IItemHost* host)
    : CPickerItem(view, host, kBmpPenOpacity) {}

CPenOpacityPanel::CPenOpacityPanel(BoardContentsInterface::IProfile* view, IItemHost* host)
    : CPickerPanel(view, host) {
    LoadOpacityPanel(&m_panel);
}

// Asked anew for size, drawing and clicks, so that all three agree on the row layout while the
// tool stays the same. No board or tool means the ordinary layout.
BOOL CPenOpacityPanel::MarkerCurrent() {
    bci::IBoardMain* main = Board();
    const bci::ToolInfo* tool = main ? main->GetToolInfo() : nullptr;
    return tool && ScriboraHost::IsMarkerPenType(tool->type) ? TRUE : FALSE;
}

BOOL CPenOpacityPanel::GetSize(SIZE* size) {
    if (size) *size = GetOpacityPanelSize(MarkerCurrent(), &m_panel);
    return TRUE;
}

void CPenOpacityPanel::Draw(CLxBitmap* target, int x, int y, BOOL, BOOL) {
    const BOOL marker = MarkerCurrent();
    const bci::LineInfo* line = ChangeableLine();
    // Opacity is the top byte of the colour: 0x80FF0000 gives 0x80, or 128. Without a changeable
    // line the index is -1 and no row gets a focus rectangle.
    const int index = line ? OpacityToIndex(static_cast<BYTE>(line->color >> 24), marker) : -1;
    const SIZE s = GetOpacityPanelSize(marker, &m_panel);
    DrawOpacityPanel(target, RECT{x, y, x + s.cx, y + s.cy}, index, marker, &m_panel);
}

BOOL CPenOpacityPanel::Action(int x, int y) {
    const BOOL marker = MarkerCurrent();
    BYTE opacity = 0;
    // Must use the same marker flag as the drawing, or a click would be matched against the wrong
    // rows. A point that yields no opacity leaves the line as it is.
    const bool given = OpacityForPanelHit(x, y, marker, &opacity);
    const bci::LineInfo* line = ChangeableLine();
    if (!given || !line) return TRUE;
    const bci::LineInfo changed(line->width, ColorWithOpacity(line->color, opacity), line->reserved);
    Board()->SetLineInfo(&changed);
    return TRUE;
}

// ---- print ---------------------------------------------------------------------------------

CMenuItemSysPrint::CMenuItemSysPrint(BoardContentsInterface::IProfile* view, IItemHost* host)
    : CAttributeItem(view, host, kBmpPrint) {}

BOOL CMenuItemSysPrint::Action(int, int) {
    if (bci::IBoardMain* main = Board()) main->Execute(bci::HOST_CMD_PRINT, 0, nullptr);
    return TRUE;
}

BOOL CMenuItemSysPrint::IsEnabled() { return QueryCommand(bci::HOST_CMD_PRINT) != 0; }

// ---- select --------------------------------------------------------------------------------

CMenuItemSysSelect::CMenuItemSysSelect(BoardContentsInterface::IProfile* view, IItemHost* host)
    : CAttributeItem(view, host, kBmpSelect) {}

BOOL CMenuItemSysSelect::Action(int, int) {
    if (m_host) m_host->OnSelect();
    return TRUE;
}

// The select tool alone is not enough: the button shows as active only while the host also reports
// drawing as active.
BOOL CMenuItemSysSelect::IsActived() {
    if (!m_host || !m_host->IsDrawingActive()) return FALSE;
    bci::IBoardMain* main = Board();
    const bci::ToolInfo* tool = main ? main->GetToolInfo() : nullptr;
    return tool && ScriboraHost::IsSelectType(tool->type) ? TRUE : FALSE;
}

// Replaces the usual two-cell choice, since this icon also depends on whether the shade is on and
// whether drawing is on a window.
int CMenuItemSysSelect::IconCell() {
    return SelectCell(IsEnabled() != FALSE, m_host && m_host->IsShaderOn(),
                      m_host && m_host->IsDrawOnWindow());
}

// ---- shade ---------------------------------------------------------------------------------

CMenuItemSysShader::CMenuItemSysShader(BoardContentsInterface::IProfile* view, IItemHost* host)
    : CAttributeItem(view, host, kBmpShader),
      m_shade(
          ParseShadeParameters(GetEntryString(view, L"icon", -1), GetEntryString(view, L"parameters", -1))) {}

// The host identifies the shade's owner by address. The cast to the interface comes first because
// a base's address can differ from the object's own, and the comparison needs the same one the
// host holds.
BOOL CMenuItemSysShader::IsActived() {
    return m_host &&
           m_host->GetShaderOwner() == reinterpret_cast<INT_PTR>(static_cast<IScriboraMenuItem*>(this));
}

// Toggles this item's own shade. If another item owns the shade, this one is not active, so the
// click asks the host to start with this item's colour instead of stopping the other's.
BOOL CMenuItemSysShader::Action(int, int) {
    if (!m_host) return FALSE;
    if (!IsActived()) return m_host->StartShader(m_shade.color, m_shade.alpha, this);
    m_host->StopShader();
    return TRUE;
}

// ---- undo and redo -------------------------------------------------------------------------

CMenuItemSysUndoRedo::CMenuItemSysUndoRedo(BoardContentsInterface::IProfile* view, IItemHost* host)
    : CAttributeItem(view, host, UndoRedoBitmap(ParseUndoRedoMode(GetEntryString(view, L"parameters", -1)))),
      m_mode(ParseUndoRedoMode(GetEntryString(view, L"parameters", -1))) {}

// The click position goes along so that a combined button can tell its parts apart; a point that
// maps to no command is still answered TRUE.
BOOL CMenuItemSysUndoRedo::Action(int x, int y) {
    const int command = UndoRedoCommand(m_mode, x, y);
    if (command != kNoCommand) {
        if (bci::IBoardMain* main = Board()) main->Execute(command, 0, nullptr);
    }
    return TRUE;
}

// A combined button is usable if either command is: undo 0 and redo 1 gives TRUE.
BOOL CMenuItemSysUndoRedo::IsEnabled() {
    if (m_mode == kUndoOnly) return QueryCommand(bci::HOST_CMD_UNDO) != 0;
    if (m_mode == kRedoOnly) return QueryCommand(bci::HOST_CMD_REDO) != 0;
    return QueryCommand(bci::HOST_CMD_UNDO) != 0 || QueryCommand(bci::HOST_CMD_REDO) != 0;
}

// The combined icon needs both answers separately, since IsEnabled cannot tell which of the two is
// available.
int CMenuItemSysUndoRedo::IconCell() {
    if (m_mode != kUndoRedoBoth) return IsEnabled() ? 0 : 1;
    return UndoRedoCell(m_mode, QueryCommand(bci::HOST_CMD_UNDO) != 0, QueryCommand(bci::HOST_CMD_REDO) != 0);
}

}  // namespace SystemToolbar
