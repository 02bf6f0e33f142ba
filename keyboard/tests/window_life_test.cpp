// The keyboard window's life, in process: creation from the settings file with its styles and its
// place clamped on the cursor's monitor, the idle fades and the mini face driven by the window's
// own timers, the title actions, the wheel zoom and the settings written at the end.
#include <gtest/gtest.h>
#include <windows.h>
#include <imm.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HookRules.h"
#include "KeyboardMonitors.h"
#include "SimBrokerClient.h"
#include "TastiqResource.h"
#include "VKeyWnd2.h"
#include "WindowLifeTestSupport.h"
#include "WindowRules.h"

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
        LifeProbe keyboard(settings.File());
        keyboard.PutCursor(c.cursor.x, c.cursor.y);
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
    LifeProbe keyboard(settings.File());
    keyboard.PutCursor(40, 40);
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

// A screen point far from a face placed at the top-left of the first monitor.
POINT AwayFromTheFace() {
    const kv70flat::Kv70Rect m = KeyboardMonitors().GetRect(0);
    return {m.right - 5, m.bottom - 5};
}

TEST(KeyboardWindowLife, UnpinnedIdleHalfFadesThenHidesInMiniModeAndTheIBeamBringsTheMiniFaceBack) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    TempSettings settings;
    settings.Write(L"PUSH_PIN_MODE", L"true");
    LifeProbe keyboard(settings.File());
    keyboard.PutCursor(40, 40);
    ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
    ASSERT_FALSE(keyboard.m_pinned);
    const POINT away = AwayFromTheFace();
    keyboard.PutCursor(away.x, away.y);

    // Half transparent first, still the full face; then hidden in mini mode.
    ASSERT_TRUE(PumpUntil([&] { return keyboard.m_halfFaded && keyboard.m_fadeState == 0; }));
    EXPECT_EQ(keyboard.Alpha(), 128);
    EXPECT_TRUE(keyboard.Visible());
    EXPECT_FALSE(keyboard.m_miniMode);
    EXPECT_GE(keyboard.m_idleCount, 3);
    ASSERT_TRUE(PumpUntil([&] { return !keyboard.Visible(); }));
    EXPECT_TRUE(keyboard.m_miniMode);
    EXPECT_EQ(keyboard.m_faceRect.right, kMiniFaceSize);
    EXPECT_EQ(Owner::Closes(), 0);

    // Only the I-beam cursor shows the mini face, beside the cursor.
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_CURSOR_CHECK, 0, 0);
    EXPECT_FALSE(keyboard.Visible());
    ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_CURSOR_CHECK, 0, 0);
    ASSERT_TRUE(keyboard.Visible());
    EXPECT_TRUE(keyboard.m_miniMode);
    EXPECT_EQ(keyboard.Alpha(), 255);
    EXPECT_EQ(keyboard.WindowRect().left, away.x + 20);
    EXPECT_EQ(keyboard.WindowRect().top, away.y + 20);
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));

    // The mini face fades by its shorter count.
    ASSERT_TRUE(PumpUntil([&] { return keyboard.m_halfFaded && keyboard.m_fadeState == 0; }));
    EXPECT_TRUE(keyboard.Visible());
    EXPECT_GE(keyboard.m_idleCount, 1);
    EXPECT_LT(keyboard.m_idleCount, 3);
    ASSERT_TRUE(PumpUntil([&] { return !keyboard.Visible(); }));
    EXPECT_TRUE(keyboard.m_miniMode);
}

