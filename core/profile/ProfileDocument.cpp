// The profile document: parsing, writing and editing of the suite's text configuration format.
#include "LxBoard/ProfileDocument.h"

#include <algorithm>
#include <cstring>

#include "CodePage_p.h"
#include "ProfileText_p.h"

using lxboard::profile::IsSpace;
using lxboard::profile::Trim;

namespace {

// Reads configuration text into sections, entries and comments, edits them and writes them back.
// The document is itself a section: it holds what precedes the first header and heads a circular
// list of the named sections. Load cuts the bytes into lines and hands each, decoded, to
// ProfileParser, which adds to the last section; Encode walks the list with ProfileWriter, and
// EncodeForFile chooses the encoding. Edits of keys, values and names are first checked against
// what the reader could give back. A load that breaks off sets m_incomplete, which blocks saving
// until Clear.
const std::wstring kEmpty;
constexpr wchar_t kCrLf[] = L"\r\n";

void StripTrailingLineEnds(std::wstring& text) {
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
}

// Waiting comments end with exactly one line end once their group is closed.
void CloseNotes(std::wstring& notes) {
    // ParseLine adds a line end for a blank line after waiting comments, and the writer puts a
    // blank line after them, so without this each load and save would add one more.
    StripTrailingLineEnds(notes);
    if (!notes.empty()) notes += kCrLf;
}

bool HasLineBreak(const std::wstring& text) { return text.find_first_of(L"\r\n") != std::wstring::npos; }

// Stored form already: every line ends with CR LF and every non-empty line is a comment.
bool IsStoredForm(const std::wstring& text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(L'\n', pos);
        // An unfinished last line, or an LF without a CR before it, sends the text through the
        // rewriting in MakeNotes.
        if (end == std::wstring::npos || end == pos || text[end - 1] != L'\r') return false;
        std::size_t len = end - 1 - pos;
        if (len > 0 && text[pos] != L';') return false;
        if (len > 0 && IsSpace(text[end - 2])) return false;
        // The first CR found must be the one before the LF, so a stray CR inside the line is
        // refused.
        if (text.find(L'\r', pos) != end - 1) return false;
        pos = end + 1;
    }
    return true;
}

}  // namespace

std::wstring MakeNotesText(const wchar_t* text) noexcept {
    try {
        return lxboard::profile::MakeNotes(text);
    } catch (...) {
        return std::wstring();
    }
}

