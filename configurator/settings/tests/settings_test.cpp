// The settings file's rules: each reader's value for each stored text, the defaults when a key is
// missing, and the exact bytes of the two writing orders.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ScriboraSettings.h"
#include "ScriboraSettingsDocument.h"

using namespace lxsettings;

namespace {

// A file as (section, key) -> value; keys compare exactly here, the profile lookup ignores case.
struct FakeFile {
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> values;
    // The lookup holds a pointer to this object, so the FakeFile must stay alive and in place
    // while the lookup is used; the tests therefore keep it in a named local.
    Lookup lookup() const {
        return [this](const wchar_t* s, const wchar_t* k) -> std::optional<std::wstring> {
            auto it = values.find({s, k});
            if (it == values.end()) return std::nullopt;
            return it->second;
        };
    }
};

// std::nullopt = the key is missing.
using Stored = std::optional<std::wstring>;

// Builds a file with one key at most. A missing value adds nothing to the map, which differs from
// storing an empty text: the lookup then gives nullopt rather than "".
FakeFile One(const wchar_t* section, const wchar_t* key, const Stored& value) {
    FakeFile f;
    if (value) f.values[{section, key}] = *value;
    return f;
}

}  // namespace

// Runs each stored text through the host's and the configurator's reader side by side. Only one
// key is present per row, so the checked field depends on that text or on the reader's default
// alone.
TEST(SettingsRules, BooleanKeysPerReader) {
    struct Case {
        const wchar_t* key;
        Stored stored;
        bool host;
        bool configurator;
    };
    // The rows for missing keys matter most: Use HID TPT is then off in the host but on in the
    // configurator, while the other three keys agree in both. The empty text is a stored value and
    // not "False", so it counts as on.
    const Case cases[] = {
        // Use HID TPT: only "True" in any case is on; missing is on in the configurator only.
        {kKeyUseHidTpt, L"True", true, true},
        {kKeyUseHidTpt, L"TRUE", true, true},
        {kKeyUseHidTpt, L"yes", false, false},
        {kKeyUseHidTpt, L"1", false, false},
        {kKeyUseHidTpt, std::nullopt, false, true},
        // The others: on unless "False" in any case.
        {kKeyAutoHideCursor, L"no", true, true},
        {kKeyAutoHideCursor, L"false", false, false},
        {kKeyAutoHideCursor, std::nullopt, true, true},
        {kKeyScreenLockAnimation, L"FALSE", false, false},
        {kKeyScreenLockAnimation, L"", true, true},
        {kKeyScreenLockAnimation, std::nullopt, true, true},
        {kKeyAnnotationHistories, L"yes", true, true},
        {kKeyAnnotationHistories, L"False", false, false},
        {kKeyAnnotationHistories, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.key) + L" = " + c.stored.value_or(L"(missing)"));
        FakeFile f = One(kSectionMode, c.key, c.stored);
        // A new HostSettings for each row, because ApplyHostSettings keeps old values for missing
        // keys and would carry one row's result into the next.
        HostSettings host;
        ApplyHostSettings(host, f.lookup());
        ConfiguratorSettings cfg = ReadConfiguratorSettings(f.lookup());
        const std::wstring key = c.key;
        // Picks the field that belongs to the row's key. The last branch takes whatever is left as
        // Annotation Histories, so a row with a further key needs a branch of its own here and
        // below.
        bool hostValue = key == kKeyUseHidTpt             ? host.useHidTpt
                         : key == kKeyAutoHideCursor      ? host.autoHideCursor
                         : key == kKeyScreenLockAnimation ? host.screenLockAnimation
                                                          : host.annotationHistories;
        bool cfgValue = key == kKeyUseHidTpt             ? cfg.useHidTpt
                        : key == kKeyAutoHideCursor      ? cfg.autoHideCursor
                        : key == kKeyScreenLockAnimation ? cfg.screenLockAnimation
                                                         : cfg.annotationHistories;
        EXPECT_EQ(hostValue, c.host);
        EXPECT_EQ(cfgValue, c.configurator);
    }
}

