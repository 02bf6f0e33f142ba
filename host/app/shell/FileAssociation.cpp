/*
 * Ties a file extension to a program in HKEY_CLASSES_ROOT. RegisterFileAssociation writes the
 * class key, its icon and its open command through SetClassesRootValue and stops at the first
 * failed write. The extension comes last, so a failure before that leaves it naming whatever it
 * named earlier.
 */
#include "FileAssociation.h"

#include <cwchar>
#include <string>

#include "HostCommandLine.h"
#include "ShellValues.h"
#include "lxw/handles.h"

namespace ScriboraHost {

BOOL SetClassesRootValue(const wchar_t* subKey, const wchar_t* text, const wchar_t* valueName) {
    // The size is in bytes and counts the terminator: "abc" gives (3 + 1) * 2 = 8.
    const DWORD bytes = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
    if (!valueName) {
        return ::RegSetValueW(HKEY_CLASSES_ROOT, subKey, REG_SZ, text, bytes) == ERROR_SUCCESS;
    }
    lxw::unique_hkey key;
    if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS) {
        return FALSE;
    }
    return ::RegSetValueExW(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) ==
           ERROR_SUCCESS;
}

BOOL RegisterFileAssociation(const wchar_t* extension, const wchar_t* className, const wchar_t* program,
                             const wchar_t* iconPath, int iconIndex) {
    if (!SetClassesRootValue(className, className, nullptr)) return FALSE;
    std::wstring key = std::wstring(className) + L"\\defaulticon";
    if (!SetClassesRootValue(key.c_str(), AssociationIconValue(iconPath, iconIndex).c_str(), nullptr)) {
        return FALSE;
    }
    key = std::wstring(className) + L"\\shell\\open\\command";
    // The program path is quoted, so a path with blanks cannot be read as another program.
    if (!SetClassesRootValue(key.c_str(), AssociationOpenCommand(program).c_str(), nullptr)) return FALSE;
    wchar_t current[MAX_PATH + 1] = {};
    // RegQueryValueW takes the size in bytes, here 261 * 2 = 522, and overwrites it with the
    // length read.
    LONG size = sizeof(current);
    const bool read = ::RegQueryValueW(HKEY_CLASSES_ROOT, extension, current, &size) == ERROR_SUCCESS;
    // A failed read counts as no class, and a name that differs only in case is left as it stands.
    if (!read || current[0] == L'\0' || !EqualsIgnoreCase(current, className)) {
        if (!SetClassesRootValue(extension, className, nullptr)) return FALSE;
    }
    return TRUE;
}

}  // namespace ScriboraHost
