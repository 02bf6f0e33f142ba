// The shipped language files against the sources: every text the suite asks for (GetText calls,
// key tables, "lang://KEY" references in sources and profiles) exists in english.txt, and every
// translation has exactly the English keys, with the same format conversions, readable through
// the profile reader in its table's code page.

#include <gtest/gtest.h>

#include <LxBoard/ProfileDocument.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Compares two views of the same texts. LoadTexts turns a language file into a map of sections and
// keys, and ScanTree walks the source tree and gathers in a Requests what the code and profiles
// ask for. Section and key names are held in upper case on both sides, so the comparison ignores
// ASCII case. Findings are collected in lists and checked at the end, so one run names all the
// texts that are wrong and not just the first. The scanner has a test of its own, because a
// pattern that stopped matching would let the other tests pass with nothing to check.
const fs::path kSourceRoot = SCRIBORA_SOURCE_DIR;
// Must stay below kSourceRoot: objects at namespace scope in one file are initialised in the order
// they are written, and this one is built from the other.
const fs::path kLanguageDir = kSourceRoot / "core" / "Language";

struct Shipped {
    const char* file;
    unsigned codePage;  // the language table's code page of the row
    bool needsMark;     // the text cannot be held by that code page: UTF-8 with a mark instead
};
// A translation is checked only if it has a row here, so a new language file needs one.
// english.txt has none because it is the measure for the others.
const Shipped kTranslations[] = {
    {"korean.txt", 51949, true},
    {"arabic.txt", 1256, true},
};

std::string Upper(std::string s) {
    // Changes a to z only and ignores the locale, so the result is the same on machines with
    // different settings.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Narrow(const std::wstring& w) {
    std::string out;
    // Characters outside ASCII become '?'. Two names that differ only in such characters would
    // therefore fall together and be reported as a repeated key.
    for (wchar_t c : w) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// section (upper case) -> key (upper case) -> value
using Texts = std::map<std::string, std::map<std::string, std::wstring>>;

Texts LoadTexts(const fs::path& path, unsigned codePage, std::vector<std::string>* problems) {
    CProfileDocument doc;
    // A failed load is recorded but does not stop the function: the fatal ASSERT macros return
    // without a value and cannot be used in a function that returns one.
    EXPECT_TRUE(doc.LoadFile(path.wstring().c_str(), codePage)) << path;
    Texts texts;
    // The document itself is the first section. The walk ends on null or on coming back to the
    // document, so the test has to stand at the loop's end; at the top it would stop before the
    // first section.
    const CProfileSection* s = &doc;
    do {
        const std::string section = Upper(Narrow(s->GetName()));
        for (int i = 0; i < s->GetCount(); ++i) {
            const std::string key = Upper(Narrow(s->GetKey(i)));
            auto& keys = texts[section];
            // Tested before the assignment below, which lets the last of several equal keys win.
            // Without this report a repeated key would vanish in the map.
            if (keys.count(key)) problems->push_back("repeated key " + section + "/" + key);
            if (s->GetValue(i).empty()) problems->push_back("empty text " + section + "/" + key);
            keys[key] = s->GetValue(i);
        }
        s = s->GetNextSection();
    } while (s && s != &doc);
    // The count comes first because indexing the map with a missing name would add an empty
    // section to the result.
    if (texts.count("") && !texts[""].empty()) problems->push_back("keys before the first section");
    return texts;
}

// The printf conversions of a text in order ("%d", "%02d", "%s"...); "%%" is no conversion.
std::vector<std::wstring> Conversions(const std::wstring& text) {
    // "%%" is the first alternative so that it is consumed whole: in "%%d" the match is "%%" and
    // the "d" is left as text. A blank counts as a flag, as in printf, so an unescaped "50% done"
    // yields the conversion "% d" and is noticed.
    static const std::wregex conversion(L"%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?(l|ll|h|I64)?[diouxXsScCfgeEp])");
    std::vector<std::wstring> out;
    for (std::wsregex_iterator it(text.begin(), text.end(), conversion), end; it != end; ++it)
        if ((*it)[0].str() != L"%%") out.push_back((*it)[0].str());
    return out;
}

// Sets, so a text asked for in many places is looked up, and reported as missing, once.
struct Requests {
    std::set<std::pair<std::string, std::string>> sectionKeys;  // GetText(section, key)
    std::set<std::string> anySectionKeys;                       // text keys named in tables
    std::set<std::string> profileKeys;                          // lang://KEY, section SCRIBORA
};

// C and C++ comments blanked out (string and character literals kept), so that documentation
// of the "lang://KEY" form asks for nothing.
std::string WithoutComments(const std::string& text) {
    // Blanks are written over a copy of equal length and line breaks are kept, so code on either
    // side of a comment does not run together into a false match.
    std::string out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        const char next = i + 1 < out.size() ? out[i + 1] : '\0';
        switch (state) {
            case Code:
                if (c == '/' && next == '/')
                    state = Line, out[i] = ' ';
                else if (c == '/' && next == '*')
                    state = Block, out[i] = ' ', out[++i] = ' ';
                else if (c == '"')
                    state = String;
                else if (c == '\'')
                    state = Char;
                break;
            case Line:
                if (c == '\n')
                    state = Code;
                else
                    out[i] = ' ';
                break;
            case Block:
                if (c == '*' && next == '/')
                    state = Code, out[i] = ' ', out[++i] = ' ';
                else if (c != '\n')
                    out[i] = ' ';
                break;
            case String:
            case Char:
                // The character after a backslash is skipped, so an escaped quote does not close
                // the literal. A line break closes it too: the lone quote in a number such as
                // 1'000 would otherwise swallow the lines that follow.
                if (c == '\\')
                    ++i;
                else if ((state == String && c == '"') || (state == Char && c == '\'') || c == '\n')
                    state = Code;
                break;
        }
    }
    return out;
}

