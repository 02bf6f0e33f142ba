/*
 * Shows the start-up picture as a topmost window cut to the picture's outline, with the progress
 * lines painted on it, and places pop-up pads beside an anchor. ShowSplash builds object and
 * window; OnCreate, run during window creation, centres it, shapes it and starts the close timer.
 * A new line restarts that timer, or just stops it once the lines are sticky. Destroying the
 * window deletes the splash, so it must live on the heap.
 */
#include "SplashWnd.h"

#include <climits>

#include "LxBoard/LangManager.h"
#include "LxBoard/LxBitmap.h"
#include "lxw/handles.h"
#include "resource.h"

namespace {
CSplashWnd* g_splash = nullptr;
// COLORREF keeps red in the low byte: 0x6464FF is red 255, green 100, blue 100.
constexpr COLORREF kErrorColour = 0x6464FF;
constexpr COLORREF kLogColour = 0x646464;
constexpr DWORD kKeyColour = 0x00FF00FF;

bool LanguageIsRightToLeft() {
    CLangManager* lang = CLangManager::GetInstance();
    return lang && lang->IsRightToLeft();
}
// Called without a null check, so it must always hold a function; SetRightToLeftQuery turns null
// back into the default.
bool (*g_rtlQuery)() = &LanguageIsRightToLeft;
}  // namespace

CSplashWnd::CSplashWnd() = default;
CSplashWnd::~CSplashWnd() = default;

CSplashWnd* CSplashWnd::Current() noexcept { return g_splash; }

void CSplashWnd::ShowSplash(HWND parent, HINSTANCE module) {
    HideSplash();
    auto* splash = new CSplashWnd();
    if (!splash->Create(parent, module ? module : ::GetModuleHandleW(nullptr))) {
        delete splash;
        return;
    }
    ::UpdateWindow(splash->GetSafeHwnd());
    g_splash = splash;
}

void CSplashWnd::HideSplash() {
    if (CSplashWnd* s = g_splash) {
        // Cleared before the destruction, so that code reached from the window's last messages
        // finds no current splash to write to or destroy twice.
        g_splash = nullptr;
        s->DestroyWindow();  // deletes the object after its last message
    }
}

void CSplashWnd::AddMessageToCurrent(const wchar_t* text, BOOL error) {
    if (g_splash) g_splash->AddMessage(text, error);
}

bool CSplashWnd::Create(HWND parent, HINSTANCE module) {
    lxw::unique_hbitmap loaded(
        static_cast<HBITMAP>(::LoadImageW(module, MAKEINTRESOURCEW(IDB_SPLASH), IMAGE_BITMAP, 0, 0, 0)));
    int w = 0, h = 0;
    if (loaded) {
        BITMAP bm{};
        ::GetObjectW(loaded.get(), sizeof(bm), &bm);
        w = bm.bmWidth;
        h = bm.bmHeight;
        auto picture = std::make_unique<CLxBitmap>();
        if (picture->Create(w, h, 32)) {
            lxw::unique_hdc src;
            {
                lxw::WindowDC screen(nullptr);
                src.reset(::CreateCompatibleDC(screen.get()));
            }
            // The memory DC borrows the loaded picture for the copy; the owner above frees it.
            lxw::SelectGuard selected(src.get(), loaded.get());
            // The flush makes GDI finish its batched copy before OnCreate reads the pixels
            // directly.
            if (HDC dst = picture->GetDC()) {
                ::BitBlt(dst, 0, 0, w, h, src.get(), 0, 0, SRCCOPY);
                ::GdiFlush();
            }
            // Must be in place before CreateEx, because OnCreate runs inside that call and cuts
            // the window's shape from it.
            m_picture = std::move(picture);
        }
    }
    if (!RegisterClass(kClassName, 0, nullptr, ::LoadCursorW(nullptr, IDC_ARROW))) return false;
    RECT rc{0, 0, w, h};
    return CreateEx(WS_EX_TOPMOST, kClassName, L"", WS_POPUP | WS_VISIBLE, rc, parent, nullptr);
}

