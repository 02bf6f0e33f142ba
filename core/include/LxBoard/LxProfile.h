#pragma once
// CLxProfile: the profile document behind a stream, with get, set and remove by section, key and
// value index. Section names and keys compare without regard to case; a null section is the head
// section (the entries before the first header).
//
// Text getters take two calls: with a null buffer *length receives the length in characters
// including the terminator; the caller allocates that many and calls again passing the same
// length, which bounds the copy. A buffer that is too small (or a buffer without a length) gets
// no copy beyond its size: the call returns FALSE and *length the size needed.
//
// No operation lets an exception out; failures are FALSE.

#include "LxBoard/LxBoardApi.h"
#include "LxBoard/LxTypes.h"
#include "LxBoard/ProfileDocument.h"

#if defined(_WIN32)
#include <objidl.h>
#endif

// The value of `key` that reads or writes a section's trailing notes in GetNotes / SetNotes.
#define LXPROFILE_TRAILING_NOTES (reinterpret_cast<const wchar_t*>(static_cast<INT_PTR>(-1)))

class LXBOARD_API CLxProfile {
public:
    CLxProfile() noexcept;
    ~CLxProfile();
    CLxProfile(const CLxProfile&) = delete;
    CLxProfile& operator=(const CLxProfile&) = delete;

#if defined(_WIN32)
    // Replaces the document with one read from the stream (UTF-8 after a byte-order mark, else
    // the system's ANSI code page); FALSE for a null stream or a read error, which leave no
    // document.
    BOOL Load(IStream* stream) noexcept;
    // Writes the document (section null) or one named section at the stream's position.
    BOOL Save(IStream* stream, const wchar_t* section = nullptr) noexcept;
#endif
    BOOL Load(CProfileFile* file) noexcept;
    BOOL Save(CProfileFile* file, const wchar_t* section = nullptr) noexcept;
    // Replaces the document with the file's contents; FALSE (and no document) when it cannot be
    // opened or read whole.
    BOOL LoadFile(const wchar_t* path) noexcept;
    // Writes the whole document (section null) or one named section alone through a temporary
    // file put in place of the old one.
    BOOL SaveFile(const wchar_t* path, const wchar_t* section = nullptr) noexcept;

    BOOL GetData(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int* length,
                 int* index) noexcept;
    BOOL SetData(const wchar_t* section, const wchar_t* key, const wchar_t* value, int index = 0) noexcept;
    // key: null for the section's notes, LXPROFILE_TRAILING_NOTES for its trailing notes, or a key.
    BOOL GetNotes(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int* length,
                  int* index) noexcept;
    BOOL SetNotes(const wchar_t* section, const wchar_t* key, const wchar_t* notes, int index = 0) noexcept;
    BOOL Remove(const wchar_t* section, const wchar_t* key, int index = -1) noexcept;

    // The document, or null before a successful Load.
    CProfileDocument* GetDocument() const noexcept { return m_document; }
    // Starts an empty document (for writing a new file).
    void New() noexcept;
    // Works on a caller's document (taking it over; the profile deletes it), or gives the
    // document back to the caller (the profile then has none).
    void Attach(CProfileDocument* document) noexcept;
    CProfileDocument* Detach() noexcept;

private:
    CProfileDocument* m_document = nullptr;
};

#if defined(_WIN32)
// A profile file over a caller's stream (not owned, no reference taken).
class LXBOARD_API CStreamFile : public CProfileFile {
public:
    explicit CStreamFile(IStream* stream) noexcept : m_stream(stream) {}

    void SetFilePath(const wchar_t* path) { m_path = path ? path : L""; }
    const std::wstring& GetFilePath() const noexcept { return m_path; }
    // origin: 0 start, 1 current position, 2 end. The new position, or -1 on failure.
    long long Seek(long long offset, int origin) noexcept;

    std::size_t Read(void* data, std::size_t size) override;
    bool Write(const void* data, std::size_t size) override;
    long long Tell() override { return Seek(0, 1); }
    bool ReadFailed() const noexcept override { return m_readFailed; }

private:
    IStream* m_stream;
    std::wstring m_path;
    bool m_readFailed = false;
};
#endif
