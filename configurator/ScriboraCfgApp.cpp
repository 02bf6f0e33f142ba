/*
 * Runs the whole configurator inside InitInstance: the command line selects either the modal
 * dialog or one command without a window, and the program ends afterwards. The dialog path looks
 * for a window of its own class first, then registers that class, and only then builds the dialog.
 */
#include "ScriboraCfgApp.h"

#include <windows.h>
#include <commctrl.h>

#include "CfgSystem.h"
#include "LxBoard/LangManager.h"
#include "LxBoard/LxProfile.h"
#include "ScriboraCfgDlg.h"
#include "ScriboraSettingsDocument.h"
#include "lxdraw/DrawingHelpers.h"

BOOL CScriboraCfgApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    const wchar_t* commandLine = ::GetCommandLineW();
    switch (lxcfg::ParseRunCommand(commandLine ? commandLine : L"")) {
        case lxcfg::RunCommand::Dialog: RunDialog(); break;
        case lxcfg::RunCommand::RunAutorun: lxcfg::SetAutoStart(TRUE); break;
        case lxcfg::RunCommand::StopAutorun: lxcfg::SetAutoStart(FALSE); break;
        case lxcfg::RunCommand::Init: WriteDefaultSettings(); break;
        case lxcfg::RunCommand::Unknown: break;
    }
    return FALSE;
}

void CScriboraCfgApp::RunDialog() {
    if (HWND running = ::FindWindowW(lxcfg::kDialogClass, nullptr)) {
        ::SetForegroundWindow(running);
        return;
    }
    // The dialog's class: the system dialog class under our own name, so that a second start
    // finds the first dialog by it.
    WNDCLASSW wc{};
    if (!::GetClassInfoW(m_instance, L"#32770", &wc) && !::GetClassInfoW(nullptr, L"#32770", &wc)) return;
    // The copy keeps the system class's window procedure and extra window bytes, which the dialog
    // manager relies on; only the owner and the name change.
    wc.hInstance = m_instance;
    wc.lpszClassName = lxcfg::kDialogClass;
    if (!::RegisterClassW(&wc)) return;

    // Declared before the dialog so that it is destroyed after it: the dialog holds GDI+ images.
    CGdiplusSession gdiplus;
    CScriboraCfgDlg dialog;
    SetMainWnd(&dialog);
    dialog.DoModal();
    SetMainWnd(nullptr);
}

void CScriboraCfgApp::WriteDefaultSettings() {
    const std::wstring path = lxcfg::SettingsFilePath();
    CLangManager* lang = CLangManager::GetInstance();
    // The folder is set before GetLanguage is asked below.
    lang->SetFolder((lxcfg::OwnFolder() + L"\\Language").c_str());
    if (path.empty()) return;
    CLxProfile profile;
    if (!lxsettings::FillProfile(profile, lxsettings::InitEntries(lang->GetLanguage()))) return;
    profile.SaveFile(path.c_str());
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    CScriboraCfgApp app(instance);
    return app.WinMain();
}
