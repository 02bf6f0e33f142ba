#include "ShellValues.h"

namespace ScriboraHost {

std::wstring TrayTip(std::wstring_view appName, std::wstring_view description) {
    std::wstring tip(appName);
    if (!description.empty()) {
        tip += L" [";
        tip += description;
        tip += L"]";
    }
    if (tip.size() > 127) tip.resize(127);
    return tip;
}

std::wstring AssociationIconValue(std::wstring_view iconPath, int iconIndex) {
    return std::wstring(iconPath) + L", " + std::to_wstring(iconIndex);
}

std::wstring AssociationOpenCommand(std::wstring_view programPath) {
    // The program path is quoted: a path with blanks must not split into a different program.
    return L"\"" + std::wstring(programPath) + L"\" \"%1\"";
}

}  // namespace ScriboraHost