TEST(KeyboardWindowLife, APressOnTheMiniFaceBringsTheFullFaceClampedAndPressesNothing) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    TempSettings settings;
    settings.Write(L"PUSH_PIN_MODE", L"true");
    LifeProbe keyboard(settings.File());
    keyboard.PutCursor(40, 40);
    ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
    const POINT away = AwayFromTheFace();
    keyboard.PutCursor(away.x, away.y);
    // A quick hide, started again when a pointer move the display still had for the window
    // cancels it.
    ASSERT_TRUE(PumpUntil([&] {
        if (keyboard.m_fadeState == 0 && !keyboard.m_miniMode) keyboard.StartFade(2, 1, 100);
        return !keyboard.Visible() && keyboard.m_miniMode;
    }));
    // The mini face near the bottom-right corner, so the full face has to be kept on the monitor.
    const kv70flat::Kv70Rect m = KeyboardMonitors().GetRect(0);
    keyboard.PutCursor(m.right - 100, m.bottom - 100);
    ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_CURSOR_CHECK, 0, 0);
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    ASSERT_TRUE(keyboard.Visible());
    const RECT mini = keyboard.WindowRect();

    // A press beside the mini face does nothing; one on it brings the full face, kept on the
    // monitor, and the click's twin from the window itself presses no key of the new face.
    const LPARAM centre = keyboard.ScreenPoint(45, 50);  // a key of the full face to come
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONDOWN, 0, keyboard.ScreenPoint(-5, 30));
    EXPECT_TRUE(keyboard.m_miniMode);
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONDOWN, 0, centre);
    ASSERT_FALSE(keyboard.m_miniMode);
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONDOWN, 0, centre);
    EXPECT_EQ(keyboard.m_keys.pressedColumn, -1);
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONUP, 0, centre);
    EXPECT_EQ(keyboard.m_keys.pressedColumn, -1);
    const RECT full = keyboard.WindowRect();
    EXPECT_EQ(full.right - full.left, 692 + 1);
    EXPECT_EQ(mini.left, m.right - 80);
    EXPECT_EQ(full.left, m.right - 692);
    EXPECT_EQ(full.top, m.bottom - 258);
    EXPECT_TRUE(keyboard.Visible());
    EXPECT_EQ(keyboard.Alpha(), 255);
}

TEST(KeyboardWindowLife, NothingFadesWhilePinnedOrWithTheCursorOnTheFaceAndActivityUndoesAFade) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    TempSettings settings;
    settings.Write(L"PUSH_PIN_MODE", L"true");
    LifeProbe keyboard(settings.File());
    keyboard.PutCursor(40, 40);
    ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
    const RECT rc = keyboard.WindowRect();
    keyboard.PutCursor(rc.left + 300, rc.top + 100);
    for (int tick = 0; tick < 8; ++tick) keyboard.IdleTick();
    EXPECT_EQ(keyboard.m_idleCount, 0);
    EXPECT_EQ(keyboard.m_fadeState, 0);

    const POINT away = AwayFromTheFace();
    keyboard.PutCursor(away.x, away.y);
    keyboard.m_pinned = TRUE;
    for (int tick = 0; tick < 8; ++tick) keyboard.IdleTick();
    EXPECT_EQ(keyboard.m_fadeState, 0);
    EXPECT_FALSE(keyboard.m_halfFaded);

    // Unpinned, the ticks count up to the half-fade; activity takes the window back to opaque.
    keyboard.m_pinned = FALSE;
    for (int tick = 0; tick < 4; ++tick) keyboard.IdleTick();
    EXPECT_EQ(keyboard.m_fadeState, 1);
    ASSERT_TRUE(PumpUntil([&] {
        if (keyboard.m_fadeState == 0 && !keyboard.m_halfFaded) keyboard.StartFade(1, 1, 50);
        return keyboard.m_halfFaded && keyboard.Alpha() == 128;
    }));
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_KEY, WM_KEYDOWN, VK_LSHIFT);
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_KEY, WM_KEYUP, VK_LSHIFT);
    EXPECT_EQ(keyboard.m_fadeState, 0);
    EXPECT_EQ(keyboard.Alpha(), 255);
    EXPECT_EQ(keyboard.m_idleCount, 1);

    // A fade stopped half way by a pointer move gives the window its full alpha back.
    ASSERT_TRUE(PumpUntil([&] {
        if (keyboard.m_fadeState == 0) keyboard.StartFade(2, 1, 50);
        return keyboard.m_fadeState == 2 && keyboard.Alpha() < 255 && keyboard.Alpha() > 0;
    }));
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_MOUSEMOVE, 0, keyboard.ScreenPoint(300, 100));
    EXPECT_EQ(keyboard.m_fadeState, 0);
    EXPECT_EQ(keyboard.Alpha(), 255);
}

