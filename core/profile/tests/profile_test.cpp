// The profile text store: reading, writing, value indexes, notes, bounded getters, and that no
// key, value or name can change the lines of a saved file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "ProfileContent.h"
#include "LxBoard/LxProfile.h"
#include "TempFolder.h"

namespace {

using profile_test::Content;

// Returns the document even when the load fails, because a fatal assertion cannot be used in a
// function that returns a value. The default page 1252 is fixed, so results do not depend on the
// system's own code page.
std::unique_ptr<CProfileDocument> Parse(const std::string& bytes, UINT codePage = 1252) {
    auto doc = std::make_unique<CProfileDocument>();
    CProfileMemoryFile file(bytes);
    EXPECT_TRUE(doc->Load(&file, codePage));
    return doc;
}

// The assertion leaves only this helper; the calling test goes on. No code page is passed, so the
// texts loaded through it are kept to ASCII.
void LoadProfile(CLxProfile& profile, const std::string& bytes) {
    CProfileMemoryFile file(bytes);
    ASSERT_TRUE(profile.Load(&file));
}

// A null section saves the whole document. The bytes are returned after a failure too, so the
// caller's comparison still runs.
std::string SaveProfile(CLxProfile& profile, const wchar_t* section = nullptr) {
    CProfileMemoryFile out;
    EXPECT_TRUE(profile.Save(&out, section));
    return out.Bytes();
}

// The two-call form, as every caller uses it.
bool Get(CLxProfile& p, const wchar_t* section, const wchar_t* key, std::wstring* value,
         int* index = nullptr) {
    // Holds the size in characters including the closing null: "twelve chars" needs 13.
    int length = 0;
    // The wanted index is copied before the first call, since that call can replace *index with
    // the number of values under the key. An incoming -1 becomes 0 here, so the second call
    // fetches the first value.
    int valueIndex = index && *index > 0 ? *index : 0;
    // With a null buffer this only measures. For three values under one key and index -1, *index
    // comes back as 3; passing that on to the second call would ask for a value past the end.
    if (!p.GetData(section, key, nullptr, &length, index)) return false;
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length));
    if (!p.GetData(section, key, buffer.data(), &length, index ? &valueIndex : nullptr)) return false;
    *value = buffer.data();
    return true;
}

// A failed length query gives the marker text, so that a test can tell it from notes that are
// present but empty.
std::wstring Notes(CLxProfile& p, const wchar_t* section, const wchar_t* key) {
    int length = 0;
    if (!p.GetNotes(section, key, nullptr, &length, nullptr)) return L"<none>";
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length));
    EXPECT_TRUE(p.GetNotes(section, key, buffer.data(), &length, nullptr));
    return buffer.data();
}

// Holds the cases that reading must tell apart: notes closed by a blank line, a comment right
// above a key, a key without spaces around "=", and a section with notes of its own.
const std::string kExample =
    ";top\r\n\r\nwidth = 4\r\n;about pens\r\npen=3\r\n[Mode]\r\n;mode\r\nDays = 30\r\n";

}  // namespace

// Shows which owner each comment gets and the normal form the writer gives a file, which is then
// stable under a second round.
TEST(ProfileDocument, ExampleReadsAndWritesBackByteForByte) {
    auto doc = Parse(kExample);
    // The blank line after ";top" closes the group, so it belongs to the document and the notes of
    // "width" stay empty.
    EXPECT_EQ(doc->GetNotes(), L";top\r\n");
    ASSERT_EQ(doc->GetCount(), 2);
    EXPECT_EQ(doc->GetKey(0), L"width");
    EXPECT_EQ(doc->GetValue(0), L"4");
    EXPECT_EQ(doc->GetEntryNotes(0), L"");
    EXPECT_EQ(doc->GetKey(1), L"pen");
    EXPECT_EQ(doc->GetEntryNotes(1), L";about pens\r\n");
    CProfileSection* mode = doc->FindSection(L"Mode");
    ASSERT_NE(mode, nullptr);
    // No blank line stands between ";mode" and "Days", yet the comment belongs to the section
    // because it comes directly under the header.
    EXPECT_EQ(mode->GetNotes(), L";mode\r\n");
    EXPECT_EQ(mode->GetValue(mode->FindKeyNoCase(L"days")), L"30");

    // The writer puts spaces around "=", so "pen=3" becomes "pen = 3", and adds a blank line after
    // a section's notes and at each section's end.
    EXPECT_EQ(doc->ToBytes(),
              ";top\r\n\r\nwidth = 4\r\n;about pens\r\npen = 3\r\n\r\n[Mode]\r\n;mode\r\n\r\n"
              "Days = 30\r\n\r\n");
    // Writing what was written changes nothing more.
    EXPECT_EQ(Parse(doc->ToBytes())->ToBytes(), doc->ToBytes());
}

TEST(ProfileDocument, ByteOrderMarkSelectsUtf8AndIsNotText) {
    // The caller's code page is ignored after the mark.
    auto doc = Parse("\xEF\xBB\xBFkey = caf\xC3\xA9 \xED\x95\x9C\r\n", 1252);
    // A mark taken as text would become part of the first key, and the comparison with "key" would
    // fail.
    ASSERT_EQ(doc->GetCount(), 1);
    EXPECT_EQ(doc->GetKey(0), L"key");
    EXPECT_EQ(doc->GetValue(0), L"caf\u00E9 \uD55C");
    // Without the mark the given code page holds.
    auto ansi = Parse("key = caf\xE9\r\n", 1252);
    // The single byte E9 is a whole character in page 1252, but would be an incomplete sequence in
    // UTF-8.
    EXPECT_EQ(ansi->GetValue(0), L"caf\u00E9");
    // Two bytes of a mark are ordinary text.
    auto partial = Parse("\xEF\xBBk=v", 1252);
    // All three bytes EF BB BF are needed to switch; EF BB alone gives two characters of page 1252
    // in front of "k".
    EXPECT_EQ(partial->GetKey(0), L"\u00EF\u00BBk");
}

