/*
 * Checks the host's rules that need no window: each test passes text, numbers or pixels to a
 * function and compares what comes back. The hot-key and settings rules reach the outside through
 * callbacks, so the tests supply lambdas over maps and can see which item ran or which value was
 * taken. The tests share no state with one another. Within one test, though, later checks often
 * build on the object as the earlier ones left it, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <map>
#include <vector>

#include "HostCommandLine.h"
#include "HostSettings.h"
#include "HotKeyRules.h"
#include "PageEdge.h"
#include "ShellValues.h"

using namespace ScriboraHost;

// A token that starts with a slash or a minus is a switch and is kept without that sign. The first
// other token is the profile path: in the line with x.brd and y.brd the second path is dropped,
// yet the switch after it still counts.
TEST(HostCommandLine, TokensQuotesAndSwitches) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> switches;
        const wchar_t* path;  // null: no profile path
    } cases[] = {
        {L"", {}, nullptr},
        {L"   ", {}, nullptr},
        {L"a.brd", {}, L"a.brd"},
        {L"\"C:\\My Boards\\a.brd\"", {}, L"C:\\My Boards\\a.brd"},
        {L"/Tray", {L"Tray"}, nullptr},
        {L"-tray  x.brd  y.brd /HotKey1", {L"tray", L"HotKey1"}, L"x.brd"},
        {L"\"unterminated path.brd", {}, L"unterminated path.brd"},
        {L"\"/quoted switch\"", {L"quoted switch"}, nullptr},
        {L"\t/a\t\"b c\"d", {L"a"}, L"b c"},  // the closing quote ends the token
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command line: [" << std::wstring(c.text).size() << " chars]");
        ParsedCommandLine p = ParseCommandLine(c.text);
        EXPECT_EQ(p.switches, c.switches);
        EXPECT_EQ(p.hasProfilePath, c.path != nullptr);
        if (c.path) {
            EXPECT_EQ(p.profilePath, c.path);
        }
    }
}

// With /TRAY in front the start is a tray start and no hot-key start, and the reverse order swaps
// the answers. The words match in any case. The second argument is false for a line handed over,
// and then neither kind is recognised.
TEST(HostCommandLine, OnlyTheFirstSwitchOfTheOwnCommandLineCounts) {
    ParsedCommandLine tray = ParseCommandLine(L"/TRAY /HotKey1");
    EXPECT_TRUE(IsTrayStart(tray, true));
    EXPECT_FALSE(IsTrayStart(tray, false));  // handed over by a second start
    EXPECT_FALSE(IsHotKeyStart(tray, true));
    ParsedCommandLine hot = ParseCommandLine(L"/hotkey7 /Tray");
    EXPECT_TRUE(IsHotKeyStart(hot, true));
    EXPECT_FALSE(IsHotKeyStart(hot, false));
    EXPECT_FALSE(IsTrayStart(hot, true));
    // The digit after the word is free, but the word itself must be complete; this one is a letter
    // short.
    EXPECT_FALSE(IsHotKeyStart(ParseCommandLine(L"/HotKe"), true));
}

// A .brd extension is accepted in any case. A path without an extension passes only when first is
// true, and its own text is then replaced by the program's path ending in .brd. A .brd name
// without a folder is placed in the program's folder.
TEST(HostCommandLine, ProfilePathAcceptance) {
    const wchar_t* program = L"C:\\Program Files\\Scribora\\Scribora.exe";
    struct Case {
        const wchar_t* path;
        bool first;
        bool accepted;
        const wchar_t* loaded;
    } cases[] = {
        {L"C:\\Boards\\Class.brd", false, true, L"C:\\Boards\\Class.brd"},
        {L"C:\\Boards\\Class.BRD", false, true, L"C:\\Boards\\Class.BRD"},
        {L"C:\\Boards\\a.b.brd", true, false, nullptr},  // the extension is ".b.brd"
        {L"C:\\Boards\\notes.txt", true, false, nullptr},
        {L"Boards\\x", true, true, L"C:\\Program Files\\Scribora\\Scribora.brd"},
        {L"Boards\\x", false, false, nullptr},
        {L"Lesson.brd", false, true, L"C:\\Program Files\\Scribora\\Lesson.brd"},
        {L"C:\\dotted.dir\\plain", true, true, L"C:\\Program Files\\Scribora\\Scribora.brd"},
    };
    for (const Case& c : cases) {
        ProfileChoice choice = ChooseProfilePath(c.path, c.first, program);
        EXPECT_EQ(choice.accepted, c.accepted) << std::wstring(c.path).size();
        if (c.loaded) {
            EXPECT_EQ(choice.path, c.loaded);
        }
    }
    EXPECT_EQ(ExtensionOf(L"C:\\a.dir\\name"), L"");
    // The title loses only what follows the last dot, while the acceptance rule above takes the
    // extension from the first dot of the file name.
    EXPECT_EQ(ProfileTitle(L"C:\\Boards\\My.Class.brd"), L"My.Class");
    EXPECT_EQ(ProfileTitle(L""), L"");
    EXPECT_EQ(FolderOf(L"Class.brd"), L"");
    EXPECT_EQ(FolderOf(L"C:\\Boards\\Class.brd"), L"C:\\Boards");
}

// A value is key:flag:command. Only the first two colons separate fields, so the command may hold
// colons itself, and blanks before it are dropped. An empty or missing field rejects the whole
// value; it does not read as 0.
TEST(HostHotKeys, AcceleratorValues) {
    struct Case {
        const wchar_t* value;
        bool ok;
        std::uint16_t key, flag;
        const wchar_t* command;
    } cases[] = {
        {L"0x274:1:Sys.Cmd.EraseAll", true, 0x274, 1, L"Sys.Cmd.EraseAll"},
        {L"0x274:0:   Sys.DrawNormalPen:2, 0x10", true, 0x274, 0, L"Sys.DrawNormalPen:2, 0x10"},
        {L"116:01:Alias", true, 116, 1, L"Alias"},
        {L"010:2:x", true, 8, 2, L"x"},  // leading zero: octal
        {L":1:x", false, 0, 0, nullptr},
        {L"0x74::x", false, 0, 0, nullptr},
        {L"0x74:1", false, 0, 0, nullptr},
        {L"0x74", false, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        auto e = ParseHotKeyValue(c.value);
        // This has to be fatal, because the fields are read through the optional just below.
        ASSERT_EQ(e.has_value(), c.ok) << std::wstring(c.value).size();
        if (!c.ok) continue;
        EXPECT_EQ(e->key, c.key);
        EXPECT_EQ(e->flag, c.flag);
        EXPECT_EQ(e->command, c.command);
    }
    // Reads like strtol with base 0: blanks are skipped, the prefix picks the base, and the first
    // character that does not fit ends the number. Too large values stop at the limits of a 32-bit
    // long and do not wrap.
    EXPECT_EQ(ParseBase0(L" 0x10"), 16);
    EXPECT_EQ(ParseBase0(L"-12abc"), -12);
    EXPECT_EQ(ParseBase0(L"019"), 1);  // octal stops at 9
    EXPECT_EQ(ParseBase0(L"zz"), 0);
    EXPECT_EQ(ParseBase0(L"99999999999999999999"), 2147483647L);
    EXPECT_EQ(ParseBase0(L"-99999999999999999999"), -2147483648L);
}

namespace {
// Plays the main window for the hot-key rules. The callbacks made by host() capture this object,
// so it must outlive them, and a test can change items, section or drawing between two runs.
struct FakeHost {
    std::map<std::wstring, std::wstring> section;  // "HotKey"
    std::map<std::wstring, bool> items;            // name -> enabled
    std::vector<std::wstring> ran;                 // "name@x,y" and "sys:word(arg)"
    bool drawing = true;
    HotKeyHost host() {
        HotKeyHost h;
        // True means the command was taken and result holds its outcome. False lets the search go
        // on with cmd, which the callback may have rewritten through the reference.
        h.runSystemCommand = [this](std::wstring& cmd, const std::wstring& arg, int* result) {
            if (EqualsIgnoreCase(cmd, L"Sys.Cmd.EraseAll")) {
                ran.push_back(L"sys:EraseAll(" + arg + L")");
                *result = drawing ? 1 : 0;
                return true;
            }
            if (EqualsIgnoreCase(cmd, L"Sys.Cmd.ToggleTool")) {
                // Type 300 makes the marker current. In {DrawNormalPen:2, DrawMarkerPen} that is
                // the last entry, so the choice wraps to Sys.DrawNormalPen:2.
                cmd = NextToggleTool(arg, 300);
                return false;
            }
            return false;
        };
        // Empty means there is no such item, false that it exists but is disabled. Testing
        // has_value alone would take a disabled item for one that can run.
        h.findItem = [this](const std::wstring& name) -> std::optional<bool> {
            for (auto& [n, enabled] : items) {
                if (EqualsIgnoreCase(n, name)) return enabled;
            }
            return std::nullopt;
        };
        h.runItem = [this](const std::wstring& name, int x, int y) {
            ran.push_back(name + L"@" + std::to_wstring(x) + L"," + std::to_wstring(y));
        };
        // A missing key and an empty value look the same to the caller, so Unknown and Empty both
        // end without a run.
        h.hotKeyValue = [this](const std::wstring& key) {
            auto it = section.find(key);
            return it == section.end() ? std::wstring() : it->second;
        };
        return h;
    }
};
}  // namespace

TEST(HostHotKeys, CommandsItemsAndAliases) {
    FakeHost f;
    f.items = {{L"Sys.DrawNormalPen:2", true}, {L"Sys.DrawMarkerPen", true}, {L"Sys.Off", false}};
    f.section = {{L"HotKey1", L"Sys.Cmd.EraseAll"},
                 {L"A", L"B"},
                 {L"B", L"A"},
                 {L"Pen", L"sys.drawnormalpen:2"},
                 {L"Empty", L""}};
    std::vector<std::wstring> visited;

    EXPECT_TRUE(RunHotKeyCommand(f.host(), L"Sys.DrawNormalPen:2, 0x10", visited));
    // With an argument, x is INT_MAX and y is the number read from it, here 0x10 = 16. Without
    // one, as in the next call, the item gets 10,10.
    EXPECT_EQ(f.ran.back(), L"Sys.DrawNormalPen:2@" + std::to_wstring(INT_MAX) + L",16");
    // The assignment empties the list and passes it in one step. Names left from the run before
    // would count as already visited and could end this run early.
    EXPECT_TRUE(RunHotKeyCommand(f.host(), L"Sys.DrawNormalPen:2", visited = {}));
    EXPECT_EQ(f.ran.back(), L"Sys.DrawNormalPen:2@10,10");
    EXPECT_TRUE(RunHotKeyCommand(f.host(), L"Pen", visited = {}));       // alias to an item, any case
    EXPECT_FALSE(RunHotKeyCommand(f.host(), L"Sys.Off", visited = {}));  // disabled item
    EXPECT_TRUE(RunHotKeyCommand(f.host(), L"HotKey1", visited = {}));
    EXPECT_EQ(f.ran.back(), L"sys:EraseAll()");
    // The alias still reaches the same system command. Only its result changes, and that result is
    // what RunHotKeyCommand returns, not the fact that the command was taken.
    f.drawing = false;
    EXPECT_FALSE(RunHotKeyCommand(f.host(), L"HotKey1", visited = {}));  // handled, result 0
    EXPECT_FALSE(RunHotKeyCommand(f.host(), L"A", visited = {}));        // A -> B -> A: a cycle ends
    // A and B were each entered once; meeting A again stops the run, so a looping section cannot
    // hang the host.
    EXPECT_EQ(visited.size(), 2u);
    EXPECT_FALSE(RunHotKeyCommand(f.host(), L"Empty", visited = {}));
    EXPECT_FALSE(RunHotKeyCommand(f.host(), L"Unknown", visited = {}));
    // The tool toggle rewrites the command to the next tool's item (the marker is current); the
    // list stays the argument, which reads as entry 0 of the item's drop-down.
    size_t before = f.ran.size();
    EXPECT_TRUE(
        RunHotKeyCommand(f.host(), L"Sys.Cmd.ToggleTool, {DrawNormalPen:2, DrawMarkerPen}", visited = {}));
    // Checks that one entry was added, since back() alone could show one from an earlier call.
    ASSERT_EQ(f.ran.size(), before + 1);
    EXPECT_EQ(f.ran.back(), L"Sys.DrawNormalPen:2@" + std::to_wstring(INT_MAX) + L",0");
}

// Only the text between the braces is the list, and blanks around its names are dropped. The
// current type is turned into a name, and the entry after it is the answer with Sys. in front: 200
// is DrawNormalPen, so DrawMarkerPen follows.
TEST(HostHotKeys, ToolToggle) {
    const wchar_t* arg = L"x {DrawNormalPen, DrawMarkerPen} y";
    EXPECT_EQ(NextToggleTool(arg, 200), L"Sys.DrawMarkerPen");
    EXPECT_EQ(NextToggleTool(arg, 300), L"Sys.DrawNormalPen");  // last entry wraps
    EXPECT_EQ(NextToggleTool(arg, 100), L"Sys.DrawNormalPen");  // eraser: not listed
    // Type 0 matches Select, the first entry, so the second one is chosen.
    EXPECT_EQ(NextToggleTool(L"{ Select ,DrawEraser}", 0), L"Sys.DrawEraser");
    EXPECT_EQ(NextToggleTool(L"no list", 200), L"");
    EXPECT_EQ(NextToggleTool(L"{DrawEraser", 200), L"Sys.DrawEraser");  // missing "}": to the end
    EXPECT_EQ(ToolNameOfType(350), L"Sys.DrawWritingBrush");
    EXPECT_EQ(ToolNameOfType(1), L"Sys.Select");
    // A hot-key start that names a drawing tool brings the tool bar up; the comparison is exact.
    EXPECT_TRUE(IsDrawingToolCommand(L"Sys.DrawEraser"));
    EXPECT_FALSE(IsDrawingToolCommand(L"sys.draweraser"));
    EXPECT_FALSE(IsDrawingToolCommand(L"Sys.DrawNormalPen:2"));
    EXPECT_FALSE(IsDrawingToolCommand(L"Sys.DrawRegularPolygon"));
}

// Pixels are 0xAARRGGBB and the last argument is the row stride in pixels. Red and blue change
// places in the result: 0xFF102030 gives 0x302010.
TEST(HostEdgeColor, AveragesBorderRowsWithinThePicture) {
    auto make = [](int w, int h, std::uint32_t fill) {
        return std::vector<std::uint32_t>(size_t(w) * h, fill);
    };
    // A uniform picture gives its colour back, as COLORREF (0x00BBGGRR).
    auto p = make(80, 40, 0xFF102030);
    EXPECT_EQ(ComputeEdgeColor(p.data(), 80, 40, 80), 0x302010u);
    // Only the first 51 pixels of the two top and two bottom rows count.
    for (int y = 0; y < 40; ++y) {
        // Whitens the columns from 51 on. One column too many would add 4 white pixels to the 204
        // that count, and blue would become (204 * 48 + 4 * 255) / 208 = 51 where 48 is expected.
        for (int x = 51; x < 80; ++x) p[size_t(y) * 80 + x] = 0xFFFFFFFF;
    }
    // The inner rows must not count, even in a column that does count in the border rows.
    for (int y = 2; y < 38; ++y) p[size_t(y) * 80] = 0xFFFFFFFF;
    EXPECT_EQ(ComputeEdgeColor(p.data(), 80, 40, 80), 0x302010u);
    // One row high: counted twice, same average.
    auto one = make(3, 1, 0xFF0000FF);
    // The buffer holds just three words, so reading a real second row would run past its end.
    EXPECT_EQ(ComputeEdgeColor(one.data(), 3, 1, 3), 0xFF0000u);
    // A narrow picture reads its own pixels only: the stride's padding word must not count.
    std::vector<std::uint32_t> padded = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF};
    // The pixels are words 0 and 2, both black. Counting the two white padding words as well would
    // give 510 / 4 = 127 per channel.
    EXPECT_EQ(ComputeEdgeColor(padded.data(), 1, 2, 2), 0u);
    // Averages truncate: (0 + 255) / 2 = 127.
    std::vector<std::uint32_t> mixed = {0xFF000000, 0xFFFF0000};
    EXPECT_EQ(ComputeEdgeColor(mixed.data(), 2, 1, 2), 127u);
    // An empty picture gives 0; it has to be caught before a pixel is read or the sum is divided
    // by a count of zero.
    EXPECT_EQ(ComputeEdgeColor(nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(ComputeEdgeColor(p.data(), 0, 40, 80), 0u);
}

TEST(HostShellValues, TrayTipAndAssociation) {
    EXPECT_EQ(TrayTip(L"Scribora", L""), L"Scribora");
    EXPECT_EQ(TrayTip(L"Scribora", L"Math class"), L"Scribora [Math class]");
    // 127 characters and the closing zero fill the 128 places that the shell's tip field has.
    EXPECT_EQ(TrayTip(L"Scribora", std::wstring(300, L'x')).size(), 127u);
    EXPECT_EQ(AssociationIconValue(L"C:\\PROGRA~1\\SCRIBO~1\\SCRIBO~1.EXE", 0),
              L"C:\\PROGRA~1\\SCRIBO~1\\SCRIBO~1.EXE, 0");
    // Both parts need their quotes: without them a blank in the program's folder or in the board's
    // path would split the command line.
    EXPECT_EQ(AssociationOpenCommand(L"C:\\Program Files\\Scribora\\Scribora.exe"),
              L"\"C:\\Program Files\\Scribora\\Scribora.exe\" \"%1\"");
}

// ApplySettings changes st in place and returns the language index separately, empty if there is
// no usable one. One st runs through all steps, so each step also shows what happens to values set
// before it.
TEST(HostSettings, ReadRules) {
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> file;
    auto lookup = [&](const wchar_t* s, const wchar_t* k) -> std::optional<std::wstring> {
        auto it = file.find({s, k});
        if (it == file.end()) return std::nullopt;
        return it->second;
    };
    HostSettings st;
    EXPECT_FALSE(ApplySettings(st, lookup).has_value());  // empty file: defaults stay
    EXPECT_FALSE(st.useHidTpt);
    EXPECT_TRUE(st.autoHideCursor);
    EXPECT_EQ(st.days, 30);

    file = {{{L"Language", L"Index"}, L"3"},
            {{L"Mode", L"Use HID TPT"}, L"TRUE"},
            {{L"Mode", L"Auto Hide Cursor"}, L"false"},
            {{L"Mode", L"Annotation Histories"}, L"yes"},
            {{L"Mode", L"Screen Lock Animation"}, L"False"},
            {{L"Mode", L"Days"}, L"7"}};
    EXPECT_EQ(ApplySettings(st, lookup), 3);
    EXPECT_TRUE(st.useHidTpt);
    EXPECT_FALSE(st.autoHideCursor);
    EXPECT_TRUE(st.annotationHistories);  // anything but "False" is on
    EXPECT_FALSE(st.screenLockAnimation);
    EXPECT_EQ(st.days, 7);

    // Out-of-range or unreadable numbers leave the values as they were.
    file = {{{L"Language", L"Index"}, L"-1"}, {{L"Mode", L"Days"}, L"0"}, {{L"Mode", L"Use HID TPT"}, L"1"}};
    EXPECT_FALSE(ApplySettings(st, lookup).has_value());
    EXPECT_EQ(st.days, 7);
    // It was on after the step before, so a text other than the word switches it off, whereas a
    // bad number leaves its setting alone.
    EXPECT_FALSE(st.useHidTpt);  // only the word "True" turns it on
    // Numbers read as the C library reads them: text without digits is 0, digits end at a letter.
    file = {{{L"Language", L"Index"}, L"two"}, {{L"Mode", L"Days"}, L"12days"}};
    // Index 0 is valid, so a word read as 0 still selects a language, while -1 above selected
    // none.
    EXPECT_EQ(ApplySettings(st, lookup), 0);
    EXPECT_EQ(st.days, 12);
}

#include "SplashLines.h"

// Each entry starts with its kind, L for a log line and E for an error. At the 13th entry the
// oldest log line makes room, and a single error makes the whole list sticky.
TEST(HostSplash, LinesKeepErrorsAndDropOldestLogs) {
    SplashLines s;
    for (int i = 1; i <= 13; ++i) s.Add(L"log " + std::to_wstring(i), false);
    ASSERT_EQ(s.Entries().size(), 12u);
    EXPECT_EQ(s.Entries().front(), L"Llog 2");
    EXPECT_FALSE(s.Sticky());

    SplashLines e;
    for (int i = 1; i <= 13; ++i) e.Add(L"err " + std::to_wstring(i), true);
    EXPECT_EQ(e.Entries().size(), 13u);  // errors are never dropped
    EXPECT_TRUE(e.Sticky());

    SplashLines m;
    // Eleven logs and the error fill the 12 places. Each of the two later lines then pushes out
    // one log, first log 1 and then log 2, so log 3 leads.
    for (int i = 1; i <= 11; ++i) m.Add(L"log " + std::to_wstring(i), false);
    m.Add(L"failed", true);
    m.Add(L"more 1", false);
    m.Add(L"more 2", false);
    ASSERT_EQ(m.Entries().size(), 12u);
    EXPECT_EQ(m.Entries()[0], L"Llog 3");
    EXPECT_NE(std::find(m.Entries().begin(), m.Entries().end(), L"Efailed"), m.Entries().end());

    SplashLines t;
    t.Add(L"  first\nsecond  ", false);
    EXPECT_EQ(t.Entries(), (std::vector<std::wstring>{L"Lfirst", L"Lsecond"}));
    SplashLines u;
    u.Add(L"a  \n  b \n c", false);
    // Blanks at the end of each line go, but those in front of a later line stay as its indent.
    EXPECT_EQ(u.Entries(), (std::vector<std::wstring>{L"La", L"L  b", L"L c"}));
}

TEST(HostPad, PlacementMirrorsForRightToLeft) {
    RECT anchor{100, 50, 300, 400};
    POINT rtl = PadPosition(anchor, 120, true);
    // The pad's right edge meets the anchor's left one: 100 - 120 = -20. A negative x is not moved
    // back to 0, as it may lie on another monitor.
    EXPECT_EQ(rtl.x, -20);
    EXPECT_EQ(rtl.y, 50);
    POINT ltr = PadPosition(anchor, 120, false);
    EXPECT_EQ(ltr.x, 300);
    EXPECT_EQ(ltr.y, 50);
}
