// The host's window pieces under a real window system: the owner-drawn button in a dialog driven
// by real messages, the splash (lines, shape, closing) and the pads' placement.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>
#include <thread>

#include "lxw/CnButton.h"
#include "SplashWnd.h"
#include "HostPaths.h"
#include "lxw/handles.h"
#include "HostVersion.h"
#include "VornBoardDialog.h"
#include "lxw/app.h"
#include "resource.h"
#include "lxw/dialog.h"
#include "tests/host_ui_test_res.h"

using lxw::CnButton;
using lxw::DDX_CnButtonCheck;

namespace {

// Handles the thread's queued messages for at least ms milliseconds. With 0 the loop body still
// runs once, so the queue is emptied and the call returns without waiting.
void Pump(int ms = 0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            lxw::CLxApp* app = lxw::CLxApp::Current();
            // A message that the app's filter takes is neither translated nor dispatched. Without
            // a current app each message goes straight to its window.
            if (!(app && app->FilterMessage(&msg))) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
}

// Counts the draw calls and passes each on, so a test can tell that a repaint reached the button's
// own drawing.
class CountingButton : public CnButton {
public:
    int drawn = 0;

protected:
    void DrawButton(DRAWITEMSTRUCT* dis) override {
        ++drawn;
        CnButton::DrawButton(dis);
    }
};

// The parent that the buttons report to. It counts the notifications of push and holds the value
// for the data exchange; check is there for comparison, as a button that keeps its system style.
class ButtonDialog : public lxw::CLxDialog {
public:
    ButtonDialog() : CLxDialog(IDD_BUTTONS) {}
    CountingButton push;
    CnButton check;
    int clicks = 0;
    int doubleClicks = 0;
    int value = 0;

protected:
    BOOL OnInitDialog() override {
        // The controls exist only once the dialog has been created, so they are attached here.
        // From now on their messages reach the CnButton objects.
        push.SubclassDlgItem(IDC_PUSH, this);
        check.SubclassDlgItem(IDC_CHECK, this);
        return TRUE;
    }
    bool OnCmdMsg(UINT id, UINT code, HWND) override {
        if (id != IDC_PUSH) return false;
        if (code == BN_CLICKED) ++clicks;
        if (code == BN_DOUBLECLICKED) ++doubleClicks;
        // True is returned for every code of IDC_PUSH, not just the two that are counted;
        // notifications of other controls are left to the dialog.
        return true;
    }
    // UpdateData(false) carries value to the button, UpdateData(true) carries the check state
    // back.
    void DoDataExchange(lxw::CLxDataExchange& dx) override { DDX_CnButtonCheck(dx, IDC_PUSH, value); }
};

struct ButtonFixture : ::testing::Test {
    // Declared before the dialog, so it is constructed first and destroyed last, and the dialog
    // lives wholly within the app's lifetime.
    lxw::CLxApp app;
    ButtonDialog dlg;
    HWND push = nullptr;
    void SetUp() override {
        // After a fatal failure in SetUp the test body is skipped, so no test runs with a null
        // push.
        ASSERT_TRUE(dlg.Create(nullptr));
        ::ShowWindow(dlg.GetSafeHwnd(), SW_SHOW);
        push = dlg.GetDlgItem(IDC_PUSH);
        Pump();
    }
    void TearDown() override { dlg.EndDialog(IDCANCEL); }
    POINT Inside() const { return POINT{5, 5}; }
    // SendMessage returns only when the button has handled the message, so the checks can follow
    // at once without pumping.
    void Send(UINT msg, POINT pt) {
        ::SendMessageW(push, msg, msg == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    }
    // The move comes first to bring the pointer over the button; a release counts as a click only
    // there, as the release test below shows.
    void Click() {
        Send(WM_MOUSEMOVE, Inside());
        Send(WM_LBUTTONDOWN, Inside());
        Send(WM_LBUTTONUP, Inside());
    }
};

TEST_F(ButtonFixture, PushButtonBecomesOwnerDrawnAndDrawsItself) {
    EXPECT_EQ(::GetWindowLongPtrW(push, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    // A check box keeps the system's drawing.
    EXPECT_EQ(::GetWindowLongPtrW(dlg.GetDlgItem(IDC_CHECK), GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    // Only push styles without image bits convert.
    EXPECT_EQ(CnButton::MakeOwnerDrawStyle(WS_CHILD | BS_DEFPUSHBUTTON) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(CnButton::MakeOwnerDrawStyle(BS_PUSHBUTTON | BS_ICON),
              static_cast<DWORD>(BS_PUSHBUTTON | BS_ICON));
    // Showing the dialog may already have drawn the button, so only the increase counts.
    // RDW_UPDATENOW makes the paint happen inside the next call.
    const int before = dlg.push.drawn;
    ::RedrawWindow(push, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GT(dlg.push.drawn, before);
}

// The expected values are the states after three clicks from 0. One style bit flips 0 and 1, the
// other runs 1, 2, 0. With both bits or none the state stays 0, but the parent is still told of
// each click.
TEST_F(ButtonFixture, ClicksCycleTheCheckStateByExtendedStyle) {
    struct Case {
        DWORD exStyle;
        int expected[3];
    } cases[] = {
        {CnButton::BTNX_CHECKBOX, {1, 0, 1}},
        {CnButton::BTNX_THREESTATE, {1, 2, 0}},
        {CnButton::BTNX_CHECKBOX | CnButton::BTNX_THREESTATE, {0, 0, 0}},
        {0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The state is left over from the case before, so it is set back before the new style
        // applies.
        dlg.push.OnSetCheck(0);
        dlg.push.SetExtendedStyle(c.exStyle);
        for (int i = 0; i < 3; ++i) {
            const int clicks = dlg.clicks;
            Click();
            EXPECT_EQ(dlg.clicks, clicks + 1);
            EXPECT_EQ(dlg.push.GetCheck(), c.expected[i])
                << "style " << std::hex << c.exStyle << " click " << i;
        }
    }
}

TEST_F(ButtonFixture, ReleaseOutsideSendsNoClickAndSpaceClicksOnKeyDown) {
    dlg.push.SetExtendedStyle(CnButton::BTNX_CHECKBOX);
    Send(WM_MOUSEMOVE, Inside());
    Send(WM_LBUTTONDOWN, Inside());
    EXPECT_TRUE(dlg.push.IsMouseOver());
    // MAKELPARAM keeps 16 bits of each coordinate, so the button must read them as signed: taken
    // as unsigned, -30 would be 65506.
    Send(WM_MOUSEMOVE, POINT{-30, -30});
    EXPECT_FALSE(dlg.push.IsMouseOver());
    // Still pushed while held outside: the capture stays.
    EXPECT_EQ(::GetCapture(), push);
    Send(WM_LBUTTONUP, POINT{-30, -30});
    EXPECT_EQ(dlg.clicks, 0);
    EXPECT_EQ(dlg.push.GetCheck(), 0);
    // The capture must be given up even when the release is no click, or the mouse would stay tied
    // to the button.
    EXPECT_NE(::GetCapture(), push);

    ::SendMessageW(push, WM_KEYDOWN, VK_SPACE, 0);
    // No key-up is sent, so the key-down alone has to notify the parent and change the state.
    EXPECT_EQ(dlg.clicks, 1);
    EXPECT_EQ(dlg.push.GetCheck(), 1);
    ::SendMessageW(push, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(dlg.doubleClicks, 1);
}

TEST_F(ButtonFixture, CheckStateThroughMessagesAndDataExchange) {
    ::SendMessageW(push, BM_SETCHECK, 5, 0);
    // 5 is binary 101, which leaves 1 under the mask 3.
    EXPECT_EQ(dlg.push.GetCheck(), 1);  // only the low two bits
    EXPECT_EQ(dlg.push.GetState() & 3u, 1u);
    dlg.value = 5;
    ASSERT_TRUE(dlg.UpdateData(false));
    // The exchange does not mask as BM_SETCHECK does: 5 is out of range and becomes 0, in the
    // button and in the variable too, although the transfer goes towards the button.
    EXPECT_EQ(dlg.value, 0);
    EXPECT_EQ(dlg.push.GetCheck(), 0);
    dlg.value = 2;
    ASSERT_TRUE(dlg.UpdateData(false));
    // Overwritten first, so the 2 found afterwards can only have come from the button.
    dlg.value = -1;
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.value, 2);
}

TEST_F(ButtonFixture, OneNormalBitmapServesEveryState) {
    lxw::unique_hbitmap bmp;
    {
        // A bitmap compatible with the screen gets its colour depth, whereas one made from a fresh
        // memory DC would be monochrome. The block gives the DC back as soon as the bitmap exists.
        lxw::WindowDC screen(nullptr);
        bmp.reset(::CreateCompatibleBitmap(screen.get(), 16, 16));
    }
    EXPECT_FALSE(dlg.push.SetBitmaps(nullptr));
    ASSERT_TRUE(dlg.push.SetBitmaps(bmp.get()));
    bmp.reset();  // the button keeps its own copy
    // The style says icon even though a bitmap was handed in.
    EXPECT_EQ(::GetWindowLongPtrW(push, GWL_STYLE) & (BS_ICON | BS_BITMAP), BS_ICON);
    for (int check = 0; check < 3; ++check) {
        dlg.push.OnSetCheck(check);
        for (UINT state : {0u, static_cast<UINT>(ODS_DISABLED), static_cast<UINT>(ODS_SELECTED),
                           static_cast<UINT>(ODS_FOCUS)}) {
            // No other picture was supplied, so each combination of check state and draw state
            // must fall back to the first one.
            EXPECT_EQ(dlg.push.ImageIndexFor(state), 0);
        }
    }
    dlg.push.SizeToContent(FALSE);
    RECT rc;
    ::GetWindowRect(push, &rc);
    // The 16 pixels of the picture and 2 more in each direction.
    EXPECT_EQ(rc.right - rc.left, 18);
    EXPECT_EQ(rc.bottom - rc.top, 18);
    dlg.push.FreeImages();
    // With the images gone there is no index left to draw from, and -1 says so.
    EXPECT_EQ(dlg.push.ImageIndexFor(0), -1);
}

// ---- about box ----

std::wstring ItemText(HWND dialog, int id) {
    // The buffer starts zeroed, so an item that cannot be read gives empty text. Longer texts are
    // cut at 255 characters.
    wchar_t text[256] = {};
    ::GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

TEST(HostAbout, TextsAndOwnerDrawnLinkButtons) {
    lxw::CLxApp app;
    CAboutDlg about;
    ASSERT_TRUE(about.Create(nullptr));
    HWND h = about.GetSafeHwnd();
    EXPECT_EQ(about.GetWindowText(), L"Scribora Information");
    EXPECT_EQ(ItemText(h, IDC_ABOUT_VERSION), L"Scribora Version 1.11.1.8 b");
    EXPECT_EQ(ItemText(h, IDC_ABOUT_WEB), kProductWebAddress);
    EXPECT_EQ(ItemText(h, IDC_ABOUT_MAIL), kSupportMailAddress);
    for (int id : {IDC_ABOUT_WEB, IDC_ABOUT_MAIL}) {
        HWND b = ::GetDlgItem(h, id);
        EXPECT_EQ(::GetWindowLongPtrW(b, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
        // FromHandle returns the object attached to the control, and the cast shows that it really
        // is a CnButton. The check after it must be fatal, as the pointer is used next.
        auto* button = dynamic_cast<CnButton*>(lxw::CLxWnd::FromHandle(b));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetExtendedStyle(), 0xB00000u);
    }
    about.EndDialog(IDCANCEL);
}

TEST(HostAbout, ModalHostDialogDisablesTheHostAndStacks) {
    lxw::CLxApp app;
    ASSERT_TRUE(lxw::CLxWnd::RegisterClass(L"HostUiTestMain"));
    lxw::CLxWnd main;
    ASSERT_TRUE(main.CreateEx(0, L"HostUiTestMain", L"main", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, nullptr));
    // Static, because a lambda without captures and a local class both use it, and neither can
    // reach an automatic variable of the test.
    static HWND s_main = nullptr;
    s_main = main.GetSafeHwnd();
    CVornBoardDialog::SetHostWindowsQuery([] {
        return CVornBoardDialog::HostWindows{s_main, nullptr, nullptr};
    });
    struct Probe : CAboutDlg {
        bool mainEnabled = true;
        size_t depth = 0;
        // DoModal blocks the test, so the state during the dialog is noted here and checked
        // afterwards. The posted IDOK waits in the queue until the modal loop runs and then closes
        // the box without a user.
        BOOL OnInitDialog() override {
            CAboutDlg::OnInitDialog();
            mainEnabled = ::IsWindowEnabled(s_main) != FALSE;
            depth = CVornBoardDialog::OpenDialogs().size();
            ::PostMessageW(m_hWnd, WM_COMMAND, IDOK, 0);
            return TRUE;
        }
    } probe;
    EXPECT_EQ(probe.DoModal(), IDOK);
    EXPECT_FALSE(probe.mainEnabled);
    EXPECT_EQ(probe.depth, 1u);
    EXPECT_TRUE(::IsWindowEnabled(s_main));
    EXPECT_TRUE(CVornBoardDialog::OpenDialogs().empty());
    // The query outlives this test unless it is reset, and it would go on returning the handle of
    // a window destroyed on the next line.
    CVornBoardDialog::SetHostWindowsQuery(nullptr);
    main.DestroyWindow();
}

// ---- splash ----

std::wstring SplashText() {
    CSplashWnd* s = CSplashWnd::Current();
    // A missing splash and one without lines both give empty text, so the tests check Current()
    // separately.
    return s ? s->GetWindowText() : std::wstring();
}

TEST(HostSplash, ShapeFromTheMagentaKeyAndLinesInItsText) {
    lxw::CLxApp app;
    CSplashWnd::ShowSplash(nullptr);
    CSplashWnd* s = CSplashWnd::Current();
    ASSERT_NE(s, nullptr);
    RECT wr;
    ::GetWindowRect(s->GetSafeHwnd(), &wr);
    EXPECT_EQ(wr.right - wr.left, 297);
    EXPECT_EQ(wr.bottom - wr.top, 297);
    // GetWindowRgn copies into a region that must already exist, so an empty one is made first.
    // ERROR means the window has no region.
    lxw::unique_hrgn region(::CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(::GetWindowRgn(s->GetSafeHwnd(), region.get()), ERROR);
    EXPECT_FALSE(::PtInRegion(region.get(), 0, 0));  // the corner is magenta
    EXPECT_FALSE(::PtInRegion(region.get(), 296, 296));
    EXPECT_TRUE(::PtInRegion(region.get(), 148, 148));
    EXPECT_TRUE(::PtInRegion(region.get(), 148, 1));

    CSplashWnd::AddMessageToCurrent(L"  first\nsecond  ", FALSE);
    EXPECT_EQ(SplashText(), L"first\nsecond");
    // Two lines are present and eleven more make 13, so the oldest, first, makes room and second
    // leads.
    for (int i = 0; i < 11; ++i)
        CSplashWnd::AddMessageToCurrent((L"log " + std::to_wstring(i)).c_str(), FALSE);
    EXPECT_EQ(s->Lines().Entries().size(), 12u);
    EXPECT_EQ(s->Lines().Entries().front(), L"Lsecond");
    EXPECT_FALSE(s->Lines().Sticky());
    CSplashWnd::AddMessageToCurrent(L"profile opening error !", TRUE);
    EXPECT_TRUE(s->Lines().Sticky());
    EXPECT_NE(SplashText().find(L"profile opening error !"), std::wstring::npos);
    CSplashWnd::HideSplash();
    Pump();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST(HostSplash, AKeyClosesItAndLinesWithoutSplashAreDropped) {
    lxw::CLxApp app;
    CSplashWnd::AddMessageToCurrent(L"nobody listens", FALSE);  // no splash: dropped
    CSplashWnd::ShowSplash(nullptr);
    CSplashWnd* s = CSplashWnd::Current();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SplashText(), L"");
    // An error makes the lines sticky, and the key has to close the splash even then.
    CSplashWnd::AddMessageToCurrent(L"bad", TRUE);
    // The handle is taken while the splash is open. After it has closed, s may point to a
    // destroyed object, so the last checks use only the handle and Current().
    HWND hwnd = s->GetSafeHwnd();
    MSG key{hwnd, WM_KEYDOWN, 'A', 0, 0, {}};
    EXPECT_TRUE(s->PreTranslateMessage(&key));  // addressed to the splash: consumed
    Pump(50);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST(HostSplash, WithoutItsPictureItClosesAlmostAtOnce) {
    lxw::CLxApp app;
    // A module without the splash picture.
    CSplashWnd::ShowSplash(nullptr, ::GetModuleHandleW(L"kernel32.dll"));
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    // Waits up to 100 rounds of 20 ms, about two seconds, but stops as soon as the splash is gone.
    for (int i = 0; i < 100 && CSplashWnd::Current(); ++i) Pump(20);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

// ---- pads ----

bool g_rtl = false;
// The pad asks this again at each placement, so changing g_rtl between two calls is enough to
// mirror it.
bool Rtl() { return g_rtl; }

// Create takes the size of the client area. The window is 2 pixels wider than the 118 asked for,
// so right to left its left edge is at 100 - 120 = -20. It stays hidden until ShowNextTo.
TEST(HostPad, ClientSizeAndPlacementBesideTheAnchor) {
    lxw::CLxApp app;
    CPadWindow::SetRightToLeftQuery(&Rtl);
    CPadWindow pad;
    ASSERT_TRUE(pad.Create(nullptr, 118, 60));
    RECT client, wr;
    ::GetClientRect(pad.GetSafeHwnd(), &client);
    EXPECT_EQ(client.right, 118);
    EXPECT_EQ(client.bottom, 60);
    EXPECT_FALSE(::IsWindowVisible(pad.GetSafeHwnd()));
    const RECT anchor{100, 50, 300, 400};
    g_rtl = true;
    pad.ShowNextTo(anchor);
    ::GetWindowRect(pad.GetSafeHwnd(), &wr);
    EXPECT_EQ(wr.left, -20);
    EXPECT_EQ(wr.top, 50);
    EXPECT_TRUE(::IsWindowVisible(pad.GetSafeHwnd()));
    g_rtl = false;
    pad.ShowNextTo(anchor);
    ::GetWindowRect(pad.GetSafeHwnd(), &wr);
    EXPECT_EQ(wr.left, 300);
    CPadWindow::SetRightToLeftQuery(nullptr);
    pad.DestroyWindow();
}

}  // namespace

TEST(HostPaths, ModulesNamedByAProfileLoadOnlyFromLocalDrives) {
    struct Case {
        const wchar_t* path;
        bool local;
    } cases[] = {
        {L"C:\\Scribora\\ScriboraClassic.dll", true},
        {L"c:/Scribora/ScriboraClassic.dll", true},
        {L"\\\\server\\share\\x.dll", false},
        {L"//server/share/x.dll", false},
        {L"\\\\?\\UNC\\server\\share\\x.dll", false},
        {L"\\\\.\\C:\\x.dll", false},
        {L"\\x.dll", false},
        {L"C:x.dll", false},
        {L"x.dll", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        // c refers to an element of the array itself, so the pointer difference is the index of
        // the failing case.
        EXPECT_EQ(ScriboraHost::IsLocalFullPath(c.path), c.local) << "case " << (&c - cases);
    }
}
