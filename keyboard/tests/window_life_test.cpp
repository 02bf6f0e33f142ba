// The keyboard window's life, in process: creation from the settings file with its styles and its
// place clamped on the cursor's monitor, the idle fades and the mini face driven by the window's
// own timers, the title actions, the wheel zoom and the settings written at the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "HookRules.h"
#include "KeyboardMonitors.h"
#include "VKeyWnd2.h"
#include "WindowLifeTestSupport.h"

using namespace tastiq;
using namespace lifetest;

namespace {

TEST(KeyboardWindowLife, CreatedWithItsStylesOwnedAndClampedOnTheCursorsMonitor) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    auto& monitors = KeyboardMonitors();
    monitors.Refresh();
    ASSERT_GE(monitors.GetCount(), 1);
    const kv70flat::Kv70Rect m = monitors.GetRect(0);
    const int w = 692, h = 258;  // the full face at zoom 1.0
    const int cx = (m.left + m.right) / 2, cy = (m.top + m.bottom) / 2;
    struct Case {
        const char* name;
        POINT cursor;
        POINT expected;  // the face's top-left corner
    } cases[] = {
        {"centre", {cx, cy - h}, {cx - w / 2, cy - h}},
        {"left edge", {m.left + 10, cy - h}, {m.left, cy - h}},
        {"bottom right", {m.right - 10, m.bottom - 10}, {m.right - w, m.bottom - h}},
        {"top left corner", {m.left, m.top}, {m.left, m.top}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings settings;
        ASSERT_TRUE(::SetCursorPos(c.cursor.x, c.cursor.y));
        LifeProbe keyboard(settings.File());
        ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
        const HWND hwnd = keyboard.GetSafeHwnd();
        const LONG_PTR ex = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
        const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
        for (LONG_PTR bit : {LONG_PTR{WS_EX_NOACTIVATE}, LONG_PTR{WS_EX_LAYERED}, LONG_PTR{WS_EX_TOOLWINDOW},
                             LONG_PTR{WS_EX_TOPMOST}})
            EXPECT_EQ(ex & bit, bit) << std::hex << bit;
        EXPECT_EQ(style & (WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_CHILD), WS_POPUP | WS_VISIBLE);
        EXPECT_EQ(keyboard.GetWindowText(), L"Tastiq2");
        EXPECT_EQ(::GetWindow(hwnd, GW_OWNER), owner.Hwnd());
        RECT rc;
        ASSERT_TRUE(::GetWindowRect(hwnd, &rc));
        EXPECT_EQ(rc.left, c.expected.x);
        EXPECT_EQ(rc.top, c.expected.y);
        EXPECT_EQ(rc.right - rc.left, w + 1);
        EXPECT_EQ(rc.bottom - rc.top, h + 1);
        BYTE alpha = 0;
        DWORD flags = 0;
        ASSERT_TRUE(::GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags));
        EXPECT_EQ(alpha, 255);
        EXPECT_TRUE(keyboard.m_pinned);
        EXPECT_TRUE(keyboard.HookInstalled());
        // First run: the settings file gets the window's defaults when the window goes.
        keyboard.DestroyWindow();
        EXPECT_EQ(settings.Read(L"PUSH_PIN_MODE"), L"false");
        EXPECT_EQ(settings.Read(L"EXTENT_MODE"), L"false");
        EXPECT_EQ(settings.Read(L"ZOOM_RATIO"), L"1.00000");
    }
}

TEST(KeyboardWindowLife, StoredSettingsShapeTheWindowAndComeBackWritten) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    TempSettings settings;
    settings.Write(L"PUSH_PIN_MODE", L"TRUE");
    settings.Write(L"EXTENT_MODE", L"true");
    settings.Write(L"ZOOM_RATIO", L" 1.25 ");
    ASSERT_TRUE(::SetCursorPos(40, 40));
    LifeProbe keyboard(settings.File());
    ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
    EXPECT_FALSE(keyboard.m_pinned);
    EXPECT_TRUE(keyboard.m_extentShown);
    EXPECT_FLOAT_EQ(keyboard.m_zoom, 1.25f);
    RECT rc;
    ASSERT_TRUE(::GetWindowRect(keyboard.GetSafeHwnd(), &rc));
    EXPECT_EQ(rc.right - rc.left, RecalcFaceSize(false, 1.25f, true).width + 1);
    keyboard.DestroyWindow();
    EXPECT_EQ(settings.Read(L"PUSH_PIN_MODE"), L"true");
    EXPECT_EQ(settings.Read(L"EXTENT_MODE"), L"true");
    EXPECT_EQ(settings.Read(L"ZOOM_RATIO"), L"1.25000");
}

}  // namespace
