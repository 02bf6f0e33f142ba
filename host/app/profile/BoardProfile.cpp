/*
 * Loads, edits and saves one profile file through the CLxProfile base and hands out section views
 * on it. Open and Reset detach the existing views before the document changes. Each setter raises
 * the modified flag before it calls the base class, and a view being destroyed saves the profile
 * if the flag is up. Profile and views point at each other without owning, so each side cuts the
 * link when it goes: the view leaves m_views, the profile nulls the view's m_profile.
 */
#include "BoardProfile.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "HostCommandLine.h"
#include "LxBoard/LangManager.h"
#include "LxBoard/MenuItem.h"
#include "LxBoard/ProfileDocument.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <filesystem>
#include <string>
#endif

namespace {

bool FileExists(const std::wstring& path) {
#if defined(_WIN32)
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    std::string narrow;
    for (wchar_t c : path) {  // paths in native tests are ASCII
        narrow.push_back(static_cast<char>(c));
    }
    std::error_code ec;
    // The error_code overload reports a failed query as false instead of throwing.
    return std::filesystem::exists(narrow, ec);
#endif
}

// Copies text and its terminator into buffer when *length (the buffer's size) is large enough;
// always reports the needed size in *length.
BOOL CopyBounded(const std::wstring& text, wchar_t* buffer, int* length) {
    // One more than the text, for the terminator: "Pen" needs 4, so a *length of 3 gets FALSE and
    // 4 back, while a null buffer gets TRUE and 4 as a pure size query.
    const int needed = static_cast<int>(text.size()) + 1;
    if (!buffer) {
        if (length) *length = needed;
        return TRUE;
    }
    if (!length || *length < needed) {
        if (length) *length = needed;
        return FALSE;
    }
    std::wmemcpy(buffer, text.c_str(), static_cast<size_t>(needed));
    *length = needed;
    return TRUE;
}

}  // namespace

// ---- section views ----

CBoardProfile::CEntryData::CEntryData(CBoardProfile* profile, std::wstring section)
    : m_profile(profile), m_section(std::move(section)) {}

// Saving tests the flag shared by the whole profile, so a view also writes out changes made
// through another view or through the profile itself. Leaving m_views matters as well: DetachViews
// would otherwise write into freed memory.
CBoardProfile::CEntryData::~CEntryData() {
    if (!m_profile) return;
    if (m_profile->IsModified()) m_profile->Save();
    auto& views = m_profile->m_views;
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

BoardContentsInterface::IProfile* CBoardProfile::CEntryData::Clone() {
    if (!m_profile) return new (std::nothrow) CEntryData(nullptr, m_section);
    return m_profile->CreateEntryData(m_section.c_str());
}

const wchar_t* CBoardProfile::CEntryData::GetFolder() { return m_profile ? m_profile->GetFolder() : nullptr; }

BOOL CBoardProfile::CEntryData::GetData(const wchar_t* key, wchar_t* buffer, int* length, int* index) {
    if (!m_profile) return FALSE;
    // A null key asks for the section's own name; index plays no part then.
    if (!key) return CopyBounded(m_section, buffer, length);
    return m_profile->CLxProfile::GetData(SectionArg(m_section), key, buffer, length, index);
}

BOOL CBoardProfile::CEntryData::SetData(const wchar_t* key, const wchar_t* value, int index) {
    if (!m_profile) return FALSE;
    m_profile->SetModified();
    return m_profile->CLxProfile::SetData(SectionArg(m_section), key, value, index);
}

// ---- the profile ----

CBoardProfile::CBoardProfile(CLangManager* lang) noexcept : m_lang(lang) {}

CBoardProfile::~CBoardProfile() { DetachViews(); }

void CBoardProfile::DetachViews() {
    for (CEntryData* view : m_views) view->m_profile = nullptr;
    m_views.clear();
}

BOOL CBoardProfile::LoadFromPath(const std::wstring& path) {
    CProfileDiskFile file;
    if (!file.OpenRead(path.c_str())) return FALSE;
    m_path.clear();
    m_folder.reset();
    m_modified = false;
    return CLxProfile::Load(&file);
}

BOOL CBoardProfile::Open(const std::wstring& path, BOOL create) {
    DetachViews();
    m_path.clear();
    m_folder.reset();
    if (path.empty()) return FALSE;
    if (create && !FileExists(path)) {
        CProfileDiskFile created;
        if (!created.OpenWrite(path.c_str()) || !created.Close()) return FALSE;
    }
    if (!LoadFromPath(path)) return FALSE;
    m_path = path;
    m_folder = std::wstring(ScriboraHost::FolderOf(path));
    return TRUE;
}

BOOL CBoardProfile::Save(const std::wstring& path, const wchar_t* section) {
    // Saving under another name does not adopt it: m_path stays, so a later Save without a path
    // still goes to the remembered file.
    const std::wstring target = path.empty() ? m_path : path;
    if (target.empty()) return FALSE;
    if (!GetDocument()) New();
    // One section or all: through a temporary file put in place of the old one, never in place.
    const BOOL ok = SaveFile(target.c_str(), section);
    if (ok) m_modified = false;
    return ok;
}

void CBoardProfile::Reset() {
    DetachViews();
    New();
    m_path.clear();
    m_folder.reset();
    m_modified = false;
}

int CBoardProfile::GetDataCount(const std::wstring& section, const std::wstring& key) {
    // An index of -1 turns the read into a count, which the base class puts into this variable. A
    // failed read gives 0, and max keeps an untouched -1 from getting out.
    int count = -1;
    if (!CLxProfile::GetData(SectionArg(section), key.c_str(), nullptr, nullptr, &count)) return 0;
    return std::max(count, 0);
}

// Two passes: the first, without a buffer, fetches the size, the second fills the string, which is
// then cut at its first null character.
std::wstring CBoardProfile::ReadRaw(const wchar_t* section, const wchar_t* key, int* index) {
    int length = 0;
    if (!CLxProfile::GetData(section, key, nullptr, &length, index) || length <= 0) return {};
    std::wstring value(static_cast<size_t>(length), L'\0');
    if (!CLxProfile::GetData(section, key, value.data(), &length, index)) return {};
    value.resize(std::wcslen(value.c_str()));
    return value;
}

std::wstring CBoardProfile::GetString(const std::wstring& section, const std::wstring& key, int index) {
    // Negative values are refused because -1 would ask for the count, as in GetDataCount.
    if (index < 0) return {};
    std::wstring value = ReadRaw(SectionArg(section), key.c_str(), &index);
    CLangManager* lang = m_lang ? m_lang : CLangManager::GetInstance();
    return lang ? lang->ResolveText(value.c_str()) : value;
}

// An empty value goes to the base class as null. The flag goes up even if that call fails, which
// costs no more than a needless save.
BOOL CBoardProfile::SetString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                              int index) {
    m_modified = true;
    return CLxProfile::SetData(SectionArg(section), key.c_str(), value.empty() ? nullptr : value.c_str(),
                               index);
}

