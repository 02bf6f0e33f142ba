/*
 * Turns click positions into colours, line widths, opacities and host commands, and turns entry
 * strings and state flags into values for drawing. The width, opacity and undo tests also take an
 * entry index in y, marked by x = INT_MAX. No state is kept between calls. The palette and opacity
 * results each replace only their own bits of an ARGB colour, so the two can be applied in either
 * order.
 */
#include "PickerRules.h"

#include <LxBoard/IBoardMain.h>

#include <algorithm>
#include <climits>

#include "ToolPresets.h"

namespace SystemToolbar {

POINT ColorPaletteSample(int x, int y) noexcept {
    // The 64-bit literal keeps x - 2 from overflowing near INT_MIN. For example x = 20 gives
    // column 1 and sample x 29, while a negative x falls in column 0.
    const long long column = std::min<long long>(std::max<long long>(x - 2LL, 0) / 18, 7);
    long long sampleY = 11;
    if (y >= 24) sampleY = 30 + 10 * std::min<long long>((y - 24LL) / 10, 8);
    return POINT{static_cast<LONG>(11 + 18 * column), static_cast<LONG>(sampleY)};
}

COLORREF HitTestColorPalette(int x, int y, const CLxBitmap* panel) noexcept {
    if (!panel || !panel->IsCreated() || panel->GetBitCount() != 32) return 0;
    const POINT s = ColorPaletteSample(x, y);
    // The sample x can reach 11 + 18 * 7 = 137, so a narrower bitmap is refused before its row is
    // indexed.
    if (s.x >= panel->GetWidth()) return 0;
    const BYTE* row = panel->GetRow(s.y);
    if (!row) return 0;
    const BYTE* px = row + 4 * s.x;  // blue, green, red, alpha
    return RGB(px[2], px[1], px[0]);
}

DWORD ColorWithPaletteRgb(DWORD current, COLORREF rgb) noexcept {
    // COLORREF holds red in the low byte and ARGB holds it in bits 16 to 23, so the channels are
    // moved one by one: 0x80123456 with RGB(255, 0, 0) becomes 0x80FF0000.
    return (current & 0xFF000000u) | (static_cast<DWORD>(GetRValue(rgb)) << 16) |
           (static_cast<DWORD>(GetGValue(rgb)) << 8) | GetBValue(rgb);
}

WORD HitTestWidthPanel(int x, int y) noexcept {
    static const WORD kWidths[] = {30, 25, 20, 15, 8, 5, 3, 2};
    if (x == INT_MAX) return (y >= 0 && y < 8) ? kWidths[y] : 1;
    // Each limit belongs to the wider entry, so y = 32 gives 30 and y = 33 gives 25; a negative y
    // also gives 30.
    if (y <= 32) return 30;
    if (y <= 59) return 25;
    if (y <= 83) return 20;
    if (y <= 103) return 15;
    if (y <= 116) return 8;
    if (y <= 127) return 5;
    if (y <= 138) return 3;
    if (y <= 149) return 2;
    return 1;
}

namespace {
constexpr BYTE kOpacities[] = {255, 204, 153, 102, 51};
}

int HitTestOpacityPanel(int x, int y, BOOL marker, BYTE* opacity) noexcept {
    const int first = marker ? 1 : 0;
    if (x == INT_MAX) {
        if (y < 0 || y > 4 - first) return 4;
        if (opacity) *opacity = kOpacities[y + first];
        return y;
    }
    // The marker panel starts at the 204 row, so y is moved down one row to share the bands below:
    // y = 10 becomes 50, which gives 204 and index 0. The sum is capped because signed overflow is
    // undefined.
    if (marker) y = y > INT_MAX - kOpacityRowHeight ? INT_MAX : y + kOpacityRowHeight;
    int row = 4;
    if (y < 40)
        row = 0;
    else if (y < 80)
        row = 1;
    else if (y < 120)
        row = 2;
    else if (y < 160)
        row = 3;
    if (opacity) *opacity = kOpacities[row];
    return row - first;
}

bool OpacityForPanelHit(int x, int y, BOOL marker, BYTE* opacity) noexcept {
    // The range is tested here because a returned 4 is ambiguous: it is also the index of the
    // valid entry 51 in the full list.
    if (x == INT_MAX && (y < 0 || y > (marker ? 3 : 4))) return false;
    HitTestOpacityPanel(x, y, marker, opacity);
    return true;
}

int OpacityToIndex(BYTE opacity, BOOL marker) noexcept {
    for (int i = 0; i < 5; ++i) {
        if (kOpacities[i] == opacity) return marker ? i - 1 : i;
    }
    return -1;
}

SIZE OpacityPanelSize(BOOL marker, SIZE bitmap) noexcept {
    if (bitmap.cx <= 0 || bitmap.cy <= 0) return SIZE{0, 0};
    return SIZE{bitmap.cx, marker ? bitmap.cy / 5 * 4 : bitmap.cy};
}

DWORD ColorWithOpacity(DWORD current, BYTE opacity) noexcept {
    return (current & 0x00FFFFFFu) | (static_cast<DWORD>(opacity) << 24);
}

RECT OpacityFocusRect(RECT dst, int index) noexcept {
    const LONG dy = kOpacityRowHeight * index;
    // With dst.top = 0 and index 1 the rectangle runs from y = 39 to 81, one pixel beyond the row
    // on each side.
    return RECT{dst.left - 1, dst.top - 1 + dy, dst.right + 1, dst.top + kOpacityRowHeight + 1 + dy};
}

ShadeParameters ParseShadeParameters(const std::wstring& icon, const std::wstring& parameters) {
    ShadeParameters p;
    const LONG variant = ReadLong32(icon.c_str());
    p.iconVariant = (variant < 0 || variant > 1) ? 0 : static_cast<int>(variant);
    if (parameters.empty()) return p;
    // The number ends at the comma, so the whole string can be passed. The alpha after it keeps
    // only its low eight bits, and a comma in first place leaves alpha at 255.
    p.color = ReadULong32(parameters.c_str());
    const size_t comma = parameters.find(L',');
    p.alpha = (comma != std::wstring::npos && comma >= 1)
                  ? static_cast<BYTE>(ReadLong32(parameters.c_str() + comma + 1))
                  : static_cast<BYTE>(255);
    return p;
}

UndoRedoMode ParseUndoRedoMode(const std::wstring& parameters) {
    std::wstring lower = parameters;
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    if (lower == L"/undo") return kUndoOnly;
    if (lower == L"/redo") return kRedoOnly;
    return kUndoRedoBoth;
}

int UndoRedoCommand(UndoRedoMode mode, int x, int y) noexcept {
    using namespace BoardContentsInterface;
    if (mode == kUndoOnly) return HOST_CMD_UNDO;
    if (mode == kRedoOnly) return HOST_CMD_REDO;
    if (x == INT_MAX) {
        if (y == 0) return HOST_CMD_UNDO;
        if (y == 1) return HOST_CMD_REDO;
        return kNoCommand;
    }
    // 64-bit sum: no overflow for any pair of coordinates.
    return static_cast<long long>(x) + y <= 48 ? HOST_CMD_UNDO : HOST_CMD_REDO;
}

int UndoRedoCell(UndoRedoMode mode, bool undoPossible, bool redoPossible) noexcept {
    if (mode == kUndoOnly) return undoPossible ? 0 : 1;
    if (mode == kRedoOnly) return redoPossible ? 0 : 1;
    return 2 * (undoPossible ? 0 : 1) + (redoPossible ? 0 : 1);
}

int UndoRedoBitmap(UndoRedoMode mode) noexcept {
    if (mode == kUndoOnly) return 194;
    if (mode == kRedoOnly) return 195;
    return 196;
}

int SelectCell(bool enabled, bool shaderOn, bool drawOnWindow) noexcept {
    // The order sets the priority: disabled hides both other states, and an open shade hides
    // drawing on a window.
    if (!enabled) return 1;
    if (shaderOn) return 2;
    return drawOnWindow ? 3 : 0;
}

}  // namespace SystemToolbar
