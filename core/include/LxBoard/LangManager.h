#pragma once
// The language manager: the 91-row language table, which language files are installed, the
// current language (the stored choice or the one matching the user-interface language), text
// look-up by section and key with English fallback, and change notification.
//
// Every module that shows texts has its own manager (the host, the skin, each plug-in, the
// configurator and this library): GetInstance is compiled into the caller and passes its own
// module, so each module gets its own instance, its own language folder and its own listeners.

#include <string>
#include <vector>

#include "LxBoard/LxBoardApi.h"
#include "LxBoard/LxTypes.h"
#include "LxBoard/ProfileDocument.h"

#if defined(_WIN32)
extern "C" IMAGE_DOS_HEADER __ImageBase;
#endif

// One row of the language table. The row index is the language number that the settings file,
// the application profile and every caller use.
struct LangTableEntry {
    const wchar_t* pattern;     // three letters of the UI-language abbreviation; "=" any letter
    int codePage;               // the code page the language file is written in
    const wchar_t* nativeName;  // the language's own name in its own script
    const wchar_t* fileName;
    int rightToLeft;
    int available;  // always 0 here; availability is per manager
};

constexpr int kLanguageCount = 91;

// The fixed table (kLanguageCount rows).
LXBOARD_API const LangTableEntry* GetLanguageTable() noexcept;

// What the manager needs of its surroundings. The default one (per module) uses the system's
// user-interface language, the module's application profile in the registry and the file
// system; tests give their own.
class LXBOARD_API ILangEnvironment {
public:
    virtual ~ILangEnvironment();
    // Three letters such as "ENU" or "DEU"; empty when unknown.
    virtual std::wstring UiLanguageAbbreviation() = 0;
    virtual int ReadProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue) = 0;
    virtual void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) = 0;
    virtual bool FileExists(const std::wstring& path) = 0;
};

class LXBOARD_API CLangManager {
public:
    // A listener registers itself with its module's manager when constructed and leaves it when
    // destroyed.
    class LXBOARD_API LangChangeNotify {
    public:
        // Compiled into the listener's module, so it joins that module's manager.
        LangChangeNotify() : LangChangeNotify(CLangManager::GetInstance()) {}
        // For listeners of a manager other than their module's own.
        explicit LangChangeNotify(CLangManager* manager);
        LangChangeNotify(const LangChangeNotify&) = delete;
        LangChangeNotify& operator=(const LangChangeNotify&) = delete;
        virtual ~LangChangeNotify();
        virtual void OnLangChange() = 0;

    private:
        friend class CLangManager;
        CLangManager* m_manager;
    };

    // env is not owned and must outlive the manager; null uses the module's default environment.
    explicit CLangManager(ILangEnvironment* env = nullptr, const void* module = nullptr);
    CLangManager(const CLangManager&) = delete;
    CLangManager& operator=(const CLangManager&) = delete;
    ~CLangManager();

    // The calling module's manager, created on first use.
    static CLangManager* GetInstance() { return GetInstanceFor(CallerModule()); }
    // Deletes the calling module's manager (at unload of the module).
    static void DeleteInstance() { DeleteInstanceFor(CallerModule()); }
    static CLangManager* GetInstanceFor(const void* module) noexcept;
    static void DeleteInstanceFor(const void* module) noexcept;

    BOOL SetFolder(const wchar_t* folder) noexcept;
    const std::wstring& GetFolder() const noexcept { return m_folder; }
    BOOL IsAvailable(int index) const noexcept;
    int GetAvailableCount() const noexcept { return m_availableCount; }
    int GetFirstLanguage() noexcept;
    int GetNextLanguage() noexcept;
    std::wstring GetLanguageName(int index) const noexcept;
    int GetLanguage() const noexcept { return m_current; }
    BOOL IsDefined() const noexcept { return m_defined; }
    BOOL IsRightToLeft() const noexcept;
    BOOL SelectLanguage(int index) noexcept;
    BOOL SetLanguage(int index) noexcept;
    void AddNotify(LangChangeNotify* listener) noexcept;
    void RemoveNotify(LangChangeNotify* listener) noexcept;
    // Section null: the head section. Empty when neither the current nor the English file has it.
    std::wstring GetText(const wchar_t* section, const wchar_t* key) const noexcept;

    // A profile value "lang://KEY" (scheme compared ignoring case) is replaced by the text of KEY
    // in section "SCRIBORA"; any other value is returned as it is.
    std::wstring ResolveText(const wchar_t* value) const noexcept;
    // True when value is a language reference; *key receives the part after "://".
    static bool IsLangReference(const wchar_t* value, std::wstring* key = nullptr) noexcept;

    static std::wstring ReplaceEscapes(std::wstring text);
    // The rows whose pattern matches the abbreviation (first one wins in ScanFolder).
    static bool PatternMatches(const wchar_t* pattern, const std::wstring& abbreviation) noexcept;

private:
    static const void* CallerModule() noexcept {
#if defined(_WIN32)
        return &__ImageBase;
#else
        return nullptr;
#endif
    }
    void ScanFolder();
    BOOL LoadLanguage(int index);
    BOOL LoadDefaultLanguage();
    void StoreChoice();
    static std::wstring Lookup(const CProfileDocument& doc, const wchar_t* section, const wchar_t* key);

    ILangEnvironment* m_env;
    ILangEnvironment* m_ownedEnv = nullptr;
    int m_cursor = -1;
    int m_availableCount = 0;
    std::wstring m_folder;
    CProfileDocument m_currentDoc;
    CProfileDocument m_englishDoc;
    std::wstring m_abbreviation;
    int m_current = 0;
    int m_defined = 0;
    std::vector<LangChangeNotify*> m_listeners;
    bool m_available[kLanguageCount] = {};
};

// The language index stored in a settings document: section "Language", key "Index", decimal.
// −1 when the section or key is missing; text that is no number gives 0; an index outside the
// table gives −1.
LXBOARD_API int ReadLanguageIndex(const CProfileDocument& settings) noexcept;
