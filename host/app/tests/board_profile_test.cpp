/*
 * Checks CBoardProfile against real files: opening, language references, views on a section,
 * saving, notes and removal, then path joining and, outside Windows, the profile and settings the
 * host installs. The fixture gives each of its tests a fresh folder and a CLangManager that reads
 * a one-entry English file from it. Tests write a file as raw bytes, change it through the profile
 * or a view, and read the bytes back. Saving is tied to object lifetime, so the order in which
 * views and profiles are destroyed is part of what is tested.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "BoardProfile.h"
#include "HostCommandLine.h"
#include "HostSettings.h"
#include "HotKeyRules.h"
#include "LxBoard/LangManager.h"

namespace fs = std::filesystem;

namespace {

// Widens byte by byte, without decoding, so it suits plain ASCII paths. The cast through unsigned
// char keeps a byte such as 0xE9 at 0x00E9 instead of sign-extending it. On Windows slashes become
// backslashes, so that results compare equal to the paths the profile reports.
std::wstring Wide(const fs::path& p) {
    std::wstring w;
    for (char c : p.string()) w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
#if defined(_WIN32)
    for (auto& c : w) {
        if (c == L'/') c = L'\\';
    }
#endif
    return w;
}

// Binary mode keeps each "\r\n" as it is on disk, which the exact comparisons below depend on. A
// file that cannot be opened reads as empty text.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Stands in for the language manager's surroundings: a fixed language abbreviation, integers kept
// in memory and real file checks.
class TestEnv : public ILangEnvironment {
public:
    std::wstring UiLanguageAbbreviation() override { return L"ENU"; }
    // The section is ignored, so equal keys in two sections share one value.
    int ReadProfileInt(const wchar_t*, const wchar_t* key, int def) override {
        auto it = values.find(key);
        return it == values.end() ? def : it->second;
    }
    void WriteProfileInt(const wchar_t*, const wchar_t* key, int value) override { values[key] = value; }
    // Undoes Wide by cutting each character back to one byte.
    bool FileExists(const std::wstring& path) override {
        std::string narrow;
        for (wchar_t c : path) narrow.push_back(static_cast<char>(c));
        return fs::exists(narrow);
    }
    std::map<std::wstring, int> values;
};

// lang holds a pointer to env, so env is declared first and therefore destroyed after it.
class BoardProfileTest : public testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, so tests of this fixture do not share files.
        dir = fs::temp_directory_path() /
              ("scribora_board_profile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run may have left under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir / "Language");
        // MSG_X is the one entry that language references in these tests can resolve to.
        WriteAll(dir / "Language" / "english.txt", "[SCRIBORA]\r\nMSG_X = Hello class\r\n");
        lang = std::make_unique<CLangManager>(&env);
        lang->SetFolder(Wide(dir / "Language").c_str());
        lang->SetLanguage(0);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw, so a file that cannot be deleted does not fail
        // the test.
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    TestEnv env;
    std::unique_ptr<CLangManager> lang;
};

}  // namespace

// Without permission to create, a missing file fails to open and the folder stays null. With
// permission the file is made, while a file that already exists keeps its contents.
TEST_F(BoardProfileTest, OpenCreatesMissingFileAndKeepsExistingOne) {
    CBoardProfile p(lang.get());
    const fs::path missing = dir / "new.brd";
    EXPECT_FALSE(p.Open(Wide(missing), FALSE));
    EXPECT_EQ(p.GetFolder(), nullptr);
    ASSERT_TRUE(p.Open(Wide(missing), TRUE));
    EXPECT_TRUE(fs::exists(missing));
    ASSERT_NE(p.GetFolder(), nullptr);
#if defined(_WIN32)
    EXPECT_EQ(p.GetFolder(), Wide(dir));  // the text before the last backslash
#endif
    EXPECT_EQ(p.GetFilePath(), Wide(missing));

    const fs::path existing = dir / "Class.brd";
    WriteAll(existing, "skin = ScriboraClassic.dll\r\n[SystemTool]\r\nitem = Sys.DrawNormalPen\r\n");
    CBoardProfile q(lang.get());
    ASSERT_TRUE(q.Open(Wide(existing), TRUE));  // creation allowed, no truncation
    // The skin line stands before the first section header and is still found.
    EXPECT_EQ(q.GetString(L"", L"skin"), L"ScriboraClassic.dll");
    EXPECT_EQ(q.GetString(L"SystemTool", L"item"), L"Sys.DrawNormalPen");
    EXPECT_FALSE(q.IsModified());
}

TEST_F(BoardProfileTest, BareFileNameHasEmptyFolder) {
    const fs::path old = fs::current_path();
    // A bare name is looked up in the current directory, so the test moves there for the open.
    fs::current_path(dir);
    WriteAll(dir / "Bare.brd", "[A]\r\nk = v\r\n");
    CBoardProfile p(lang.get());
    ASSERT_TRUE(p.Open(L"Bare.brd", FALSE));
    ASSERT_NE(p.GetFolder(), nullptr);
    EXPECT_EQ(std::wstring(p.GetFolder()), L"");
    // Put back before TearDown, because Windows does not delete a folder that is the current
    // directory.
    fs::current_path(old);
}

TEST_F(BoardProfileTest, LanguageReferencesAndCounts) {
    WriteAll(dir / "p.brd",
             "[T]\r\na = LANG://MSG_X\r\nb = abc://MSG_X\r\nc = lang:/MSG_X\r\nd = lang://MSG_X://y\r\n"
             "item = one\r\nitem = two\r\nitem = three\r\n");
    CBoardProfile p(lang.get());
    ASSERT_TRUE(p.Open(Wide(dir / "p.brd"), FALSE));
    EXPECT_EQ(p.GetString(L"T", L"a"), L"Hello class");
    EXPECT_EQ(p.GetString(L"T", L"b"), L"abc://MSG_X");
    EXPECT_EQ(p.GetString(L"T", L"c"), L"lang:/MSG_X");
    EXPECT_EQ(p.GetString(L"T", L"d"), L"");  // key "MSG_X://y" does not exist
    EXPECT_EQ(p.GetDataCount(L"T", L"item"), 3);
    // Three items have the indexes 0 to 2, so 3 and -1 lie outside the list.
    EXPECT_EQ(p.GetString(L"T", L"item", 2), L"three");
    EXPECT_EQ(p.GetString(L"T", L"item", 3), L"");
    EXPECT_EQ(p.GetString(L"T", L"item", -1), L"");
    EXPECT_EQ(p.GetDataCount(L"T", L"missing"), 0);
    EXPECT_EQ(p.GetDataCount(L"Nope", L"item"), 0);
}

// Two views share one document: a change made through the first is saved when the second is
// destroyed, and that save clears the modified flag for both.
TEST_F(BoardProfileTest, ViewsReadSectionAndSaveOnceOnDestruction) {
    const fs::path file = dir / "v.brd";
    WriteAll(file, "[Sys.DrawNormalPen:2]\r\nitem1 = 5\r\n");
    CBoardProfile p(lang.get());
    ASSERT_TRUE(p.Open(Wide(file), FALSE));
    BoardContentsInterface::IProfile* first = p.CreateEntryData(L"Sys.DrawNormalPen:2");
    BoardContentsInterface::IProfile* second = first->Clone();
    ASSERT_NE(second, nullptr);

    int length = 0;
    // With neither key nor buffer, the call asks how long the section's own name is. The length
    // counts the terminator: 19 characters give 20.
    EXPECT_TRUE(first->GetData(nullptr, nullptr, &length, nullptr));
    EXPECT_EQ(length, static_cast<int>(std::wstring(L"Sys.DrawNormalPen:2").size()) + 1);
    std::wstring name(static_cast<size_t>(length), L'\0');
    EXPECT_TRUE(first->GetData(nullptr, name.data(), &length, nullptr));
    // name holds the terminator within its size of 20, so the comparison goes through c_str(),
    // which stops there.
    EXPECT_EQ(name.c_str(), std::wstring(L"Sys.DrawNormalPen:2"));
    // Room for 3 characters is less than the 20 needed, so the call must refuse.
    int small = 3;
    wchar_t tiny[3];
    EXPECT_FALSE(first->GetData(nullptr, tiny, &small, nullptr));  // no copy past the buffer

    EXPECT_TRUE(first->SetData(L"item1", L"9", 0));
    EXPECT_TRUE(p.IsModified());
    delete second;  // the first view destroyed after the change writes all changes
    EXPECT_FALSE(p.IsModified());
    EXPECT_NE(ReadAll(file).find("item1 = 9"), std::string::npos);

    // Foreign text goes in behind the profile's back; if the last view saved again, this text
    // would be lost.
    WriteAll(file, "changed elsewhere\r\n");
    delete first;  // nothing left to write
    EXPECT_EQ(ReadAll(file), "changed elsewhere\r\n");
}

// Destroying the profile detaches its views instead of leaving them with a dangling pointer. They
// can still be called, cloned and deleted, but reads and writes answer false.
TEST_F(BoardProfileTest, ViewsOutliveTheProfile) {
    BoardContentsInterface::IProfile* view = nullptr;
    {
        CBoardProfile p(lang.get());
        ASSERT_TRUE(p.Open(Wide(dir / "gone.brd"), TRUE));
        view = p.CreateEntryData(L"S");
    }
    EXPECT_EQ(view->GetFolder(), nullptr);
    EXPECT_FALSE(view->SetData(L"k", L"v", 0));
    int length = 0;
    EXPECT_FALSE(view->GetData(L"k", nullptr, &length, nullptr));
    BoardContentsInterface::IProfile* clone = view->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->SetData(L"k", L"v", 0));  // detached as well
    delete clone;
    delete view;
    EXPECT_EQ(ReadAll(dir / "gone.brd"), "");
}

// A view kept across a reload (a plug-in still open while another profile is loaded into the
// same object, or the same one emptied) belongs to the document it was made on: it writes nothing
// into the one loaded since, and its going saves nothing there.
TEST_F(BoardProfileTest, ViewsNeverWriteIntoAProfileLoadedAfterThem) {
    const fs::path first = dir / "first.brd", second = dir / "second.brd";
    WriteAll(first, "[Snap]\r\nposition = 1,2\r\n");
    WriteAll(second, "[Snap]\r\nposition = 3,4\r\n");
    // The first round replaces the document by another file, the second empties the profile; the
    // old views must be cut off either way.
    for (const bool reopen : {true, false}) {
        SCOPED_TRACE(reopen ? "another file opened" : "emptied");
        CBoardProfile p(lang.get());
        ASSERT_TRUE(p.Open(Wide(first), FALSE));
        std::unique_ptr<BoardContentsInterface::IProfile> view(p.CreateEntryData(L"Snap"));
        std::unique_ptr<BoardContentsInterface::IProfile> clone(view->Clone());
        if (reopen) {
            ASSERT_TRUE(p.Open(Wide(second), FALSE));
        } else {
            p.Reset();
        }
        // The clone was made before the reload, so it has to be detached just like the view it
        // came from.
        for (BoardContentsInterface::IProfile* v : {view.get(), clone.get()}) {
            EXPECT_FALSE(v->SetData(L"position", L"9,9", -1));
            int length = 0;
            EXPECT_FALSE(v->GetData(L"position", nullptr, &length, nullptr));
            EXPECT_EQ(v->GetFolder(), nullptr);
        }
        EXPECT_FALSE(p.IsModified());
        // The old views go while the profile is still alive, the moment at which a view still
        // attached would save into the new document.
        view.reset();
        clone.reset();
        EXPECT_EQ(p.GetString(L"Snap", L"position"), reopen ? L"3,4" : L"");
        EXPECT_FALSE(p.IsModified());
        if (reopen) {
            // Views made now are the new document's.
            std::unique_ptr<BoardContentsInterface::IProfile> fresh(p.CreateEntryData(L"Snap"));
            // Destroying this view at the end of the block saves the change, which is how "5,6"
            // reaches second.brd.
            EXPECT_TRUE(fresh->SetData(L"position", L"5,6", -1));
        }
    }
    // first.brd was opened in both rounds and must come through unchanged.
    EXPECT_EQ(ReadAll(first), "[Snap]\r\nposition = 1,2\r\n");
    EXPECT_NE(ReadAll(second).find("position = 5,6"), std::string::npos);
    EXPECT_EQ(ReadAll(second).find("9,9"), std::string::npos);
}

// A failed save leaves both the modified flag and the file on disk as they were, so a later save
// can still write the change.
TEST_F(BoardProfileTest, SavesFailQuietlyAndKeepTheOldFile) {
    CBoardProfile never(lang.get());
    never.SetString(L"S", L"k", L"v");  // no document to write into, but the flag is set
    EXPECT_TRUE(never.IsModified());
    {
        std::unique_ptr<BoardContentsInterface::IProfile> view(never.CreateEntryData(L"S"));
    }  // no path: the save at destruction fails quietly
    EXPECT_TRUE(never.IsModified());
    EXPECT_FALSE(never.Save());

    const fs::path file = dir / "keep.brd";
    WriteAll(file, "[S]\r\nk = old\r\n");
    CBoardProfile p(lang.get());
    ASSERT_TRUE(p.Open(Wide(file), FALSE));
    p.SetString(L"S", L"k", L"new");
    // The target folder does not exist, so nothing can be written there.
    EXPECT_FALSE(p.Save(Wide(dir / "no such folder" / "x.brd")));
    EXPECT_TRUE(p.IsModified());
    // Without a path the save goes to the file that was opened.
    EXPECT_TRUE(p.Save());
    EXPECT_FALSE(p.IsModified());
    EXPECT_NE(ReadAll(file).find("k = new"), std::string::npos);

    // One section alone is written through the temporary file as well: when that cannot be
    // made, the old file stays whole instead of being cut short in place.
    const std::string before = ReadAll(file);
    // A folder that already has the temporary file's name keeps that file from being created.
    fs::create_directory(dir / "keep.brd.tmp");
    p.SetString(L"S", L"k", L"newer");
    EXPECT_FALSE(p.Save(std::wstring(), L"S"));
    EXPECT_EQ(ReadAll(file), before);
    fs::remove(dir / "keep.brd.tmp");
    EXPECT_TRUE(p.Save(std::wstring(), L"S"));
    // Saving the section alone ends it with a blank line, hence the second "\r\n".
    EXPECT_EQ(ReadAll(file), "[S]\r\nk = newer\r\n\r\n");
}

// Notes belong to a section or to one value of a key, and removing a value moves the later ones
// down.
TEST_F(BoardProfileTest, NotesAndRemoval) {
    WriteAll(dir / "n.brd", "[S]\r\n; about the section\r\nk = 1\r\nk = 2\r\n");
    CBoardProfile p(lang.get());
    ASSERT_TRUE(p.Open(Wide(dir / "n.brd"), FALSE));
    EXPECT_NE(p.GetSectionNotes(L"S", TRUE).find(L"about the section"), std::wstring::npos);
    EXPECT_TRUE(p.SetNotes(L"S", L"k", L"; first value", 0));
    EXPECT_NE(p.GetNotes(L"S", L"k", 0).find(L"first value"), std::wstring::npos);
    EXPECT_TRUE(p.Remove(L"S", L"k", 0));
    // Of the values 1 and 2 the first is gone, so 2 now answers at index 0.
    EXPECT_EQ(p.GetDataCount(L"S", L"k"), 1);
    EXPECT_EQ(p.GetString(L"S", L"k"), L"2");
    EXPECT_TRUE(p.Remove(L"S", L""));
    EXPECT_EQ(p.GetDataCount(L"S", L"k"), 0);
}

// Relative names are joined to the folder and ".." is resolved, so "C:\Boards" with "..\x.dll"
// gives "C:\x.dll". A name with its own drive ignores the folder.
TEST(MakeFilePath, JoinsRelativeNames) {
    EXPECT_EQ(MakeFilePath(L"C:\\Boards", L"skins\\Classic.dll"), L"C:\\Boards\\skins\\Classic.dll");
    EXPECT_EQ(MakeFilePath(L"C:\\Boards", L"..\\x.dll"), L"C:\\x.dll");
    EXPECT_EQ(MakeFilePath(L"C:\\Boards", L"D:\\abs.dll"), L"D:\\abs.dll");
}

#if !defined(_WIN32)
// The files the host installs: every tool-bar entry's description is a language reference the
// English file answers, every hot key parses, and the settings file has every key the host reads.
TEST(InstalledFiles, ProfileAndSettingsAreWhole) {
    // Everything is read from the source tree, with the language files found two folders above the
    // host's own.
    const fs::path source = SCRIBORA_HOST_SOURCE_DIR;
    TestEnv env;
    CLangManager lang(&env);
    lang.SetFolder(Wide(source.parent_path().parent_path() / "core" / "Language").c_str());
    ASSERT_TRUE(lang.SetLanguage(0));
    CBoardProfile p(&lang);
    ASSERT_TRUE(p.Open(Wide(source / "install" / "ScriboraClassic.brd"), FALSE));
    EXPECT_FALSE(p.GetString(L"", L"skin").empty());
    EXPECT_FALSE(p.GetString(L"", L"description").empty());

    // Sections still to be walked, starting from the tool bar. Each item names a section, and one
    // that has items itself is pushed in turn. Walked sections are not remembered, so items must
    // not lead back to a section above them.
    std::vector<std::wstring> pending{L"SystemTool"};
    int entries = 0;
    while (!pending.empty()) {
        const std::wstring section = pending.back();
        pending.pop_back();
        for (int i = 0; i < p.GetDataCount(section, L"item"); ++i) {
            const std::wstring name = p.GetString(section, L"item", i);
            // Leaves the section at its first item, before anything is counted or checked for a
            // description.
            if (section == L"Sys.NewPage") break;  // its items are backgrounds
            SCOPED_TRACE(testing::Message() << std::string(name.begin(), name.end()));
            ++entries;
            const std::wstring description = p.GetString(name, L"description");
            EXPECT_FALSE(description.empty());
            // A reference that was not resolved would still show its "://" here.
            EXPECT_EQ(description.find(L"://"), std::wstring::npos);  // resolved
            if (p.GetDataCount(name, L"item") > 0) pending.push_back(name);
        }
    }
    EXPECT_GE(entries, 18);
    // Presets of the drawing tools.
    const std::pair<const wchar_t*, int> presets[] = {{L"Sys.DrawNormalPen", 4},
                                                      {L"Sys.DrawMarkerPen", 4},
                                                      {L"Sys.DrawWritingBrush", 3},
                                                      {L"Sys.DrawRegularPolygon", 8},
                                                      {L"Sys.DrawEraser", 4}};
    for (const auto& [section, count] : presets) {
        // Preset keys carry their number in the name and count from 1 (item1, item2), unlike the
        // 0-based index of a repeated key.
        for (int i = 1; i <= count; ++i)
            EXPECT_FALSE(p.GetString(section, L"item" + std::to_wstring(i)).empty());
    }
    const int keys = p.GetDataCount(L"HotKey", L"AcceleratorVirtualKey");
    EXPECT_GE(keys, 5);
    for (int i = 0; i < keys; ++i) {
        auto entry = ScriboraHost::ParseHotKeyValue(p.GetString(L"HotKey", L"AcceleratorVirtualKey", i));
        // An assertion rather than an expectation, because the next lines dereference entry.
        ASSERT_TRUE(entry.has_value());
        // The low byte must not be zero, and the flag may not exceed 1.
        EXPECT_NE(entry->key & 0xFF, 0);
        EXPECT_LE(entry->flag, 1);
    }
    EXPECT_EQ(p.GetString(L"HotKey", L"PenOrSelect"), L"Sys.Cmd.ToggleMode");

    CBoardProfile settings(&lang);
    ASSERT_TRUE(settings.Open(Wide(source / "install" / "ScriboraCfg.ini"), FALSE));
    std::map<std::wstring, std::wstring> read;
    ScriboraHost::HostSettings host;
    // Starts as the opposite of the expected result, so the check for true below proves that the
    // value came from the file.
    host.autoHideCursor = false;
    // The callback hands each value to ApplySettings and records it. Text that is empty is passed
    // on as no value at all. The record is kept by key alone, without the section.
    auto index = ScriboraHost::ApplySettings(host, [&](const wchar_t* section, const wchar_t* key) {
        std::wstring v = settings.GetString(section, key);
        read[key] = v;
        return v.empty() ? std::optional<std::wstring>() : std::optional<std::wstring>(v);
    });
    EXPECT_EQ(index, 0);
    for (const wchar_t* key : {L"Index", L"Use HID TPT", L"Auto Hide Cursor", L"Annotation Histories",
                               L"Screen Lock Animation", L"Days"}) {
        // Indexing the map adds an empty entry for a key that was never asked for, so this fails
        // both when the file lacks the value and when ApplySettings does not read it.
        EXPECT_FALSE(read[key].empty()) << std::string(key, key + std::wcslen(key));
    }
    EXPECT_TRUE(host.autoHideCursor);
    EXPECT_EQ(host.days, 30);
}
#endif
