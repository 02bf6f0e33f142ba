#pragma once
// The host's settings from the settings file. Plain functions, no window system.

#include <functional>
#include <optional>
#include <string>

namespace ScriboraHost {

// Settings of the host read from the settings file; a missing key leaves the value as it was.
struct HostSettings {
    bool useHidTpt = false;
    bool autoHideCursor = true;
    bool annotationHistories = false;
    bool screenLockAnimation = true;
    int days = 30;
};
// Applies the settings file's keys; lookup(section, key) gives the first value or nullopt.
// Returns the language index to select (nullopt when the file names none, or a negative one).
std::optional<int> ApplySettings(
    HostSettings& settings,
    const std::function<std::optional<std::wstring>(const wchar_t* section, const wchar_t* key)>& lookup);

}  // namespace ScriboraHost
