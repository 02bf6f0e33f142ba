// The language manager: installed languages, the current language, text look-up with English
// fallback and change notification.
#include "LxBoard/LangManager.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <map>
#include <mutex>

#include "LangEnvironment_p.h"

namespace {

constexpr wchar_t kProfileSection[] = L"LANGUAGE";
constexpr wchar_t kProfileDefault[] = L"DEFAULT";
constexpr wchar_t kProfileDefined[] = L"IS_DEFINED";

#if defined(_WIN32)
constexpr wchar_t kSeparator = L'\\';
#else
constexpr wchar_t kSeparator = L'/';
#endif

bool InTable(int index) { return index >= 0 && index < kLanguageCount; }

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

// Each from is exactly two characters long, because the replaced length 2 is fixed here. After a
// replacement the search goes on behind the new character, so it is not examined again.
void ReplaceAll(std::wstring& text, const wchar_t* from, wchar_t to) {
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::wstring::npos; ++pos) {
        text.replace(pos, 2, 1, to);
    }
}

// Function-local statics are built at the first call, so the lock and the map exist even when
// another file's static initialiser asks for an instance.
std::mutex& InstancesLock() {
    static std::mutex lock;
    return lock;
}

std::map<const void*, CLangManager*>& Instances() {
    static std::map<const void*, CLangManager*> instances;
    return instances;
}

}  // namespace

ILangEnvironment::~ILangEnvironment() = default;

// ---------------------------------------------------------------------------------------------
// Listeners

CLangManager::LangChangeNotify::LangChangeNotify(CLangManager* manager) : m_manager(manager) {
    if (m_manager) m_manager->AddNotify(this);
}

// A null manager means that the manager was destroyed first and cut the link; there is then no
// list to leave.
CLangManager::LangChangeNotify::~LangChangeNotify() {
    if (m_manager) m_manager->RemoveNotify(this);
}

// A listener already in the list is ignored, so it is told once per change. The list keeps bare
// pointers; the listener's destructor takes its own out.
void CLangManager::AddNotify(LangChangeNotify* listener) noexcept {
    if (listener == nullptr) return;
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) return;
    try {
        m_listeners.push_back(listener);
    } catch (...) {}
}

