#pragma once
// Rules of the keyboard window apart from drawing and keys: its settings texts, the idle count
// that fades and hides it, the wheel zoom, where it is placed and where its settings live.
// Platform-neutral.

#include <string>
#include <string_view>

namespace tastiq {

constexpr unsigned TIMER_LOCK_STATE = 200;
constexpr unsigned TIMER_IDLE = 300;
constexpr unsigned TIMER_FADE = 400;
constexpr float kMinZoom = 0.8f;
constexpr float kMaxZoom = 1.5f;

// ZOOM_RATIO: blanks trimmed; empty gives 1.0; otherwise the leading decimal number in the C
// locale (no number gives 0) clamped to 0.8 .. 1.5.
float ParseZoomRatio(std::wstring_view text);
// ZOOM_RATIO as written: "%.5f" in the C locale.
std::wstring FormatZoomRatio(float zoom);
// PUSH_PIN_MODE and EXTENT_MODE: "true" in any letter case.
bool ParseTrueSetting(std::wstring_view text);
inline const wchar_t* TrueFalseText(bool value) { return value ? L"true" : L"false"; }

// One wheel notch: up multiplies by 1.1, any other delta divides by it; clamped.
float WheelZoom(float zoom, int delta);

// What one idle tick does.
enum class IdleAction { None, Unfade, StartHalfFade, StartHide };
struct IdleInputs {
    bool pinned = true;
    bool cursorOnFace = false;
    bool mini = false;
    bool halfFaded = false;
    int fadeState = 0;  // 0 none, 1 half-fade, 2 hide, 3 close
    bool visible = true;
};
// Advances count as the tick does and tells what to start.
IdleAction IdleTick(const IdleInputs& in, int& count);

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
struct Spot {
    int x = 0;
    int y = 0;
    bool operator==(const Spot&) const = default;
};
// Keeps a face of width x height inside a monitor; right and bottom win when it is larger.
Spot ClampIntoMonitor(Spot at, int width, int height, const Box& monitor);

// The settings file: "<base>.INI" in the folder "Tastiq" of the user's application data; the
// file the older program kept in the Windows folder is read once, when the new one is missing.
std::wstring SettingsFileName(std::wstring_view exeBaseName);
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

// Start-up: the Windows version code (6.1 gives 4, 6.0 gives 3, 5.x above 5.0 gives 2, 5.0
// gives 1, anything else 0), whether a language's three-letter abbreviation is Korean, and
// whether the program hands over to Brenvo (any other interface language, or version code 4
// and up) instead of running its own keyboard.
int OsVersionCode(unsigned major, unsigned minor);
bool IsKoreanAbbreviation(std::wstring_view abbreviation);
bool HandsOverToBrenvo(bool koreanUserInterface, int versionCode);

}  // namespace tastiq
