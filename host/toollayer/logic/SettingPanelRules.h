#pragma once
// The rules of the tool-settings panels without a window system: the table of the five panels
// (title, class name, button strip, editors), the window's size and place on a monitor, and the
// values that the editor pads' clicks make of a preset.

#include <LxBoard/LxTypes.h>

#include <array>

#include "ToolPresets.h"

namespace SystoolLayer {

using SystemToolbar::PresetTool;

// The editors a panel opens beside its button strip.
enum EditorKind : int {
    kEditorNone = -1,
    kEditorColor = 0,
    kEditorWidth = 1,
    kEditorOpacity = 2,
    kEditorShape = 3,
};

// Command ids of the strip (the popup "Setting" of the host's menu resource 128); OK is 1.
constexpr int kCmdLineColor = 32793;
constexpr int kCmdLineWidth = 32794;
constexpr int kCmdLineOpacity = 32795;
constexpr int kCmdFeature = 32798;
constexpr int kCmdStar = 32799;
constexpr int kCmdOk = 1;

// Strip geometry: 47 pixels right of the preset area, square buttons 3 pixels in, OK at the bottom.
constexpr int kStripWidth = 47;
constexpr int kStripInset = 3;
constexpr int kStripButtonSize = 44;
constexpr int kOkButtonHeight = 29;

// The extended styles of the strip's buttons (bits of lxw::CnButton).
constexpr unsigned kImageButtonStyle = 0x910000;  // check box, hover image, no focus rectangle
constexpr unsigned kStarButtonStyle = 0xB10000;   // the same, transparent
constexpr unsigned kOkButtonStyle = 0x100000;     // hover image only

struct StripButton {
    int command = 0;
    int top = 0;
    EditorKind editor = kEditorNone;  // the Star button opens none
};

struct SettingPanelTraits {
    PresetTool tool;
    const wchar_t* className;  // the window class and run-time name, "Bcn_SettingNormalPen"
    const wchar_t* titleKey;   // section "SCRIBORA" of the language
    int buttonCount;           // image buttons, in the order they are made
    std::array<StripButton, 3> buttons;
    bool star;             // the regular polygon's Star check box and caption font
    bool mirrorsForRtl;    // WS_EX_LAYOUTRTL in a right-to-left language
    const wchar_t* okKey;  // the OK caption's language key, or null for "OK"
};

const SettingPanelTraits& PanelTraits(PresetTool tool) noexcept;

// The preset area is the tool's preset panel; the client area adds the strip.
SIZE PanelClientSize(PresetTool tool) noexcept;
// The window's top-left for an outer size: centred on the monitor (divisions truncating toward
// zero); a window wider or taller than the monitor lines its right or bottom edge up with it.
POINT PanelWindowOrigin(const RECT& monitor, SIZE outer) noexcept;

bool PanelHasEditor(PresetTool tool, int kind) noexcept;
// The strip button that anchors an editor kind, 0 for none.
int EditorCommand(int kind) noexcept;
// The editor kind a strip command opens in this panel, kEditorNone for others.
int EditorForCommand(PresetTool tool, int command) noexcept;

// ---- the editors' values --------------------------------------------------------------------
// Shape list: eight rows of 100 x 20; codes 1..8 are rows 0..7, and 0 (eight corners as read)
// is row 7. -1 for any other code.
constexpr int kShapeRowHeight = 20;
constexpr int kShapeRows = 8;
constexpr SIZE kShapeEditorSize{100, kShapeRows* kShapeRowHeight};
int ShapeRow(BYTE code) noexcept;
// The code a click at y stores: the row counted from 1 (1..8).
BYTE ShapeFromClick(int y) noexcept;
// Star applies to five or more corners (0 is eight).
bool StarEnabled(BYTE code) noexcept;

// The eraser's width editor: a "Clean All" strip of 32 pixels above the width picker.
constexpr int kCleanAllHeight = 32;
SIZE EraserWidthEditorSize(SIZE picker) noexcept;
// -1 (erase all) in the strip, else the picker's width for the row below it.
int EraserSizeFromClick(int x, int y) noexcept;

// Where a hidden panel is parked: the shell window's bottom-right corner, or the virtual
// screen's when there is no shell window.
POINT ParkingCorner(const RECT* shellWindow, const RECT& virtualScreen) noexcept;

}  // namespace SystoolLayer
