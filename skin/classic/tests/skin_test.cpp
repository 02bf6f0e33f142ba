// The classic skin under Wine: the module loaded by its path behind a fake host (entry point,
// skin object, tray icon, window skinning), and its parts linked in (settings, version, the tool
// bar's notices, placement, composition and the tooltip). The host's monitors are the model's
// two fake ones: Wine has one screen, and windows placed beyond it still keep their rectangles.

#include <gtest/gtest.h>

#include <LxBoard/IBoardMain.h>
#include <LxBoard/LangManager.h>
#include <LxBoard/LxInputCapture.h>
#include <ScriboraHost/BoardChildLayer.h>
#include <ScriboraHost/HostMessages.h>
#include <ScriboraHost/IScriboraSkin.h>
#include <SkinFakes.h>
#include <lxdraw/DrawingHelpers.h>
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ScriboraMain_p.h"
#include "ScriboraToolBar_p.h"
#include "SkinModule_p.h"
#include "TooltipWnd_p.h"

using lxskin::testing::FakeHostSite;
using lxskin::testing::FakeMenuItem;

namespace {

// The host's service interface over the model's fake host.
class FakeBoard : public BoardManagerInterface::IBoardManagerMain {
public:
    BOOL IsEnabled(int what) override {
        // This one query is answered from a field, so a test can play a host whose window is
        // disabled by a modal dialog. The other queries go to the model's site.
        if (what == BoardContentsInterface::BOARD_QUERY_WINDOW_ENABLED) return windowEnabled;
        return site.IsEnabled(what);
    }
    BOOL GetMonitorRect(int* index, RECT* rect, BOOL workArea) override {
        return site.GetMonitorRect(index, rect, workArea);
    }
    int GetMonitorIndexFromPoint(int x, int y) override { return site.GetMonitorIndexFromPoint(x, y); }
    const BoardContentsInterface::LineInfo* GetLineInfo() override { return site.GetLineInfo(); }
    BOOL SetLineInfo(const BoardContentsInterface::LineInfo* line) override {
        // The pointer itself is noted before the call goes on, so a test can tell a corrected copy
        // from the host's own record. It is for comparing only: what it pointed to may be gone
        // after the call.
        lineArgs.push_back(line);
        return site.SetLineInfo(line);
    }
    const BoardContentsInterface::SurfaceInfo* GetSurfaceInfo() override { return nullptr; }
    BOOL SetSurfaceInfo(const BoardContentsInterface::SurfaceInfo*) override { return FALSE; }
    const BoardContentsInterface::ToolInfo* GetToolInfo() override { return site.GetToolInfo(); }
    BOOL SetToolInfo(const BoardContentsInterface::ToolInfo* tool) override { return site.SetToolInfo(tool); }
    const BoardContentsInterface::EnvironmentInfo* GetEnvironmentInfo() override { return nullptr; }
    BOOL SetEnvironmentInfo(const BoardContentsInterface::EnvironmentInfo*) override { return FALSE; }
    void GetLastPenInfo(const BoardContentsInterface::ToolInfo** tool,
                        const BoardContentsInterface::LineInfo** line) override {
        site.GetLastPenInfo(tool, line);
    }
    BOOL EnableMainWindow(BOOL) override { return TRUE; }
    BOOL SetToolCursor(const BoardContentsInterface::ToolInfo*, BOOL) override { return TRUE; }
    BOOL Execute(int command, int arg, int* result) override { return site.Execute(command, arg, result); }
    void SkinWindow(HWND, BOOL) override {}

    FakeHostSite site;
    BOOL windowEnabled = TRUE;
    std::vector<const BoardContentsInterface::LineInfo*> lineArgs;
};

// A null module means the running program, so the built skin and its Language folder are looked
// for beside the test.
std::wstring BinFolder() { return lxclassic::ModuleFolder(nullptr); }

// Runs the thread's messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000) {
    // The elapsed time is an unsigned difference, which stays right when the tick count wraps
    // round to zero.
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        // The queue is emptied before the condition is asked, so the condition sees the effect of
        // the messages already posted. It is asked at least once, whatever the timeout.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (::GetTickCount() - start > timeoutMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The condition never holds, so this runs messages for about 50 ms. It suits checks that something
// did not happen, where there is no event to wait for.
void Pump() {
    PumpUntil([] { return false; }, 50);
}

// The default tool bar of the installed profile, enough for every part of the bar.
std::unique_ptr<FakeMenuItem> MakeTree() {
    // The order fixes the indexes that IndexOf returns: the picker is 0, Sys.Select 1, the normal
    // pen 2 and the Tools group 7. Inside the group, Sys.Shader is 0 and Sys.Print 1.
    auto root = std::make_unique<FakeMenuItem>(L"SystemTool");
    root->Add(L"Sys.Indicator:LineInfoPicker");
    root->Add(L"Sys.Select");
    root->Add(L"Sys.DrawNormalPen");
    root->Add(L"Sys.DrawMarkerPen");
    root->Add(L"Sys.DrawWritingBrush");
    root->Add(L"Sys.DrawEraser");
    root->Add(L"Sys.UndoRedo");
    FakeMenuItem* group = root->Add(L"Tools");
    group->Add(L"Sys.Shader");
    group->Add(L"Sys.Print");
    return root;
}

// A null row reads as transparent, but x is not checked, so the caller must keep it inside the
// layer.
BYTE AlphaAt(const CLxBitmap& layer, int x, int y) {
    const BYTE* row = layer.GetRow(y);
    return row ? row[x * 4 + 3] : 0;
}

// (r, g, b) of a premultiplied pixel, un-premultiplied.
COLORREF ColorAt(const CLxBitmap& layer, int x, int y) {
    // There is no check for a null row as in AlphaAt: y must lie inside the layer. The bytes of a
    // pixel are blue, green, red, alpha.
    const BYTE* p = layer.GetRow(y) + x * 4;
    // A fully transparent pixel comes out as black, so a test that expects black has to check the
    // alpha as well.
    if (p[3] == 0) return 0;
    // A stored 100 under alpha 200 becomes 100 * 255 / 200 = 127. The limit of 255 catches a
    // colour byte larger than its alpha, which would wrap round in a BYTE.
    auto un = [&](BYTE c) { return static_cast<BYTE>(std::min(255, c * 255 / p[3])); };
    return RGB(un(p[2]), un(p[1]), un(p[0]));
}

// Each channel must be within the tolerance on its own; the differences are not added up.
bool Near(COLORREF a, COLORREF b, int tolerance = 24) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// The loaded skin and the skin sources linked into the test each have their own globals.
// SetModuleInstance and ResetModuleStateForTest called here reach only the linked copy, while
// InitializeByPath works on the state inside the loaded module.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_module.reset(::LoadLibraryW((BinFolder() + L"\\ScriboraClassic.skin").c_str()));
        // A fatal failure in SetUp makes the test body be skipped, so the tests need not check the
        // module again.
        ASSERT_TRUE(m_module) << "ScriboraClassic.skin beside the test";
        // The parts linked into the test take their pictures from the built module.
        lxclassic::SetModuleInstance(m_module.get());
        lxclassic::ResetModuleStateForTest();
        // A popup of 10 by 10 pixels that is never shown; it serves as the owner of the tool bars.
        lxw::CLxWnd::RegisterClass(L"SkinTestOwner", 0);
        m_owner.CreateEx(WS_EX_TOOLWINDOW, L"SkinTestOwner", L"owner", WS_POPUP, RECT{0, 0, 10, 10}, nullptr,
                         nullptr);
    }
    void TearDown() override {
        // The owner goes first and the messages left over are run afterwards, while the module's
        // code is still loaded.
        m_owner.DestroyWindow();
        Pump();
    }

    // Returns null when the export is missing or the skin could not be made. The caller has to
    // release the skin before the fixture unloads the module.
    IScriboraSkin* InitializeByPath() {
        auto init = reinterpret_cast<InitializeSkinProc>(
            reinterpret_cast<void*>(::GetProcAddress(m_module.get(), kInitializeSkinExport)));
        return init ? init(&m_board) : nullptr;
    }

    // Members are destroyed from the last to the first: the owner window and the host go before
    // the module, and GDI+ is shut down last.
    CGdiplusSession m_gdiplus;
    lxw::unique_hmodule m_module;
    FakeBoard m_board;
    lxw::CLxWnd m_owner;
};

