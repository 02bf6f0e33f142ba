#pragma once
// The host's own tray icon (shown when no skin shows one) and the tray menu.

#include <windows.h>

#include <string>

namespace ScriboraHost {

class CTrayIcon {
public:
    CTrayIcon() = default;
    ~CTrayIcon() { Remove(); }
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Replaces the icon of the owner window (id 0) by this one; true when the shell took it. The
    // icon stays with its owner; the shell copies it.
    bool Show(HWND owner, HICON icon, const std::wstring& tip, UINT callbackMessage);
    // Removes the icon shown last, if any.
    void Remove();
    bool IsShown() const noexcept { return m_shown; }

private:
    HWND m_owner = nullptr;
    bool m_shown = false;
};

// What a tray-icon mouse message asks of the host.
enum class TrayRequest { kNone, kToggleBoard, kActivateModal, kShowMenu };
// Left button up: show the board (when enabled and hidden) or bring the open modal dialog up;
// double click and right button up: the tray menu. Answers the message's result too.
TrayRequest TrayRequestFor(UINT mouseMessage, bool enabled, bool boardShown, LRESULT* result);

// Opens the first pop-up of the menu resource at the cursor, owned by the window, and waits for
// it to close (its command is posted to the owner).
void ShowTrayMenu(HWND owner, HINSTANCE resources, UINT menuId);

}  // namespace ScriboraHost
