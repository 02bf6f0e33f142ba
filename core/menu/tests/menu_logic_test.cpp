// The neutral rules of the menu items, as tables: path joining and expansion, where programs are
// looked for, their command lines, the "icon" grammar and the order of icon fall-backs, tooltip
// copies and grey pixels.

#include <gtest/gtest.h>

#include <LxBoard/MenuItem.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../MenuLogic_p.h"

namespace {

using lxboard::menu::PathContext;

// One row of the joining table. The result is compared exactly, so a trailing separator counts.
struct JoinCase {
    const wchar_t* base;
    const wchar_t* relative;  // null: no relative path
    const wchar_t* expected;
};

// Three dots climb one level like two, so "...\x" on C:\a\b gives C:\a\x. With no base there is
// nothing to climb, and "..\a" keeps its dots. An empty relative path adds a trailing backslash to
// the base, while a null one leaves it as it is.
TEST(ChangeFilePath, FoldsPiecesAgainstTheBase) {
    // A double separator drops what was gathered so far and goes on at the drive: "a\\b" on
    // C:\Board gives C:\b. Where the base has no drive, the same start makes a network path, so
    // "\\server\share\f" stays whole on an empty base.
    const JoinCase cases[] = {
        {L"C:\\Board\\Profiles", L"..\\Tools\\app.exe", L"C:\\Board\\Tools\\app.exe"},
        {L"C:\\Board\\Profiles", L"D:\\x.exe", L"D:\\x.exe"},
        {L"C:\\Board\\Profiles", L".\\y.exe", L"C:\\Board\\Profiles\\y.exe"},
        {L"C:\\Board\\Profiles\\", L"..\\a", L"C:\\Board\\a"},
        {L"C:\\", L"..\\a", L"C:\\a"},
        {L"C:", L"..\\..\\a", L"C:\\a"},
        {L"C:\\a\\b", L"...\\x", L"C:\\a\\x"},
        {L"C:\\a", L"x/y", L"C:\\a\\x\\y"},
        {L"C:\\a\\b\\c", L"../../z", L"C:\\a\\z"},
        {L"", L"..\\a", L"..\\a"},
        {L"..", L"..\\b", L"..\\..\\b"},
        {L"", L"\\\\server\\share\\f", L"\\\\server\\share\\f"},
        {L"C:\\Board", L"\\\\x\\y", L"C:\\x\\y"},
        {L"C:\\Board", L"", L"C:\\Board\\"},
        {L"C:\\Board", nullptr, L"C:\\Board"},
        {L"C:\\Board", L"a\\\\b", L"C:\\b"},
    };
    for (const JoinCase& c : cases) {
        // A null relative is printed as "(null)", because no string can be built from a null
        // pointer.
        EXPECT_EQ(lxboard::menu::ChangeFilePath(c.base, c.relative), c.expected)
            << "base " << testing::PrintToString(std::wstring(c.base)) << " relative "
            << testing::PrintToString(std::wstring(c.relative ? c.relative : L"(null)"));
    }
}

TEST(ChangeFilePath, ExportedGetterReportsLengthAndCopiesWithinTheBuffer) {
    const wchar_t* base = L"C:\\Board\\Profiles";
    const wchar_t* rel = L"..\\Tools\\app.exe";
    const std::wstring expected = L"C:\\Board\\Tools\\app.exe";
    const int n = BoardContentsInterface::ChangeFilePath(base, rel, nullptr, 0);
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    // One place more than the reported length, for the terminator.
    std::vector<wchar_t> buffer(n + 1, L'#');
    EXPECT_EQ(BoardContentsInterface::ChangeFilePath(base, rel, buffer.data(), n + 1), n);
    EXPECT_EQ(std::wstring(buffer.data()), expected);

    // A short buffer is never overrun: the text is cut and terminated inside it.
    wchar_t small[8];
    std::fill(std::begin(small), std::end(small), L'#');
    // The result is still the full length of 22, so a caller can tell that the text was cut. A
    // size of 5 holds four characters and the terminator, and the sixth place stays '#'.
    EXPECT_EQ(BoardContentsInterface::ChangeFilePath(base, rel, small, 5), n);
    EXPECT_EQ(std::wstring(small), L"C:\\B");
    EXPECT_EQ(small[5], L'#');
    // A null base counts as empty, which leaves just "a", one character long.
    EXPECT_EQ(BoardContentsInterface::ChangeFilePath(nullptr, L"a", nullptr, 0), 1);
}

// The whole value is lowered before the system folder is put in, so Notepad.EXE becomes
// notepad.exe while C:\Windows\System32 keeps its capitals. Other names in "%" are lowered but not
// replaced, and such a value is not joined onto the base. A value without "%" keeps its case.
TEST(ExpandActionPath, WebAddressesNetworkPathsAndSystemFolder) {
    const std::wstring sys = L"C:\\Windows\\System32";
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {
        {L"HTTP://Example.org/A", L"HTTP://Example.org/A"},
        {L"https://example.org/x", L"https://example.org/x"},
        {L"%System32%\\Notepad.EXE", L"C:\\Windows\\System32\\notepad.exe"},
        {L"%SystemRoot%\\X.exe", L"%systemroot%\\x.exe"},
        {L"%system32%\\a;%SYSTEM32%\\b", L"C:\\Windows\\System32\\a;C:\\Windows\\System32\\b"},
        {L"\\\\server\\Share\\App.exe", L"\\\\server\\Share\\App.exe"},
        {L"..\\Tools\\App.exe", L"C:\\Board\\Tools\\App.exe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lxboard::menu::ExpandActionPath(L"C:\\Board\\Profiles", c.path, sys), c.expected);
}

// A file system of a few full paths that records every question asked of it.
struct FakeFiles {
    // Paths are compared exactly, case included, so a row must spell the path just as the resolver
    // builds it.
    std::set<std::wstring> files;
    std::vector<std::wstring> asked;
    // The returned function points back to this object and must not outlive it.
    lxboard::menu::FileExistsFn Fn() {
        return [this](const std::wstring& p) {
            asked.push_back(p);
            return files.count(p) > 0;
        };
    }
};

TEST(ProgramPath, ProfileFolderThenProgramFolderNeverTheCurrentDirectory) {
    FakeFiles fs;
    // both.exe is in both folders, so its row shows that the profile's folder is asked first.
    // prog.exe is only in the second and shows the fall-back.
    fs.files = {L"C:\\Profiles\\both.exe", L"C:\\Program\\both.exe", L"C:\\Program\\prog.exe",
                L"C:\\Windows\\System32\\notepad.exe"};
    const PathContext paths{L"C:\\Profiles", L"C:\\Program", L"C:\\Windows\\System32"};
    struct Case {
        const wchar_t* name;
        bool found;
        const wchar_t* full;
    } cases[] = {
        {L"both.exe", true, L"C:\\Profiles\\both.exe"},
        {L"\"prog.exe\"", true, L"C:\\Program\\prog.exe"},
        {L"%system32%\\notepad.exe", true, L"C:\\Windows\\System32\\notepad.exe"},
        {L"missing.exe", false, L""},
        {L"http://example.org/", false, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring full;
        EXPECT_EQ(lxboard::menu::ResolveProgramPath(c.name, paths, fs.Fn(), &full), c.found)
            << testing::PrintToString(std::wstring(c.name));
        // After a refusal only the returned false counts; what full holds then is not checked.
        if (c.found) EXPECT_EQ(full, c.full);
    }

    // Without a profile folder and with a relative program folder, the relative candidates
    // (which the current directory would complete) are never even looked at.
    FakeFiles cwd;
    // This entry is bait: the relative name would be found if it were asked for. The empty list of
    // questions shows that a candidate that is no full path is dropped before the file system is
    // asked.
    cwd.files = {L"prog.exe"};
    const PathContext noFolders{L"", L"relative", L"C:\\Windows\\System32"};
    std::wstring full;
    EXPECT_FALSE(lxboard::menu::ResolveProgramPath(L"prog.exe", noFolders, cwd.Fn(), &full));
    EXPECT_TRUE(cwd.asked.empty());
    // The same search, but a failure hands back the name itself instead of false.
    EXPECT_EQ(lxboard::menu::ResolveFileName(L"prog.exe", noFolders, cwd.Fn()), L"prog.exe");
    EXPECT_TRUE(cwd.asked.empty());

    // A name found nowhere stays as it was for icon files.
    EXPECT_EQ(lxboard::menu::ResolveFileName(L"shell32.dll", paths, fs.Fn()), L"shell32.dll");
    EXPECT_EQ(lxboard::menu::ResolveFileName(L"both.exe", paths, fs.Fn()), L"C:\\Profiles\\both.exe");
}

TEST(CommandLine, QuotedFullPathThenParametersUnchanged) {
    // Only the program path gets quotes. The "&" and the inner quotes of the parameters pass
    // through as they are.
    EXPECT_EQ(lxboard::menu::BuildCommandLine(L"C:\\Program Files\\A\\a.exe", L"-x \"y z\" & calc"),
              L"\"C:\\Program Files\\A\\a.exe\" -x \"y z\" & calc");
    // Without parameters no space follows the closing quote.
    EXPECT_EQ(lxboard::menu::BuildCommandLine(L"C:\\a.exe", L""), L"\"C:\\a.exe\"");
    // A double quote inside the path would end the quoted word early and change which program is
    // named, so there is no command line at all. An empty path is refused in the same way.
    EXPECT_EQ(lxboard::menu::BuildCommandLine(L"C:\\a\" b.exe", L"x"), L"");
    EXPECT_EQ(lxboard::menu::BuildCommandLine(L"", L"x"), L"");
    // Both quotes on each side go, and the space inside the path stays.
    EXPECT_EQ(lxboard::menu::StripQuotes(L"\"\"C:\\a b\\c.exe\"\""), L"C:\\a b\\c.exe");
}

// A comma ends an entry and is not part of the rest: "4,5" gives index 4 and leaves "5". A quoted
// name also ends it, so "7 "b.dll" 2" gives 7 and leaves the name for the next entry. A name whose
// closing quote is missing runs to the end of the text.
TEST(IconSpec, EntriesIndexesAndRest) {
    struct Case {
        const wchar_t* text;
        bool hasFile;
        const wchar_t* file;
        int index;
        // True only when something stands before the comma: "4,5" sets it, ",5" does not. The
        // second entry of "3,4" has none after it, which is what makes the disabled icon a grey
        // copy.
        bool comma;
        // Set only for text of nothing but blanks. "abc" also gives index 0, yet it counts as an
        // entry.
        bool empty;
        const wchar_t* rest;
    } cases[] = {
        {L"\"tools.dll\" 3,4,5,6", true, L"tools.dll", 3, true, false, L"4,5,6"},
        {L"  \"shell32.dll\"12", true, L"shell32.dll", 12, false, false, L""},
        {L"4,5", false, L"", 4, true, false, L"5"},
        {L"4", false, L"", 4, false, false, L""},
        {L",5", false, L"", 0, false, false, L"5"},
        {L"0x10,", false, L"", 16, true, false, L""},
        {L"010", false, L"", 8, false, false, L""},
        {L"abc", false, L"", 0, false, false, L""},
        {L"-3", false, L"", -3, false, false, L""},
        {L"7 \"b.dll\" 2", false, L"", 7, false, false, L"\"b.dll\" 2"},
        {L"   ", false, L"", 0, false, true, L""},
        {L"\"unterminated", true, L"unterminated", 0, false, false, L""},
    };
    for (const Case& c : cases) {
        const lxboard::menu::IconEntry e = lxboard::menu::ParseIconEntry(c.text);
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(e.hasFile, c.hasFile);
        EXPECT_EQ(e.file, c.file);
        EXPECT_EQ(e.index, c.index);
        EXPECT_EQ(e.commaAfterStart, c.comma);
        EXPECT_EQ(e.empty, c.empty);
        EXPECT_EQ(e.rest, c.rest);
    }
    EXPECT_EQ(lxboard::menu::ExecutableOfOpenCommand(L"\"C:\\B\\browser.exe\" -nohome \"%1\""),
              L"C:\\B\\browser.exe");
    // An unquoted command gives nothing, since the end of a path with blanks could not be told.
    EXPECT_EQ(lxboard::menu::ExecutableOfOpenCommand(L"C:\\B\\browser.exe %1"), L"");
}

// Icons are named texts: "file#index", "shell:file", "open:file", "grey(...)".
class FakeIconServices : public lxboard::menu::IconServices {
public:
    // The three collections are independent, so a test can have a file that holds icons but is not
    // listed as existing, such as other.dll below.
    std::set<std::wstring> files;            // existing full paths
    std::map<std::wstring, int> iconCounts;  // file -> number of icons in it
    std::set<std::wstring> shellFiles;       // files the shell has an icon for
    std::wstring browser;
    std::vector<std::wstring> names;

    bool FileExists(const std::wstring& p) override { return files.count(p) > 0; }
    Icon ExtractIcon(const std::wstring& file, int index) override {
        auto it = iconCounts.find(file);
        // Like a real icon file, an index outside 0 to count - 1 gives null, and that is what sets
        // off the next fall-back.
        if (it == iconCounts.end() || index < 0 || index >= it->second) return nullptr;
        return Make(file + L"#" + std::to_wstring(index));
    }
    Icon ShellIcon(const std::wstring& file, bool open) override {
        if (!shellFiles.count(file)) return nullptr;
        return Make((open ? L"open:" : L"shell:") + file);
    }
    std::wstring BrowserExecutable() override { return browser; }
    // A grey copy of nothing would be named "grey((none))". The row without any icon expects plain
    // "(none)", so the loader must not ask for a copy of a missing icon.
    Icon GreyCopy(Icon icon) override { return Make(L"grey(" + Name(icon) + L")"); }

    // The handle is the position in names counted from 1, so the first icon is 1 and null is left
    // to mean no icon. Name takes the 1 off again.
    Icon Make(const std::wstring& name) {
        names.push_back(name);
        return reinterpret_cast<Icon>(static_cast<std::uintptr_t>(names.size()));
    }
    std::wstring Name(Icon icon) const {
        const auto i = reinterpret_cast<std::uintptr_t>(icon);
        return i == 0 ? L"(none)" : names.at(i - 1);
    }
};

TEST(ItemIcons, FallBacksAndGreyCopies) {
    const PathContext paths{L"C:\\Prof", L"C:\\Prog", L"C:\\Windows\\System32"};
    // app.exe has icons of its own and a shell icon, and its own win. plain.exe has only shell
    // icons, so the active states show the open form. For the default file the normal state uses
    // index 0, while the active state keeps index 2 from the value.
    struct Case {
        const wchar_t* spec;
        const wchar_t* action;
        const wchar_t* defaultIcon;
        // In the order normal, disabled, active, active and disabled.
        const wchar_t* expected[4];
    } cases[] = {
        {L"\"tools.dll\" 3,4,5,6",
         L"",
         nullptr,
         {L"C:\\Prof\\tools.dll#3", L"C:\\Prof\\tools.dll#4", L"C:\\Prof\\tools.dll#5",
          L"C:\\Prof\\tools.dll#6"}},
        // The disabled index is not followed by a comma: grey copies; the active state repeats
        // the normal index.
        {L"\"tools.dll\" 3,4",
         L"",
         nullptr,
         {L"C:\\Prof\\tools.dll#3", L"grey(C:\\Prof\\tools.dll#3)", L"C:\\Prof\\tools.dll#3",
          L"grey(C:\\Prof\\tools.dll#3)"}},
        {L"",
         L"C:\\Prog\\app.exe",
         nullptr,
         {L"C:\\Prog\\app.exe#0", L"grey(C:\\Prog\\app.exe#0)", L"C:\\Prog\\app.exe#0",
          L"grey(C:\\Prog\\app.exe#0)"}},
        {L"",
         L"C:\\Prog\\plain.exe",
         nullptr,
         {L"shell:C:\\Prog\\plain.exe", L"grey(shell:C:\\Prog\\plain.exe)", L"open:C:\\Prog\\plain.exe",
          L"grey(open:C:\\Prog\\plain.exe)"}},
        {L"",
         L"http://example.org/",
         nullptr,
         {L"shell:C:\\Browser\\b.exe", L"grey(shell:C:\\Browser\\b.exe)", L"open:C:\\Browser\\b.exe",
          L"grey(open:C:\\Browser\\b.exe)"}},
        // Nothing gives an icon: the default icon file, unchanged, index 0.
        {L"\"nothing.dll\" 2",
         L"",
         L"C:\\Host\\host.exe",
         {L"C:\\Host\\host.exe#0", L"grey(C:\\Host\\host.exe#0)", L"C:\\Host\\host.exe#2",
          L"grey(C:\\Host\\host.exe#2)"}},
        // A file of its own on the disabled entry is only expanded, not looked for.
        {L"1, \"other.dll\" 2, 3, 4",
         L"C:\\Prog\\app.exe",
         nullptr,
         {L"C:\\Prog\\app.exe#1", L"C:\\Prof\\other.dll#2", L"C:\\Prog\\app.exe#3", L"C:\\Prog\\app.exe#4"}},
        {L"", L"", nullptr, {L"(none)", L"(none)", L"(none)", L"(none)"}},
    };
    for (const Case& c : cases) {
        // Fresh services for each row, since handles are positions in this object's list of names.
        FakeIconServices s;
        s.files = {L"C:\\Prof\\tools.dll", L"C:\\Prog\\app.exe", L"C:\\Prog\\plain.exe"};
        // other.dll has icons here but is missing from files above. Its row still gets icon 2, and
        // the entries after it go back to app.exe for 3 and 4.
        s.iconCounts = {{L"C:\\Prof\\tools.dll", 8},
                        {L"C:\\Prog\\app.exe", 5},
                        {L"C:\\Prof\\other.dll", 3},
                        {L"C:\\Host\\host.exe", 3}};
        s.shellFiles = {L"C:\\Prog\\plain.exe", L"C:\\Prog\\app.exe", L"C:\\Browser\\b.exe"};
        s.browser = L"C:\\Browser\\b.exe";
        const auto icons = lxboard::menu::LoadItemIcons(c.spec, c.action, c.defaultIcon, paths, s);
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.spec)) + " action " +
                     testing::PrintToString(std::wstring(c.action)));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Name(icons[i]), c.expected[i]) << "state " << i;
    }
}

