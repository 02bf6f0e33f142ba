/*
 * Connects the configurator to Windows: its own path, the settings folder, the start-up value
 * under HKEY_LOCAL_MACHINE, the elevation of the process, and the closing and starting of the host
 * program. The free functions do the work and report failure as FALSE, nullopt or an empty string.
 * CWinStartupSystem passes them on to FinishApply, and CWinHostControl supplies the single steps
 * that RestartHost puts in order. Both the start-up value and the restarted program are built from
 * the configurator's own folder.
 */
#include "CfgSystem.h"

#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "ScriboraSettings.h"
#include "lxw/handles.h"

namespace lxcfg {

namespace {

// Windows 6.0 (Vista) and later have elevation; GetVersionExW without a manifest reports at most
// 6.2, which is all this test needs.
bool HasElevation() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // A failed query counts as a system with elevation, so IsProcessElevated goes on to ask the
    // token instead of answering TRUE unasked.
    if (!::GetVersionExW(&info)) return true;
#pragma GCC diagnostic pop
    return info.dwMajorVersion >= 6;
}

}  // namespace

std::optional<std::wstring> OwnProgramPath() {
    // A cut-off path makes GetModuleFileNameW return the full buffer size, so only a result below
    // the size proves the path is whole. The buffer doubles from 520 characters and the search
    // ends once a buffer of 33280 (520 * 64) was still too small.
    std::vector<wchar_t> path(520);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::nullopt;
        if (n < path.size()) return std::wstring(path.data(), n);
        if (path.size() >= 32768) return std::nullopt;
        path.resize(path.size() * 2);
    }
}

std::wstring OwnFolder() {
    std::optional<std::wstring> path = OwnProgramPath();
    return path ? FolderOf(*path) : std::wstring();
}

std::wstring SettingsFolder() {
    wchar_t documents[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE makes a missing Documents folder here. On failure the empty string travels
    // through SettingsFilePath to the callers, which test for it.
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                  documents))) {
        return std::wstring();
    }
    std::wstring folder = std::wstring(documents) + L"\\" + lxsettings::kFolderName;
    const int rc = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    (void)rc;  // an existing folder is fine; a missing one shows when the file is opened
    return folder;
}

std::wstring SettingsFilePath() {
    std::wstring folder = SettingsFolder();
    return folder.empty() ? folder : folder + L"\\" + lxsettings::kFileName;
}

BOOL IsAutoStartRegistered() {
    lxw::unique_hkey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return FALSE;
    // 1024 bytes as the entry's reader has always allowed; one more character keeps the text ended.
    wchar_t data[512 + 1] = {};
    // In bytes: the room offered on the way in, the length of the stored data on the way out. A
    // longer value makes the query fail, so it counts as not registered.
    DWORD size = 1024;
    DWORD type = 0;
    if (::RegQueryValueExW(key.get(), kRunValue, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
        ERROR_SUCCESS) {
        return FALSE;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return FALSE;
    // Registry text need not end with a null, so one is set behind the data. With size 10 it goes
    // to index 5; with 1024 to index 512, the extra element. With size 0 it goes to index 0, and
    // the entry counts as empty.
    data[size / sizeof(wchar_t) < 512 ? size / sizeof(wchar_t) : 512] = 0;
    return data[0] != 0 ? TRUE : FALSE;
}

BOOL IsProcessElevated() {
    if (!HasElevation()) return TRUE;
    lxw::unique_handle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return FALSE;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size))
        return FALSE;
    return elevation.TokenIsElevated ? TRUE : FALSE;
}

BOOL SetAutoStart(BOOL on) {
    if (!IsProcessElevated()) return FALSE;
    lxw::unique_hkey key;
    if (on) {
        // Creates the key if it is missing and otherwise opens it; the branch for switching off
        // only opens it, as without a key there is nothing to delete.
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                              nullptr) != ERROR_SUCCESS) {
            return FALSE;
        }
        std::optional<std::wstring> self = OwnProgramPath();
        if (!self) return FALSE;
        const std::wstring data = AutoStartData(FolderOf(*self));
        // RegSetValueExW takes bytes, and for REG_SZ the count includes the closing null, hence
        // the one added character.
        const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
        return ::RegSetValueExW(key.get(), kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                bytes) == ERROR_SUCCESS
                   ? TRUE
                   : FALSE;
    }
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
        return FALSE;
    // Deleting a value that does not exist is an error too and gives FALSE.
    return ::RegDeleteValueW(key.get(), kRunValue) == ERROR_SUCCESS ? TRUE : FALSE;
}

