// The new-page item's rules: background values, the list built through a recording source, the
// grid, clicks and thumbnail fitting.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "NewPageRules.h"

using namespace SystemToolbar;

namespace {

// A value is a number, optionally followed by a comma and a file. "-1" wraps to 0xFFFFFFFF, and
// text that is no number reads 0 without losing the file after it. Blanks, line ends and quotes
// around the file fall away, while the space inside a quoted path stays.
TEST(NewPageValues, ColourAloneColourAndFileAndLeadingComma) {
    struct Case {
        const wchar_t* value;
        COLORREF colour;
        const wchar_t* file;
    } cases[] = {
        {L"0x202020", 0x202020, L""},
        {L"0xffffff, NewPage\\Lined.png", 0xFFFFFF, L"NewPage\\Lined.png"},
        {L",NewPage\\Lined.png", 0, L""},  // a comma at the start does not count
        {L"255 , \t\"C:\\My Pictures\\a b.png\"\r\n", 255, L"C:\\My Pictures\\a b.png"},
        {L"0x3c6e28,", 0x3C6E28, L""},
        {L"010, *.png", 8, L"*.png"},  // base 0: octal
        {L"  42", 42, L""},
        {L"-1", 0xFFFFFFFF, L""},
        {L"0x1FFFFFFFF", 0xFFFFFFFF, L""},  // beyond 32 bits: the largest value
        {L"red, x.png", 0, L"x.png"},
        {L"5, a, b", 5, L"a, b"},  // only the first comma splits
    };
    for (const Case& c : cases) {
        const BackgroundValue v = ParseBackgroundValue(c.value);
        EXPECT_EQ(v.colour, c.colour) << c.value;
        EXPECT_EQ(v.file, c.file) << c.value;
    }
    // Either * or ? is enough to make a name a pattern.
    EXPECT_TRUE(IsWildcardPattern(L"NewPage\\*.png"));
    EXPECT_TRUE(IsWildcardPattern(L"Page?.jpg"));
    EXPECT_FALSE(IsWildcardPattern(L"NewPage\\Grid.png"));
}

// Files by full path: what each load gives; patterns by full path: their matches.
struct RecordingSource : IBackgroundSource {
    std::map<std::wstring, Load> files;
    std::map<std::wstring, std::vector<std::wstring>> patterns;
    std::vector<std::wstring> cells;  // "colour" or "picture" lines
    std::vector<std::wstring> logs;
    std::vector<std::wstring> loaded;