TEST(Description, TwoCallCopyRules) {
    const std::wstring text = L"Hello world!";  // 12 characters
    int length = -1;
    EXPECT_TRUE(lxboard::menu::CopyDescription(text, nullptr, &length));
    EXPECT_EQ(length, 12);
    // With neither a buffer nor a length there is nowhere to put an answer, so the call fails.
    EXPECT_FALSE(lxboard::menu::CopyDescription(text, nullptr, nullptr));

    wchar_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    // The length is a limit going in and the number copied coming out: 5 gives "Hello", and the
    // sixth character stays '#' because no terminator is written.
    length = 5;
    EXPECT_TRUE(lxboard::menu::CopyDescription(text, buffer, &length));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::wstring(buffer, 6), L"Hello#");

    // A limit above the text's length copies just the 12 characters there are, so the buffer of 16
    // is enough although 40 is passed.
    length = 40;
    EXPECT_TRUE(lxboard::menu::CopyDescription(text, buffer, &length));
    EXPECT_EQ(length, 12);

    std::fill(std::begin(buffer), std::end(buffer), L'#');
    // Without a length nothing bounds the copy, so the buffer must hold the text and its
    // terminator, 13 characters here.
    EXPECT_TRUE(lxboard::menu::CopyDescription(text, buffer, nullptr));
    EXPECT_EQ(std::wstring(buffer), text);
}

