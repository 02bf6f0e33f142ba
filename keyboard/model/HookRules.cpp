#include "HookRules.h"

#include <cstdlib>

namespace tastiq {
namespace {
constexpr unsigned kMouseMove = 0x200, kLButtonDown = 0x201, kLButtonUp = 0x202, kMouseWheel = 0x20A;
}

void CHookFilter::SetDoubleClick(unsigned timeMs, int width, int height) {
    m_dblTime = timeMs;
    m_dblWidth = width;
    m_dblHeight = height;
}

unsigned CHookFilter::OnMouse(unsigned message, int x, int y, unsigned time, bool overKeyboard,
                              bool captured) {
    if (!overKeyboard && !captured) {
        if (message == kLButtonDown) m_haveDown = false;
        return 0;
    }
    switch (message) {
        case kMouseMove: return UM_HOOK_MOUSEMOVE;
        case kLButtonUp: return UM_HOOK_LBUTTONUP;
        case kMouseWheel: return UM_HOOK_MOUSEWHEEL;
        case kLButtonDown: {
            // The system's rule: a second press within the time and the rectangle centred on the
            // first is a double click, and the press after it starts anew. Times wrap.
            const bool dbl = m_haveDown && time - m_downTime <= m_dblTime &&
                             std::abs(x - m_downX) <= m_dblWidth / 2 &&
                             std::abs(y - m_downY) <= m_dblHeight / 2;
            m_haveDown = !dbl;
            m_downTime = time;
            m_downX = x;
            m_downY = y;
            return dbl ? UM_HOOK_LBUTTONDBLCLK : UM_HOOK_LBUTTONDOWN;
        }
        default: return 0;
    }
}

bool CHookFilter::CursorCheckDue(unsigned time) {
    if (m_haveCheck && time - m_lastCheck < kCursorCheckIntervalMs) return false;
    m_haveCheck = true;
    m_lastCheck = time;
    return true;
}

}  // namespace tastiq
