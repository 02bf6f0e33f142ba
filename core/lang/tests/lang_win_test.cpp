// The Windows side of the language manager and the library's start-up: the UI language, the
// module's application profile, language files in their own code pages, the folder helper and
// the debug log.
#include <gtest/gtest.h>

#include <windows.h>

#include <lxw/handles.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <regex>
#include <string>

#include "../../profile/tests/TempFolder.h"
#include "FakeLangEnvironment.h"
#include "LxBoard/LangManager.h"
#include "LxBoard/LxBoardApp.h"

// Supplied by the linker at the start of the module this code is linked into; its address serves
// as that module's handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

std::wstring ExeName() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::filesystem::path p(path);
    return p.stem().wstring();
}

// The place where the default environment is expected to keep the profile of this program. The
// executable's name is part of it, so each module has its own choice.
std::wstring ProfileKey() { return L"Software\\Scribora\\" + ExeName() + L"\\LANGUAGE"; }

// Reads the registry directly, past the manager, so the tests see what was really stored. A
// missing value or one of another type gives -999, which no manager writes.
int RegistryInt(const wchar_t* value) {
    DWORD data = 0, size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, ProfileKey().c_str(), value, RRF_RT_REG_DWORD, nullptr, &data,
                     &size) != ERROR_SUCCESS) {
        return -999;
    }
    return static_cast<int>(data);
}

// DbgTextOut takes a va_list, so this wrapper turns an ordinary argument list into one.
int Log(const char* source, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int rc = DbgTextOut(source, line, format, args);
    va_end(args);
    return rc;
}

}  // namespace

// Runs first: loading the library must not have started it (no work under the loader lock).
TEST(LibraryStartup, LoadingAloneStartsNothing) {
    EXPECT_FALSE(LxBoardIsStarted());
    EXPECT_NE(LxBoardModule(), nullptr);
    // The library must report its own module, not that of the program that loaded it.
    EXPECT_NE(LxBoardModule(), GetModuleHandleW(nullptr));
}

TEST(LibraryStartup, StartsOnceOnDemand) {
    ASSERT_TRUE(LxBoardStartup());
    EXPECT_TRUE(LxBoardIsStarted());
    // A repeated call must succeed as well, not report that the library is already running.
    EXPECT_TRUE(LxBoardStartup());
    CLangManager* lib = LxBoardLanguage();
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->GetFolder(), LxBoardFolder() + L"\\Language\\");
    // The library's manager is its own, not this program's.
    EXPECT_NE(lib, CLangManager::GetInstance());
    EXPECT_EQ(CLangManager::GetInstance(), CLangManager::GetInstance());
}

// Gives SetupLanguageManager a module folder with a Language subfolder and, separately, a settings
// file, and checks which of its indexes are honoured.
TEST(LibraryStartup, SettingsFileDecidesTheLanguage) {
    TempFolder module;
    std::filesystem::create_directory(module.Path() / "Language");
    module.Write("Language/english.txt", "[SCRIBORA]\r\nNAME = en\r\n");
    // The four bytes are four Hebrew letters in the single-byte code page of row 21; read in
    // another code page they would give a different text.
    module.Write("Language/hebrew.txt", "[SCRIBORA]\r\nNAME = \xF9\xEC\xE5\xED\r\n");
    module.Write("cfg21.ini", "[Language]\r\nIndex = 21\r\n");
    module.Write("cfgbad.ini", "[Language]\r\nIndex = 4000\r\n");
    module.Write("cfgnone.ini", "[Mode]\r\nDays = 3\r\n");

    FakeLangEnvironment env;
    CLangManager m(&env);
    ASSERT_TRUE(SetupLanguageManager(&m, module.Path().wstring().c_str(), module.File("cfg21.ini").c_str()));
    EXPECT_EQ(m.GetLanguage(), 21);
    EXPECT_TRUE(m.IsRightToLeft());
    // Read in the row's code page (ISO 8859-8).
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"NAME"), L"\u05E9\u05DC\u05D5\u05DD");

    // An index out of range, a file without the section and a file that doesn't exist must all
    // count as no setting. The manager then keeps its automatic choice, which is row 0 for ENU.
    for (const char* file : {"cfgbad.ini", "cfgnone.ini", "missing.ini"}) {
        SCOPED_TRACE(file);
        FakeLangEnvironment fresh;
        CLangManager n(&fresh);
        ASSERT_TRUE(SetupLanguageManager(&n, module.Path().wstring().c_str(), module.File(file).c_str()));
        EXPECT_EQ(n.GetLanguage(), 0);
        EXPECT_EQ(ReadSettingsLanguageIndex(module.File(file).c_str()), -1);
    }
}