TEST(KeyboardWindowLife, CloseEndsTheProgramWhenPinnedAndHidesInMiniModeWhenNot) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    struct Case {
        const char* name;
        bool pinned;
        bool byIcon;
    } cases[] = {{"pinned, close button", true, false},
                 {"pinned, icon double click", true, true},
                 {"unpinned, close button", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings settings;
        settings.Write(L"PUSH_PIN_MODE", c.pinned ? L"false" : L"true");
        LifeProbe keyboard(settings.File());
        keyboard.PutCursor(40, 40);
        ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
        const POINT away = AwayFromTheFace();
        keyboard.PutCursor(away.x, away.y);
        const int closes = Owner::Closes();
        if (c.byIcon) {
            ASSERT_GT(keyboard.m_iconArea.Width, 0);
            ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONDBLCLK, 0,
                           keyboard.Centre(keyboard.m_iconArea));
        } else {
            keyboard.HookClick(keyboard.Centre(keyboard.m_closeButton));
        }
        EXPECT_EQ(keyboard.m_fadeState, 3);
        // Presses are not taken while the window closes.
        keyboard.HookClick(keyboard.Centre(keyboard.m_pinButton));
        EXPECT_EQ(keyboard.m_pinned, c.pinned ? TRUE : FALSE);
        if (c.pinned) {
            ASSERT_TRUE(PumpUntil([&] { return Owner::Closes() == closes + 1; }));
            EXPECT_EQ(keyboard.Alpha(), 0);
        } else {
            ASSERT_TRUE(PumpUntil([&] { return !keyboard.Visible(); }));
            EXPECT_TRUE(keyboard.m_miniMode);
            EXPECT_EQ(Owner::Closes(), closes);
        }
    }
}

// However the keyboard stops typing, the program with the focus gets an up for every key the
// keyboard holds down, once: the latched modifiers and a key held by the pointer.
TEST(KeyboardWindowLife, EveryWayOutReleasesTheKeysItHoldsOnce) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    enum class Way { CloseButton, Idle, OwnerHides, Destroyed };
    struct Case {
        const char* name;
        bool pinned;
        bool holdKey;  // a key held by the pointer, else Shift and Ctrl latched on the face
        Way way;
    } cases[] = {
        {"pinned, the close button", true, false, Way::CloseButton},
        {"unpinned, the close button", false, false, Way::CloseButton},
        {"unpinned, idle", false, false, Way::Idle},
        {"the owner hides it, a key held", true, true, Way::OwnerHides},
        {"the owner hides it, modifiers latched", true, false, Way::OwnerHides},
        {"destroyed, a key held", true, true, Way::Destroyed},
        {"destroyed, modifiers latched", true, false, Way::Destroyed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyLogger logger;
        ASSERT_TRUE(logger.Open());
        TempSettings settings;
        settings.Write(L"PUSH_PIN_MODE", c.pinned ? L"false" : L"true");
        LifeProbe keyboard(settings.File());
        keyboard.PutCursor(40, 40);
        ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
        ASSERT_TRUE(logger.Focus());
        const HWND hwnd = keyboard.GetSafeHwnd();
        std::vector<std::string> released;
        if (c.holdKey) {
            ::SendMessageW(hwnd, UM_HOOK_LBUTTONDOWN, 0, keyboard.KeyPoint(1, 2));  // a
            ASSERT_TRUE(PumpUntil([] { return KeyLogger::Count("down 41") >= 2; })) << "no repeat";
            released = {"up 41"};
        } else {
            keyboard.HookClick(keyboard.KeyPoint(0, 3));  // Shift
            keyboard.HookClick(keyboard.KeyPoint(0, 4));  // Ctrl
            ASSERT_TRUE(KeyLogger::Mark());
            ASSERT_EQ(KeyLogger::Held(), (std::vector<std::string>{"10", "11"}));
            released = {"up 10", "up 11"};
        }
        const POINT away = AwayFromTheFace();
        keyboard.PutCursor(away.x, away.y);
        const int closes = Owner::Closes();
        switch (c.way) {
            case Way::CloseButton:
                keyboard.HookClick(keyboard.Centre(keyboard.m_closeButton));
                if (c.pinned) {
                    ASSERT_TRUE(PumpUntil([&] { return Owner::Closes() == closes + 1; }));
                } else {
                    ASSERT_TRUE(PumpUntil([&] { return !keyboard.Visible(); }));
                }
                break;
            case Way::Idle: ASSERT_TRUE(PumpUntil([&] { return !keyboard.Visible(); })); break;
            case Way::OwnerHides: ::ShowWindow(hwnd, SW_HIDE); break;
            case Way::Destroyed: keyboard.DestroyWindow(); break;
        }
        ASSERT_TRUE(KeyLogger::Mark());
        EXPECT_EQ(KeyLogger::Held(), std::vector<std::string>{}) << "a key was left down";
        for (const std::string& up : released) EXPECT_EQ(KeyLogger::Count(up), 1) << up;
        // The program's end after it: nothing is sent up a second time.
        if (keyboard.GetSafeHwnd()) keyboard.DestroyWindow();
        ASSERT_TRUE(KeyLogger::Mark());
        for (const std::string& up : released) EXPECT_EQ(KeyLogger::Count(up), 1) << up;
    }
}

