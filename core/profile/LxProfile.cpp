// CLxProfile: value access by section, key and value index over a profile document.
#include "LxBoard/LxProfile.h"

#include <climits>
#include <new>

#include "ProfileText_p.h"

namespace {

// Compares the pointers, not the characters. Only the constant itself selects the trailing notes;
// a key that happens to have the same text is an ordinary key.
bool IsTrailingNotesKey(const wchar_t* key) { return key == LXPROFILE_TRAILING_NOTES; }

// The copy into a caller's buffer is bounded by *length (the size the first call reported).
BOOL CopyOut(const std::wstring& text, wchar_t* buffer, int* length, bool existsTest) {
    // Leaves room for the terminator, so that the sum below cannot overflow an int.
    if (text.size() >= static_cast<std::size_t>(INT_MAX)) return FALSE;
    const int needed = static_cast<int>(text.size()) + 1;
    if (buffer == nullptr) {
        if (length) *length = needed;
        return length || existsTest ? TRUE : FALSE;
    }
    if (length == nullptr) return FALSE;
    // Read before *length is overwritten with the needed size. For "abc" and a capacity of 2, the
    // caller gets FALSE, an empty string and a length of 4, and can retry with a larger buffer.
    const int capacity = *length;
    *length = needed;
    if (capacity < needed) {
        if (capacity > 0) buffer[0] = 0;
        return FALSE;
    }
    text.copy(buffer, text.size());
    // wstring::copy writes no terminator.
    buffer[text.size()] = 0;
    return TRUE;
}

// Selects the entry with the given value index among the entries carrying key; -1 when none.
int FindByValueIndex(const CProfileSection& s, const wchar_t* key, int valueIndex) {
    // Starting from -1 makes the first search begin at entry 0; later ones continue behind the
    // last match. With matches at entries 2 and 5, value index 1 finds 2, then 5. A negative value
    // index runs no search and returns -1.
    int found = -1;
    for (int i = 0; i <= valueIndex; ++i) {
        found = s.FindKeyNoCase(key, found);
        if (found < 0) return -1;
    }
    return found;
}

int CountKey(const CProfileSection& s, const wchar_t* key) {
    int count = 0;
    for (int i = s.FindKeyNoCase(key); i >= 0; i = s.FindKeyNoCase(key, i)) ++count;
    return count;
}

// The entry a getter reads: a null index the key's first value, a negative one asks for a count
// (written back through index) and reads the first value, else the index-th value.
int EntryForIndex(const CProfileSection& s, const wchar_t* key, int* index, int countForQuery) {
    if (index == nullptr) return s.FindKeyNoCase(key);
    if (*index < 0) {
        *index = countForQuery;
        // The count has already been written back, so a caller asking about an absent key still
        // receives it although the result is -1.
        return s.FindKeyNoCase(key);
    }
    return FindByValueIndex(s, key, *index);
}

}  // namespace

CLxProfile::CLxProfile() noexcept = default;

// The profile owns its document. Pointers obtained from it end here, unless Detach has taken the
// document out first.
CLxProfile::~CLxProfile() { delete m_document; }

void CLxProfile::New() noexcept {
    delete m_document;
    // If memory runs out the profile is left without a document, a state the access methods answer
    // with FALSE.
    m_document = new (std::nothrow) CProfileDocument();
}

void CLxProfile::Attach(CProfileDocument* document) noexcept {
    // Attaching the document already held must do nothing; otherwise it would be deleted and then
    // kept as a dangling pointer.
    if (document == m_document) return;
    delete m_document;
    m_document = document;
}

// Ownership passes to the caller, who must delete the document or attach it again. The profile is
// empty afterwards.
CProfileDocument* CLxProfile::Detach() noexcept {
    CProfileDocument* document = m_document;
    m_document = nullptr;
    return document;
}