// What one source or profile text asks of the language files.
void ScanText(const std::string& text, bool isSource, Requests* r) {
    // Matches calls with two literal arguments; a call such as GetText(section, key) yields
    // nothing here. The section may be empty, the key may not.
    static const std::regex getText(
        R"re(GetText\s*\(\s*L?"([A-Za-z0-9_]*)"\s*,\s*L?"([A-Za-z0-9_]+)"\s*\))re");
    // Catches keys that reach GetText through variables, by taking a whole literal with one of
    // these prefixes as a key. The section is not known at that point. Keys with a new prefix stay
    // unchecked until it is added here.
    static const std::regex tableKey(R"re(L?"((?:MSG|MENU|POPUP|TEXT|BTN)_[A-Z0-9_]+)")re");
    // The whole value is the reference: right after a string's quote or a profile's "=".
    static const std::regex langRef(R"re((?:"|=[ \t]*)[Ll][Aa][Nn][Gg]://([A-Za-z0-9_]+))re");
    auto each = [&](const std::regex& re, auto take) {
        for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) take(*it);
    };
    // In a profile the words GetText("A", "B") are plain text, so these two patterns are applied
    // to sources only.
    if (isSource) {
        each(getText, [&](const std::smatch& m) {
            r->sectionKeys.insert({Upper(m[1].str()), Upper(m[2].str())});
        });
        each(tableKey, [&](const std::smatch& m) { r->anySectionKeys.insert(m[1].str()); });
    }
    each(langRef, [&](const std::smatch& m) { r->profileKeys.insert(Upper(m[1].str())); });
}

bool IsSkippedDir(const fs::path& p) {
    // Names are compared exactly or by their beginning, so "build-x64" is skipped like "build".
    // Test folders are left out because they may name invented keys, as this file does.
    const std::string name = p.filename().string();
    return name == ".git" || name.rfind("build", 0) == 0 || name == "tests" || name == "test" ||
           name.rfind("corpus", 0) == 0 || p == kLanguageDir;
}

