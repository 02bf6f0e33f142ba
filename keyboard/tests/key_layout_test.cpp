/*
 * The tests hold the keyboard's constant tables to literal values: key ids, row widths, legends
 * per layer, virtual keys, key classes and the step from scan codes to usages. Nothing is pressed
 * or sent, so each test stands on plain lookups by column and row or by code. Where virtual keys
 * are needed, a CKeyTables is built from FakeScan, and its results are fed on to the class
 * predicates. Columns and rows with the 0x4000 flag address the extra keys beside the main grid.
 */
#include "KeyLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tastiq;

namespace {

// A US layout for the character keys, with "`" missing, as some layouts have it.
std::uint16_t FakeScan(wchar_t ch) {
    // Static, so the map is built on the first call and shared by the later ones.
    static const std::map<wchar_t, std::uint16_t> keys = {
        {L'1', 0x31},  {L'q', 0x51}, {L'a', 0x41}, {L'z', 0x5A}, {L'=', 0xBB}, {L'\\', 0xDC},
        {L'\'', 0xDE}, {L'/', 0xBF}, {L'-', 0xBD}, {L'p', 0x50}, {L'l', 0x4C}, {L'm', 0x4D}};
    // An unlisted character keeps its low byte and gains 0x0100: 'c' is 0x63 and gives 0x0163,
    // which the key table must hold at column 3, row 3.
    const auto it = keys.find(ch);
    if (ch == L'`') return 0xFFFF;
    // Characters the fake layout does not list come back shifted, to show the value is kept whole.
    return it != keys.end() ? it->second : static_cast<std::uint16_t>(0x0100 | (ch & 0xFF));
}

}  // namespace

TEST(KeyLayout, KeyIdsPutTheColumnLowAndTheRowHigh) {
    EXPECT_EQ(MakeKeyId(3, 2), 0x00020003u);
    // The function row is row 5, stored after the bottom row although its keys take the place of
    // row 0.
    EXPECT_EQ(MakeKeyId(4, kFunctionRow), 0x00050004u);
    // The flag is set in both halves: column 1 becomes 0x4001 and row 4 becomes 0x4004.
    EXPECT_EQ(MakeKeyId(1 | kExtentFlag, 4 | kExtentFlag), 0x40044001u);
    // The "no key" pair -1, -1 fills both halves with 0xFFFF, so it can't equal the id of a key in
    // the grid.
    EXPECT_EQ(MakeKeyId(-1, -1), 0xFFFFFFFFu);
    EXPECT_TRUE(IsExtentKey(0 | kExtentFlag));
    EXPECT_FALSE(IsExtentKey(14));
}

TEST(KeyLayout, EveryRowSumsToTheGridWidth) {
    const int lengths[6] = {15, 15, 13, 13, 12, 15};
    for (int r = 0; r <= kFunctionRow; ++r) {
        EXPECT_EQ(RowLength(r), lengths[r]) << r;
        int sum = 0;
        for (int c = 0; c < RowLength(r); ++c) sum += KeyWidthUnits(r, c);
        EXPECT_EQ(sum, kGridWidthUnits) << "row " << r;
        // One past the last column has width 0, not the width of a neighbouring row's key.
        EXPECT_EQ(KeyWidthUnits(r, RowLength(r)), 0);
    }
    EXPECT_EQ(RowLength(6), 0);
    // These widths add up to 32, the grid width: 4 + 2 + 2 + 3 + 6 + 3 is 20, and the six keys of
    // 2 add 12.
    const int bottom[12] = {4, 2, 2, 3, 6, 3, 2, 2, 2, 2, 2, 2};
    for (int c = 0; c < 12; ++c) EXPECT_EQ(KeyWidthUnits(4, c), bottom[c]);
    EXPECT_EQ(KeyWidthUnits(2, 0), 5);
    // Row 3 has 13 keys. With 6 and 4 units at its ends, 22 remain for the eleven keys between.
    EXPECT_EQ(KeyWidthUnits(3, 0), 6);
    EXPECT_EQ(KeyWidthUnits(3, 12), 4);
}