BOOL CLxProfile::Load(CProfileFile* file) noexcept {
    // The old document goes first, so after any failure here, even a null file, the profile is
    // empty and does not hold the earlier data.
    delete m_document;
    m_document = nullptr;
    if (file == nullptr) return FALSE;
    m_document = new (std::nothrow) CProfileDocument();
    if (m_document == nullptr) return FALSE;
    if (!m_document->Load(file, lxboard::profile::kCodePageProfile)) {
        // Part of a file is no document: nothing may read it or write it back.
        delete m_document;
        m_document = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CLxProfile::LoadFile(const wchar_t* path) noexcept {
    CProfileDiskFile file;
    // A file that cannot be opened leaves the current document in place, since Load has not been
    // called yet.
    if (path == nullptr || !file.OpenRead(path)) return FALSE;
    return Load(&file);
}

BOOL CLxProfile::Save(CProfileFile* file, const wchar_t* section) noexcept {
    // An incomplete document is refused, so that a partial copy does not overwrite the full data.
    if (m_document == nullptr || file == nullptr || m_document->IsIncomplete()) return FALSE;
    if (section == nullptr) return m_document->Save(file);
    CProfileSection* s = m_document->FindSectionNoCase(section);
    // An unknown section is a failure and writes nothing.
    return s ? s->Save(file) : FALSE;
}

BOOL CLxProfile::SaveFile(const wchar_t* path, const wchar_t* section) noexcept {
    if (m_document == nullptr) return FALSE;
    if (section == nullptr) return m_document->SaveFile(path);
    CProfileSection* s = m_document->FindSectionNoCase(section);
    return s ? m_document->SaveSectionFile(*s, path) : FALSE;
}

BOOL CLxProfile::GetData(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int* length,
                         int* index) noexcept {
    if (m_document == nullptr || key == nullptr) return FALSE;
    try {
        CProfileSection* s = m_document->FindSectionNoCase(section);
        if (s == nullptr) return FALSE;
        const int entry = EntryForIndex(*s, key, index, CountKey(*s, key));
        if (entry < 0) return FALSE;
        // The last argument allows a pure existence test: with neither buffer nor length the
        // result is TRUE when the entry was found.
        return CopyOut(s->GetValue(entry), buffer, length, true);
    } catch (...) {
        // The function is noexcept, so a failed allocation in the string work has to end as FALSE.
        return FALSE;
    }
}

BOOL CLxProfile::SetData(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                         int index) noexcept {
    if (m_document == nullptr || key == nullptr) return FALSE;
    try {
        const std::wstring k = lxboard::profile::Trim(key);
        const std::wstring v = lxboard::profile::Trim(value ? value : L"");
        CProfileSection* s = m_document->FindSectionNoCase(section);
        if (s == nullptr) {
            // Name and entry are both checked before the section is added, so a refused value does
            // not leave a new empty section behind.
            if (!CProfileSection::CanStoreSectionName(section)) return FALSE;
            if (!CProfileSection::CanStoreEntry(k, v)) return FALSE;
            s = m_document->AddSection(section);
            if (s == nullptr) return FALSE;
        }
        if (index < 0) index = 0;
        // The count decides between replacing, adding and refusing. With two values under the key,
        // index 0 or 1 overwrites, 2 appends a third, and 3 fails because it would leave a gap.
        const int count = CountKey(*s, key);
        if (count < index) return FALSE;
        if (count == index) return s->AddEntry(k.c_str(), v.c_str(), nullptr) >= 0 ? TRUE : FALSE;
        const int entry = FindByValueIndex(*s, key, index);
        // Checked with the key as the entry stores it, because only the value is replaced and the
        // entry's own spelling of the key stays.
        if (!CProfileSection::CanStoreEntry(s->GetKey(entry), v)) return FALSE;
        s->SetValue(entry, v.c_str());
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL CLxProfile::GetNotes(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int* length,
                          int* index) noexcept {
    if (m_document == nullptr) return FALSE;
    try {
        CProfileSection* s = m_document->FindSectionNoCase(section);
        if (s == nullptr) return FALSE;
        // A null key means the notes of the section itself. The buffer rules are those of GetData,
        // except that passing neither buffer nor length gives FALSE.
        if (key == nullptr) return CopyOut(s->GetNotes(), buffer, length, false);
        if (IsTrailingNotesKey(key)) return CopyOut(s->GetTrailingNotes(), buffer, length, false);
        const int entry = EntryForIndex(*s, key, index, s->GetCount());
        if (entry < 0) return FALSE;
        return CopyOut(s->GetEntryNotes(entry), buffer, length, false);
    } catch (...) {
        return FALSE;
    }
}

BOOL CLxProfile::SetNotes(const wchar_t* section, const wchar_t* key, const wchar_t* notes,
                          int index) noexcept {
    if (m_document == nullptr) return FALSE;
    try {
        CProfileSection* s = m_document->FindSectionNoCase(section);
        if (s == nullptr) {
            // Only an ordinary key can lead to a new entry, so only then is it tested, with the
            // empty value that entry would get. This comes before AddSection so that a bad key
            // adds no section.
            if (key != nullptr && !IsTrailingNotesKey(key) &&
                !CProfileSection::CanStoreEntry(lxboard::profile::Trim(key), std::wstring())) {
                return FALSE;
            }
            s = m_document->AddSection(section);
            if (s == nullptr) return FALSE;
        }
        if (key == nullptr) {
            s->SetNotes(notes);
            return TRUE;
        }
        if (IsTrailingNotesKey(key)) {
            s->SetTrailingNotes(notes);
            return TRUE;
        }
        if (index < 0) index = 0;
        const int count = CountKey(*s, key);
        if (count < index) return FALSE;
        // Notes need an entry to belong to, so an index just past the last value adds one with an
        // empty value.
        if (count == index) return s->AddEntry(key, L"", notes) >= 0 ? TRUE : FALSE;
        // Here index is below count, so the search cannot return -1.
        s->SetEntryNotes(FindByValueIndex(*s, key, index), notes);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL CLxProfile::Remove(const wchar_t* section, const wchar_t* key, int index) noexcept {
    if (m_document == nullptr) return FALSE;
    CProfileSection* s = m_document->FindSectionNoCase(section);
    // What is already absent counts as removed. The same holds for a negative index without
    // matches, while a specific value index that does not exist gives FALSE.
    if (s == nullptr) return TRUE;
    if (key != nullptr) {
        if (index < 0) {
            // Removal moves the following entries down by one, so the search resumes from i - 1 to
            // look at position i again. With matches at 3 and 4, removing 3 brings the second one
            // to 3, where it is found next.
            for (int i = s->FindKeyNoCase(key); i >= 0; i = s->FindKeyNoCase(key, i - 1)) {
                s->RemoveEntry(i);
            }
            return TRUE;
        }
        const int entry = FindByValueIndex(*s, key, index);
        return entry >= 0 && s->RemoveEntry(entry) ? TRUE : FALSE;
    }
    // The head is the document itself and stays; removing it empties its own entries and notes.
    if (s == m_document) {
        while (s->GetCount() > 0) s->RemoveEntry(s->GetCount() - 1);
        // A null pointer clears the notes; with the entries gone as well, the head is empty but
        // still usable.
        s->SetNotes(nullptr);
        s->SetTrailingNotes(nullptr);
        return TRUE;
    }
    // Only sections other than the head get here, so m_document itself stays valid.
    m_document->RemoveSection(s);
    return TRUE;
}
