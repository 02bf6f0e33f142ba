#include "KeyInput.h"

#include <cstdio>

namespace tastiq {
namespace {

constexpr std::uint16_t kShift = 0x10, kCtrl = 0x11, kAlt = 0x12, kWin = 0x5B;
constexpr std::uint16_t kCaps = 0x14, kHangul = 0x15, kHanja = 0x19, kNumLock = 0x90, kScrollLock = 0x91;
constexpr std::uint16_t kNoKey = 0xFFFF;
constexpr std::uint8_t kAllModifiers = kDeviceCtrl | kDeviceShift | kDeviceAlt | kDeviceWin;

bool IsSticky(std::uint16_t vk) { return vk == kShift || vk == kCtrl || vk == kAlt || vk == kWin; }
bool IsToggleSend(std::uint16_t vk) {
    return vk == kCaps || vk == kHangul || vk == kHanja || vk == kNumLock || vk == kScrollLock;
}

bool* LatchOf(KeyState& s, std::uint16_t vk) {
    switch (vk) {
        case kShift: return &s.shiftLatch;
        case kCtrl: return &s.ctrlLatch;
        case kAlt: return &s.altLatch;
        case kWin: return &s.winLatch;
        default: return nullptr;
    }
}

std::uint8_t DeviceBitOf(std::uint16_t vk) {
    switch (vk) {
        case kCtrl: return kDeviceCtrl;
        case kShift: return kDeviceShift;
        case kAlt: return kDeviceAlt;
        case kWin: return kDeviceWin;
        default: return 0;
    }
}

struct ExtendedUsage {
    std::uint8_t scan;
    std::uint8_t usage;
};
// Extended (0xE0) make codes: the navigation block by its own usages (not the keypad's that the
// same unextended codes carry), then the other extended keys a face or a layout may send.
constexpr ExtendedUsage kExtendedUsages[] = {
    {0x52, 0x49}, {0x47, 0x4A}, {0x49, 0x4B}, {0x53, 0x4C}, {0x4F, 0x4D}, {0x51, 0x4E}, {0x4D, 0x4F},
    {0x4B, 0x50}, {0x50, 0x51}, {0x48, 0x52}, {0x1C, 0x58}, {0x35, 0x54}, {0x37, 0x46}, {0x45, 0x53},
    {0x5D, 0x65}, {0x1D, 0xE4}, {0x38, 0xE6}, {0x5B, 0xE3}, {0x5C, 0xE7},
};

// Virtual keys that are always extended keys, whatever the system's mapping says of them (some
// mappings give the navigation keys their bare keypad scan codes).
// PgUp, PgDn, End, Home, the arrows, Insert, Delete, the Windows keys, Apps, keypad /, Num Lock,
// right Ctrl and right Alt.
constexpr std::uint8_t kExtendedVks[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2D,
                                         0x2E, 0x5B, 0x5C, 0x5D, 0x6F, 0x90, 0xA3, 0xA5};
bool IsExtendedVk(std::uint8_t vk) {
    for (const std::uint8_t e : kExtendedVks) {
        if (e == vk) return true;
    }
    return false;
}

}  // namespace

unsigned ExtendedScanCode(std::uint8_t vk, unsigned scanEx) {
    if (scanEx != 0 && (scanEx & 0xFF00) == 0 && IsExtendedVk(vk)) return 0xE000 | scanEx;
    return scanEx;
}

std::uint8_t UsageFromScanCodeEx(unsigned scanEx) {
    if ((scanEx & 0xFF00) == 0xE000) {
        for (const auto& e : kExtendedUsages) {
            if (e.scan == (scanEx & 0xFF)) return e.usage;
        }
        return 0;
    }
    if ((scanEx & 0xFF00) != 0) return 0;
    return UsageFromScanCode(scanEx);
}

CKeyInput::CKeyInput(const CKeyTables& tables, KeyState& state, IKeyInputHost& host)
    : m_tables(tables), m_state(state), m_host(host) {}

std::uint16_t CKeyInput::LookUp(std::int16_t column, std::int16_t row) const {
    return m_tables.VirtualKey(column, row);
}

void CKeyInput::StopRepeat() {
    if (m_repeatTimer != 0) {
        m_host.StopTimer(m_repeatTimer);
        m_repeatTimer = 0;
    }
}

void CKeyInput::PressKeyAt(float faceX, float faceY) {
    // While the keyboard stops, a press handled inside one of its frame commands would outlive it.
    if (m_stopping > 0) return;
    ReleaseKey();
    FaceKey key;
    if (!m_host.FindKeyAt(faceX, faceY, key)) return;
    m_state.pressedColumn = key.column;
    m_state.pressedRow = key.row;
    const std::uint16_t vk = LookUp(key.column, key.row);
    if (!IsInternalVk(vk) && !IsSticky(vk) && vk != kCaps && vk != kNumLock && vk != kScrollLock) {
        StopRepeat();
        m_host.StartTimer(TIMER_KEY_REPEAT_DELAY, kRepeatDelayMs);
        m_repeatTimer = TIMER_KEY_REPEAT_DELAY;
    }
    m_pressedToFrame = m_deviceKeyboard;
    m_pressedIndex = key.index;
    KeyDownWay(key.column, key.row, m_pressedToFrame);
    m_host.Repaint();
}

void CKeyInput::ReleaseKey() {
    if (m_state.pressedColumn < 0 && m_state.pressedRow < 0) return;
    StopRepeat();
    // The key is no longer pressed before its up goes out: a frame command handles the window's
    // messages while it waits, and a press among them is then the pressed key, not undone here.
    const std::int16_t column = m_state.pressedColumn, row = m_state.pressedRow;
    m_state.pressedColumn = -1;
    m_state.pressedRow = -1;
    m_pressedIndex = -1;
    KeyUpWay(column, row, m_pressedToFrame);
    m_host.Repaint();
}

bool CKeyInput::ReleaseModifiers(std::uint8_t which) {
    // The state first, the ups after: a key pressed inside one of their frame commands finds
    // these modifiers already released.
    const std::uint8_t sent = m_sentModifiers & which, toFrame = m_sentToFrame & which;
    m_sentModifiers &= static_cast<std::uint8_t>(~which);
    m_sentToFrame &= static_cast<std::uint8_t>(~which);
    bool latched = false;
    for (const std::uint16_t m : {kShift, kCtrl, kWin, kAlt}) {
        if (!(which & DeviceBitOf(m))) continue;
        bool* latch = LatchOf(m_state, m);
        latched = latched || *latch;
        *latch = false;
    }
    for (const std::uint16_t m : {kShift, kCtrl, kWin, kAlt}) {
        const std::uint8_t bit = DeviceBitOf(m);
        if (sent & bit) SendKeyWay(m, true, (toFrame & bit) != 0);
    }
    return latched;
}

void CKeyInput::ReleaseAll() {
    ++m_stopping;
    ReleaseKey();
    if (ReleaseModifiers(kAllModifiers)) m_host.Repaint();
    --m_stopping;
}

void CKeyInput::OnDeviceLost() {
    ++m_stopping;
    ReleaseKey();
    // The modifiers that went down at the frame are put up there while it can still be reached;
    // those sent through the system stay down and latched.
    if (ReleaseModifiers(m_sentToFrame)) m_host.Repaint();
    m_trackedContact = -1;
    --m_stopping;
}

bool CKeyInput::OnTimer(unsigned id) {
    if (id == TIMER_KEY_REPEAT_DELAY) {
        m_host.StopTimer(TIMER_KEY_REPEAT_DELAY);
        m_host.StartTimer(TIMER_KEY_REPEAT, kRepeatPeriodMs);
        m_repeatTimer = TIMER_KEY_REPEAT;
        return true;
    }
    if (id == TIMER_KEY_REPEAT) {
        if (!KeyDownWay(m_state.pressedColumn, m_state.pressedRow, m_pressedToFrame)) {
            m_host.StopTimer(TIMER_KEY_REPEAT);
            m_repeatTimer = 0;
        }
        return true;
    }
    return false;
}

bool CKeyInput::KeyDown(std::int16_t column, std::int16_t row) {
    return KeyDownWay(column, row, m_deviceKeyboard);
}

bool CKeyInput::KeyDownWay(std::int16_t column, std::int16_t row, bool toFrame) {
    if (column < 0 || row < 0) return false;
    const std::uint16_t vk = LookUp(column, row);
    if (bool* latch = LatchOf(m_state, vk)) {
        // A latch mirrored from a physical key was never sent down: clearing it sends nothing.
        const std::uint8_t bit = DeviceBitOf(vk);
        *latch = !*latch;
        if (*latch) {
            m_sentModifiers |= bit;
            if (toFrame)
                m_sentToFrame |= bit;
            else
                m_sentToFrame &= static_cast<std::uint8_t>(~bit);
            SendKeyWay(vk, false, toFrame);
        } else if (m_sentModifiers & bit) {
            const bool wentToFrame = (m_sentToFrame & bit) != 0;
            m_sentModifiers &= static_cast<std::uint8_t>(~bit);
            m_sentToFrame &= static_cast<std::uint8_t>(~bit);
            SendKeyWay(vk, true, wentToFrame);
        }
    } else if (vk == VKEY_FN) {
        m_state.fnLatch = !m_state.fnLatch;
    } else if (vk != VKEY_SPARE1 && vk != VKEY_SPARE2) {
        if (IsToggleSend(vk)) {
            SendKeyWay(vk, false, toFrame);
            SendKeyWay(vk, true, toFrame);
        } else {
            SendKeyWay(vk, false, toFrame);
        }
        // A latched modifier applies to one following key.
        ReleaseModifiers(kAllModifiers);
    }
    m_host.ResetIdle();
    return true;
}

bool CKeyInput::KeyUp(std::int16_t column, std::int16_t row) {
    return KeyUpWay(column, row, m_deviceKeyboard);
}

bool CKeyInput::KeyUpWay(std::int16_t column, std::int16_t row, bool toFrame) {
    if (column < 0 || row < 0) return false;
    const std::uint16_t vk = LookUp(column, row);
    if (IsSticky(vk) || IsToggleSend(vk) || vk == VKEY_FN || vk == VKEY_SPARE2) return false;
    if (vk == VKEY_SPARE1) return true;
    SendKeyWay(vk, true, toFrame);
    return true;
}

void CKeyInput::SendKey(std::uint16_t vk, bool release) { SendKeyWay(vk, release, m_deviceKeyboard); }

void CKeyInput::SendKeyWay(std::uint16_t vk, bool release, bool toFrame) {
    if (vk == kNoKey || IsInternalVk(vk)) return;
    const std::uint8_t low = static_cast<std::uint8_t>(vk & 0xFF);
    // VkKeyScanW's high byte: 1 Shift, 2 Ctrl, 4 Alt; a latched modifier is already down.
    const unsigned high = vk >> 8;
    std::uint8_t extra = 0;
    if ((high & 1) && !m_state.shiftLatch) extra |= kDeviceShift;
    if ((high & 2) && !m_state.ctrlLatch) extra |= kDeviceCtrl;
    if ((high & 4) && !m_state.altLatch) extra |= kDeviceAlt;
    SendOne(low, release, release ? 0 : extra, toFrame);
}

void CKeyInput::SendOne(std::uint8_t vk, bool release, std::uint8_t extra, bool toFrame) {
    if (toFrame) {
        std::uint8_t usage = 0;
        if (const std::uint8_t bit = DeviceBitOf(vk)) {
            if (release)
                m_deviceModifiers &= static_cast<std::uint8_t>(~bit);
            else
                m_deviceModifiers |= bit;
        } else if (vk == kHangul) {
            usage = 0x90;
        } else if (vk == kHanja) {
            usage = 0x91;
        } else {
            usage = UsageFromScanCodeEx(ExtendedScanCode(vk, m_host.MapVkToScanEx(vk)));
        }
        if (release) {
            m_deviceModifiers = 0;
            usage = 0;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%s=%02X,%02X", "keyboard",
                      static_cast<unsigned>(m_deviceModifiers | extra), static_cast<unsigned>(usage));
        m_host.SendDeviceText(text);
        return;
    }
    const auto event = [this](std::uint8_t key, bool up) {
        const unsigned scan = ExtendedScanCode(key, m_host.MapVkToScanEx(key));
        KeyEvent e;
        e.vk = key;
        e.scan = static_cast<std::uint8_t>(scan & 0xFF);
        e.extended = (scan & 0xFF00) == 0xE000;
        e.release = up;
        m_host.SendKeyEvent(e);
    };
    constexpr std::uint8_t order[3][2] = {{kDeviceShift, kShift}, {kDeviceCtrl, kCtrl}, {kDeviceAlt, kAlt}};
    for (const auto& m : order) {
        if (extra & m[0]) event(m[1], false);
    }
    event(vk, release);
    for (int i = 2; i >= 0; --i) {
        if (extra & order[i][0]) event(order[i][1], true);
    }
}

void CKeyInput::OnTouchPoints(std::span<const TouchContact> points) {
    if (!m_useHidTpt) return;
    // The first point of a report is not a contact of its own.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const TouchContact& p = points[i];
        if (p.flags == 2)
            OnTouchDown(p.x, p.y, p.index);
        else if (p.flags == 4)
            OnTouchUp(p.index);
    }
}