TEST(KeyLayout, LegendsOfTheFourLayers) {
    // Layers 0 and 1 are the plain and shifted legends, 2 and 3 the plain and shifted Korean
    // letters. An empty text means that the layer has no legend of its own there, as for column 6,
    // row 1 in layer 3.
    struct Case {
        int layer;
        int column;
        int row;
        std::wstring_view text;
    } cases[] = {
        {0, 0, 0, L"Esc"},
        {1, 2, 0, L"!"},
        {1, 14, 0, L"S@7"},
        {0, 13, 1, L"\\"},
        {1, 0, 1, L"S@0"},
        {2, 1, 1, L"ㅂ"},
        {3, 1, 1, L"ㅃ"},
        {3, 6, 1, L""},
        {3, 9, 1, L"ㅒ"},
        {3, 10, 1, L"ㅖ"},
        {2, 11, 1, L""},
        {1, 11, 2, L"\""},
        {1, 12, 2, L"S@1"},
        {2, 9, 2, L"ㅣ"},
        {3, 1, 2, L""},
        {0, 11, 3, L"S@3"},
        {1, 12, 3, L"S@2"},
        {2, 7, 3, L"ㅡ"},
        {0, 1, 4, L"Icon@WinLogo"},
        {0, 3, 4, L"漢字"},
        {0, 5, 4, L"한/영"},
        {0, 11, 4, L"Fn"},
        {1, 4, 4, L""},
        {2, 0, 4, L""},
        {2, 5, 0, L""},
        {0, 2, 5, L"F1"},
        {0, 13, 5, L"F12"},
        {1, 1, 5, L"~"},
        {1, 2, 5, L""},
        {0, 0x4000, 0x4000, L"Home"},
        {0, 0x4001, 0x4003, L"ScrLk"},
        {0, 0x4000, 0x4004, L"----"},
        {1, 0x4001, 0x4000, L""},
        {2, 0x4000, 0x4001, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Legend(c.layer, static_cast<std::int16_t>(c.column), static_cast<std::int16_t>(c.row)),
                  c.text)
            << c.layer << " " << c.column << " " << c.row;
    }
}

TEST(KeyLayout, TheFunctionRowDiffersFromRowZeroOnlyInColumnsTwoToThirteen) {
    for (int c = 0; c < 15; ++c) {
        const bool same = Legend(0, c, 0) == Legend(0, c, kFunctionRow);
        // Checked both ways: the twelve columns of F1 to F12 must differ, and the others must
        // match.
        EXPECT_EQ(same, c < 2 || c > 13) << c;
        // Equal widths keep each key in the same place whichever of the two rows is shown.
        EXPECT_EQ(KeyWidthUnits(0, c), KeyWidthUnits(kFunctionRow, c));
    }
}

TEST(KeyLayout, GlyphAndPictureMarkers) {
    const wchar_t glyphs[8] = {0x46, 0x38, 0xC7, 0x9F, 0xA0, 0x9D, 0x9E, 0x21};
    for (int n = 0; n < 8; ++n) EXPECT_EQ(GlyphChar(n), glyphs[n]);
    EXPECT_EQ(GlyphChar(8), 0);
    EXPECT_EQ(GlyphIndexOf(L"S@7"), 7);
    // A legend without the marker gives -1, because 0 is a valid glyph index.
    EXPECT_EQ(GlyphIndexOf(L"Shift"), -1);
    EXPECT_EQ(PictureOf(L"Icon@WinLogo"), LegendPicture::WinLogo);
    EXPECT_EQ(PictureOf(L"Icon@menu"), LegendPicture::Menu);
    // The prefix alone is not enough, and neither is a known name without it, as the next check
    // shows.
    EXPECT_EQ(PictureOf(L"Icon@Other"), LegendPicture::None);
    EXPECT_EQ(PictureOf(L"Menu"), LegendPicture::None);
}