// A key held by the pointer whose release never comes to the keyboard, because another window
// took the mouse capture: the key goes up at once and stops repeating, and the late release sends
// nothing more.
TEST(KeyboardWindowLife, AKeyHeldWhenTheCaptureGoesElsewhereIsReleased) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    KeyLogger logger;
    ASSERT_TRUE(logger.Open());
    TempSettings settings;
    LifeProbe keyboard(settings.File());
    keyboard.PutCursor(40, 40);
    ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
    ASSERT_TRUE(logger.Focus());
    const LPARAM a = keyboard.KeyPoint(1, 2);
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONDOWN, 0, a);
    ASSERT_EQ(::GetCapture(), keyboard.GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([] { return KeyLogger::Count("down 41") >= 2; })) << "no repeat";
    ::SetCapture(owner.Hwnd());
    ::ReleaseCapture();
    EXPECT_TRUE(PumpUntil([] { return KeyLogger::Count("up 41") == 1; }, 5000)) << "the key was not released";
    ASSERT_TRUE(KeyLogger::Mark());
    EXPECT_EQ(KeyLogger::Held(), std::vector<std::string>{});
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONUP, 0, a);
    ASSERT_TRUE(KeyLogger::Mark());
    EXPECT_EQ(KeyLogger::Count("up 41"), 1);
    EXPECT_EQ(KeyLogger::Held(), std::vector<std::string>{});
    // The next click types on its own.
    keyboard.HookClick(keyboard.KeyPoint(1, 1));  // q
    ASSERT_TRUE(KeyLogger::Mark());
    EXPECT_EQ(KeyLogger::Count("down 51"), 1);
    EXPECT_EQ(KeyLogger::Count("up 51"), 1);
}

TEST(KeyboardWindowLife, TheWheelZoomsAboutTheCentreOnlyWithTheCtrlLatch) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    TempSettings settings;
    const kv70flat::Kv70Rect m = KeyboardMonitors().GetRect(0);
    LifeProbe keyboard(settings.File());
    keyboard.PutCursor((m.left + m.right) / 2, m.top + 100);
    ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
    const HWND hwnd = keyboard.GetSafeHwnd();
    const RECT start = keyboard.WindowRect();
    ASSERT_EQ(start.right - start.left, 693);

    ::SendMessageW(hwnd, UM_HOOK_MOUSEWHEEL, WHEEL_DELTA, keyboard.ScreenPoint(100, 100));
    EXPECT_EQ(keyboard.WindowRect().right - keyboard.WindowRect().left, 693);

    // A physical Ctrl held down latches Ctrl.
    ::SendMessageW(hwnd, UM_HOOK_KEY, WM_KEYDOWN, VK_LCONTROL);
    ASSERT_TRUE(keyboard.m_keys.ctrlLatch);
    ::SendMessageW(hwnd, UM_HOOK_MOUSEWHEEL, WHEEL_DELTA, keyboard.ScreenPoint(100, 100));
    RECT rc = keyboard.WindowRect();
    EXPECT_EQ(rc.right - rc.left, 762);
    EXPECT_EQ(rc.left, start.left - (761 - 692) / 2);
    EXPECT_EQ(rc.top, start.top);
    ::SendMessageW(hwnd, UM_HOOK_MOUSEWHEEL, static_cast<WORD>(-WHEEL_DELTA), keyboard.ScreenPoint(100, 100));
    rc = keyboard.WindowRect();
    EXPECT_EQ(rc.right - rc.left, 693);
    EXPECT_EQ(rc.left, start.left);
    for (int notch = 0; notch < 8; ++notch)
        ::SendMessageW(hwnd, UM_HOOK_MOUSEWHEEL, WHEEL_DELTA, keyboard.ScreenPoint(100, 100));
    EXPECT_FLOAT_EQ(keyboard.m_zoom, kMaxZoom);
    keyboard.DestroyWindow();
    EXPECT_EQ(settings.Read(L"ZOOM_RATIO"), L"1.50000");
}

