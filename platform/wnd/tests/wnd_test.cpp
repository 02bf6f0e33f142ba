#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "lxw/app.h"
#include "lxw/dialog.h"
#include "lxw/handles.h"
#include "lxw/wnd.h"
#include "wnd_test_res.h"

namespace {

constexpr wchar_t kClass[] = L"LxWndTestWindow";

// The other process of the foreign-window test: the same program started with kForeignSwitch. It
// makes two windows whose object slots hold its own values (a window bound to one of its objects,
// and a plain window carrying the object property with a made-up pointer), writes their handles
// and keeps them until its input closes.
constexpr wchar_t kForeignSwitch[] = L"--lxwnd-foreign-windows";

class ForeignWindow : public lxw::CLxWnd {};

[[noreturn]] void RunForeignWindows() {
    lxw::CLxWnd::RegisterClass(kClass);
    ForeignWindow bound;
    bound.CreateEx(0, kClass, L"foreign bound", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, nullptr);
    HWND plain = ::CreateWindowExW(0, L"STATIC", L"foreign plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    ::SetPropW(plain, L"LxWnd.Object", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x12345670)));
    std::printf("%llx %llx\n",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(bound.GetSafeHwnd())),
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(plain)));
    std::fflush(stdout);
    char c;
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got) {}
    ::ExitProcess(0);
}

const bool g_foreignChild = [] {
    if (std::wcsstr(::GetCommandLineW(), kForeignSwitch)) RunForeignWindows();
    return false;
}();

class TestApp : public lxw::CLxApp {
public:
    std::vector<UINT> appCommands;
    LONG idleCalls = 0;
    // Work to do when the queue runs empty (the modal dialog test drives its user from here).
    std::function<void()> idleWork;
    bool OnCmdMsg(UINT id, UINT) override {
        if (id != ID_CMD_APP) return false;
        appCommands.push_back(id);
        return true;
    }
    BOOL OnIdle(LONG count) override {
        ++idleCalls;
        if (idleWork) idleWork();
        return lxw::CLxApp::OnIdle(count);
    }
};

class TestWindow : public lxw::CLxWnd {
public:
    std::vector<std::string> events;
    bool* deleted = nullptr;
    int handledCount = 0;