// ---- settings and version ----

struct SettingsCase {
    const char* text;
    int language;
    BOOL gripRight;
    BOOL clickSound;
};

TEST(ClassicSettings, EachKeyByTheSkinsRule) {
    // Each text sets one key, so the other columns show the defaults. An empty Position counts as
    // given and not right, unlike a missing one. An index that is no number reads as 0, while a
    // missing one stays -1. Click accepts only the word true, in either case. The last text has
    // none of the three keys.
    const SettingsCase cases[] = {
        {"[Sidebar]\nPosition = right\n", -1, TRUE, FALSE},
        {"[Sidebar]\nPosition = RIGHT\n", -1, TRUE, FALSE},
        {"[Sidebar]\nPosition = Left\n", -1, FALSE, FALSE},
        {"[Sidebar]\nPosition =\n", -1, FALSE, FALSE},
        {"[Language]\nIndex = 2\n", 2, TRUE, FALSE},
        {"[Language]\nIndex = abc\n", 0, TRUE, FALSE},
        {"[Sound]\nClick = TRUE\n", -1, TRUE, TRUE},
        {"[Sound]\nClick = true\n", -1, TRUE, TRUE},
        {"[Sound]\nClick = 1\n", -1, TRUE, FALSE},
        {"[Sound]\nClick = yes\n", -1, TRUE, FALSE},
        {"[Mode]\nDays = 3\n", -1, TRUE, FALSE},
    };
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring path = std::wstring(temp) + L"skin_settings_test.ini";
    for (const SettingsCase& c : cases) {
        {
            // The inner block closes the stream, so the text is on disk before it is read.
            // Truncating removes the text of the case before.
            std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
            out << c.text;
        }
        const lxclassic::ClassicSettings s = lxclassic::ReadClassicSettings(path);
        EXPECT_EQ(s.language, c.language) << c.text;
        EXPECT_EQ(s.gripRight, c.gripRight) << c.text;
        EXPECT_EQ(s.clickSound, c.clickSound) << c.text;
    }
    ::DeleteFileW(path.c_str());
    // The file has just been deleted, so this path is known to be missing and must give the
    // defaults rather than the last case's values.
    const lxclassic::ClassicSettings missing = lxclassic::ReadClassicSettings(path);
    EXPECT_EQ(missing.language, -1);
    EXPECT_TRUE(missing.gripRight);
    EXPECT_FALSE(missing.clickSound);
}

TEST(ClassicVersion, TrailingZeroGroupsAreCut) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"2.7.8.0", L"2.7.8"}, {L"2.0.0.0", L"2.0"},     {L"1.0.0.0", L"1.0"},
        {L"10.0.0.0", L"10"},   {L"2.7.8.1", L"2.7.8.1"}, {L"", L""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(lxclassic::CutVersion(in), out) << in;
}

TEST(ClassicVersion, TheModuleCarriesItsOwnVersionUnderLanguageZero) {
    // The resource holds all four groups, and GetSkinVersion cuts the last one. A new version
    // number has to be entered here, in the next check and in the about box test.
    EXPECT_EQ(lxclassic::FileVersionText(BinFolder() + L"\\ScriboraClassic.skin"), L"2.7.8.0");
    // Read from the installed file beside the program.
    EXPECT_EQ(lxclassic::GetSkinVersion(), L"2.7.8");
    // A missing file has no version size, which ends the reading with an empty text and no error.
    EXPECT_EQ(lxclassic::FileVersionText(BinFolder() + L"\\no-such-file.skin"), L"");
}

// ---- the module by its path ----