TEST(LibraryStartup, SettingsFileInDocumentsFirst) {
    wchar_t documents[MAX_PATH] = {};
    ASSERT_TRUE(
        SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents)));
    const std::wstring folder = std::wstring(documents) + L"\\Scribora";
    const std::wstring file = folder + L"\\ScriboraCfg.ini";
    // The path lies in the current user's real Documents folder. The file has to be absent for the
    // fallback to be returned, and it is removed again at the end.
    DeleteFileW(file.c_str());
    // The fallback path is returned although nothing was created there, so a caller can't take the
    // result as proof that the file exists.
    EXPECT_EQ(FindSettingsFile(L"C:\\fallback"), L"C:\\fallback\\ScriboraCfg.ini");
    CreateDirectoryTree(folder.c_str());
    // An empty file is enough, as only its existence decides. The handle is a temporary and is not
    // kept beyond this statement.
    ASSERT_TRUE(
        lxw::unique_file(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)));
    EXPECT_EQ(FindSettingsFile(L"C:\\fallback"), file);
    DeleteFileW(file.c_str());
}

TEST(LangFiles, ReadInTheirRowsCodePages) {
    TempFolder dir;
    dir.Write("english.txt", "[SCRIBORA]\r\nNAME = en\r\n");
    // Two bytes per syllable, six for the three syllables expected below.
    dir.Write("korean.txt", "[SCRIBORA]\r\nNAME = \xC7\xD1\xB1\xB9\xBE\xEE\r\n");  // EUC-KR
    dir.Write("russian.txt", "[SCRIBORA]\r\nNAME = \xD0\xF3\xF1\r\n");             // 1251
    // Row 27 has code page 1256, but the file begins with a UTF-8 mark. The bytes D8 B9 must
    // therefore become the one character U+0639 and not two.
    dir.Write("arabic.txt", "\xEF\xBB\xBF[SCRIBORA]\r\nNAME = \xD8\xB9\r\n");      // a mark wins
    FakeLangEnvironment env;
    CLangManager m(&env);
    m.SetFolder(dir.Path().wstring().c_str());
    struct Case {
        int row;
        const wchar_t* text;
    } cases[] = {{4, L"\uD55C\uAD6D\uC5B4"}, {12, L"\u0420\u0443\u0441"}, {27, L"\u0639"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(m.SetLanguage(c.row));
        EXPECT_EQ(m.GetText(L"SCRIBORA", L"NAME"), c.text);
    }
}

namespace {

// Registers through the base constructor and counts the calls, so a test can tell a silent change
// from an announced one.
class Counter : public CLangManager::LangChangeNotify {
public:
    explicit Counter(CLangManager* m) : LangChangeNotify(m) {}
    void OnLangChange() override { ++calls; }
    int calls = 0;
};

}  // namespace

TEST(LangFiles, FileThatCannotBeOpenedIsChosenButNotAnnounced) {
    TempFolder dir;
    dir.Write("english.txt", "[SCRIBORA]\r\nNAME = en\r\n");
    dir.Write("french.txt", "[SCRIBORA]\r\nNAME = fr\r\n");
    FakeLangEnvironment env;
    CLangManager m(&env);
    // The folder is scanned before the file is locked, so row 1 is already marked as available and
    // the failure comes from the load alone.
    m.SetFolder(dir.Path().wstring().c_str());
    Counter counter(&m);
    // Another program holds the file with no sharing at all.
    lxw::unique_file held(
        CreateFileW(dir.File("french.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    // The load fails after the choice was stored. Hence FALSE and no call, while the index and the
    // profile already hold 1.
    EXPECT_FALSE(m.SetLanguage(1));
    EXPECT_EQ(counter.calls, 0);
    EXPECT_EQ(m.GetLanguage(), 1);
    EXPECT_EQ(env.Stored(L"DEFAULT"), 1);
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"NAME"), L"en");  // English fills in
    held.reset();
    // Choosing the language that is already current reads its file again, so a later call makes up
    // for the failed load and tells the listeners.
    EXPECT_TRUE(m.SetLanguage(1));
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"NAME"), L"fr");
}

TEST(LangProfile, ChoiceKeptPerModuleInTheRegistry) {
    // A choice left by an earlier run would be read by the first manager, so the test starts and
    // ends with the key removed.
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Scribora\\" + ExeName()).c_str());
    TempFolder dir;
    dir.Write("english.txt", "[SCRIBORA]\r\nNAME = en\r\n");
    dir.Write("french.txt", "[SCRIBORA]\r\nNAME = fr\r\n");
    {
        // With a null environment the manager builds its default one for the given module, here
        // this test program.
        CLangManager m(nullptr, &__ImageBase);
        m.SetFolder(dir.Path().wstring().c_str());
        ASSERT_TRUE(m.SetLanguage(1));
    }
    EXPECT_EQ(RegistryInt(L"DEFAULT"), 1);
    EXPECT_EQ(RegistryInt(L"IS_DEFINED"), 1);
    CLangManager again(nullptr, &__ImageBase);
    // No folder has been set on this manager, so the 1 can only come from the profile read in the
    // constructor.
    EXPECT_EQ(again.GetLanguage(), 1);
    EXPECT_TRUE(again.IsDefined());

    // A value out of the table read from the registry is no choice.
    DWORD bad = 77777;
    RegSetKeyValueW(HKEY_CURRENT_USER, ProfileKey().c_str(), L"DEFAULT", REG_DWORD, &bad, sizeof bad);
    CLangManager checked(nullptr, &__ImageBase);
    EXPECT_EQ(checked.GetLanguage(), 0);
    EXPECT_FALSE(checked.IsDefined());
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Scribora\\" + ExeName()).c_str());
}

