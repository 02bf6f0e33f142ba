#pragma once
// Folders and files of the host: the program's folder, the data folder in the user's Documents,
// the installed files copied there, and small file and registry helpers.

#include <windows.h>

#include <optional>
#include <string>

class CLxProfile;

namespace ScriboraHost {

std::wstring ProgramPath();
std::wstring ProgramFolder();
// "<Documents>\Scribora", created with its missing parents.
std::wstring DataFolder();
// Copies the settings file, the default profile and the NewPage folder from the program's folder
// into the data folder when they are missing there; failures are quiet.
void InstallDataFiles(const std::wstring& programFolder, const std::wstring& dataFolder);

bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
// A full path on a local drive ("C:\..."), the only place a module named by a profile is
// loaded from: never a share ("\\server\share\..."), a device path or a network drive.
bool IsLocalFullPath(const std::wstring& path);
// The short form of a path, or the path itself when there is none.
std::wstring ShortPath(const std::wstring& path);
std::wstring LoadResourceString(UINT id);

bool LoadProfileFile(const std::wstring& path, CLxProfile& profile);
std::optional<std::wstring> ProfileValue(CLxProfile& profile, const wchar_t* section, const wchar_t* key);

}  // namespace ScriboraHost
