#pragma once

#include <windows.h>

namespace ScreenLayer {

// Has the window under the cursor choose its cursor again, as a move to where the pointer rests
// would, without moving the pointer. A move "to where the cursor is" reads a place the system may
// not have caught up with yet (the pointer has gone on) and would take the pointer back there.
// Only this thread's windows are asked: the layers' cursors follow this thread's state.
inline void ChooseCursorAgain() {
    POINT p{};
    if (!::GetCursorPos(&p)) return;
    const HWND under = ::WindowFromPoint(p);
    if (!under || ::GetWindowThreadProcessId(under, nullptr) != ::GetCurrentThreadId()) return;
    const LRESULT hit = ::SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                   MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

}  // namespace ScreenLayer
