#pragma once
// Test support for the keyboard window's life: an owner window that counts its WM_CLOSE, a
// settings file of the test's own, the window with its state in reach, and message pumping that
// waits on a condition.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VKeyWnd2.h"
#include "lxw/handles.h"

namespace lifetest {

// Pumps this thread's messages until the condition holds or the time runs out.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms = 15000) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (::GetTickCount() - start > ms) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The hidden owner of the keyboard window; counts the WM_CLOSE it is sent.
class Owner {
public:
    bool Open() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Owner::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TastiqLifeOwner";
        ::RegisterClassW(&wc);
        m_hwnd.reset(::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"owner", WS_POPUP, 0, 0, 0, 0,
                                       nullptr, nullptr, wc.hInstance, nullptr));
        s_closes = 0;
        return static_cast<bool>(m_hwnd);
    }
    HWND Hwnd() const { return m_hwnd.get(); }
    static int Closes() { return s_closes; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_CLOSE) {
            ++s_closes;
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    static inline int s_closes = 0;
    lxw::unique_hwnd m_hwnd;
};

// A window of this thread that takes the focus and keeps every key message it gets, as the
// program being typed into sees them: "down 41", "up 41".
class KeyLogger {
public:
    bool Open() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &KeyLogger::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TastiqLifeKeyLogger";
        ::RegisterClassW(&wc);
        s_lines.clear();
        m_hwnd.reset(::CreateWindowExW(0, wc.lpszClassName, L"key logger", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                       700, 500, 240, 160, nullptr, nullptr, wc.hInstance, nullptr));
        return m_hwnd && Focus();
    }
    bool Focus() const {
        ::SetForegroundWindow(m_hwnd.get());
        ::SetFocus(m_hwnd.get());
        return ::GetFocus() == m_hwnd.get();
    }
    static const std::vector<std::string>& Lines() { return s_lines; }
    static int Count(const std::string& line) {
        int n = 0;
        for (const std::string& l : s_lines) n += l == line;
        return n;
    }
    // The keys whose last message left them down.
    static std::vector<std::string> Held() {
        std::map<std::string, bool> down;
        for (const std::string& l : s_lines) down[l.substr(l.find(' ') + 1)] = l.rfind("down", 0) == 0;
        std::vector<std::string> held;
        for (const auto& [key, isDown] : down)
            if (isDown) held.push_back(key);
        return held;
    }
    // A key typed after everything sent so far, and waited for: what was sent before it has been
    // received by then.
    static bool Mark() {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = VK_F24;
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        const int before = Count("up 87");
        return ::SendInput(2, in, sizeof(INPUT)) == 2 && PumpUntil([&] { return Count("up 87") > before; });
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        char line[32];
        if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYUP) {
            const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
            std::snprintf(line, sizeof line, "%s %02X", down ? "down" : "up", static_cast<unsigned>(wParam));
            s_lines.push_back(line);
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    static inline std::vector<std::string> s_lines;
    lxw::unique_hwnd m_hwnd;
};

// A settings file in a folder of its own, gone with the object.
class TempSettings {
public:
    TempSettings() {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        static int serial = 0;
        m_folder = std::wstring(temp) + L"tastiq-life-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                   std::to_wstring(++serial);
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
        m_path = m_folder + L"\\Tastiq.INI";
    }
    ~TempSettings() {
        ::DeleteFileW(m_path.c_str());
        ::RemoveDirectoryW(m_folder.c_str());
    }
    tastiq::CSettingsFile File() const { return tastiq::CSettingsFile(m_path); }
    std::wstring Read(const wchar_t* key) const {
        wchar_t value[64] = {};
        ::GetPrivateProfileStringW(L"SETTING", key, L"<missing>", value, 64, m_path.c_str());
        return value;
    }
    void Write(const wchar_t* key, const wchar_t* value) const {
        ::WritePrivateProfileStringW(L"SETTING", key, value, m_path.c_str());
    }

private:
    std::wstring m_folder;
    std::wstring m_path;
};

