#pragma once
// The preset panels as the drop-downs and the tool-settings panels draw them: the neutral
// painting with the host's records, the eraser backgrounds and the frame from the pictures'
// device contexts; and the drop-down's setting row.

#include <windows.h>

#include "LxBoard/IBoardMain.h"
#include "LxBoard/LxBitmap.h"
#include "PresetPanels.h"
#include "ToolPresets.h"

namespace SystemToolbar {

// main gives the environment and (but for the polygon) the surface the previews are drawn with.
void DrawEraserPresets(CLxBitmap* target, RECT area, int framed, const EraserPresets& presets,
                       CLxBitmap* icons, CLxBitmap* frame, CLxBitmap* backgrounds, bci::IBoardMain* main);
void DrawNormalPenPresets(CLxBitmap* target, RECT area, int framed, const PenPresets& presets,
                          CLxBitmap* icons, CLxBitmap* frame, bci::IBoardMain* main);
void DrawMarkerPenPresets(CLxBitmap* target, RECT area, int framed, const PenPresets& presets,
                          CLxBitmap* icons, CLxBitmap* frame, bci::IBoardMain* main);
void DrawWritingBrushPresets(CLxBitmap* target, RECT area, int framed, const BrushPresets& presets,
                             CLxBitmap* icons, CLxBitmap* frame, bci::IBoardMain* main);
void DrawRegularPolygonPresets(CLxBitmap* target, RECT area, int framed, const PolygonPresets& presets,
                               CLxBitmap* frame, BOOL settingRow, bci::IBoardMain* main);
// The polygon tool's normal icon at the target's top-left corner.
void DrawPolygonToolIcon(CLxBitmap* target);

// The drop-down's setting row: a dotted rule and the text, copied into the target at row.
void DrawSettingRow(CLxBitmap* target, RECT row, const wchar_t* text);

}  // namespace SystemToolbar
