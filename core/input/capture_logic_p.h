#pragma once
// Decisions of the global mouse and keyboard capture, free of any system call: which mouse events
// pass to the system and which the capture keeps, what is posted for them, which hot-key entries
// match a key event and how the posted parameters are packed. The hooks feed them what the system
// tells; tests feed them tables.

#include <cstdint>
#include <vector>

namespace lxboard::input {

// Message and key numbers as the system defines them (kept here so this code needs no system
// header).
enum : unsigned {
    kWmMouseMove = 0x0200,
    kWmLButtonDown = 0x0201,
    kWmLButtonUp = 0x0202,
    kWmLButtonDblClk = 0x0203,
    kWmRButtonDown = 0x0204,
    kWmRButtonUp = 0x0205,
    kWmRButtonDblClk = 0x0206,
    kWmMButtonDown = 0x0207,
    kWmMButtonUp = 0x0208,
    kWmMButtonDblClk = 0x0209,
    kWmMouseWheel = 0x020A,
    kWmNcMouseMove = 0x00A0,
    kWmNcMButtonDblClk = 0x00A9,
    kWmKeyDown = 0x0100,
    kWmKeyUp = 0x0101,
    kWmSysKeyDown = 0x0104,
    kWmSysKeyUp = 0x0105,
    kVkLWin = 0x5B,
    kVkRWin = 0x5C,
    kVkLShift = 0xA0,
    kVkRShift = 0xA1,
    kVkLControl = 0xA2,
    kVkRControl = 0xA3,
    kVkLMenu = 0xA4,
    kVkRMenu = 0xA5,
};

// Mouse kinds of the posted wParam's low byte.
enum : unsigned {
    kMouseMove = 1,
    kLButtonDown = 2,
    kLButtonUp = 3,
    kLButtonDblClk = 4,
    kRButtonDown = 5,
    kRButtonUp = 6,
    kRButtonDblClk = 7,
    kMButtonDown = 8,
    kMButtonUp = 9,
    kMButtonDblClk = 10,
    kMousePassed = 0x80,
};

// Hot-key modifier bits and key event kinds.
enum : unsigned { kModCtrl = 1, kModShift = 2, kModAlt = 4, kModWin = 8 };
enum : unsigned { kKeyDown = 1, kKeyUp = 2 };

// The kind of a client or non-client mouse message; 0 for messages without one (wheel, extra
// buttons, anything else).
unsigned MouseKindOf(unsigned message) noexcept;
// Left, right or middle button release, client or non-client.
bool IsButtonUpMessage(unsigned message) noexcept;

// wParam of a posted mouse event: kind (with the passed flag) in bits 0-7, 100 in bits 8-15.
std::uintptr_t PackMouseWParam(unsigned kind) noexcept;
// lParam of a posted mouse event: x in the low word, y in the high word (each cut to 16 bits).
std::intptr_t PackScreenPoint(int x, int y) noexcept;
// wParam of a posted hot key: kind in bits 0-15, key byte in 16-23, modifier bits in 24-31.
std::uintptr_t PackHotkeyWParam(unsigned kind, unsigned key, unsigned modifiers) noexcept;

// The capture's view of the mouse buttons: bits 0-2 left, right, middle held (presses the capture
// kept); bit 7 set once a passed move has been reported.
class MouseCaptureState {
public:
    // A captured button is held: every event is captured without any look-up.
    bool ButtonHeld() const noexcept { return (m_bits & 0x7F) != 0; }
    unsigned Bits() const noexcept { return m_bits; }

