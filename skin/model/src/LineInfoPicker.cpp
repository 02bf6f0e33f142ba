/*
 * Keeps six preset colours and four lists of six widths, lays them out as cells and applies a
 * chosen one to the host's drawing tool. PrepareDraw reads the host's tool and line and sets the
 * rectangles that the pointer methods then test, so it has to run before them. Outside the
 * palette, a release acts only on the cell its press recorded; OpenPalette, called while a colour
 * cell is pressed, lets the next pick replace that preset. Choices go to the host and into the
 * tool's menu item, and changed presets go back to the indicator item.
 */
#include "lxskin/LineInfoPicker.h"

#include <ScriboraHost/IScriboraMenuItem.h>
#include <lxskin/ItemNames.h>
#include <lxskin/Numbers.h>
#include <lxskin/Presets.h>

#include <cstdio>
#include <vector>

using BoardContentsInterface::EraserToolInfo;
using BoardContentsInterface::LineInfo;
using lxskin::RectContains;

namespace lxskin {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Tokens at each comma, trimmed on both sides; the piece after the last comma counts only when it
// holds something, so a trailing comma adds no token.
std::vector<std::wstring> Tokens(const std::wstring& value) {
    std::vector<std::wstring> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(L',', start);
        std::wstring piece =
            value.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        std::size_t b = 0, e = piece.size();
        while (b < e && IsBlank(piece[b])) ++b;
        while (e > b && IsBlank(piece[e - 1])) --e;
        piece = piece.substr(b, e - b);
        if (comma == std::wstring::npos) {
            if (!piece.empty()) out.push_back(piece);
            break;
        }
        // Empty pieces before the last comma are kept, so "1,,3" gives three tokens and the 3
        // still goes to the third slot.
        out.push_back(piece);
        if (out.size() >= 6) break;
        start = comma + 1;
    }
    if (out.size() > 6) out.resize(6);
    return out;
}

std::wstring TrimRightCommaBlank(std::wstring s) {
    while (!s.empty() && (s.back() == L',' || s.back() == L' ')) s.pop_back();
    return s;
}

}  // namespace

// Fills slots from the front; those past the last token keep what the caller put there, which is
// how the defaults of LoadPresets survive a short list.
void ParseColorPresets(const std::wstring& value, DWORD colors[6]) {
    const auto tokens = Tokens(value);
    for (std::size_t n = 0; n < tokens.size(); ++n) colors[n] = WinWcstoul(tokens[n].c_str(), nullptr, 16);
}

void ParseWidthPresets(const std::wstring& value, WORD widths[6]) {
    const auto tokens = Tokens(value);
    for (std::size_t n = 0; n < tokens.size(); ++n) {
        WORD w = static_cast<WORD>(WinWcstoul(tokens[n].c_str(), nullptr, 10));
        // Zero keeps the caller's width for this slot, and 60 is the ceiling: "0, 75" leaves slot
        // 0 alone and puts 60 in slot 1.
        if (w == 0) continue;
        widths[n] = w > 60 ? 60 : w;
    }
}

std::wstring FormatColorPresets(const DWORD colors[6]) {
    std::wstring out;
    wchar_t buf[32];
    for (int i = 0; i < 6; ++i) {
        std::swprintf(buf, 32, L"0x%08x, ", static_cast<unsigned>(colors[i]));
        out += buf;
    }
    return TrimRightCommaBlank(out);
}

std::wstring FormatWidthPresets(const WORD widths[6]) {
    std::wstring out;
    wchar_t buf[32];
    for (int i = 0; i < 6; ++i) {
        std::swprintf(buf, 32, L"%d, ", static_cast<int>(widths[i]));
        out += buf;
    }
    return TrimRightCommaBlank(out);
}

}  // namespace lxskin

namespace {
// In the order of WidthListOf's results, so list 2 is loaded from and saved to BrushWidth.
constexpr const wchar_t* kWidthKeys[4] = {L"NormalPenWidth", L"MarkerPenWidth", L"BrushWidth",
                                          L"EraserWidth"};

// Cells are 27 wide and the callers place them 30 apart, which leaves gaps of 3 between
// neighbours.
RECT CellRect(LONG x, LONG y) { return RECT{x, y, x + 27, y + 27}; }
}  // namespace

