/*
 * Runs the skin as one hidden window that receives tray callbacks, menu commands and the shell's
 * restart message, and passes them on to the tool bar, the about box or the host. Tray clicks are
 * posted back as WM_COMMAND, so they take the same path through OnCmdMsg as menu choices.
 * Separately, it subclasses windows on request: a window property leads the static procedure to
 * its record, while m_skinned owns that record. Create must succeed before the tray icon can
 * appear, and Release ends the object.
 */
#include "ScriboraMain_p.h"

#include <LxBoard/LxProfile.h>
#include <ScriboraHost/HostMessages.h>
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

#include "ScriboraToolBar_p.h"
#include "SkinModule_p.h"

namespace lxclassic {

namespace {

constexpr wchar_t kMainClass[] = L"ScriboraClassicSkin";
constexpr wchar_t kSubclassProperty[] = L"PROP_SUBCLASS";

// A value of the profile, or nothing when the key is missing.
bool ProfileText(CLxProfile& profile, const wchar_t* section, const wchar_t* key, std::wstring* out) {
    // The first call passes no buffer and only asks for the length; the second fills a buffer one
    // character longer, so the text stays terminated. On failure *out keeps its old value.
    int length = 0;
    if (!profile.GetData(section, key, nullptr, &length, nullptr) || length <= 0) return false;
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    if (!profile.GetData(section, key, buffer.data(), &length, nullptr)) return false;
    *out = buffer.data();
    return true;
}

std::wstring WindowTextOf(HWND hwnd) {
    const int n = ::GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
    const int got = ::GetWindowTextW(hwnd, text.data(), n + 1);
    // The reported length can exceed what is copied, so the text is cut to the real count, which
    // also drops the terminator's place. With n = 5 the buffer holds 6 characters and a full copy
    // leaves 5; with n = 0 the result is empty.
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

}  // namespace

// ---- about box ----

CAboutDlg::CAboutDlg() : lxw::CLxDialog(IDD_ABOUT, nullptr, ModuleInstance()) {}

BOOL CAboutDlg::OnInitDialog() {
    lxw::CLxDialog::OnInitDialog();
    CLxProfile profile;
    const std::wstring path = HostFolder() + L"\\ScriboraClassic.ini";
    if (profile.LoadFile(path.c_str())) {
        std::wstring text;
        if (ProfileText(profile, L"About", L"Title", &text)) ::SetWindowTextW(m_hWnd, text.c_str());
        if (ProfileText(profile, L"About", L"Copyright", &text))
            ::SetDlgItemTextW(m_hWnd, IDC_ABOUT_COPYRIGHT, text.c_str());
        if (ProfileText(profile, L"About", L"Version", &text))
            ::SetDlgItemTextW(m_hWnd, IDC_ABOUT_VERSION, text.c_str());
    }
    // The control is read back after the profile had its chance to set it, so without a profile
    // value the template's own text is the base. A control reading "3.1" with skin version 1.2
    // becomes "3.1 Classic Skin: v1.2". The suffix is appended, so this may run only once per
    // dialog window.
    const std::wstring line =
        WindowTextOf(GetDlgItem(IDC_ABOUT_VERSION)) + L" Classic Skin: v" + GetSkinVersion();
    ::SetDlgItemTextW(m_hWnd, IDC_ABOUT_VERSION, line.c_str());
    return TRUE;
}

// The window stays, so the next About shows the same dialog again.
void CAboutDlg::OnOK() { ShowWindow(SW_HIDE); }
void CAboutDlg::OnCancel() { ShowWindow(SW_HIDE); }

// ---- skin object ----

CScriboraMain::CScriboraMain() { g_uTaskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated"); }

CScriboraMain::~CScriboraMain() {
    // The tool bar can outlive this object; without this its destructor would call
    // OnToolBarDestroyed on a dead skin.
    if (m_pToolBar) m_pToolBar->ForgetSkin();
    RestoreSkinnedWindows();
    // Destroyed here, while the members still exist and the virtual call still reaches this
    // class's OnDestroy.
    if (m_hWnd) DestroyWindow();
}

BOOL CScriboraMain::Create(BoardManagerInterface::IBoardManagerMain* host) {
    if (!RegisterClass(kMainClass, 0)) return FALSE;
    // A pop-up tool window that is never shown.
    if (!CreateEx(WS_EX_TOOLWINDOW, kMainClass, L"ScriboraSkin", WS_POPUP, RECT{0, 0, 0, 0}, nullptr,
                  nullptr))
        return FALSE;
    // Set only once the window exists; until then the command handlers find a null host and test
    // for it.
    m_pHost = host;
    return TRUE;
}

void CScriboraMain::Release() {
    // Windows still skinned get their own procedure back: ours goes with the module.
    RestoreSkinnedWindows();
    if (m_hWnd) DestroyWindow();
    // No member may be touched after this line.
    delete this;
    ReleaseSettings();
}

ISkinSplash* CScriboraMain::CreateSplash(HWND, const RECT*) { return nullptr; }

// The new bar stays in a unique_ptr until its window exists, so a failed one is deleted on return.
// After success m_pToolBar only observes it: this class never deletes the bar, and
// OnToolBarDestroyed clears the pointer.
BoardManagerInterface::CBoardChildLayer* CScriboraMain::CreateToolBar(
    IScriboraMenuItem* root, BoardManagerInterface::IBoardManagerMain* host, HWND parent) {
    auto toolBar = std::make_unique<CScriboraToolBar>(root, host, this);
    if (!toolBar->Create(parent)) {
        m_pToolBar = nullptr;
        return nullptr;
    }
    m_pToolBar = toolBar.release();
    return m_pToolBar;
}

void CScriboraMain::OnToolBarDestroyed(CScriboraToolBar* toolBar) {
    // A bar that failed in Create also reports its end, so only the bar currently stored may clear
    // the pointer.
    if (m_pToolBar == toolBar) m_pToolBar = nullptr;
}

BoardManagerInterface::CBoardChildLayer* CScriboraMain::GetToolBarLayer() const { return m_pToolBar; }

void CScriboraMain::SkinWindow(HWND window, BOOL on) {
    if (!window || !::IsWindow(window)) return;
    if (on) {
        // A window skinned already keeps its record: chaining the procedure to itself would loop.
        if (::GetPropW(window, kSubclassProperty)) return;
        auto info = std::make_unique<SubclassInfo>();
        info->subclassProc = &CScriboraMain::SubclassWndProc;
        info->previousProc = nullptr;
        info->owner = this;
        // The property goes on before the procedure is swapped, because SubclassWndProc finds its
        // record only through it. If this fails, the window is unchanged and the record is freed
        // on return.
        if (!::SetPropW(window, kSubclassProperty, info.get())) return;
        const LONG_PTR previous = ::SetWindowLongPtrW(
            window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CScriboraMain::SubclassWndProc));
        if (previous == 0) {
            // Not ours to change (another process's window, or refused).
            ::RemovePropW(window, kSubclassProperty);
            return;
        }
        info->previousProc = reinterpret_cast<WNDPROC>(previous);
        // Moving the unique_ptr does not move the record, so the raw pointer in the property stays
        // valid until Unskin erases the entry.
        m_skinned[window] = std::move(info);
        return;
    }
    Unskin(window);
}

void CScriboraMain::Unskin(HWND window) {
    auto it = m_skinned.find(window);
    if (it == m_skinned.end()) return;
    // The handle may be dead, or its property may no longer hold this record; then the window is
    // left alone and only the map entry goes.
    if (::IsWindow(window) && ::GetPropW(window, kSubclassProperty) == it->second.get()) {
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second->previousProc));
        ::RemovePropW(window, kSubclassProperty);
    }
    m_skinned.erase(it);
}

