#pragma once
// What the hook library tells the keyboard window about the system's mouse and keys.
// Platform-neutral; the hook procedures feed it and post what it answers.

namespace tastiq {

constexpr unsigned UM_HOOK_LBUTTONDOWN = 0x40A;
constexpr unsigned UM_HOOK_LBUTTONUP = 0x40B;
constexpr unsigned UM_HOOK_MOUSEMOVE = 0x40C;
constexpr unsigned UM_HOOK_MOUSEWHEEL = 0x40F;
constexpr unsigned UM_HOOK_LBUTTONDBLCLK = 0x412;
constexpr unsigned UM_HOOK_KEY = 0x432;
constexpr unsigned UM_HOOK_CURSOR_CHECK = 0x43C;
constexpr unsigned UM_HOOK_MOUSE_NOTIFY = 0x784;
constexpr unsigned kCursorCheckIntervalMs = 200;

class CHookFilter {
public:
    // The system's double-click time and rectangle (SM_CXDOUBLECLK by SM_CYDOUBLECLK).
    void SetDoubleClick(unsigned timeMs, int width, int height);

    // The notice for a mouse message (WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL)
    // at a screen point, or 0. Only over the keyboard or while it holds the capture: a press
    // elsewhere belongs to the program under it.
    unsigned OnMouse(unsigned message, int x, int y, unsigned time, bool overKeyboard, bool captured);
    // Whether a cursor check is due for a mouse event at this time (at most one per interval).
    bool CursorCheckDue(unsigned time);
    // Keys typed on a keyboard are mirrored; those synthesized (ours among them) are not.
    static bool ReportKey(bool injected) { return !injected; }

private:
    unsigned m_dblTime = 500;
    int m_dblWidth = 4;
    int m_dblHeight = 4;
    bool m_haveDown = false;
    unsigned m_downTime = 0;
    int m_downX = 0;
    int m_downY = 0;
    bool m_haveCheck = false;
    unsigned m_lastCheck = 0;
};

}  // namespace tastiq
