// The keyboard window's input: hook notices and its own clicks press keys that reach the focused
// window of this thread, the keyboard never taking the focus; a title drag moves the window.
#include <gtest/gtest.h>

#include <string>

#include "HookRules.h"
#include "VKeyWnd2.h"

using namespace tastiq;

namespace {

std::wstring g_typed;

LRESULT CALLBACK LoggerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CHAR) g_typed.push_back(static_cast<wchar_t>(wParam));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class InputProbe : public CVKeyWnd2 {
protected:
    // The bare face: no settings, placement, timers, hook library or device.
    int OnCreate(CREATESTRUCTW* cs) override { return lxw::CLxWnd::OnCreate(cs); }
    void OnDestroy() override { lxw::CLxWnd::OnDestroy(); }

public:
    using CVKeyWnd2::m_keyIds;
    using CVKeyWnd2::m_keyRects;
    using CVKeyWnd2::m_keys;
    using CVKeyWnd2::m_position;
    using CVKeyWnd2::m_titleArea;

    bool Open() {
        m_position = {300, 300};
        if (!RegisterClass(L"TastiqInputProbe", 0)) return false;
        if (!CreateEx(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                      L"TastiqInputProbe", L"Tastiq2", WS_POPUP, RECT{300, 300, 400, 400}, nullptr,
                      nullptr)) {
            return false;
        }
        Relayout(TRUE, TRUE);
        ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
        return true;
    }
    // Screen point of a key's centre.
    LPARAM KeyPoint(std::int16_t column, std::int16_t row) const {
        for (std::size_t i = 0; i < m_keyIds.size(); ++i) {
            if (m_keyIds[i] != MakeKeyId(column, row)) continue;
            POINT pt{static_cast<LONG>(m_keyRects[i].X + m_keyRects[i].Width / 2),
                     static_cast<LONG>(m_keyRects[i].Y + m_keyRects[i].Height / 2)};
            ::ClientToScreen(m_hWnd, &pt);
            return MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
        }
        ADD_FAILURE() << "no key " << column << "," << row;
        return 0;
    }
    void HookClick(LPARAM point) {
        ::SendMessageW(m_hWnd, UM_HOOK_LBUTTONDOWN, 0, point);
        ::SendMessageW(m_hWnd, UM_HOOK_LBUTTONUP, 0, point);
    }
};

bool PumpUntilTyped(std::size_t n) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (g_typed.size() >= n) return true;
        if (GetTickCount() - start > 5000) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

}  // namespace

TEST(KeyboardWindowInput, ClicksTypeIntoTheFocusedWindow) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = LoggerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TastiqInputLogger";
    ASSERT_NE(RegisterClassW(&wc), 0);
    lxw::unique_hwnd logger(CreateWindowExW(0, wc.lpszClassName, L"logger", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                            20, 20, 240, 160, nullptr, nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(logger);
    SetForegroundWindow(logger.get());
    SetFocus(logger.get());

    InputProbe keyboard;
    ASSERT_TRUE(keyboard.Open());
    ASSERT_EQ(GetFocus(), logger.get());

    keyboard.HookClick(keyboard.KeyPoint(1, 1));  // q
    ASSERT_TRUE(PumpUntilTyped(1));
    EXPECT_EQ(g_typed, L"q");
    EXPECT_EQ(keyboard.m_keys.pressedColumn, -1);

    // The hook's press and the window's own press of one click press once.
    const LPARAM shift = keyboard.KeyPoint(0, 3);
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONDOWN, 0, shift);
    POINT client{static_cast<short>(LOWORD(shift)), static_cast<short>(HIWORD(shift))};
    ::ScreenToClient(keyboard.GetSafeHwnd(), &client);
    ::SendMessageW(keyboard.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONUP, 0, shift);
    ::SendMessageW(keyboard.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    EXPECT_TRUE(keyboard.m_keys.shiftLatch);
    keyboard.HookClick(keyboard.KeyPoint(2, 0));  // 1 -> !
    ASSERT_TRUE(PumpUntilTyped(2));
    EXPECT_EQ(g_typed, L"q!");
    EXPECT_FALSE(keyboard.m_keys.shiftLatch);
    // A key tapped twice quickly: the hook reports the second press as a double click, and it
    // types again.
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONDBLCLK, 0, keyboard.KeyPoint(1, 1));
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONUP, 0, keyboard.KeyPoint(1, 1));
    ASSERT_TRUE(PumpUntilTyped(3));
    EXPECT_EQ(g_typed, L"q!q");
    EXPECT_EQ(GetFocus(), logger.get());
    EXPECT_EQ(GetForegroundWindow(), logger.get());

    // A click on a mouse-activated window is answered without activation.
    EXPECT_EQ(::SendMessageW(keyboard.GetSafeHwnd(), WM_MOUSEACTIVATE,
                             reinterpret_cast<WPARAM>(keyboard.GetSafeHwnd()),
                             MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
              MA_NOACTIVATE);

    // A drag on the empty title bar moves the window by the pointer's way.
    POINT title{keyboard.m_titleArea.X + keyboard.m_titleArea.Width / 3, keyboard.m_titleArea.Y + 3};
    ::ClientToScreen(keyboard.GetSafeHwnd(), &title);
    const POINT before = keyboard.m_position;
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONDOWN, 0, MAKELPARAM(title.x, title.y));
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_MOUSEMOVE, 0, MAKELPARAM(title.x + 30, title.y + 20));
    ::SendMessageW(keyboard.GetSafeHwnd(), UM_HOOK_LBUTTONUP, 0, MAKELPARAM(title.x + 30, title.y + 20));
    RECT rc;
    GetWindowRect(keyboard.GetSafeHwnd(), &rc);
    EXPECT_EQ(rc.left, before.x + 30);
    EXPECT_EQ(rc.top, before.y + 20);
    EXPECT_EQ(g_typed, L"q!q");
    keyboard.DestroyWindow();
}
