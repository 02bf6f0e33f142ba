/*
 * Runs an invisible dialog whose window is the parent handle given to the keyboard when it is
 * created. WindowProc sorts the incoming messages: some are answered on the spot, while show and
 * wheel messages are first relayed to the keyboard and then still reach the base class.
 * OnInitDialog must have created the keyboard before there is anything to relay to.
 */
#include "TastiqExeDlg.h"

#include <string>

#include "TastiqResource.h"
#include "TastiqStart.h"

CAboutDlg::CAboutDlg() : CLxDialog(IDD_ABOUTBOX) {}

CTastiqExeDlg::CTastiqExeDlg() : CLxDialog(IDD_TASTIQEXE_DIALOG) {
    // With LR_DEFAULTSIZE and zero sizes the icon loads at SM_CXICON by SM_CYICON, the same
    // metrics the minimised paint centres it with.
    m_icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                             IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

CTastiqExeDlg::~CTastiqExeDlg() = default;

BOOL CTastiqExeDlg::OnInitDialog() {
    // No taskbar button, no activation of its own, topmost, and nothing to see: 0 x 0 at 0, 0.
    LONG_PTR exStyle = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
    exStyle = (exStyle & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, exStyle);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE);

    CLxDialog::OnInitDialog();

    // FALSE yields this window's own copy of the system menu, so the entry appears in no other
    // window.
    if (HMENU systemMenu = ::GetSystemMenu(m_hWnd, FALSE)) {
        wchar_t text[128] = {};
        if (::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, text, 128) > 0) {
            ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, text);
        }
    }
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));

    m_keyboard.Create(m_hWnd);
    // No default focus: a control with the focus would make this invisible dialog take the keys.
    return FALSE;
}

LRESULT CTastiqExeDlg::OnShowKeyboard() {
    m_keyboard.ShowAtCursor();
    return 0;
}

void CTastiqExeDlg::OnShowWindow(BOOL show) {
    // WM_SHOWWINDOW can arrive before OnInitDialog has made the keyboard, hence the handle test.
    if (m_keyboard.GetSafeHwnd()) m_keyboard.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool CTastiqExeDlg::OnSysCommand(UINT id) {
    // Windows uses the low four bits of a system command itself: 0x12 masks to 0x10 and matches,
    // SC_CLOSE (0xF060) does not.
    if ((id & 0xFFF0) != IDM_ABOUTBOX) return false;
    CAboutDlg about;
    about.DoModal();
    return true;
}

void CTastiqExeDlg::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    if (m_keyboard.GetSafeHwnd()) ::SendMessageW(m_keyboard.GetSafeHwnd(), WM_MOUSEWHEEL, wParam, lParam);
}

LRESULT CTastiqExeDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case tastiq::UM_SHOW_KEYBOARD: return OnShowKeyboard();
        case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam)); break;
        case WM_SYSCOMMAND:
            if (OnSysCommand(static_cast<UINT>(wParam))) return 0;
            break;
        case WM_MOUSEWHEEL: OnMouseWheel(wParam, lParam); break;
        case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(m_icon);
        case WM_PAINT:
            if (::IsIconic(m_hWnd)) {
                // Minimised: the icon centred on the window.
                PAINTSTRUCT ps;
                HDC dc = ::BeginPaint(m_hWnd, &ps);
                RECT rc;
                ::GetClientRect(m_hWnd, &rc);
                // A client width of 160 and a 32-pixel icon give (160 - 32 + 1) / 2 = 64.
                const int x = (rc.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
                const int y = (rc.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
                ::DrawIcon(dc, x, y, m_icon);
                ::EndPaint(m_hWnd, &ps);
                return 0;
            }
            break;
        default: break;
    }
    return CLxDialog::WindowProc(msg, wParam, lParam);
}