// The configurator and the skin must agree on each text: choice 0 goes with the left edge, choice
// 1 with the other. An unknown word such as "middle" counts as not "Right", while a missing key
// gives the same result as "Right".
TEST(SettingsRules, SidebarAndClickPerReader) {
    struct Case {
        Stored position;
        int configuratorChoice;
        bool skinLeftEdge;
    };
    const Case positions[] = {
        {L"Right", 0, true}, {L"right", 0, true},   {L"RIGHT", 0, true},     {L"Left", 1, false},
        {L"left", 1, false}, {L"middle", 1, false}, {std::nullopt, 0, true},
    };
    for (const Case& c : positions) {
        SCOPED_TRACE(c.position.value_or(L"(missing)"));
        FakeFile f = One(kSectionSidebar, kKeyPosition, c.position);
        EXPECT_EQ(ReadConfiguratorSettings(f.lookup()).sidebarChoice, c.configuratorChoice);
        EXPECT_EQ(ReadSkinSettings(f.lookup()).toolBarAtLeftEdge, c.skinLeftEdge);
    }
    // Click follows the strict rule in both readers: "yes" is off, unlike for the keys that are on
    // unless "False".
    const std::pair<Stored, bool> clicks[] = {
        {L"True", true}, {L"tRUE", true}, {L"yes", false}, {L"False", false}, {std::nullopt, false}};
    for (const auto& [stored, on] : clicks) {
        FakeFile f = One(kSectionSound, kKeyClick, stored);
        EXPECT_EQ(ReadConfiguratorSettings(f.lookup()).click, on);
        EXPECT_EQ(ReadSkinSettings(f.lookup()).clickSound, on);
    }
}

TEST(SettingsRules, NumbersPerReader) {
    struct Case {
        Stored days;
        int host;  // starting from 7
        int configurator;
    };
    // "0" and "x" both parse to 0, which each reader turns away, leaving 7 in the host and 30 in
    // the configurator. "-3" separates the two rules: the host keeps 7, the configurator takes -3.
    // "12days" stops at the first letter, and the eleven-digit number is clamped to INT_MAX.
    const Case cases[] = {
        {L"12", 12, 12}, {L"0", 7, 30},         {L"400", 400, 400},
        {L"-3", 7, -3},  {L"12days", 12, 12},   {L"x", 7, 30},
        {L" 5", 5, 5},   {std::nullopt, 7, 30}, {L"99999999999", 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days.value_or(L"(missing)"));
        FakeFile f = One(kSectionMode, kKeyDays, c.days);
        HostSettings host;
        // 7 differs from the default of 30, so a kept value can be told from one reset to the
        // default.
        host.days = 7;
        ApplyHostSettings(host, f.lookup());
        EXPECT_EQ(host.days, c.host);
        EXPECT_EQ(ReadConfiguratorSettings(f.lookup()).days, c.configurator);
    }
    // Language index: the same rule in every reader; the host selects it only when 0 or more.
    const std::pair<Stored, int> indexes[] = {
        {L"3", 3}, {L"0", 0}, {L"-1", -1}, {L"two", 0}, {std::nullopt, -1}};
    // "two" parses to 0, so the host does select index 0 for it, whereas "-1" and a missing key
    // both leave it with nothing to select.
    for (const auto& [stored, index] : indexes) {
        FakeFile f = One(kSectionLanguage, kKeyIndex, stored);
        HostSettings host;
        EXPECT_EQ(ApplyHostSettings(host, f.lookup()), index >= 0 ? std::optional<int>(index) : std::nullopt);
        EXPECT_EQ(ReadConfiguratorSettings(f.lookup()).language, index);
        EXPECT_EQ(ReadSkinSettings(f.lookup()).language, index);
    }
}

// Pins the defaults of all three readers at once. The host and the configurator differ on Use HID
// TPT, so merging their structs or sharing their defaults would fail here.
TEST(SettingsRules, EmptyFileGivesEachReadersDefaults) {
    FakeFile empty;
    HostSettings host;
    // No index in the file means no language to select, which is not the same as selecting index
    // 0.
    EXPECT_FALSE(ApplyHostSettings(host, empty.lookup()).has_value());
    EXPECT_FALSE(host.useHidTpt);
    EXPECT_TRUE(host.autoHideCursor);
    EXPECT_FALSE(host.annotationHistories);
    EXPECT_TRUE(host.screenLockAnimation);
    EXPECT_EQ(host.days, 30);

    ConfiguratorSettings cfg = ReadConfiguratorSettings(empty.lookup());
    EXPECT_EQ(cfg.language, -1);
    EXPECT_TRUE(cfg.useHidTpt);
    EXPECT_TRUE(cfg.autoHideCursor);
    EXPECT_TRUE(cfg.screenLockAnimation);
    EXPECT_FALSE(cfg.annotationHistories);
    EXPECT_EQ(cfg.days, 30);
    EXPECT_EQ(cfg.sidebarChoice, 0);
    EXPECT_FALSE(cfg.click);

    SkinSettings skin = ReadSkinSettings(empty.lookup());
    EXPECT_EQ(skin.language, -1);
    EXPECT_TRUE(skin.toolBarAtLeftEdge);
    EXPECT_FALSE(skin.clickSound);
}