Requests ScanTree() {
    Requests r;
    static const std::set<std::string> sources = {".cpp", ".cc", ".h", ".hpp", ".inl", ".rc"};
    static const std::set<std::string> profiles = {".brd", ".ini"};
    for (auto it = fs::recursive_directory_iterator(kSourceRoot); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->is_directory()) {
            // Only cancels the descent into this folder; the walk itself goes on with the next
            // entry.
            if (IsSkippedDir(it->path())) it.disable_recursion_pending();
            continue;
        }
        // Compared as written, so a file type or a spelling of it that is absent from the two sets
        // is passed over silently.
        const std::string ext = it->path().extension().string();
        const std::string name = it->path().filename().string();
        const bool isSource = sources.count(ext) > 0;
        if (!isSource && !profiles.count(ext)) continue;
        // Test sources that lie beside the code, outside a test folder, are left out as well.
        if (name.find("_test") != std::string::npos) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ScanText(isSource ? WithoutComments(text.str()) : text.str(), isSource, &r);
    }
    return r;
}

TEST(LanguageFiles, ScannerFindsEveryKindOfRequest) {
    Requests r;
    ScanText(
        "x = GetText( L\"SKIN\" ,L\"MSG_TOOLTIP_CLOSE\");\n"
        "{ 1, L\"MENU_POLYGON_ITEM_LINE\" }, GetText(section, key);\n"
        "s = L\"LANG://MSG_ITEM_PEN\"; t = L\"xlang://NOT_A_REF\"; u = L\"x lang://NOT\";",
        true, &r);
    EXPECT_EQ(r.sectionKeys, (std::set<std::pair<std::string, std::string>>{{"SKIN", "MSG_TOOLTIP_CLOSE"}}));
    // MSG_TOOLTIP_CLOSE is found twice, by the call pattern and by the key pattern, since its
    // literal also has a known prefix.
    EXPECT_EQ(r.anySectionKeys, (std::set<std::string>{"MENU_POLYGON_ITEM_LINE", "MSG_TOOLTIP_CLOSE"}));
    EXPECT_EQ(r.profileKeys, (std::set<std::string>{"MSG_ITEM_PEN"}));

    // Both literals in f(...) are traps. If the "//" inside the string opened a comment, or the
    // quoted '"' opened a string, the reference to MSG_KEPT behind them would be lost.
    Requests commented;
    ScanText(WithoutComments("// a value \"lang://KEY\" is resolved\n/* GetText(\"A\", \"B\") */\n"
                             "f(L\"a//b\", '\"'); g(L\"lang://MSG_KEPT\");"),
             true, &commented);
    EXPECT_TRUE(commented.sectionKeys.empty());
    EXPECT_EQ(commented.profileKeys, (std::set<std::string>{"MSG_KEPT"}));

    Requests profile;
    ScanText(
        "[Sys.DrawNormalPen:1]\r\ndescription = lang://MSG_ITEM_NORMAL_PEN\r\n"
        "other = x lang://NOT_A_REF\r\nGetText(\"SKIN\", \"IGNORED_IN_PROFILES\")",
        false, &profile);
    EXPECT_TRUE(profile.sectionKeys.empty());
    EXPECT_EQ(profile.profileKeys, (std::set<std::string>{"MSG_ITEM_NORMAL_PEN"}));
}

