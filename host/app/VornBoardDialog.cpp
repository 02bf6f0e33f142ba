/*
 * Runs the host's modal dialogs and the about box built on them. DoModal puts the dialog on a
 * shared stack, asks the registered query for the host's windows, chooses an owner, and disables
 * the main window and the screen layer around the base class's loop. The stack and the query are
 * shared by all dialogs and have no locking, so the code relies on being used from one thread. The
 * query should be set before the first dialog opens; without it no host window is disabled and no
 * owner is set.
 */
#include "VornBoardDialog.h"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>

#include "HostVersion.h"
#include "resource.h"

namespace {
std::vector<CVornBoardDialog*>& Stack() {
    static std::vector<CVornBoardDialog*> stack;
    return stack;
}
CVornBoardDialog::HostWindowsQuery g_hostWindows = nullptr;
}  // namespace

CVornBoardDialog::CVornBoardDialog(UINT templateId, HINSTANCE resourceModule) noexcept
    : CLxDialog(templateId, nullptr, resourceModule) {}

const std::vector<CVornBoardDialog*>& CVornBoardDialog::OpenDialogs() noexcept { return Stack(); }

void CVornBoardDialog::SetHostWindowsQuery(HostWindowsQuery query) noexcept { g_hostWindows = query; }

// Does nothing when no dialog is open or the last one has no window yet, since DoModal stacks a
// dialog before its window exists.
void CVornBoardDialog::ActivateLastModal() {
    if (Stack().empty()) return;
    if (HWND h = Stack().back()->GetSafeHwnd()) ::SetActiveWindow(h);
}

INT_PTR CVornBoardDialog::DoModal() {
    // A missing template ends the call before the stack or any window is touched, so there is
    // nothing to undo.
    if (!::FindResourceW(m_resourceModule, MAKEINTRESOURCEW(m_templateId),
                         MAKEINTRESOURCEW(5) /* RT_DIALOG */)) {
        return -1;
    }
    Stack().push_back(this);
    HostWindows host = g_hostWindows ? g_hostWindows() : HostWindows{};
    // The owner: the tool layer when it exists, else the main window (the class library's
    // default); the base disables it for the loop when it is enabled and not the desktop.
    m_parent = host.preferredOwner ? host.preferredOwner : host.main;
    // The desktop must not become the owner, as a modal loop disables its owner.
    if (m_parent == ::GetDesktopWindow()) m_parent = nullptr;
    if (host.main) ::EnableWindow(host.main, FALSE);
    if (host.screenLayer) ::EnableWindow(host.screenLayer, FALSE);
    INT_PTR result = CLxDialog::DoModal();
    if (host.main) ::EnableWindow(host.main, TRUE);
    if (host.screenLayer) ::EnableWindow(host.screenLayer, TRUE);
    auto& stack = Stack();
    // The search runs from the back, where this dialog normally is. A reverse iterator's base()
    // points one element further on, hence the std::next: for a stack of A and B with B found,
    // it.base() is the end and std::next(it).base() is B.
    if (auto it = std::find(stack.rbegin(), stack.rend(), this); it != stack.rend())
        stack.erase(std::next(it).base());
    return result;
}

// ---- about box ----

CAboutDlg::CAboutDlg() : CVornBoardDialog(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog() {
    CVornBoardDialog::OnInitDialog();
    wchar_t text[128];
    std::swprintf(text, 128, L"Scribora Version %ls", kHostVersionText);
    ::SetDlgItemTextW(m_hWnd, IDC_ABOUT_VERSION, text);
    // The style and text are set only if the template has the control and it could be subclassed.
    if (m_web.SubclassDlgItem(IDC_ABOUT_WEB, this)) {
        m_web.SetExtendedStyle(0xB00000);
        m_web.SetWindowText(kProductWebAddress);
    }
    if (m_mail.SubclassDlgItem(IDC_ABOUT_MAIL, this)) {
        m_mail.SetExtendedStyle(0xB00000);
        m_mail.SetWindowText(kSupportMailAddress);
    }
    return TRUE;
}

bool CAboutDlg::OnCmdMsg(UINT id, UINT code, HWND control) {
    // Only clicks are handled here; other notifications and other buttons, such as the one that
    // closes the box, go to the base class.
    if (code != BN_CLICKED) return CVornBoardDialog::OnCmdMsg(id, code, control);
    if (id == IDC_ABOUT_WEB) {
        ::ShellExecuteW(nullptr, nullptr, kProductWebAddress, nullptr, nullptr, SW_SHOW);
        return true;
    }
    if (id == IDC_ABOUT_MAIL) {
        std::wstring url = std::wstring(L"mailto://") + kSupportMailAddress;
        ::ShellExecuteW(nullptr, nullptr, url.c_str(), nullptr, nullptr, SW_SHOW);
        return true;
    }
    return CVornBoardDialog::OnCmdMsg(id, code, control);
}
