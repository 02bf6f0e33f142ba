// The language manager: the table, the automatic choice, fallback to English, escapes,
// enumeration and change notification.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../../profile/tests/TempFolder.h"
#include "FakeLangEnvironment.h"
#include "LxBoard/LangManager.h"

namespace {

// A language folder with the given files; each file holds "[SCRIBORA]" with its own name as
// the text of key NAME.
class LangFolder {
public:
    // The body follows the NAME line, so its keys belong to SCRIBORA until it opens a section of
    // its own.
    void Add(const std::string& file, const std::string& body = "") {
        dir.Write(file, "[SCRIBORA]\r\nNAME = " + file + "\r\n" + body);
    }
    std::wstring Path() const { return dir.Path().wstring(); }

    TempFolder dir;
};

}  // namespace

// Profiles and settings files store a language as its row number, so a moved row would turn an
// existing choice into another language.
TEST(LanguageTable, RowsAsListed) {
    const LangTableEntry* t = GetLanguageTable();
    // Stops the test on a mismatch, because the checks below index the table up to row 90.
    ASSERT_EQ(kLanguageCount, 91);
    struct Row {
        int index;
        const wchar_t* file;
        const wchar_t* pattern;
        int codePage;
    } rows[] = {
        {0, L"english.txt", L"EN=", 1252},
        {2, L"chinese.txt", L"ZH=", 950},
        {3, L"chineseSimplified.txt", L"CH=", 936},
        {4, L"korean.txt", L"KOR", 51949},
        {5, L"japanese.txt", L"JPN", 932},
        {6, L"german.txt", L"DE=", 1252},
        {12, L"russian.txt", L"RUS", 1251},
        {13, L"polish.txt", L"PLK", 1250},
        {18, L"turkish.txt", L"TRK", 1254},
        {19, L"farsi.txt", L"FAR", 65001},
        {21, L"hebrew.txt", L"HEB", 28598},
        {24, L"occitan.txt", L"===", 1252},
        {25, L"thai.txt", L"THA", 874},
        {27, L"arabic.txt", L"AR=", 1256},
        {29, L"lithuanian.txt", L"LTH", 1257},
        {30, L"greek.txt", L"ELL", 1253},
        {32, L"galician.txt", L"GLC", 28591},
        {41, L"croatian.txt", L"HR=", 1250},
        {42, L"georgian.txt", L"KAT", 65001},
        {52, L"uzbek.txt", L"UZB", 1252},
        {53, L"uzbekCyrillic.txt", L"UZB", 1252},
        {55, L"macedonian.txt", L"MKI", 1252},
        {56, L"armenian.txt", L"HYE", 65001},
        {84, L"urdu.txt", L"URD", 65001},
        {89, L"faeroese.txt", L"FOS", 65001},
        {90, L"yiddish.txt", L"===", 65001},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_STREQ(t[r.index].fileName, r.file);
        EXPECT_STREQ(t[r.index].pattern, r.pattern);
        EXPECT_EQ(t[r.index].codePage, r.codePage);
    }
    EXPECT_STREQ(t[0].nativeName, L"English");
    EXPECT_STREQ(t[1].nativeName, L"Fran\u00E7ais");
    EXPECT_STREQ(t[6].nativeName, L"Deutsch");
    EXPECT_STREQ(t[12].nativeName, L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439");

    std::set<int> rtl;
    std::set<std::wstring> files;
    int utf8 = 0;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (t[i].rightToLeft) rtl.insert(i);
        // A set drops duplicates, so a size of 91 afterwards shows that no two rows share a file.
        files.insert(t[i].fileName);
        EXPECT_EQ(t[i].available, 0);
        // PatternMatches compares exactly three places, so each pattern must fill them.
        EXPECT_EQ(std::wcslen(t[i].pattern), 3u);
        EXPECT_GT(std::wcslen(t[i].nativeName), 0u);
        if (t[i].codePage == 65001) ++utf8;
    }
    EXPECT_EQ(rtl, (std::set<int>{19, 21, 27, 84, 90}));
    EXPECT_EQ(files.size(), 91u);
    // The sum is 2 + 35 = 37 rows.
    EXPECT_EQ(utf8, 2 + (90 - 56 + 1));  // rows 19, 42 and 56 to 90
}

TEST(LanguageTable, Patterns) {
    EXPECT_TRUE(CLangManager::PatternMatches(L"DE=", L"DEU"));
    EXPECT_TRUE(CLangManager::PatternMatches(L"DE=", L"DES"));
    EXPECT_TRUE(CLangManager::PatternMatches(L"KOR", L"KOR"));
    EXPECT_FALSE(CLangManager::PatternMatches(L"KOR", L"KOS"));
    EXPECT_FALSE(CLangManager::PatternMatches(L"DE=", L"deu"));  // case counts
    // The leading equals sign is tested first, so even identical text is refused.
    EXPECT_FALSE(CLangManager::PatternMatches(L"===", L"==="));
    EXPECT_FALSE(CLangManager::PatternMatches(L"EN=", L""));
}

