#pragma once
// The profile text store: every text configuration of the suite (the settings file, board
// profiles, the skin's settings, the language files) is one of these documents. A document is a
// ring of sections, each a list of "key = value" entries, with comment lines kept as notes so
// that a program can change values and write the file back with its comments in place.
//
// Text is wide on every platform. Files are read in a caller-given code page (UTF-8 after a
// byte-order mark) and written in the system's ANSI code page, the one the suite's own readers
// use (kCodePageProfile, as the system's profile functions do, whatever the thread's locale);
// when the text cannot be held by that code page the file is written as UTF-8 with a byte-order
// mark instead, which every reader of this format recognises, so nothing is lost silently.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "LxBoard/LxBoardApi.h"
#include "LxBoard/LxTypes.h"

namespace lxboard::profile {

// Code pages with a meaning of their own here (the values the system uses).
constexpr UINT kCodePageAnsi = 0;  // the system's ANSI code page
constexpr UINT kCodePageUtf8 = 65001;
// The one code page profile files are written in and read in: never the thread's, which may
// differ from the system's and would garble every text between a write and a later read.
constexpr UINT kCodePageProfile = kCodePageAnsi;

}  // namespace lxboard::profile

// A byte file that a document reads from or writes to. Read returns the number of bytes read
// (0 at the end or on an error; ReadFailed tells the two apart); Write returns false when not
// every byte was written.
class LXBOARD_API CProfileFile {
public:
    CProfileFile() = default;
    CProfileFile(const CProfileFile&) = delete;
    CProfileFile& operator=(const CProfileFile&) = delete;
    virtual ~CProfileFile();

    virtual std::size_t Read(void* data, std::size_t size) = 0;
    virtual bool Write(const void* data, std::size_t size) = 0;
    // The current byte position, or -1 when the file cannot tell.
    virtual long long Tell() { return -1; }
    // True once a read failed (as opposed to reaching the end of the file).
    virtual bool ReadFailed() const noexcept { return false; }
};

// A file on disk. Open for reading denies others write access; open for writing creates or
// truncates. Paths are wide on every platform (UTF-8 on disk natively).
class LXBOARD_API CProfileDiskFile : public CProfileFile {
public:
    CProfileDiskFile();
    ~CProfileDiskFile() override;

    bool OpenRead(const wchar_t* path) noexcept;
    bool OpenWrite(const wchar_t* path) noexcept;
    // Flushes to the disk and closes; false when anything written did not reach the file.
    bool Close() noexcept;
    bool IsOpen() const noexcept;

    std::size_t Read(void* data, std::size_t size) override;
    bool Write(const void* data, std::size_t size) override;
    long long Tell() override;
    bool ReadFailed() const noexcept override { return m_readFailed; }

private:
    void* m_handle = nullptr;
    bool m_failed = false;
    bool m_readFailed = false;
    bool m_writing = false;
};

// A file held in memory (tests, fuzzing, and callers that build a file before writing it).
class LXBOARD_API CProfileMemoryFile : public CProfileFile {
public:
    CProfileMemoryFile() = default;
    explicit CProfileMemoryFile(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::size_t Read(void* data, std::size_t size) override;
    bool Write(const void* data, std::size_t size) override;
    long long Tell() override { return static_cast<long long>(m_pos); }

    const std::string& Bytes() const noexcept { return m_bytes; }
    void Rewind() noexcept { m_pos = 0; }

private:
    std::string m_bytes;
    std::size_t m_pos = 0;
};

class LXBOARD_API CProfileEntry {
public:
    std::wstring key;
    std::wstring value;
    std::wstring notes;  // whole comment lines in stored form, each ending with CR LF
};

class CProfileDocument;

class LXBOARD_API CProfileSection {
public:
    CProfileSection();
    explicit CProfileSection(std::wstring name);
    CProfileSection(const CProfileSection&) = delete;
    CProfileSection& operator=(const CProfileSection&) = delete;
    virtual ~CProfileSection();

    const std::wstring& GetName() const noexcept { return m_name; }
    const std::wstring& GetNotes() const noexcept { return m_notes; }
    const std::wstring& GetTrailingNotes() const noexcept { return m_trailingNotes; }
    int GetCount() const noexcept { return static_cast<int>(m_entries.size()); }

    // Out-of-range indexes give an empty text.
    const std::wstring& GetKey(int index) const noexcept;
    const std::wstring& GetValue(int index) const noexcept;
    const std::wstring& GetEntryNotes(int index) const noexcept;