TEST(KeyboardWindowLife, TitleButtonsTogglePinAndExtension) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    TempSettings settings;
    LifeProbe keyboard(settings.File());
    keyboard.PutCursor(40, 40);
    ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
    keyboard.HookClick(keyboard.Centre(keyboard.m_pinButton));
    EXPECT_FALSE(keyboard.m_pinned);
    keyboard.HookClick(keyboard.Centre(keyboard.m_extentButton));
    EXPECT_TRUE(keyboard.m_extentShown);
    EXPECT_EQ(keyboard.WindowRect().right - keyboard.WindowRect().left, 692 + 150 + 1);
    keyboard.DestroyWindow();
    EXPECT_EQ(settings.Read(L"PUSH_PIN_MODE"), L"true");
    EXPECT_EQ(settings.Read(L"EXTENT_MODE"), L"true");
}

TEST(KeyboardWindowLife, ShowAtCursorAndTheMouseNoticeBringTheFullFaceBack) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    TempSettings settings;
    settings.Write(L"PUSH_PIN_MODE", L"true");
    LifeProbe keyboard(settings.File());
    keyboard.PutCursor(40, 40);
    ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
    const kv70flat::Kv70Rect m = KeyboardMonitors().GetRect(0);
    auto hideInMiniMode = [&] {
        keyboard.PutCursor(m.right - 5, m.bottom - 5);
        return PumpUntil([&] {
            if (keyboard.m_fadeState == 0 && keyboard.Visible()) keyboard.StartFade(2, 1, 100);
            return !keyboard.Visible() && keyboard.m_miniMode;
        });
    };

    // A second start: at the cursor, 30 pixels above it, even beyond the monitor's bottom.
    ASSERT_TRUE(hideInMiniMode());
    keyboard.PutCursor(m.left + 400, m.bottom - 50);
    keyboard.ShowAtCursor();
    EXPECT_TRUE(keyboard.Visible());
    EXPECT_FALSE(keyboard.m_miniMode);
    EXPECT_EQ(keyboard.Alpha(), 255);
    RECT rc = keyboard.WindowRect();
    EXPECT_EQ(rc.left, m.left + 400 - 692 / 2);
    EXPECT_EQ(rc.top, m.bottom - 80);
    EXPECT_GT(rc.bottom, m.bottom);

    // The mouse notice centres the full face on the cursor's monitor; other messages do nothing.
    ASSERT_TRUE(hideInMiniMode());
    EXPECT_EQ(::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_MOUSE_NOTIFY, 0, WM_LBUTTONUP), 1);
    EXPECT_FALSE(keyboard.Visible());
    keyboard.PutCursor(m.left + 10, m.top + 10);
    EXPECT_EQ(::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_MOUSE_NOTIFY, 0, WM_LBUTTONDOWN), 1);
    EXPECT_TRUE(keyboard.Visible());
    EXPECT_FALSE(keyboard.m_miniMode);
    rc = keyboard.WindowRect();
    EXPECT_EQ(rc.left, (m.left + m.right) / 2 - 692 / 2);
    EXPECT_EQ(rc.top, (m.top + m.bottom) / 2 - 258 / 2);
}

// Test equipment: the input method's answers to WM_IME_CONTROL, given by the test.
struct ImeAnswers {
    LRESULT open = 0;
    LRESULT mode = 0;
};
ImeAnswers g_ime;
WNDPROC g_imeProc = nullptr;
LRESULT CALLBACK StubImeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_IME_CONTROL && wParam == 0x0005) return g_ime.open;  // IMC_GETOPENSTATUS
    if (msg == WM_IME_CONTROL && wParam == 0x0001) return g_ime.mode;  // IMC_GETCONVERSIONMODE
    return ::CallWindowProcW(g_imeProc, hwnd, msg, wParam, lParam);
}