TEST_F(SkinTest, InitializeSkinIsOrdinalOneAndMakesTheHiddenWindow) {
    // A host may look the export up by number or by name; both must give the same address.
    EXPECT_EQ(reinterpret_cast<void*>(::GetProcAddress(m_module.get(), MAKEINTRESOURCEA(1))),
              reinterpret_cast<void*>(::GetProcAddress(m_module.get(), kInitializeSkinExport)));
    IScriboraSkin* skin = InitializeByPath();
    ASSERT_NE(skin, nullptr);
    // The window is looked up by its title alone, so a second skin running in the same session
    // could be found instead.
    HWND main = ::FindWindowW(nullptr, L"ScriboraSkin");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(::IsWindowVisible(main));
    EXPECT_TRUE(::GetWindowLongPtrW(main, GWL_STYLE) & WS_POPUP);
    EXPECT_TRUE(::GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    // An empty rectangle is passed, and the answer must be null: the skin has no splash window.
    RECT none{0, 0, 0, 0};
    EXPECT_EQ(skin->CreateSplash(m_owner.GetSafeHwnd(), &none), nullptr);
    EXPECT_EQ(::SendMessageW(main, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    skin->Release();
    // Checked without running messages first: the window must be gone when Release returns.
    EXPECT_FALSE(::IsWindow(main));
}

// Goes through the skin's public interface only, so it covers the bar as a host gets it, with the
// settings the module itself has read.
TEST_F(SkinTest, ToolBarLayerFromTheModule) {
    IScriboraSkin* skin = InitializeByPath();
    ASSERT_NE(skin, nullptr);
    auto root = MakeTree();
    BoardManagerInterface::CBoardChildLayer* layer =
        skin->CreateToolBar(root.get(), &m_board, m_owner.GetSafeHwnd());
    ASSERT_NE(layer, nullptr);
    HWND bar = layer->GetHwnd();
    ASSERT_TRUE(::IsWindow(bar));
    wchar_t title[64] = {};
    ::GetWindowTextW(bar, title, 64);
    EXPECT_STREQ(title, L"ScriboraToolBar");
    // The mask compares the low eight bits and 0x80000; the other extended style bits may differ
    // without failing the test.
    EXPECT_EQ(::GetWindowLongPtrW(bar, GWL_EXSTYLE) & 0x800FF, 0x80088);
    EXPECT_EQ(::GetWindow(bar, GW_OWNER), m_owner.GetSafeHwnd());
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(::GetPropW(bar, L"MicrosoftTabletPenServiceProperty")), 0x190018u);
    EXPECT_EQ(::SendMessageW(bar, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    // The first show places it a tenth of the monitor down, at the edge the settings name.
    ::PostMessageW(bar, UM_LAYER_NOTIFY, LAYER_NOTIFY_SHOW, 1);
    // The notice was posted, not sent, so the bar handles it only while messages are run here.
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(bar) != FALSE; }));
    RECT rc{};
    ::GetWindowRect(bar, &rc);
    // The panel's top is 1080 / 10 = 108, and the window begins 30 pixels of margin higher, at 78.
    EXPECT_EQ(rc.top, 1080 / 10 - 30);
    // The file is found by the same rule the module uses, so the test holds for whatever settings
    // the machine has.
    const lxclassic::ClassicSettings s =
        lxclassic::ReadClassicSettings(lxclassic::SettingsFilePath(BinFolder()));
    // With the grip on the left, the panel starts at 1920 - 140 = 1780 and the window 30 pixels
    // before it, at 1750.
    if (s.gripRight)
        EXPECT_EQ(rc.left, 0);  // 30 pixels of margin cut at the monitor's left edge
    else
        EXPECT_EQ(rc.left, 1920 - 140 - 30);
    RECT monitor{};
    EXPECT_EQ(layer->GetMonitor(&monitor), 0);
    EXPECT_EQ(monitor.right, 1920);
    // The caller owns the layer. Deleting it destroys the window at once, and it is done before
    // the skin is released.
    delete layer;
    EXPECT_FALSE(::IsWindow(bar));
    skin->Release();
}

TEST_F(SkinTest, TrayMenuAboutFollowsTheHostWindowAndExitQuits) {
    IScriboraSkin* skin = InitializeByPath();
    ASSERT_NE(skin, nullptr);
    HWND main = ::FindWindowW(nullptr, L"ScriboraSkin");
    // The test loads its own copy of the menu from the module, so the graying can be checked
    // without a menu being opened on the screen.
    lxw::unique_hmenu menu(::LoadMenuW(m_module.get(), MAKEINTRESOURCEW(3001)));
    ASSERT_TRUE(menu);
    // The second popup of the resource is the one used here, which is why the message below passes
    // position 1.
    HMENU popup = ::GetSubMenu(menu.get(), 1);
    auto grayed = [&](UINT id) { return (::GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    // Disabled comes first and enabled second, so the same menu also shows that About is given
    // back and does not stay gray.
    for (BOOL enabled : {FALSE, TRUE}) {
        m_board.windowEnabled = enabled;
        ::SendMessageW(main, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(1, FALSE));
        EXPECT_EQ(grayed(lxclassic::ID_ABOUT), !enabled) << "a modal dialog of the host disables About";
        EXPECT_FALSE(grayed(lxclassic::ID_EXIT));
        EXPECT_FALSE(grayed(lxclassic::ID_SHOW_TOOLBAR));
    }
    ::SendMessageW(main, WM_COMMAND, lxclassic::ID_EXIT, 0);
    // Fatal when empty, because the next line reads the last element of the list.
    ASSERT_FALSE(m_board.site.m_commands.empty());
    EXPECT_EQ(m_board.site.m_commands.back().command, BoardContentsInterface::HOST_CMD_QUIT);
    EXPECT_FALSE(m_board.site.m_commands.back().query);
    // The about box: made once, hidden (not destroyed) by OK, shown again by the next About.
    ::SendMessageW(main, WM_COMMAND, lxclassic::ID_ABOUT, 0);
    HWND about = ::FindWindowW(nullptr, L"About Scribora");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(::IsWindowVisible(about));
    EXPECT_TRUE(::GetWindowLongPtrW(about, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(::GetWindowLongPtrW(about, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    wchar_t line[128] = {};
    ::GetDlgItemTextW(about, 3000, line, 128);
    EXPECT_STREQ(line, L"Scribora Classic Skin: v2.7.8");
    ::SendMessageW(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(::IsWindow(about));
    EXPECT_FALSE(::IsWindowVisible(about));
    ::SendMessageW(main, WM_COMMAND, lxclassic::ID_ABOUT, 0);
    // Getting the same handle again proves that the hidden box was reused and no second one was
    // made.
    EXPECT_EQ(::FindWindowW(nullptr, L"About Scribora"), about);
    EXPECT_TRUE(::IsWindowVisible(about));
    skin->Release();
    EXPECT_FALSE(::IsWindow(about)) << "the about box goes with the skin";
}

// ---- window skinning ----

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The answer 77 is one that DefWindowProc would not give, so it shows that a message reached
    // this procedure through whatever was put in front of it.
    if (msg == WM_USER + 7) return 77;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(SkinTest, SkinWindowOnOffAndTwice) {
    IScriboraSkin* skin = InitializeByPath();
    ASSERT_NE(skin, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &CountingProc;
    // The class belongs to the test program, not to the skin, like a window the host would hand
    // over.
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SkinTestPlain";
    ::RegisterClassW(&wc);
    HWND plain = ::CreateWindowExW(0, L"SkinTestPlain", L"plain", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(plain, nullptr);
    // The reference for the checks below: each time the skin lets go, the window must have exactly
    // this procedure again.
    const LONG_PTR own = ::GetWindowLongPtrW(plain, GWLP_WNDPROC);

    // Off for a window never skinned changes nothing.
    skin->SkinWindow(plain, FALSE);
    EXPECT_EQ(::GetWindowLongPtrW(plain, GWLP_WNDPROC), own);

    skin->SkinWindow(plain, TRUE);
    // Kept to show later that a second call does not change the procedure once more.
    const LONG_PTR skinned = ::GetWindowLongPtrW(plain, GWLP_WNDPROC);
    EXPECT_NE(skinned, own);
    EXPECT_NE(::GetPropW(plain, L"PROP_SUBCLASS"), nullptr);
    // The background is the system's window colour; other messages reach the window's own procedure.
    {
        // The erase message paints into the context passed with it, so the result can be read from
        // a bitmap although the window is never shown. The guard is declared last and so puts the
        // old bitmap back before the new one is deleted.
        lxw::unique_hdc dc(::CreateCompatibleDC(nullptr));
        lxw::unique_hbitmap bitmap(::CreateBitmap(40, 30, 1, 32, nullptr));
        lxw::SelectGuard select(dc.get(), bitmap.get());
        EXPECT_EQ(::SendMessageW(plain, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0), 1);
        // The point is the middle of the 40 by 30 bitmap.
        EXPECT_EQ(::GetPixel(dc.get(), 20, 15), ::GetSysColor(COLOR_WINDOW));
    }
    EXPECT_EQ(::SendMessageW(plain, WM_USER + 7, 0, 0), 77);

    // A second on keeps the first record: no procedure chained to itself.
    skin->SkinWindow(plain, TRUE);
    EXPECT_EQ(::GetWindowLongPtrW(plain, GWLP_WNDPROC), skinned);
    EXPECT_EQ(::SendMessageW(plain, WM_USER + 7, 0, 0), 77);

    // A single off undoes the two calls with on: the skinning is a state, not a count.
    skin->SkinWindow(plain, FALSE);
    EXPECT_EQ(::GetWindowLongPtrW(plain, GWLP_WNDPROC), own);
    EXPECT_EQ(::GetPropW(plain, L"PROP_SUBCLASS"), nullptr);

    // Release gives a window still skinned its own procedure back (ours goes with the module).
    skin->SkinWindow(plain, TRUE);
    skin->Release();
    // The skin object is gone here but its module is still loaded, so the handed-back procedure is
    // checked by its address and not by a crash.
    EXPECT_EQ(::GetWindowLongPtrW(plain, GWLP_WNDPROC), own);
    EXPECT_EQ(::GetPropW(plain, L"PROP_SUBCLASS"), nullptr);
    EXPECT_EQ(::SendMessageW(plain, WM_USER + 7, 0, 0), 77);
    ::DestroyWindow(plain);
}

// ---- tray icon ----

bool TrayIconPresent(HWND main) {
    // NIM_MODIFY succeeds only for an icon that exists, so it works as a question. The icon is
    // found by window and id, so the id 0 must match the skin's. As a side effect, the icon's tip
    // becomes the probe text.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = main;
    data.uID = 0;
    data.uFlags = NIF_TIP;
    ::lstrcpyW(data.szTip, L"probe");
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST_F(SkinTest, TrayIconOnlyInTrayModeGoneAfterReleaseBackAfterTaskbarCreated) {
    IScriboraSkin* skin = InitializeByPath();
    ASSERT_NE(skin, nullptr);
    HWND main = ::FindWindowW(nullptr, L"ScriboraSkin");
    ASSERT_NE(main, nullptr);
    // Registering the same text gives the same number in each module of the session, so the test
    // gets the message that the skin listens for.
    const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    EXPECT_FALSE(TrayIconPresent(main));
    ::SendMessageW(main, taskbarCreated, 0, 0);
    EXPECT_FALSE(TrayIconPresent(main)) << "no icon without tray mode";

    skin->ShowTrayIcon();
    EXPECT_TRUE(TrayIconPresent(main));
    // Removes the icon without the skin's knowledge, as when the taskbar starts again. The id
    // stays 0 from the initialisation.
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof(gone);
    gone.hWnd = main;
    ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &gone));
    EXPECT_FALSE(TrayIconPresent(main));
    // The icon was just shown to be missing, so finding it again after this message means that the
    // skin added it.
    EXPECT_EQ(::SendMessageW(main, taskbarCreated, 0, 0), 0);
    EXPECT_TRUE(TrayIconPresent(main));

    // In tray mode the bar is placed but stays hidden; the icon's left click shows it.
    auto root = MakeTree();
    BoardManagerInterface::CBoardChildLayer* layer =
        skin->CreateToolBar(root.get(), &m_board, m_owner.GetSafeHwnd());
    ASSERT_NE(layer, nullptr);
    ::SendMessageW(layer->GetHwnd(), UM_LAYER_NOTIFY, LAYER_NOTIFY_SHOW, 1);
    // The notice was sent and is already handled; this gives anything it posted the time to show
    // the bar by mistake.
    Pump();
    EXPECT_FALSE(::IsWindowVisible(layer->GetHwnd()));
    // The second parameter carries the mouse message of the icon, here the release of the left
    // button.
    EXPECT_EQ(::SendMessageW(main, UM_TRAY_NOTIFY, 0, WM_LBUTTONUP), 1);
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(layer->GetHwnd()) != FALSE; }));
    delete layer;
    // "Show ToolBar" with the bar deleted (the board hidden) shows none; the next bar the host
    // makes is the one it shows.
    ::SendMessageW(main, WM_COMMAND, lxclassic::ID_SHOW_TOOLBAR, 0);
    Pump();
    // Looked up by class, so this shows that no tool bar exists at all, not just that none is
    // visible.
    EXPECT_EQ(::FindWindowW(L"ScriboraClassicToolBar", nullptr), nullptr);
    BoardManagerInterface::CBoardChildLayer* again =
        skin->CreateToolBar(root.get(), &m_board, m_owner.GetSafeHwnd());
    ASSERT_NE(again, nullptr);
    // The request made while there was no bar is not remembered: the new bar waits for a fresh
    // one.
    EXPECT_FALSE(::IsWindowVisible(again->GetHwnd()));
    ::SendMessageW(main, WM_COMMAND, lxclassic::ID_SHOW_TOOLBAR, 0);
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(again->GetHwnd()) != FALSE; }));
    delete again;

    skin->Release();
    EXPECT_FALSE(TrayIconPresent(main));
}

// ---- the tool bar's parts ----

class ToolBarTest : public SkinTest {
protected:
    void SetUp() override {
        // The base comes first: a bar needs the module instance, the reset state and the owner
        // window.
        SkinTest::SetUp();
        m_root = MakeTree();
    }
    void TearDown() override {
        // The bar goes before the owner, because Windows destroys owned windows together with
        // their owner and the bar object would be left without its window.
        m_bar.reset();
        SkinTest::TearDown();
    }
    lxclassic::CScriboraToolBar& MakeBar() {
        // The new bar is built before the old one is deleted, so for a moment both exist, and a
        // reference to the old one is dead afterwards. A test that needs the old bar gone first
        // resets m_bar itself.
        m_bar = std::make_unique<lxclassic::CScriboraToolBar>(m_root.get(), &m_board, nullptr);
        EXPECT_TRUE(m_bar->Create(m_owner.GetSafeHwnd()));
        return *m_bar;
    }
    FakeMenuItem& Child(const wchar_t* name) {
        for (int i = 0; i < m_root->GetItemCount(); ++i)
            if (m_root->Child(i)->GetName() == name) return *m_root->Child(i);
        // A wrong name ends the test here, since a reference cannot stand for a missing item.
        throw std::runtime_error("no such item");
    }
    int IndexOf(const wchar_t* name) {
        for (int i = 0; i < m_root->GetItemCount(); ++i)
            if (m_root->Child(i)->GetName() == name) return i;
        return -1;
    }
    // Runs the animation clock on until the condition holds (each tick one interval later).
    void TickUntil(const std::function<bool()>& done) {
        // Time is only counted on, not waited for: at most 400 ticks of 600 ms, 240 seconds of
        // animation. If the condition never holds the loop just ends, so the caller has to check
        // the result.
        DWORD now = ::timeGetTime();
        for (int i = 0; i < 400 && !done(); ++i) {
            now += 600;
            m_bar->Panel().OnTick(now);
        }
    }

    // Declared before the bar, so it is destroyed after it: the bar works on this tree.
    std::unique_ptr<FakeMenuItem> m_root;
    std::unique_ptr<lxclassic::CScriboraToolBar> m_bar;
};

TEST_F(ToolBarTest, FirstPlacementAtEitherEdgeAndHiddenInTrayMode) {
    for (BOOL right : {TRUE, FALSE}) {
        // Clears the place left by the bar of the round before, so each round is a first placement
        // again.
        lxclassic::ResetModuleStateForTest();
        lxclassic::SetGripRight(right);
        auto& bar = MakeBar();
        bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
        // This is the panel's place without the 30 pixels of margin: 108 from the top, and 0 or
        // 1780 from the left. The grip on the right means the left edge.
        const POINT at = bar.Panel().GetPosition();
        EXPECT_EQ(at.y, 108) << right;
        EXPECT_EQ(at.x, right ? 0 : 1920 - 140) << right;
        EXPECT_TRUE(::IsWindowVisible(bar.GetHwnd()));
        EXPECT_TRUE(bar.IsTicking());
    }
    lxclassic::ResetModuleStateForTest();
    lxclassic::SetTrayMode();
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    EXPECT_EQ(bar.Panel().GetPosition().y, 108);
    EXPECT_FALSE(::IsWindowVisible(bar.GetHwnd()));
    // In tray mode the hot key's notice must not bring the bar up either.
    bar.OnLayerNotify(LAYER_NOTIFY_HOTKEY_SHOW, 0);
    EXPECT_FALSE(::IsWindowVisible(bar.GetHwnd()));
}

TEST_F(ToolBarTest, ReturnsToItsMonitorAndFallsBackWhenItIsGone) {
    // A bar moved onto the second monitor and deleted with the board.
    {
        auto& bar = MakeBar();
        bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    }
    // The bar is deleted before the globals are set, so nothing it does while it goes can
    // overwrite the place planted below.
    m_bar.reset();
    lxclassic::g_nToolBarMonitor = 1;
    // The second monitor begins at x 1920, so this lies 180 pixels inside it.
    lxclassic::g_ptToolBarPos = POINT{2100, 300};
    {
        auto& bar = MakeBar();
        bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
        EXPECT_EQ(bar.MonitorIndex(), 1);
        EXPECT_EQ(bar.Panel().GetPosition().x, 2100);
        EXPECT_EQ(bar.Panel().GetPosition().y, 300);
        RECT r{};
        EXPECT_EQ(bar.GetMonitor(&r), 1);
        EXPECT_EQ(r.left, 1920);
    }
    m_bar.reset();
    EXPECT_EQ(lxclassic::g_nToolBarMonitor, 1) << "the deleted bar's monitor is kept";
    // The second monitor is unplugged: the primary one, the place clamped into it.
    m_board.site.m_monitors.pop_back();
    // The remembered index is still 1, but the host now knows only monitor 0.
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    EXPECT_EQ(bar.MonitorIndex(), 0);
    const POINT at = bar.Panel().GetPosition();
    const SIZE content = bar.Panel().GetContentSize();
    // The check allows the content to pass the edge by 4 pixels.
    EXPECT_LE(at.x + content.cx, 1920 + 4);
    EXPECT_GE(at.x, 0);
}

TEST_F(ToolBarTest, DisplayChangeReadsTheMonitorAndClamps) {
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    // The monitor shrinks under a bar placed for 1920 by 1080. The host only sends a notice, so
    // the bar has to ask for the new rectangle itself.
    m_board.site.m_monitors[0].rect = RECT{0, 0, 800, 600};
    bar.OnLayerNotify(LAYER_NOTIFY_DISPLAY_CHANGED, 0);
    EXPECT_EQ(bar.MonitorRect().right, 800);
    const POINT at = bar.Panel().GetPosition();
    EXPECT_LE(at.y + bar.Panel().GetContentSize().cy, 600 + 4);
}

TEST_F(ToolBarTest, DisplayChangeWithItsMonitorGoneMovesToThePrimary) {
    // The remembered state is written by hand, so the bar's first show goes straight to the second
    // monitor without another bar before it.
    lxclassic::g_bToolBarPlaced = TRUE;
    lxclassic::g_nToolBarMonitor = 1;
    lxclassic::g_ptToolBarPos = POINT{2100, 300};
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    // Fatal, because without the second monitor as the start the rest would prove nothing.
    ASSERT_EQ(bar.MonitorIndex(), 1);
    m_board.site.m_monitors.pop_back();
    bar.OnLayerNotify(LAYER_NOTIFY_DISPLAY_CHANGED, 0);
    EXPECT_EQ(bar.MonitorIndex(), 0);
    EXPECT_EQ(bar.MonitorRect().right, 1920);
    // The window itself is on the primary monitor now, not where the second one was.
    RECT rc{};
    ::GetWindowRect(bar.GetHwnd(), &rc);
    EXPECT_GE(rc.left, 0);
    EXPECT_LE(rc.right, 1920);
    // The width rules out a window that counts as inside the monitor only because it has shrunk to
    // almost nothing.
    EXPECT_GT(rc.right - rc.left, 100);
}

TEST_F(ToolBarTest, PostedLineNoticeTakesTheHostsLineNotAPointerFromTheMessage) {
    // Anyone may post the notice to the bar (it is found by its class): the message carries no
    // pointer the bar may follow. The marker's alpha is set on the host's own current line.
    auto& bar = MakeBar();
    // None of the three values is an address that can be read, so a bar that followed one would
    // crash the test.
    for (LPARAM garbage : {LPARAM{0}, LPARAM{0x10}, LPARAM{-1}}) {
        m_board.site.SetTool(300, 7);
        m_board.site.SetLine(9, 0xFF112233);
        // Emptied in each round, so the wait below ends on the call made for this notice and not
        // on an earlier one.
        m_board.site.m_setLines.clear();
        ::PostMessageW(bar.GetHwnd(), UM_LAYER_NOTIFY, LAYER_NOTIFY_LINE_INFO, garbage);
        ASSERT_TRUE(PumpUntil([&] { return !m_board.site.m_setLines.empty(); }, 5000)) << garbage;
        // Only the top byte changes, from 0xFF to 0x64, which is 100; the colour and the width of
        // 9 stay.
        EXPECT_EQ(m_board.site.m_setLines[0].color, 0x64112233u) << garbage;
        EXPECT_EQ(m_board.site.m_setLines[0].width, 9) << garbage;
    }
    EXPECT_TRUE(::IsWindow(bar.GetHwnd()));
}

TEST_F(ToolBarTest, LineNoticeKeepsTheAlphaOfTheToolOnACopy) {
    auto& bar = MakeBar();
    // Taken once and used in each case: the fake host changes this record in place, so the address
    // stays the one to compare with.
    const BoardContentsInterface::LineInfo* current = m_board.site.GetLineInfo();
    struct Case {
        WORD tool;
        DWORD color;
        bool set;
        DWORD expected;
    };
    const Case cases[] = {
        {300, 0xFF112233, true, 0x64112233},   // marker: alpha 100
        {200, 0x64112233, true, 0xFF112233},   // pen: alpha 255
        {200, 0xFF112233, false, 0xFF112233},  // already right: no call
        {350, 0x80445566, true, 0xFF445566},   // brush
    };
    for (const Case& c : cases) {
        m_board.site.SetTool(c.tool, 7);
        m_board.site.SetLine(9, c.color);
        // Both lists are emptied together, so index 0 of each belongs to the same call.
        m_board.site.m_setLines.clear();
        m_board.lineArgs.clear();
        bar.OnLayerNotify(LAYER_NOTIFY_LINE_INFO, reinterpret_cast<LPARAM>(&current));
        // Fatal, so the lines below never read the first element of an empty list.
        ASSERT_EQ(m_board.site.m_setLines.size(), c.set ? 1u : 0u) << c.tool;
        if (c.set) {
            EXPECT_EQ(m_board.site.m_setLines[0].color, c.expected);
            // A corrected copy, never the host's own record.
            EXPECT_NE(m_board.lineArgs[0], current);
        }
    }
    // Not a plain line: nothing.
    m_board.site.SetTool(300);
    // The third argument makes the line other than plain. Its alpha of 255 would be wrong for the
    // marker, so an untouched list shows that the bar really left it alone.
    m_board.site.SetLine(9, 0xFF000000, 1);
    m_board.site.m_setLines.clear();
    bar.OnLayerNotify(LAYER_NOTIFY_LINE_INFO, reinterpret_cast<LPARAM>(&current));
    EXPECT_TRUE(m_board.site.m_setLines.empty());
}

TEST_F(ToolBarTest, EraserIsSetOnlyWhenItsRecordDiffers) {
    auto& bar = MakeBar();
    const BoardContentsInterface::LineInfo* current = m_board.site.GetLineInfo();
    // The tool 100 is the eraser, here with size 24 in the form the bar itself would write.
    m_board.site.SetTool(100, 0, 24);
    bar.OnLayerNotify(LAYER_NOTIFY_LINE_INFO, reinterpret_cast<LPARAM>(&current));
    EXPECT_TRUE(m_board.site.m_setTools.empty()) << "the standard eraser record is left alone";
    // A record in another form is put into the standard one, with its size.
    reinterpret_cast<BoardContentsInterface::ToolInfo*>(m_board.site.m_tool.data())->tag = 5;
    bar.OnLayerNotify(LAYER_NOTIFY_LINE_INFO, reinterpret_cast<LPARAM>(&current));
    // One call is expected in all, since the notice before this one made none.
    ASSERT_EQ(m_board.site.m_setTools.size(), 1u);
    const auto* set =
        reinterpret_cast<const BoardContentsInterface::EraserToolInfo*>(m_board.site.m_setTools[0].data());
    // The altered tag is back at -1 while the size of 24 is carried over.
    EXPECT_EQ(set->tag, -1);
    EXPECT_EQ(set->eraserSize, 24);
}

TEST_F(ToolBarTest, DrawingClosedClearsEverySelection) {
    auto& bar = MakeBar();
    // Two levels are selected, the group in the bar and an entry in the group, to show that the
    // clearing goes down into groups.
    m_root->SetSelectedItem(IndexOf(L"Tools"));
    Child(L"Tools").SetSelectedItem(1);
    bar.OnLayerNotify(LAYER_NOTIFY_DRAWING, 1);
    // With 1 the notice says that drawing is on, and the selection must survive it.
    EXPECT_EQ(m_root->GetSelectedItem(), IndexOf(L"Tools"));
    bar.OnLayerNotify(LAYER_NOTIFY_DRAWING, 0);
    EXPECT_EQ(m_root->GetSelectedItem(), -1);
    EXPECT_EQ(Child(L"Tools").GetSelectedItem(), -1);
}

TEST_F(ToolBarTest, NextColorWrapsBothWays) {
    auto& bar = MakeBar();
    // From a new bar, a step back gives cell 5 and a step forward, below, gives cell 0.
    EXPECT_EQ(bar.GetNextColor(FALSE), bar.Picker().GetColorRef(5));
    // A new bar for the other direction, so the step before has no influence. The first reference
    // must not be used after this line.
    auto& fresh = MakeBar();
    EXPECT_EQ(fresh.GetNextColor(TRUE), fresh.Picker().GetColorRef(0));
    EXPECT_NE(fresh.GetNextWidth(TRUE), 0);
}

// The composite that the layered window receives (Xvfb has no compositor: checked as data).
TEST_F(ToolBarTest, CompositeAlphasOfFadeSlideAndClose) {
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    CToolBarPanel& panel = bar.Panel();
    const RECT grip = panel.GetGripRect();
    const RECT body = panel.GetBodyRect();
    // Grip head and body, in composite coordinates (30 pixels of margin).
    const POINT gripAt{grip.left + 30 + 16, grip.top + 30 + 3};
    const POINT bodyAt{body.left + 30 + 50, body.top + 30 + 60};
    EXPECT_EQ(AlphaAt(panel.GetCompositeLayer(), gripAt.x, gripAt.y), 255);
    EXPECT_EQ(AlphaAt(panel.GetCompositeLayer(), bodyAt.x, bodyAt.y), 255);

    // Slide out: the body fades, the grip stays.
    panel.ToggleCollapse();
    // One tick far enough ahead moves the slide by one step, to progress 10, however long the test
    // itself has taken.
    panel.OnTick(::timeGetTime() + 1000);
    ASSERT_EQ(panel.GetAnimationKind(), PANEL_ANIM_SLIDE_OUT);
    // In whole numbers this is 255 - 2550 / 100 = 230.
    EXPECT_EQ(panel.BodyAlpha(), 255 - 10 * 255 / 100);
    EXPECT_EQ(panel.GripAlpha(), 255);
    // The rectangles are read again because the slide has moved the parts; the points from before
    // would miss them.
    const RECT b1 = panel.GetBodyRect();
    const RECT g1 = panel.GetGripRect();
    EXPECT_EQ(AlphaAt(panel.GetCompositeLayer(), b1.left + 30 + 50, b1.top + 30 + 60), 255 - 10 * 255 / 100);
    EXPECT_EQ(AlphaAt(panel.GetCompositeLayer(), g1.left + 30 + 16, g1.top + 30 + 3), 255);

    // Collapsed and faded: the grip alone at 130.
    TickUntil([&] { return panel.IsCollapsed() && panel.IsFaded() && panel.GetAnimationKind() == 0; });
    ASSERT_TRUE(panel.IsFaded());
    const RECT g2 = panel.GetGripRect();
    EXPECT_EQ(AlphaAt(panel.GetCompositeLayer(), g2.left + 30 + 16, g2.top + 30 + 3), 130);

    // Close: both fade.
    panel.ToggleCollapse();
    TickUntil([&] { return !panel.IsCollapsed(); });
    panel.StartClose();
    panel.OnTick(::timeGetTime() + 1000);
    const RECT g3 = panel.GetGripRect();
    const RECT b3 = panel.GetBodyRect();
    // Again 230, now for the grip as well, which is how the close differs from the slide.
    const BYTE expected = 255 - 10 * 255 / 100;
    EXPECT_EQ(AlphaAt(panel.GetCompositeLayer(), g3.left + 30 + 16, g3.top + 30 + 3), expected);
    EXPECT_EQ(AlphaAt(panel.GetCompositeLayer(), b3.left + 30 + 50, b3.top + 30 + 60), expected);
    // Stopped here so that the close does not run on to its end.
    panel.StopAnimation();
}

TEST_F(ToolBarTest, BodyShowsTheCurrentToolsRingAndTheUndoRedoFrames) {
    // Drawing has to be active for a current tool to be marked in the bar.
    m_board.site.m_drawingActive = TRUE;
    m_board.site.SetTool(200, 2);
    m_board.site.m_canUndo = TRUE;
    m_board.site.m_canRedo = FALSE;
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    CToolBarPanel& panel = bar.Panel();
    EXPECT_EQ(panel.GetCurrentToolIndex(), IndexOf(L"Sys.DrawNormalPen"));
    // The walk gives each button's index and place as the panel lays them out, so the sample
    // points follow the layout.
    lxskin::ButtonWalk walk;
    panel.WalkButtons(&walk, false);
    const CLxBitmap& layer = panel.GetBodyLayer();
    const COLORREF active = RGB(255, 0, 0), plain = RGB(255, 255, 255);
    for (const lxskin::WalkButton& b : walk.buttons) {
        // Undo and redo share one button with two pictures. The first begins at (4, 1) in the
        // button and is sampled at (17, 12); the second begins at (16, 19) and is sampled at (8,
        // 12). It has no ring, so the ring check is skipped.
        if (b.undoRedo) {
            // Frame 0 (undo possible) in its colour, frame 3 (redo not possible) grey.
            EXPECT_TRUE(Near(ColorAt(layer, b.place.x + 4 + 17, b.place.y + 1 + 12), RGB(0x20, 0x60, 0xC0)));
            EXPECT_TRUE(Near(ColorAt(layer, b.place.x + 16 + 8, b.place.y + 19 + 12), RGB(0xB4, 0xB4, 0xB4)));
            continue;
        }
        // The ring's left border, 1 pixel in, half way down.
        const COLORREF border = ColorAt(layer, b.place.x + 1, b.place.y + 22);
        // Exactly the current tool has the red ring, so a ring left on another button fails too.
        if (b.index == panel.GetCurrentToolIndex())
            EXPECT_TRUE(Near(border, active)) << b.index;
        else
            EXPECT_TRUE(Near(border, plain)) << b.index;
    }
    // The body is opaque BodyColor away from the buttons, and the grip head is GripBodyColor.
    const RECT body = panel.GetBodyRect();
    EXPECT_TRUE(Near(ColorAt(layer, body.left + 3, body.top + 60), RGB(0, 0, 0), 4));
    // Needed besides the colour, because ColorAt gives black for a transparent pixel as well.
    EXPECT_EQ(AlphaAt(layer, body.left + 3, body.top + 60), 255);
    const RECT grip = panel.GetGripRect();
    EXPECT_TRUE(Near(ColorAt(layer, grip.left + 2, grip.top + 3), RGB(0x3C, 0x3C, 0x3C), 4));
}

TEST_F(ToolBarTest, PressRingIsComposedOverTheBody) {
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    CToolBarPanel& panel = bar.Panel();
    const RECT body = panel.GetBodyRect();
    // A point well inside the body, so the ring is blended over something opaque.
    const POINT press{body.left + 50, body.top + 300};
    // At progress 60 the side is 2 * (24 + 40) - 80 = 48, which is 74 - 26, centred in a layer of
    // 100 pixels.
    const RECT ringSquareAt60{26, 26, 74, 74};  // side 2 * (40 * 60 / 100 + 40) - 80
    // The press layer starts 50 pixels before the press point, so x is the press point plus 6, and
    // the line below is at its height, both in composite coordinates.
    const int x = press.x - 50 + 30 + ringSquareAt60.left;
    const int y = press.y - 50 + 30 + 50;
    // Read before the press starts, as the colour the ring is later compared with.
    const COLORREF before = ColorAt(panel.GetCompositeLayer(), x, y);
    panel.StartPressFeedback(press.x, press.y);
    // Nothing before half way; then the ellipse of the square grown from 40.
    TickUntil([&] { return panel.GetProgress() >= 60; });
    ASSERT_EQ(panel.GetAnimationKind(), PANEL_ANIM_PRESS);
    RECT square{};
    ASSERT_TRUE(panel.PressRingSquare(&square));
    // Fatal if the animation did not stop at exactly 60: the sample point was worked out for that
    // size alone.
    ASSERT_EQ(square.left, ringSquareAt60.left) << "progress " << panel.GetProgress();
    // The left end of the ellipse, in the composite (press layer placed at press - 50, margin 30):
    // the ring's colour blended over what was there.
    const COLORREF ring = ColorAt(panel.GetCompositeLayer(), x, y);
    EXPECT_FALSE(Near(ring, before, 20)) << std::hex << ring << " " << before;
    // More blue than red shows that the change comes from the ring's colour and not from a
    // darkened body.
    EXPECT_GT(GetBValue(ring), GetRValue(ring)) << std::hex << ring;
    panel.StopAnimation();
}

TEST_F(ToolBarTest, RightToLeftListPutsTheIconsAtTheRight) {
    // A position in this table is the number that SetLanguage takes, so the languages are found by
    // file name and not by a fixed index.
    const LangTableEntry* table = GetLanguageTable();
    int arabic = -1, english = -1;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (std::wstring(table[i].fileName) == L"arabic.txt") arabic = i;
        if (std::wstring(table[i].fileName) == L"english.txt") english = i;
    }
    ASSERT_GE(arabic, 0);
    // This is the language manager linked into the test. LoadSettingsOnce is not called here, so
    // its folder has to be set by hand.
    CLangManager* lang = CLangManager::GetInstance();
    lang->SetFolder((BinFolder() + L"\\Language").c_str());
    // Right to left comes first, so the shared manager is left with a left-to-right language for
    // the tests that follow.
    for (bool rtl : {true, false}) {
        ASSERT_TRUE(lang->SetLanguage(rtl ? arabic : english));
        ASSERT_EQ(lang->IsRightToLeft() != FALSE, rtl);
        // Selecting the group makes the bar show its list, so the entries get rectangles and are
        // drawn.
        m_root->SetSelectedItem(IndexOf(L"Tools"));
        auto& bar = MakeBar();
        bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
        FakeMenuItem& group = Child(L"Tools");
        for (int k = 0; k < group.GetItemCount(); ++k) {
            FakeMenuItem* entry = group.Child(k);
            // Fatal, because the last draw is read below.
            ASSERT_FALSE(entry->m_draws.empty()) << k;
            const RECT cell = entry->GetRect();  // hit frame; the left shift is 0 here
            const int x = entry->m_draws.back().x;
            EXPECT_EQ(x, rtl ? cell.right - 39 : cell.left + 7) << k << " rtl " << rtl;
        }
        // The bar goes before the language changes, so each round lays its list out from the
        // start.
        m_bar.reset();
    }
}

TEST(ClassicResources, ThePicturesAndTheClickSoundAreTheModules) {
    // Loaded as data only: no code of the skin runs, and the resources can still be found.
    lxw::unique_hmodule module(::LoadLibraryExW((BinFolder() + L"\\ScriboraClassic.skin").c_str(), nullptr,
                                                LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(module);
    // The ids are written as numbers and not by the header's names, so changing one in the header
    // alone does not go unnoticed.
    for (UINT id : {4001u, 4002u, 4u, 4003u, 4004u, 3013u, 3009u, 3014u})
        EXPECT_NE(::FindResourceW(module.get(), MAKEINTRESOURCEW(id), L"PNG"), nullptr) << id;
    EXPECT_NE(::FindResourceW(module.get(), MAKEINTRESOURCEW(3002), RT_GROUP_ICON), nullptr);
    EXPECT_NE(::FindResourceW(module.get(), MAKEINTRESOURCEW(3001), RT_MENU), nullptr);
    EXPECT_NE(::FindResourceW(module.get(), MAKEINTRESOURCEW(3002), RT_DIALOG), nullptr);
    // The click sound, played with SND_RESOURCE from the module (Wine's sound is not heard here).
    HRSRC wave = ::FindResourceW(module.get(), MAKEINTRESOURCEW(3016), L"WAVE");
    ASSERT_NE(wave, nullptr);
    // The pointer leads into the loaded module, so it is valid while the module is and needs no
    // freeing.
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(module.get(), wave)));
    ASSERT_NE(bytes, nullptr);
    // The bytes are no terminated text, so the length is given. A wave file starts with RIFF, then
    // four bytes of size, then WAVE at offset 8.
    EXPECT_EQ(std::string(bytes, 4), "RIFF");
    EXPECT_EQ(std::string(bytes + 8, 4), "WAVE");
}

TEST_F(ToolBarTest, PaletteIsDrawnBesideTheBarAndClosedByTheHiddenNotice) {
    m_board.site.m_drawingActive = TRUE;
    m_board.site.SetTool(200, 2);
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    CLineInfoPicker& picker = bar.Picker();
    const RECT cell = picker.GetCellRect(2);
    ASSERT_FALSE(lxskin::RectIsEmpty(cell));
    // The cell is pressed before the palette is asked for, as a pointer held on it would do.
    picker.OnPointerDown(cell.left + 5, cell.top + 5);
    ASSERT_TRUE(picker.OpenPalette(cell.left + 5, cell.top + 5));
    // Draws at once, so the layer read below already holds the palette.
    bar.Panel().Update(TRUE, TRUE);
    const CLxBitmap& layer = bar.Panel().GetBodyLayer();
    // The black frame, the white honeycomb centre, and the bar's window grown to hold them.
    const RECT frame = picker.GetPaletteRect();
    const lxskin::PointF centre = picker.GetPalette().GetCentre();
    EXPECT_TRUE(Near(ColorAt(layer, frame.left + 2, (frame.top + frame.bottom) / 2), RGB(0, 0, 0), 8));
    EXPECT_TRUE(
        Near(ColorAt(layer, static_cast<int>(centre.x), static_cast<int>(centre.y)), RGB(255, 255, 255), 8));
    EXPECT_EQ(AlphaAt(layer, static_cast<int>(centre.x), static_cast<int>(centre.y)), 255);
    // The window must reach past the palette's right edge by the margin of 30, or the palette
    // would be cut off.
    EXPECT_GE(bar.Panel().GetWindowSize().cx, frame.right + 30);
    // Kept to show that closing the palette does not move the bar, although its window had grown.
    const POINT at = bar.Panel().GetPosition();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 0);
    EXPECT_FALSE(picker.IsPaletteOpen());
    EXPECT_EQ(bar.Panel().GetPosition().x, at.x);
    EXPECT_EQ(bar.Panel().GetPosition().y, at.y);
    // The notice with 0 is a refresh and does not hide the bar, in spite of its name.
    EXPECT_TRUE(::IsWindowVisible(bar.GetHwnd()));
}

TEST_F(ToolBarTest, RefreshNoticeDuringACellPressKeepsThePress) {
    using namespace BoardManagerInterface;
    // The host's refresh (SHOW with 0) follows every line and tool change, so it often lands while
    // a colour cell is held: the press still applies its colour, or opens the palette when held.
    m_board.site.m_drawingActive = TRUE;
    m_board.site.SetTool(200, 2);
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    CLineInfoPicker& picker = bar.Picker();
    // Cell rectangles count from the panel's origin, while mouse events carry screen points.
    const POINT o = bar.Panel().GetOrigin();
    auto centre = [&](int cell) {
        const RECT r = picker.GetCellRect(cell);
        return POINT{o.x + (r.left + r.right) / 2, o.y + (r.top + r.bottom) / 2};
    };

    bar.OnMouseEvent(BIM_LBUTTONDOWN, centre(2));
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 0);
    // The refresh between press and release must not forget which cell is held.
    EXPECT_EQ(picker.GetPressedCell(), 2);
    bar.OnMouseEvent(BIM_LBUTTONUP, centre(2));
    // The alpha is masked out, so only the colour of cell 2 is compared.
    EXPECT_EQ(m_board.site.m_line.color & 0xFFFFFFu, 0xFF0000u);

    bar.OnMouseEvent(BIM_LBUTTONDOWN, centre(5));
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 0);
    // The window's real long-press timer has to fire here, so this waits for up to 5 seconds. A
    // refresh that stopped it would make the wait fail.
    ASSERT_TRUE(PumpUntil([&] { return picker.IsPaletteOpen() != FALSE; }, 5000));
    bar.OnMouseEvent(BIM_LBUTTONUP, centre(5));
    // The release belongs to the press that opened the palette and so must neither choose a colour
    // nor close it.
    EXPECT_TRUE(picker.IsPaletteOpen());
    // An open palette still closes on the refresh.
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 0);
    EXPECT_FALSE(picker.IsPaletteOpen());
}