void CKeyInput::OnTouchDown(long x, long y, int index) {
    float fx = 0, fy = 0;
    m_host.ScreenToFace(x, y, fx, fy);
    if (index != m_trackedContact) {
        if (m_trackedContact >= 0) ReleaseKey();
        m_trackedContact = index;
    }
    if (m_useHidTpt) PressKeyAt(fx, fy);
}

void CKeyInput::OnTouchUp(int index) {
    if (index == m_trackedContact && m_useHidTpt) ReleaseKey();
}

void CKeyInput::OnHookKey(unsigned message, std::uint16_t vk) {
    m_host.ResetIdle();
    // The face sends its modifiers as the left keys (their scan codes): the other hand's key is
    // another key in the system, and its up leaves the face's key down.
    const bool leftKey = vk == 0xA0 || vk == 0xA2 || vk == 0xA4 || vk == kWin;
    if (vk == 0xA0 || vk == 0xA1) vk = kShift;
    if (vk == 0xA2 || vk == 0xA3) vk = kCtrl;
    if (vk == 0xA4 || vk == 0xA5) vk = kAlt;
    // Only the modifiers are mirrored. The face's pressed key and its repeat belong to the face: a
    // physical key taking them over would leave the face's key without its up and repeat the
    // physical one.
    bool* latch = LatchOf(m_state, vk);
    if (!latch) return;
    if (message == kMsgKeyDown || message == kMsgSysKeyDown) {
        if (*latch) return;
        *latch = true;
        m_host.Repaint();
    } else if (message == kMsgKeyUp || message == kMsgSysKeyUp) {
        // The physical key's up released the modifier in the system, one sent by this keyboard
        // too: it is not sent up a second time. Another key's up (the other hand's, or one of
        // unknown side) leaves this keyboard's key down: the latch holds, and the face sends the
        // up itself.
        // A modifier that went down as the frame's text is held by the frame, whose own reports
        // come back here as physical keys (an echo of an earlier unlatch may come after a new
        // latch): the frame's modifier is put up only by the frame's text, and the latch holds.
        const std::uint8_t bit = DeviceBitOf(vk);
        if (m_sentModifiers & bit) {
            if (!leftKey || (m_sentToFrame & bit)) return;
            m_sentModifiers &= static_cast<std::uint8_t>(~bit);
        }
        if (!*latch) return;
        *latch = false;
        m_host.Repaint();
    }
}

}  // namespace tastiq
