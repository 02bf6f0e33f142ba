/*
 * Moves values between controls and members and runs modal and modeless dialogs. Both kinds are
 * created with CreateDialogParamW, and StaticDlgProc binds the object to the window at
 * WM_INITDIALOG. DoModal then runs its own loop until EndDialog sets m_endRequested, and destroys
 * the window itself; a modeless dialog is served by the application's loop and destroyed by
 * EndDialog. DefWindowProc here only raises m_defaulted, which tells StaticDlgProc to leave the
 * message to the dialog manager.
 */
#include "lxw/dialog.h"

#include <cwchar>
#include <cwctype>

#include "lxw/app.h"

namespace lxw {

extern const wchar_t* const kObjectProp;

// ---- data exchange ----

void CLxDataExchange::Fail(int id) noexcept {
    // The first failure is kept, so UpdateData puts the focus on the first bad field.
    if (m_failed) return;
    m_failed = true;
    m_failedId = id;
}

void CLxDataExchange::Text(int id, std::wstring& value) {
    HWND ctl = ::GetDlgItem(m_dialog, id);
    if (!ctl) return Fail(id);
    if (m_save) {
        int n = ::GetWindowTextLengthW(ctl);
        std::wstring s(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
        int got = ::GetWindowTextW(ctl, s.data(), static_cast<int>(s.size()));
        s.resize(static_cast<size_t>(got > 0 ? got : 0));
        value = std::move(s);
    } else {
        ::SetWindowTextW(ctl, value.c_str());
    }
}

void CLxDataExchange::Int(int id, int& value, int lo, int hi) {
    if (!m_save) {
        std::wstring s = std::to_wstring(value);
        Text(id, s);
        return;
    }
    std::wstring s;
    Text(id, s);
    // Also true when an earlier field failed, so value then stays as it was.
    if (m_failed) return;
    const wchar_t* p = s.c_str();
    while (std::iswspace(*p)) ++p;
    wchar_t* end = nullptr;
    // wcstoll sets errno only on an error, so an old ERANGE would otherwise count against this
    // number.
    errno = 0;
    long long v = std::wcstoll(p, &end, 10);
    while (end && std::iswspace(*end)) ++end;
    // Refuses empty text, trailing characters as in "12a" and numbers out of range. Reading as
    // long long lets 3000000000 be compared with hi instead of being cut to an int.
    if (end == p || !end || *end != L'\0' || errno == ERANGE || v < lo || v > hi) return Fail(id);
    value = static_cast<int>(v);
}

void CLxDataExchange::Check(int id, int& state) {
    HWND ctl = ::GetDlgItem(m_dialog, id);
    if (!ctl) return Fail(id);
    if (m_save) {
        state = static_cast<int>(::SendMessageW(ctl, BM_GETCHECK, 0, 0));
    } else {
        ::SendMessageW(ctl, BM_SETCHECK, static_cast<WPARAM>(state), 0);
    }
}

// The index is the distance from firstId: with firstId 100, a checked 102 gives 2. An index of -1
// stands for no button checked, in both directions.
void CLxDataExchange::Radio(int firstId, int lastId, int& index) {
    if (m_save) {
        index = -1;
        for (int id = firstId; id <= lastId; ++id) {
            if (::IsDlgButtonChecked(m_dialog, id) == BST_CHECKED) {
                index = id - firstId;
                break;
            }
        }
    } else {
        for (int id = firstId; id <= lastId; ++id) {
            ::CheckDlgButton(m_dialog, id, (id - firstId) == index ? BST_CHECKED : BST_UNCHECKED);
        }
    }
}

// No selection is -1 both ways: CB_GETCURSEL returns it as CB_ERR, and CB_SETCURSEL takes it to
// clear the selection.
void CLxDataExchange::ComboIndex(int id, int& index) {
    HWND ctl = ::GetDlgItem(m_dialog, id);
    if (!ctl) return Fail(id);
    if (m_save) {
        index = static_cast<int>(::SendMessageW(ctl, CB_GETCURSEL, 0, 0));
    } else {
        ::SendMessageW(ctl, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

// ---- dialog ----

CLxDialog::CLxDialog(UINT templateId, HWND parent, HINSTANCE resourceModule) noexcept
    : m_templateId(templateId),
      m_parent(parent),
      m_resourceModule(resourceModule ? resourceModule : ::GetModuleHandleW(nullptr)) {}

CLxDialog::~CLxDialog() {
    if (m_hWnd) {
        HWND hwnd = m_hWnd;
        if (CLxApp* app = CLxApp::Current()) app->RemoveModeless(hwnd);
        // Detached first, because DestroyWindow sends messages at once and the derived part of the
        // object is already gone.
        Detach();
        ::DestroyWindow(hwnd);
    }
}

bool CLxDialog::Create(HWND parent) {
    if (m_hWnd) return false;
    if (parent) m_parent = parent;
    m_modal = false;
    m_endRequested = false;
    HWND hwnd = ::CreateDialogParamW(m_resourceModule, MAKEINTRESOURCEW(m_templateId), m_parent,
                                     &CLxDialog::StaticDlgProc, reinterpret_cast<LPARAM>(this));
    if (!hwnd) return false;
    if (CLxApp* app = CLxApp::Current()) app->AddModeless(hwnd);
    return true;
}

INT_PTR CLxDialog::DoModal() {
    if (m_hWnd) return -1;
    HWND owner = m_parent;
    if (!owner) {
        if (CLxApp* app = CLxApp::Current(); app && app->GetMainWnd())
            owner = app->GetMainWnd()->GetSafeHwnd();
    }
    // Disabling works on the top-level window, since a disabled child would leave the rest of it
    // usable.
    if (owner) owner = ::GetAncestor(owner, GA_ROOT);
    // Remembered so that an owner already disabled, say by an outer modal dialog, stays disabled
    // afterwards.
    bool disabledOwner = owner && ::IsWindowEnabled(owner);

    // Set before creation, because OnInitDialog runs inside CreateDialogParamW and may already
    // call EndDialog; the dialog is then neither shown nor looped.
    m_modal = true;
    m_endRequested = false;
    m_result = -1;
    HWND hwnd = ::CreateDialogParamW(m_resourceModule, MAKEINTRESOURCEW(m_templateId), owner,
                                     &CLxDialog::StaticDlgProc, reinterpret_cast<LPARAM>(this));
    if (!hwnd) {
        m_modal = false;
        return -1;
    }
    if (disabledOwner) ::EnableWindow(owner, FALSE);
    // A dialog that takes no activation is shown without it: the focused program keeps the focus.
    const bool noActivate = (::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
    if (!m_endRequested) ::ShowWindow(hwnd, noActivate ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);

    CLxApp* app = CLxApp::Current();
    bool quit = false;
    int quitCode = 0;
    LONG idle = 0;
    while (!m_endRequested && m_hWnd) {
        MSG msg;
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (app && app->OnIdle(idle++)) continue;
            ::WaitMessage();
            continue;
        }
        idle = 0;
        // WM_QUIT is meant for the outer loop too: it is taken here and posted again once the
        // dialog is gone.
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        // Without an application object the dialog's own filter still handles its keyboard.
        bool filtered = app ? app->FilterMessage(&msg) : PreTranslateMessage(&msg);
        if (!filtered) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // Give activation back to the owner before the dialog goes, so it does not fall elsewhere;
    // a dialog without activation that was never active leaves activation where it is.
    if (disabledOwner) ::EnableWindow(owner, TRUE);
    bool wasActive = false;
    if (m_hWnd) {
        HWND dlg = m_hWnd;
        // Read before hiding, which can move the activation.
        wasActive = ::GetActiveWindow() == dlg;
        ::SetWindowPos(dlg, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        ::DestroyWindow(dlg);
    }
    if (owner && (wasActive || !noActivate) && ::GetActiveWindow() == nullptr) ::SetActiveWindow(owner);
    m_modal = false;
    if (quit) ::PostQuitMessage(quitCode);
    return m_result;
}

void CLxDialog::EndDialog(INT_PTR result) {
    m_result = result;
    m_endRequested = true;
    // A modal window is left alone here: DoModal must enable the owner before it destroys the
    // dialog.
    if (m_modal) {
        if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wake the modal loop
    } else if (m_hWnd) {
        if (CLxApp* app = CLxApp::Current()) app->RemoveModeless(m_hWnd);
        ::DestroyWindow(m_hWnd);
    }
}

bool CLxDialog::UpdateData(bool save) {
    if (!m_hWnd) return false;
    CLxDataExchange dx(m_hWnd, save);
    // Nothing is rolled back: fields saved before a failing one keep their new values in the
    // members.
    DoDataExchange(dx);
    if (dx.Failed()) {
        if (HWND ctl = ::GetDlgItem(m_hWnd, dx.FailedControl())) {
            ::SetFocus(ctl);
            ::SendMessageW(ctl, EM_SETSEL, 0, -1);
        }
        ::MessageBeep(MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

BOOL CLxDialog::OnInitDialog() {
    UpdateData(false);
    return TRUE;
}

void CLxDialog::OnOK() {
    if (UpdateData(true)) EndDialog(IDOK);
}

void CLxDialog::OnCancel() { EndDialog(IDCANCEL); }

void CLxDialog::DoDataExchange(CLxDataExchange&) {}

BOOL CLxDialog::PreTranslateMessage(MSG* msg) {
    if (!m_hWnd) return FALSE;
    // IsDialogMessageW also dispatches what it takes, so after TRUE the caller must not dispatch
    // the message again.
    if (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)) return ::IsDialogMessageW(m_hWnd, msg);
    return FALSE;
}

LRESULT CLxDialog::DefWindowProc(UINT, WPARAM, LPARAM) {
    m_defaulted = true;  // the dialog manager's own handling applies
    return 0;
}

LRESULT CLxDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return OnInitDialog();
        case WM_CLOSE: OnCancel(); return 0;
        case WM_COMMAND:
            // lParam is 0 when no control sent the command, as from a menu. From a control only a
            // click counts, so another notification from one numbered IDOK or IDCANCEL closes
            // nothing.
            if (lParam == 0 || HIWORD(wParam) == BN_CLICKED) {
                if (LOWORD(wParam) == IDOK &&
                    !OnCmdMsg(IDOK, HIWORD(wParam), reinterpret_cast<HWND>(lParam))) {
                    OnOK();
                    return 0;
                }
                if (LOWORD(wParam) == IDCANCEL &&
                    !OnCmdMsg(IDCANCEL, HIWORD(wParam), reinterpret_cast<HWND>(lParam))) {
                    OnCancel();
                    return 0;
                }
            }
            break;
        default: break;
    }
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

INT_PTR CALLBACK CLxDialog::StaticDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CLxDialog*>(static_cast<CLxWnd*>(::GetPropW(hwnd, kObjectProp)));
    if (!self && msg == WM_INITDIALOG) {
        self = reinterpret_cast<CLxDialog*>(lParam);
        if (self) {
            self->m_hWnd = hwnd;
            ::SetPropW(hwnd, kObjectProp, static_cast<CLxWnd*>(self));
        }
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is bound yet.
    if (!self) return FALSE;
    if (msg == WM_NCDESTROY) {
        self->Dispatch(msg, wParam, lParam);  // may delete a self-owning dialog: touch nothing after
        return FALSE;
    }
    // A handler may send this dialog another message, which runs this procedure again inside
    // Dispatch. Saving and restoring the flag keeps the inner message from changing the outer
    // one's answer.
    bool outer = self->m_defaulted;
    self->m_defaulted = false;
    LRESULT r = self->Dispatch(msg, wParam, lParam);
    bool defaulted = self->m_defaulted;
    self->m_defaulted = outer;
    if (defaulted) return FALSE;
    // For these messages Windows takes the procedure's own return value as the result; for others
    // the result goes into DWLP_MSGRESULT and TRUE says it was handled.
    switch (msg) {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON: return static_cast<INT_PTR>(r);
        default: ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, r); return TRUE;
    }
}

}  // namespace lxw