// A line is split at its first "=" and both halves are trimmed, so "a = b = c" gives key "a" and
// value "b = c". An "=" in first place is no separator but part of the key.
TEST(ProfileDocument, OddLines) {
    struct Case {
        const char* line;
        const wchar_t* key;
        const wchar_t* value;
        // The normal form of the line. An empty value is written as the bare key, except for
        // "[x]", which would then read as a header and so keeps its " =".
        const char* written;
    } cases[] = {
        {"=value", L"=value", L"", "=value\r\n"},
        {"a = b = c", L"a", L"b = c", "a = b = c\r\n"},
        {"flag", L"flag", L"", "flag\r\n"},
        {"  spaced   =   out  ", L"spaced", L"out", "spaced = out\r\n"},
        {"k=", L"k", L"", "k\r\n"},
        {"[", L"[", L"", "[\r\n"},
        {"tab\t=\tv\tw", L"tab", L"v\tw", "tab = v\tw\r\n"},
        {"[x]=", L"[x]", L"", "[x] =\r\n"},  // not a header, and not written as one
    };
    // A fresh document for each case keeps one odd line from influencing the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto doc = Parse(std::string(c.line) + "\r\n");
        ASSERT_EQ(doc->GetCount(), 1);
        EXPECT_EQ(doc->GetKey(0), c.key);
        EXPECT_EQ(doc->GetValue(0), c.value);
        // The added line end is the blank line that closes the section.
        EXPECT_EQ(doc->ToBytes(), std::string(c.written) + "\r\n");
    }
}

// Checks how headers divide the text and how the exact lookup differs from the one that ignores
// case.
TEST(ProfileDocument, HeadersAndLineEnds) {
    // LF-only lines, a last line without line end, keys before the first header.
    auto doc = Parse("first = 1\n[ A ]\nx = 1\n[]\ny = 2\n[X]\nz = 3\n[x]\nz = 4");
    // Keys before the first header belong to the document itself, which is also the first section.
    EXPECT_EQ(doc->GetValue(doc->FindKeyNoCase(L"FIRST")), L"1");
    // Spaces within the brackets are part of the name: "[ A ]" is not found as "A".
    ASSERT_NE(doc->FindSection(L" A "), nullptr);
    EXPECT_EQ(doc->FindSection(L"A"), nullptr);
    // "[]" opens a real section with an empty name. It is a different object from the head, which
    // a null name selects.
    CProfileSection* empty = doc->FindSection(L"");
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, doc.get());
    EXPECT_EQ(empty->GetValue(0), L"2");
    EXPECT_EQ(doc->FindSection(nullptr), doc.get());
    // Two sections whose names differ only in case: both lookups find the first.
    CProfileSection* upper = doc->FindSectionNoCase(L"x");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetName(), L"X");
    EXPECT_EQ(doc->FindSectionNoCase(L"X"), upper);
    // The exact lookup passes over "[X]" and reaches the second section. Its value 4 also shows
    // that the last line is read without a line end.
    EXPECT_EQ(doc->FindSection(L"x")->GetValue(0), L"4");
}

// Follows groups of comments, separated by blank lines, to the section, to a key, or to the end of
// the section.
TEST(ProfileDocument, NotesBlankLinesAndTrailingComments) {
    const std::string text =
        "[S]\r\n;under header\r\n\r\n;waits\r\n\r\n;for key\r\nk = 1\r\n;after last\r\n\r\n;too\r\n";
    auto doc = Parse(text);
    CProfileSection* s = doc->FindSection(L"S");
    ASSERT_NE(s, nullptr);
    // A comment group closed by a blank line before any entry joins the section's notes.
    EXPECT_EQ(s->GetNotes(), L";under header\r\n\r\n;waits\r\n");
    // Only the group directly above the key belongs to it; the earlier groups have already gone to
    // the section.
    EXPECT_EQ(s->GetEntryNotes(0), L";for key\r\n");
    // No entry follows these comments, so they are kept apart as trailing notes, with the blank
    // line between the groups.
    EXPECT_EQ(s->GetTrailingNotes(), L";after last\r\n\r\n;too\r\n");
    const std::string saved = doc->ToBytes();
    EXPECT_EQ(saved,
              "[S]\r\n;under header\r\n\r\n;waits\r\n\r\n;for key\r\nk = 1\r\n\r\n;after last\r\n"
              "\r\n;too\r\n\r\n");
    // The writer adds a blank line after "k = 1", so the bytes differ from the input; Content
    // ignores blank lines and compares what is said.
    EXPECT_EQ(Content(*Parse(saved)), Content(*doc));
}