TEST(KeyboardWindowLife, ThePollFollowsHangulModeAndCapsLock) {
    EXPECT_FALSE(CVKeyWnd2::IsImeHangulMode(nullptr));
    Owner owner;
    ASSERT_TRUE(owner.Open());
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TastiqLifeFocus";
    ::RegisterClassW(&wc);
    lxw::unique_hwnd focus(::CreateWindowExW(0, wc.lpszClassName, L"focus", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                             20, 20, 200, 100, nullptr, nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(focus);
    const HWND ime = ::ImmGetDefaultIMEWnd(focus.get());
    if (!ime) GTEST_SKIP() << "no input-method window";
    g_imeProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(ime, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StubImeProc)));
    ASSERT_NE(g_imeProc, nullptr);
    struct Case {
        LRESULT open, mode;
        BOOL hangul;
    } cases[] = {{0, 1, FALSE}, {1, 0, FALSE}, {1, 1, TRUE}, {1, 9, FALSE}, {1, 3, FALSE}};
    for (const Case& c : cases) {
        g_ime = {c.open, c.mode};
        EXPECT_EQ(CVKeyWnd2::IsImeHangulMode(focus.get()), c.hangul) << c.open << "," << c.mode;
    }

    // The poll asks the focus window of the foreground thread.
    g_ime = {};
    TempSettings settings;
    LifeProbe keyboard(settings.File());
    keyboard.PutCursor(40, 40);
    ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
    ::SetForegroundWindow(focus.get());
    ::SetFocus(focus.get());
    ASSERT_TRUE(PumpUntil([&] { return !keyboard.m_imeHangul; }));
    g_ime = {1, 1};
    EXPECT_TRUE(PumpUntil([&] { return keyboard.m_imeHangul != FALSE; }));
    g_ime = {1, 0};
    EXPECT_TRUE(PumpUntil([&] { return !keyboard.m_imeHangul; }));

    // Caps Lock typed on the system's keyboard lights the lamp at the next poll, and again puts it out.
    auto toggleCaps = [] {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = VK_CAPITAL;
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        return ::SendInput(2, in, sizeof(INPUT)) == 2;
    };
    const bool capsBefore = keyboard.m_keys.capsLock;
    ASSERT_TRUE(toggleCaps());
    EXPECT_TRUE(PumpUntil([&] { return keyboard.m_keys.capsLock != capsBefore; }));
    ASSERT_TRUE(toggleCaps());
    EXPECT_TRUE(PumpUntil([&] { return keyboard.m_keys.capsLock == capsBefore; }));
    keyboard.DestroyWindow();
    ::SetWindowLongPtrW(ime, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_imeProc));
}

// The options dialog, answered from a timer of this thread while its modal loop runs.
std::function<bool()> g_whileModal;
void CALLBACK ModalTimer(HWND, UINT, UINT_PTR id, DWORD) {
    if (g_whileModal && g_whileModal()) {
        ::KillTimer(nullptr, id);
        g_whileModal = nullptr;
    }
}

// Clicks the keyboard's settings button; answer runs from a timer while the options dialog's modal
// loop runs, until it returns true (having closed the dialog).
void ClickSettingsAnswering(LifeProbe& keyboard, std::function<bool()> answer) {
    g_whileModal = std::move(answer);
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &ModalTimer);
    ASSERT_NE(timer, 0u);
    keyboard.HookClick(keyboard.Centre(keyboard.m_settingsButton));
    if (g_whileModal) {
        ::KillTimer(nullptr, timer);
        g_whileModal = nullptr;
    }
}

