#pragma once
// Texts the host hands to the shell: its tray icon's tip and the values of the ".brd" association.

#include <string>
#include <string_view>

namespace ScriboraHost {

// The tip of the host's own tray icon: the application name, and " [description]" when there is
// one, cut to what the tray record holds (127 characters).
std::wstring TrayTip(std::wstring_view appName, std::wstring_view description);

// Values of the ".brd" association.
std::wstring AssociationIconValue(std::wstring_view iconPath, int iconIndex);
std::wstring AssociationOpenCommand(std::wstring_view programPath);

}  // namespace ScriboraHost
