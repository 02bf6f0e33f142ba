/*
 * Puts an icon with id 0 in the notification area, maps its mouse messages to requests and opens
 * the tray menu. Show stores the owner window, which Remove needs to name the icon to delete.
 * TrayRequestFor touches no window and only chooses a request.
 */
#include "TrayIcon.h"

#include <shellapi.h>

#include <cwchar>
#include <iterator>

#include "lxw/handles.h"

namespace ScriboraHost {

bool CTrayIcon::Show(HWND owner, HICON icon, const std::wstring& tip, UINT callbackMessage) {
    m_owner = owner;
    // m_owner is already the new owner, so this clears its icon 0 before NIM_ADD, which fails for
    // an id already present.
    Remove();
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = owner;
    nid.uID = 0;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = callbackMessage;
    nid.hIcon = icon;
    // nid is zeroed and the last element is left out of the copy, so a long tip is cut but still
    // terminated.
    std::wcsncpy(nid.szTip, tip.c_str(), std::size(nid.szTip) - 1);
    m_shown = ::Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
    return m_shown;
}

void CTrayIcon::Remove() {
    if (!m_owner) return;
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = m_owner;
    nid.uID = 0;
    ::Shell_NotifyIconW(NIM_DELETE, &nid);
    m_shown = false;
}

TrayRequest TrayRequestFor(UINT mouseMessage, bool enabled, bool boardShown, LRESULT* result) {
    *result = 1;
    switch (mouseMessage) {
        case WM_LBUTTONUP:
            if (enabled) return boardShown ? TrayRequest::kNone : TrayRequest::kToggleBoard;
            *result = 0;
            return TrayRequest::kActivateModal;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONUP: return TrayRequest::kShowMenu;
        default: return TrayRequest::kNone;
    }
}

void ShowTrayMenu(HWND owner, HINSTANCE resources, UINT menuId) {
    ::SetForegroundWindow(owner);
    // TrackPopupMenu returns after the menu closes, so this handle outlives its use.
    lxw::unique_hmenu menus(::LoadMenuW(resources, MAKEINTRESOURCEW(menuId)));
    if (!menus) return;
    POINT pt{};
    ::GetCursorPos(&pt);
    ::TrackPopupMenu(::GetSubMenu(menus.get(), 0), TPM_RIGHTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, owner,
                     nullptr);
}

}  // namespace ScriboraHost
