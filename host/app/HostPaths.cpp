/*
 * Locates the program and data folders, fills the data folder on first use and wraps small file,
 * resource and profile queries. Failures come back as an empty string, false, nullopt or the
 * unchanged input, so callers test the result instead of catching errors. ProgramFolder builds on
 * ProgramPath, and InstallDataFiles relies on the existence checks to leave files that are already
 * there untouched.
 */
#include "HostPaths.h"

#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "LxBoard/LxBoardApp.h"
#include "LxBoard/LxProfile.h"

namespace ScriboraHost {

std::wstring ProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::wstring();
        // A cut-off path returns the full buffer size, so only a smaller n is complete. The buffer
        // grows from 260 to 520, 1040 and so on.
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring ProgramFolder() {
    std::wstring path = ProgramPath();
    size_t slash = path.rfind(L'\\');
    // "C:\Apps\Host.exe" gives "C:\Apps", without a trailing backslash.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring DataFolder() {
    wchar_t documents[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents))) {
        return std::wstring();
    }
    std::wstring folder = std::wstring(documents) + L"\\Scribora";
    CreateDirectoryTree(folder.c_str());
    return folder;
}

bool FileExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsLocalFullPath(const std::wstring& path) {
    const bool letter =
        path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    if (!letter || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/')) return false;
    // Only the drive root is asked about, so the file itself need not exist. A mapped network
    // letter reports DRIVE_REMOTE and is refused.
    const wchar_t root[] = {path[0], L':', L'\\', 0};
    const UINT type = ::GetDriveTypeW(root);
    return type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_CDROM || type == DRIVE_RAMDISK;
}

std::wstring ShortPath(const std::wstring& path) {
    DWORD n = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    DWORD got = ::GetShortPathNameW(path.c_str(), out.data(), n);
    // The first call counts the terminator and the second does not, so success means got is below
    // n.
    if (got == 0 || got >= n) return path;
    out.resize(got);
    return out;
}

std::wstring LoadResourceString(UINT id) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource itself. That text has
    // no terminator, so the length n must be used.
    int n = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<wchar_t*>(&text), 0);
    return n > 0 && text ? std::wstring(text, static_cast<size_t>(n)) : std::wstring();
}

void InstallDataFiles(const std::wstring& programFolder, const std::wstring& dataFolder) {
    if (programFolder.empty() || dataFolder.empty()) return;
    for (const wchar_t* name : {L"\\ScriboraCfg.ini", L"\\ScriboraClassic.brd"}) {
        std::wstring target = dataFolder + name;
        if (!FileExists(target)) ::CopyFileW((programFolder + name).c_str(), target.c_str(), FALSE);
    }
    if (!FolderExists(dataFolder + L"\\NewPage")) {
        // Double-terminated lists, as the shell's file operation wants them.
        std::wstring from = programFolder + L"\\NewPage";
        from.push_back(L'\0');
        // The target is the parent folder; the shell creates NewPage inside it.
        std::wstring to = dataFolder;
        to.push_back(L'\0');
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_COPY;
        op.pFrom = from.c_str();
        op.pTo = to.c_str();
        op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
        ::SHFileOperationW(&op);
    }
}

bool LoadProfileFile(const std::wstring& path, CLxProfile& profile) {
    return FileExists(path) && profile.LoadFile(path.c_str());
}

std::optional<std::wstring> ProfileValue(CLxProfile& profile, const wchar_t* section, const wchar_t* key) {
    int length = 0;
    // The null buffer asks for the length only.
    if (!profile.GetData(section, key, nullptr, &length, nullptr) || length <= 0) return std::nullopt;
    std::wstring value(static_cast<size_t>(length), L'\0');
    if (!profile.GetData(section, key, value.data(), &length, nullptr)) return std::nullopt;
    // Cuts at the first null, so a length that counts the terminator leaves no null inside the
    // value.
    value.resize(std::wcslen(value.c_str()));
    return value;
}

}  // namespace ScriboraHost
