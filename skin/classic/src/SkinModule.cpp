/*
 * Holds the state that the skin's code shares while the module is loaded, together with the
 * settings and version readers that feed it. LoadSettingsOnce needs SetModuleInstance to have run
 * first, because the skin folder, and from it the fallback settings file and the Language folder,
 * comes from the stored handle. ReleaseSettings clears the read flag, so a later load starts over.
 * The version text takes a path of its own: the skin file beside the running program is read and
 * its trailing zero groups are cut.
 */
#include "SkinModule_p.h"

#include <LxBoard/LangManager.h>
#include <LxBoard/LxProfile.h>
#include <shlobj.h>

#include <ScriboraSettings.h>
#include <ScriboraSettingsDocument.h>

#include <vector>

namespace lxclassic {

POINT g_ptToolBarPos{0, 0};
int g_nToolBarMonitor = -1;
BOOL g_bToolBarPlaced = FALSE;
UINT g_uTaskbarCreated = 0;

namespace {

HINSTANCE g_hInstance = nullptr;
bool g_settingsRead = false;
ClassicSettings g_settings;
BOOL g_bGripRight = TRUE;
BOOL g_bTrayMode = FALSE;

// A directory of that name does not count, nor does a path whose attributes cannot be read.
bool FileExists(const std::wstring& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring CutAtLastBackslash(const std::wstring& path) {
    const std::size_t k = path.rfind(L'\\');
    return k == std::wstring::npos ? std::wstring() : path.substr(0, k);
}

// GetModuleFileNameW cuts a long path and then returns the buffer size, so only a smaller count
// proves a whole path. The buffer doubles from 260 up to 33280; a path that does not fit there
// gives an empty text.
std::wstring ModulePath(HMODULE module) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::wstring();
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        if (buffer.size() >= 32768) return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

ClassicSettings ReadClassicSettings(const std::wstring& path) {
    ClassicSettings out;
    CLxProfile profile;
    if (path.empty() || !profile.LoadFile(path.c_str())) return out;
    const lxsettings::SkinSettings read = lxsettings::ReadSkinSettings(lxsettings::ProfileLookup(profile));
    out.language = read.language;
    out.gripRight = read.toolBarAtLeftEdge ? TRUE : FALSE;
    out.clickSound = read.clickSound ? TRUE : FALSE;
    return out;
}

std::wstring SettingsFilePath(const std::wstring& skinFolder) {
    wchar_t documents[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents))) {
        std::wstring path =
            std::wstring(documents) + L"\\" + lxsettings::kFolderName + L"\\" + lxsettings::kFileName;
        if (FileExists(path)) return path;
    }
    // This copy is not checked for existence; if it is missing too, ReadClassicSettings returns
    // the defaults.
    return skinFolder + L"\\" + lxsettings::kFileName;
}

std::wstring ModuleFolder(HMODULE module) { return CutAtLastBackslash(ModulePath(module)); }

std::wstring HostFolder() { return ModuleFolder(nullptr); }

std::wstring CutVersion(const std::wstring& text) {
    if (text.empty()) return text;
    long long i = static_cast<long long>(text.size()) - 1;
    long long cut = -1;
    while (i > 2 && text[static_cast<std::size_t>(i - 1)] == L'.' &&
           text[static_cast<std::size_t>(i)] == L'0') {
        cut = i - 1;
        i -= 2;
    }
    return cut < 0 ? text : text.substr(0, static_cast<std::size_t>(cut));
}

std::wstring FileVersionText(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return std::wstring();
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return std::wstring();
    struct Translation {
        WORD language;
        WORD codePage;
    };
    // The queries return pointers into data, so the text is copied out before the buffer goes.
    Translation* translation = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                          &length) ||
        !translation || length < sizeof(Translation))
        return std::wstring();
    wchar_t query[64];
    ::swprintf_s(query, L"\\StringFileInfo\\%04x%04x\\FileVersion", translation->language,
                 translation->codePage);
    wchar_t* text = nullptr;
    if (!::VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&text), &length) || !text ||
        length == 0)
        return std::wstring();
    // The length counts the terminator when there is one; the block is not trusted to hold it.
    std::wstring out(text, length);
    const std::size_t end = out.find(L'\0');
    if (end != std::wstring::npos) out.resize(end);
    return out;
}

std::wstring GetSkinVersion() {
    return CutVersion(FileVersionText(HostFolder() + L"\\ScriboraClassic.skin"));
}

HINSTANCE ModuleInstance() { return g_hInstance; }
void SetModuleInstance(HINSTANCE instance) { g_hInstance = instance; }

void LoadSettingsOnce() {
    if (g_settingsRead) return;
    // Set before the reading, so a failed read is not tried again until ReleaseSettings.
    g_settingsRead = true;
    const std::wstring skinFolder = ModuleFolder(g_hInstance);
    g_settings = ReadClassicSettings(SettingsFilePath(skinFolder));
    // A separate copy, so SetGripRight can change the side without touching Settings().
    g_bGripRight = g_settings.gripRight;
    CLangManager* lang = CLangManager::GetInstance();
    if (lang) {
        lang->SetFolder((skinFolder + L"\\Language").c_str());
        // A negative index means that no language was read, and the manager keeps its own choice.
        if (g_settings.language >= 0) lang->SetLanguage(g_settings.language);
    }
}

void ReleaseSettings() {
    // Without a load there is no manager of ours to delete. The settings values, grip side and
    // tray mode stay as they are.
    if (!g_settingsRead) return;
    g_settingsRead = false;
    CLangManager::DeleteInstance();
}

const ClassicSettings& Settings() { return g_settings; }
BOOL IsGripRight() { return g_bGripRight; }
void SetGripRight(BOOL right) { g_bGripRight = right ? TRUE : FALSE; }
BOOL IsTrayMode() { return g_bTrayMode; }
void SetTrayMode() { g_bTrayMode = TRUE; }

// The instance handle and the language manager are left alone, so SetModuleInstance may come
// before this call.
void ResetModuleStateForTest() {
    g_settingsRead = false;
    g_settings = ClassicSettings{};
    g_bGripRight = TRUE;
    g_bTrayMode = FALSE;
    g_ptToolBarPos = POINT{0, 0};
    g_nToolBarMonitor = -1;
    g_bToolBarPlaced = FALSE;
}

}  // namespace lxclassic