    bool OnCmdMsg(UINT id, UINT, HWND) override {
        if (id == ID_CMD_HANDLED) {
            ++handledCount;
            return true;
        }
        return false;
    }
    bool OnUpdateCmdUI(lxw::CLxCmdUI& ui) override {
        switch (ui.GetID()) {
            case ID_CMD_HANDLED: ui.SetCheck(1); return true;
            case ID_CMD_DISABLED: ui.Enable(false); return true;
            default: return false;
        }
    }

protected:
    int OnCreate(CREATESTRUCTW*) override {
        events.push_back("create");
        return 0;
    }
    void OnSize(UINT, int cx, int cy) override {
        events.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    void OnDestroy() override { events.push_back("destroy"); }
    void PostNcDestroy() override {
        events.push_back("ncdestroy");
        if (deleted) *deleted = true;
    }
};

TEST(LxWnd, WindowBindsToObjectAndRoutesTypedHandlers) {
    TestApp app;
    ASSERT_TRUE(lxw::CLxWnd::RegisterClass(kClass));
    TestWindow w;
    RECT rc{10, 10, 210, 110};
    ASSERT_TRUE(w.CreateEx(0, kClass, L"test", WS_OVERLAPPEDWINDOW, rc, nullptr, nullptr));
    HWND hwnd = w.GetSafeHwnd();
    EXPECT_EQ(lxw::CLxWnd::FromHandle(hwnd), &w);
    ::SetWindowPos(hwnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_FALSE(w.events.empty());
    EXPECT_EQ(w.events.front(), "create");
    EXPECT_TRUE(w.DestroyWindow());
    EXPECT_EQ(w.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(::IsWindow(hwnd));
    ASSERT_GE(w.events.size(), 3u);
    EXPECT_EQ(w.events[w.events.size() - 2], "destroy");
    EXPECT_EQ(w.events.back(), "ncdestroy");
    EXPECT_EQ(lxw::CLxWnd::FromHandle(hwnd), nullptr);
}

TEST(LxWnd, ObjectDestroyedFirstTakesItsWindowAlong) {
    TestApp app;
    ASSERT_TRUE(lxw::CLxWnd::RegisterClass(kClass));
    HWND hwnd = nullptr;
    {
        TestWindow w;
        ASSERT_TRUE(w.CreateEx(0, kClass, L"t", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, nullptr));
        hwnd = w.GetSafeHwnd();
    }
    EXPECT_FALSE(::IsWindow(hwnd));
}

// A DLL's windows belong to the DLL: its class is found only under its own module handle, and it
// can be unregistered before the DLL goes.
TEST(LxWnd, ClassOfAModuleIsCreatedUnderThatModule) {
    TestApp app;
    constexpr wchar_t kModuleClass[] = L"LxWndTestModuleClass";
    HINSTANCE module = ::GetModuleHandleW(L"LxWnd.dll");
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(lxw::CLxWnd::RegisterClass(kModuleClass, 0, nullptr, nullptr, nullptr, nullptr, module));
    {
        TestWindow wrongModule;
        EXPECT_FALSE(
            wrongModule.CreateEx(0, kModuleClass, L"t", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, nullptr));
        TestWindow w;
        ASSERT_TRUE(
            w.CreateEx(0, kModuleClass, L"t", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, nullptr, module));
        EXPECT_EQ(lxw::CLxWnd::FromHandle(w.GetSafeHwnd()), &w);
        EXPECT_EQ(reinterpret_cast<HINSTANCE>(::GetClassLongPtrW(w.GetSafeHwnd(), GCLP_HMODULE)), module);
    }
    EXPECT_TRUE(::UnregisterClassW(kModuleClass, module));
}

TEST(LxWnd, CommandRoutingWithUpdateUi) {
    TestApp app;
    ASSERT_TRUE(lxw::CLxWnd::RegisterClass(kClass));
    TestWindow w;
    lxw::unique_hmenu menu(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TEST_MENU)));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(w.CreateEx(0, kClass, L"menu", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, nullptr));
    HMENU popup = ::GetSubMenu(menu.get(), 0);
    ASSERT_NE(popup, nullptr);

    // The update pass that WM_INITMENUPOPUP runs: checks and greys items by their handlers.
    w.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    EXPECT_TRUE(::GetMenuState(popup, ID_CMD_HANDLED, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(::GetMenuState(popup, ID_CMD_DISABLED, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(popup, ID_CMD_APP, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED));

    // Commands: the window's handler first, then the application's.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CMD_HANDLED, 0), 0);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CMD_APP, 0), 0);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CMD_DISABLED, 0), 0);  // nobody takes it
    EXPECT_EQ(w.handledCount, 1);
    EXPECT_EQ(app.appCommands, std::vector<UINT>{ID_CMD_APP});
    w.DestroyWindow();
}

// An edit control bound to an object by subclassing; its notifications come back to it.
class ReflectingEdit : public lxw::CLxWnd {
public:
    int changes = 0;
    int chars = 0;

protected:
    bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM, LRESULT* result) override {
        if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
            ++changes;
            *result = 0;
            return true;
        }
        return false;
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_CHAR) ++chars;
        return CLxWnd::WindowProc(msg, w, l);
    }
};

TEST(LxWnd, SubclassedControlGetsMessagesAndReflectedNotifications) {
    TestApp app;
    ASSERT_TRUE(lxw::CLxWnd::RegisterClass(kClass));
    TestWindow parent;
    ASSERT_TRUE(
        parent.CreateEx(0, kClass, L"p", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, nullptr));
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, (HMENU)77,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    ReflectingEdit obj;
    ASSERT_TRUE(obj.SubclassWindow(edit));
    EXPECT_EQ(lxw::CLxWnd::FromHandle(edit), &obj);
    ::SendMessageW(edit, WM_CHAR, L'a', 0);
    ::SetWindowTextW(edit, L"hello");
    EXPECT_EQ(obj.chars, 1);
    EXPECT_GE(obj.changes, 1);
    EXPECT_EQ(obj.GetWindowText(), L"hello");
    EXPECT_EQ(obj.UnsubclassWindow(), edit);
    EXPECT_EQ(lxw::CLxWnd::FromHandle(edit), nullptr);
    parent.DestroyWindow();
}

// An owner-drawn button bound by subclassing draws itself: the parent's WM_DRAWITEM comes back
// to the button's object; a menu's WM_DRAWITEM (wParam 0) does not.
class SelfDrawingButton : public lxw::CLxWnd {
public:
    int draws = 0;
    UINT lastId = 0;

protected:
    bool OnChildNotify(UINT msg, WPARAM, LPARAM lParam, LRESULT*) override {
        if (msg != WM_DRAWITEM) return false;
        ++draws;
        lastId = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->CtlID;
        return true;
    }
};

TEST(LxWnd, OwnerDrawnControlGetsItsDrawItemBack) {
    TestApp app;
    ASSERT_TRUE(lxw::CLxWnd::RegisterClass(kClass));
    TestWindow parent;
    ASSERT_TRUE(
        parent.CreateEx(0, kClass, L"p", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, nullptr));
    HWND button = ::CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 80, 24,
                                    parent, (HMENU)78, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(button, nullptr);
    SelfDrawingButton obj;
    ASSERT_TRUE(obj.SubclassWindow(button));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = 78;
    dis.hwndItem = button;
    lxw::WindowDC buttonDc(button);
    dis.hDC = buttonDc.get();
    EXPECT_EQ(::SendMessageW(parent, WM_DRAWITEM, 78, reinterpret_cast<LPARAM>(&dis)), TRUE);
    EXPECT_EQ(obj.draws, 1);
    EXPECT_EQ(obj.lastId, 78u);
    // A menu item's record (wParam 0) stays with the parent even when it names the control.
    ::SendMessageW(parent, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    EXPECT_EQ(obj.draws, 1);
    obj.UnsubclassWindow();
    parent.DestroyWindow();
}

class NameDialog : public lxw::CLxDialog {
public:
    NameDialog() : CLxDialog(IDD_NAME_DIALOG) {}
    std::wstring name = L"Ada";
    int age = 36;
    int subscribe = 1;
    // Scripted user: each entry is (name text, age text) typed before pressing OK.
    std::vector<std::pair<std::wstring, std::wstring>> script;
    size_t step = 0;
    int okPresses = 0;
    std::wstring initialName;

protected:
    BOOL OnInitDialog() override {
        CLxDialog::OnInitDialog();
        initialName = lxw::CLxWnd::FromHandle(m_hWnd) == this ? GetItemText(IDC_NAME) : L"";
        // A watchdog only: the scripted user acts from the application's idle work, so the test
        // also shows that the modal loop runs idle processing.
        ::SetTimer(m_hWnd, 1, 10000, nullptr);
        return TRUE;
    }
    void OnTimer(UINT_PTR) override { EndDialog(IDABORT); }

public:
    // One scripted step: type the next entries and press OK.
    void Step() {
        if (!m_hWnd || step >= script.size()) return;
        ::SetDlgItemTextW(m_hWnd, IDC_NAME, script[step].first.c_str());
        ::SetDlgItemTextW(m_hWnd, IDC_AGE, script[step].second.c_str());
        ::CheckDlgButton(m_hWnd, IDC_SUBSCRIBE, BST_UNCHECKED);
        ++step;
        // A real button click, as the dialog manager delivers it.
        ::SendMessageW(GetDlgItem(IDOK), BM_CLICK, 0, 0);
    }

protected:
    void OnOK() override {
        ++okPresses;
        CLxDialog::OnOK();
    }
    void DoDataExchange(lxw::CLxDataExchange& dx) override {
        dx.Text(IDC_NAME, name);
        dx.Int(IDC_AGE, age, 0, 150);
        dx.Check(IDC_SUBSCRIBE, subscribe);
    }

private:
    std::wstring GetItemText(int id) {
        wchar_t buf[64] = {};
        ::GetDlgItemTextW(m_hWnd, id, buf, 64);
        return buf;
    }
};

TEST(LxDialog, ModalDialogFromTemplateExchangesDataAndValidates) {
    TestApp app;
    NameDialog dlg;
    // First OK: an age out of range keeps the dialog open; second OK: valid data ends it.
    dlg.script = {{L"Grace", L"200"}, {L"Grace", L"85"}};
    app.idleWork = [&dlg] { dlg.Step(); };
    INT_PTR r = dlg.DoModal();
    app.idleWork = nullptr;
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(dlg.initialName, L"Ada");  // members reached the controls at start
    EXPECT_EQ(dlg.okPresses, 2);
    EXPECT_EQ(dlg.name, L"Grace");
    EXPECT_EQ(dlg.age, 85);
    EXPECT_EQ(dlg.subscribe, 0);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

class CancelDialog : public lxw::CLxDialog {
public:
    CancelDialog() : CLxDialog(IDD_NAME_DIALOG) {}

protected:
    BOOL OnInitDialog() override {
        PostMessage(WM_CLOSE);  // the close box cancels
        return TRUE;
    }
};

TEST(LxDialog, CloseCancelsAndMissingTemplateFails) {
    TestApp app;
    CancelDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    lxw::CLxDialog missing(9999);
    EXPECT_EQ(missing.DoModal(), -1);
}

class QuietDialog : public lxw::CLxDialog {
public:
    QuietDialog() : CLxDialog(IDD_QUIET_DIALOG) {}

protected:
    BOOL OnInitDialog() override {
        CLxDialog::OnInitDialog();
        return FALSE;  // no default focus, which would activate the dialog
    }
};

// A modal dialog with WS_EX_NOACTIVATE is shown and ended without taking activation: the window
// that was active stays active throughout and afterwards.
TEST(LxDialog, DialogWithoutActivationLeavesTheActiveWindow) {
    TestApp app;
    lxw::unique_hwnd active(::CreateWindowExW(0, L"STATIC", L"active", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                                              10, 200, 100, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(active);
    ::SetForegroundWindow(active.get());
    ::SetActiveWindow(active.get());
    ASSERT_EQ(::GetActiveWindow(), active.get());

    QuietDialog dlg;
    bool seenShown = false;
    HWND activeWhileShown = nullptr;
    app.idleWork = [&] {
        if (!dlg.GetSafeHwnd() || seenShown || !::IsWindowVisible(dlg.GetSafeHwnd())) return;
        seenShown = true;
        activeWhileShown = ::GetActiveWindow();
        dlg.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    app.idleWork = nullptr;
    EXPECT_TRUE(seenShown);
    EXPECT_EQ(activeWhileShown, active.get());
    EXPECT_EQ(::GetActiveWindow(), active.get());
}

// Window handles in messages may name windows of another process; their slots hold that process's
// values, which must never be taken for objects of this one (the control of a WM_COMMAND).
TEST(LxWnd, ForeignWindowsAreNeverTakenForObjects) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    lxw::unique_handle outRead, outWrite, inRead, inWrite;
    ASSERT_TRUE(::CreatePipe(outRead.put(), outWrite.put(), &inherit, 0));
    ASSERT_TRUE(::CreatePipe(inRead.put(), inWrite.put(), &inherit, 0));
    ::SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(inWrite.get(), HANDLE_FLAG_INHERIT, 0);
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + kForeignSwitch;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead.get();
    si.hStdOutput = outWrite.get();
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        ::CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    lxw::unique_handle process(pi.hProcess), thread(pi.hThread);
    outWrite.reset();
    inRead.reset();

    std::string line;
    char c;
    DWORD got = 0;
    while (line.find('\n') == std::string::npos && ::ReadFile(outRead.get(), &c, 1, &got, nullptr) && got)
        line += c;
    unsigned long long bound = 0, plain = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%llx %llx", &bound, &plain), 2) << line;
    const HWND foreign[] = {reinterpret_cast<HWND>(static_cast<UINT_PTR>(bound)),
                            reinterpret_cast<HWND>(static_cast<UINT_PTR>(plain))};

    TestApp app;
    ASSERT_TRUE(lxw::CLxWnd::RegisterClass(kClass));
    TestWindow w;
    ASSERT_TRUE(w.CreateEx(0, kClass, L"own", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, nullptr));
    EXPECT_EQ(lxw::CLxWnd::FromHandle(w.GetSafeHwnd()), &w);
    for (HWND h : foreign) {
        ASSERT_TRUE(::IsWindow(h));
        EXPECT_EQ(lxw::CLxWnd::FromHandle(h), nullptr);
        // The command still reaches the window's own handler.
        w.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CMD_HANDLED, BN_CLICKED), reinterpret_cast<LPARAM>(h));
    }
    EXPECT_EQ(w.handledCount, 2);
    w.DestroyWindow();

    inWrite.reset();
    EXPECT_EQ(::WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
}

TEST(LxHandles, MoveOnlyOwnersFreeOnce) {
    lxw::unique_hbrush a(::CreateSolidBrush(RGB(1, 2, 3)));
    ASSERT_TRUE(a);
    HBRUSH raw = a.get();
    lxw::unique_hbrush b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
    b.reset();
    EXPECT_EQ(::GetObjectType(raw), 0u);  // freed
    static_assert(!std::is_copy_constructible_v<lxw::unique_hbrush>);
    lxw::unique_file f;
    EXPECT_FALSE(f);
}

}  // namespace
