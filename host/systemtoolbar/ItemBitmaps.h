#pragma once
// The tool items' pictures: bitmap resources of the host program copied into 32-bit bitmaps.

#include <windows.h>

#include "LxBoard/LxBitmap.h"

namespace SystemToolbar {

// Resource numbers of the host program's tool-bar pictures.
enum ToolBitmap : int {
    kBmpSelect = 180,       // 128 x 32: normal, disabled, shade open, drawing
    kBmpPresetFrame = 181,  // 22 x 22, magenta outside the frame
    kBmpNormalPen = 182,    // 64 x 32 icon strips: normal, disabled
    kBmpMarkerPen = 183,
    kBmpEraser = 184,
    kBmpWritingBrush = 185,
    kBmpRegularPolygon = 186,
    kBmpShader = 187,  // the two icon variants
    kBmpPenColor = 188,
    kBmpColorPalette = 189,  // 148 x 120
    kBmpPenWidth = 190,
    kBmpWidthPanel = 191,  // 80 x 160
    kBmpNewPage = 192,
    kBmpNewPageCorners = 193,  // 60 x 20: background only, delete, unused
    kBmpUndo = 194,
    kBmpRedo = 195,
    kBmpUndoRedo = 196,  // 128 x 32
    kBmpPrint = 201,
    kBmpEraserBackgrounds = 202,  // 180 x 120: board above, erase-all below
    kBmpPenOpacity = 203,
    kBmpOpacityPanel = 204,  // 87 x 200
};

// Loads the bitmap resource as a DIB section at its own size and copies it (alpha included)
// into a new 32-bit bitmap; FALSE, and the bitmap empty, when the resource is missing.
BOOL LoadResourceBitmap(CLxBitmap& out, int id, HINSTANCE module = nullptr);

// Draws 32 x 32 cell number cell of an icon strip at (x, y) over the target's alpha.
void DrawStripCell(CLxBitmap* target, int x, int y, CLxBitmap& strip, int cell);

}  // namespace SystemToolbar