TEST(KeyTables, FixedCodesAndScannedCharacterKeysKeptWhole) {
    const CKeyTables t(&FakeScan);
    // Scanned values are expected in full 16 bits: 0xFFFF for the missing "`", in row 0 and the
    // function row alike, and 0x0163 with its high byte. Both Shift keys share 0x10, so the table
    // does not tell left from right.
    struct Case {
        int column;
        int row;
        std::uint16_t vk;
    } cases[] = {
        {0, 0, 0x1B},
        {14, 0, 0x08},
        {0, 1, 0x09},
        {14, 1, 0x2E},
        {0, 2, 0x14},
        {12, 2, 0x0D},
        {0, 3, 0x10},
        {12, 3, 0x10},
        {11, 3, 0x26},
        {0, 4, 0x11},
        {1, 4, 0x5B},
        {3, 4, 0x19},
        {4, 4, 0x20},
        {5, 4, 0x15},
        {7, 4, 0x5D},
        {8, 4, 0x25},
        {9, 4, 0x28},
        {10, 4, 0x27},
        {11, 4, VKEY_FN},
        {2, 5, 0x70},
        {13, 5, 0x7B},
        {0, 5, 0x1B},
        {14, 5, 0x08},
        {1, 0, 0xFFFF},
        {1, 5, 0xFFFF},
        {2, 0, 0x31},
        {13, 0, 0xBB},
        {13, 1, 0xDC},
        {11, 2, 0xDE},
        {10, 3, 0xBF},
        {3, 3, 0x0163},
        {0x4000, 0x4000, 0x24},
        {0x4001, 0x4000, 0x21},
        {0x4000, 0x4002, 0x2D},
        {0x4001, 0x4002, 0x13},
        {0x4000, 0x4003, 0x2C},
        {0x4001, 0x4003, 0x91},
        {0x4000, 0x4004, VKEY_SPARE1},
        {0x4001, 0x4004, VKEY_SPARE2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.VirtualKey(static_cast<std::int16_t>(c.column), static_cast<std::int16_t>(c.row)), c.vk)
            << c.column << " " << c.row;
    }
}

TEST(KeyTables, BuiltOnceWithTheFirstScanner) {
    const CKeyTables& first = CKeyTables::Shared(&FakeScan);
    // This scanner would give 0x42 for any character, so the 0x31 found below shows that it was
    // not used.
    const CKeyTables& second = CKeyTables::Shared([](wchar_t) -> std::uint16_t { return 0x0042; });
    EXPECT_EQ(&first, &second);
    // The shared table outlives this test. If another test in the same process called Shared
    // earlier with a different scanner, this value would come from that one.
    EXPECT_EQ(second.VirtualKey(2, 0), 0x31);
}

TEST(KeyClasses, PredicatesByVirtualKey) {
    const CKeyTables t(&FakeScan);
    // The classes overlap: Fn is both a toggle and internal, while the spare keys are internal
    // only. Pause and PrtScn are non-character keys without being toggles.
    struct Case {
        int column;
        int row;
        bool toggle, internal, sticky, nonCharacter;
    } cases[] = {
        {0, 2, true, false, false, true},             // Caps
        {11, 4, true, true, false, true},             // Fn
        {0x4001, 0x4003, true, false, false, true},   // ScrLk
        {0x4000, 0x4004, false, true, false, true},   // spare 1
        {0x4001, 0x4004, false, true, false, true},   // spare 2
        {0, 3, false, false, true, true},             // Shift
        {1, 4, false, false, true, true},             // Win
        {6, 4, false, false, true, true},             // right Alt
        {0x4001, 0x4002, false, false, false, true},  // Pause
        {0x4000, 0x4003, false, false, false, true},  // PrtScn
        {4, 5, false, false, false, true},            // F3
        {2, 0, false, false, false, false},           // "1"
        {1, 1, false, false, false, false},           // "q"
    };
    for (const Case& c : cases) {
        const std::uint16_t vk =
            t.VirtualKey(static_cast<std::int16_t>(c.column), static_cast<std::int16_t>(c.row));
        EXPECT_EQ(IsToggleVk(vk), c.toggle) << c.column << " " << c.row;
        EXPECT_EQ(IsInternalVk(vk), c.internal) << c.column << " " << c.row;
        EXPECT_EQ(IsStickyModifierVk(vk), c.sticky) << c.column << " " << c.row;
        EXPECT_EQ(IsNonCharacterVk(vk), c.nonCharacter) << c.column << " " << c.row;
    }
    // Num Lock has no key in the cases above, so its code is tested directly.
    EXPECT_TRUE(IsToggleVk(0x90));
    EXPECT_FALSE(IsNonCharacterVk(0x2F));
    EXPECT_TRUE(IsNonCharacterVk(0x2C));
    // F12 is 0x7B; the code right after it, F13, is no longer in the class.
    EXPECT_FALSE(IsNonCharacterVk(0x7C));
}