TEST(KeyboardWindowLife, TheSettingsButtonRunsTheOptionsAndOnlyOkStoresThem) {
    Owner owner;
    ASSERT_TRUE(owner.Open());
    TempSettings settings;
    LifeProbe keyboard(settings.File());
    keyboard.PutCursor(40, 40);
    ASSERT_TRUE(keyboard.Create(owner.Hwnd()));
    struct Case {
        const char* name;
        int button;
        const wchar_t* deviceConnect;  // as stored afterwards
    } cases[] = {{"cancel", IDCANCEL, L"<missing>"}, {"ok", IDOK, L"0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false, pressedWhileOpen = false, checkedAtStart = false;
        ASSERT_NO_FATAL_FAILURE(ClickSettingsAnswering(keyboard, [&] {
            const HWND dialog = keyboard.m_options.GetSafeHwnd();
            if (!dialog || !::IsWindowVisible(dialog)) return false;
            seen = true;
            pressedWhileOpen = keyboard.m_settingsPressed != FALSE;
            checkedAtStart = ::IsDlgButtonChecked(dialog, IDC_DEVICE_CONNECT) == BST_CHECKED;
            ::SendDlgItemMessageW(dialog, IDC_DEVICE_CONNECT, BM_CLICK, 0, 0);
            ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
            return true;
        }));
        EXPECT_TRUE(seen);
        EXPECT_TRUE(pressedWhileOpen);
        EXPECT_TRUE(checkedAtStart);
        EXPECT_FALSE(keyboard.m_settingsPressed);
        EXPECT_EQ(settings.Read(L"DEVICE_CONNECT"), c.deviceConnect);
    }
    EXPECT_EQ(settings.Read(L"USE_HID_TPT"), L"0");
    EXPECT_EQ(settings.Read(L"USE_SENSOR_KBD"), L"0");
}

// ---- the touch frame (the simulated device in its broker, the test-only library) -------------

class KeyboardWithTheFrame : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring tag = L"kbd" + std::to_wstring(::GetCurrentProcessId());
        ASSERT_TRUE(::SetEnvironmentVariableW(L"KV7_SIM_TAG", tag.c_str()));
        m_broker = std::make_unique<simtest::SimBroker>(tag);
        ASSERT_TRUE(m_broker->Ready());
        ASSERT_TRUE(Library().IsLoaded());
        ASSERT_TRUE(m_owner.Open());
    }
    static CKv70DllLoader& Library() {
        static CKv70DllLoader sim(BinDir() + L"simflat\\VtrnKv702.dll");
        return sim;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        const std::string all = m_broker->Ask("texts?");
        for (std::size_t at = 0, bar; (bar = all.find('|', at)) != std::string::npos; at = bar + 1)
            texts.push_back(all.substr(at, bar - at));
        return texts;
    }
    std::vector<std::string> KeyboardTexts() {
        std::vector<std::string> texts;
        for (const std::string& t : Texts())
            if (t.rfind("keyboard=", 0) == 0) texts.push_back(t);
        return texts;
    }
    // A screen point in device units over the first monitor.
    struct DeviceSpot {
        int x, y;
    };
    static DeviceSpot ToDevice(LPARAM point) {
        const kv70flat::Kv70Rect m = KeyboardMonitors().GetRect(0);
        auto unit = [](int v, int size) { return (v * 0x8000 + size - 1) / size; };
        return {unit(static_cast<short>(LOWORD(point)) - m.left, m.right - m.left),
                unit(static_cast<short>(HIWORD(point)) - m.top, m.bottom - m.top)};
    }
    // A touch on the frame at a screen point.
    void Touch(LPARAM point) {
        const DeviceSpot d = ToDevice(point);
        const std::string line = "drag " + std::to_string(d.x) + " " + std::to_string(d.y) + " " +
                                 std::to_string(d.x) + " " + std::to_string(d.y) + " 1";
        ASSERT_EQ(m_broker->Ask(line), "ok");
    }
    // A contact held down on the frame at a screen point for a while.
    void Hold(LPARAM point, int ms) {
        const DeviceSpot d = ToDevice(point);
        ASSERT_EQ(m_broker->Ask("hold " + std::to_string(d.x) + " " + std::to_string(d.y) + " " +
                                std::to_string(ms)),
                  "ok");
    }
    // Opens the keyboard with the frame, the logger focused, and holds its "q" by a touch until
    // the key repeats.
    void HoldQByTouch(LifeProbe& keyboard, KeyLogger& logger) {
        keyboard.PutCursor(40, 40);
        ASSERT_TRUE(keyboard.Create(m_owner.Hwnd()));
        ASSERT_TRUE(logger.Focus());
        ASSERT_TRUE(keyboard.m_deviceConnected);
        Hold(keyboard.KeyPoint(1, 1), 20000);  // q
        ASSERT_TRUE(PumpUntil([] { return KeyLogger::Count("down 51") >= 3; })) << "no repeat";
    }
    std::unique_ptr<simtest::SimBroker> m_broker;
    Owner m_owner;
};

TEST_F(KeyboardWithTheFrame, KeysGoToTheFrameAsItsTextsAndTouchPressesWhereTheMouseMayNot) {
    TempSettings settings;
    settings.Write(L"USE_SENSOR_KBD", L"1");
    {
        LifeProbe keyboard(settings.File(), Library());
        keyboard.PutCursor(40, 40);
        ASSERT_TRUE(keyboard.Create(m_owner.Hwnd()));
        ASSERT_TRUE(keyboard.m_deviceConnected);  // the open arrives inside the open call
        ASSERT_TRUE(keyboard.m_device->GetReportTouchPoint());

        // Keys as the frame's texts: q is usage 0x14, and every release is "00,00".
        m_broker->Ask("clear");
        keyboard.HookClick(keyboard.KeyPoint(1, 1));
        ASSERT_TRUE(PumpUntil([&] { return KeyboardTexts().size() >= 2; }));
        EXPECT_EQ(KeyboardTexts(), (std::vector<std::string>{"keyboard=00,14", "keyboard=00,00"}));

        // With touch taking the keys, a click on w (0x1A) presses nothing; a touch on e (0x08) does.
        keyboard.ApplyDeviceOptions(1, 1, 1);
        EXPECT_EQ(settings.Read(L"USE_HID_TPT"), L"1");
        m_broker->Ask("clear");
        keyboard.HookClick(keyboard.KeyPoint(2, 1));
        EXPECT_EQ(keyboard.m_keys.pressedColumn, -1);
        Touch(keyboard.KeyPoint(3, 1));
        ASSERT_TRUE(PumpUntil([&] { return KeyboardTexts().size() >= 2; }));
        EXPECT_EQ(KeyboardTexts(), (std::vector<std::string>{"keyboard=00,08", "keyboard=00,00"}));

        // Device connect off closes the frame (the close notice clears the flag); on opens it again.
        keyboard.ApplyDeviceOptions(0, 1, 1);
        EXPECT_FALSE(keyboard.m_deviceConnected);
        EXPECT_EQ(settings.Read(L"DEVICE_CONNECT"), L"0");
        keyboard.ApplyDeviceOptions(1, 0, 1);
        EXPECT_TRUE(keyboard.m_deviceConnected);
        EXPECT_EQ(settings.Read(L"USE_HID_TPT"), L"0");
    }
    // Device connect off in the settings: the next keyboard leaves the frame closed and types by
    // synthesized keys.
    {
        settings.Write(L"DEVICE_CONNECT", L"0");
        LifeProbe keyboard(settings.File(), Library());
        keyboard.PutCursor(40, 40);
        ASSERT_TRUE(keyboard.Create(m_owner.Hwnd()));
        EXPECT_FALSE(keyboard.m_deviceConnected);
        EXPECT_FALSE(keyboard.m_device->IsOpen());
    }
}