CLineInfoPicker::CLineInfoPicker(IScriboraMenuItem* root, lxskin::IHostSite* host, lxskin::IToolBarPort* port)
    : m_pRoot(root),
      m_pHost(host),
      m_pPort(port),
      m_palette(port ? port->GetButtonFaceColor() : RGB(240, 240, 240)) {
    // The hot keys read the width lists even when no picker item ever loads them: they start at
    // the defaults. The colours keep the colour type's own default, opaque black.
    for (auto& list : m_nWidths)
        for (int j = 0; j < kPresetCount; ++j) list[j] = kDefaultWidths[j];
    for (DWORD& c : m_crColors) c = 0xFF000000;
    // Remembers the children by id; null children are skipped and the last match wins. This has to
    // precede LoadPresets, which does nothing without the indicator item.
    if (m_pRoot) {
        const int n = m_pRoot->GetItemCount();
        for (int i = 0; i < n; ++i) {
            IScriboraMenuItem* child = m_pRoot->GetItem(i);
            if (!child) continue;
            const std::wstring id = child->GetName();
            if (lxskin::IsIndicatorId(id) && lxskin::IsLineInfoPickerId(id.c_str())) m_pIndicatorItem = child;
            if (lxskin::IdContains(id, L"Sys.DrawMarkerPen")) m_pMarkerItem = child;
            if (lxskin::IdContains(id, L"Sys.DrawEraser")) m_pEraserItem = child;
            if (lxskin::IdContains(id, L"Sys.DrawNormalPen")) m_pNormalPenItem = child;
            if (lxskin::IdContains(id, L"Sys.DrawWritingBrush")) m_pBrushItem = child;
        }
    }
    LoadPresets();
}

// Defaults go in before each parse, so a slot the stored text does not fill gets its default again
// and not a value from an earlier load.
void CLineInfoPicker::LoadPresets() {
    if (!m_pIndicatorItem) return;
    for (int i = 0; i < kPresetCount; ++i) m_crColors[i] = kDefaultColors[i];
    lxskin::ParseColorPresets(m_pIndicatorItem->GetData(L"Color", -1), m_crColors);
    for (int list = 0; list < 4; ++list) {
        for (int j = 0; j < kPresetCount; ++j) m_nWidths[list][j] = kDefaultWidths[j];
        lxskin::ParseWidthPresets(m_pIndicatorItem->GetData(kWidthKeys[list], -1), m_nWidths[list]);
    }
}

void CLineInfoPicker::SavePresets() {
    if (!m_pIndicatorItem) return;
    m_pIndicatorItem->SetData(L"Color", lxskin::FormatColorPresets(m_crColors), -1);
    for (int list = 0; list < 4; ++list)
        m_pIndicatorItem->SetData(kWidthKeys[list], lxskin::FormatWidthPresets(m_nWidths[list]), -1);
}

WORD CLineInfoPicker::GetWidth(int list, int index) const {
    if (list < 0 || list > 3 || index < 0 || index >= kPresetCount) return 0;
    return m_nWidths[list][index];
}

// Ranges are tested, not exact types: 320 uses list 1, 350 list 2 and 150 list 3. Everything else,
// 0 for a missing tool included, uses the normal pen's list 0.
int CLineInfoPicker::WidthListOf(WORD type) {
    if (type >= 350 && type <= 399) return 2;
    if (type >= 300 && type <= 349) return 1;
    if (type >= 100 && type <= 199) return 3;
    return 0;
}

// Averages the three colour bytes and keeps alpha: 0xFF3060C0 has 48, 96 and 192, mean 112, and
// becomes 0xFF707070.
DWORD CLineInfoPicker::MakeGray(DWORD argb) {
    const DWORD r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    const DWORD m = (r + g + b) / 3;
    return (argb & 0xFF000000u) | m << 16 | m << 8 | m;
}

BYTE CLineInfoPicker::ValueByteOf(const lxskin::ToolInfo* tool) {
    // Pen, marker and brush records carry one byte after the common 12-byte head.
    if (!tool || tool->size <= sizeof(lxskin::ToolInfo)) return 0;
    return reinterpret_cast<const BYTE*>(tool)[sizeof(lxskin::ToolInfo)];
}

