#include "TastiqExeApp.h"

#include <windows.h>
#include <commctrl.h>

#include <lxdraw/DrawingHelpers.h>

#include "TastiqExeDlg.h"
#include "TastiqStart.h"
#include "WindowRules.h"

BOOL CTastiqExeApp::InitInstance() {
    if (tastiq::HandsOverToBrenvo(tastiq::IsKoreanUserInterface() != FALSE, tastiq::GetOsVersionCode())) {
        tastiq::StartBrenvo();  // a failed hand-over is not reported: the program ends either way
        return FALSE;
    }
    if (HWND running = ::FindWindowW(tastiq::kOwnerClass, nullptr)) {
        tastiq::ShowRunningKeyboard(running);
        return FALSE;
    }
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    // A failed registration is not examined: the owner dialog then fails to be made and the
    // program ends.
    tastiq::RegisterOwnerClass(m_instance);

    CGdiplusSession gdiplus;
    CTastiqExeDlg dialog;
    SetMainWnd(&dialog);
    dialog.DoModal();
    SetMainWnd(nullptr);
    return FALSE;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    CTastiqExeApp app(instance);
    return app.WinMain();
}
