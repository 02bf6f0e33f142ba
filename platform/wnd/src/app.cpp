/*
 * Runs the message loop: idle calls while the queue is empty, then messages until it is empty
 * again, each offered to the filters before it is dispatched. The object constructed last is the
 * current one, and dialogs reach it through Current for idle work, filtering and modeless
 * registration.
 */
#include "lxw/app.h"

#include "lxw/wnd.h"

namespace lxw {
namespace {
CLxApp* g_app = nullptr;
}

CLxApp::CLxApp(HINSTANCE instance) noexcept : m_instance(instance ? instance : ::GetModuleHandleW(nullptr)) {
    g_app = this;
}

CLxApp::~CLxApp() {
    // A later object may have taken the place, and then it stays current.
    if (g_app == this) g_app = nullptr;
}

CLxApp* CLxApp::Current() noexcept { return g_app; }

BOOL CLxApp::OnIdle(LONG count) {
    // Count 0: refresh the update-UI state of the main window's menu.
    if (count == 0 && m_mainWnd && m_mainWnd->GetSafeHwnd()) {
        if (HMENU menu = ::GetMenu(m_mainWnd->GetSafeHwnd())) m_mainWnd->UpdateMenuItems(menu);
    }
    return FALSE;
}

BOOL CLxApp::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CLxApp::FilterMessage(MSG* msg) {
    if (PreTranslateMessage(msg)) return TRUE;
    // The window chain, from the target up through its parents.
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        if (CLxWnd* w = CLxWnd::FromHandle(h); w && w->PreTranslateMessage(msg)) return TRUE;
    }
    for (HWND dlg : m_modeless) {
        if (dlg && ::IsWindow(dlg) && ::IsDialogMessageW(dlg, msg)) return TRUE;
    }
    return FALSE;
}

BOOL CLxApp::PumpMessage() {
    MSG msg;
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // -1 reports a failure: it ends the loop too, but msg then carries no exit code.
    if (got == 0 || got == -1) {
        if (got == 0) m_exitCode = static_cast<int>(msg.wParam);
        return FALSE;
    }
    if (!FilterMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return TRUE;
}

int CLxApp::Run() {
    for (;;) {
        LONG idle = 0;
        MSG peek;
        while (!::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idle++)) break;
        }
        // Also entered when OnIdle wants no more calls; GetMessageW then waits for the next
        // message.
        do {
            if (!PumpMessage()) return m_exitCode;
        } while (::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

int CLxApp::WinMain() {
    if (InitInstance()) Run();
    return ExitInstance();
}

void CLxApp::AddModeless(HWND dialog) {
    for (HWND& slot : m_modeless) {
        if (slot == dialog) return;
    }
    for (HWND& slot : m_modeless) {
        // A slot whose window is gone counts as free.
        if (!slot || !::IsWindow(slot)) {
            slot = dialog;
            return;
        }
    }
}

void CLxApp::RemoveModeless(HWND dialog) {
    for (HWND& slot : m_modeless) {
        if (slot == dialog) slot = nullptr;
    }
}

}  // namespace lxw