// Values are numbered from 0 among entries whose keys match without regard to case. Here a, b and
// c are 0, 1 and 2, and "other" takes no number.
TEST(LxProfile, RepeatedKeysAndValueIndexes) {
    CLxProfile p;
    LoadProfile(p, "[S]\r\nitem = a\r\nother = x\r\nITEM = b\r\nitem = c\r\n");
    std::wstring v;
    // With -1 the call reports how many values there are, while Get still returns the first.
    int index = -1;
    ASSERT_TRUE(Get(p, L"s", L"item", &v, &index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(v, L"a");
    index = 2;
    ASSERT_TRUE(Get(p, L"S", L"Item", &v, &index));
    EXPECT_EQ(v, L"c");
    // Three values have the indexes 0 to 2, so reading at 3 fails, although writing at 3 appends.
    index = 3;
    EXPECT_FALSE(p.GetData(L"S", L"item", nullptr, nullptr, &index));
    // Index 3 is one past the last: a fourth entry; 5 leaves a gap and fails.
    EXPECT_TRUE(p.SetData(L"S", L"item", L"d", 3));
    // Four values exist by now, so 4 is the highest index that could be written and 5 is refused.
    EXPECT_FALSE(p.SetData(L"S", L"item", L"f", 5));
    index = 3;
    ASSERT_TRUE(Get(p, L"S", L"item", &v, &index));
    EXPECT_EQ(v, L"d");
    // Replaces the value in its place and keeps the stored spelling of the key: the saved line is
    // "ITEM = B2", not "item = B2".
    EXPECT_TRUE(p.SetData(L"S", L"item", L"B2", 1));
    index = 1;
    ASSERT_TRUE(Get(p, L"S", L"item", &v, &index));
    EXPECT_EQ(v, L"B2");
    // Existence test: null buffer, null length.
    EXPECT_TRUE(p.GetData(L"S", L"other", nullptr, nullptr, nullptr));
    EXPECT_FALSE(p.GetData(L"S", L"missing", nullptr, nullptr, nullptr));
    EXPECT_FALSE(p.GetData(L"Nope", L"item", nullptr, nullptr, nullptr));
    // A null key names no value, so even the existence test fails.
    EXPECT_FALSE(p.GetData(L"S", nullptr, nullptr, nullptr, nullptr));
    // A new section and key land at the end.
    EXPECT_TRUE(p.SetData(L"New", L"k", L"  v  "));
    ASSERT_TRUE(Get(p, L"NEW", L"K", &v));
    // Spaces around a value are dropped when it is set, as they would be when the line is read
    // back.
    EXPECT_EQ(v, L"v");
    // A null section means the head, whose entries are written before the first header although
    // this one was added last.
    EXPECT_TRUE(p.SetData(nullptr, L"head", L"h"));
    EXPECT_EQ(SaveProfile(p),
              "head = h\r\n\r\n[S]\r\nitem = a\r\nother = x\r\nITEM = B2\r\nitem = c\r\nitem = d\r\n"
              "\r\n[New]\r\nk = v\r\n\r\n");
}

// The key argument chooses the notes: null for the section's own, LXPROFILE_TRAILING_NOTES for
// those after the last entry, any other text for an entry.
TEST(LxProfile, NotesThroughTheProfile) {
    CLxProfile p;
    LoadProfile(p, "[S]\r\n;sec\r\na = 1\r\n;on b\r\nb = 2\r\n;tail\r\n");
    EXPECT_EQ(Notes(p, L"S", nullptr), L";sec\r\n");
    EXPECT_EQ(Notes(p, L"S", L"B"), L";on b\r\n");
    EXPECT_EQ(Notes(p, L"S", LXPROFILE_TRAILING_NOTES), L";tail\r\n");
    int index = -1;
    int length = 0;
    ASSERT_TRUE(p.GetNotes(L"S", L"b", nullptr, &length, &index));
    EXPECT_EQ(index, 2);  // every entry of the section, not only those with the key
    // Unlike GetData, GetNotes has no existence test: without a buffer and a length it fails.
    EXPECT_FALSE(p.GetNotes(L"S", L"b", nullptr, nullptr, nullptr));

    // Each line receives its own ";" and a full line end, so a single "\n" is enough to separate
    // two comments.
    EXPECT_TRUE(p.SetNotes(L"S", L"a", L"first\nsecond", 0));
    EXPECT_EQ(Notes(p, L"S", L"a"), L";first\r\n;second\r\n");
    // A line that already begins with ";" is not given a second one.
    EXPECT_TRUE(p.SetNotes(L"S", L"a", L";first", 0));
    EXPECT_EQ(Notes(p, L"S", L"a"), L";first\r\n");
    // Notes read back are written back unchanged, blank lines included.
    EXPECT_TRUE(p.SetNotes(L"S", nullptr, L";x\r\n\r\n;y\r\n", 0));
    EXPECT_EQ(Notes(p, L"S", nullptr), L";x\r\n\r\n;y\r\n");
    // Notes for a key that does not exist create it with an empty value, as the read below
    // confirms.
    EXPECT_TRUE(p.SetNotes(L"S", L"c", L"new key", 0));
    EXPECT_EQ(Notes(p, L"S", L"c"), L";new key\r\n");
    std::wstring v;
    EXPECT_TRUE(Get(p, L"S", L"c", &v));
    EXPECT_EQ(v, L"");
    // "c" has one entry, at index 0, so index 2 would leave a gap.
    EXPECT_FALSE(p.SetNotes(L"S", L"c", L"gap", 2));
}

// The index argument removes one value and -1 removes all values of a key; a null key widens the
// removal to the section.
TEST(LxProfile, Remove) {
    CLxProfile p;
    LoadProfile(p, "[S]\r\nk = 1\r\nj = 2\r\nk = 3\r\nk = 4\r\n[T]\r\nt = 1\r\n");
    // Takes out the second "k", the one with value 3. The other two move together and the count
    // below is 2.
    EXPECT_TRUE(p.Remove(L"S", L"k", 1));
    int index = -1;
    EXPECT_TRUE(p.GetData(L"S", L"k", nullptr, nullptr, &index));
    EXPECT_EQ(index, 2);
    // Two values are left, so index 5 names nothing and the call reports failure.
    EXPECT_FALSE(p.Remove(L"S", L"k", 5));
    // The other key "j" survives, since only entries matching "k" without regard to case are
    // removed.
    EXPECT_TRUE(p.Remove(L"S", L"K", -1));
    EXPECT_FALSE(p.GetData(L"S", L"k", nullptr, nullptr, nullptr));
    EXPECT_TRUE(p.GetData(L"S", L"j", nullptr, nullptr, nullptr));
    // Removing a section that does not exist counts as success, unlike an index that does not
    // exist.
    EXPECT_TRUE(p.Remove(L"Missing", nullptr, 0));
    // The section goes with its header; its name is matched without regard to case.
    EXPECT_TRUE(p.Remove(L"t", nullptr, 0));
    EXPECT_EQ(SaveProfile(p), "[S]\r\nj = 2\r\n\r\n");
    // Neither section nor key: the head's own contents go, the named sections stay.
    ASSERT_TRUE(p.SetData(nullptr, L"h", L"1"));
    ASSERT_TRUE(p.SetNotes(nullptr, nullptr, L"head notes"));
    EXPECT_TRUE(p.Remove(nullptr, nullptr, 0));
    EXPECT_EQ(SaveProfile(p), "[S]\r\nj = 2\r\n\r\n");
}

// Attach lends the profile a document made elsewhere, and changes through the profile are made in
// that same object.
TEST(LxProfile, WorksOnACallersDocument) {
    auto* doc = new CProfileDocument();
    CProfileMemoryFile file("[Language]\r\nIndex = 3\r\n");
    ASSERT_TRUE(doc->Load(&file, 0));
    CLxProfile p;
    p.Attach(doc);
    std::wstring v;
    ASSERT_TRUE(Get(p, L"language", L"index", &v));
    EXPECT_EQ(v, L"3");
    ASSERT_TRUE(p.SetData(L"Language", L"Index", L"4"));
    // Detach returns the same pointer and leaves the profile without a document, so deleting it is
    // again the test's task. Without this call the test would have no claim to the pointer it
    // deletes below.
    EXPECT_EQ(p.Detach(), doc);
    EXPECT_EQ(p.GetDocument(), nullptr);
    EXPECT_EQ(doc->ToBytes(), "[Language]\r\nIndex = 4\r\n\r\n");
    delete doc;
}

// Covers both sides of the length argument: the exact size succeeds, and a smaller one writes no
// further than the capacity given.
TEST(LxProfile, GettersNeverWriteBeyondTheCallersBuffer) {
    CLxProfile p;
    LoadProfile(p, "[S]\r\n;note\r\nk = twelve chars\r\n");
    int length = 0;
    ASSERT_TRUE(p.GetData(L"S", L"k", nullptr, &length, nullptr));
    // Twelve characters and the closing null.
    ASSERT_EQ(length, 13);
    // A heap block of exactly the reported size: a longer copy trips the address sanitizer.
    auto exact = std::make_unique<wchar_t[]>(13);
    EXPECT_TRUE(p.GetData(L"S", L"k", exact.get(), &length, nullptr));
    EXPECT_STREQ(exact.get(), L"twelve chars");

    // 12 is the edge case: the text itself would fit, but not its null.
    for (int capacity : {0, 1, 5, 12}) {
        SCOPED_TRACE(capacity);
        // Four extra characters behind the stated capacity act as a guard. With capacity 5 the
        // vector holds 9, and positions 5 to 8 must still be "#" afterwards.
        std::vector<wchar_t> small(static_cast<std::size_t>(capacity) + 4, L'#');
        int len = capacity;
        EXPECT_FALSE(p.GetData(L"S", L"k", small.data(), &len, nullptr));
        EXPECT_EQ(len, 13);  // the size needed
        for (std::size_t i = static_cast<std::size_t>(capacity); i < small.size(); ++i) {
            EXPECT_EQ(small[i], L'#');
        }
        // A refused call leaves an empty string where there is room for the null. At capacity 0
        // the first character belongs to the guard and must not change.
        if (capacity > 0) {
            EXPECT_EQ(small[0], L'\0');
        }
    }
    wchar_t unbounded[64];
    // A buffer without a length is refused, since nothing says how much may be written.
    EXPECT_FALSE(p.GetData(L"S", L"k", unbounded, nullptr, nullptr));

    int notesLength = 0;
    ASSERT_TRUE(p.GetNotes(L"S", nullptr, nullptr, &notesLength, nullptr));
    // One character less than the reported size, to show that notes follow the same limit.
    std::vector<wchar_t> notes(static_cast<std::size_t>(notesLength) - 1, L'#');
    int len = notesLength - 1;
    EXPECT_FALSE(p.GetNotes(L"S", nullptr, notes.data(), &len, nullptr));
}

// A profile starts without a document. Setting a value does not create one, so calls fail until
// New, Attach or a successful Load.
TEST(LxProfile, NoDocumentAndNullStreams) {
    CLxProfile p;
    EXPECT_FALSE(p.GetData(nullptr, L"k", nullptr, nullptr, nullptr));
    EXPECT_FALSE(p.SetData(nullptr, L"k", L"v"));
    EXPECT_FALSE(p.SetNotes(nullptr, nullptr, L"n"));
    // With a document a missing section counts as removed; without one the call fails.
    EXPECT_FALSE(p.Remove(L"s", nullptr));
    CProfileMemoryFile out;
    EXPECT_FALSE(p.Save(&out));
    LoadProfile(p, "k = v\r\n");
    // The cast picks the overload, as a bare null could also mean a COM stream. The failed load
    // also drops the document loaded just before.
    EXPECT_FALSE(p.Load(static_cast<CProfileFile*>(nullptr)));
    EXPECT_EQ(p.GetDocument(), nullptr);
    EXPECT_FALSE(p.GetData(nullptr, L"k", nullptr, nullptr, nullptr));
}

TEST(LxProfile, SavesOneNamedSection) {
    CLxProfile p;
    LoadProfile(p, "h = 1\r\n[A]\r\na = 1\r\n[B]\r\n;b notes\r\nb = 2\r\n");
    // The name is matched without regard to case, and the header keeps its stored spelling "[B]".
    // The head's entries and "[A]" are left out.
    EXPECT_EQ(SaveProfile(p, L"b"), "[B]\r\n;b notes\r\n\r\nb = 2\r\n\r\n");
    CProfileMemoryFile out;
    EXPECT_FALSE(p.Save(&out, L"C"));
}

// Whatever keys, values, names and notes a program sets, the saved file reads back as the same
// sections and entries: nothing set can add, split or hide a line.
TEST(LxProfile, SetTextsCannotInjectOrLoseLines) {
    CLxProfile p;
    LoadProfile(p, "[S]\r\n=odd\r\nkeep = 1\r\n");
    // Content returns copied strings, so this list stays unchanged by what the calls below do to
    // the document.
    const std::vector<std::wstring> before = Content(*p.GetDocument());

    // Each of these would be read back as something else. "a=b" would split at its "=", ";comment"
    // would be a comment, and "[Evil" with "x]" would be written as "[Evil = x]", which starts and
    // ends like a header.
    struct Attempt {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } refused[] = {
        {L"S", L"k", L"x\r\n[Evil]\r\nadmin = 1"},
        {L"S", L"k", L"line\nbreak"},
        {L"S", L"k", L"cr\ronly"},
        {L"S", L"a=b", L"v"},
        {L"S", L"a=b", L""},
        {L"S", L";comment", L"v"},
        {L"S", L"[Evil", L"x]"},
        {L"S", L"", L"v"},
        {L"S", L"key\nnext", L"v"},
        {L"S", L"=odd", L"now with value"},  // "=odd = v" would read as one key
        {L"Evil]\r\n[Other", L"k", L"v"},
        {L"New\n", L"k", L"v"},
    };
    for (const Attempt& a : refused) {
        // The row number identifies the case, since the texts themselves hold line breaks.
        SCOPED_TRACE(testing::Message() << "key index " << (&a - refused));
        EXPECT_FALSE(p.SetData(a.section, a.key, a.value));
    }
    // A refusal changes nothing at all: not even the section of a rejected call has been added.
    EXPECT_EQ(Content(*p.GetDocument()), before);

    // Texts that are safe to store: "=" and brackets inside a value, a bracket-led key.
    EXPECT_TRUE(p.SetData(L"S", L"expr", L"a = b ; [c]"));
    // "[x = y" does not end in a bracket, so it is an entry and not a header.
    EXPECT_TRUE(p.SetData(L"S", L"[x", L"y"));
    // This pair is written as "[Evil] =", because the bare key would be a header.
    EXPECT_TRUE(p.SetData(L"S", L"[Evil]", L""));
    // A ";" matters only at the start of a line, and here the key stands before it.
    EXPECT_TRUE(p.SetData(L"S", L"v", L";not a comment"));
    // Notes are comment lines whatever they hold.
    EXPECT_TRUE(p.SetNotes(L"S", L"keep", L"a\n[Evil]\nadmin = 1\r\n", 0));
    // The text after the line break becomes a comment of its own, so "[Tail]" opens no section.
    EXPECT_TRUE(p.SetNotes(L"S", LXPROFILE_TRAILING_NOTES, L"\n[Tail]", 0));
    // Setting notes can create a key, so it applies the same rule to the key's text.
    EXPECT_FALSE(p.SetNotes(L"S", L"a=b", L"n", 0));

    // The comparison after a full save and load is the real proof: accepted texts must come back
    // as the same entries.
    auto reread = Parse(SaveProfile(p));
    EXPECT_EQ(Content(*reread), Content(*p.GetDocument()));
    EXPECT_EQ(reread->FindSectionNoCase(L"Evil"), nullptr);
    EXPECT_EQ(reread->FindSectionNoCase(L"Tail"), nullptr);
    CProfileSection* s = reread->FindSection(L"S");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetValue(s->FindKeyNoCase(L"expr")), L"a = b ; [c]");
    EXPECT_EQ(s->GetValue(s->FindKeyNoCase(L"[x")), L"y");
    EXPECT_GE(s->FindKeyNoCase(L"[Evil]"), 0);
    EXPECT_EQ(s->GetValue(s->FindKeyNoCase(L"v")), L";not a comment");

    // The section interface refuses the same texts.
    EXPECT_EQ(s->AddEntry(L"a=b", L"v", nullptr), -1);
    // SetValue returns the value now stored, so a refusal shows as the old value still being
    // there.
    EXPECT_EQ(s->SetValue(0, L"x\ny"), s->GetValue(0));
    EXPECT_EQ(reread->AddSection(L"a\nb"), nullptr);
}

TEST(LxProfile, TextOutsideTheCodePageIsKeptAsUtf8) {
    CLxProfile p;
    // SetData needs a document, and New supplies an empty one.
    p.New();
    ASSERT_TRUE(p.SetData(L"S", L"k", L"caf\u00E9"));
    std::string ansi = SaveProfile(p);
    EXPECT_EQ(ansi, "[S]\r\nk = caf\xE9\r\n\r\n");  // readable as before: no mark

    // Korean and Hebrew letters have no place in page 1252, so the whole file has to change its
    // form.
    ASSERT_TRUE(p.SetData(L"S", L"title", L"\uD55C\uAE00 \u05E2\u05D1"));
    std::string wide = SaveProfile(p);
    ASSERT_GE(wide.size(), 3u);
    EXPECT_EQ(wide.substr(0, 3), "\xEF\xBB\xBF");
    auto back = Parse(wide, 1252);
    CProfileSection* s = back->FindSection(L"S");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetValue(s->FindKeyNoCase(L"title")), L"\uD55C\uAE00 \u05E2\u05D1");
    // The older value is now stored as the two bytes C3 A9 instead of E9, and reads back as the
    // same text.
    EXPECT_EQ(s->GetValue(s->FindKeyNoCase(L"k")), L"caf\u00E9");

    // Text whose bytes would begin like a mark is written with a real one.
    CLxProfile mark;
    mark.New();
    // In page 1252 these three characters are the bytes EF BB BF. Without a real mark before them
    // the reader would swallow them and take the rest as UTF-8.
    ASSERT_TRUE(mark.SetData(nullptr, L"\u00EF\u00BB\u00BFkey", L"v"));
    auto reread = Parse(SaveProfile(mark), 1252);
    EXPECT_EQ(reread->GetKey(0), L"\u00EF\u00BB\u00BFkey");

    // One section in the middle of a file cannot switch to UTF-8: refused, not garbled.
    CProfileMemoryFile out;
    // One byte already in the output means the section does not start the file, where alone a mark
    // is recognised. The section holds "title", which needs UTF-8.
    out.Write("x", 1);
    EXPECT_FALSE(p.Save(&out, L"S"));
}

