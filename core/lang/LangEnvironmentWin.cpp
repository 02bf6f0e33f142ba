// The language manager's surroundings on Windows: the user-interface language, the module's
// application profile in the registry, and the file system.
#include <windows.h>

#include "LangEnvironment_p.h"

namespace lxboard::lang {

namespace {

// "Software\Scribora\<module name>": each module keeps its own language choice.
std::wstring ProfileKey(const void* module, const wchar_t* section) {
    // A null module yields the path of the running executable.
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(static_cast<HMODULE>(const_cast<void*>(module)), path, MAX_PATH);
    // A return of 0 means failure and MAX_PATH a cut-off path; both leave the name empty, so the
    // fallback below applies.
    std::wstring name(path, n < MAX_PATH ? n : 0);
    std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    std::size_t dot = name.find_last_of(L'.');
    // "C:\app\Board.dll" with section "Lang" ends as "Software\Scribora\Board\Lang". A name that
    // merely starts with a dot is kept whole.
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
    if (name.empty()) name = L"Scribora";
    return L"Software\\Scribora\\" + name + L"\\" + section;
}

class WindowsEnvironment : public ILangEnvironment {
public:
    explicit WindowsEnvironment(const void* module) : m_module(module) {}

    std::wstring UiLanguageAbbreviation() override {
        // Dropping the sublanguage makes regional variants share one abbreviation: Swiss German
        // 0x0807 becomes 0x07, as German 0x0407 does.
        const LANGID primary = PRIMARYLANGID(GetSystemDefaultUILanguage());
        // Room for three letters and the terminating null.
        wchar_t abbreviation[4] = {};
        if (GetLocaleInfoW(MAKELCID(MAKELANGID(primary, SUBLANG_NEUTRAL), SORT_DEFAULT),
                           LOCALE_SABBREVLANGNAME, abbreviation, 4) > 0) {
            return abbreviation;
        }
        // Some systems know no neutral locale for a language; its default one has the same name.
        if (GetLocaleInfoW(MAKELCID(MAKELANGID(primary, SUBLANG_DEFAULT), SORT_DEFAULT),
                           LOCALE_SABBREVLANGNAME, abbreviation, 4) > 0) {
            return abbreviation;
        }
        // Empty when neither lookup succeeds, so callers must expect an empty string.
        return std::wstring();
    }

    int ReadProfileInt(const wchar_t* section, const wchar_t* key, int def) override {
        // The size goes in as the buffer's capacity and comes back as the stored length, so it has
        // to be set before the query.
        DWORD value = 0, size = sizeof value, type = 0;
        HKEY hkey = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, ProfileKey(m_module, section).c_str(), 0, KEY_QUERY_VALUE,
                          &hkey) != ERROR_SUCCESS) {
            return def;
        }
        LONG rc = RegQueryValueExW(hkey, key, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(hkey);
        // A string of four bytes would fit the buffer, so the type is checked as well; whatever is
        // not a DWORD counts as unset.
        if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return def;
        return static_cast<int>(value);
    }

    void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) override {
        HKEY hkey = nullptr;
        // Creates missing levels of the key. On failure the value is dropped silently, and a later
        // read gives the earlier value or the default.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, ProfileKey(m_module, section).c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &hkey, nullptr) != ERROR_SUCCESS) {
            return;
        }
        // Negative values survive the round trip: -1 is stored as 0xFFFFFFFF and the cast in
        // ReadProfileInt turns it back.
        DWORD v = static_cast<DWORD>(value);
        RegSetValueExW(hkey, key, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        RegCloseKey(hkey);
    }

    bool FileExists(const std::wstring& path) override {
        DWORD attributes = GetFileAttributesW(path.c_str());
        // A directory of that name does not count as a file.
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

private:
    // Held without raising the module's load count; the registry path is worked out from it again
    // at each read and write.
    const void* m_module;
};

}  // namespace

ILangEnvironment* CreateDefaultEnvironment(const void* module) { return new WindowsEnvironment(module); }

// Replaces 51949 (EUC-KR) by 949, which extends it, on systems where the former is not installed.
// Other numbers pass through without a check.
UINT UsableCodePage(int codePage) {
    const UINT cp = static_cast<UINT>(codePage);
    if (cp == 51949 && !IsValidCodePage(cp)) return 949;
    return cp;
}

}  // namespace lxboard::lang
