#pragma once
// The keyboard's options dialog (template 144): whether the keyboard opens the touch frame, takes
// key presses from the frame's touch reports instead of the mouse, and sends keys as the frame's
// commands. The keyboard window fills the three values, runs the dialog and reads them back on OK.
// The dialog takes no activation, so the program being typed into keeps the focus.

#include <windows.h>

#include <lxw/dialog.h>

class DlgOptions : public lxw::CLxDialog {
public:
    // The dialog's resources live in the program (or the module given).
    explicit DlgOptions(HWND parent = nullptr, HINSTANCE resourceModule = nullptr);

    BOOL m_deviceConnect = FALSE;  // DEVICE_CONNECT
    BOOL m_useHidTpt = FALSE;      // USE_HID_TPT: device touch instead of the mouse
    BOOL m_useSensorKbd = FALSE;   // USE_SENSOR_KBD: keys as device commands

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(lxw::CLxDataExchange& dx) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnBnClickedDeviceConnect();

private:
    // The two indented boxes are enabled exactly while "device connect" is checked.
    void EnableDeviceOptions(bool deviceConnect);
};