TEST(ProfileFiles, SaveReplacesTheOldFileWhole) {
    TempFolder dir;
    dir.Write("cfg.ini", "[Language]\r\nIndex = 3\r\n");
    CLxProfile p;
    ASSERT_TRUE(p.LoadFile(dir.File("cfg.ini").c_str()));
    ASSERT_TRUE(p.SetData(L"Language", L"Index", L"21"));
    ASSERT_TRUE(p.SaveFile(dir.File("cfg.ini").c_str()));
    EXPECT_EQ(dir.Read("cfg.ini"), "[Language]\r\nIndex = 21\r\n\r\n");
    // The new text goes to a file with ".tmp" added to the name, and none is left behind after
    // success.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "cfg.ini.tmp"));

    // When the new file cannot be written, the old one stays as it was.
    std::filesystem::create_directory(dir.Path() / "cfg.ini.tmp");
    ASSERT_TRUE(p.SetData(L"Language", L"Index", L"5"));
    // A folder has taken the temporary name, so that file cannot be opened. The failure comes
    // before the old file is touched.
    EXPECT_FALSE(p.SaveFile(dir.File("cfg.ini").c_str()));
    EXPECT_EQ(dir.Read("cfg.ini"), "[Language]\r\nIndex = 21\r\n\r\n");

    EXPECT_FALSE(p.LoadFile(dir.File("missing.ini").c_str()));
    CProfileDocument doc;
    EXPECT_FALSE(doc.LoadFile(dir.File("missing.ini").c_str(), 0));
}

