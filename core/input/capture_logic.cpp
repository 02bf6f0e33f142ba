/*
 * Turns mouse and key messages into small kind numbers, remembers what earlier events left behind,
 * and packs results into message parameters. MouseKindOf comes first for mouse messages, and its
 * kind drives the held-button bits; kind 0 leaves them untouched. Cursor moves are judged from
 * remembered places, so events must be fed in the order they happen. Key messages update modifier
 * flags, whose bits HotkeyMatches compares with an entry. Nothing here locks, so calls on one
 * object must not overlap.
 */
#include "capture_logic_p.h"

#include <iterator>

namespace lxboard::input {

unsigned MouseKindOf(unsigned message) noexcept {
    // Both message ranges run in the order of the kinds, so one subtraction serves: 0x0202 -
    // 0x0200 + 1 = 3, kLButtonUp, and 0x00A2 also gives 3.
    if (message >= kWmMouseMove && message <= kWmMButtonDblClk) return message - kWmMouseMove + 1;
    if (message >= kWmNcMouseMove && message <= kWmNcMButtonDblClk) return message - kWmNcMouseMove + 1;
    return 0;
}

bool IsButtonUpMessage(unsigned message) noexcept {
    unsigned kind = MouseKindOf(message);
    return kind == kLButtonUp || kind == kRButtonUp || kind == kMButtonUp;
}

std::uintptr_t PackMouseWParam(unsigned kind) noexcept {
    return static_cast<std::uintptr_t>((kind & 0xFFu) | (100u << 8));
}

std::intptr_t PackScreenPoint(int x, int y) noexcept {
    // Unsigned casts keep negative coordinates in two's complement: x = -5, y = 2 packs to
    // 0x0002FFFB, so a reader must sign-extend each word.
    std::uint32_t packed =
        (static_cast<std::uint32_t>(x) & 0xFFFFu) | ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16);
    return static_cast<std::intptr_t>(packed);
}

std::uintptr_t PackHotkeyWParam(unsigned kind, unsigned key, unsigned modifiers) noexcept {
    std::uint32_t packed = (kind & 0xFFFFu) | ((key & 0xFFu) << 16) | ((modifiers & 0xFFu) << 24);
    return static_cast<std::uintptr_t>(packed);
}

void CursorFollow::Reset(ScreenPoint cursor) noexcept {
    *this = CursorFollow{};
    m_known = cursor;
}

bool CursorFollow::ShouldMove(ScreenPoint point, ScreenPoint cursor, std::uint32_t time) noexcept {
    if (cursor != m_known) {
        // Something else moved the cursor since.
        m_movedAway[m_next] = Place{m_known, time, true};
        // The array is a ring: a fifth foreign move overwrites the oldest place.
        m_next = (m_next + 1) % static_cast<int>(std::size(m_movedAway));
        m_known = cursor;
    }
    if (point == cursor || (m_hasLeft && point == m_left)) return false;
    // The signed difference stays right when the 32-bit time wraps.
    for (const Place& place : m_movedAway) {
        // Reports older than the moment the move was seen count as within the while.
        if (place.set && place.at == point && static_cast<std::int32_t>(time - place.time) < kMovedAwayMs)
            return false;
    }
    // After a move from A to B, a report at A is refused; a further move to C makes B the refused
    // place instead.
    m_left = cursor;
    m_hasLeft = true;
    m_known = point;
    return true;
}

void CursorFollow::Passed(ScreenPoint point) noexcept {
    // Without this, the system's own move would look like a foreign one at the next kept event.
    m_known = point;
    m_hasLeft = false;
}

namespace {
// Held bit of the button a kind belongs to (0 for moves).
unsigned ButtonBit(unsigned kind) noexcept {
    switch (kind) {
        case kLButtonDown:
        case kLButtonUp:
        case kLButtonDblClk: return 1u;
        case kRButtonDown:
        case kRButtonUp:
        case kRButtonDblClk: return 2u;
        case kMButtonDown:
        case kMButtonUp:
        case kMButtonDblClk: return 4u;
        default: return 0;
    }
}
constexpr unsigned kPassedMoveBit = 0x80;
}  // namespace

unsigned MouseCaptureState::OnPassed(unsigned message) noexcept {
    unsigned kind = MouseKindOf(message);
    if (kind == 0) return 0;
    if (kind == kMouseMove) {
        if (m_bits & kPassedMoveBit) return 0;
        m_bits |= kPassedMoveBit;
    }
    return kind | kMousePassed;
}

unsigned MouseCaptureState::OnCaptured(unsigned message) noexcept {
    unsigned kind = MouseKindOf(message);
    if (kind == 0) return 0;
    if (unsigned bit = ButtonBit(kind)) {
        bool down = kind == kLButtonDown || kind == kRButtonDown || kind == kMButtonDown;
        if (down) {
            m_bits |= bit;
        } else {
            m_bits &= ~bit;
        }
    }
    // Rearms OnPassed, so the next passed move is reported again.
    m_bits &= ~kPassedMoveBit;
    return kind;
}

std::vector<unsigned> MouseCaptureState::TakeHeldReleases() {
    std::vector<unsigned> ups;
    if (m_bits & 1u) ups.push_back(kLButtonUp);
    if (m_bits & 2u) ups.push_back(kRButtonUp);
    if (m_bits & 4u) ups.push_back(kMButtonUp);
    m_bits = 0;
    return ups;
}

unsigned HotkeyState::OnKey(unsigned message, unsigned vk) noexcept {
    unsigned kind = 0;
    if (message == kWmKeyDown || message == kWmSysKeyDown) {
        kind = kKeyDown;
    } else if (message == kWmKeyUp || message == kWmSysKeyUp) {
        kind = kKeyUp;
    } else {
        return 0;
    }
    bool down = kind == kKeyDown;
    // Flags change before the caller reads Modifiers, so pressing Ctrl already counts as Ctrl
    // held, and its release does not.
    switch (vk) {
        case kVkLControl:
        case kVkRControl: m_ctrl = down; break;
        case kVkLMenu:
        case kVkRMenu: m_alt = down; break;
        case kVkLShift:
        case kVkRShift: m_shift = down; break;
        case kVkLWin:
        case kVkRWin: m_win = down; break;
        default: break;
    }
    return kind;
}

unsigned HotkeyState::Modifiers() const noexcept {
    return (m_ctrl ? kModCtrl : 0u) | (m_shift ? kModShift : 0u) | (m_alt ? kModAlt : 0u) |
           (m_win ? kModWin : 0u);
}

// The parameters put alt before shift, unlike the bit order in Modifiers.
void HotkeyState::Set(bool ctrl, bool alt, bool shift, bool win) noexcept {
    m_ctrl = ctrl;
    m_alt = alt;
    m_shift = shift;
    m_win = win;
}

bool HotkeyMatches(unsigned entry, unsigned vk, unsigned modifiers) noexcept {
    unsigned key = entry & 0xFFu;
    // Entry 0x0141 matches key 0x41 with Ctrl alone (1), not with Ctrl and Shift (3); 0x0100 takes
    // any key with Ctrl.
    return (entry >> 8) == modifiers && (key == 0 || key == vk);
}

}  // namespace lxboard::input