// Takes the host's state into the members and places the cells; without an indicator item it
// returns FALSE and changes nothing. m_bActive, set here from the host, is what lets presses,
// releases and OpenPalette act.
BOOL CLineInfoPicker::PrepareDraw(const RECT& block) {
    if (!m_pIndicatorItem) return FALSE;
    m_bActive = FALSE;
    m_bColorRow = TRUE;
    m_crCurrent = 0xFF000000;
    m_nCurrentWidth = 0;
    const lxskin::ToolInfo* tool = m_pHost ? m_pHost->GetToolInfo() : nullptr;
    if (m_pHost && m_pHost->IsEnabled(BoardContentsInterface::BOARD_QUERY_DRAWING_ACTIVE)) {
        m_bActive = TRUE;
        if (tool && tool->type >= 100 && tool->type <= 199) {
            m_bColorRow = FALSE;
            // The record's own size is checked before the cast, since a shorter one has no
            // eraserSize to read.
            if (tool->size >= sizeof(EraserToolInfo))
                m_nCurrentWidth = static_cast<const EraserToolInfo*>(tool)->eraserSize;
        } else if (tool && tool->type >= 200 && tool->type <= 400) {
            const LineInfo* line = m_pHost->GetLineInfo();
            if (line && line->type == 0) {
                m_crCurrent = line->color;
                m_nCurrentWidth = line->width;
            }
        }
    }
    m_rcPicker = block;
    const RECT r{block.left, block.top + 3, block.right, block.bottom - 3};
    if (m_bColorRow) {
        for (int i = 0; i < kPresetCount; ++i) {
            // For a block at (0, 0), cell 4 is column 1 of row 1 and becomes (33, 36, 60, 63).
            m_rcColorCells[i] = CellRect(r.left + 3 + (i % 3) * 30, r.top + 3 + (i / 3) * 30);
            // Alpha is left out because ApplyColor gives marker lines alpha 100, which would not
            // equal an opaque preset. Among equal presets the last index wins, and without a match
            // the earlier index stays.
            if ((m_crColors[i] & 0xFFFFFF) == (m_crCurrent & 0xFFFFFF)) m_nColorIndex = i;
        }
    } else {
        // Over the two colour rows exactly.
        m_rcEraseAll = RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3 - 60};
    }
    m_nCurrentList = WidthListOf(tool ? tool->type : 0);
    for (int j = 0; j < kPresetCount; ++j) {
        m_rcWidthCells[j] = CellRect(r.left + 3 + (j % 3) * 30, r.top + 63 + (j / 3) * 30);
        if (m_nCurrentWidth == m_nWidths[m_nCurrentList][j]) m_nWidthIndex = j;
    }
    return TRUE;
}

// m_rcPalette stays unshifted; only the drawn frame and the palette's cells move by shift. The
// pointer methods therefore test m_rcPalette with the raw x and add m_nPaletteShift before asking
// the palette: with shift 40, x 110 is looked up at 150.
BOOL CLineInfoPicker::PreparePaletteDraw(int shift, RECT* frame) {
    if (lxskin::RectIsEmpty(m_rcPalette) || !m_palette.IsOpen()) return FALSE;
    m_nPaletteShift = shift;
    const RECT f = lxskin::RectOffset(m_rcPalette, shift, 0);
    if (frame) *frame = f;
    m_palette.PrepareDraw(lxskin::XYWHFromRect(lxskin::RectInflate(f, -4, -4)));
    return TRUE;
}

BOOL CLineInfoPicker::Contains(int x, int y) const {
    if (m_palette.IsOpen()) return RectContains(m_rcPalette, x, y);
    return RectContains(m_rcPicker, x, y);
}

bool CLineInfoPicker::InOpenPalette(int x, int y) const {
    return m_palette.IsOpen() && RectContains(m_rcPalette, x, y);
}

bool CLineInfoPicker::InEraseAll(int x, int y) const {
    return !m_bColorRow && RectContains(m_rcEraseAll, x, y);
}

void CLineInfoPicker::OnPointerDown(int x, int y) {
    m_nPressedCell = -1;
    if (!m_pIndicatorItem || !m_bActive) return;
    // The open palette covers cells of the block: a press anywhere on it, its blank frame too,
    // presses none of them.
    if (InOpenPalette(x, y)) return;
    // Tested before the cells, because the colour cells keep their old rectangles while the
    // erase-all field lies over them.
    if (InEraseAll(x, y)) {
        m_nPressedCell = kEraseAllCell;
        return;
    }
    for (int i = 0; i < kPresetCount; ++i) {
        if (RectContains(m_rcColorCells[i], x, y)) {
            m_nPressedCell = i;
            return;
        }
        if (RectContains(m_rcWidthCells[i], x, y)) {
            m_nPressedCell = 6 + i;
            return;
        }
    }
}