namespace {

// Gives its bytes, then fails every read (a disk or network error part-way through a file).
class BrokenFile : public CProfileFile {
public:
    explicit BrokenFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::size_t Read(void* data, std::size_t size) override {
        // A request is filled only as far as bytes remain: with 3 left, a read of 10 returns 3 and
        // only the next one fails.
        const std::size_t n = std::min(size, m_bytes.size() - m_pos);
        if (n == 0) {
            // Returning 0 alone would look like the end of the file; the flag marks it as an
            // error.
            m_failed = true;
            return 0;
        }
        std::memcpy(data, m_bytes.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    bool Write(const void*, std::size_t) override { return false; }
    bool ReadFailed() const noexcept override { return m_failed; }

private:
    std::string m_bytes;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

}  // namespace

TEST(ProfileFiles, AReadErrorFailsTheLoadAndThePartIsNeverSaved) {
    TempFolder dir;
    const std::string whole = "[Language]\r\nIndex = 3\r\n[Mode]\r\nDays = 30\r\n";
    dir.Write("cfg.ini", whole);

    // The parts end after a whole line, inside a header, and before the first byte. The first
    // would be a valid profile by itself, so only the error can reveal that text is lost.
    for (const std::string& part :
         {std::string("[Language]\r\nIndex = 3\r\n"), std::string("[La"), std::string()}) {
        SCOPED_TRACE(part);
        CProfileDocument doc;
        BrokenFile broken(part);
        EXPECT_FALSE(doc.Load(&broken, 1252));
        EXPECT_TRUE(doc.IsIncomplete());
        // The document remembers the failed read and refuses to save, so the part cannot replace
        // the whole file on disk.
        EXPECT_FALSE(doc.SaveFile(dir.File("cfg.ini").c_str()));
        CProfileMemoryFile out;
        EXPECT_FALSE(doc.Save(&out));
        EXPECT_EQ(out.Bytes(), "");
        // Emptied on purpose, the document is the caller's own again.
        doc.Clear();
        EXPECT_TRUE(doc.Save(&out));

        CLxProfile p;
        BrokenFile again(part);
        EXPECT_FALSE(p.Load(&again));
        // The profile keeps no document after a failed load, so both saves below have nothing to
        // write.
        EXPECT_EQ(p.GetDocument(), nullptr);
        EXPECT_FALSE(p.SaveFile(dir.File("cfg.ini").c_str()));
        EXPECT_FALSE(p.SaveFile(dir.File("cfg.ini").c_str(), L"Language"));
    }
    // Every pass tried three times to save over this file, and it still holds both sections.
    EXPECT_EQ(dir.Read("cfg.ini"), whole);

    // A caller's document that could not be read whole is refused by the profile as well.
    auto part = std::make_unique<CProfileDocument>();
    BrokenFile broken("k = v\r\n");
    EXPECT_FALSE(part->Load(&broken, 1252));
    CLxProfile p;
    // The profile takes over the pointer, so the smart pointer has to let go of it first.
    p.Attach(part.release());
    CProfileMemoryFile out;
    EXPECT_FALSE(p.Save(&out));
    EXPECT_FALSE(p.Save(&out, nullptr));
    EXPECT_EQ(out.Bytes(), "");

    // A folder opens on some systems, but reading it fails: no load, no document.
    std::filesystem::create_directory(dir.Path() / "folder.ini");
    CLxProfile folder;
    EXPECT_FALSE(folder.LoadFile(dir.File("folder.ini").c_str()));
    EXPECT_EQ(folder.GetDocument(), nullptr);
}

TEST(ProfileFiles, OneSectionIsSavedThroughTheTemporaryFileToo) {
    TempFolder dir;
    dir.Write("cfg.ini", "old\r\n");
    CLxProfile p;
    LoadProfile(p, "h = 1\r\n[A]\r\na = 1\r\n[B]\r\nb = 2\r\n");
    // The old content is replaced by the one section, not merged with it.
    ASSERT_TRUE(p.SaveFile(dir.File("cfg.ini").c_str(), L"b"));
    EXPECT_EQ(dir.Read("cfg.ini"), "[B]\r\nb = 2\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "cfg.ini.tmp"));
    EXPECT_FALSE(p.SaveFile(dir.File("cfg.ini").c_str(), L"C"));

    // The same obstacle as for a whole save: with the temporary name taken, the file keeps section
    // B.
    std::filesystem::create_directory(dir.Path() / "cfg.ini.tmp");
    EXPECT_FALSE(p.SaveFile(dir.File("cfg.ini").c_str(), L"A"));
    EXPECT_EQ(dir.Read("cfg.ini"), "[B]\r\nb = 2\r\n\r\n");
}

#if defined(_WIN32)
#include <windows.h>

#include <lxcom/ptr.h>
#include <lxw/handles.h>

namespace {

// A stream that fails every write after the first `budget` bytes.
class FailingStream : public IStream {
public:
    explicit FailingStream(ULONG budget) : m_budget(budget) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts, as the object lives on the test's stack and must not be deleted by a
    // Release.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* got) override {
        // No bytes together with S_FALSE is how a COM stream reports its end.
        if (got) *got = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG size, ULONG* done) override {
        // A write that exceeds what is left is refused whole. With a budget of 4, a write of 3
        // succeeds and a following write of 2 stores nothing.
        if (size > m_budget) {
            if (done) *done = 0;
            return STG_E_MEDIUMFULL;
        }
        m_budget -= size;
        if (done) *done = size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER* pos) override {
        if (pos) pos->QuadPart = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    ULONG m_budget;
};

}  // namespace

TEST(LxProfileStream, LoadsAndSavesThroughComStreams) {
    lxcom::ComPtr<IStream> stream;
    // TRUE lets the stream free its memory on the last release.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    ULONG done = 0;
    ASSERT_EQ(stream->Write(kExample.data(), static_cast<ULONG>(kExample.size()), &done), S_OK);
    LARGE_INTEGER zero{};
    // Writing left the position at the end, where Load would find no bytes.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    CLxProfile p;
    ASSERT_TRUE(p.Load(stream.get()));
    std::wstring v;
    ASSERT_TRUE(Get(p, L"mode", L"days", &v));
    EXPECT_EQ(v, L"30");

    lxcom::ComPtr<IStream> out;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, out.put()), S_OK);
    ASSERT_TRUE(p.Save(out.get()));
    STATSTG st{};
    // The size gives the buffer its length. STATFLAG_NONAME leaves out the name, which would
    // otherwise have to be freed.
    out->Stat(&st, STATFLAG_NONAME);
    std::string bytes(static_cast<std::size_t>(st.cbSize.QuadPart), '\0');
    out->Seek(zero, STREAM_SEEK_SET, nullptr);
    out->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &done);
    // The memory file and the COM stream must lead to the same bytes.
    EXPECT_EQ(bytes, Parse(kExample)->ToBytes());

