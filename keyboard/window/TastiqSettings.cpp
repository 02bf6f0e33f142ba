/*
 * Finds the user's settings file and moves typed values between KeyboardSettings and its text
 * through the Windows profile calls. ForThisProgram gathers the system folders and the program
 * name and passes them to ForUser, which settles the path. Window and device settings are read and
 * written as separate groups, so saving one leaves the other's keys alone.
 */
#include "TastiqSettings.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "WindowRules.h"

namespace tastiq {
namespace {

constexpr wchar_t kSection[] = L"SETTING";

std::wstring ModuleBaseName() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L"Tastiq";
        // A truncated path returns the full buffer size, so only a smaller count is a complete
        // name; otherwise the buffer doubles and the call repeats.
        if (n < path.size()) {
            std::wstring full(path.data(), n);
            // With no separator, npos + 1 wraps to 0 and the whole text is kept. Only the last
            // extension goes: "My.Board.exe" gives "My.Board".
            full = full.substr(full.find_last_of(L"\\/") + 1);
            const auto dot = full.find_last_of(L'.');
            return dot == std::wstring::npos ? full : full.substr(0, dot);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

CSettingsFile CSettingsFile::ForUser(const std::wstring& appDataFolder, const std::wstring& windowsFolder,
                                     const std::wstring& exeBaseName) {
    const std::wstring name = SettingsFileName(exeBaseName);
    const std::wstring folder = JoinPath(appDataFolder, L"Tastiq");
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = JoinPath(folder, name);
    if (!windowsFolder.empty() && ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Fails quietly when there is no old file.
        ::CopyFileW(JoinPath(windowsFolder, name).c_str(), path.c_str(), TRUE);
    }
    return CSettingsFile(path);
}

CSettingsFile CSettingsFile::ForThisProgram() {
    std::wstring appData;
    PWSTR known = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)) && known)
        appData = known;
    ::CoTaskMemFree(known);
    wchar_t windows[MAX_PATH] = {};
    const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
    // A count of MAX_PATH or more is the size needed, not a path; the empty folder passed instead
    // makes ForUser skip the copy.
    return ForUser(appData, n > 0 && n < MAX_PATH ? std::wstring(windows, n) : std::wstring(),
                   ModuleBaseName());
}

std::wstring CSettingsFile::GetString(const wchar_t* key, const wchar_t* fallback) const {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const DWORD n = ::GetPrivateProfileStringW(kSection, key, fallback, buffer.data(),
                                                   static_cast<DWORD>(buffer.size()), m_path.c_str());
        // A cut value returns size - 1, so 255 from a 256 buffer means retry with 512. Growth ends
        // at 65536 characters.
        if (n + 1 < buffer.size() || buffer.size() >= 65536) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

int CSettingsFile::GetInt(const wchar_t* key, int fallback) const {
    // The call returns UINT; the cast brings a negative setting back as negative.
    return static_cast<int>(::GetPrivateProfileIntW(kSection, key, fallback, m_path.c_str()));
}

void CSettingsFile::WriteString(const wchar_t* key, const std::wstring& value) const {
    ::WritePrivateProfileStringW(kSection, key, value.c_str(), m_path.c_str());
}

void CSettingsFile::WriteInt(const wchar_t* key, int value) const {
    WriteString(key, std::to_wstring(value));
}

void CSettingsFile::ReadWindowSettings(KeyboardSettings& s) const {
    // The stored flag is the opposite of `pinned`, so a missing key gives a pinned window.
    // WriteWindowSettings inverts it again.
    s.pinned = !ParseTrueSetting(GetString(L"PUSH_PIN_MODE", L"false"));
    s.extentShown = ParseTrueSetting(GetString(L"EXTENT_MODE", L"false"));
    s.zoom = ParseZoomRatio(GetString(L"ZOOM_RATIO", L"1.0"));
}

void CSettingsFile::ReadDeviceSettings(KeyboardSettings& s) const {
    s.deviceConnect = GetInt(L"DEVICE_CONNECT", 1);
    s.useHidTpt = GetInt(L"USE_HID_TPT", 0);
    s.useSensorKbd = GetInt(L"USE_SENSOR_KBD", 0);
}

void CSettingsFile::WriteWindowSettings(const KeyboardSettings& s) const {
    WriteString(L"PUSH_PIN_MODE", TrueFalseText(!s.pinned));
    WriteString(L"EXTENT_MODE", TrueFalseText(s.extentShown));
    WriteString(L"ZOOM_RATIO", FormatZoomRatio(s.zoom));
}

void CSettingsFile::WriteDeviceSettings(const KeyboardSettings& s) const {
    WriteInt(L"DEVICE_CONNECT", s.deviceConnect);
    WriteInt(L"USE_HID_TPT", s.useHidTpt);
    WriteInt(L"USE_SENSOR_KBD", s.useSensorKbd);
}

}  // namespace tastiq