// The folder of the running test program (with its trailing separator).
inline std::wstring BinDir() {
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

// A device object over a library of the test's choosing in place of the process's one.
class TestDevice : public CKv70DeviceCtrlDll {
public:
    explicit TestDevice(CKv70DllLoader& loader) : m_loader(loader) {}
    ~TestDevice() override { Destroy(); }

protected:
    CKv70DllLoader& Loader() const override { return m_loader; }

private:
    CKv70DllLoader& m_loader;
};

// No device library at all.
inline CKv70DllLoader& NoDeviceLibrary() {
    static CKv70DllLoader none(BinDir() + L"no-device-library\\VtrnKv702.dll");
    return none;
}

// The keyboard window with its state in reach; its device goes through the given library.
class LifeProbe : public CVKeyWnd2 {
public:
    explicit LifeProbe(tastiq::CSettingsFile settings, CKv70DllLoader& library = NoDeviceLibrary())
        : m_library(library) {
        SetSettingsFile(std::move(settings));
    }
    ~LifeProbe() override {
        if (m_hWnd) DestroyWindow();
    }
    using CVKeyWnd2::ApplyDeviceOptions;
    using CVKeyWnd2::FacePoint;
    using CVKeyWnd2::IdleTick;
    using CVKeyWnd2::m_closeButton;
    using CVKeyWnd2::m_device;
    using CVKeyWnd2::m_deviceConnected;
    using CVKeyWnd2::m_extentButton;
    using CVKeyWnd2::m_extentShown;
    using CVKeyWnd2::m_faceRect;
    using CVKeyWnd2::m_fadeState;
    using CVKeyWnd2::m_halfFaded;
    using CVKeyWnd2::m_iconArea;
    using CVKeyWnd2::m_idleCount;
    using CVKeyWnd2::m_imeHangul;
    using CVKeyWnd2::m_keyIds;
    using CVKeyWnd2::m_keyRects;
    using CVKeyWnd2::m_keys;
    using CVKeyWnd2::m_miniMode;
    using CVKeyWnd2::m_options;
    using CVKeyWnd2::m_pinButton;
    using CVKeyWnd2::m_pinned;
    using CVKeyWnd2::m_position;
    using CVKeyWnd2::m_settingsButton;
    using CVKeyWnd2::m_settingsPressed;
    using CVKeyWnd2::m_useHidTpt;
    using CVKeyWnd2::m_useSensorKbd;
    using CVKeyWnd2::m_zoom;

    // The hook library was loaded and its InstallHook answered that both hooks are set.
    bool HookInstalled() const { return m_hookModule && m_hookInstalled; }
    // The screen point of a face point.
    LPARAM ScreenPoint(float x, float y) const {
        POINT pt{static_cast<LONG>(x), static_cast<LONG>(y)};
        ::ClientToScreen(m_hWnd, &pt);
        return MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
    }
    LPARAM Centre(const Gdiplus::RectF& r) const {
        return ScreenPoint(r.X + r.Width / 2, r.Y + r.Height / 2);
    }
    LPARAM KeyPoint(std::int16_t column, std::int16_t row) const {
        for (std::size_t i = 0; i < m_keyIds.size(); ++i)
            if (m_keyIds[i] == tastiq::MakeKeyId(column, row)) return Centre(m_keyRects[i]);
        ADD_FAILURE() << "no key " << column << "," << row;
        return 0;
    }
    void HookClick(LPARAM point) {
        ::SendMessageW(m_hWnd, tastiq::UM_HOOK_LBUTTONDOWN, 0, point);
        ::SendMessageW(m_hWnd, tastiq::UM_HOOK_LBUTTONUP, 0, point);
    }
    int Alpha() const {
        BYTE alpha = 0;
        DWORD flags = 0;
        return ::GetLayeredWindowAttributes(m_hWnd, nullptr, &alpha, &flags) ? alpha : -1;
    }
    bool Visible() const { return ::IsWindowVisible(m_hWnd) != FALSE; }
    RECT WindowRect() const {
        RECT rc{};
        ::GetWindowRect(m_hWnd, &rc);
        return rc;
    }

    // Where the window finds the cursor: the display's pointer may still be on its way from an
    // earlier place, so the tests say where it is.
    POINT cursor{0, 0};
    // The cursor for the window, and the display's pointer moved there as well.
    void PutCursor(int x, int y) {
        cursor = {x, y};
        ::SetCursorPos(x, y);
    }

protected:
    bool ReadCursorPos(POINT& pt) const override {
        pt = cursor;
        return true;
    }
    std::unique_ptr<CKv70DeviceCtrlDll> MakeDevice() override {
        return std::make_unique<TestDevice>(m_library);
    }

private:
    CKv70DllLoader& m_library;
};

}  // namespace lifetest