std::wstring CBoardProfile::GetNotes(const std::wstring& section, const std::wstring& key, int index) {
    int length = 0;
    if (!CLxProfile::GetNotes(SectionArg(section), key.c_str(), nullptr, &length, &index) || length <= 0)
        return {};
    std::wstring notes(static_cast<size_t>(length), L'\0');
    if (!CLxProfile::GetNotes(SectionArg(section), key.c_str(), notes.data(), &length, &index)) return {};
    notes.resize(std::wcslen(notes.c_str()));
    return notes;
}

BOOL CBoardProfile::SetNotes(const std::wstring& section, const std::wstring& key, const std::wstring& notes,
                             int index) {
    m_modified = true;
    return CLxProfile::SetNotes(SectionArg(section), key.c_str(), notes.c_str(), index);
}

std::wstring CBoardProfile::GetSectionNotes(const std::wstring& section, BOOL head) {
    const wchar_t* key = head ? nullptr : LXPROFILE_TRAILING_NOTES;
    int index = -1;
    int length = 0;
    if (!CLxProfile::GetNotes(SectionArg(section), key, nullptr, &length, &index) || length <= 0) return {};
    std::wstring notes(static_cast<size_t>(length), L'\0');
    if (!CLxProfile::GetNotes(SectionArg(section), key, notes.data(), &length, &index)) return {};
    notes.resize(std::wcslen(notes.c_str()));
    return notes;
}

BOOL CBoardProfile::SetSectionNotes(const std::wstring& section, BOOL head, const std::wstring& notes) {
    m_modified = true;
    return CLxProfile::SetNotes(SectionArg(section), head ? nullptr : LXPROFILE_TRAILING_NOTES, notes.c_str(),
                                -1);
}

// An empty key is passed as null, so the call addresses the section instead of one key.
BOOL CBoardProfile::Remove(const std::wstring& section, const std::wstring& key, int index) {
    m_modified = true;
    return CLxProfile::Remove(SectionArg(section), key.empty() ? nullptr : key.c_str(), index);
}

// m_views holds a plain pointer only, so the view has to be ended by delete, whose destructor
// takes it off the list. A null section becomes an empty name, which SectionArg turns back into
// null.
CBoardProfile::CEntryData* CBoardProfile::CreateEntryData(const wchar_t* section) {
    auto* view = new (std::nothrow) CEntryData(this, section ? section : L"");
    if (view) m_views.push_back(view);
    return view;
}

// The first call measures without the terminator, hence the extra character; a result of 0 or less
// gives an empty path.
std::wstring MakeFilePath(const wchar_t* base, const wchar_t* relative) {
    int length = BoardContentsInterface::ChangeFilePath(base, relative, nullptr, 0);
    if (length <= 0) return {};
    std::wstring out(static_cast<size_t>(length) + 1, L'\0');
    BoardContentsInterface::ChangeFilePath(base, relative, out.data(), length + 1);
    out.resize(std::wcslen(out.c_str()));
    return out;
}