// A key held by a touch when the frame goes: its up comes at once and its repeat stops; the next
// mouse click types on its own.
TEST_F(KeyboardWithTheFrame, AFrameLostUnderAHeldTouchReleasesItsKey) {
    KeyLogger logger;
    ASSERT_TRUE(logger.Open());
    TempSettings settings;
    settings.Write(L"USE_HID_TPT", L"1");
    LifeProbe keyboard(settings.File(), Library());
    ASSERT_NO_FATAL_FAILURE(HoldQByTouch(keyboard, logger));
    ASSERT_EQ(m_broker->Ask("unplug"), "ok");
    ASSERT_TRUE(PumpUntil([&] { return !keyboard.m_deviceConnected; }));
    ASSERT_TRUE(KeyLogger::Mark());
    EXPECT_EQ(KeyLogger::Count("up 51"), 1);
    EXPECT_EQ(keyboard.m_keys.pressedColumn, -1);
    const auto lines = KeyLogger::Lines();
    keyboard.HookClick(keyboard.KeyPoint(2, 1));  // w, by the mouse now the frame is gone
    ASSERT_TRUE(PumpUntil([] { return KeyLogger::Count("up 57") == 1; }));
    ASSERT_TRUE(KeyLogger::Mark());
    const std::vector<std::string> after(
        KeyLogger::Lines().begin() + static_cast<std::ptrdiff_t>(lines.size()), KeyLogger::Lines().end());
    EXPECT_EQ(after, (std::vector<std::string>{"down 57", "up 57", "down 87", "up 87"}));
    EXPECT_EQ(KeyLogger::Held(), std::vector<std::string>{});
}

// A key held by a touch when the options dialog opens: touch reports are set aside while it is
// open, so the contact's end would never come; the key is released as the dialog opens.
TEST_F(KeyboardWithTheFrame, ATouchHeldWhenTheOptionsOpenIsReleased) {
    KeyLogger logger;
    ASSERT_TRUE(logger.Open());
    TempSettings settings;
    settings.Write(L"USE_HID_TPT", L"1");
    LifeProbe keyboard(settings.File(), Library());
    ASSERT_NO_FATAL_FAILURE(HoldQByTouch(keyboard, logger));
    bool seen = false, releasedWhileOpen = false;
    const DWORD start = ::GetTickCount();
    ASSERT_NO_FATAL_FAILURE(ClickSettingsAnswering(keyboard, [&] {
        const HWND dialog = keyboard.m_options.GetSafeHwnd();
        if (!dialog || !::IsWindowVisible(dialog)) return false;
        seen = true;
        releasedWhileOpen = KeyLogger::Count("up 51") > 0;
        if (!releasedWhileOpen && ::GetTickCount() - start < 5000) return false;
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return true;
    }));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(releasedWhileOpen) << "the touch's key stayed down while the options were open";
    ASSERT_TRUE(KeyLogger::Mark());
    EXPECT_EQ(KeyLogger::Count("up 51"), 1);
    EXPECT_EQ(KeyLogger::Held(), std::vector<std::string>{});
}

}  // namespace