    // The first index above `after` (after < 0: from 0) whose key equals `key` ignoring case; an
    // empty key matches any entry. −1 when none.
    int FindKeyNoCase(const wchar_t* key, int after = -1) const noexcept;

    // Keys and values are trimmed of white space; notes are brought into stored form.
    // AddEntry returns the new index, or −1 when the entry could not be written back to a file
    // unchanged (see CanStoreEntry).
    int AddEntry(const wchar_t* key, const wchar_t* value, const wchar_t* notes) noexcept;
    // Each returns the old text; a text that could not be written back unchanged is refused and
    // the entry keeps its old text (the result then equals the entry's current text).
    std::wstring SetKey(int index, const wchar_t* key) noexcept;
    std::wstring SetValue(int index, const wchar_t* value) noexcept;
    std::wstring SetEntryNotes(int index, const wchar_t* notes) noexcept;
    void SetNotes(const wchar_t* notes) noexcept;
    void SetTrailingNotes(const wchar_t* notes) noexcept;
    bool RemoveEntry(int index) noexcept;

    // Writes this section ("[name]", notes, entries, trailing notes, a blank line) in the
    // system's ANSI code page. False on a write error or when the text needs a code page that
    // the file cannot switch to at this point (see CProfileDocument::Save).
    BOOL Save(CProfileFile* file) const noexcept;

    CProfileSection* GetNextSection() const noexcept { return m_next; }
    CProfileSection* GetPrevSection() const noexcept { return m_prev; }

    // True when a line written for this key and value reads back as the same entry: no line
    // break in either, a non-empty key that is not a comment, no "=" inside the key where it
    // would split differently, and no line that would read as a section header.
    static bool CanStoreEntry(const std::wstring& key, const std::wstring& value) noexcept;
    // True when "[name]" reads back as a header of this name (no line break in it).
    static bool CanStoreSectionName(const std::wstring& name) noexcept;

protected:
    friend class CProfileDocument;
    friend struct ProfileParser;
    friend struct ProfileWriter;

    CProfileSection* m_prev;
    CProfileSection* m_next;
    std::wstring m_name;
    std::wstring m_notes;
    std::wstring m_trailingNotes;
    std::vector<std::unique_ptr<CProfileEntry>> m_entries;
};

class LXBOARD_API CProfileDocument : public CProfileSection {
public:
    CProfileDocument();
    ~CProfileDocument() override;

    // Deletes every named section and empties the head.
    void Clear() noexcept;

    // Opens the file for reading (others may not write it meanwhile) and adds its contents.
    // Code page 0 means the system ANSI code page; a UTF-8 byte-order mark overrides it.
    BOOL LoadFile(const wchar_t* path, UINT codePage) noexcept;
    // Adds the file's contents to the document (continuing its last section). FALSE when a read
    // fails part-way: the document then holds only part of the file and refuses every save
    // (IsIncomplete) until it is cleared, so the part can never replace the whole.
    BOOL Load(CProfileFile* file, UINT codePage) noexcept;
    bool IsIncomplete() const noexcept { return m_incomplete; }
    // Writes the whole document: the system's ANSI code page without byte-order mark, or UTF-8
    // with the mark when some text is not representable in that code page.
    BOOL Save(CProfileFile* file) const noexcept;
    // Writes a temporary file beside `path` and then puts it in place of the old file, so a
    // failure part-way leaves the old file whole.
    BOOL SaveFile(const wchar_t* path) const noexcept;
    // The same for one section of this document alone: the file then holds that section only.
    BOOL SaveSectionFile(const CProfileSection& section, const wchar_t* path) const noexcept;

    CProfileSection* FindSection(const wchar_t* name) const noexcept;  // null: the head
    CProfileSection* FindSectionNoCase(const wchar_t* name) const noexcept;
    // Appends a section at the end of the ring; null when the name could not be written back.
    CProfileSection* AddSection(const wchar_t* name) noexcept;
    // Deletes a named section (never the head); false when it is not in this document.
    bool RemoveSection(CProfileSection* section) noexcept;

    // The document as file bytes (what Save writes).
    std::string ToBytes() const noexcept;

private:
    friend struct ProfileParser;
    CProfileSection* AppendSection(std::wstring name);
    std::string Encode() const;

    bool m_incomplete = false;
};

// Comment text into stored form: split at LF, each line without trailing white space, ";" in
// front where missing, CR LF after each line.
LXBOARD_API std::wstring MakeNotesText(const wchar_t* text) noexcept;