TEST_F(ToolBarTest, HotKeyShowIsCollapsedAtOnce) {
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_HOTKEY_SHOW, 0);
    EXPECT_TRUE(bar.Panel().IsCollapsed());
    // Being collapsed is not enough: a slide still running would mean that the bar was first shown
    // open.
    EXPECT_NE(bar.Panel().GetAnimationKind(), PANEL_ANIM_SLIDE_OUT);
    EXPECT_TRUE(::IsWindowVisible(bar.GetHwnd()));
    EXPECT_EQ(bar.Panel().GetPosition().x, -1) << "the collapsed grip at the monitor's left edge";
}

// ---- pointer input ----

TEST_F(ToolBarTest, PointerClickActsLongPressOpensThePaletteRightClickOnCloseQuits) {
    using namespace BoardManagerInterface;
    m_board.site.m_drawingActive = TRUE;
    m_board.site.SetTool(200, 2);
    // Set before the bar is made, as the text that hovering over this button should ask for.
    Child(L"Sys.Select").m_description = L"Select";
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    const POINT o = bar.Panel().GetOrigin();
    auto centre = [&](const RECT& r) {
        return POINT{o.x + (r.left + r.right) / 2, o.y + (r.top + r.bottom) / 2};
    };

    // Hover over a button asks for its description; a click runs its action once.
    FakeMenuItem& select = Child(L"Sys.Select");
    const POINT button = centre(select.GetRect());
    EXPECT_EQ(bar.OnMouseEvent(BIM_MOVE, button), 0);
    // The pending text is checked and not the shown one, since the tooltip's delay has not run out
    // yet.
    EXPECT_EQ(bar.Tooltip().GetPending(), L"Select");
    bar.OnMouseEvent(BIM_LBUTTONDOWN, button);
    bar.OnMouseEvent(BIM_LBUTTONUP, button);
    // One press and one release must give one action, not one for each event.
    EXPECT_EQ(select.m_actions.size(), 1u);
    EXPECT_FALSE(bar.Pointer().IsPressed());

    // A press on a colour cell starts the window's long-press timer; the palette opens when it
    // fires, and the release that follows leaves it open.
    CLineInfoPicker& picker = bar.Picker();
    const POINT cell = centre(picker.GetCellRect(2));
    bar.OnMouseEvent(BIM_LBUTTONDOWN, cell);
    EXPECT_TRUE(bar.IsLongPressRunning());
    ASSERT_TRUE(PumpUntil([&] { return picker.IsPaletteOpen() != FALSE; }, 5000));
    // The timer fires once; if it went on, it would act again while the button is still down.
    EXPECT_FALSE(bar.IsLongPressRunning());
    bar.OnMouseEvent(BIM_LBUTTONUP, cell);
    EXPECT_TRUE(picker.IsPaletteOpen());
    // A right press off the bar's palette closes it.
    bar.OnMouseEvent(BIM_RBUTTONDOWN, button);
    bar.OnMouseEvent(BIM_RBUTTONUP, button);
    EXPECT_FALSE(picker.IsPaletteOpen());

    // A right click on the close button quits the host at once.
    bar.Panel().HitTest(POINT{-10000, -10000});
    RECT close{};
    bar.Panel().GetPartRect(&close, PANEL_PART_CLOSE);
    const POINT p = bar.Panel().GetPosition();
    // The part's rectangle counts from the panel's position, so that is added and not the origin
    // used for the cells above.
    const POINT closeAt{p.x + (close.left + close.right) / 2, p.y + (close.top + close.bottom) / 2};
    // Confirms the worked-out point before it is clicked; otherwise a miss would look like a click
    // without effect.
    ASSERT_EQ(bar.Panel().HitTest(closeAt), PANEL_PART_CLOSE);
    bar.OnMouseEvent(BIM_RBUTTONDOWN, closeAt);
    bar.OnMouseEvent(BIM_RBUTTONUP, closeAt);
    ASSERT_FALSE(m_board.site.m_commands.empty());
    EXPECT_EQ(m_board.site.m_commands.back().command, BoardContentsInterface::HOST_CMD_QUIT);
    EXPECT_FALSE(m_board.site.m_commands.back().query);
}

