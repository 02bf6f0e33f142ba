#pragma once
// The ".brd" file association in HKEY_CLASSES_ROOT.

#include <windows.h>

namespace ScriboraHost {

// The class key with its icon and open command, and the extension naming the class (rewritten
// only when it names another class or none).
BOOL RegisterFileAssociation(const wchar_t* extension, const wchar_t* className, const wchar_t* program,
                             const wchar_t* iconPath, int iconIndex);
// Writes a text value under HKEY_CLASSES_ROOT: the key's default value when valueName is null.
BOOL SetClassesRootValue(const wchar_t* subKey, const wchar_t* text, const wchar_t* valueName);

}  // namespace ScriboraHost
