// Tastiq.exe's hidden owner dialog in process: its own look (no taskbar button, no activation,
// topmost, 0 x 0), the about entry of its system menu and the about box it opens, the keyboard
// window it owns and shows or hides with itself, the second start's message showing the keyboard
// 30 pixels above the cursor, and WM_CLOSE ending it with the keyboard and its settings written.
#include <gtest/gtest.h>

#include <string>

#include <lxw/app.h>

#include "HookRules.h"
#include "TastiqExeDlg.h"
#include "TastiqStart.h"
#include "WindowLifeTestSupport.h"

using namespace lifetest;

namespace {

bool IsVisible(HWND hwnd) { return ::IsWindowVisible(hwnd) != FALSE; }

// While a modal about box runs: reads its text and presses its OK.
std::wstring g_aboutText;
void CALLBACK CloseAbout(HWND, UINT, UINT_PTR, DWORD) {
    HWND about = ::FindWindowW(L"#32770", L"About TastiqExe");
    if (!about || !::IsWindowVisible(about)) return;
    HWND child = nullptr;
    while ((child = ::FindWindowExW(about, child, L"Static", nullptr)) != nullptr) {
        wchar_t text[64] = {};
        ::GetWindowTextW(child, text, 64);
        if (text[0]) g_aboutText = text;
    }
    ::PostMessageW(about, WM_COMMAND, IDOK, 0);
}

}  // namespace

TEST(OwnerDialog, HoldsTheKeyboardAndShowsItForASecondStart) {
    lxw::CLxApp app;
    WNDCLASSW existing{};
    if (!::GetClassInfoW(::GetModuleHandleW(nullptr), tastiq::kOwnerClass, &existing)) {
        ASSERT_TRUE(tastiq::RegisterOwnerClass(::GetModuleHandleW(nullptr)));
    }
    TempSettings settings;
    ASSERT_TRUE(::SetCursorPos(300, 300));
    CTastiqExeDlg dialog;
    dialog.Keyboard().SetSettingsFile(settings.File());
    ASSERT_TRUE(dialog.Create());
    const HWND owner = dialog.GetSafeHwnd();
    const HWND keyboard = dialog.Keyboard().GetSafeHwnd();
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(::GetWindow(keyboard, GW_OWNER), owner);

    const LONG_PTR ex = ::GetWindowLongPtrW(owner, GWL_EXSTYLE);
    EXPECT_EQ(ex & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_APPWINDOW),
              WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST);
    RECT rc{};
    ::GetWindowRect(owner, &rc);
    EXPECT_EQ(rc.right - rc.left, 0);
    EXPECT_EQ(rc.bottom - rc.top, 0);
    EXPECT_NE(::SendMessageW(owner, WM_QUERYDRAGICON, 0, 0), 0);

    // The about box from the system menu's entry 0x10.
    wchar_t entry[64] = {};
    ASSERT_GT(
        ::GetMenuStringW(::GetSystemMenu(owner, FALSE), CTastiqExeDlg::IDM_ABOUTBOX, entry, 64, MF_BYCOMMAND),
        0);
    EXPECT_STREQ(entry, L"&About Tastiq Launcher...");
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &CloseAbout);
    g_aboutText.clear();
    ::SendMessageW(owner, WM_SYSCOMMAND, CTastiqExeDlg::IDM_ABOUTBOX, 0);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(g_aboutText, L"TastiqExe Version 1.0");

    // The keyboard shows and hides with its owner.
    ::ShowWindow(owner, SW_SHOWNA);
    EXPECT_TRUE(IsVisible(keyboard));
    ::ShowWindow(owner, SW_HIDE);
    EXPECT_FALSE(IsVisible(keyboard));

    // A second start's message: the full face 30 pixels above the cursor, centred on it.
    ASSERT_TRUE(::SetCursorPos(500, 600));
    EXPECT_EQ(::SendMessageW(owner, tastiq::UM_SHOW_KEYBOARD, 0, 0), 0);
    EXPECT_TRUE(IsVisible(keyboard));
    ::GetWindowRect(keyboard, &rc);
    EXPECT_EQ(rc.left, 500 - 692 / 2);
    EXPECT_EQ(rc.top, 570);

    // WM_CLOSE ends the dialog; the keyboard goes with it and writes its settings.
    ::SendMessageW(owner, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(owner); }));
    EXPECT_FALSE(::IsWindow(keyboard));
    EXPECT_EQ(settings.Read(L"ZOOM_RATIO"), L"1.00000");
}
