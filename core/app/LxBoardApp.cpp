// Start-up of the board core library. DllMain only records the module: reading the settings
// file, the registry and the shell's folders waits for the first call that needs them, outside
// the loader lock.
#include "LxBoard/LxBoardApp.h"

#include <windows.h>
#include <shlobj.h>

#include <mutex>

#include "LxBoard/LangManager.h"
#include "LxBoard/LxProfile.h"

namespace {

// Holds the library's module handle and its one-time start. LxBoardStartup runs InitInstance once,
// which finds the library's folder, reads the language index from the settings file and hands both
// to the language manager; LxBoardLanguage goes through it, so its callers need not start
// anything. Most functions are noexcept and turn a C++ exception into an empty string, -1 or
// FALSE.
HINSTANCE g_module = nullptr;
std::once_flag g_startOnce;
BOOL g_startResult = FALSE;
// Kept apart from the once flag so that LxBoardIsStarted can ask without causing the start. It
// says that the attempt is over, even if its result was FALSE.
volatile LONG g_started = 0;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

HINSTANCE LxBoardModule() noexcept {
    if (g_module == nullptr) {
        HMODULE self = nullptr;
        // Used when DllMain has not recorded a handle: the module is found from the address of
        // this function. The reference count stays unchanged, so the lookup does not keep the
        // library loaded.
        GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&LxBoardModule), &self);
        g_module = self;
    }
    return g_module;
}

std::wstring LxBoardFolder() noexcept try {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(LxBoardModule(), path, MAX_PATH);
    // A result of MAX_PATH means that the path was cut off; an empty folder is returned in
    // preference to a wrong one.
    std::wstring folder(path, n < MAX_PATH ? n : 0);
    std::size_t slash = folder.find_last_of(L'\\');
    folder.erase(slash == std::wstring::npos ? 0 : slash);
    return folder;
} catch (...) {
    return std::wstring();
}

// Creates missing parents first by calling itself: for "C:\a\b" with only "C:\" present, it makes
// "C:\a" and then "C:\a\b". Nothing is returned; a caller can only look at the thread's last
// error.
void CreateDirectoryTree(const wchar_t* path) noexcept {
    SetLastError(0);
    if (path == nullptr || *path == 0) return;
    std::wstring p;
    try {
        p = path;
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    if (!p.empty() && p.back() == L'\\') p.pop_back();
    if (p.empty()) return;
    if (GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    const DWORD error = GetLastError();
    // Only a missing path is worth creating. With another error, such as denied access, the
    // function stops and leaves that error in place.
    if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND) return;
    const std::size_t slash = p.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 0) {
        CreateDirectoryTree(p.substr(0, slash).c_str());
    }
    // Clears what the check and the parent calls left behind, so that an error seen afterwards
    // comes from this last step.
    SetLastError(0);
    CreateDirectoryW(p.c_str(), nullptr);
}

std::wstring FindSettingsFile(const wchar_t* fallbackFolder) noexcept try {
    wchar_t documents[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                   documents))) {
        std::wstring path = std::wstring(documents) + L"\\Scribora" + L"\\ScriboraCfg.ini";
        // The user's own file wins if it exists. The fallback path is returned unchecked, so a
        // caller must expect that the file may be missing.
        if (Exists(path)) return path;
    }
    return std::wstring(fallbackFolder ? fallbackFolder : L"") + L"\\ScriboraCfg.ini";
} catch (...) {
    return std::wstring();
}

int ReadSettingsLanguageIndex(const wchar_t* settingsPath) noexcept {
    if (settingsPath == nullptr) return -1;
    try {
        CProfileDocument doc;
        if (!doc.LoadFile(settingsPath, lxboard::profile::kCodePageProfile)) return -1;
        return ReadLanguageIndex(doc);
    } catch (...) {
        return -1;
    }
}

BOOL SetupLanguageManager(CLangManager* manager, const wchar_t* moduleFolder,
                          const wchar_t* settingsPath) noexcept {
    if (manager == nullptr || moduleFolder == nullptr) return FALSE;
    try {
        const std::wstring settings = settingsPath ? settingsPath : FindSettingsFile(moduleFolder);
        const int index = ReadSettingsLanguageIndex(settings.c_str());
        if (!manager->SetFolder((std::wstring(moduleFolder) + L"\\Language").c_str())) return FALSE;
        // The folder is set before a language is chosen. A negative index, meaning no readable
        // setting, leaves the manager's language as it is and still counts as success.
        if (index >= 0) manager->SetLanguage(index);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL CLxBoardApp::InitInstance() noexcept {
    try {
        const std::wstring folder = LxBoardFolder();
        SetupLanguageManager(CLangManager::GetInstance(), folder.c_str());
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

void CLxBoardApp::ExitInstance() noexcept {
    // Memory only: this runs under the loader lock when the library is unloaded.
    CLangManager::DeleteInstance();
}

BOOL LxBoardStartup() noexcept {
    try {
        // Later callers wait for a running start and then get the stored result. A FALSE is stored
        // as well, so a failed start is not tried again.
        std::call_once(g_startOnce, [] {
            g_startResult = CLxBoardApp::InitInstance();
            InterlockedExchange(&g_started, 1);
        });
    } catch (...) {
        return FALSE;
    }
    return g_startResult;
}

// Exchanging 0 for 0 changes nothing and serves as an atomic read.
BOOL LxBoardIsStarted() noexcept { return InterlockedCompareExchange(&g_started, 0, 0) != 0; }

CLangManager* LxBoardLanguage() noexcept {
    // The result is ignored: the manager is returned even if its set-up failed.
    LxBoardStartup();
    return CLangManager::GetInstance();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded by FreeLibrary; at process end the system reclaims everything anyway.
        CLxBoardApp::ExitInstance();
    }
    return TRUE;
}
