#pragma once
// The host's application object: crash reporter, single instance, the hidden main window, the
// message filter (Alt+F4 becomes the orderly quit) and the idle upkeep of the layers.

#include <windows.h>

#include "lxw/app.h"

class CVornBoardApp : public lxw::CLxApp {
public:
    CVornBoardApp();
    ~CVornBoardApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG count) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // The last stop of the main window's command routing. (The class library's own routing, which
    // hands any window's unhandled command to OnCmdMsg, is not used: a command posted to a layer
    // window must not reach the application a second time.)
    bool OnAppCommand(UINT id, UINT code);

    void SetCommandLine(const wchar_t* commandLine, int showCommand);

private:
    void* m_gdiplusToken = nullptr;
    bool m_crashInstalled = false;
    const wchar_t* m_commandLine = L"";
    int m_showCommand = SW_SHOWNORMAL;
};