BOOL CLineInfoPicker::OnPointerMove(int x, int y) {
    if (m_palette.IsOpen()) return m_palette.TrackPoint(x + m_nPaletteShift, y);
    return FALSE;
}

void CLineInfoPicker::OnPointerUp(int x, int y) {
    if (!m_pIndicatorItem || !m_bActive) return;
    if (InOpenPalette(x, y)) {
        if (m_palette.PickAt(x + m_nPaletteShift, y)) {
            // The colour and target index are read after the palette closes, so its Close must
            // leave both in place.
            ClosePalette();
            const DWORD color = m_palette.GetColor();
            const int index = m_palette.GetTargetIndex();
            if (index >= 0 && index < kPresetCount) {
                if (m_pPort) m_pPort->PlayClickSound();
                // Stored first, as ApplyColor and SavePresets both read the colour from
                // m_crColors.
                m_crColors[index] = color;
                ApplyColor(index);
                SavePresets();
            }
        }
        // A release on the palette that picks nothing leaves it open and does not reach the cells
        // beneath.
        return;
    }
    if (InEraseAll(x, y)) {
        if (m_nPressedCell == kEraseAllCell) {
            if (m_pPort) m_pPort->PlayClickSound();
            if (m_pHost) m_pHost->Execute(BoardContentsInterface::HOST_CMD_ERASE_ALL, 0, nullptr);
        }
        return;
    }
    for (int i = 0; i < kPresetCount; ++i) {
        if (RectContains(m_rcColorCells[i], x, y)) {
            if (m_nPressedCell == i) {
                if (m_pPort) m_pPort->PlayClickSound();
                ApplyColor(i);
            }
            return;
        }
        if (RectContains(m_rcWidthCells[i], x, y)) {
            if (m_nPressedCell == 6 + i) {
                if (m_pPort) m_pPort->PlayClickSound();
                ApplyWidth(i);
            }
            return;
        }
    }
}

BOOL CLineInfoPicker::OpenPalette(int x, int y) {
    if (!m_pIndicatorItem || !m_bActive || InEraseAll(x, y)) return FALSE;
    for (int i = 0; i < kPresetCount; ++i) {
        if (!RectContains(m_rcColorCells[i], x, y)) continue;
        // The point must lie on the cell the press recorded; a pointer that slid to another colour
        // opens nothing.
        if (m_nPressedCell != i) return FALSE;
        const RECT& cell = m_rcColorCells[i];
        // Away from the screen edge where the bar docks.
        const bool right = m_pPort ? m_pPort->IsGripRight() != FALSE : true;
        const LONG left = right ? cell.right : cell.left - kPaletteSide;
        m_rcPalette = RECT{left, cell.top, left + kPaletteSide, cell.top + kPaletteSide};
        m_palette.SelectColor(&m_crColors[i]);
        m_palette.SetTargetIndex(i);
        m_palette.Open();
        return TRUE;
    }
    return FALSE;
}

void CLineInfoPicker::ClosePalette() {
    // Forgetting the press keeps a release that follows from triggering the cell it began on.
    m_nPressedCell = -1;
    m_palette.Close();
}

RECT CLineInfoPicker::GetCellRect(int cell) const {
    if (cell >= 0 && cell < 6) return m_rcColorCells[cell];
    if (cell >= 6 && cell < 12) return m_rcWidthCells[cell - 6];
    if (cell == 12 || cell == kEraseAllCell) return m_rcEraseAll;
    return RECT{0, 0, 0, 0};
}

BOOL CLineInfoPicker::IsOverColorCell(int x, int y) const {
    if (!m_bColorRow) return FALSE;
    for (const RECT& r : m_rcColorCells)
        if (RectContains(r, x, y)) return TRUE;
    return FALSE;
}