// ---- tooltip ----

TEST_F(ToolBarTest, TooltipShowsAfterRestBelowTheCursorAndHides) {
    auto& bar = MakeBar();
    lxclassic::CTooltipWnd& tip = bar.Tooltip();
    ASSERT_TRUE(::IsWindow(tip.GetSafeHwnd()));
    EXPECT_TRUE(::GetWindowLongPtrW(tip.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    ::SetCursorPos(300, 400);
    Pump();
    // Read back and not taken as (300, 400), so the expected place below follows from where the
    // cursor really is.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // The initial text is never shown.
    tip.Show(cursor, L"Tooltip");
    // The text equals the one a new tooltip starts with, so Show sees no change and starts no
    // timer.
    EXPECT_FALSE(tip.IsShowPending());

    tip.Show(cursor, L"Normal pen");
    EXPECT_TRUE(tip.IsShowPending());
    const DWORD asked = ::GetTickCount();
    ASSERT_TRUE(
        PumpUntil([&] { return tip.GetText() == L"Normal pen" && ::IsWindowVisible(tip.GetSafeHwnd()); }));
    // The delay is 800 ms; the 100 less leave room for the coarse steps of the tick count.
    EXPECT_GE(::GetTickCount() - asked, 700u);
    wchar_t shown[64] = {};
    ::GetWindowTextW(tip.GetSafeHwnd(), shown, 64);
    EXPECT_STREQ(shown, L"Normal pen");
    RECT rc{};
    ::GetWindowRect(tip.GetSafeHwnd(), &rc);
    EXPECT_EQ(rc.left, cursor.x);
    EXPECT_EQ(rc.top, cursor.y + 22);
    // The padding alone makes 16 pixels, so a larger width shows that the text was measured.
    EXPECT_GT(rc.right - rc.left, 16);
    // The same text again leaves it where it is.
    tip.Show(cursor, L"Normal pen");
    EXPECT_FALSE(tip.IsShowPending());
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(tip.GetSafeHwnd()); }, 8000));
    // Counted from the request, so the real time is near 800 + 3000 ms; the check asks only for
    // the shown part.
    EXPECT_GE(::GetTickCount() - asked, 3000u);
    // An empty text lets the same description be asked for again.
    EXPECT_TRUE(tip.GetText().empty());

    // A pointer that moves before the delay is up shows nothing.
    tip.Show(cursor, L"Marker");
    ::SetCursorPos(cursor.x + 40, cursor.y);
    // Moving the pointer does not itself end the wait. The timer still fires, finds the cursor
    // elsewhere and returns without showing anything.
    ASSERT_TRUE(PumpUntil([&] { return !tip.IsShowPending(); }));
    EXPECT_FALSE(::IsWindowVisible(tip.GetSafeHwnd()));
}

