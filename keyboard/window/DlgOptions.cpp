#include "DlgOptions.h"

#include "TastiqResource.h"

DlgOptions::DlgOptions(HWND parent, HINSTANCE resourceModule)
    : CLxDialog(IDD_OPTIONS, parent, resourceModule) {}

void DlgOptions::DoDataExchange(lxw::CLxDataExchange& dx) {
    static_assert(sizeof(BOOL) == sizeof(int));
    dx.Check(IDC_DEVICE_CONNECT, m_deviceConnect);
    dx.Check(IDC_USE_HID_TPT, m_useHidTpt);
    dx.Check(IDC_USE_SENSOR_KBD, m_useSensorKbd);
}

BOOL DlgOptions::OnInitDialog() {
    CLxDialog::OnInitDialog();
    EnableDeviceOptions(m_deviceConnect != FALSE);
    // No default focus: giving a control the focus would activate the dialog.
    return FALSE;
}

void DlgOptions::OnBnClickedDeviceConnect() {
    // The box's own state decides; the members keep their values until OK, so Cancel after a
    // click still leaves them as they were given.
    EnableDeviceOptions(::IsDlgButtonChecked(m_hWnd, IDC_DEVICE_CONNECT) == BST_CHECKED);
}

void DlgOptions::EnableDeviceOptions(bool deviceConnect) {
    ::EnableWindow(GetDlgItem(IDC_USE_HID_TPT), deviceConnect ? TRUE : FALSE);
    ::EnableWindow(GetDlgItem(IDC_USE_SENSOR_KBD), deviceConnect ? TRUE : FALSE);
}

LRESULT DlgOptions::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_DEVICE_CONNECT && HIWORD(wParam) == BN_CLICKED) {
                OnBnClickedDeviceConnect();
                return 0;
            }
            break;
        default: break;
    }
    return CLxDialog::WindowProc(msg, wParam, lParam);
}
