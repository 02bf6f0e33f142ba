// Tastiq.exe's start apart from the keyboard window: the owner dialog's class as template 102
// needs it, and the hand-over to a running keyboard that answers, or hangs.
#include <gtest/gtest.h>

#include <thread>

#include <lxw/app.h>
#include <lxw/dialog.h>
#include <lxw/handles.h>

#include "TastiqResource.h"
#include "TastiqStart.h"

using namespace tastiq;

namespace {

int g_showRequests = 0;

LRESULT CALLBACK RunningProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == UM_SHOW_KEYBOARD) {
        ++g_showRequests;
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

}  // namespace

TEST(TastiqStart, OwnerClassCarriesTheOwnerDialog) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    if (!::GetClassInfoW(instance, kOwnerClass, &wc)) {  // other tests of this program may have made it
        ASSERT_TRUE(RegisterOwnerClass(instance));
        ASSERT_TRUE(::GetClassInfoW(instance, kOwnerClass, &wc));
    }
    EXPECT_EQ(wc.style, 0x2808u);
    EXPECT_EQ(wc.lpfnWndProc, &::DefDlgProcW);
    EXPECT_GE(wc.cbWndExtra, DLGWINDOWEXTRA);
    EXPECT_GE(static_cast<std::size_t>(wc.cbWndExtra), DWLP_USER + sizeof(LONG_PTR));

    // Template 102 names the class; the dialog made from it keeps pointer-sized dialog data.
    lxw::CLxApp app;
    lxw::CLxDialog owner(IDD_TASTIQEXE_DIALOG);
    ASSERT_TRUE(owner.Create());
    wchar_t name[64] = {};
    ::GetClassNameW(owner.GetSafeHwnd(), name, 64);
    EXPECT_STREQ(name, kOwnerClass);
    EXPECT_EQ(::FindWindowW(kOwnerClass, nullptr), owner.GetSafeHwnd());
    const LONG_PTR wide = static_cast<LONG_PTR>(0x1234567890ABCDEFLL);
    ::SetWindowLongPtrW(owner.GetSafeHwnd(), DWLP_USER, wide);
    EXPECT_EQ(::GetWindowLongPtrW(owner.GetSafeHwnd(), DWLP_USER), wide);
    owner.DestroyWindow();
}

TEST(TastiqStart, SecondStartAsksTheRunningKeyboardOnceAndShowsIt) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RunningProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TastiqRunningStandIn";
    ASSERT_NE(::RegisterClassW(&wc), 0);
    lxw::unique_hwnd running(::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0,
                                               nullptr, nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(running);
    g_showRequests = 0;
    EXPECT_TRUE(ShowRunningKeyboard(running.get()));
    Pump();
    EXPECT_EQ(g_showRequests, 1);
    EXPECT_TRUE(::IsWindowVisible(running.get()));
}

TEST(TastiqStart, HungKeyboardDoesNotHoldTheSecondStart) {
    // A running keyboard whose thread stops pumping messages until the end of the test.
    lxw::unique_handle created(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    lxw::unique_handle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    lxw::unique_handle asked(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(created && release && asked);
    HWND hung = nullptr;
    std::thread keyboard([&] {
        hung = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"hung", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
        ::SetEvent(created.get());
        ::WaitForSingleObject(release.get(), INFINITE);
        ::DestroyWindow(hung);
    });
    ASSERT_EQ(::WaitForSingleObject(created.get(), 10000), WAIT_OBJECT_0);
    ASSERT_NE(hung, nullptr);
    BOOL answered = TRUE;
    std::thread secondStart([&] {
        answered = ShowRunningKeyboard(hung, 200);
        ::SetEvent(asked.get());
    });
    // The second start comes back, unanswered, while the keyboard's thread is still stopped.
    EXPECT_EQ(::WaitForSingleObject(asked.get(), 20000), WAIT_OBJECT_0);
    ::SetEvent(release.get());
    secondStart.join();
    keyboard.join();
    EXPECT_FALSE(answered);
}