// Trims the end of each line, puts a ";" in front where it is missing and ends it with CR LF: "a",
// a blank line and "b" become ";a", ";" and ";b". Text already in stored form is returned
// unchanged, so its blank lines stay blank.
std::wstring lxboard::profile::MakeNotes(const wchar_t* text) {
    if (text == nullptr || *text == 0) return std::wstring();
    std::wstring in(text);
    if (IsStoredForm(in)) return in;
    std::wstring out;
    std::size_t pos = 0;
    while (pos < in.size()) {
        std::size_t end = in.find(L'\n', pos);
        std::wstring line = in.substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos);
        while (!line.empty() && IsSpace(line.back())) line.pop_back();
        if (line.empty() || line[0] != L';') line.insert(line.begin(), L';');
        out += line;
        out += kCrLf;
        if (end == std::wstring::npos) break;
        pos = end + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Files

CProfileFile::~CProfileFile() = default;

std::size_t CProfileMemoryFile::Read(void* data, std::size_t size) {
    // The subtraction relies on m_pos never passing the size, which Read and Write both keep true.
    // At the end n is 0, which Load takes as the end of the file.
    std::size_t n = std::min(size, m_bytes.size() - m_pos);
    if (n) std::memcpy(data, m_bytes.data() + m_pos, n);
    m_pos += n;
    return n;
}

bool CProfileMemoryFile::Write(const void* data, std::size_t size) {
    if (m_pos == m_bytes.size()) {
        m_bytes.append(static_cast<const char*>(data), size);
    } else {
        // Overwrites from m_pos and grows only by what sticks out: with 10 bytes held and m_pos at
        // 8, writing 5 bytes makes 13.
        if (m_pos + size > m_bytes.size()) m_bytes.resize(m_pos + size);
        std::memcpy(m_bytes.data() + m_pos, data, size);
    }
    m_pos += size;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sections

CProfileSection::CProfileSection() : m_prev(this), m_next(this) {}

// A section on its own is a ring of one, linked to itself, so the destructor can unlink it without
// testing for null.
CProfileSection::CProfileSection(std::wstring name) : m_prev(this), m_next(this), m_name(std::move(name)) {}

// Unlinks the section from its ring, so deleting it is all that is needed to take it out of a
// document.
CProfileSection::~CProfileSection() {
    m_prev->m_next = m_next;
    m_next->m_prev = m_prev;
}

// A bad index gives a reference to the shared empty string, so a caller cannot tell it from an
// empty text.
const std::wstring& CProfileSection::GetKey(int index) const noexcept {
    return index >= 0 && index < GetCount() ? m_entries[index]->key : kEmpty;
}

const std::wstring& CProfileSection::GetValue(int index) const noexcept {
    return index >= 0 && index < GetCount() ? m_entries[index]->value : kEmpty;
}

const std::wstring& CProfileSection::GetEntryNotes(int index) const noexcept {
    return index >= 0 && index < GetCount() ? m_entries[index]->notes : kEmpty;
}

// Searches from the entry behind "after", so passing the last result back in finds the next
// duplicate; a negative value starts at 0. An empty key matches whichever entry comes next.
int CProfileSection::FindKeyNoCase(const wchar_t* key, int after) const noexcept {
    if (key == nullptr) return -1;
    for (int i = after < 0 ? 0 : after + 1; i < GetCount(); ++i) {
        if (*key == 0 || lxboard::profile::EqualsNoCase(m_entries[i]->key, key)) return i;
    }
    return -1;
}

// Accepts only a pair that the writer can put on one line and ParseLine can split back into the
// same two texts. A leading ";" would turn the line into a comment, and outer white space would be
// trimmed away on reading.
bool CProfileSection::CanStoreEntry(const std::wstring& key, const std::wstring& value) noexcept {
    if (key.empty() || key[0] == L';' || HasLineBreak(key) || HasLineBreak(value)) return false;
    if (IsSpace(key.front()) || IsSpace(key.back())) return false;
    if (!value.empty() && (IsSpace(value.front()) || IsSpace(value.back()))) return false;
    const std::size_t eq = key.find(L'=');
    // The reader splits at the first "=" unless it is the line's first character.
    if (eq != std::wstring::npos && (eq > 0 || !value.empty())) return false;
    // "[k = v]" would read as a header; a bracketed key alone is written as "[k] =".
    if (!value.empty() && key.front() == L'[' && value.back() == L']') return false;
    return true;
}

// Other characters are fine because ParseLine removes only the outermost brackets: the name "a]b"
// is written as "[a]b]" and comes back whole.
bool CProfileSection::CanStoreSectionName(const std::wstring& name) noexcept { return !HasLineBreak(name); }

// Returns the new entry's index, or -1 when the pair is refused or an exception occurs. Duplicate
// keys are not checked for. The entry is complete before it joins the list, so a failure leaves
// the section unchanged.
int CProfileSection::AddEntry(const wchar_t* key, const wchar_t* value, const wchar_t* notes) noexcept {
    try {
        auto entry = std::make_unique<CProfileEntry>();
        entry->key = Trim(key ? key : L"");
        entry->value = Trim(value ? value : L"");
        if (!CanStoreEntry(entry->key, entry->value)) return -1;
        entry->notes = lxboard::profile::MakeNotes(notes);
        m_entries.push_back(std::move(entry));
        return GetCount() - 1;
    } catch (...) {
        return -1;
    }
}

// Returns the former key after a change, but the current one when the new key is refused, so only
// reading the key again shows which happened. A bad index or an exception gives an empty string.
std::wstring CProfileSection::SetKey(int index, const wchar_t* key) noexcept {
    if (index < 0 || index >= GetCount()) return std::wstring();
    try {
        CProfileEntry& e = *m_entries[index];
        std::wstring k = Trim(key ? key : L"");
        // The key is tested together with the present value, since some keys are valid only
        // without one: "=x" may stand alone but cannot take a value.
        if (!CanStoreEntry(k, e.value)) return e.key;
        std::swap(e.key, k);
        return k;
    } catch (...) {
        return std::wstring();
    }
}

// Follows the same return rule as SetKey, and tests the new value against the present key.
std::wstring CProfileSection::SetValue(int index, const wchar_t* value) noexcept {
    if (index < 0 || index >= GetCount()) return std::wstring();
    try {
        CProfileEntry& e = *m_entries[index];
        std::wstring v = Trim(value ? value : L"");
        if (!CanStoreEntry(e.key, v)) return e.value;
        std::swap(e.value, v);
        return v;
    } catch (...) {
        return std::wstring();
    }
}

std::wstring CProfileSection::SetEntryNotes(int index, const wchar_t* notes) noexcept {
    if (index < 0 || index >= GetCount()) return std::wstring();
    try {
        std::wstring n = lxboard::profile::MakeNotes(notes);
        std::swap(m_entries[index]->notes, n);
        return n;
    } catch (...) {
        return std::wstring();
    }
}

void CProfileSection::SetNotes(const wchar_t* notes) noexcept {
    try {
        // The new text is built before the assignment, so an exception leaves the old notes in
        // place.
        m_notes = lxboard::profile::MakeNotes(notes);
    } catch (...) {}
}

void CProfileSection::SetTrailingNotes(const wchar_t* notes) noexcept {
    try {
        m_trailingNotes = lxboard::profile::MakeNotes(notes);
    } catch (...) {}
}

bool CProfileSection::RemoveEntry(int index) noexcept {
    if (index < 0 || index >= GetCount()) return false;
    // The entry's notes go with it, and the indexes of all later entries drop by one.
    m_entries.erase(m_entries.begin() + index);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

struct ProfileParser {
    CProfileDocument& doc;
    // False right after a header, while comment lines still belong to the section's own notes; a
    // blank line or an entry sets it.
    bool started;

    // Loading into a document whose last section has entries carries on there, so leading comments
    // wait for the next entry.
    explicit ProfileParser(CProfileDocument& d) : doc(d), started(d.m_prev->GetCount() > 0) {}

    CProfileSection& Current() { return *doc.m_prev; }

    // Sorts one line into header, blank, comment or entry. After "[S]", ";a", a blank line, ";b"
    // and "k=1", the section's notes hold ";a" and entry k takes ";b". Waiting comments are kept
    // in m_trailingNotes, and they stay there if no entry follows.
    void ParseLine(std::wstring line) {
        lxboard::profile::TrimInPlace(line);
        CProfileSection& cur = Current();
        // Tested before the search for "=", so "[a=b]" is a header and not an entry.
        if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
            CloseNotes(cur.m_trailingNotes);
            started = false;
            doc.AppendSection(line.substr(1, line.size() - 2));
            return;
        }
        if (line.empty()) {
            if (!cur.m_trailingNotes.empty()) {
                // With entries present, the blank line is kept as part of the waiting comments.
                // Without any, the finished group moves to the section's own notes, set off by a
                // blank line.
                if (!cur.m_entries.empty()) {
                    cur.m_trailingNotes += kCrLf;
                } else {
                    cur.m_notes += kCrLf;
                    cur.m_notes += cur.m_trailingNotes;
                    cur.m_trailingNotes.clear();
                }
            }
            started = true;
            return;
        }
        if (line[0] == L';') {
            std::wstring& target = started ? cur.m_trailingNotes : cur.m_notes;
            target += line;
            target += kCrLf;
            return;
        }
        started = true;
        auto entry = std::make_unique<CProfileEntry>();
        const std::size_t eq = line.find(L'=');
        // A line that starts with "=" has no key before it, so the whole line becomes a key
        // without a value, as CanStoreEntry expects.
        if (eq != std::wstring::npos && eq > 0) {
            entry->key = line.substr(0, eq);
            while (!entry->key.empty() && IsSpace(entry->key.back())) entry->key.pop_back();
            std::size_t v = eq + 1;
            while (v < line.size() && IsSpace(line[v])) ++v;
            line.erase(0, v);
            entry->value = std::move(line);
        } else {
            entry->key = std::move(line);
        }
        entry->notes = std::move(cur.m_trailingNotes);
        // A moved-from string has no defined content, so it must be cleared before it gathers
        // comments for the next entry.
        cur.m_trailingNotes.clear();
        cur.m_entries.push_back(std::move(entry));
    }
};

CProfileDocument::CProfileDocument() = default;

CProfileDocument::~CProfileDocument() { Clear(); }

// Each delete unlinks a section and so moves m_next on, until the ring holds only the document.
// The document's own section data is emptied by hand, as the document itself stays.
void CProfileDocument::Clear() noexcept {
    while (m_next != this) delete m_next;
    m_incomplete = false;
    m_name.clear();
    m_notes.clear();
    m_trailingNotes.clear();
    m_entries.clear();
}

// Allocates before touching a link, so a failed allocation leaves the ring intact. The ring owns
// the section, and Clear deletes it.
CProfileSection* CProfileDocument::AppendSection(std::wstring name) {
    auto* s = new CProfileSection(std::move(name));
    s->m_prev = m_prev;
    s->m_next = this;
    m_prev->m_next = s;
    m_prev = s;
    return s;
}

// Adds to what the document already holds; call Clear first to replace it. A line is decoded only
// once it is whole, so a character split between two reads is not broken.
BOOL CProfileDocument::Load(CProfileFile* file, UINT codePage) noexcept {
    if (file == nullptr) return FALSE;
    try {
        ProfileParser parser(*this);
        std::string line;
        unsigned char head[3];
        std::size_t got = 0;
        // A read may give fewer bytes than asked for, so the loop goes on until it has three bytes
        // or gets none.
        while (got < 3) {
            std::size_t n = file->Read(head + got, 3 - got);
            if (n == 0) break;
            got += n;
        }
        // A UTF-8 mark overrides the caller's code page and is dropped; otherwise these bytes
        // begin the first line.
        if (got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
            codePage = lxboard::profile::kCodePageUtf8;
        } else {
            line.assign(reinterpret_cast<const char*>(head), got);
        }
        auto flush = [&]() {
            parser.ParseLine(lxboard::profile::DecodeText(line.data(), line.size(), codePage));
            line.clear();
        };
        // Any LF among the first bytes ends a line too.
        for (std::size_t nl; (nl = line.find('\n')) != std::string::npos;) {
            std::string rest = line.substr(nl + 1);
            line.resize(nl + 1);
            flush();
            line = std::move(rest);
        }
        // Fewer than three bytes means a read has already given nothing, so there is no more to
        // fetch.
        if (got == 3) {
            char chunk[16384];
            for (;;) {
                std::size_t n = file->Read(chunk, sizeof chunk);
                if (n == 0) break;
                const char* p = chunk;
                const char* end = chunk + n;
                while (p < end) {
                    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
                    if (nl == nullptr) {
                        // The start of a line waits here for the next chunk: from "a=1", LF, "b="
                        // the first line is parsed at once and "b=" is kept.
                        line.append(p, end);
                        break;
                    }
                    const char* stop = static_cast<const char*>(nl) + 1;
                    line.append(p, stop);
                    flush();
                    p = stop;
                }
            }
        }
        // The last line may end without an LF.
        if (!line.empty()) flush();
        CloseNotes(m_prev->m_trailingNotes);
        if (file->ReadFailed()) {
            // Only part of the file is here: it must never be written back in the whole's place.
            m_incomplete = true;
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        m_incomplete = true;
        return FALSE;
    }
}

BOOL CProfileDocument::LoadFile(const wchar_t* path, UINT codePage) noexcept {
    if (path == nullptr) return FALSE;
    CProfileDiskFile file;
    if (!file.OpenRead(path)) return FALSE;
    return Load(&file, codePage);
}

// ---------------------------------------------------------------------------------------------
// Writing

struct ProfileWriter {
    std::wstring out;

    void Entry(const CProfileEntry& e) {
        out += e.notes;
        out += e.key;
        if (!e.value.empty()) {
            out += L" = ";
            out += e.value;
        } else if (e.key.size() >= 2 && e.key.front() == L'[' && e.key.back() == L']') {
            // Read from a line such as "[x]=": alone it would read back as a section header.
            out += L" =";
        }
        out += kCrLf;
    }

    bool FirstEntryHasNotes(const CProfileSection& s) const {
        return !s.m_entries.empty() && !s.m_entries.front()->notes.empty();
    }

    // Writes the part before the first header, which has no name line of its own.
    void Head(const CProfileSection& s) {
        out += s.m_notes;
        // The blank line ends the section's own notes. Without it, ParseLine would add the first
        // entry's comments to them.
        if (!s.m_notes.empty() || FirstEntryHasNotes(s)) out += kCrLf;
        for (const auto& e : s.m_entries) Entry(*e);
        if (!s.m_entries.empty()) out += kCrLf;
        if (!s.m_trailingNotes.empty()) {
            out += s.m_trailingNotes;
            out += kCrLf;
        }
    }

    void Named(const CProfileSection& s) {
        out += L'[';
        out += s.m_name;
        out += L"]\r\n";
        out += s.m_notes;
        if (!s.m_notes.empty() || FirstEntryHasNotes(s)) out += kCrLf;
        for (const auto& e : s.m_entries) Entry(*e);
        // The blank line sets the closing comments apart from the last entry; the next one
        // separates this section from the following header.
        if (!s.m_trailingNotes.empty()) {
            out += kCrLf;
            out += s.m_trailingNotes;
        }
        out += kCrLf;
    }
};

namespace lxboard::profile {

// The bytes of a text in the profile code page, or UTF-8 with a byte-order mark when that code
// page cannot hold the text (or its bytes would start like a byte-order mark).
std::string EncodeForFile(const std::wstring& text, bool atStart, bool* ok) {
    std::string bytes;
    bool lossless = EncodeText(text, kCodePageProfile, bytes);
    // Load would take these bytes for a mark, drop them and decode the rest as UTF-8, so such text
    // is written as UTF-8 behind a real mark.
    const bool looksLikeMark = atStart && bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
                               static_cast<unsigned char>(bytes[1]) == 0xBB &&
                               static_cast<unsigned char>(bytes[2]) == 0xBF;
    *ok = true;
    if (lossless && !looksLikeMark) return bytes;
    if (!atStart) {
        *ok = false;
        return std::string();
    }
    std::string utf8;
    EncodeText(text, kCodePageUtf8, utf8);
    return "\xEF\xBB\xBF" + utf8;
}

}  // namespace lxboard::profile

// Unlike Save, this does not look at m_incomplete, and an exception gives an empty string.
std::string CProfileDocument::ToBytes() const noexcept {
    try {
        return Encode();
    } catch (...) {
        return std::string();
    }
}

std::string CProfileDocument::Encode() const {
    ProfileWriter w;
    std::size_t estimate = 0;
    const CProfileSection* s = this;
    // The document is both the first section and the end of the ring, so the test has to come
    // after the first pass.
    do {
        // Brackets, line ends and blank lines add at most 10 characters to a section, and " = "
        // with CR LF adds 5 to an entry, so the reserve covers the whole text.
        estimate += s->m_name.size() + s->m_notes.size() + s->m_trailingNotes.size() + 16;
        for (const auto& e : s->m_entries) estimate += e->key.size() + e->value.size() + e->notes.size() + 5;
        s = s->m_next;
    } while (s != this);
    w.out.reserve(estimate);
    w.Head(*this);
    for (const CProfileSection* s = m_next; s != this; s = s->m_next) w.Named(*s);
    bool ok = false;
    return lxboard::profile::EncodeForFile(w.out, true, &ok);
}

BOOL CProfileDocument::Save(CProfileFile* file) const noexcept {
    if (file == nullptr || m_incomplete) return FALSE;
    try {
        // Everything is encoded before the first write, so a failure in encoding leaves the file
        // untouched.
        std::string bytes = Encode();
        return file->Write(bytes.data(), bytes.size()) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

BOOL CProfileSection::Save(CProfileFile* file) const noexcept {
    if (file == nullptr) return FALSE;
    try {
        ProfileWriter w;
        w.Named(*this);
        const long long pos = file->Tell();
        bool ok = false;
        // Only at position 0 may the text fall back to UTF-8 with a mark; anywhere else it must
        // fit the profile code page or the save fails.
        std::string bytes = lxboard::profile::EncodeForFile(w.out, pos == 0, &ok);
        if (!ok) return FALSE;  // a mark cannot be put in the middle of a file
        return file->Write(bytes.data(), bytes.size()) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

BOOL CProfileDocument::SaveFile(const wchar_t* path) const noexcept {
    if (path == nullptr || *path == 0 || m_incomplete) return FALSE;
    try {
        std::string bytes = Encode();
        return lxboard::profile::ReplaceFileContents(path, bytes) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

// Writes the one section as a whole new file, so a mark is always possible. The m_incomplete
// tested is that of this document.
BOOL CProfileDocument::SaveSectionFile(const CProfileSection& section, const wchar_t* path) const noexcept {
    if (path == nullptr || *path == 0 || m_incomplete) return FALSE;
    try {
        ProfileWriter w;
        w.Named(section);
        bool ok = false;
        std::string bytes = lxboard::profile::EncodeForFile(w.out, true, &ok);
        return ok && lxboard::profile::ReplaceFileContents(path, bytes) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

// ---------------------------------------------------------------------------------------------
// Sections of the document

CProfileSection* CProfileDocument::FindSection(const wchar_t* name) const noexcept {
    // Null stands for the document itself, that is, the entries before the first header, while an
    // empty name looks for a section written as "[]".
    if (name == nullptr) return const_cast<CProfileDocument*>(this);
    for (CProfileSection* s = m_next; s != this; s = s->m_next) {
        if (s->m_name == name) return s;
    }
    return nullptr;
}

// Only A to Z are folded, so other letters must match exactly. Of several matching sections the
// first is returned.
CProfileSection* CProfileDocument::FindSectionNoCase(const wchar_t* name) const noexcept {
    if (name == nullptr) return const_cast<CProfileDocument*>(this);
    for (CProfileSection* s = m_next; s != this; s = s->m_next) {
        if (lxboard::profile::EqualsNoCase(s->m_name, name)) return s;
    }
    return nullptr;
}

// Here null means an empty name and adds a "[]" section. A name already in use is not refused; the
// new section goes last, where FindSection meets the older one first.
CProfileSection* CProfileDocument::AddSection(const wchar_t* name) noexcept {
    try {
        std::wstring n = name ? name : L"";
        if (!CanStoreSectionName(n)) return nullptr;
        return AppendSection(std::move(n));
    } catch (...) {
        return nullptr;
    }
}

bool CProfileDocument::RemoveSection(CProfileSection* section) noexcept {
    if (section == nullptr || section == this) return false;
    // Looks the pointer up in the ring without following it, so a section that is not in this
    // document is left alone and gives false.
    for (CProfileSection* s = m_next; s != this; s = s->m_next) {
        if (s == section) {
            delete s;
            return true;
        }
    }
    return false;
}