void CLangManager::RemoveNotify(LangChangeNotify* listener) noexcept {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// ---------------------------------------------------------------------------------------------
// Life

CLangManager::CLangManager(ILangEnvironment* env, const void* module) : m_env(env) {
    // An environment passed in stays the caller's and must live as long as the manager, which
    // keeps using it. With null the manager makes its own, and only that one is deleted in the
    // destructor.
    if (m_env == nullptr) {
        m_ownedEnv = lxboard::lang::CreateDefaultEnvironment(module);
        m_env = m_ownedEnv;
    }
    m_abbreviation = m_env->UiLanguageAbbreviation();
    m_current = m_env->ReadProfileInt(kProfileSection, kProfileDefault, 0);
    m_defined = m_env->ReadProfileInt(kProfileSection, kProfileDefined, 0) != 0 ? 1 : 0;
    // The profile is outside input: an index beyond the table is no choice at all.
    if (!InTable(m_current)) {
        m_current = 0;
        m_defined = 0;
    }
}

CLangManager::~CLangManager() {
    // Listeners may outlive the manager; without this their destructors would call RemoveNotify on
    // a deleted object.
    for (LangChangeNotify* l : m_listeners) l->m_manager = nullptr;
    delete m_ownedEnv;
}

CLangManager* CLangManager::GetInstanceFor(const void* module) noexcept {
    try {
        std::lock_guard<std::mutex> guard(InstancesLock());
        // The lock is held during construction, so two threads can't make two managers for one
        // module. If the constructor throws, the slot stays null and the next call tries again.
        CLangManager*& slot = Instances()[module];
        if (slot == nullptr) slot = new CLangManager(nullptr, module);
        return slot;
    } catch (...) {
        return nullptr;
    }
}

void CLangManager::DeleteInstanceFor(const void* module) noexcept {
    CLangManager* doomed = nullptr;
    {
        std::lock_guard<std::mutex> guard(InstancesLock());
        auto it = Instances().find(module);
        if (it == Instances().end()) return;
        // The entry leaves the map under the lock, but the manager is deleted after the lock is
        // released. Pointers handed out earlier by GetInstanceFor are dead from then on.
        doomed = it->second;
        Instances().erase(it);
    }
    delete doomed;
}

// ---------------------------------------------------------------------------------------------
// The folder and the table

BOOL CLangManager::SetFolder(const wchar_t* folder) noexcept {
    if (folder == nullptr) return FALSE;
    try {
        std::wstring f(folder);
        std::size_t b = 0, e = f.size();
        while (b < e && IsSpace(f[b])) ++b;
        while (e > b && IsSpace(f[e - 1])) --e;
        f = f.substr(b, e - b);
        if (f.empty()) return FALSE;
        // Either slash counts as an ending on every platform. Since m_folder ends in a separator
        // from here on, file names are simply appended to it.
        if (f.back() != L'\\' && f.back() != L'/') f += kSeparator;
        m_folder = std::move(f);
        ScanFolder();
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// An equals sign in the second or third place matches any character, but in the first place it
// rules the row out altogether. So "DE=" takes both DEU and DES, "KOR" takes only KOR, and "==="
// takes nothing. Case counts, and characters after the third are ignored.
bool CLangManager::PatternMatches(const wchar_t* pattern, const std::wstring& abbreviation) noexcept {
    if (pattern == nullptr || pattern[0] == L'=' || abbreviation.size() < 3) return false;
    if (pattern[0] != abbreviation[0]) return false;
    for (int i = 1; i < 3; ++i) {
        if (pattern[i] != L'=' && pattern[i] != abbreviation[i]) return false;
    }
    return true;
}

// Marks the rows whose files exist, settles the current language, loads both documents and writes
// the outcome to the profile. The stored choice was read in the constructor and comes first; the
// UI language is consulted only while nothing is defined.
void CLangManager::ScanFolder() {
    const LangTableEntry* table = GetLanguageTable();
    int count = 0;
    for (int i = 0; i < kLanguageCount; ++i) {
        m_available[i] = false;
        if (!m_env->FileExists(m_folder + table[i].fileName)) continue;
        // Setting m_defined stops further matches, so the first installed row in table order wins:
        // with UZB, row 52 is taken and row 53, which has the same pattern, is passed over.
        if (!m_defined && PatternMatches(table[i].pattern, m_abbreviation)) {
            m_current = i;
            m_defined = 1;
        }
        m_available[i] = true;
        ++count;
    }
    m_availableCount = count;
    // m_current is within the table here, because the constructor dropped bad indexes and
    // SelectLanguage accepts only available rows. A choice whose file is missing goes back to row
    // 0 and undecided, which lets a later scan pick by UI language.
    if (m_defined && !m_available[m_current]) {
        m_current = 0;
        m_defined = 0;
    }
    LoadLanguage(m_current);
    LoadDefaultLanguage();
    StoreChoice();
}

void CLangManager::StoreChoice() {
    m_env->WriteProfileInt(kProfileSection, kProfileDefault, m_current);
    m_env->WriteProfileInt(kProfileSection, kProfileDefined, m_defined);
}

BOOL CLangManager::LoadLanguage(int index) {
    // Cleared before anything can fail, so texts of the previous language can't remain; look-ups
    // then fall through to English.
    m_currentDoc.Clear();
    if (!InTable(index) || m_folder.empty()) return FALSE;
    const LangTableEntry& row = GetLanguageTable()[index];
    return m_currentDoc.LoadFile((m_folder + row.fileName).c_str(),
                                 lxboard::lang::UsableCodePage(row.codePage));
}

// Row 0 is the fallback and stays loaded beside the current language, even when that is row 0 as
// well.
BOOL CLangManager::LoadDefaultLanguage() {
    m_englishDoc.Clear();
    if (m_folder.empty()) return FALSE;
    const LangTableEntry& row = GetLanguageTable()[0];
    return m_englishDoc.LoadFile((m_folder + row.fileName).c_str(),
                                 lxboard::lang::UsableCodePage(row.codePage));
}

BOOL CLangManager::IsAvailable(int index) const noexcept {
    return InTable(index) && m_available[index] ? TRUE : FALSE;
}

// The position is kept in the manager, so two enumerations running at once would disturb each
// other. A cursor of -1 means finished, and GetNextLanguage then keeps returning -1 until this
// method starts again.
int CLangManager::GetFirstLanguage() noexcept {
    m_cursor = -1;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (m_available[i]) return m_cursor = i;
    }
    return -1;
}

int CLangManager::GetNextLanguage() noexcept {
    if (m_cursor < 0) return -1;
    for (int i = m_cursor + 1; i < kLanguageCount; ++i) {
        if (m_available[i]) return m_cursor = i;
    }
    m_cursor = -1;
    return -1;
}

std::wstring CLangManager::GetLanguageName(int index) const noexcept {
    try {
        return InTable(index) ? std::wstring(GetLanguageTable()[index].nativeName) : std::wstring();
    } catch (...) {
        return std::wstring();
    }
}

BOOL CLangManager::IsRightToLeft() const noexcept {
    return InTable(m_current) && GetLanguageTable()[m_current].rightToLeft ? TRUE : FALSE;
}

BOOL CLangManager::SelectLanguage(int index) noexcept {
    if (!IsAvailable(index)) return FALSE;
    try {
        // The choice is made and stored before the file is read. If the load fails, the result is
        // FALSE, but the index stays current and English texts fill in.
        m_defined = 1;
        m_current = index;
        StoreChoice();
        return LoadLanguage(index);
    } catch (...) {
        return FALSE;
    }
}

BOOL CLangManager::SetLanguage(int index) noexcept {
    // Listeners hear only of a language whose file was loaded, so they can fetch their new texts
    // at once.
    if (!SelectLanguage(index)) return FALSE;
    try {
        // A listener may register or leave while being told; tell the ones registered now.
        std::vector<LangChangeNotify*> listeners = m_listeners;
        for (LangChangeNotify* l : listeners) {
            // The copy may hold a listener that an earlier one has removed or destroyed meanwhile,
            // so each is looked up in the live list before it is called.
            if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end()) {
                l->OnLangChange();
            }
        }
    } catch (...) {}
    // The language has already changed by now. An exception from a listener ends the round of
    // calls but doesn't turn the result into a failure.
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Texts

std::wstring CLangManager::Lookup(const CProfileDocument& doc, const wchar_t* section, const wchar_t* key) {
    // No key, no section and an empty value all give the same empty string, which GetText takes as
    // the sign to try English.
    if (key == nullptr || *key == 0) return std::wstring();
    const CProfileSection* s = doc.FindSectionNoCase(section);
    if (s == nullptr) return std::wstring();
    const int i = s->FindKeyNoCase(key);
    return i >= 0 ? s->GetValue(i) : std::wstring();
}

// There is no escape for the backslash itself: unknown pairs and a backslash at the end stay as
// they are.
std::wstring CLangManager::ReplaceEscapes(std::wstring text) {
    ReplaceAll(text, L"\\n", L'\n');
    ReplaceAll(text, L"\\r", L'\r');
    ReplaceAll(text, L"\\t", L'\t');
    return text;
}

std::wstring CLangManager::GetText(const wchar_t* section, const wchar_t* key) const noexcept {
    try {
        std::wstring text = Lookup(m_currentDoc, section, key);
        if (text.empty()) text = Lookup(m_englishDoc, section, key);
        return ReplaceEscapes(std::move(text));
    } catch (...) {
        return std::wstring();
    }
}

bool CLangManager::IsLangReference(const wchar_t* value, std::wstring* key) noexcept {
    if (value == nullptr) return false;
    const wchar_t* sep = std::wcsstr(value, L"://");
    if (sep == nullptr || sep - value != 4) return false;
    static constexpr wchar_t kScheme[] = L"lang";
    for (int i = 0; i < 4; ++i) {
        if (LowerAscii(value[i]) != kScheme[i]) return false;
    }
    if (key) {
        try {
            *key = sep + 3;
        } catch (...) {
            return false;
        }
    }
    return true;
}

// Only the part behind the scheme is looked up, in one fixed section. Other text comes back
// unchanged, without escape replacement, and null gives an empty string.
std::wstring CLangManager::ResolveText(const wchar_t* value) const noexcept {
    try {
        std::wstring key;
        if (IsLangReference(value, &key)) return GetText(L"SCRIBORA", key.c_str());
        return value ? std::wstring(value) : std::wstring();
    } catch (...) {
        return std::wstring();
    }
}

int ReadLanguageIndex(const CProfileDocument& settings) noexcept {
    const CProfileSection* s = settings.FindSectionNoCase(L"Language");
    if (s == nullptr) return -1;
    const int i = s->FindKeyNoCase(L"Index");
    if (i < 0) return -1;
    // Text without digits converts to 0 and so means row 0. A number too large for long is clamped
    // to its maximum and fails the range test below, just as 91 and -3 do.
    const long index = std::wcstol(s->GetValue(i).c_str(), nullptr, 10);
    return index >= 0 && index < kLanguageCount ? static_cast<int>(index) : -1;
}