int CSplashWnd::OnCreate(CREATESTRUCTW* cs) {
    (void)cs;
    // Centre on the monitor of the owner (or the primary one).
    RECT wr;
    ::GetWindowRect(m_hWnd, &wr);
    HMONITOR mon = ::MonitorFromWindow(::GetWindow(m_hWnd, GW_OWNER) ? ::GetWindow(m_hWnd, GW_OWNER) : m_hWnd,
                                       MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(mon, &mi);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    // Centres in the work area, which leaves out the taskbar: a splash 400 wide on a work area
    // from 1920 to 3840 gets x = 1920 + (1920 - 400) / 2 = 2680.
    int x = mi.rcWork.left + ((mi.rcWork.right - mi.rcWork.left) - w) / 2;
    int y = mi.rcWork.top + ((mi.rcWork.bottom - mi.rcWork.top) - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The window's shape: the picture without its magenta key pixels.
    lxw::unique_hrgn region;
    if (m_picture) {
        const int pw = m_picture->GetWidth(), ph = m_picture->GetHeight();
        // Starts as the full rectangle, and XOR then takes out each key pixel. This works because
        // a pixel is visited once; a second XOR would put it back.
        region.reset(::CreateRectRgn(0, 0, pw, ph));
        if (region) {
            lxw::unique_hrgn pixel(::CreateRectRgn(0, 0, 1, 1));
            for (int y = 0; y < ph && pixel; ++y) {
                const auto* row = reinterpret_cast<const DWORD*>(m_picture->GetRow(y));
                for (int x = 0; x < pw; ++x) {
                    if (row[x] != kKeyColour) continue;
                    ::SetRectRgn(pixel.get(), x, y, x + 1, y + 1);
                    ::CombineRgn(region.get(), region.get(), pixel.get(), RGN_XOR);
                }
            }
        }
    }
    if (region) {
        ::SetWindowRgn(m_hWnd, region.release(), FALSE);  // the window owns the region now
        ::SetTimer(m_hWnd, kCloseTimer, kCloseDelayMs, nullptr);
    } else {
        ::SetTimer(m_hWnd, kCloseTimer, 10, nullptr);
    }
    return 0;
}

void CSplashWnd::AddMessage(const wchar_t* text, BOOL error) {
    m_lines.Add(text ? text : L"", error != FALSE);
    PublishText();
    if (m_hWnd) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        ::UpdateWindow(m_hWnd);
        ::KillTimer(m_hWnd, kCloseTimer);
        // Once the lines are sticky no timer is left running, so the splash stays until input or
        // HideSplash ends it.
        if (!m_lines.Sticky()) ::SetTimer(m_hWnd, kCloseTimer, kCloseDelayMs, nullptr);
    }
}

void CSplashWnd::PublishText() {
    if (!m_hWnd) return;
    std::wstring all;
    for (const std::wstring& e : m_lines.Entries()) {
        if (!all.empty()) all += L'\n';
        // Skips the prefix letter: "Efailed" adds "failed". An entry must hold at least that
        // letter, or append throws.
        all.append(e, 1, std::wstring::npos);
    }
    ::SetWindowTextW(m_hWnd, all.c_str());
}

void CSplashWnd::OnPaint(HDC hdc, const PAINTSTRUCT&) {
    if (m_picture) {
        if (HDC src = m_picture->GetDC()) {
            ::BitBlt(hdc, 0, 0, m_picture->GetWidth(), m_picture->GetHeight(), src, 0, 0, SRCCOPY);
        }
    }
    lxw::unique_hfont font(::CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                                         L"Arial"));
    // The paint DC borrows the font until the guard puts the previous one back.
    lxw::SelectGuard selected(hdc, font.get());
    int oldMode = ::SetBkMode(hdc, TRANSPARENT);
    // Rows start 13 pixels apart, so the third is at 120 + 2 * 13 = 146.
    int top = 120;
    for (const std::wstring& e : m_lines.Entries()) {
        RECT r{35, top, 435, top + 15};
        ::SetTextColor(hdc, e[0] == L'E' ? kErrorColour : kLogColour);
        ::DrawTextW(hdc, e.c_str() + 1, static_cast<int>(e.size()) - 1, &r, 0);
        top += 13;
    }
    ::SetBkMode(hdc, oldMode);
}

void CSplashWnd::OnTimer(UINT_PTR) { DestroyWindow(); }

BOOL CSplashWnd::PreTranslateMessage(MSG* msg) {
    switch (msg->message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        // Posting puts the close off until this call has returned, since closing deletes the
        // object. The result is true only for the splash's own messages, so input meant for
        // another window still reaches it.
        case WM_NCMBUTTONDOWN: ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0); return msg->hwnd == m_hWnd;
        default: return FALSE;
    }
}

LRESULT CSplashWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

void CSplashWnd::OnDestroy() {
    // HideSplash has already cleared the pointer; this covers the timer and input paths, and the
    // test spares a different current splash.
    if (g_splash == this) g_splash = nullptr;
}

void CSplashWnd::PostNcDestroy() { delete this; }

// ---- pads ----

void CPadWindow::SetRightToLeftQuery(bool (*query)()) { g_rtlQuery = query ? query : &LanguageIsRightToLeft; }

bool CPadWindow::Create(HWND owner, int cx, int cy) {
    if (!RegisterClass(kClassName, 0, nullptr, ::LoadCursorW(nullptr, IDC_ARROW))) return false;
    // One pixel of border on each side: a 100 x 50 client area needs a 102 x 52 window.
    RECT rc{0, 0, cx + 2, cy + 2};
    if (!CreateEx(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP | WS_BORDER, rc, owner, nullptr)) return false;
    if (owner) ::SetFocus(owner);
    return true;
}

void CPadWindow::ShowNextTo(const RECT& anchor) {
    RECT wr;
    ::GetWindowRect(m_hWnd, &wr);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    // The language direction is asked on each call, so a change takes effect the next time the pad
    // is placed.
    POINT at = ScriboraHost::PadPosition(anchor, w, g_rtlQuery());
    ::MoveWindow(m_hWnd, at.x, at.y, w, h, TRUE);
    ::ShowWindow(m_hWnd, SW_SHOW);
}
