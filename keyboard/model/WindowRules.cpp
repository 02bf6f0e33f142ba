/*
 * Small rules for the keyboard window, its settings and its start, written as plain functions of
 * their arguments. The caller supplies the state and carries out what they decide; the idle
 * counter is the one value changed in place. Zoom values read from text or turned by the wheel
 * pass through the same clamp.
 */
#include "WindowRules.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace tastiq {
namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

float ClampZoom(double zoom) {
    // NaN compares false and ends at the lower bound, as a text that is no number does.
    if (!(zoom >= kMinZoom)) return kMinZoom;
    return zoom > kMaxZoom ? kMaxZoom : static_cast<float>(zoom);
}

}  // namespace

// Empty or blank text means 1.0, while text that is no number counts as 0 and is clamped. Parsing
// stops at the first character that does not fit, so "1.5x" gives 1.5.
float ParseZoomRatio(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return 1.0f;
    // Only ASCII can belong to a number; the rest ends it.
    std::string narrow;
    for (const wchar_t c : text) {
        if (c <= 0 || c > 0x7F) break;
        narrow.push_back(static_cast<char>(c));
    }
    const char* first = narrow.data();
    const char* last = first + narrow.size();
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading plus. A second
    // sign is refused below, since from_chars would accept a minus there and read "+-2" as a
    // number.
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    double value = 0;
    if (first == last || *first == '+' || *first == '-') return ClampZoom(0);
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) value = 0;
    return ClampZoom(negative ? -value : value);
}

// Always five decimals and a point, whatever the locale: 1.5 gives "1.50000". The largest float
// needs 39 digits, a sign, the point and the decimals, 46 characters, so the buffer cannot run
// out.
std::wstring FormatZoomRatio(float zoom) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(zoom), std::chars_format::fixed, 5);
    return std::wstring(buffer, result.ptr);
}

bool ParseTrueSetting(std::wstring_view text) {
    constexpr std::wstring_view word = L"true";
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != word[i]) return false;
    }
    return true;
}

float WheelZoom(float zoom, int delta) { return ClampZoom(delta > 0 ? zoom * 1.1f : zoom / 1.1f); }

// Called once per tick with the caller's counter, which is tested before it is raised: on the full
// face the fourth tick sees 3 and the seventh sees 6. Pinning or the cursor on the face holds the
// count but does not reset it.
IdleAction IdleTick(const IdleInputs& in, int& count) {
    if (in.pinned || in.cursorOnFace) return IdleAction::None;
    // Full face: half-fade at 3, hide at 6; mini face: 1 and 2.
    const int half = in.mini ? 1 : 3;
    const int hide = in.mini ? 2 : 6;
    IdleAction action = IdleAction::None;
    if (count < half) {
        if (in.halfFaded) action = IdleAction::Unfade;
    } else if (count < hide) {
        if (!in.halfFaded && in.fadeState != 1) action = IdleAction::StartHalfFade;
    } else {
        if (in.visible && in.fadeState != 2) action = IdleAction::StartHide;
    }
    // The count stops at the hide limit, so it cannot overflow, and later ticks ask for the hide
    // again while the face is visible and fadeState is not 2.
    if (count < hide) ++count;
    return action;
}

// The right and bottom edges are applied last and win when the window is larger than the monitor:
// width 1200 on 0 to 1000 gives x = -200.
Spot ClampIntoMonitor(Spot at, int width, int height, const Box& monitor) {
    at.x = std::max(at.x, monitor.left);
    at.y = std::max(at.y, monitor.top);
    if (at.x + width > monitor.right) at.x = monitor.right - width;
    if (at.y + height > monitor.bottom) at.y = monitor.bottom - height;
    return at;
}

std::wstring SettingsFileName(std::wstring_view exeBaseName) { return std::wstring(exeBaseName) + L".INI"; }

// An empty folder gives the bare name, without a leading backslash.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
    std::wstring path(folder);
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path.push_back(L'\\');
    path.append(name);
    return path;
}

// The codes rise from 5.0 (1) to 6.1 (4); versions not listed, 10.0 among them, give 0.
int OsVersionCode(unsigned major, unsigned minor) {
    if (major == 6 && minor == 1) return 4;
    if (major == 6 && minor == 0) return 3;
    if (major == 5) return minor > 0 ? 2 : 1;
    return 0;
}

// Compares the first three letters, with case; a shorter text simply does not match.
bool IsKoreanAbbreviation(std::wstring_view abbreviation) { return abbreviation.substr(0, 3) == L"KOR"; }

bool HandsOverToBrenvo(bool koreanUserInterface, int versionCode) {
    return !koreanUserInterface || versionCode >= 4;
}

}  // namespace tastiq
