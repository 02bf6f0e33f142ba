#pragma once
// Painting a tool's preset panel: the white ground, the polygon's checkerboard, and each preset's
// preview drawn by the board core's own stroke engines with the tool's icon beside it. The parts
// that need a device context (the eraser backgrounds and the frame) come from the caller through
// IPanelDecor, so the painting itself runs without a window system too.

#include <LxBoard/BoardContents.h>
#include <LxBoard/LxBitmap.h>

#include "ToolPresets.h"

namespace SystemToolbar {

// The host's records a preview is drawn with (the polygon brings its own surface).
struct PreviewRecords {
    const bci::EnvironmentInfo* env = nullptr;
    const bci::SurfaceInfo* surface = nullptr;
};

class IPanelDecor {
public:
    // Before the previews: the eraser backgrounds' upper half (or, for erase-all, lower half)
    // stretched into the cell.
    virtual void DrawEraserBackground(CLxBitmap& target, RECT cell, bool eraseAll) = 0;
    // After the previews: the frame picture around the cell of the matching preset.
    virtual void DrawFrame(CLxBitmap& target, RECT cell) = 0;

protected:
    ~IPanelDecor() = default;
};

// area: the panel in target coordinates (a drop-down passes its whole rectangle); framed: the
// preset to frame, -1 none; icons: the tool's icon strip (its first 32 x 32 cell is drawn).
void PaintEraserPresets(CLxBitmap* target, RECT area, int framed, const EraserPresets& presets,
                        CLxBitmap* icons, const PreviewRecords& records, IPanelDecor* decor);
// tool: kNormalPen or kMarkerPen.
void PaintPenPresets(PresetTool tool, CLxBitmap* target, RECT area, int framed, const PenPresets& presets,
                     CLxBitmap* icons, const PreviewRecords& records, IPanelDecor* decor);
void PaintBrushPresets(CLxBitmap* target, RECT area, int framed, const BrushPresets& presets,
                       CLxBitmap* icons, const PreviewRecords& records, IPanelDecor* decor);
// settingRow: the area's bottom 35 pixels hold a setting row (left out of the checkerboard).
void PaintPolygonPresets(CLxBitmap* target, RECT area, int framed, const PolygonPresets& presets,
                         BOOL settingRow, const PreviewRecords& records, IPanelDecor* decor);

// 10 x 10 squares from the area's top-left, column by column; every second visited square grey.
void PaintCheckerboard(CLxBitmap* target, RECT area, bool settingRow);

}  // namespace SystemToolbar