TEST(SettingsFile, ApplyBytesExact) {
    // The four flags alternate in the order they are written (False, True, False, True), so
    // swapping two neighbouring fields or keys changes the bytes. Index and days also differ from
    // their defaults.
    ConfiguratorSettings s;
    s.language = 2;
    s.useHidTpt = false;
    s.screenLockAnimation = true;
    s.autoHideCursor = false;
    s.annotationHistories = true;
    s.days = 45;
    s.sidebarChoice = 0;
    s.click = true;
    // Fixes the layout as well as the order: blanks around the equals sign, CR LF line ends and an
    // empty line after each section, the last one included.
    EXPECT_EQ(FileBytes(ApplyEntries(s)),
              "[Language]\r\nIndex = 2\r\n\r\n"
              "[Mode]\r\nUse HID TPT = False\r\nScreen Lock Animation = True\r\nAuto Hide Cursor = False\r\n"
              "Annotation Histories = True\r\nDays = 45\r\n\r\n"
              "[Sidebar]\r\nPosition = Right\r\n\r\n"
              "[Sound]\r\nClick = True\r\n\r\n");
    // Choice 1 is the second radio button and must be stored as "Left".
    s.sidebarChoice = 1;
    EXPECT_NE(FileBytes(ApplyEntries(s)).find("Position = Left\r\n"), std::string::npos);
}

// Annotation Histories and Days must be absent, and Auto Hide Cursor stands before Screen Lock
// Animation. Reusing the order of ApplyEntries for this command would fail here.
TEST(SettingsFile, InitBytesExact) {
    EXPECT_EQ(
        FileBytes(InitEntries(0)),
        "[Language]\r\nIndex = 0\r\n\r\n"
        "[Mode]\r\nUse HID TPT = True\r\nAuto Hide Cursor = True\r\nScreen Lock Animation = True\r\n\r\n"
        "[Sidebar]\r\nPosition = Right\r\n\r\n"
        "[Sound]\r\nClick = False\r\n\r\n");
}

TEST(SettingsFile, WrittenFileReadsBackThroughTheProfileStore) {
    // A stored file with comments, foreign keys and other letter case, read the way the
    // configurator reads it, then rewritten: only the eight keys remain.
    CProfileMemoryFile in(
        "; settings\r\n[language]\r\nindex = 5\r\n[MODE]\r\nuse hid tpt = TRUE\r\nDays = 0\r\n"
        "Foreign = 1\r\n[Sidebar]\r\nPosition = left\r\n");
    CLxProfile profile;
    ASSERT_TRUE(profile.Load(&in));
    // The lookup refers to this profile, which lives until the end of the test. Section and key
    // names in lower or upper case must still be found.
    ConfiguratorSettings s = ReadConfiguratorSettings(ProfileLookup(profile));
    EXPECT_EQ(s.language, 5);
    EXPECT_TRUE(s.useHidTpt);
    // The stored 0 is replaced by 30 on reading, so the rewrite stores 30 and the 0 does not
    // survive.
    EXPECT_EQ(s.days, 30);
    EXPECT_EQ(s.sidebarChoice, 1);
    // FileBytes fills a profile of its own from the entries, so nothing of the loaded document can
    // carry over except the values in s.
    const std::string bytes = FileBytes(ApplyEntries(s));
    EXPECT_EQ(bytes.find("Foreign"), std::string::npos);
    EXPECT_EQ(bytes.find(';'), std::string::npos);
    // The value was read as "left"; it passes through choice 1 and comes out in the writer's own
    // spelling.
    EXPECT_NE(bytes.find("Position = Left\r\n"), std::string::npos);

    // Loads the written bytes into a second profile, so the values below come from the new text
    // and not from the first document.
    CProfileMemoryFile back(bytes);
    CLxProfile reread;
    ASSERT_TRUE(reread.Load(&back));
    ConfiguratorSettings again = ReadConfiguratorSettings(ProfileLookup(reread));
    EXPECT_EQ(again.language, 5);
    EXPECT_EQ(again.sidebarChoice, 1);
    EXPECT_EQ(again.days, 30);
    EXPECT_TRUE(again.useHidTpt);
}