TEST(KeyClasses, ModifierLatchesAndLamps) {
    KeyState s;
    s.shiftLatch = true;
    s.winLatch = true;
    bool latched = false;
    // The return value tells whether the key is a modifier with a latch; the latch's state comes
    // back in the last argument.
    EXPECT_TRUE(GetModifierLatchVk(s, 0x10, latched));
    EXPECT_TRUE(latched);
    EXPECT_TRUE(GetModifierLatchVk(s, 0x11, latched));
    // Ctrl is a modifier but not latched, so the true left by the Shift call must be overwritten.
    EXPECT_FALSE(latched);
    EXPECT_TRUE(GetModifierLatchVk(s, 0x5B, latched));
    EXPECT_TRUE(latched);
    // Set to true first, so that a false written for Caps Lock would show.
    latched = true;
    EXPECT_FALSE(GetModifierLatchVk(s, 0x14, latched));
    EXPECT_TRUE(latched);  // left alone
    s.capsLock = true;
    s.fnLatch = true;
    EXPECT_TRUE(IsLampLit(s, 0x14));
    EXPECT_TRUE(IsLampLit(s, VKEY_FN));
    EXPECT_FALSE(IsLampLit(s, 0x91));
    EXPECT_FALSE(IsLampLit(s, 0x90));
}

TEST(UsageTable, MakeCodesToKeyboardUsages) {
    const std::pair<unsigned, unsigned> cases[] = {
        {0x00, 0x00}, {0x01, 0x29}, {0x02, 0x1E}, {0x0B, 0x27}, {0x0E, 0x2A}, {0x10, 0x14}, {0x1C, 0x28},
        {0x1D, 0xE0}, {0x2A, 0xE1}, {0x2E, 0x06}, {0x36, 0xE5}, {0x38, 0xE2}, {0x39, 0x2C}, {0x3A, 0x39},
        {0x3B, 0x3A}, {0x44, 0x43}, {0x45, 0x53}, {0x46, 0x47}, {0x47, 0x5F}, {0x4A, 0x56}, {0x4E, 0x57},
        {0x53, 0x63}, {0x54, 0x46}, {0x55, 0x00}, {0x56, 0x64}, {0x57, 0x44}, {0x58, 0x45}, {0x59, 0x67},
        {0x5A, 0x00}, {0x5B, 0x00}, {0x5C, 0x8C}, {0x5D, 0x65}, {0x5E, 0x00}, {0x63, 0x00}, {0x64, 0x68},
        {0x6E, 0x72}, {0x6F, 0x00}, {0x70, 0x88}, {0x73, 0x87}, {0x76, 0x73}, {0x77, 0x93}, {0x78, 0x92},
        {0x79, 0x8A}, {0x7A, 0x00}, {0x7B, 0x8B}, {0x7D, 0x89}, {0x7E, 0x85}, {0x7F, 0x00}, {0x80, 0x00},
    };
    for (const auto& [code, usage] : cases) EXPECT_EQ(UsageFromScanCode(code), usage) << std::hex << code;
    // Counting the non-zero entries catches codes added or dropped that the cases don't list. The
    // expected total is 84 + 4 + 2 + 11 + 9 = 110 of 128.
    int nonZero = 0;
    for (unsigned c = 0; c < 128; ++c) nonZero += UsageFromScanCode(c) != 0;
    // 0x01 to 0x54, then 0x56 to 0x59, 0x5C and 0x5D, 0x64 to 0x6E and nine single entries.
    EXPECT_EQ(nonZero, 0x54 + 4 + 2 + 11 + 9);
}
