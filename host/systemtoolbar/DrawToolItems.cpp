/*
 * Turns a press on a drawing tool's button or drop-down into tool, line and surface records for
 * the host's IBoardMain, and paints both items. A press on the button is forwarded to its
 * drop-down as a preset index, while a press on the drop-down is hit-tested first, so both routes
 * meet in ApplyPreset. The preset remembered for the button and the preset shown framed are
 * separate: the first is what was last applied here, the second is found by comparing the host's
 * current records with the presets.
 */
#include "DrawToolItems.h"

#include <climits>

#include "HostService.h"
#include "ItemBitmaps.h"
#include "LxBoard/LangManager.h"
#include "PresetDrawing.h"
#include "SettingPanels.h"
#include "SystoolLayerWnd.h"

namespace SystemToolbar {

namespace {

int IconBitmap(PresetTool tool) noexcept {
    switch (tool) {
        case PresetTool::kEraser: return kBmpEraser;
        case PresetTool::kNormalPen: return kBmpNormalPen;
        case PresetTool::kMarkerPen: return kBmpMarkerPen;
        case PresetTool::kWritingBrush: return kBmpWritingBrush;
        case PresetTool::kRegularPolygon: return kBmpRegularPolygon;
    }
    // Reached only for a value without a case above; 0 is none of the ToolBitmap numbers.
    return 0;
}

// Compares by family rather than by one exact type, so the button also counts as active for a
// related type that the host set by another route.
bool InToolRange(PresetTool tool, int type) noexcept {
    switch (tool) {
        case PresetTool::kEraser: return ScriboraHost::IsEraserType(type);
        case PresetTool::kNormalPen: return ScriboraHost::IsNormalPenType(type);
        case PresetTool::kMarkerPen: return ScriboraHost::IsMarkerPenType(type);
        case PresetTool::kWritingBrush: return ScriboraHost::IsWritingBrushType(type);
        case PresetTool::kRegularPolygon: return ScriboraHost::IsRegularPolygonType(type);
    }
    return false;
}

}  // namespace

// ---- drop-down -----------------------------------------------------------------------------

CPresetDropDown::CPresetDropDown(BoardContentsInterface::IProfile* view, IItemHost* host, PresetTool tool)
    : m_tool(tool), m_host(host), m_selection(tool == PresetTool::kRegularPolygon ? -1 : 0) {
    // The polygon's starting selection of -1 leaves its button without effect until a preset is
    // picked, because CDrawToolItem::Action forwards only values from 0 up. The other tools start
    // on their first preset.
    m_pProfile = view;
    LoadResourceBitmap(m_icons, IconBitmap(tool));
    LoadResourceBitmap(m_frame, kBmpPresetFrame);
    if (tool == PresetTool::kEraser) LoadResourceBitmap(m_backgrounds, kBmpEraserBackgrounds);
}

CPresetDropDown::~CPresetDropDown() {
    m_icons.Destroy();
    m_frame.Destroy();
    m_backgrounds.Destroy();
}

std::wstring CPresetDropDown::GetName() { return GetEntryString(m_pProfile, nullptr, -1) + L".Sub"; }

BOOL CPresetDropDown::GetSize(SIZE* size) {
    if (size) *size = PresetDropDownSize(m_tool);
    return TRUE;
}

// Takes two kinds of input: a point inside the drop-down, or INT_MAX as x with a preset index in
// y. With four presets, (INT_MAX, 3) applies the last one and (INT_MAX, 4) is refused, whereas a
// point whose hit test gives 4 opens the settings panel.
BOOL CPresetDropDown::Action(int x, int y) {
    const int n = PresetCount(m_tool);
    int entry;
    if (x == INT_MAX) {
        if (y < 0 || y >= n) return FALSE;  // an index never opens the settings panel
        entry = y;
    } else {
        entry = HitTestPresets(m_tool, x, y);
    }
    // A negative hit means the point is on neither a preset nor the setting row.
    if (entry < 0) return FALSE;
    if (entry >= n) return OpenSettingPanel();
    return ApplyPreset(entry);
}

// The entry indexes the preset arrays unchecked, so callers must pass 0 to PresetCount - 1, as
// Action does. With no board interface the records are simply not sent, yet the selection still
// moves.
BOOL CPresetDropDown::ApplyPreset(int entry) {
    bci::IBoardMain* main = m_host ? m_host->GetBoardMain() : nullptr;
    switch (m_tool) {
        case PresetTool::kEraser: {
            EraserPresets presets;
            LoadEraserPresets(m_pProfile, presets);
            // Erasing everything is a single command and not a tool to return to, so this leaves
            // before m_selection changes and the button keeps the eraser applied before.
            if (presets[entry].IsEraseAll()) return EraseAll();
            const bci::EraserToolInfo tool = EraserTool(presets[entry]);
            if (main) main->SetToolInfo(&tool);
            break;
        }
        case PresetTool::kNormalPen:
        case PresetTool::kMarkerPen: {
            PenPresets presets;
            // Both pens share one preset type and one line conversion; only the stored section
            // data and the tool record differ.
            if (m_tool == PresetTool::kMarkerPen)
                LoadMarkerPenPresets(m_pProfile, presets);
            else
                LoadNormalPenPresets(m_pProfile, presets);
            const bci::LineInfo line = PenLine(presets[entry]);
            if (main) {
                if (m_tool == PresetTool::kMarkerPen) {
                    const bci::MarkerPenToolInfo tool = MarkerPenTool(presets[entry]);
                    main->SetToolInfo(&tool);
                } else {
                    const bci::NormalPenToolInfo tool = NormalPenTool(presets[entry]);
                    main->SetToolInfo(&tool);
                }
                // The line follows the tool because setting a tool may replace the host's line
                // record; in the other order the preset's width and colour could be lost.
                main->SetLineInfo(&line);
            }
            break;
        }
        case PresetTool::kWritingBrush: {
            BrushPresets presets;
            LoadWritingBrushPresets(m_pProfile, presets);
            const bci::WritingBrushToolInfo tool = BrushTool(presets[entry]);
            const bci::LineInfo line = BrushLine(presets[entry]);
            if (main) {
                main->SetToolInfo(&tool);
                main->SetLineInfo(&line);
            }
            break;
        }
        case PresetTool::kRegularPolygon: {
            PolygonPresets presets;
            LoadRegularPolygonPresets(m_pProfile, presets);
            const bci::RegularPolygonToolInfo tool = PolygonTool(presets[entry]);
            const bci::LineInfo line = PolygonLine(presets[entry]);
            const bci::SurfaceInfo surface = PolygonSurface(presets[entry]);
            if (main) {
                // All three records are sent because FindFramedPreset compares all three; leaving
                // one out could keep the preset just applied from being framed.
                main->SetToolInfo(&tool);
                main->SetLineInfo(&line);
                main->SetSurfaceInfo(&surface);
            }
            break;
        }
    }
    // The selection moves even when the host refuses a record.
    m_selection = entry;
    return TRUE;
}

// Clears the board, then puts the user back on the last pen so that the next stroke draws instead
// of erasing. Without a board interface it does nothing but still reports the click as handled.
BOOL CPresetDropDown::EraseAll() {
    bci::IBoardMain* main = m_host ? m_host->GetBoardMain() : nullptr;
    if (!main) return TRUE;
    main->Execute(bci::HOST_CMD_ERASE_ALL, 0, nullptr);
    // Both pointers start null, so a record that the host does not supply is skipped below instead
    // of being set from an undefined address.
    const bci::ToolInfo* tool = nullptr;
    const bci::LineInfo* line = nullptr;
    main->GetLastPenInfo(&tool, &line);
    // The line is copied before the tool changes: setting the tool may replace the record it
    // points at.
    const bool haveLine = line != nullptr;
    // The fallback value only gives the copy something to hold; it is never sent, since
    // SetLineInfo depends on haveLine.
    bci::LineInfo copy = haveLine ? *line : bci::LineInfo(1, 0, 0);
    if (tool) main->SetToolInfo(tool);
    if (haveLine) main->SetLineInfo(&copy);
    return TRUE;
}

BOOL CPresetDropDown::OpenSettingPanel() {
    SystoolLayer::CSystoolLayerWnd* layer = m_host ? m_host->GetSystoolLayer() : nullptr;
    RECT monitor{};
    if (m_host) m_host->GetToolBarMonitor(&monitor);
    // The slot is a reference, so the assignments below change the shared place that remembers
    // this tool's open panel. An open panel must be closed first, because its pointer is
    // overwritten further down.
    ISettingPanel*& slot = SettingPanelSlot(m_tool);
    if (slot) {
        if (bci::IBoardContents* open = slot->GetContents()) open->Close(nullptr);
    }
    // The structure carries addresses of this drop-down's own bitmaps, not copies. The polygon
    // passes no icons, just as its presets are drawn without them.
    SettingPanelBitmaps bitmaps;
    bitmaps.frame = &m_frame;
    if (m_tool != PresetTool::kRegularPolygon) bitmaps.icons = &m_icons;
    if (m_tool == PresetTool::kEraser) bitmaps.backgrounds = &m_backgrounds;
    const SettingPanelFactory factory = GetSettingPanelFactory(m_tool);
    ISettingPanel* panel =
        factory ? factory(m_host ? m_host->GetBoardMain() : nullptr, &slot, bitmaps) : nullptr;
    slot = panel;
    if (panel) {
        // The panel works on its own clone of the section. After a successful Create the clone is
        // no longer deleted here; after a failed one it is, so a failing Create must not delete it
        // as well.
        bci::IProfile* clone = m_pProfile ? m_pProfile->Clone() : nullptr;
        // Without a tool layer there is nothing to open the panel in.
        if (clone && layer && layer->GetSafeHwnd() && panel->Create(clone, layer->GetSafeHwnd(), monitor)) {
            layer->Add(panel->GetContents());
        } else {
            delete clone;
            // The slot is cleared along with the panel, or the next opening would call GetContents
            // on a deleted object.
            panel->Delete();
            slot = nullptr;
        }
    }
    if (m_host) m_host->RequestUpdateData();
    return TRUE;
}

// Reloads the presets and compares them with what the host holds now, so a tool changed elsewhere
// moves the frame at the next paint, while m_selection stays put.
int CPresetDropDown::FindFramedPreset() {
    bci::IBoardMain* main = m_host ? m_host->GetBoardMain() : nullptr;
    if (!main) return -1;
    const bci::ToolInfo* tool = main->GetToolInfo();
    switch (m_tool) {
        case PresetTool::kEraser: {
            EraserPresets presets;
            LoadEraserPresets(m_pProfile, presets);
            return FindFramedEraser(presets, tool);
        }
        case PresetTool::kNormalPen: {
            PenPresets presets;
            LoadNormalPenPresets(m_pProfile, presets);
            // The two pens use the same matching function, and the type constant is what tells
            // them apart.
            return FindFramedPen(presets, bci::TOOL_TYPE_NORMAL_PEN, tool, main->GetLineInfo());
        }
        case PresetTool::kMarkerPen: {
            PenPresets presets;
            LoadMarkerPenPresets(m_pProfile, presets);
            return FindFramedPen(presets, bci::TOOL_TYPE_MARKER_PEN, tool, main->GetLineInfo());
        }
        case PresetTool::kWritingBrush: {
            BrushPresets presets;
            LoadWritingBrushPresets(m_pProfile, presets);
            return FindFramedBrush(presets, tool, main->GetLineInfo());
        }
        case PresetTool::kRegularPolygon: {
            PolygonPresets presets;
            LoadRegularPolygonPresets(m_pProfile, presets);
            return FindFramedPolygon(presets, tool, main->GetLineInfo(), main->GetSurfaceInfo());
        }
    }
    return -1;
}

void CPresetDropDown::Draw(CLxBitmap* target, int x, int y, BOOL, BOOL) {
    if (!target) return;
    SIZE s{};
    GetSize(&s);
    // The area is in target coordinates: a 100 x 80 drop-down drawn at (10, 20) covers {10, 20,
    // 110, 100}.
    const RECT area{x, y, x + s.cx, y + s.cy};
    bci::IBoardMain* main = m_host ? m_host->GetBoardMain() : nullptr;
    const int framed = FindFramedPreset();
    switch (m_tool) {
        case PresetTool::kEraser: {
            EraserPresets presets;
            LoadEraserPresets(m_pProfile, presets);
            DrawEraserPresets(target, area, framed, presets, &m_icons, &m_frame, &m_backgrounds, main);
            break;
        }
        case PresetTool::kNormalPen: {
            PenPresets presets;
            LoadNormalPenPresets(m_pProfile, presets);
            DrawNormalPenPresets(target, area, framed, presets, &m_icons, &m_frame, main);
            break;
        }
        case PresetTool::kMarkerPen: {
            PenPresets presets;
            LoadMarkerPenPresets(m_pProfile, presets);
            DrawMarkerPenPresets(target, area, framed, presets, &m_icons, &m_frame, main);
            break;
        }
        case PresetTool::kWritingBrush: {
            BrushPresets presets;
            LoadWritingBrushPresets(m_pProfile, presets);
            DrawWritingBrushPresets(target, area, framed, presets, &m_icons, &m_frame, main);
            break;
        }
        case PresetTool::kRegularPolygon: {
            PolygonPresets presets;
            LoadRegularPolygonPresets(m_pProfile, presets);
            DrawRegularPolygonPresets(target, area, framed, presets, &m_frame, TRUE, main);
            break;
        }
    }
    // The row's rectangle is relative to the drop-down's corner and has to be moved to where it is
    // drawn: a top of 90 with y = 20 becomes 110.
    RECT row = SettingRowDrawRect(m_tool);
    ::OffsetRect(&row, x, y);
    // Without a language manager the text stays empty, but the row is still drawn.
    std::wstring text;
    if (CLangManager* lang = CLangManager::GetInstance())
        text = lang->GetText(L"SCRIBORA", L"MSG_CAPTION_SETTING");
    DrawSettingRow(target, row, text.c_str());
}

// ---- tool button ---------------------------------------------------------------------------

CDrawToolItem::CDrawToolItem(BoardContentsInterface::IProfile* view, IItemHost* host, PresetTool tool)
    : m_host(host), m_description(GetEntryString(view, L"description", -1)), m_dropDown(view, host, tool) {
    // The description is read once, in the initialiser list, so a later change to the section does
    // not reach it, unlike the presets.
    m_pProfile = view;
}

CDrawToolItem::~CDrawToolItem() {
    // The drop-down member is destroyed after this body and still holds the same pointer, so its
    // destructor must not use the view.
    delete m_pProfile;
    m_pProfile = nullptr;
}

std::wstring CDrawToolItem::GetName() { return GetEntryString(m_pProfile, nullptr, -1); }

// The click position does not matter. The remembered selection goes through the drop-down's index
// form, which also rejects an index beyond the preset count.
BOOL CDrawToolItem::Action(int, int) {
    const int selection = m_dropDown.GetSelection();
    if (selection >= 0) static_cast<IScriboraMenuItem&>(m_dropDown).Action(INT_MAX, selection);
    return TRUE;
}

// Holding a matching tool is not enough: the button shows as active only while drawing itself is
// active.
BOOL CDrawToolItem::IsActived() {
    if (!m_host || !m_host->IsDrawingActive()) return FALSE;
    bci::IBoardMain* main = m_host->GetBoardMain();
    const bci::ToolInfo* tool = main ? main->GetToolInfo() : nullptr;
    return tool && InToolRange(m_dropDown.Tool(), tool->type) ? TRUE : FALSE;
}

BOOL CDrawToolItem::GetSize(SIZE* size) {
    if (size) *size = SIZE{32, 32};
    return FALSE;
}

void CDrawToolItem::Draw(CLxBitmap* target, int x, int y, BOOL, BOOL) {
    DrawStripCell(target, x, y, m_dropDown.Icons(), IsEnabled() ? 0 : 1);
}

}  // namespace SystemToolbar