TEST_F(ToolBarTest, TooltipKeepsInsideTheMonitor) {
    auto& bar = MakeBar();
    lxclassic::CTooltipWnd& tip = bar.Tooltip();
    // Called directly, so the size is known without waiting for the timers. The point leaves 20
    // pixels to the right and 10 below, less than the text needs.
    ASSERT_TRUE(tip.Layout(1900, 1070, L"A rather long description"));
    const SIZE size = tip.GetWindowSize();
    const POINT at = tip.ClampToMonitor(POINT{1900, 1070});
    // Both edges are met exactly: x becomes 1920 less the width and y 1080 less the height.
    EXPECT_EQ(at.x + size.cx, 1920);
    EXPECT_EQ(at.y + size.cy, 1080);
    // The other two edges: negative coordinates are raised to the monitor's corner.
    const POINT low = tip.ClampToMonitor(POINT{-50, -20});
    EXPECT_EQ(low.x, 0);
    EXPECT_EQ(low.y, 0);
}

TEST_F(ToolBarTest, ShownTooltipLeavesTheBarToTheHitTest) {
    // The real screen of the session: the bar where it is visible.
    m_board.site.m_monitors[0].rect =
        RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    auto& bar = MakeBar();
    bar.OnLayerNotify(LAYER_NOTIFY_SHOW, 1);
    Pump();
    RECT rc{};
    ::GetWindowRect(bar.GetHwnd(), &rc);
    const RECT body = bar.Panel().GetBodyRect();
    const POINT origin = bar.Panel().GetPosition();
    // A point in the body, 10 pixels from its left and 70 from its top, turned into screen
    // coordinates.
    const POINT inside{origin.x + body.left + 10, origin.y + body.top + 70};
    // The hit test depends on the real windows on the screen, so it gets up to 3 seconds. It must
    // succeed without the tooltip first, or the last check would say nothing.
    ASSERT_TRUE(PumpUntil([&] { return bar.HitTest(inside) != FALSE; }, 3000))
        << "bar at " << rc.left << "," << rc.top;
    lxclassic::CTooltipWnd& tip = bar.Tooltip();
    ASSERT_TRUE(tip.Layout(inside.x - 5, inside.y - 5, L"Over the bar"));
    // Shown the way its timer shows it.
    ::SendMessageW(tip.GetSafeHwnd(), WM_TIMER, lxclassic::CTooltipWnd::TIMER_TOOLTIP_HIDE, 0);
    // The hide timer's message has cleared the text, so the layout is made again. The window is
    // then placed 5 pixels up and left of the point with a size of 80 by 20, which covers it.
    ASSERT_TRUE(tip.Layout(inside.x - 5, inside.y - 5, L"Over the bar"));
    ::ShowWindow(tip.GetSafeHwnd(), SW_SHOWNOACTIVATE);
    ::SetWindowPos(tip.GetSafeHwnd(), HWND_TOPMOST, inside.x - 5, inside.y - 5, 80, 20, SWP_NOACTIVATE);
    Pump();
    // The topmost window at this point is now the tooltip, and the bar must still be found through
    // it.
    EXPECT_TRUE(bar.HitTest(inside));
}

}  // namespace