// Goes through three situations: the UI language has no file, its file is added later, and a
// stored choice competes with it.
TEST(LangManager, PicksTheUiLanguageOnlyWhenItsFileIsThere) {
    LangFolder folder;
    folder.Add("english.txt");
    folder.Add("french.txt");
    {
        FakeLangEnvironment env(L"DEU");
        CLangManager m(&env);
        ASSERT_TRUE(m.SetFolder(folder.Path().c_str()));
        EXPECT_EQ(m.GetLanguage(), 0);
        // Row 0 is stored as undecided, not as a choice. That is what lets a manager reading such
        // a profile still pick German once its file is installed.
        EXPECT_EQ(env.Stored(L"IS_DEFINED"), 0);
        EXPECT_EQ(env.Stored(L"DEFAULT"), 0);
    }
    folder.Add("german.txt");
    // The new environment starts with an empty profile, so the choice of row 6 comes from DEU
    // alone.
    FakeLangEnvironment env(L"DEU");
    CLangManager m(&env);
    ASSERT_TRUE(m.SetFolder(folder.Path().c_str()));
    EXPECT_EQ(m.GetLanguage(), 6);
    EXPECT_EQ(env.Stored(L"IS_DEFINED"), 1);
    EXPECT_EQ(env.Stored(L"DEFAULT"), 6);
    // Section and key are given in lower case on purpose; the look-up ignores case. The text is
    // the file's own name, which shows which file was read.
    EXPECT_EQ(m.GetText(L"scribora", L"name"), L"german.txt");
    EXPECT_EQ(m.GetAvailableCount(), 3);

    // A stored choice wins over the UI language.
    FakeLangEnvironment chosen(L"DEU");
    // Keys must have the section/key form that FakeLangEnvironment builds, or the manager would
    // not find them.
    chosen.values[L"LANGUAGE/DEFAULT"] = 1;
    chosen.values[L"LANGUAGE/IS_DEFINED"] = 1;
    CLangManager c(&chosen);
    c.SetFolder(folder.Path().c_str());
    EXPECT_EQ(c.GetLanguage(), 1);
}

TEST(LangManager, FirstMatchingRowAndNeverPickedRows) {
    LangFolder folder;
    // Rows 52 and 53 both carry the pattern UZB and both files are present, so the table order has
    // to decide.
    for (const char* f : {"english.txt", "uzbek.txt", "uzbekCyrillic.txt", "occitan.txt"}) folder.Add(f);
    FakeLangEnvironment uzb(L"UZB");
    CLangManager m(&uzb);
    m.SetFolder(folder.Path().c_str());
    EXPECT_EQ(m.GetLanguage(), 52);

    // The abbreviation equals the pattern of row 24 letter for letter. The row is installed and
    // can be selected by hand, yet the automatic choice must not take it.
    FakeLangEnvironment other(L"===");
    CLangManager o(&other);
    o.SetFolder(folder.Path().c_str());
    EXPECT_TRUE(o.IsAvailable(24));
    EXPECT_EQ(o.GetLanguage(), 0);
    EXPECT_FALSE(o.IsDefined());
}

TEST(LangManager, StoredIndexIsRangeChecked) {
    LangFolder folder;
    folder.Add("english.txt");
    folder.Add("hebrew.txt");
    // One value below the table, the first one past its end (valid rows are 0 to 90), and one far
    // outside.
    for (int stored : {-7, 91, 100000}) {
        SCOPED_TRACE(stored);
        FakeLangEnvironment env(L"HEB");
        env.values[L"LANGUAGE/DEFAULT"] = stored;
        // The flag must be dropped together with the index; if it stayed set, the scan would skip
        // the UI language and Hebrew would not be picked.
        env.values[L"LANGUAGE/IS_DEFINED"] = 1;
        CLangManager m(&env);
        // Checked before SetFolder, as the constructor itself has to reject the index:
        // IsRightToLeft uses it for the table.
        EXPECT_EQ(m.GetLanguage(), 0);
        EXPECT_FALSE(m.IsRightToLeft());
        m.SetFolder(folder.Path().c_str());
        // Not a choice: the UI language picks.
        EXPECT_EQ(m.GetLanguage(), 21);
        EXPECT_TRUE(m.IsRightToLeft());
    }
    // A stored row whose file is gone falls back to English, undecided.
    FakeLangEnvironment env(L"ENU");
    // Row 5 is in the table, so the constructor accepts it; only the scan finds that japanese.txt
    // is missing.
    env.values[L"LANGUAGE/DEFAULT"] = 5;
    env.values[L"LANGUAGE/IS_DEFINED"] = 1;
    CLangManager m(&env);
    m.SetFolder(folder.Path().c_str());
    EXPECT_EQ(m.GetLanguage(), 0);
    EXPECT_EQ(env.Stored(L"IS_DEFINED"), 0);
}