    EXPECT_FALSE(p.Load(static_cast<IStream*>(nullptr)));
    EXPECT_EQ(p.GetDocument(), nullptr);
}

TEST(LxProfileStream, WriteErrorIsAResultNotAnException) {
    CLxProfile p;
    LoadProfile(p, kExample);
    // Four bytes are fewer than the saved example has, so some write fails however the output is
    // divided.
    FailingStream full(4);
    EXPECT_FALSE(p.Save(&full));
    FailingStream roomy(1 << 20);
    EXPECT_TRUE(p.Save(&roomy));
}

TEST(LxProfileStream, SystemCodePageDecidesTheFileForm) {
    // Text the system's ANSI code page holds is written in it; other text as UTF-8 with a mark.
    CLxProfile p;
    p.New();
    ASSERT_TRUE(p.SetData(nullptr, L"k", L"\u00E9"));
    CProfileMemoryFile out;
    ASSERT_TRUE(p.Save(&out));
    std::string expected;
    char e[8] = {};
    BOOL usedDefault = FALSE;
    // Asks the system whether its page holds the letter. If that page is UTF-8 itself, the call
    // rejects the usedDefault argument and returns 0, which leads to the branch with the mark.
    int n = WideCharToMultiByte(CP_ACP, 0, L"\u00E9", 1, e, 8, nullptr, &usedDefault);
    if (n > 0 && !usedDefault) {
        EXPECT_EQ(out.Bytes(),
                  std::string("k = ") + std::string(e, static_cast<std::size_t>(n)) + "\r\n\r\n");
    } else {
        EXPECT_EQ(out.Bytes(), "\xEF\xBB\xBFk = \xC3\xA9\r\n\r\n");
    }
}

namespace {

// Sets the calling thread's locale for one scope.
class ThreadLocale {
public:
    // The old locale is read before the change, so the destructor can restore it even when setting
    // the new one failed.
    explicit ThreadLocale(LCID locale) : m_old(GetThreadLocale()) {
        m_set = SetThreadLocale(locale) != FALSE;
    }
    ~ThreadLocale() { SetThreadLocale(m_old); }
    bool IsSet() const { return m_set; }

private:
    LCID m_old;
    bool m_set = false;
};

// CP_THREAD_ACP is only a placeholder; the system call resolves it to the actual page number,
// which can be compared with GetACP. 0 stands for a failed query.
UINT ThreadCodePage() {
    CPINFOEXW info{};
    return GetCPInfoExW(CP_THREAD_ACP, 0, &info) ? info.CodePage : 0;
}

}  // namespace

TEST(ProfileFiles, TheThreadLocaleChangesNoText) {
    // A thread locale whose ANSI code page is not the system's: Russian, or Greek where the
    // system itself is Cyrillic.
    const bool cyrillicSystem = GetACP() == 1251;
    const LCID locale =
        MAKELCID(MAKELANGID(cyrillicSystem ? LANG_GREEK : LANG_RUSSIAN, SUBLANG_DEFAULT), SORT_DEFAULT);
    const wchar_t* text = cyrillicSystem ? L"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"
                                         : L"\u041F\u0440\u0438\u0432\u0435\u0442";  // "Привет"
    TempFolder dir;
    ThreadLocale scope(locale);
    ASSERT_TRUE(scope.IsSet());
    // If both pages were equal, the test would pass without showing anything.
    ASSERT_NE(ThreadCodePage(), GetACP()) << "the thread locale did not change the thread's code page";

    CLxProfile p;
    p.New();
    // Using the thread's page by mistake would store bytes without a mark, and a reader using the
    // system's page would then take them for other letters.
    ASSERT_TRUE(p.SetData(L"Pen", L"title", text));
    ASSERT_TRUE(p.SaveFile(dir.File("t.ini").c_str()));
    CProfileMemoryFile memory;
    ASSERT_TRUE(p.Save(&memory));

    CLxProfile back;
    ASSERT_TRUE(back.LoadFile(dir.File("t.ini").c_str()));
    std::wstring v;
    ASSERT_TRUE(Get(back, L"Pen", L"title", &v));
    EXPECT_EQ(v, text);
    // Saving left the memory file at its end, so it has to go back to the start before it is read.
    memory.Rewind();
    ASSERT_TRUE(back.Load(&memory));
    ASSERT_TRUE(Get(back, L"Pen", L"title", &v));
    EXPECT_EQ(v, text);
    // The document's own reader in the profile code page reads the same.
    CProfileDocument doc;
    ASSERT_TRUE(doc.LoadFile(dir.File("t.ini").c_str(), lxboard::profile::kCodePageProfile));
    CProfileSection* s = doc.FindSection(L"Pen");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetValue(0), text);
}