TEST(GreyPixels, MeanColourAndThreeQuarterAlphaOrMaskAlpha) {
    // The first pixel has colours 0x10, 0x20 and 0x30, whose mean is 0x20, and its alpha 0xFF
    // (255) becomes 0xBF (191). In the last one 0x30, 0 and 0 give 0x10, and alpha 0x40 becomes
    // 0x30.
    std::uint32_t withAlpha[] = {0xFF102030u, 0x80FFFFFFu, 0x00000000u, 0x40300000u};
    lxboard::menu::GreyPixels(withAlpha, 4, nullptr);
    EXPECT_EQ(withAlpha[0], 0xBF202020u);
    EXPECT_EQ(withAlpha[1], 0x60FFFFFFu);
    // Whether the mask is used is decided for the whole image: as other pixels have alpha, this
    // one just keeps its 0.
    EXPECT_EQ(withAlpha[2], 0x00000000u);
    EXPECT_EQ(withAlpha[3], 0x30101010u);

    // No alpha anywhere: the mask decides (opaque where the mask is black).
    std::uint32_t noAlpha[] = {0x00102030u, 0x00FFFFFFu, 0x00030303u};
    // The first and third pixels get alpha 0x7F (127), the second gets 0. The colours are averaged
    // in either case.
    const std::uint8_t opaque[] = {1, 0, 1};
    lxboard::menu::GreyPixels(noAlpha, 3, opaque);
    EXPECT_EQ(noAlpha[0], 0x7F202020u);
    EXPECT_EQ(noAlpha[1], 0x00FFFFFFu);
    EXPECT_EQ(noAlpha[2], 0x7F030303u);
}

}  // namespace
