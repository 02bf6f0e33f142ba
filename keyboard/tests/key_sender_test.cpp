// Keys typed through the key logic and the system sender into a focused window of this thread:
// the characters it receives, and the extended flag of the navigation keys.
#include "KeySender.h"

#include <gtest/gtest.h>
#include <lxw/handles.h>
#include <windows.h>

#include <string>
#include <vector>

using namespace tastiq;

namespace {

std::wstring g_chars;
std::vector<std::pair<WPARAM, LPARAM>> g_downs;

LRESULT CALLBACK LoggerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CHAR) g_chars.push_back(static_cast<wchar_t>(wParam));
    if (msg == WM_KEYDOWN) g_downs.emplace_back(wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class SystemHost : public IKeyInputHost {
public:
    FaceKey next;
    void SendKeyEvent(const KeyEvent& e) override { SendSystemKeyEvent(e); }
    void SendDeviceText(const std::string&) override {}
    unsigned MapVkToScanEx(std::uint8_t vk) override { return SystemScanCodeEx(vk); }
    void StartTimer(unsigned, unsigned) override {}
    void StopTimer(unsigned) override {}
    void ResetIdle() override {}
    void Repaint() override {}
    bool FindKeyAt(float, float, FaceKey& key) override {
        key = next;
        return true;
    }
    void ScreenToFace(long, long, float&, float&) override {}
};

// Pumps until the logger has seen n key-downs (the input is processed in order).
bool PumpUntilDowns(std::size_t n) {
    const DWORD start = GetTickCount();
    while (g_downs.size() < n) {
        if (GetTickCount() - start > 5000) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The WM_CHAR of the last key-down is posted by TranslateMessage: take it too.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

}  // namespace

TEST(KeySender, TypesIntoTheFocusedWindow) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = LoggerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TastiqSenderLogger";
    ASSERT_NE(RegisterClassW(&wc), 0);
    lxw::unique_hwnd logger(CreateWindowExW(0, wc.lpszClassName, L"logger", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                            50, 50, 300, 200, nullptr, nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(logger);
    SetForegroundWindow(logger.get());
    SetFocus(logger.get());
    ASSERT_EQ(GetFocus(), logger.get());

    const CKeyTables tables(&SystemKeyScan);
    KeyState state;
    SystemHost host;
    CKeyInput input(tables, state, host);
    const auto click = [&](FaceKey key) {
        host.next = key;
        input.PressKeyAt(0, 0);
        input.ReleaseKey();
    };
    click({1, 1, 0});  // q
    click({0, 3, 0});  // Shift latched
    click({2, 0, 0});  // 1 -> !
    click({8, 4, 0});  // left arrow
    // q, Shift, 1, left arrow
    ASSERT_TRUE(PumpUntilDowns(4));
    EXPECT_EQ(g_chars, L"q!");
    ASSERT_EQ(g_downs.size(), 4u);
    EXPECT_EQ(g_downs[0].first, static_cast<WPARAM>('Q'));
    EXPECT_EQ(g_downs[3].first, static_cast<WPARAM>(VK_LEFT));
    EXPECT_NE(g_downs[3].second & (1 << 24), 0) << "the arrow is an extended key";
    EXPECT_EQ(g_downs[0].second & (1 << 24), 0);
    EXPECT_EQ((g_downs[0].second >> 16) & 0xFF, 0x10) << "the scan code of q";
    EXPECT_FALSE(state.shiftLatch);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0) << "Shift is up again";
}
