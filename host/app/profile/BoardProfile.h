#pragma once
// The host's board profile: the profile document of a .brd file, the file it came from and its
// folder, a modified flag, typed getters that resolve "lang://" values, and section views
// (IProfile) that tool-bar items, panels and plug-ins keep. A view that changed the profile saves
// it when the view goes; views outlive the profile safely (they then answer FALSE or null), and a
// view belongs to the document it was made on: opening or emptying the profile detaches it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LxBoard/IProfile.h"
#include "LxBoard/LxProfile.h"

class CLangManager;

class CBoardProfile : public CLxProfile {
public:
    class CEntryData : public BoardContentsInterface::IProfile {
    public:
        ~CEntryData() override;
        IProfile* Clone() override;
        const wchar_t* GetFolder() override;
        BOOL GetData(const wchar_t* key, wchar_t* buffer, int* length, int* index) override;
        BOOL SetData(const wchar_t* key, const wchar_t* value, int index) override;

        const std::wstring& GetSection() const noexcept { return m_section; }
        bool IsAttached() const noexcept { return m_profile != nullptr; }

    private:
        friend class CBoardProfile;
        CEntryData(CBoardProfile* profile, std::wstring section);
        CBoardProfile* m_profile;
        std::wstring m_section;
    };

    // lang: the manager that resolves "lang://" values; null uses the host module's own.
    explicit CBoardProfile(CLangManager* lang = nullptr) noexcept;
    ~CBoardProfile();
    CBoardProfile(const CBoardProfile&) = delete;
    CBoardProfile& operator=(const CBoardProfile&) = delete;

    // Opens and loads the file (create: a missing file is created empty, an existing one is never
    // truncated). On failure the profile has no path and no folder. Views made before are detached.
    BOOL Open(const std::wstring& path, BOOL create);
    // Writes the document to path (empty: the remembered path). A whole-document save goes
    // through a temporary file, so a failed or interrupted save leaves the old file as it was.
    BOOL Save(const std::wstring& path = std::wstring(), const wchar_t* section = nullptr);
    // Empties the document (and forgets the file); views made before are detached.
    void Reset();

    int GetDataCount(const std::wstring& section, const std::wstring& key);
    std::wstring GetString(const std::wstring& section, const std::wstring& key, int index = 0);
    BOOL SetString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                   int index = 0);
    std::wstring GetNotes(const std::wstring& section, const std::wstring& key, int index = 0);
    BOOL SetNotes(const std::wstring& section, const std::wstring& key, const std::wstring& notes,
                  int index = 0);
    std::wstring GetSectionNotes(const std::wstring& section, BOOL head);
    BOOL SetSectionNotes(const std::wstring& section, BOOL head, const std::wstring& notes);
    BOOL Remove(const std::wstring& section, const std::wstring& key, int index = -1);

    const wchar_t* GetFolder() const noexcept { return m_folder ? m_folder->c_str() : nullptr; }
    const std::wstring& GetFilePath() const noexcept { return m_path; }
    bool IsModified() const noexcept { return m_modified; }
    void SetModified(bool modified = true) noexcept { m_modified = modified; }

    // A new view of the section; the caller owns it.
    CEntryData* CreateEntryData(const wchar_t* section);

private:
    static const wchar_t* SectionArg(const std::wstring& section) {
        return section.empty() ? nullptr : section.c_str();
    }
    std::wstring ReadRaw(const wchar_t* section, const wchar_t* key, int* index);
    BOOL LoadFromPath(const std::wstring& path);
    void DetachViews();

    CLangManager* m_lang;
    std::wstring m_path;
    bool m_modified = false;
    std::optional<std::wstring> m_folder;
    std::vector<CEntryData*> m_views;
};

// The profile-relative path of a file: relative joined onto base with the core library's path
// rules (".", ".." and absolute names work).
std::wstring MakeFilePath(const wchar_t* base, const wchar_t* relative);
