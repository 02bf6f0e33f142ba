// A stand-in skin module for the host's tests, built as a skin is (one export, InitializeSkin,
// found by name). It records every call it receives, in order, one line each, in the file named
// by the environment variable SCRIBORA_STANDIN_SKIN_LOG (and on the debugger output), including
// its tool bar's destruction and the module's own unloading, so a test can read the order in which
// the host released what.
//
// Its tool bar is a window of a class registered by this module, so its code lives here: a host
// that frees the module before deleting the tool bar deletes code it is still about to run.
#include <windows.h>

#include <cstdio>
#include <string>

#include "ScriboraHost/BoardChildLayer.h"
#include "ScriboraHost/IScriboraSkin.h"
#include "lxw/handles.h"

namespace {

HINSTANCE g_module = nullptr;
constexpr wchar_t kToolBarClass[] = L"ScriboraStandinSkinToolBar";

void Record(const char* line) {
    char text[256];
    std::snprintf(text, sizeof(text), "standin-skin: %s\n", line);
    ::OutputDebugStringA(text);
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"SCRIBORA_STANDIN_SKIN_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    lxw::unique_file file(::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const std::string out = std::string(line) + "\n";
    DWORD written = 0;
    ::WriteFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

LRESULT CALLBACK ToolBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == UM_LAYER_NOTIFY) {
        char line[64];
        std::snprintf(line, sizeof(line), "ToolBar.Notify %d", static_cast<int>(wParam));
        Record(line);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

class StandinToolBar : public BoardManagerInterface::CBoardChildLayer {
public:
    explicit StandinToolBar(HWND parent) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ToolBarProc;
        wc.hInstance = g_module;
        wc.lpszClassName = kToolBarClass;
        ::RegisterClassW(&wc);
        m_window.reset(::CreateWindowExW(WS_EX_TOOLWINDOW, kToolBarClass, L"standin tool bar", WS_POPUP, 0, 0,
                                         40, 40, parent, nullptr, g_module, nullptr));
    }
    ~StandinToolBar() override { Record("ToolBar.Delete"); }
    int GetMonitor(RECT* monitorRect) override {
        if (monitorRect)
            *monitorRect = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        return 0;
    }
    BOOL HitTest(POINT point) override { return ::WindowFromPoint(point) == m_window.get(); }
    BOOL Show(BOOL show, BOOL) override {
        ::ShowWindow(m_window.get(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
        return TRUE;
    }
    int OnMouseEvent(int, POINT) override { return 0; }
    HWND GetHwnd() override { return m_window.get(); }
    COLORREF GetNextColor(BOOL) override { return 0; }
    int GetNextWidth(BOOL) override { return 0; }

private:
    lxw::unique_hwnd m_window;
};

class StandinSkin : public IScriboraSkin {
public:
    void Release() override {
        Record("Release");
        delete this;
    }
    ISkinSplash* CreateSplash(HWND, const RECT*) override {
        Record("CreateSplash");
        return nullptr;
    }
    BoardManagerInterface::CBoardChildLayer* CreateToolBar(IScriboraMenuItem* root,
                                                           BoardManagerInterface::IBoardManagerMain* host,
                                                           HWND parent) override {
        Record(root && host ? "CreateToolBar" : "CreateToolBar without tree or host");
        return new StandinToolBar(parent);
    }
    void SkinWindow(HWND, BOOL on) override { Record(on ? "SkinWindow on" : "SkinWindow off"); }
    void ShowTrayIcon() override { Record("ShowTrayIcon"); }
};

}  // namespace

extern "C" IScriboraSkin* InitializeSkin(BoardManagerInterface::IBoardManagerMain* host) {
    Record(host ? "InitializeSkin" : "InitializeSkin without host");
    return new StandinSkin();
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        ::DisableThreadLibraryCalls(module);
        Record("Load");
    } else if (reason == DLL_PROCESS_DETACH) {
        ::UnregisterClassW(kToolBarClass, module);
        Record("Unload");
    }
    return TRUE;
}
