#pragma once
// The keyboard's settings file and its section SETTING. The file lives in the user's application
// data ("Tastiq\<program>.INI"); the file an older keyboard kept in the Windows folder is copied
// there once, when the new one does not exist yet.

#include <string>

namespace tastiq {

struct KeyboardSettings {
    bool pinned = true;        // PUSH_PIN_MODE "true" means auto-hide, so not pinned
    bool extentShown = false;  // EXTENT_MODE
    float zoom = 1.0f;         // ZOOM_RATIO
    int deviceConnect = 1;     // DEVICE_CONNECT
    int useHidTpt = 0;         // USE_HID_TPT
    int useSensorKbd = 0;      // USE_SENSOR_KBD
};

class CSettingsFile {
public:
    explicit CSettingsFile(std::wstring path) : m_path(std::move(path)) {}
    // The file of this user: the folder is made when missing and the old file copied once.
    static CSettingsFile ForUser(const std::wstring& appDataFolder, const std::wstring& windowsFolder,
                                 const std::wstring& exeBaseName);
    // The same with the system's folders and this program's name.
    static CSettingsFile ForThisProgram();

    const std::wstring& Path() const { return m_path; }

    // PUSH_PIN_MODE, EXTENT_MODE, ZOOM_RATIO (read at window creation).
    void ReadWindowSettings(KeyboardSettings& s) const;
    // DEVICE_CONNECT, USE_HID_TPT, USE_SENSOR_KBD.
    void ReadDeviceSettings(KeyboardSettings& s) const;
    void WriteWindowSettings(const KeyboardSettings& s) const;
    void WriteDeviceSettings(const KeyboardSettings& s) const;

    std::wstring GetString(const wchar_t* key, const wchar_t* fallback) const;
    int GetInt(const wchar_t* key, int fallback) const;
    void WriteString(const wchar_t* key, const std::wstring& value) const;
    void WriteInt(const wchar_t* key, int value) const;

private:
    std::wstring m_path;
};

}  // namespace tastiq
