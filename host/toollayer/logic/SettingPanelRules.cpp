/*
 * Holds one constant table row per tool and answers lookups by tool, command or editor kind from
 * it, next to small pure functions for window placement and click values. A strip command leads
 * through EditorForCommand to an editor kind, and EditorCommand leads back to the button. Click
 * functions turn client coordinates into the values stored in a preset. Nothing here changes
 * state.
 */
#include "SettingPanelRules.h"

#include "PickerRules.h"

namespace SystoolLayer {

namespace {

// The second number is the button's top, in steps of the 44-pixel button size. The polygon's row
// combines tops 0, 44 and 132, which leaves 88 free of image buttons.
constexpr StripButton kColor{kCmdLineColor, 0, kEditorColor};
constexpr StripButton kWidth{kCmdLineWidth, 44, kEditorWidth};
constexpr StripButton kOpacity{kCmdLineOpacity, 88, kEditorOpacity};
constexpr StripButton kShape{kCmdFeature, 132, kEditorShape};

// Indexed by PresetTool: eraser, normal pen, marker, writing brush, regular polygon.
constexpr SettingPanelTraits kPanels[] = {
    {PresetTool::kEraser,
     L"Bcn_SettingEraser",
     L"MSG_TITLE_ERASER_SETTING",
     1,
     {StripButton{kCmdLineWidth, 0, kEditorWidth}, StripButton{}, StripButton{}},
     false,
     false,
     nullptr},
    {PresetTool::kNormalPen,
     L"Bcn_SettingNormalPen",
     L"MSG_TITLE_PEN_SETTING",
     3,
     {kColor, kWidth, kOpacity},
     false,
     false,
     nullptr},
    {PresetTool::kMarkerPen,
     L"Bcn_SettingMarkerPen",
     L"MSG_TITLE_MARKER_SETTING",
     3,
     {kColor, kWidth, kOpacity},
     false,
     false,
     nullptr},
    {PresetTool::kWritingBrush,
     L"Bcn_SettingWritingBrush",
     L"MSG_TITLE_BRUSH_SETTING",
     3,
     {kColor, kWidth, kOpacity},
     false,
     false,
     nullptr},
    {PresetTool::kRegularPolygon,
     L"Bcn_SettingRegularPolygon",
     L"MSG_TITLE_POLYGON_SETTING",
     3,
     {kColor, kWidth, kShape},
     true,
     true,
     L"MSG_POLYGON_SETTING_OK"},
};

}  // namespace

// The tool's value is used as the index without a check, so the table rows must stay in the order
// of PresetTool.
const SettingPanelTraits& PanelTraits(PresetTool tool) noexcept { return kPanels[static_cast<int>(tool)]; }

SIZE PanelClientSize(PresetTool tool) noexcept {
    const SIZE area = SystemToolbar::PresetPanelSize(tool);
    return SIZE{area.cx + kStripWidth, area.cy};
}

POINT PanelWindowOrigin(const RECT& monitor, SIZE outer) noexcept {
    const LONG width = monitor.right - monitor.left, height = monitor.bottom - monitor.top;
    POINT at{monitor.left + (width - outer.cx) / 2, monitor.top + (height - outer.cy) / 2};
    // Centring would push both edges off the monitor. A window 1200 wide on a monitor from 0 to
    // 1000 gets x = -200, so its right edge stays visible.
    if (outer.cx > width) at.x = monitor.right - outer.cx;
    if (outer.cy > height) at.y = monitor.bottom - outer.cy;
    return at;
}

bool PanelHasEditor(PresetTool tool, int kind) noexcept {
    const SettingPanelTraits& t = PanelTraits(tool);
    // Only the first buttonCount entries are read; the eraser's two default entries are never
    // matched.
    for (int i = 0; i < t.buttonCount; ++i)
        if (t.buttons[static_cast<size_t>(i)].editor == kind) return kind != kEditorNone;
    return false;
}

int EditorCommand(int kind) noexcept {
    switch (kind) {
        case kEditorColor: return kCmdLineColor;
        case kEditorWidth: return kCmdLineWidth;
        case kEditorOpacity: return kCmdLineOpacity;
        case kEditorShape: return kCmdFeature;
        default: return 0;
    }
}

int EditorForCommand(PresetTool tool, int command) noexcept {
    const SettingPanelTraits& t = PanelTraits(tool);
    for (int i = 0; i < t.buttonCount; ++i)
        if (t.buttons[static_cast<size_t>(i)].command == command)
            return t.buttons[static_cast<size_t>(i)].editor;
    return kEditorNone;
}

int ShapeRow(BYTE code) noexcept {
    // Codes 0 and 8 both give row 7, so the row alone cannot tell which one was stored.
    if (code == 0) return kShapeRows - 1;
    if (code <= kShapeRows) return code - 1;
    return -1;
}

BYTE ShapeFromClick(int y) noexcept {
    // Clicks outside the list go to the nearest row: y = 45 gives row 2 and code 3, y = 200 gives
    // code 8. Code 0 is never produced.
    int row = y < 0 ? 0 : y / kShapeRowHeight;
    if (row >= kShapeRows) row = kShapeRows - 1;
    return static_cast<BYTE>(row + 1);
}

bool StarEnabled(BYTE code) noexcept { return code == 0 || code >= 5; }

SIZE EraserWidthEditorSize(SIZE picker) noexcept { return SIZE{picker.cx, picker.cy + kCleanAllHeight}; }

int EraserSizeFromClick(int x, int y) noexcept {
    // The strip takes y up to 31 at any x; y = 40 reaches the picker as 8, since the picker counts
    // from its own top.
    if (y < kCleanAllHeight) return -1;
    return SystemToolbar::HitTestWidthPanel(x, y - kCleanAllHeight);
}

POINT ParkingCorner(const RECT* shellWindow, const RECT& virtualScreen) noexcept {
    // right and bottom lie just past the rectangle, so a window whose top-left is put there starts
    // outside it.
    if (shellWindow) return POINT{shellWindow->right, shellWindow->bottom};
    return POINT{virtualScreen.right, virtualScreen.bottom};
}

}  // namespace SystoolLayer
