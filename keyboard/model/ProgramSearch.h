#pragma once
// Where the keyboard looks for the program it hands over to: the folders the system searches for
// a program's bare name, in the system's order, but never the current folder (a file planted in
// whatever folder the keyboard was started from must not be run). Platform-neutral.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tastiq {

// True for a complete Windows folder path: "X:\..." (or "X:/...") or a UNC path "\\server\...".
bool IsAbsoluteWindowsPath(std::wstring_view path);

// The program's own folder, the system folder, the Windows folder, then each entry of the PATH
// value (separated by ';', surrounding quotes removed) that is a complete path; empty and
// relative entries (".", "bin", "\\tools" without a drive) are left out, as are repeats.
std::vector<std::wstring> ProgramSearchFolders(std::wstring_view programFolder,
                                               std::wstring_view systemFolder,
                                               std::wstring_view windowsFolder, std::wstring_view pathValue);

// The full path of the first folder's file named fileName that exists, or empty.
std::wstring FindProgram(const std::vector<std::wstring>& folders, std::wstring_view fileName,
                         const std::function<bool(const std::wstring&)>& fileExists);

}  // namespace tastiq