// Unskin erases the entry on each path for a window found in the map, so the loop ends, and taking
// begin() afresh avoids an invalidated iterator.
void CScriboraMain::RestoreSkinnedWindows() {
    while (!m_skinned.empty()) Unskin(m_skinned.begin()->first);
}

LRESULT CALLBACK CScriboraMain::SubclassWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* info = static_cast<SubclassInfo*>(::GetPropW(hwnd, kSubclassProperty));
    if (!info || !info->owner) return 0;
    if (msg == WM_ERASEBKGND) {
        RECT rc{};
        ::GetClientRect(hwnd, &rc);
        const COLORREF color = ::GetSysColor(COLOR_WINDOW);
        // WM_ERASEBKGND carries the device context in wParam. Opaque text output with no
        // characters fills the rectangle with the background colour, and returning 1 reports the
        // erasing as done.
        const HDC hdc = reinterpret_cast<HDC>(wParam);
        const COLORREF old = ::SetBkColor(hdc, color);
        ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        ::SetBkColor(hdc, old);
        return 1;
    }
    const WNDPROC previous = info->previousProc;
    // Copied before the call, since the previous procedure may run code that unskins this window
    // and frees info.
    CScriboraMain* owner = info->owner;
    const LRESULT result = ::CallWindowProcW(previous, hwnd, msg, wParam, lParam);
    // A window destroyed while skinned leaves no record behind.
    if (msg == WM_NCDESTROY) owner->Unskin(hwnd);
    return result;
}

void CScriboraMain::ShowTrayIcon() {
    // The mode is set first and stays set even if no icon can be added, so a later TaskbarCreated
    // message tries again.
    SetTrayMode();
    PutTrayIcon();
}