    // The event went on to the system: the kind to post (with the passed flag), or 0 for none.
    // Only the first passed move after a captured event is reported.
    unsigned OnPassed(unsigned message) noexcept;
    // The capture keeps the event: the kind to post, or 0 when the message has none (it is
    // swallowed unreported).
    unsigned OnCaptured(unsigned message) noexcept;
    // The releases to post when the capture stops with buttons held (left, right, middle order);
    // clears the state.
    std::vector<unsigned> TakeHeldReleases();
    void Clear() noexcept { m_bits = 0; }

private:
    unsigned m_bits = 0;
};

// A screen point as the hooks see it.
struct ScreenPoint {
    int x = 0, y = 0;
    friend bool operator==(ScreenPoint, ScreenPoint) = default;
};

// Where the capture takes the cursor. A move the capture keeps does not move the cursor, so the
// capture moves it to the move's point. A system may report a cursor moved by a program once more
// at the place it left (Wine does, from the pointer grab of its warp). Followed, such a report is
// itself a program's move, reported the same way, and the cursor swings between the two places for
// good, one more event for the target at every swing. So the cursor is not taken back to the place
// the capture last took it from, nor, for a while, to a place something else took it from; the
// event is still reported (a pointer that really went straight back is one event behind).
class CursorFollow {
public:
    // How long a place the cursor was taken from by something else is not gone back to, in the
    // reports' milliseconds.
    static constexpr std::int32_t kMovedAwayMs = 1000;

    // The cursor's place when the hook starts.
    void Reset(ScreenPoint cursor) noexcept;
    // A kept event at `point`, reported at `time`, while the cursor is at `cursor`: whether the
    // capture moves the cursor to `point` (it is then taken to be there).
    bool ShouldMove(ScreenPoint point, ScreenPoint cursor, std::uint32_t time) noexcept;
    // An event at `point` went on to the system, which takes the cursor there itself.
    void Passed(ScreenPoint point) noexcept;

private:
    struct Place {
        ScreenPoint at;
        std::uint32_t time = 0;
        bool set = false;
    };
    ScreenPoint m_known{}, m_left{};
    bool m_hasLeft = false;
    Place m_movedAway[4];
    int m_next = 0;
};

// Window identities as plain numbers, so the ancestry walk can be tested on made-up trees.
using WindowId = std::uintptr_t;

// W belongs to P when W is P or P is found by following the parent chain from W. No window
// belongs to anything. The walk stops on a cycle-length bound, as a parent chain that loops would
// otherwise hold the hook forever.
template <typename ParentFn>
bool Belongs(WindowId w, WindowId p, ParentFn parentOf) {
    if (!w) return false;
    for (int depth = 0; w && depth < 4096; ++depth) {
        if (w == p) return true;
        w = parentOf(w);
    }
    return false;
}

// Whether an event over `under` (0 = no window counts) passes to the system: it does when it lies
// in a pass-through window (walked from the last entry to the first), or when a capture window is
// set and the event is not over it.
template <typename ParentFn>
bool ShouldPass(WindowId under, const std::vector<WindowId>& passThrough, WindowId captureWindow,
                ParentFn parentOf) {
    for (auto it = passThrough.rbegin(); it != passThrough.rend(); ++it) {
        if (Belongs(under, *it, parentOf)) return true;
    }
    return captureWindow != 0 && !Belongs(under, captureWindow, parentOf);
}

// Modifier keys as the keyboard hook sees them go down and up.
class HotkeyState {
public:
    // The key event's kind (kKeyDown or kKeyUp), or 0 for other messages; a modifier key updates
    // its flag first.
    unsigned OnKey(unsigned message, unsigned vk) noexcept;
    unsigned Modifiers() const noexcept;
    void Set(bool ctrl, bool alt, bool shift, bool win) noexcept;
    void Clear() noexcept { Set(false, false, false, false); }

private:
    bool m_ctrl = false, m_alt = false, m_shift = false, m_win = false;
};

// An entry matches when its modifier bits equal the current ones exactly and its key byte is 0
// (any key) or the event's key.
bool HotkeyMatches(unsigned entry, unsigned vk, unsigned modifiers) noexcept;

// Offers the matching entries, last to first, to `post` as packed wParams until one post
// succeeds. Returns whether one did.
template <typename PostFn>
bool DispatchHotkey(const std::vector<unsigned>& table, unsigned kind, unsigned vk, unsigned modifiers,
                    PostFn post) {
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        if (!HotkeyMatches(*it, vk, modifiers)) continue;
        if (post(PackHotkeyWParam(kind, *it & 0xFF, modifiers))) return true;
    }
    return false;
}

// Table edits of the dispatcher: append allows duplicates, remove drops every equal entry.
template <typename T>
void RemoveEvery(std::vector<T>& table, T value) {
    std::erase(table, value);
    if (table.empty()) table.shrink_to_fit();
}

}  // namespace lxboard::input
