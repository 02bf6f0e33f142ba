#pragma once
// Global input capture: a low-level mouse hook that keeps the desktop's mouse events for one
// window of the host (posting them there instead), and a low-level keyboard hook that reports hot
// keys wherever the focus is. Only the first process that loads the library on a desktop session
// gets the dispatcher; the hooks run on the thread that starts them, which must keep pumping
// messages.

#include "LxBoard/LxBoardApi.h"
#include "LxBoard/LxTypes.h"

namespace BoardManagerInterface {

enum BiAction : int {
    BI_MOUSE_HOOK_START = 10,              // HWND target, UINT message -> BOOL
    BI_MOUSE_HOOK_STOP = 11,               // -> 1; posts releases of held buttons first
    BI_MOUSE_SET_CAPTURE_WND = 12,         // HWND capture or null, BOOL client area only -> 1
    BI_MOUSE_ADD_PASSTHROUGH_WND = 13,     // HWND -> 1
    BI_MOUSE_REMOVE_PASSTHROUGH_WND = 14,  // HWND -> 1
    BI_KEY_HOOK_START = 20,                // HWND target, UINT message -> BOOL
    BI_KEY_HOOK_STOP = 21,                 // -> 1
    BI_KEY_ADD_HOTKEY = 22,                // UINT entry -> 1
    BI_KEY_REMOVE_HOTKEY = 23,             // UINT entry -> 1
};

// Mouse kinds: low byte of the posted wParam (bits 8-15 hold 100); lParam is the screen point.
enum : unsigned {
    BIM_MOVE = 1,
    BIM_LBUTTONDOWN = 2,
    BIM_LBUTTONUP = 3,
    BIM_LBUTTONDBLCLK = 4,
    BIM_RBUTTONDOWN = 5,
    BIM_RBUTTONUP = 6,
    BIM_RBUTTONDBLCLK = 7,
    BIM_MBUTTONDOWN = 8,
    BIM_MBUTTONUP = 9,
    BIM_MBUTTONDBLCLK = 10,
    BIM_PASSED = 0x80,  // added when the event went on to the system
};

// Hot-key entries: virtual key in bits 0-7 (0 = any key), modifier bits in bits 8-15. The posted
// wParam holds the kind in bits 0-15, the entry's key byte in 16-23 and the modifiers in 24-31.
enum : unsigned {
    BIK_CTRL = 1,
    BIK_SHIFT = 2,
    BIK_ALT = 4,
    BIK_WIN = 8,
    BIK_KEYDOWN = 1,
    BIK_KEYUP = 2,
};

#if defined(_WIN32)
// The dispatcher: an action followed by that action's arguments.
typedef INT_PTR (*BiActionProc)(BiAction action, ...);

// The dispatcher, or null in a process that does not own the capture, on a second call before
// BiDeinitialize, or when the table lock cannot be made.
LXBOARD_API BiActionProc BiInitialize();
// Stops the mouse capture and empties both tables; FALSE for anything but this process's
// dispatcher. The keyboard hook goes only with BI_KEY_HOOK_STOP.
LXBOARD_API BOOL BiDeinitialize(BiActionProc dispatcher);
#endif

}  // namespace BoardManagerInterface
