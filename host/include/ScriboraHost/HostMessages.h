#pragma once
// The host's private window messages and the codes of its layer notifications. The numbers are
// fixed: the skin's tool bar and the plug-ins, built apart from the host, use them too.

#include <LxBoard/IBoardContents.h>  // UM_CONTENTS_DESTROYED: contents -> its host window (sent)
#include <LxBoard/LxTypes.h>

// Board contents and their host windows.
constexpr UINT UM_CONTENTS_REMOVED = 0x4FE;  // host window -> main window (posted)

// Tray icon and the core library's hooks.
constexpr UINT UM_TRAY_NOTIFY = 0x4FB;
constexpr UINT UM_CAPTURE_MOUSE = 0x4FC;  // wParam: bits 0-7 kind (BIM_*), bits 8-15 100; lParam: x, y
constexpr UINT UM_CAPTURE_HOTKEY = 0x4FD;

// Layer host to layers.
constexpr UINT UM_LAYER_NOTIFY = 0x505;      // wParam: LAYER_NOTIFY_* code; lParam: its data
constexpr UINT UM_LAYER_COMMAND = 0x506;     // wParam: command | argument << 16; lParam: int* or 0
constexpr UINT UM_SHADER_SET_COLOR = 0x50E;  // wParam: COLORREF; lParam: alpha 0..255

// A layer's stroke notifications to its own window: wParam IStroke*, lParam 1 final, 0 not.
constexpr UINT UM_STROKE_UPDATE = 0x518;
constexpr UINT UM_PRINT_FINISHED = 0x519;

// LAYER_NOTIFY codes: wParam of UM_LAYER_NOTIFY.
constexpr int LAYER_NOTIFY_SHOW = 1;           // 1 shown, 0 hidden (or the profile-changed flag)
constexpr int LAYER_NOTIFY_DRAWING = 2;        // a captured screen opened (1) or closed (0)
constexpr int LAYER_NOTIFY_LINE_INFO = 11;     // address of the host's current LineInfo pointer
constexpr int LAYER_NOTIFY_SURFACE_INFO = 12;  // address of the current SurfaceInfo pointer
constexpr int LAYER_NOTIFY_TOOL_INFO = 13;     // address of the current ToolInfo pointer
constexpr int LAYER_NOTIFY_DISPLAY_CHANGED = 30;
constexpr int LAYER_NOTIFY_HOTKEY_SHOW = 40;

// Layer indices of the layer host.
constexpr int LAYER_INDEX_NONE = -1;
constexpr int LAYER_INDEX_TOOLBAR = -2;
constexpr int LAYER_INDEX_CAPTURED_SCREEN = -3;