TEST(LanguageFiles, EnglishHasEveryTextTheSuiteAsksFor) {
    std::vector<std::string> problems;
    const Texts english = LoadTexts(kLanguageDir / "english.txt", 1252, &problems);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    // Fatal, because the lookup of the profile keys below uses at("SCRIBORA"), which throws if the
    // section is missing.
    ASSERT_TRUE(english.count("SCRIBORA"));

    const Requests r = ScanTree();
    std::vector<std::string> missing;
    for (const auto& [section, key] : r.sectionKeys) {
        auto s = english.find(section);
        if (s == english.end() || !s->second.count(key)) missing.push_back(section + "/" + key);
    }
    // The section of these keys is chosen at run time, so being present in one section is enough.
    for (const std::string& key : r.anySectionKeys) {
        bool found = false;
        for (const auto& [section, keys] : english) found = found || keys.count(key) > 0;
        if (!found) missing.push_back("(any section)/" + key);
    }
    for (const std::string& key : r.profileKeys)
        if (!english.at("SCRIBORA").count(key)) missing.push_back("SCRIBORA/" + key + " (lang://)");
    EXPECT_TRUE(missing.empty()) << "texts missing from english.txt: " << ::testing::PrintToString(missing);

    // Texts that callers format take exactly the integers they are given; every other text is
    // shown as it stands and holds no conversion.
    const std::map<std::pair<std::string, std::string>, std::size_t> formats = {
        {{"SCRIBORA", "MSG_FILE_NAME_FORMAT"}, 5},  // month, day, hour, minute, second
        {{"SCRIBORA", "MSG_CSPRINT_STATUS"}, 2},    // pages done, pages in all
        {{"SCRIBORA", "MSG_CSPRINT_PAGE_FORMAT"}, 1},
        {{"SCRIBORA", "MSG_PICTURE_TOO_LARGE"}, 4},  // width, height, largest side, megapixels
    };
    for (const auto& [section, keys] : english) {
        for (const auto& [key, value] : keys) {
            const auto conversions = Conversions(value);
            auto f = formats.find({section, key});
            EXPECT_EQ(conversions.size(), f == formats.end() ? 0u : f->second) << section << "/" << key;
            // The last character of a conversion is its type letter: "%02d" gives 'd' and passes,
            // "%s" gives 's' and fails.
            for (const std::wstring& c : conversions)
                EXPECT_NE(std::wstring(L"diouxX").find(c.back()), std::wstring::npos)
                    << section << "/" << key << " takes integers only";
        }
    }

    // Row 0 is read in code page 1252: plain ASCII reads the same in every ANSI code page.
    std::ifstream in(kLanguageDir / "english.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes are read as unsigned, because with a signed char the values from 0x80 up would be
    // negative and pass the comparison.
    for (unsigned char c : bytes) ASSERT_LT(c, 0x80) << "english.txt holds a non-ASCII byte";
}

TEST(LanguageFiles, TranslationsHaveTheEnglishKeysAndConversions) {
    std::vector<std::string> problems;
    // The problems found in English are not checked here; the test above reports them.
    const Texts english = LoadTexts(kLanguageDir / "english.txt", 1252, &problems);
    for (const Shipped& t : kTranslations) {
        SCOPED_TRACE(t.file);
        const fs::path path = kLanguageDir / t.file;
        std::ifstream in(path, std::ios::binary);
        // Filled with zeros first, so a file shorter than three bytes compares unequal to the
        // mark.
        std::string head(3, '\0');
        in.read(head.data(), 3);
        if (t.needsMark) EXPECT_EQ(head, "\xEF\xBB\xBF") << "needs a UTF-8 byte-order mark";

        std::vector<std::string> fileProblems;
        const Texts texts = LoadTexts(path, t.codePage, &fileProblems);
        EXPECT_TRUE(fileProblems.empty()) << ::testing::PrintToString(fileProblems);
        std::vector<std::string> diff;
        for (const auto& [section, keys] : english) {
            for (const auto& [key, value] : keys) {
                auto s = texts.find(section);
                if (s == texts.end() || !s->second.count(key)) {
                    diff.push_back("missing " + section + "/" + key);
                    continue;
                }
                const std::wstring& translated = s->second.at(key);
                // Compares the conversions as text and in order, so "%02d" in place of "%d" counts
                // as a difference, and so does a swapped pair of unlike ones. The arguments are
                // passed by position and would otherwise be read in the wrong form.
                if (Conversions(translated) != Conversions(value))
                    diff.push_back("conversions differ in " + section + "/" + key);
                if (translated.find(L'\xFFFD') != std::wstring::npos)
                    diff.push_back("undecodable text in " + section + "/" + key);
            }
        }
        // The opposite direction: keys that only the translation has, such as misspelt ones or
        // those since removed from English.
        for (const auto& [section, keys] : texts)
            for (const auto& [key, value] : keys)
                if (!english.count(section) || !english.at(section).count(key))
                    diff.push_back("not in english.txt: " + section + "/" + key);
        EXPECT_TRUE(diff.empty()) << ::testing::PrintToString(diff);
    }
}

}  // namespace
