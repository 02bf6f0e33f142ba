#pragma once
// The hidden owner dialog of Tastiq.exe (template 102, class "Veltrano Virtual Keyboard"): it owns
// the keyboard window, shows it at the cursor for a second start, forwards the wheel to it and
// holds the about box in its system menu. The program runs while this dialog's modal loop runs.

#include <windows.h>

#include <lxw/dialog.h>

#include "VKeyWnd2.h"

class CAboutDlg : public lxw::CLxDialog {
public:
    CAboutDlg();
};

class CTastiqExeDlg : public lxw::CLxDialog {
public:
    // The system-menu entry of the about box.
    static constexpr UINT IDM_ABOUTBOX = 0x10;

    CTastiqExeDlg();
    ~CTastiqExeDlg() override;

    CVKeyWnd2& Keyboard() { return m_keyboard; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    LRESULT OnShowKeyboard();
    void OnShowWindow(BOOL show);
    bool OnSysCommand(UINT id);
    void OnMouseWheel(WPARAM wParam, LPARAM lParam);

private:
    CVKeyWnd2 m_keyboard;
    HICON m_icon = nullptr;  // shared icon of the module: not ours to free
};
