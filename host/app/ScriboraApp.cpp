#include "ScriboraApp.h"

#include <commctrl.h>

#include <climits>
#include <string>

#include "Bcn_Print.h"
#include "ScriboraHost/HostMessages.h"
#include "HostPaths.h"
#include "HostVersion.h"
#include "LxBoard/LxBoardApp.h"
#include "LxBoard/LxGdiplusUtil.h"
#include "MainWnd.h"
#include "VornBoardDialog.h"
#if SCRIBORA_HAVE_LXCRASH
#include "lxcrash/LxCrash.h"
#endif
#include "resource.h"
#include "ui/SplashWnd.h"

namespace {
// How long a second start waits for the running host to take its command line.
constexpr UINT kHandOverTimeoutMs = 10000;
// How long the quit waits for a print job to abort: its worker stops once the page in the
// spooler's hands is through; a printer call that hangs longer does not keep the host running.
constexpr DWORD kPrintQuitBoundMs = 5000;

#if SCRIBORA_HAVE_LXCRASH
BOOL CALLBACK CrashCallback(void*) {
    LxCrashAddScreenshot(LXCRASH_SCREENSHOT_VIRTUAL_SCREEN);
    return TRUE;
}
#endif
}  // namespace

CVornBoardApp::CVornBoardApp() { m_gdiplusToken = CLxGdiplusUtil::CGdiplus::InitGdiPlus(); }

CVornBoardApp::~CVornBoardApp() {
    if (m_gdiplusToken) CLxGdiplusUtil::CGdiplus::ExitGdiPlus(m_gdiplusToken);
}

void CVornBoardApp::SetCommandLine(const wchar_t* commandLine, int showCommand) {
    m_commandLine = commandLine ? commandLine : L"";
    m_showCommand = showCommand;
}

BOOL CVornBoardApp::InitInstance() {
    const std::wstring errorFolder = ScriboraHost::DataFolder() + L"\\Error";
    CreateDirectoryTree(errorFolder.c_str());

#if SCRIBORA_HAVE_LXCRASH
    const std::wstring subject = std::wstring(L"Scribora ") + kCrashAppVersion + L" Error Report";
    LXCRASH_INSTALL_INFO info{};
    info.cb = sizeof(info);
    info.appName = L"Scribora";
    info.appVersion = kCrashAppVersion;
    info.mailTo = kSupportMailAddress;
    info.mailSubject = subject.c_str();
    info.crashCallback = &CrashCallback;
    info.transportPriority[LXCRASH_TRANSPORT_HTTP] = 3;
    info.transportPriority[LXCRASH_TRANSPORT_SMTP] = 2;
    info.transportPriority[LXCRASH_TRANSPORT_MAPI] = 1;
    info.flags = LXCRASH_FLAG_HTTP_BINARY | LXCRASH_FLAG_DONT_SEND | LXCRASH_FLAG_ZIP_ARCHIVES;
    info.reportFolder = errorFolder.c_str();
    if (LxCrashInstall(&info) != LXCRASH_OK) {
        wchar_t text[512] = {};
        LxCrashGetLastErrorText(text, 512);
        ::MessageBoxW(nullptr, text, L"Scribora", MB_OK);
        return FALSE;
    }
    m_crashInstalled = true;
#else
    ::OutputDebugStringW(L"Scribora: built without the crash reporter\n");
#endif

    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);

    // One host per user: a running host takes this command line and this start ends.
    if (HWND running = ::FindWindowW(CMainWnd::kClassName, nullptr)) {
        std::wstring text = m_commandLine;
        COPYDATASTRUCT cds{};
        cds.dwData = static_cast<ULONG_PTR>(m_showCommand);
        cds.cbData = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        cds.lpData = text.data();
        DWORD_PTR answer = 0;
        // A hung host must not keep this start waiting for ever.
        ::SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                              SMTO_ABORTIFHUNG | SMTO_BLOCK, kHandOverTimeoutMs, &answer);
        return FALSE;
    }

    auto* main = new CMainWnd();
    SetMainWnd(main);
    // Commands that no window handles end here, at the application.
    if (!main->Create(m_commandLine, m_showCommand,
                      [this](UINT id, UINT code) { return OnAppCommand(id, code); })) {
        SetMainWnd(nullptr);
        delete main;
        return FALSE;
    }
    // Centre the (hidden) window on its monitor.
    RECT wr;
    ::GetWindowRect(*main, &wr);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(*main, MONITOR_DEFAULTTOPRIMARY), &mi);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    ::SetWindowPos(*main, nullptr, mi.rcWork.left + ((mi.rcWork.right - mi.rcWork.left) - w) / 2,
                   mi.rcWork.top + ((mi.rcWork.bottom - mi.rcWork.top) - h) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::UpdateWindow(*main);
    return TRUE;
}

int CVornBoardApp::ExitInstance() {
    // The main window closed the print dialog: a job it was printing aborts at its next step, and
    // is waited for while crashes are still reported, before the application and the exit-time
    // destructors go.
    SystoolLayer::Bcn_Print::FinishWorkers(kPrintQuitBoundMs);
#if SCRIBORA_HAVE_LXCRASH
    if (m_crashInstalled) {
        LxCrashUninstall();
        m_crashInstalled = false;
    }
#endif
    return CLxApp::ExitInstance();
}

BOOL CVornBoardApp::OnIdle(LONG count) {
    BOOL more = CLxApp::OnIdle(count);
    if (!more) {
        if (CMainWnd* main = ::GetMainWnd(); main && main->GetSafeHwnd()) main->KeepLayersOnTop();
    }
    return more;
}

BOOL CVornBoardApp::PreTranslateMessage(MSG* msg) {
    CMainWnd* main = ::GetMainWnd();
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
        // Alt+F4 in any window of the host is the orderly quit, never the default close.
        if (main) main->BoardService().Execute(BoardContentsInterface::HOST_CMD_QUIT, 0, nullptr);
        return TRUE;
    }
    if (msg->message == UM_CAPTURE_MOUSE && main) {
        const int kind = static_cast<int>(msg->wParam & 0x7F);
        if (kind > 1) {
            main->SplashNotifyInput(kind, static_cast<short>(LOWORD(msg->lParam)),
                                    static_cast<short>(HIWORD(msg->lParam)));
        }
    }
    // The splash closes on any click or key of the program.
    if (CSplashWnd* splash = CSplashWnd::Current(); splash && splash->PreTranslateMessage(msg)) return TRUE;
    return CLxApp::PreTranslateMessage(msg);
}

bool CVornBoardApp::OnAppCommand(UINT id, UINT code) {
    if (id == ID_APP_ABOUT && (code == 0 || code == 1)) {
        CAboutDlg about;
        about.DoModal();
        return true;
    }
    return false;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int showCommand) {
    CVornBoardApp app;
    app.SetCommandLine(commandLine, showCommand);
    return app.WinMain();
}
