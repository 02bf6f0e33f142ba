#pragma once
// The rules of the attribute and command items without a window system: the colour palette's
// sample pixels, the width and opacity lists, the colour and opacity a click makes of the current
// line, the shade's and the undo button's section values, and the icon cells.

#include <LxBoard/LxBitmap.h>
#include <LxBoard/LxTypes.h>

#include <string>

namespace SystemToolbar {

// ---- colour palette ------------------------------------------------------------------------
// The sample pixel of the palette for a point: eight columns of 18 pixels from x = 2 (anything
// right of them is the last column), a top row (y < 24) sampled at y = 11 and nine rows of 10
// pixels from y = 24 sampled at 30 + 10 row.
POINT ColorPaletteSample(int x, int y) noexcept;
// The sample pixel's colour as a COLORREF (red in the low byte); 0 when the panel holds no image.
COLORREF HitTestColorPalette(int x, int y, const CLxBitmap* panel) noexcept;
// The line colour a palette click makes: the palette's red, green and blue under the current
// colour's alpha byte (ARGB).
DWORD ColorWithPaletteRgb(DWORD current, COLORREF rgb) noexcept;

// ---- width panel ---------------------------------------------------------------------------
// By y alone; x = INT_MAX makes y an index into the list 30, 25, 20, 15, 8, 5, 3, 2 (others 1).
WORD HitTestWidthPanel(int x, int y) noexcept;

// ---- opacity panel -------------------------------------------------------------------------
constexpr int kOpacityRowHeight = 40;
// The row index for the point or entry index and, when it gave one, the opacity (the marker
// list leaves out 255). An entry index outside the list returns 4 and leaves *opacity alone.
int HitTestOpacityPanel(int x, int y, BOOL marker, BYTE* opacity) noexcept;
// The opacity a click or entry index gives; false (and *opacity untouched) for an entry index
// outside the list.
bool OpacityForPanelHit(int x, int y, BOOL marker, BYTE* opacity) noexcept;
// 255, 204, 153, 102, 51 -> 0..4; the marker list one less; anything else -1.
int OpacityToIndex(BYTE opacity, BOOL marker) noexcept;
// The panel size for a bitmap of the given size: the marker shows four of the five rows.
SIZE OpacityPanelSize(BOOL marker, SIZE bitmap) noexcept;
DWORD ColorWithOpacity(DWORD current, BYTE opacity) noexcept;
// The focus rectangle around row index of a panel drawn at dst.
RECT OpacityFocusRect(RECT dst, int index) noexcept;

// ---- shade item ----------------------------------------------------------------------------
struct ShadeParameters {
    int iconVariant = 0;
    COLORREF color = 0xC0C0C0;
    BYTE alpha = 255;
};
ShadeParameters ParseShadeParameters(const std::wstring& icon, const std::wstring& parameters);

// ---- undo and redo item --------------------------------------------------------------------
enum UndoRedoMode { kUndoRedoBoth = 0, kUndoOnly = 1, kRedoOnly = 2 };
UndoRedoMode ParseUndoRedoMode(const std::wstring& parameters);
constexpr int kNoCommand = -1;
// The host command a click or entry index runs (HOST_CMD_UNDO, HOST_CMD_REDO or kNoCommand): the
// split button undoes when x + y <= 48.
int UndoRedoCommand(UndoRedoMode mode, int x, int y) noexcept;
// The icon cell: one mode 0 enabled, 1 disabled; both 2 x (undo impossible) + (redo impossible).
int UndoRedoCell(UndoRedoMode mode, bool undoPossible, bool redoPossible) noexcept;
// The bitmap resource of the mode's icon strip.
int UndoRedoBitmap(UndoRedoMode mode) noexcept;

// ---- select item ---------------------------------------------------------------------------
// 1 disabled, 2 a shade open, 3 drawing on a captured screen, else 0.
int SelectCell(bool enabled, bool shaderOn, bool drawOnWindow) noexcept;

}  // namespace SystemToolbar
