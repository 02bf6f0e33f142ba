#pragma once
// The base of the host's modal dialogs. While one is open the host's main window and its screen
// layer are disabled (the service interface then answers "not enabled"), and the dialogs are kept
// on a stack so the tray icon can bring the most recent one back to the front.

#include <windows.h>

#include <vector>

#include "lxw/dialog.h"
#include "lxw/CnButton.h"

class CVornBoardDialog : public lxw::CLxDialog {
public:
    // The windows a modal host dialog disables, and the owner it prefers (the tool layer).
    struct HostWindows {
        HWND main = nullptr;
        HWND screenLayer = nullptr;
        HWND preferredOwner = nullptr;
    };
    using HostWindowsQuery = HostWindows (*)();

    explicit CVornBoardDialog(UINT templateId, HINSTANCE resourceModule = nullptr) noexcept;

    INT_PTR DoModal() override;
    // Activates the dialog on top of the stack of open dialogs.
    static void ActivateLastModal();
    static const std::vector<CVornBoardDialog*>& OpenDialogs() noexcept;
    // The host's windows as the main window knows them.
    static void SetHostWindowsQuery(HostWindowsQuery query) noexcept;
};

// The about box: product name and version, and the web page and support mail buttons.
class CAboutDlg : public CVornBoardDialog {
public:
    CAboutDlg();

protected:
    BOOL OnInitDialog() override;
    bool OnCmdMsg(UINT id, UINT code, HWND control) override;

private:
    lxw::CnButton m_web;
    lxw::CnButton m_mail;
};
