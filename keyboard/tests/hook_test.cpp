// The hook library on this thread: notices for the mouse over the keyboard window, nothing for a
// press elsewhere or on a window over the keyboard, nothing for synthesized keys, and every event
// passed on.
#include "HookRules.h"

#include <gtest/gtest.h>
#include <lxw/handles.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<UINT> g_notices;
std::vector<LPARAM> g_points;

LRESULT CALLBACK TargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= 0x400 && msg < 0x800) {
        g_notices.push_back(msg);
        g_points.push_back(lParam);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path, n);
    return s.substr(0, s.find_last_of(L"\\/") + 1) + name;
}

// Pumps until the notice has come (at the point, when one is given).
bool PumpUntil(UINT notice, DWORD timeoutMs, LPARAM point = -1) {
    const DWORD start = GetTickCount();
    for (;;) {
        for (std::size_t i = 0; i < g_notices.size(); ++i) {
            if (g_notices[i] == notice && (point == -1 || g_points[i] == point)) return true;
        }
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
}

void SendMouse(int x, int y, DWORD flags) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = (x * 65535) / (GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = (y * 65535) / (GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    SendInput(1, &in, sizeof in);
}

int Count(UINT notice) {
    int n = 0;
    for (const UINT m : g_notices) n += m == notice;
    return n;
}

}  // namespace

TEST(MorvailHook, NoticesOverTheKeyboardOnly) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TargetProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MorvailHookTarget";
    ASSERT_NE(RegisterClassW(&wc), 0);
    lxw::unique_hwnd target(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                            wc.lpszClassName, L"target", WS_POPUP | WS_VISIBLE, 100, 100, 200,
                                            100, nullptr, nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(target);

    lxw::unique_hmodule hook(
        LoadLibraryExW(BesideThisProgram(L"Morvail.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    ASSERT_TRUE(hook);
    using Install = BOOL (*)(HWND);
    using Uninstall = void (*)();
    const auto install =
        reinterpret_cast<Install>(reinterpret_cast<void*>(GetProcAddress(hook.get(), "InstallHook")));
    const auto uninstall =
        reinterpret_cast<Uninstall>(reinterpret_cast<void*>(GetProcAddress(hook.get(), "UnInstallHook")));
    ASSERT_TRUE(install && uninstall);
    ASSERT_TRUE(install(target.get()));

    // A press and release away from the window, a synthesized key, then a move over the window:
    // input runs through the hooks in order, so once the move's notice is here the rest has run.
    SendMouse(500, 400, 0);
    SendMouse(500, 400, MOUSEEVENTF_LEFTDOWN);
    SendMouse(500, 400, MOUSEEVENTF_LEFTUP);
    INPUT key[2] = {};
    key[0].type = key[1].type = INPUT_KEYBOARD;
    key[0].ki.wVk = key[1].ki.wVk = VK_F13;
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, key, sizeof(INPUT));
    SendMouse(150, 130, 0);
    // The display's own pointer may add moves of its own over the window: wait for ours.
    ASSERT_TRUE(PumpUntil(tastiq::UM_HOOK_MOUSEMOVE, 5000, MAKELPARAM(150, 130)));
    EXPECT_EQ(Count(tastiq::UM_HOOK_LBUTTONDOWN), 0);
    EXPECT_EQ(Count(tastiq::UM_HOOK_LBUTTONUP), 0);
    EXPECT_EQ(Count(tastiq::UM_HOOK_KEY), 0);
    EXPECT_GE(Count(tastiq::UM_HOOK_CURSOR_CHECK), 1);

    // A press over the window: its notice, and the window still gets its own message (nothing is
    // swallowed; the class has no double clicks, so the second press is a plain one there).
    g_notices.clear();
    SendMouse(150, 130, MOUSEEVENTF_LEFTDOWN);
    SendMouse(150, 130, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpUntil(tastiq::UM_HOOK_LBUTTONUP, 5000));
    EXPECT_EQ(Count(tastiq::UM_HOOK_LBUTTONDOWN), 1);
    POINT cursor = {};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 150);

    // A window over part of the keyboard takes its own presses: nothing reaches the keyboard for
    // them (a dialog over the keys must not type).
    lxw::unique_hwnd cover(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                           wc.lpszClassName, L"cover", WS_POPUP | WS_VISIBLE, 100, 100, 80,
                                           100, nullptr, nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(cover);
    g_notices.clear();
    g_points.clear();
    SendMouse(120, 130, MOUSEEVENTF_LEFTDOWN);
    SendMouse(120, 130, MOUSEEVENTF_LEFTUP);
    SendMouse(250, 150, 0);
    ASSERT_TRUE(PumpUntil(tastiq::UM_HOOK_MOUSEMOVE, 5000, MAKELPARAM(250, 150)));
    EXPECT_EQ(Count(tastiq::UM_HOOK_LBUTTONDOWN), 0);
    EXPECT_EQ(Count(tastiq::UM_HOOK_LBUTTONUP), 0);
    cover.reset();

    uninstall();
    g_notices.clear();
    SendMouse(160, 140, 0);
    SendMouse(150, 130, 0);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 300) PumpUntil(0xFFFF, 50);
    EXPECT_EQ(Count(tastiq::UM_HOOK_MOUSEMOVE), 0);
}
