#pragma once
// Dialogs from resource templates: modal with our own loop (idle processing and message filters
// keep running, the owner is disabled) or modeless, with data exchange between controls and
// members.

#include <windows.h>

#include <string>

#include "lxw/wnd.h"

namespace lxw {

class LXWND_API CLxDataExchange {
public:
    CLxDataExchange(HWND dialog, bool save) noexcept : m_dialog(dialog), m_save(save) {}
    bool Saving() const noexcept { return m_save; }
    HWND GetDialog() const noexcept { return m_dialog; }
    bool Failed() const noexcept { return m_failed; }
    int FailedControl() const noexcept { return m_failedId; }

    void Text(int id, std::wstring& value);
    // Integer edit field; on save a non-number or a value outside [lo, hi] fails the exchange.
    void Int(int id, int& value, int lo = INT_MIN, int hi = INT_MAX);
    void Check(int id, int& state);
    void Radio(int firstId, int lastId, int& index);
    void ComboIndex(int id, int& index);

private:
    void Fail(int id) noexcept;
    HWND m_dialog;
    bool m_save;
    bool m_failed = false;
    int m_failedId = 0;
};

class LXWND_API CLxDialog : public CLxWnd {
public:
    CLxDialog(UINT templateId, HWND parent = nullptr, HINSTANCE resourceModule = nullptr) noexcept;
    ~CLxDialog() override;

    // Modal: returns the code given to EndDialog, or -1 when the dialog could not be created.
    virtual INT_PTR DoModal();
    // Modeless.
    bool Create(HWND parent = nullptr);
    void EndDialog(INT_PTR result);
    bool IsModal() const noexcept { return m_modal; }

    // Moves data between controls and members; false when a saved value is not valid (the
    // failed field then has the focus, its text selected, and the user hears a beep).
    bool UpdateData(bool save = true);

protected:
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CLxDataExchange& dx);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    UINT m_templateId;
    HWND m_parent;
    HINSTANCE m_resourceModule;

private:
    static INT_PTR CALLBACK StaticDlgProc(HWND, UINT, WPARAM, LPARAM);
    bool m_modal = false;
    bool m_defaulted = false;
    bool m_endRequested = false;
    INT_PTR m_result = -1;
};

}  // namespace lxw