void CScriboraMain::PutTrayIcon() {
    if (!m_hWnd) return;
    // The record's size is this build's (976 bytes on 64-bit Windows), never a fixed number.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = m_hWnd;
    // Window and uID together identify the icon, and RemoveTrayIcon must use the same pair.
    // Deleting first lets a repeated call add the icon anew instead of failing on one already
    // there.
    data.uID = 0;
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    if (!m_trayIcon)
        m_trayIcon.reset(static_cast<HICON>(::LoadImageW(ModuleInstance(), MAKEINTRESOURCEW(IDI_SKIN),
                                                         IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                         ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = UM_TRAY_NOTIFY;
    data.hIcon = m_trayIcon.get();
    ::swprintf(data.szTip, sizeof(data.szTip) / sizeof(data.szTip[0]), L"Scribora v%ls",
               GetSkinVersion().c_str());
    m_trayIconUp = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void CScriboraMain::RemoveTrayIcon() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = m_hWnd;
    data.uID = 0;
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    m_trayIconUp = false;
}

LRESULT CScriboraMain::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The shell passes the mouse message in lParam. The commands are posted so that this callback
    // returns before a menu starts its own message loop.
    if (msg == UM_TRAY_NOTIFY) {
        if (lParam == WM_LBUTTONUP || lParam == WM_LBUTTONDBLCLK)
            PostMessage(WM_COMMAND, ID_SHOW_TOOLBAR, 0);
        else if (lParam == WM_RBUTTONUP)
            PostMessage(WM_COMMAND, ID_TRAY_MENU, 0);
        return 1;
    }
    // The zero test matters: a failed registration yields 0, which equals WM_NULL, and OnTrayMenu
    // posts that message. The shell loses its icons when it restarts, so tray mode adds this one
    // again.
    if (g_uTaskbarCreated != 0 && msg == g_uTaskbarCreated) {
        if (IsTrayMode()) PutTrayIcon();
        return 0;
    }
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return lxw::CLxWnd::WindowProc(msg, wParam, lParam);
}

void CScriboraMain::OnDestroy() {
    lxw::CLxWnd::OnDestroy();
    // The icon is tied to this window's handle, so it is removed while the window is being
    // destroyed.
    if (IsTrayMode()) RemoveTrayIcon();
    // The about box is created on the desktop window, not on this one, so it would not go along by
    // itself.
    if (m_about.GetSafeHwnd()) m_about.DestroyWindow();
}

bool CScriboraMain::OnCmdMsg(UINT id, UINT code, HWND control) {
    switch (id) {
        case ID_SHOW_TOOLBAR:
            if (m_pToolBar) m_pToolBar->Show(TRUE, TRUE);
            return true;
        case ID_TRAY_MENU: OnTrayMenu(); return true;
        case ID_ABOUT: OnAbout(); return true;
        case ID_EXIT:
            // Only asks the host to quit; this object stays until the host calls Release.
            if (m_pHost) m_pHost->Execute(BoardContentsInterface::HOST_CMD_QUIT, 0, nullptr);
            return true;
        default: return lxw::CLxWnd::OnCmdMsg(id, code, control);
    }
}

bool CScriboraMain::OnUpdateCmdUI(lxw::CLxCmdUI& ui) {
    switch (ui.GetID()) {
        case ID_ABOUT:
            ui.Enable(m_pHost && m_pHost->IsEnabled(BoardContentsInterface::BOARD_QUERY_WINDOW_ENABLED));
            return true;
        case ID_EXIT:
        case ID_SHOW_TOOLBAR:
        case ID_TRAY_MENU: ui.Enable(true); return true;
        default:
            // Items without a handler are disabled, as a frame window's menu update does.
            ui.Enable(false);
            return true;
    }
}

void CScriboraMain::OnTrayMenu() {
    lxw::unique_hmenu menu(::LoadMenuW(ModuleInstance(), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
    if (!menu) return;
    // Positions count from zero, so this is the second popup of the resource. It belongs to the
    // loaded menu, which must live until tracking ends. The choice arrives at this window as
    // WM_COMMAND.
    HMENU popup = ::GetSubMenu(menu.get(), 1);
    if (!popup) return;
    POINT at{};
    ::GetCursorPos(&at);
    ::SetForegroundWindow(m_hWnd);
    ::TrackPopupMenu(popup, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    // The menu closes properly when the user clicks elsewhere next.
    PostMessage(WM_NULL);
}

void CScriboraMain::OnAbout() {
    // OK and Cancel only hide the box, so its handle normally survives and creation is skipped the
    // next time.
    if (!m_about.GetSafeHwnd()) {
        if (!m_about.Create(::GetDesktopWindow())) return;
        // No task-bar button for the about box.
        const LONG_PTR ex = ::GetWindowLongPtrW(m_about.GetSafeHwnd(), GWL_EXSTYLE);
        ::SetWindowLongPtrW(m_about.GetSafeHwnd(), GWL_EXSTYLE, (ex & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
    }
    // Shown only after the style change, because the task bar decides about a button when a window
    // appears.
    m_about.ShowWindow(SW_SHOW);
}

}  // namespace lxclassic
