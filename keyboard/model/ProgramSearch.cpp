/*
 * Builds an ordered list of folders without repeats and looks for a file in them. The order of the
 * list decides which program is found, and every entry must be a complete path, so that the
 * current folder has no influence on the result.
 */
#include "ProgramSearch.h"

#include <algorithm>
#include <cwctype>

#include "WindowRules.h"

namespace tastiq {
namespace {

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

// Makes a key for comparing only: "C:/Tools/" and "c:\tools" both become "c:\tools". The length
// limit of 3 keeps the slash of a drive root such as "c:\".
std::wstring Folded(std::wstring_view path) {
    std::wstring out;
    for (wchar_t c : path) out.push_back(c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c)));
    while (out.size() > 3 && out.back() == L'\\') out.pop_back();
    return out;
}

}  // namespace

bool IsAbsoluteWindowsPath(std::wstring_view path) {
    // The slash is required because "C:tools" is relative to the current folder of drive C.
    if (path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
        path[1] == L':' && IsSlash(path[2])) {
        return true;
    }
    return path.size() >= 3 && IsSlash(path[0]) && IsSlash(path[1]) && !IsSlash(path[2]);
}

std::vector<std::wstring> ProgramSearchFolders(std::wstring_view programFolder,
                                               std::wstring_view systemFolder,
                                               std::wstring_view windowsFolder, std::wstring_view pathValue) {
    std::vector<std::wstring> folders;
    std::vector<std::wstring> seen;
    auto add = [&](std::wstring_view folder) {
        while (!folder.empty() && (folder.front() == L' ' || folder.front() == L'"')) folder.remove_prefix(1);
        while (!folder.empty() && (folder.back() == L' ' || folder.back() == L'"')) folder.remove_suffix(1);
        // Also drops entries that are empty after trimming.
        if (!IsAbsoluteWindowsPath(folder)) return;
        std::wstring key = Folded(folder);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
        seen.push_back(std::move(key));
        // The folder keeps its own spelling; the folded form serves only to find repeats.
        folders.emplace_back(folder);
    };
    add(programFolder);
    add(systemFolder);
    add(windowsFolder);
    while (!pathValue.empty()) {
        const std::size_t end = pathValue.find(L';');
        // For the last entry end is npos, and substr then takes all that is left.
        add(pathValue.substr(0, end));
        if (end == std::wstring_view::npos) break;
        pathValue.remove_prefix(end + 1);
    }
    return folders;
}

std::wstring FindProgram(const std::vector<std::wstring>& folders, std::wstring_view fileName,
                         const std::function<bool(const std::wstring&)>& fileExists) {
    for (const std::wstring& folder : folders) {
        std::wstring path = JoinPath(folder, fileName);
        if (fileExists(path)) return path;
    }
    return {};
}

}  // namespace tastiq