bool CWinStartupSystem::IsProcessElevated() { return lxcfg::IsProcessElevated() != FALSE; }

bool CWinStartupSystem::IsAutoStartRegistered() { return lxcfg::IsAutoStartRegistered() != FALSE; }

bool CWinStartupSystem::SetAutoStart(bool on) { return lxcfg::SetAutoStart(on ? TRUE : FALSE) != FALSE; }

std::optional<std::wstring> CWinStartupSystem::OwnPath() { return OwnProgramPath(); }

unsigned long CWinStartupSystem::StartElevated(const std::wstring& program, const std::wstring& parameters) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // No process handle is asked for, so there is none to close. The call reports only that the
    // program was started, not how its work ended.
    info.fMask = 0;
    info.hwnd = m_owner;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&info)) return 0;
    const DWORD error = ::GetLastError();
    // Zero means success to FinishApply, so a failure that left no error code is given a general
    // one.
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

void CWinStartupSystem::RestartHost() { RestartRunningHost(); }

namespace {

// The steps share state: FindHost sets the window that the other calls use, and OpenHostProcess
// sets the process. TerminateHost needs that process, while WaitHostExit can do without it.
class CWinHostControl : public IHostControl {
public:
    bool FindHost() override {
        m_window = ::FindWindowW(kHostWindowClass, nullptr);
        return m_window != nullptr;
    }
    bool OpenHostProcess() override {
        DWORD pid = 0;
        if (!::GetWindowThreadProcessId(m_window, &pid) || pid == 0) return false;
        // SYNCHRONIZE is for the wait in WaitHostExit, PROCESS_TERMINATE for TerminateHost.
        m_process.reset(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
        return static_cast<bool>(m_process);
    }
    void SendClose() override {
        // Bounded: a hung host must not hang the configurator; the wait and the termination
        // below deal with it.
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(m_window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, 5000, &result);
    }
    bool WaitHostExit(unsigned ms) override {
        if (m_process) return ::WaitForSingleObject(m_process.get(), ms) == WAIT_OBJECT_0;
        // Without the process: the host counts as closed when its window is gone.
        const DWORD start = ::GetTickCount();
        while (::IsWindow(m_window)) {
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
            // 0x10 gives 32.
            if (::GetTickCount() - start > ms) return false;
            ::Sleep(20);
        }
        return true;
    }
    bool TerminateHost(unsigned exitCode) override {
        if (::TerminateProcess(m_process.get(), exitCode)) return true;
        // Stored at once, because a later system call could overwrite the error before RestartHost
        // asks for it.
        m_error = ::GetLastError();
        return false;
    }
    unsigned long LastError() override { return m_error; }
    unsigned long Ticks() override { return ::GetTickCount(); }
    void Sleep(unsigned ms) override { ::Sleep(ms); }
    void StartHost() override {
        const std::wstring folder = OwnFolder();
        if (folder.empty()) return;
        // Our own program by its full path, quoted, from its own folder: never the search path.
        const std::wstring program = HostProgramPath(folder);
        // CreateProcessW may write into its command line, so it gets a buffer of its own that can
        // be changed.
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION info{};
        if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.c_str(), &startup, &info)) {
            lxw::unique_handle process(info.hProcess);
            lxw::unique_handle thread(info.hThread);
        }
    }
    void Debug(const std::wstring& text) override { ::OutputDebugStringW(text.c_str()); }

private:
    HWND m_window = nullptr;
    lxw::unique_handle m_process;
    unsigned long m_error = 0;
};

}  // namespace

void RestartRunningHost() {
    CWinHostControl control;
    RestartHost(control);
}

}  // namespace lxcfg