// Registered once per pinned user-interface language (LC_ALL) with the row it must pick.
TEST(UiLanguage, PicksThePinnedLanguage) {
    // Has the form row,defined: "6,1" expects German to be picked, "0,0" expects English as
    // undecided because no file matches the UI language.
    const char* expected = std::getenv("LXTEST_EXPECT_ROW");
    if (expected == nullptr) GTEST_SKIP() << "run with a pinned UI language";
    // A stored choice would win over the UI language and hide what this test is about.
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Scribora\\" + ExeName()).c_str());
    TempFolder dir;
    for (const char* f : {"english.txt", "german.txt", "korean.txt", "hebrew.txt", "french.txt"}) {
        dir.Write(f, std::string("[SCRIBORA]\r\nNAME = ") + f + "\r\n");
    }
    CLangManager m(nullptr, &__ImageBase);
    m.SetFolder(dir.Path().wstring().c_str());
    int row = -1, defined = -1;
    ASSERT_EQ(std::sscanf(expected, "%d,%d", &row, &defined), 2);
    EXPECT_EQ(m.GetLanguage(), row);
    EXPECT_EQ(RegistryInt(L"DEFAULT"), row);
    EXPECT_EQ(RegistryInt(L"IS_DEFINED"), defined);
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Scribora\\" + ExeName()).c_str());
}

TEST(Folders, CreateDirectoryTreeMakesEveryMissingLevel) {
    TempFolder dir;
    // The path ends in a backslash on purpose; the last level must be created all the same.
    const std::wstring deep = dir.Path().wstring() + L"\\one\\two\\three\\";
    CreateDirectoryTree(deep.c_str());
    // CreateDirectoryTree reports through the last error, with 0 for success even when the folders
    // exist already. It has to be read before another system call can change it.
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "one" / "two" / "three"));
    CreateDirectoryTree(deep.c_str());  // already there
    EXPECT_EQ(GetLastError(), 0u);
    // A file in the way is reported through the last error.
    dir.Write("file", "x");
    // "file" is an ordinary file, so no folder can be made below it.
    CreateDirectoryTree((dir.Path().wstring() + L"\\file\\sub").c_str());
    EXPECT_NE(GetLastError(), 0u);
}

TEST(DebugLog, EntriesBesideTheProgram) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::filesystem::path folder = std::filesystem::path(exe).parent_path();
    // Lists the logs beside the program by their names: Dbg, ten digits and .txt. Other text files
    // in the folder are left out.
    auto logs = [&folder] {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (std::regex_match(name, std::regex("Dbg[0-9]{10}\\.txt"))) found.push_back(e.path());
        }
        return found;
    };
    // Logs of earlier runs are removed first, so that exactly one file can be expected below.
    for (const auto& p : logs()) std::filesystem::remove(p);

    ASSERT_NE(DbgNew(), 0);
    ASSERT_NE(Log("pen.cpp", 42, "width %d of %s", 7, "pen"), 0);
    // Far longer than one entry may be, so that the message has to be cut.
    const std::string longText(3000, 'x');
    ASSERT_NE(Log("long.cpp", 1, "%s", longText.c_str()), 0);
    // The log stays open for writing; others may read it meanwhile. (The open file is removed by
    // the next run, as nothing else may delete it before this process ends.)

    auto found = logs();
    ASSERT_FALSE(found.empty());
    ASSERT_EQ(found.size(), 1u);
    // Binary mode keeps each carriage return; text mode would drop them and the patterns below
    // would not match.
    std::ifstream in(found[0], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(text, m, std::regex("^pen\\.cpp\\(42\\)\r\n\t[0-9]+\\]\twidth 7 of pen\r\n")));
    // An entry starts with its source and line, then comes a line with a tab, a number, a closing
    // bracket, another tab and the message. The search begins at this second header.
    const std::size_t second = text.find("long.cpp(1)\r\n\t");
    ASSERT_NE(second, std::string::npos);
    // Skips the bracket and the tab, two characters, to reach the first character of the message.
    const std::size_t message = text.find("]\t", second) + 2;
    const std::string rest = text.substr(message);
    // At most 1024 characters including the line end, so no more than 1022 of the 3000 are kept.
    EXPECT_LT(rest.size(), 1025u);
    EXPECT_EQ(rest.substr(rest.size() - 2), "\r\n");
    // The first character other than x must be the carriage return of the line end, so cutting
    // neither damaged the text nor lost its ending.
    EXPECT_EQ(rest.find_first_not_of('x'), rest.size() - 2);
}
