// The options dialog run modally as the keyboard window runs it: the three values reach the boxes,
// the two indented boxes follow "device connect", OK gives the boxes' values back, Cancel keeps
// the values it was given even after clicks, and the dialog never takes the activation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <lxw/app.h>
#include <lxw/handles.h>

#include "DlgOptions.h"
#include "TastiqResource.h"

namespace {

// Lets a test act on the real dialog while DoModal blocks its caller: OnInitDialog posts WM_APP,
// and WindowProc runs the script when the modal loop delivers it.
class ScriptedOptions : public DlgOptions {
public:
    // Runs once the modal loop runs, with the dialog shown.
    std::function<void(HWND)> script;

protected:
    BOOL OnInitDialog() override {
        const BOOL result = DlgOptions::OnInitDialog();
        // Posted, not sent: a sent message would run the script inside the initialisation, before
        // the dialog is shown.
        PostMessage(WM_APP);
        return result;
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_APP && script) {
            // Moved into a local first, so the running function and its captures do not depend on
            // the member while it clicks the dialog closed.
            auto run = std::move(script);
            run(m_hWnd);
            return 0;
        }
        return DlgOptions::WindowProc(msg, wParam, lParam);
    }
};

struct Values {
    BOOL deviceConnect, useHidTpt, useSensorKbd;
    // Compares the raw integers, so a box handed back as a nonzero value other than TRUE would
    // count as different.
    bool operator==(const Values&) const = default;
};

std::wstring ItemText(HWND dialog, int id) {
    // Zero-filled, so an item without readable text gives an empty string and the comparison fails
    // plainly.
    wchar_t text[128] = {};
    ::GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

bool Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
// A missing control also counts as disabled, since IsWindowEnabled gives FALSE for a null handle.
bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }

// Sent, so the dialog has handled the click by the time this returns and the boxes can be checked
// on the next line.
void Click(HWND dialog, int id) { ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

}  // namespace

TEST(OptionsDialog, ShowsWithoutActivationAndSaysWhatItIs) {
    lxw::CLxApp app;
    // The edit window belongs to this thread, because GetFocus and GetActiveWindow only report
    // windows of the calling thread.
    lxw::unique_hwnd typing(::CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                                              100, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(typing);
    ::SetForegroundWindow(typing.get());
    ::SetFocus(typing.get());
    ASSERT_EQ(::GetFocus(), typing.get());

    ScriptedOptions dialog;
    bool ran = false;
    dialog.script = [&](HWND dlg) {
        ran = true;
        EXPECT_TRUE(::IsWindowVisible(dlg));
        EXPECT_EQ(::GetActiveWindow(), typing.get());
        EXPECT_EQ(::GetFocus(), typing.get());
        EXPECT_TRUE(::GetWindowLongPtrW(dlg, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
        EXPECT_EQ(::SendMessageW(dlg, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(dlg),
                                 MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
                  MA_NOACTIVATE);
        wchar_t caption[32] = {};
        ::GetWindowTextW(dlg, caption, 32);
        EXPECT_EQ(std::wstring(caption), L"\uC124\uC815");                           // 설정
        EXPECT_EQ(ItemText(dlg, IDC_DEVICE_CONNECT), L"\uC7A5\uCE58 \uC5F0\uACB0");  // 장치 연결
        EXPECT_EQ(ItemText(dlg, IDOK), L"\uC801\uC6A9");                             // 적용
        EXPECT_EQ(ItemText(dlg, IDCANCEL), L"\uCDE8\uC18C");                         // 취소
        ::SendMessageW(::GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Without this check, a script that never ran would skip its expectations unnoticed.
    EXPECT_TRUE(ran);
    EXPECT_EQ(::GetActiveWindow(), typing.get());
}

TEST(OptionsDialog, OkReturnsTheBoxesAndCancelKeepsTheValues) {
    struct Case {
        const char* name;
        Values given;
        std::vector<int> clicks;
        int button;
        Values expected;
    };
    // The second case clicks the indented boxes while the device is still on, then turns it off: 0
    // becomes 1, 1 becomes 0, and both values survive being disabled. The third must click the
    // device box first, as the sensor box starts disabled.
    const Case cases[] = {
        {"cancel after clicks",
         {TRUE, FALSE, TRUE},
         {IDC_USE_HID_TPT, IDC_USE_SENSOR_KBD, IDC_DEVICE_CONNECT},
         IDCANCEL,
         {TRUE, FALSE, TRUE}},
        {"ok after clicks",
         {TRUE, FALSE, TRUE},
         {IDC_USE_HID_TPT, IDC_USE_SENSOR_KBD, IDC_DEVICE_CONNECT},
         IDOK,
         {FALSE, TRUE, FALSE}},
        {"ok turns the device on",
         {FALSE, FALSE, FALSE},
         {IDC_DEVICE_CONNECT, IDC_USE_SENSOR_KBD},
         IDOK,
         {TRUE, FALSE, TRUE}},
        {"ok unchanged", {TRUE, TRUE, FALSE}, {}, IDOK, {TRUE, TRUE, FALSE}},
    };
    lxw::CLxApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so no value or script carries over from the one before.
        ScriptedOptions dialog;
        dialog.m_deviceConnect = c.given.deviceConnect;
        dialog.m_useHidTpt = c.given.useHidTpt;
        dialog.m_useSensorKbd = c.given.useSensorKbd;
        dialog.script = [&](HWND dlg) {
            // The boxes show the given values; the indented two only usable with the device on.
            EXPECT_EQ(Checked(dlg, IDC_DEVICE_CONNECT), c.given.deviceConnect != FALSE);
            EXPECT_EQ(Checked(dlg, IDC_USE_HID_TPT), c.given.useHidTpt != FALSE);
            EXPECT_EQ(Checked(dlg, IDC_USE_SENSOR_KBD), c.given.useSensorKbd != FALSE);
            for (int id : {IDC_USE_HID_TPT, IDC_USE_SENSOR_KBD})
                EXPECT_EQ(Enabled(dlg, id), c.given.deviceConnect != FALSE) << id;
            for (int id : c.clicks) {
                Click(dlg, id);
                // Read again after each click: a click on an indented box leaves the device state
                // alone, while one on the device box must switch both others at once.
                const bool connect = Checked(dlg, IDC_DEVICE_CONNECT);
                for (int dependent : {IDC_USE_HID_TPT, IDC_USE_SENSOR_KBD})
                    EXPECT_EQ(Enabled(dlg, dependent), connect) << "after " << id;
            }
            // Comes last, as it ends the modal loop; the members are compared only after DoModal
            // has returned.
            Click(dlg, c.button);
        };
        EXPECT_EQ(dialog.DoModal(), c.button);
        EXPECT_EQ((Values{dialog.m_deviceConnect, dialog.m_useHidTpt, dialog.m_useSensorKbd}), c.expected);
    }
}
