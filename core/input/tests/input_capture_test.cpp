/*
 * Drives the input capture through its public dispatcher, both in this process and from a probe
 * program started beside it. BiInitialize hands out the dispatcher, the actions go through it as
 * variadic calls, and BiDeinitialize takes it back. Both tests share that process-wide state, so
 * each gives the dispatcher back at its end for the other to obtain one.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <lxw/handles.h>

#include <string>

#include "LxBoard/LxInputCapture.h"

using namespace BoardManagerInterface;

namespace {

// Runs the probe beside this program with one argument; returns its exit code.
DWORD RunProbe(const wchar_t* argument) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    // The + 1 keeps the backslash: "C:\t\tests.exe" gives "C:\t\lxboard_input_probe.exe".
    path = path.substr(0, path.find_last_of(L'\\') + 1) + L"lxboard_input_probe.exe";
    // The quotes keep a path with spaces together as argv[0], so the probe finds its argument in
    // argv[1].
    std::wstring cmd = L"\"" + path + L"\" " + argument;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, hence the mutable buffer of cmd.
    if (!::CreateProcessW(path.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        return 0xFFFFFFFF;
    }
    const lxw::unique_handle process(pi.hProcess), thread(pi.hThread);
    // Left in place when the wait runs out. Like 0xFFFFFFFF for a failed start, it cannot be
    // mistaken for the probe's 0 or 3.
    DWORD code = 0xFFFFFFFE;
    if (::WaitForSingleObject(process.get(), 60000) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process.get(), &code);
    return code;
}

// Has the dispatcher's signature but another address, to show that a non-null pointer alone is not
// accepted.
INT_PTR NotTheDispatcher(BiAction, ...) { return 0; }

TEST(InputCapture, DispatcherOncePerOwnerAndItsActions) {
    BiActionProc capture = BiInitialize();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(BiInitialize(), nullptr) << "a second dispatcher while the first is live";

    // A message-only window can receive posts without appearing on screen.
    HWND target =
        ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(capture(BI_MOUSE_HOOK_START, target, 0x4FCu), TRUE);
    EXPECT_EQ(capture(BI_MOUSE_HOOK_START, target, 0x4FCu), TRUE) << "restart keeps the installed hook";
    EXPECT_EQ(capture(BI_MOUSE_SET_CAPTURE_WND, target, TRUE), 1);
    EXPECT_EQ(capture(BI_MOUSE_ADD_PASSTHROUGH_WND, target), 1);
    EXPECT_EQ(capture(BI_MOUSE_REMOVE_PASSTHROUGH_WND, target), 1);
    EXPECT_EQ(capture(BI_KEY_HOOK_START, target, 0x4FDu), TRUE);
    // 0x0546 is Ctrl+Alt+F: modifiers 0x05 in the high byte, key 0x46 in the low one.
    EXPECT_EQ(capture(BI_KEY_ADD_HOTKEY, 0x0546u), 1);
    EXPECT_EQ(capture(BI_KEY_REMOVE_HOTKEY, 0x0546u), 1);
    EXPECT_EQ(capture(BI_KEY_HOOK_STOP), 1);
    // Stopping a hook that is already stopped still answers 1.
    EXPECT_EQ(capture(BI_KEY_HOOK_STOP), 1);
    EXPECT_EQ(capture(static_cast<BiAction>(99)), 0);
    EXPECT_EQ(capture(static_cast<BiAction>(15)), 0);

    // A stop with no button held posts nothing.
    EXPECT_EQ(capture(BI_MOUSE_HOOK_STOP), 1);
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, target, 0x4FC, 0x4FC, PM_REMOVE));

    EXPECT_FALSE(BiDeinitialize(nullptr));
    EXPECT_FALSE(BiDeinitialize(&NotTheDispatcher));
    EXPECT_TRUE(BiDeinitialize(capture));
    EXPECT_FALSE(BiDeinitialize(capture)) << "already given back";

    // Given back, the owner may take it again.
    BiActionProc again = BiInitialize();
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(BiDeinitialize(again));
    ::DestroyWindow(target);
}

TEST(InputCapture, OnlyTheFirstProcessGetsADispatcher) {
    // This process loaded the library first; the probe comes second.
    BiActionProc capture = BiInitialize();
    ASSERT_NE(capture, nullptr);
    // Exit code 3 means BiInitialize returned null in the probe.
    EXPECT_EQ(RunProbe(L"--second"), 3u);
    EXPECT_TRUE(BiDeinitialize(capture));
    // Giving the dispatcher back does not give up ownership: a second process still gets none.
    EXPECT_EQ(RunProbe(L"--second"), 3u);
}

}  // namespace