TEST(LangManager, EnglishFallbackAndEscapes) {
    LangFolder folder;
    // The doubled backslashes put a backslash and a letter into the file. The real control
    // characters appear only when GetText replaces the escapes.
    folder.Add("english.txt",
               "ONLY_EN = from english\r\nEMPTY = english text\r\nLINES = one\\ntwo\\rthree\\tfour\r\n"
               "[SKIN]\r\nTIP = english tip\r\n");
    // EMPTY is present without a value and must count as untranslated, so the English text is
    // expected for it.
    folder.Add("korean.txt", "EMPTY =\r\nBOTH = korean\r\n");
    FakeLangEnvironment env(L"KOR");
    CLangManager m(&env);
    m.SetFolder(folder.Path().c_str());
    ASSERT_EQ(m.GetLanguage(), 4);
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"ONLY_EN"), L"from english");
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"EMPTY"), L"english text");
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"BOTH"), L"korean");
    // The Korean file has no SKIN section at all, so here the whole section comes from English.
    EXPECT_EQ(m.GetText(L"skin", L"tip"), L"english tip");
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"LINES"), L"one\ntwo\rthree\tfour");
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"MISSING"), L"");
    EXPECT_EQ(m.GetText(L"NOSECTION", L"NAME"), L"");
    EXPECT_EQ(m.GetText(nullptr, L"NAME"), L"");
    EXPECT_EQ(m.GetText(L"SCRIBORA", L""), L"");

    // In the text itself this is two line-break escapes in a row, an unknown pair and a lone
    // backslash at the end; the last two must survive.
    EXPECT_EQ(CLangManager::ReplaceEscapes(L"a\\n\\nb\\x\\"), L"a\n\nb\\x\\");

    EXPECT_EQ(m.ResolveText(L"LANG://BOTH"), L"korean");
    EXPECT_EQ(m.ResolveText(L"lang://ONLY_EN"), L"from english");
    // With a single slash there is no separator, so the value is returned as it came.
    EXPECT_EQ(m.ResolveText(L"lang:/BOTH"), L"lang:/BOTH");
    EXPECT_EQ(m.ResolveText(L"language://BOTH"), L"language://BOTH");
    EXPECT_EQ(m.ResolveText(L"plain"), L"plain");
    std::wstring key;
    // Only the first separator splits the value; a later one belongs to the key.
    EXPECT_TRUE(CLangManager::IsLangReference(L"Lang://a://b", &key));
    EXPECT_EQ(key, L"a://b");
}

TEST(LangManager, NoLanguageFilesGiveEmptyTexts) {
    TempFolder empty;
    FakeLangEnvironment env;
    CLangManager m(&env);
    // Asked before a folder was set, when both documents are still empty.
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"NAME"), L"");
    // Blanks are trimmed to nothing, which is refused like null.
    EXPECT_FALSE(m.SetFolder(L"   "));
    EXPECT_FALSE(m.SetFolder(nullptr));
    // An empty folder is still accepted: success means that the folder was scanned, not that a
    // language was found.
    EXPECT_TRUE(m.SetFolder(empty.Path().wstring().c_str()));
    EXPECT_EQ(m.GetFirstLanguage(), -1);
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"NAME"), L"");
}

TEST(LangManager, Enumeration) {
    LangFolder folder;
    for (const char* f : {"english.txt", "korean.txt", "hebrew.txt", "yiddish.txt"}) folder.Add(f);
    FakeLangEnvironment env;
    CLangManager m(&env);
    // Trimmed, and a separator added.
    m.SetFolder((L"  " + folder.Path() + L"  ").c_str());
    // The expected separator is derived from the temporary path itself, so the check holds on each
    // platform.
    EXPECT_EQ(m.GetFolder().back(), folder.Path().find(L'\\') != std::wstring::npos ? L'\\' : L'/');
    std::vector<int> seen;
    for (int i = m.GetFirstLanguage(); i >= 0; i = m.GetNextLanguage()) seen.push_back(i);
    // Row 90 is the last of the table, so the loop also has to stop correctly at its end.
    EXPECT_EQ(seen, (std::vector<int>{0, 4, 21, 90}));
    // Once finished, the enumeration stays finished and doesn't wrap round to the first row.
    EXPECT_EQ(m.GetNextLanguage(), -1);
    EXPECT_EQ(m.GetNextLanguage(), -1);
    EXPECT_EQ(m.GetFirstLanguage(), 0);
    EXPECT_EQ(m.GetLanguageName(4), L"\uD55C\uAD6D\uC5B4");
    EXPECT_EQ(m.GetLanguageName(-1), L"");
    EXPECT_EQ(m.GetLanguageName(91), L"");
    EXPECT_FALSE(m.IsAvailable(91));
    EXPECT_FALSE(m.IsAvailable(-1));
    // Row 1 is a valid index, but french.txt was not added.
    EXPECT_FALSE(m.IsAvailable(1));
}