    std::wstring FullPath(const std::wstring& file) override { return L"D:\\Docs\\" + file; }
    // Hands over the matches in their stored order until the callback answers false. A pattern
    // absent from the map gives no match, like a search that finds nothing.
    void FindFiles(const std::wstring& pattern,
                   const std::function<bool(const std::wstring&)>& each) override {
        auto it = patterns.find(pattern);
        if (it == patterns.end()) return;
        for (const std::wstring& match : it->second)
            if (!each(match)) return;
    }
    Load LoadPicture(const std::wstring& full) override {
        // Noted before the lookup, so the list also holds files that fail to load. A path absent
        // from the map counts as one that can't be opened.
        loaded.push_back(full);
        auto it = files.find(full);
        return it == files.end() ? Load::kCannotOpen : it->second;
    }
    void AddColour(COLORREF colour) override { cells.push_back(L"colour " + std::to_wstring(colour)); }
    void AddPicture(COLORREF colour, const std::wstring& full, bool edge) override {
        // The colour is written in decimal. The edge mark is expected below for matches of a
        // pattern and not for a file named singly.
        cells.push_back(L"picture " + std::to_wstring(colour) + L" " + full + (edge ? L" edge" : L""));
    }
    // The level goes straight before the text with no separator, so level 1 and " - can't open"
    // give "1 - can't open".
    void Log(const std::wstring& text, int level) override { logs.push_back(std::to_wstring(level) + text); }
};

// Three colours leave room for 17 matches, which bring the list to 20. Colour 4 and one.png still
// join, making 22, and the second pattern then adds nothing.
TEST(NewPageBackgrounds, APatternStopsTheListAtTwentyButColoursAndFilesAlwaysJoin) {
    RecordingSource source;
    std::vector<std::wstring> thirty;
    for (int i = 0; i < 30; ++i) {
        thirty.push_back(L"D:\\Docs\\Pages\\p" + std::to_wstring(i) + L".png");
        source.files[thirty.back()] = IBackgroundSource::Load::kLoaded;
    }
    source.patterns[L"D:\\Docs\\Pages\\*.png"] = thirty;
    source.files[L"D:\\Docs\\one.png"] = IBackgroundSource::Load::kLoaded;
    const std::vector<std::wstring> values = {
        L"1", L"2", L"3", L"7, Pages\\*.png", L"4", L"9, one.png", L"8, Pages\\*.png"};
    EXPECT_EQ(BuildBackgroundList(values, source), 22);
    // Must stop the test on a wrong size, because the checks below index up to cell 21.
    ASSERT_EQ(source.cells.size(), 22u);
    EXPECT_EQ(source.cells[3], L"picture 7 D:\\Docs\\Pages\\p0.png edge");
    EXPECT_EQ(source.cells[19], L"picture 7 D:\\Docs\\Pages\\p16.png edge");  // 17 of the 30
    EXPECT_EQ(source.cells[20], L"colour 4");
    EXPECT_EQ(source.cells[21], L"picture 9 D:\\Docs\\one.png");
    EXPECT_EQ(source.loaded.size(), 17u + 1u) << "matches past the limit are not even opened";
    EXPECT_TRUE(source.logs.empty());
}

// A pattern over a large folder: the search stops once the list is full, and a pattern that
// comes when the list is full already searches nothing.
TEST(NewPageBackgrounds, APatternSearchStopsAtTheLimit) {
    struct CountingSource : RecordingSource {
        int found = 0;  // matches the search has produced
        void FindFiles(const std::wstring& pattern,
                       const std::function<bool(const std::wstring&)>& each) override {
            if (pattern != L"D:\\Docs\\Big\\*.png") return;
            for (int i = 0; i < 5000; ++i) {
                // Counted before the callback runs, so the 17 expected below means the callback
                // answers false on the very match that fills the list, not on the one after it.
                ++found;
                if (!each(L"D:\\Docs\\Big\\p" + std::to_wstring(i) + L".png")) return;
            }
        }
        // Bypasses the files map: the generated names aren't in it, so the inherited lookup would
        // answer kCannotOpen.
        Load LoadPicture(const std::wstring& full) override {
            loaded.push_back(full);
            return Load::kLoaded;
        }
    };
    CountingSource source;
    EXPECT_EQ(BuildBackgroundList({L"1", L"2", L"3", L"7, Big\\*.png"}, source), 20);
    EXPECT_EQ(source.loaded.size(), 17u);
    EXPECT_EQ(source.found, 17) << "the search went on past the limit";
    source.found = 0;
    // Twenty colours fill the list before the pattern is reached, so not even one match may be
    // asked for.
    std::vector<std::wstring> full(20, L"5");
    full.push_back(L"7, Big\\*.png");
    EXPECT_EQ(BuildBackgroundList(full, source), 20);
    EXPECT_EQ(source.found, 0) << "a full list searches nothing";
}

// The two failures differ. A file that can't be decoded is skipped silently, and a pattern goes on
// to its next match; a file that can't be opened is logged and ends the pattern's search. So
// a\?.png gives 1 and 3, skips 2, stops at 4 and doesn't reach 5. A pattern without matches logs
// nothing.
TEST(NewPageBackgrounds, UnreadableAndUndecodableFiles) {
    using Load = IBackgroundSource::Load;
    RecordingSource source;
    source.files[L"D:\\Docs\\bad.png"] = Load::kCannotDecode;
    source.files[L"D:\\Docs\\ok.png"] = Load::kLoaded;
    source.files[L"D:\\Docs\\a\\1.png"] = Load::kLoaded;
    source.files[L"D:\\Docs\\a\\2.png"] = Load::kCannotDecode;
    source.files[L"D:\\Docs\\a\\3.png"] = Load::kLoaded;
    source.files[L"D:\\Docs\\a\\5.png"] = Load::kLoaded;
    // 4.png is missing: it cannot be opened, and the search ends there.
    source.patterns[L"D:\\Docs\\a\\?.png"] = {L"D:\\Docs\\a\\1.png", L"D:\\Docs\\a\\2.png",
                                              L"D:\\Docs\\a\\3.png", L"D:\\Docs\\a\\4.png",
                                              L"D:\\Docs\\a\\5.png"};
    const std::vector<std::wstring> values = {
        L"1, gone.png", L"2, bad.png", L"3, a\\?.png", L"4, none*.png", L"5, \"ok.png\"", L"", L"6"};
    EXPECT_EQ(BuildBackgroundList(values, source), 3);
    EXPECT_EQ(source.cells, (std::vector<std::wstring>{L"picture 3 D:\\Docs\\a\\1.png edge",
                                                       L"picture 3 D:\\Docs\\a\\3.png edge",
                                                       L"picture 5 D:\\Docs\\ok.png"}))
        << "an empty value ends the list";
    // The log quotes the file as the value spells it, not the full path, and for a pattern it
    // quotes the pattern rather than the match that failed.
    EXPECT_EQ(source.logs, (std::vector<std::wstring>{L"1 - can't open background file\n  'gone.png'",
                                                      L"1 - can't open background file\n  'a\\?.png'"}));
}

// Columns hold five cells, so the column count is count / 5 rounded up, and the rows stop growing
// at 5. A negative count is an empty grid. INT_MAX guards the rounding: adding 4 before dividing
// would overflow an int.
TEST(NewPageGrid, SizesOfTheParts) {
    struct Case {
        int count;
        LONG columns, rows;
    } cases[] = {{-3, 0, 0}, {0, 0, 0},  {1, 1, 1},  {5, 1, 5},
                 {6, 2, 5},  {10, 2, 5}, {11, 3, 5}, {INT_MAX, 429496730, 5}};
    for (const Case& c : cases) {
        const SIZE s = GetNewPageGridSize(c.count);
        EXPECT_EQ(s.cx, c.columns) << c.count;
        EXPECT_EQ(s.cy, c.rows) << c.count;
    }
}

// Cells are 120 by 100. Three backgrounds take one column and seven pages take two, hence 3 * 120
// = 360 wide and 5 * 100 = 500 high. Page 6 is the second cell of the second page column: left 120
// + 120 = 240, top 100.
TEST(NewPageGrid, ThreeBackgroundsAndSevenPages) {
    const NewPageGrid grid(3, 7);
    const SIZE panel = grid.PanelSize();
    EXPECT_EQ(panel.cx, 360);
    EXPECT_EQ(panel.cy, 500);
    const RECT part = grid.BackgroundPart();
    EXPECT_EQ(part.right - part.left, 120);
    EXPECT_EQ(part.bottom - part.top, 300);
    const RECT b2 = grid.BackgroundCell(2), p0 = grid.PageCell(0), p4 = grid.PageCell(4),
               p6 = grid.PageCell(6);
    EXPECT_EQ(b2.left, 0);
    EXPECT_EQ(b2.top, 200);
    EXPECT_EQ(p0.left, 120);
    EXPECT_EQ(p0.top, 0);
    EXPECT_EQ(p4.top, 400);
    EXPECT_EQ(p6.left, 240);
    EXPECT_EQ(p6.top, 100);
    EXPECT_EQ(p6.right - p6.left, 120);
    // The picture is the cell less a margin of 5. Both buttons are 20 high and lie inside that
    // margin at the picture's right side: delete at the top, 105 to 125, and background-only at
    // the bottom, 175 to 195.
    const RECT picture = NewPagePictureRect(p6), del = NewPageDeleteCorner(p6),
               only = NewPageBackgroundOnlyCorner(p6);
    EXPECT_EQ(picture.left, 245);
    EXPECT_EQ(picture.bottom, 195);
    EXPECT_EQ(del.left, 335);
    EXPECT_EQ(del.top, 105);
    EXPECT_EQ(del.right, 355);
    EXPECT_EQ(del.bottom, 125);
    EXPECT_EQ(only.top, 175);
    EXPECT_EQ(only.bottom, 195);

    const NewPageGrid none(0, 0);
    EXPECT_EQ(none.PanelSize().cx, 0);
    EXPECT_EQ(none.PanelSize().cy, 0);
    // Without backgrounds no column is reserved for them, so the pages start at the left edge.
    const NewPageGrid pagesOnly(0, 2);
    EXPECT_EQ(pagesOnly.PageCell(1).left, 0);
    EXPECT_EQ(pagesOnly.PageCell(1).top, 100);
}

// Page 1 covers x 120 to 240 and y 100 to 200, with its buttons at x 215 to 235, so 230 hits a
// button while 238 and 214 hit the page. Right and bottom edges are exclusive. An x of exactly
// INT_MAX makes y an entry index instead of a coordinate: 0 to 2 are the backgrounds, 3 to 9 the
// pages, so 5 is page 2.
TEST(NewPageClicks, CornersCentresAndEntryIndices) {
    const NewPageGrid grid(3, 7);  // pages 0-4 in column 1, 5-6 in column 2
    struct Case {
        int x, y;
        NewPageHit::Kind kind;
        int index;
        bool backgroundOnly;
    } cases[] = {
        {60, 50, NewPageHit::kBackground, 0, false},
        {1, 299, NewPageHit::kBackground, 2, false},
        {60, 350, NewPageHit::kNone, -1, false},  // below the backgrounds
        {240 - 10, 100 + 10, NewPageHit::kDeletePage, 1, false},
        {240 - 10, 200 - 10, NewPageHit::kPage, 1, true},
        {180, 150, NewPageHit::kPage, 1, false},
        {240 - 2, 100 + 2, NewPageHit::kPage, 1, false},    // the margin beside the delete button
        {240 - 2, 200 - 2, NewPageHit::kPage, 1, false},    // the margin beside the other button
        {240 - 26, 100 + 10, NewPageHit::kPage, 1, false},  // left of the button
        {360 - 10, 100 + 10, NewPageHit::kDeletePage, 6, false},
        {300, 250, NewPageHit::kNone, -1, false},  // no eighth page
        {360, 0, NewPageHit::kNone, -1, false},
        {0, 500, NewPageHit::kNone, -1, false},
        {-1, 10, NewPageHit::kNone, -1, false},
        {INT_MAX, 0, NewPageHit::kBackground, 0, false},
        {INT_MAX, 2, NewPageHit::kBackground, 2, false},
        {INT_MAX, 3 + 2, NewPageHit::kPage, 2, false},
        {INT_MAX, 10, NewPageHit::kNone, -1, false},
        {INT_MAX, -1, NewPageHit::kNone, -1, false},
        {INT_MAX - 1, INT_MAX, NewPageHit::kNone, -1, false},
    };
    for (const Case& c : cases) {
        const NewPageHit hit = HitTestNewPage(grid, c.x, c.y);
        EXPECT_EQ(hit.kind, c.kind) << c.x << "," << c.y;
        // The index matters only for a hit, whereas backgroundOnly is checked for misses too and
        // must then be false.
        if (c.kind != NewPageHit::kNone) {
            EXPECT_EQ(hit.index, c.index) << c.x << "," << c.y;
        }
        EXPECT_EQ(hit.backgroundOnly, c.backgroundOnly) << c.x << "," << c.y;
    }
    // The selector counts pages from 1, and bit 0x8000 marks background only: index 2 gives 3, and
    // index 0 with the flag gives 0x8001.
    EXPECT_EQ(HistoryPageSelector(HitTestNewPage(grid, INT_MAX, 3 + 2).index, false), 3);
    EXPECT_EQ(HistoryPageSelector(0, true), 0x8001);
    EXPECT_EQ(HistoryPageSelector(9, false), 10);
}

// The box is 110 by 90 and the aspect ratio is kept. 11x3 grows tenfold to 110x30 and is centred
// at top (90 - 30) / 2 = 30. Without enlarging, 55x45 keeps its size, but larger pictures still
// shrink. A side of zero or less gives an empty rectangle.
TEST(NewPageThumbnails, PicturesAreEnlargedHistoryPagesNever) {
    struct Case {
        int w, h;
        bool enlarge;
        RECT fit;
    } cases[] = {
        {55, 45, true, {0, 0, 110, 90}},  // enlarged to fill
        {11, 3, true, {0, 30, 110, 60}},  // wide: the width fills
        {220, 90, true, {0, 22, 110, 67}},
        {100, 300, true, {40, 0, 70, 90}},  // tall: the height fills
        {110, 90, true, {0, 0, 110, 90}},
        {55, 45, false, {27, 22, 82, 67}},   // drawn at its own size, centred
        {150, 84, false, {0, 14, 110, 75}},  // a 150-pixel history thumbnail still shrinks
        {84, 150, false, {30, 0, 80, 90}},
        {0, 90, true, {0, 0, 0, 0}},  // no pixels: nothing to scale
        {110, 0, false, {0, 0, 0, 0}},
        {-5, 10, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Scaled sizes and centring offsets both round down: 150x84 scales to 110 by 61.6, taken
        // as 61, and the top is 29 / 2 = 14, so the bottom is 75.
        const RECT r = FitPictureInBox(c.w, c.h, kNewPageThumbnailWidth, kNewPageThumbnailHeight, c.enlarge);
        EXPECT_EQ(r.left, c.fit.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.fit.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.fit.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.fit.bottom) << c.w << "x" << c.h;
    }
}

}  // namespace