void CLineInfoPicker::ApplyColor(int index) {
    if (index < 0 || index >= kPresetCount || !m_pHost) return;
    const LineInfo* line = m_pHost->GetLineInfo();
    const lxskin::ToolInfo* tool = m_pHost->GetToolInfo();
    if (!line || line->type != 0 || !tool) return;
    // Marker types get alpha 100: preset 0xFF00FF00 is sent as 0x6400FF00, and as 0xFF00FF00 for
    // other tools.
    const DWORD alpha = (tool->type >= 300 && tool->type <= 349) ? 100 : 255;
    const DWORD color = alpha << 24 | (m_crColors[index] & 0xFFFFFF);
    const WORD width = line->width;
    SaveLastTool(tool->type, width, color, ValueByteOf(tool));
    const LineInfo next(width, color, 0);
    m_pHost->SetLineInfo(&next);
}

void CLineInfoPicker::ApplyWidth(int index) {
    if (index < 0 || index >= kPresetCount || !m_pHost) return;
    const lxskin::ToolInfo* tool = m_pHost->GetToolInfo();
    if (!tool) return;
    const WORD type = tool->type;
    const BYTE value = ValueByteOf(tool);
    const WORD w = m_nWidths[WidthListOf(type)][index];
    const LineInfo* line = m_pHost->GetLineInfo();
    const DWORD color = line && line->type == 0 ? line->color : 0;
    SaveLastTool(type, w, color, value);
    // Only type 100 gets a fresh eraser record; other types, 101 to 199 included, take their width
    // through the host command.
    if (type == 100) {
        const EraserToolInfo eraser(w);
        m_pHost->SetToolInfo(&eraser);
    } else {
        m_pHost->Execute(BoardContentsInterface::HOST_CMD_SET_LINE_WIDTH, w, nullptr);
    }
}

// Writes the choice to the item's "item1" data, for example "5:0xffff0000:2:straight" for a pen or
// "20" for an eraser. Only the exact types 100, 200, 300 and 350 are kept; 310 uses the marker
// widths but stores nothing.
void CLineInfoPicker::SaveLastTool(WORD type, WORD width, DWORD color, BYTE value) {
    IScriboraMenuItem* item = nullptr;
    const wchar_t* format = nullptr;
    switch (type) {
        case 100: item = m_pEraserItem; break;
        case 200:
            item = m_pNormalPenItem;
            format = L"%d:0x%08x:%d:straight";
            break;
        case 300:
            item = m_pMarkerItem;
            format = L"%d:0x%08x:%d:straight";
            break;
        case 350:
            item = m_pBrushItem;
            format = L"%d:0x%08x:%d";
            break;
        default: return;
    }
    if (!item) return;
    wchar_t text[64];
    if (format)
        std::swprintf(text, 64, format, static_cast<int>(width), static_cast<unsigned>(color),
                      static_cast<int>(value & 0xFF));
    else
        std::swprintf(text, 64, L"%d", static_cast<int>(width));
    wchar_t key[16];
    std::swprintf(key, 16, L"%ls%d", L"item", 1);
    item->SetData(key, text, -1);
}

COLORREF CLineInfoPicker::GetColorRef(int index) const {
    if (index < 0 || index >= kPresetCount) return 0;
    const DWORD c = m_crColors[index];
    return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

WORD CLineInfoPicker::GetPresetWidth(int index) {
    if (index < 0 || index >= kPresetCount) return 0;
    // Asks the host again instead of using m_nCurrentList, so the width fits the present tool even
    // when PrepareDraw has not run since it changed.
    const lxskin::ToolInfo* tool = m_pHost ? m_pHost->GetToolInfo() : nullptr;
    return m_nWidths[WidthListOf(tool ? tool->type : 0)][index];
}

namespace {
// Wraps within 0 to 5. Adding 6 is needed because % keeps the sign: back from 0 gives -1, then 5.
// A negative index starts at the first preset or, going back, at the last.
int Step(int index, BOOL forward) {
    if (index < 0) return forward ? 0 : 5;
    return ((index + (forward ? 1 : -1)) % 6 + 6) % 6;
}
}  // namespace

// Moves the index and returns the colour it lands on; the host's line is not changed here.
COLORREF CLineInfoPicker::NextColor(BOOL forward) {
    m_nColorIndex = Step(m_nColorIndex, forward);
    return GetColorRef(m_nColorIndex);
}

WORD CLineInfoPicker::NextWidth(BOOL thicker) {
    m_nWidthIndex = Step(m_nWidthIndex, thicker);
    return GetPresetWidth(m_nWidthIndex);
}