namespace {

// Logs its name with the language current at the moment of the call, so one log shows both the
// order and that the change came first. Its own manager pointer is not cleared when the manager
// goes, unlike the base's, so OnLangChange needs a living manager.
class Recorder : public CLangManager::LangChangeNotify {
public:
    Recorder(CLangManager* m, std::vector<std::string>* log, std::string name)
        : LangChangeNotify(m), m_log(log), m_name(std::move(name)), m_manager(m) {}
    void OnLangChange() override {
        m_log->push_back(m_name + ":" + std::to_string(m_manager->GetLanguage()));
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    CLangManager* m_manager;
};

}  // namespace

TEST(LangManager, SetLanguageNotifiesInRegistrationOrder) {
    LangFolder folder;
    for (const char* f : {"english.txt", "arabic.txt", "korean.txt"}) folder.Add(f);
    FakeLangEnvironment env;
    CLangManager m(&env);
    m.SetFolder(folder.Path().c_str());
    std::vector<std::string> log;
    Recorder a(&m, &log, "a");
    Recorder b(&m, &log, "b");
    // The base constructor has already registered a; a second entry would put "a:27" into the log
    // twice.
    m.AddNotify(&a);  // a second registration is ignored
    { Recorder gone(&m, &log, "gone"); }
    // Registered after gone has left again, so c must follow b directly.
    Recorder c(&m, &log, "c");

    ASSERT_TRUE(m.SetLanguage(27));
    EXPECT_EQ(log, (std::vector<std::string>{"a:27", "b:27", "c:27"}));
    EXPECT_TRUE(m.IsRightToLeft());
    EXPECT_EQ(env.Stored(L"DEFAULT"), 27);
    EXPECT_EQ(env.Stored(L"IS_DEFINED"), 1);
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"NAME"), L"arabic.txt");

    // Rows that are not installed or not in the table change nothing and tell nobody.
    log.clear();
    // Row 1 is in the table without a file, the other three lie outside it; both kinds must leave
    // the choice, the profile and the texts alone.
    for (int index : {1, -1, 91, 5000}) {
        EXPECT_FALSE(m.SetLanguage(index));
        EXPECT_FALSE(m.SelectLanguage(index));
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(m.GetLanguage(), 27);
    EXPECT_EQ(env.Stored(L"DEFAULT"), 27);
    EXPECT_EQ(m.GetText(L"SCRIBORA", L"NAME"), L"arabic.txt");

    ASSERT_TRUE(m.SelectLanguage(4));  // chooses without telling
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(m.IsRightToLeft());
}

// The manager's destructor clears the pointer in r, and the destructor of r at the end of the test
// then skips RemoveNotify.
TEST(LangManager, ListenerOutlivingItsManager) {
    std::vector<std::string> log;
    FakeLangEnvironment env;
    auto* m = new CLangManager(&env);
    Recorder r(m, &log, "r");
    delete m;  // r must not reach the deleted manager when it goes
}

// Covers the borders of the index: 90 is the last valid row and 91 the first refused. "abc"
// converts to 0 and counts as row 0, while a missing section or key gives -1.
TEST(LangManager, SettingsIndex) {
    struct Case {
        const char* text;
        int index;
    } cases[] = {
        {"[Language]\r\nIndex = 21\r\n", 21},
        {"[language]\r\nINDEX=4\r\n", 4},
        {"[Language]\r\nIndex = abc\r\n", 0},
        {"[Language]\r\nIndex = 90\r\n", 90},
        {"[Language]\r\nIndex = 91\r\n", -1},
        {"[Language]\r\nIndex = -3\r\n", -1},
        {"[Language]\r\nIndex = 99999999999999999999\r\n", -1},
        {"[Language]\r\nOther = 1\r\n", -1},
        {"[Mode]\r\nIndex = 2\r\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CProfileDocument doc;
        CProfileMemoryFile file(c.text);
        ASSERT_TRUE(doc.Load(&file, 1252));
        EXPECT_EQ(ReadLanguageIndex(doc), c.index);
    }
}
