// SnapShot's window with the module's code built in, the desktop composition calls in front of
// the system's: what the window asks of the composition for itself. (Wine composes nothing and
// draws no transitions, so what the window asks for is all that can be seen here.)

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "DwmCalls_p.h"
#include "ScriboraHost/ContentsCreateInfo.h"
#include "SnapShotWnd.h"

namespace {

// dwmapi.h's DWMWA_TRANSITIONS_FORCEDISABLED.
constexpr DWORD kTransitionsForceDisabled = 3;

struct AttributeCall {
    HWND hwnd;
    DWORD attribute;
    BOOL value;
    DWORD size;
    bool shownAtCall;
};
std::vector<AttributeCall> g_calls;

HRESULT WINAPI RecordAttribute(HWND hwnd, DWORD attribute, LPCVOID value, DWORD size) {
    const BOOL v = value && size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1;
    g_calls.push_back(AttributeCall{hwnd, attribute, v, size, ::IsWindowVisible(hwnd) != FALSE});
    return S_OK;
}

// One window of the module as the plug-in's export makes it, on the primary monitor, no host.
class SnapShotWindow : public ::testing::Test {
protected:
    void TearDown() override {
        if (::IsWindow(window)) snapshot->Close(nullptr);  // deletes the object
        bcn::SetDwmCalls(nullptr);
        g_calls.clear();
    }
    void Start() {
        ContentsCreateInfo info;
        info.Init(0, RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}, nullptr);
        info.pszParameters = L"";
        info.dwFlags = CONTENTS_FLAG_SYSTOOL;
        snapshot = new CSnapShotWnd(nullptr);
        ASSERT_TRUE(snapshot->Create(info));
        window = snapshot->GetSafeHwnd();
        ASSERT_TRUE(::IsWindowVisible(window));
    }
    CSnapShotWnd* snapshot = nullptr;
    HWND window = nullptr;
};

TEST_F(SnapShotWindow, AsksForNoHideTransitionBeforeItFirstShows) {
    // Where the system fades a hidden window out, the fade's frames would be what the screen
    // shows when a capture starts.
    bcn::DwmCalls calls;
    calls.setWindowAttribute = &RecordAttribute;
    bcn::SetDwmCalls(&calls);
    Start();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].hwnd, window);
    EXPECT_EQ(g_calls[0].attribute, kTransitionsForceDisabled);
    EXPECT_EQ(g_calls[0].size, sizeof(BOOL));
    EXPECT_EQ(g_calls[0].value, TRUE);
    EXPECT_FALSE(g_calls[0].shownAtCall);
}

TEST_F(SnapShotWindow, WithoutTheCompositionCallsItStartsAsBefore) {
    const bcn::DwmCalls none;
    bcn::SetDwmCalls(&none);
    Start();
    RECT client;
    ASSERT_TRUE(::GetClientRect(window, &client));
    EXPECT_EQ(client.right, 158);
    EXPECT_EQ(client.bottom, 55);
}

}  // namespace
