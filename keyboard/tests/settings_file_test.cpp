// The keyboard's settings file in a folder of the test's own: defaults, what is written, the
// old file of the Windows folder read once.
#include "TastiqSettings.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

using namespace tastiq;

namespace {

// Gives each test an application data folder and a Windows folder of its own below the temp
// folder, so the real settings are never touched.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW ends its result with a backslash, so the name is appended directly. The
        // process id keeps test programs running side by side apart.
        m_root = std::wstring(temp) + L"tastiq_settings_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_root.c_str(), nullptr);
        m_appData = m_root + L"\\appdata";
        m_windows = m_root + L"\\windows";
        CreateDirectoryW(m_appData.c_str(), nullptr);
        CreateDirectoryW(m_windows.c_str(), nullptr);
    }
    void TearDown() override {
        // Files go first, then the folders from the inside out, because RemoveDirectoryW only
        // removes empty ones. The tests of one process share the root name, so a leftover file
        // would reach the next test; deleting a file that was never made just fails.
        for (const auto* f : {L"\\appdata\\Tastiq\\Tastiq.INI", L"\\windows\\Tastiq.INI"})
            DeleteFileW((m_root + f).c_str());
        RemoveDirectoryW((m_root + L"\\appdata\\Tastiq").c_str());
        RemoveDirectoryW(m_appData.c_str());
        RemoveDirectoryW(m_windows.c_str());
        RemoveDirectoryW(m_root.c_str());
    }
    std::wstring ReadRaw(const std::wstring& path, const wchar_t* key) {
        wchar_t buffer[64] = {};
        GetPrivateProfileStringW(L"SETTING", key, L"<none>", buffer, 64, path.c_str());
        return buffer;
    }
    std::wstring m_root, m_appData, m_windows;
};

}  // namespace

TEST_F(SettingsFileTest, FirstStartDefaultsAndWhatIsWritten) {
    const CSettingsFile file = CSettingsFile::ForUser(m_appData, m_windows, L"Tastiq");
    EXPECT_EQ(file.Path(), m_appData + L"\\Tastiq\\Tastiq.INI");
    KeyboardSettings s;
    // Set away from the defaults, so the checks below prove that reading without a file overwrites
    // them: false becomes true, 0 becomes 1.0 and 7 becomes 1.
    s.pinned = false;
    s.zoom = 0;
    s.deviceConnect = 7;
    file.ReadWindowSettings(s);
    file.ReadDeviceSettings(s);
    EXPECT_TRUE(s.pinned);
    EXPECT_FALSE(s.extentShown);
    EXPECT_FLOAT_EQ(s.zoom, 1.0f);
    EXPECT_EQ(s.deviceConnect, 1);
    EXPECT_EQ(s.useHidTpt, 0);
    EXPECT_EQ(s.useSensorKbd, 0);

    file.WriteWindowSettings(s);
    // PUSH_PIN_MODE is stored inverted: pinned gives "false" here, and unpinned gives "true"
    // further down. EXTENT_MODE is stored as it is.
    EXPECT_EQ(ReadRaw(file.Path(), L"PUSH_PIN_MODE"), L"false");
    EXPECT_EQ(ReadRaw(file.Path(), L"EXTENT_MODE"), L"false");
    EXPECT_EQ(ReadRaw(file.Path(), L"ZOOM_RATIO"), L"1.00000");
    EXPECT_EQ(ReadRaw(file.Path(), L"DEVICE_CONNECT"), L"<none>");  // written only by the options

    s.pinned = false;
    s.extentShown = true;
    s.zoom = 1.331f;
    s.useSensorKbd = 1;
    file.WriteWindowSettings(s);
    file.WriteDeviceSettings(s);
    EXPECT_EQ(ReadRaw(file.Path(), L"PUSH_PIN_MODE"), L"true");
    EXPECT_EQ(ReadRaw(file.Path(), L"ZOOM_RATIO"), L"1.33100");
    EXPECT_EQ(ReadRaw(file.Path(), L"USE_SENSOR_KBD"), L"1");
    // A fresh object, so the values can only have come from the file.
    KeyboardSettings back;
    file.ReadWindowSettings(back);
    file.ReadDeviceSettings(back);
    EXPECT_FALSE(back.pinned);
    EXPECT_TRUE(back.extentShown);
    EXPECT_NEAR(back.zoom, 1.331f, 1e-5f);
    EXPECT_EQ(back.useSensorKbd, 1);
}

TEST_F(SettingsFileTest, TheOldFileIsReadOnce) {
    const std::wstring old = m_windows + L"\\Tastiq.INI";
    // The old file must exist before ForUser is called. Its values also cover upper case, which
    // reads as unpinned, and blanks around a number.
    WritePrivateProfileStringW(L"SETTING", L"PUSH_PIN_MODE", L"TRUE", old.c_str());
    WritePrivateProfileStringW(L"SETTING", L"ZOOM_RATIO", L" 1.25 ", old.c_str());
    WritePrivateProfileStringW(L"SETTING", L"USE_HID_TPT", L"1", old.c_str());
    const CSettingsFile file = CSettingsFile::ForUser(m_appData, m_windows, L"Tastiq");
    KeyboardSettings s;
    file.ReadWindowSettings(s);
    file.ReadDeviceSettings(s);
    EXPECT_FALSE(s.pinned);
    EXPECT_FLOAT_EQ(s.zoom, 1.25f);
    EXPECT_EQ(s.useHidTpt, 1);

    // Later changes of the old file are not taken over; the new file keeps its own.
    s.zoom = 0.9f;
    file.WriteWindowSettings(s);
    WritePrivateProfileStringW(L"SETTING", L"ZOOM_RATIO", L"1.5", old.c_str());
    // Stands for the next start: the new file holds 0.9 and the old one now says 1.5, and 0.9 has
    // to win.
    const CSettingsFile again = CSettingsFile::ForUser(m_appData, m_windows, L"Tastiq");
    KeyboardSettings t;
    again.ReadWindowSettings(t);
    EXPECT_FLOAT_EQ(t.zoom, 0.9f);
    // The old file keeps its own text, so the new settings were not written back to it.
    EXPECT_EQ(ReadRaw(old, L"ZOOM_RATIO"), L"1.5");
}

TEST(SettingsFile, ThisProgramsFileIsInTheUsersApplicationData) {
    const CSettingsFile file = CSettingsFile::ForThisProgram();
    const std::wstring& path = file.Path();
    EXPECT_NE(path.find(L"\\Tastiq\\tastiq_settings_test.INI"), std::wstring::npos)
        << std::string(path.begin(), path.end());
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    // Searching backwards from position 0 can only match at the very start, so this fails exactly
    // when the path begins with the Windows folder, compared case by case.
    EXPECT_NE(path.rfind(windows, 0), 0u);
}