namespace {

// A stream that gives `bytes` and then fails with a read fault.
class FaultyReadStream : public FailingStream {
public:
    // The base gets a budget of 0, so this stream accepts no bytes.
    explicit FaultyReadStream(std::string bytes) : FailingStream(0), m_bytes(std::move(bytes)) {}
    HRESULT STDMETHODCALLTYPE Read(void* data, ULONG size, ULONG* got) override {
        const std::size_t n = std::min<std::size_t>(size, m_bytes.size() - m_pos);
        if (got) *got = static_cast<ULONG>(n);
        // The fault comes with the call after the last byte. Load has to tell this code from
        // S_FALSE, which would be an ordinary end.
        if (n == 0) return STG_E_READFAULT;
        std::memcpy(data, m_bytes.data() + m_pos, n);
        m_pos += n;
        return S_OK;
    }

private:
    std::string m_bytes;
    std::size_t m_pos = 0;
};

}  // namespace

TEST(ProfileFiles, ReadErrorsOfDisksAndStreamsAreNoEnd) {
    // A pipe whose far end goes away after some bytes: the system's read fails part-way.
    const std::wstring name = L"\\\\.\\pipe\\lxprofile-read-" + std::to_wstring(GetCurrentProcessId());
    // The process number in the name keeps test programs running at once apart. The server side
    // only writes, as the profile only reads.
    lxw::unique_file pipe(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                           4096, 4096, 0, nullptr));
    ASSERT_TRUE(pipe);
    // The thread borrows the handle, so it is joined below before the pipe object can close it.
    std::thread writer([server = pipe.get()] {
        // A reader may open the pipe before this call. ERROR_PIPE_CONNECTED then means the
        // connection already stands.
        if (ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
            const char part[] = "[Language]\r\nIndex = 3\r\n";
            DWORD done = 0;
            // The closing null of the array is not part of the file's text.
            WriteFile(server, part, sizeof part - 1, &done, nullptr);
            FlushFileBuffers(server);  // returns once the reader has every byte
            // Breaking the connection makes the reader's next read fail instead of ending
            // normally.
            DisconnectNamedPipe(server);
        }
    });
    CLxProfile p;
    // Runs while the thread is writing, since the flush there waits for these reads.
    EXPECT_FALSE(p.LoadFile(name.c_str()));
    EXPECT_EQ(p.GetDocument(), nullptr);
    writer.join();

    FaultyReadStream faulty("k = v\r\n");
    EXPECT_FALSE(p.Load(&faulty));
    EXPECT_EQ(p.GetDocument(), nullptr);
}
#endif
