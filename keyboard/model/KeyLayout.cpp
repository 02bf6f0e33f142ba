/*
 * Holds the constant tables of the key model and answers lookups into them by column and row, by
 * legend text or by virtual key. Main-block keys index arrays directly, while extension keys carry
 * kExtentFlag in their column and row, which is stripped before indexing. Lookups check their
 * ranges first and answer unknown keys with an empty or zero value. CKeyTables is the one table
 * filled at run time: it merges fixed codes with those the scanner finds for the characters of
 * legend layer 0, so the legends also decide what those keys send. The class tests at the end work
 * on the resulting codes and on the KeyState passed in.
 */
#include "KeyLayout.h"

#include <array>
#include <cwctype>
#include <mutex>

namespace tastiq {
namespace {

using Row = std::array<std::wstring_view, 15>;

// Widths in grid units; each row sums to 32. Row 5 (the F-row) shares row 0's widths.
constexpr int kRowLength[6] = {15, 15, 13, 13, 12, 15};
// Shorter rows leave zeros at the end, which kRowLength keeps out of reach, so a key added to a
// row needs its length, width, legends and virtual key changed together. Row 4 adds up as
// 4+2+2+3+6+3 and six times 2, which is 32.
constexpr int kWidths[6][15] = {
    {3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}, {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
    {5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5},       {6, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4},
    {4, 2, 2, 3, 6, 3, 2, 2, 2, 2, 2, 2},          {3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3},
};

// [layer][row]; rows without entries in a layer are all empty.
constexpr Row kLegends[kLayers][6] = {
    {
        Row{L"Esc", L"`", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"0", L"-", L"=", L"BkSp"},
        Row{L"Tab", L"q", L"w", L"e", L"r", L"t", L"y", L"u", L"i", L"o", L"p", L"[", L"]", L"\\", L"Del"},
        Row{L"Caps", L"a", L"s", L"d", L"f", L"g", L"h", L"j", L"k", L"l", L";", L"'", L"Enter"},
        Row{L"Shift", L"z", L"x", L"c", L"v", L"b", L"n", L"m", L",", L".", L"/", L"S@3", L"Shift"},
        Row{L"Ctrl", L"Icon@WinLogo", L"Alt", L"漢字", L"Space", L"한/영", L"Alt", L"Icon@Menu", L"S@5",
            L"S@4", L"S@6", L"Fn"},
        Row{L"Esc", L"`", L"F1", L"F2", L"F3", L"F4", L"F5", L"F6", L"F7", L"F8", L"F9", L"F10", L"F11",
            L"F12", L"BkSp"},
    },
    {
        Row{L"", L"~", L"!", L"@", L"#", L"$", L"%", L"^", L"&", L"*", L"(", L")", L"_", L"+", L"S@7"},
        Row{L"S@0", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"{", L"}", L"|", L""},
        Row{L"", L"", L"", L"", L"", L"", L"", L"", L"", L"", L":", L"\"", L"S@1"},
        Row{L"S@2", L"", L"", L"", L"", L"", L"", L"", L"<", L">", L"?", L"", L"S@2"},
        Row{},
        Row{L"", L"~", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"S@7"},
    },
    {
        Row{},
        Row{L"", L"ㅂ", L"ㅈ", L"ㄷ", L"ㄱ", L"ㅅ", L"ㅛ", L"ㅕ", L"ㅑ", L"ㅐ", L"ㅔ"},
        Row{L"", L"ㅁ", L"ㄴ", L"ㅇ", L"ㄹ", L"ㅎ", L"ㅗ", L"ㅓ", L"ㅏ", L"ㅣ"},
        Row{L"", L"ㅋ", L"ㅌ", L"ㅊ", L"ㅍ", L"ㅠ", L"ㅜ", L"ㅡ"},
        Row{},
        Row{},
    },
    {
        Row{},
        Row{L"", L"ㅃ", L"ㅉ", L"ㄸ", L"ㄲ", L"ㅆ", L"", L"", L"", L"ㅒ", L"ㅖ"},
        Row{},
        Row{},
        Row{},
        Row{},
    },
};

// Label and code of an extension key side by side: Legend reads the label from here, while
// CKeyTables copies the code.
struct ExtentKey {
    std::wstring_view label;
    std::uint16_t vk;
};
// Indexed [row][column] after the flag is removed: column 0x4001, row 0x4002 is entry [2][1],
// Pause.
constexpr ExtentKey kExtent[kExtentRows][kExtentColumns] = {
    {{L"Home", 0x24}, {L"PgUp", 0x21}},
    {{L"End", 0x23}, {L"PgDn", 0x22}},
    {{L"Insert", 0x2D}, {L"Pause", 0x13}},
    {{L"PrtScn", 0x2C}, {L"ScrLk", 0x91}},
    {{L"----", VKEY_SPARE1}, {L"----", VKEY_SPARE2}},
};

// Indexed by the number in an "S@n" legend, so the order here must match the legends: "S@3" takes
// entry 3, 0x9F.
constexpr wchar_t kGlyphs[8] = {0x46, 0x38, 0xC7, 0x9F, 0xA0, 0x9D, 0x9E, 0x21};

// Unextended scan-code-set-1 make codes 0x00 to 0x7F to keyboard-page usages.
constexpr std::uint8_t kUsage[128] = {
    // 0x00
    0x00,
    0x29,
    0x1E,
    0x1F,
    0x20,
    0x21,
    0x22,
    0x23,
    0x24,
    0x25,
    0x26,
    0x27,
    0x2D,
    0x2E,
    0x2A,
    0x2B,
    // 0x10
    0x14,
    0x1A,
    0x08,
    0x15,
    0x17,
    0x1C,
    0x18,
    0x0C,
    0x12,
    0x13,
    0x2F,
    0x30,
    0x28,
    0xE0,
    0x04,
    0x16,
    // 0x20
    0x07,
    0x09,
    0x0A,
    0x0B,
    0x0D,
    0x0E,
    0x0F,
    0x33,
    0x34,
    0x35,
    0xE1,
    0x31,
    0x1D,
    0x1B,
    0x06,
    0x19,
    // 0x30
    0x05,
    0x11,
    0x10,
    0x36,
    0x37,
    0x38,
    0xE5,
    0x55,
    0xE2,
    0x2C,
    0x39,
    0x3A,
    0x3B,
    0x3C,
    0x3D,
    0x3E,
    // 0x40
    0x3F,
    0x40,
    0x41,
    0x42,
    0x43,
    0x53,
    0x47,
    0x5F,
    0x60,
    0x61,
    0x56,
    0x5C,
    0x5D,
    0x5E,
    0x57,
    0x59,
    // 0x50
    0x5A,
    0x5B,
    0x62,
    0x63,
    0x46,
    0x00,
    0x64,
    0x44,
    0x45,
    0x67,
    0x00,
    0x00,
    0x8C,
    0x65,
    0x00,
    0x00,
    // 0x60
    0x00,
    0x00,
    0x00,
    0x00,
    0x68,
    0x69,
    0x6A,
    0x6B,
    0x6C,
    0x6D,
    0x6E,
    0x6F,
    0x70,
    0x71,
    0x72,
    0x00,
    // 0x70
    0x88,
    0x00,
    0x00,
    0x87,
    0x00,
    0x00,
    0x73,
    0x93,
    0x92,
    0x8A,
    0x00,
    0x8B,
    0x00,
    0x89,
    0x85,
    0x00,
};

// The keys whose virtual key depends on the keyboard layout and is therefore scanned from the
// legend. The columns left out, and the whole of row 4, keep the fixed codes set in the CKeyTables
// constructor. In the F-row only the ` key at column 1 is scanned.
bool IsCharacterKey(int row, int column) {
    switch (row) {
        case 0:
        case 1: return column >= 1 && column <= 13;
        case 2: return column >= 1 && column <= 11;
        case 3: return column >= 1 && column <= 10;
        case kFunctionRow: return column == 1;
        default: return false;
    }
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

}  // namespace

// The range check that the other lookups lean on: an unknown row has length 0, so every column
// fails their test before an array is indexed.
int RowLength(int row) { return row >= 0 && row <= kFunctionRow ? kRowLength[row] : 0; }

int KeyWidthUnits(int row, int column) {
    if (column < 0 || column >= RowLength(row)) return 0;
    return kWidths[row][column];
}

std::wstring_view Legend(int layer, std::int16_t column, std::int16_t row) {
    if (layer < 0 || layer >= kLayers) return {};
    if (IsExtentKey(column)) {
        // A column of -1, the "no key" value, also has the flag bit set and comes here. Clearing
        // the bit leaves -16385, which the c < 0 test turns away.
        const int c = column & ~kExtentFlag, r = row & ~kExtentFlag;
        if (layer != 0 || c < 0 || c >= kExtentColumns || r < 0 || r >= kExtentRows) return {};
        return kExtent[r][c].label;
    }
    if (column < 0 || column >= RowLength(row)) return {};
    return kLegends[layer][row][column];
}

wchar_t GlyphChar(int n) { return n >= 0 && n < 8 ? kGlyphs[n] : 0; }

// The marker is searched for anywhere, but the digits are read from the third character on, so a
// legend must start with it. "S@" without a digit counts as glyph 0, not as -1.
int GlyphIndexOf(std::wstring_view legend) {
    const std::size_t at = legend.find(L"S@");
    if (at == std::wstring_view::npos) return -1;
    // The number follows the marker's first two characters.
    int n = 0;
    bool any = false;
    // The limit on n stops the loop before the number can overflow: n is below 1000 when a digit
    // is added, so it ends at 9999 at most, and GlyphChar answers 0 for that.
    for (std::size_t i = 2; i < legend.size() && legend[i] >= L'0' && legend[i] <= L'9' && n < 1000; ++i) {
        n = n * 10 + (legend[i] - L'0');
        any = true;
    }
    return any ? n : 0;
}

bool IsPictureLegend(std::wstring_view legend) { return legend.find(L"Icon@") != std::wstring_view::npos; }

// Expects the marker at the start and takes what follows its five characters: "Icon@Menu" gives
// "Menu". An unknown name gives None although IsPictureLegend is true for it.
LegendPicture PictureOf(std::wstring_view legend) {
    if (!IsPictureLegend(legend) || legend.size() < 5) return LegendPicture::None;
    const std::wstring_view name = legend.substr(5);
    if (EqualsNoCase(name, L"WinLogo")) return LegendPicture::WinLogo;
    if (EqualsNoCase(name, L"Menu")) return LegendPicture::Menu;
    return LegendPicture::None;
}

// The fixed codes and the scanned ones fill separate cells, so neither step overwrites the other.
// Both Shift keys get the same code 0x10 and so share one latch, as do both Alt keys with 0x12.
CKeyTables::CKeyTables(KeyScanner scan) {
    m_main[0][0] = 0x1B;
    m_main[0][14] = 0x08;
    m_main[1][0] = 0x09;
    m_main[1][14] = 0x2E;
    m_main[2][0] = 0x14;
    m_main[2][12] = 0x0D;
    m_main[3][0] = 0x10;
    m_main[3][11] = 0x26;
    m_main[3][12] = 0x10;
    constexpr std::uint16_t bottom[12] = {0x11, 0x5B, 0x12, 0x19, 0x20, 0x15,
                                          0x12, 0x5D, 0x25, 0x28, 0x27, VKEY_FN};
    for (int c = 0; c < 12; ++c) m_main[4][c] = bottom[c];
    m_main[kFunctionRow][0] = 0x1B;
    m_main[kFunctionRow][14] = 0x08;
    // Column 2 gets 0x70 (F1) and column 13 gets 0x7B (F12).
    for (int c = 2; c <= 13; ++c) m_main[kFunctionRow][c] = static_cast<std::uint16_t>(0x70 + (c - 2));
    for (int r = 0; r <= kFunctionRow; ++r) {
        for (int c = 0; c < RowLength(r); ++c) {
            if (!IsCharacterKey(r, c)) continue;
            const std::wstring_view ch = kLegends[0][r][c];
            // The whole result is kept, including the high byte with the Shift, Ctrl and Alt the
            // layout needs for the character. Without a scanner the key gets 0xFFFF, the value for
            // "no key in the layout".
            m_main[r][c] = scan && !ch.empty() ? scan(ch[0]) : 0xFFFF;
        }
    }
    for (int r = 0; r < kExtentRows; ++r) {
        for (int c = 0; c < kExtentColumns; ++c) m_extent[r][c] = kExtent[r][c].vk;
    }
}

// Initialization of the static runs once even when several threads call first. Later calls ignore
// their scanner, so the codes do not follow a change of keyboard layout.
const CKeyTables& CKeyTables::Shared(KeyScanner scan) {
    static const CKeyTables tables(scan);
    return tables;
}

// 0 means there is no such key, as against 0xFFFF for an existing key whose character the layout
// lacks.
std::uint16_t CKeyTables::VirtualKey(std::int16_t column, std::int16_t row) const {
    if (IsExtentKey(column)) {
        const int c = column & ~kExtentFlag, r = row & ~kExtentFlag;
        if (c < 0 || c >= kExtentColumns || r < 0 || r >= kExtentRows) return 0;
        return m_extent[r][c];
    }
    if (column < 0 || column >= RowLength(row)) return 0;
    return m_main[row][column];
}

// Takes unextended codes only: 0x1E gives 0x04, while a code with the 0xE0 prefix is past the
// table and gives 0.
std::uint8_t UsageFromScanCode(unsigned makeCode) { return makeCode < 128 ? kUsage[makeCode] : 0; }

// The same four codes have a case in IsLampLit; one added only here would have a lamp that stays
// dark.
bool IsToggleVk(std::uint16_t vk) { return vk == 0x14 || vk == 0x90 || vk == 0x91 || vk == VKEY_FN; }

// Relies on the internal codes being consecutive, so a new one must lie between these two or move
// the upper bound.
bool IsInternalVk(std::uint16_t vk) { return vk >= VKEY_FN && vk <= VKEY_SPARE2; }

// Must name the same keys as GetModifierLatchVk. The side-specific codes, such as 0xA0 for the
// left Shift, are not among them.
bool IsStickyModifierVk(std::uint16_t vk) { return vk == 0x10 || vk == 0x11 || vk == 0x12 || vk == 0x5B; }

// Covers every fixed code of the key tables, Space included. The full 16 bits are compared, so a
// scanned value with a modifier in its high byte, such as 0x0120, does not match.
bool IsNonCharacterVk(std::uint16_t vk) {
    return vk == 0x08 || vk == 0x09 || vk == 0x0D || (vk >= 0x10 && vk <= 0x15) || vk == 0x19 || vk == 0x1B ||
           (vk >= 0x20 && vk <= 0x28) || (vk >= 0x2C && vk <= 0x2E) || vk == 0x5B || vk == 0x5D ||
           (vk >= 0x70 && vk <= 0x7B) || vk == 0x90 || vk == 0x91 || IsInternalVk(vk);
}

bool GetModifierLatchVk(const KeyState& state, std::uint16_t vk, bool& latched) {
    switch (vk) {
        case 0x10: latched = state.shiftLatch; return true;
        case 0x11: latched = state.ctrlLatch; return true;
        case 0x12: latched = state.altLatch; return true;
        case 0x5B: latched = state.winLatch; return true;
        default: return false;
    }
}

bool IsLampLit(const KeyState& state, std::uint16_t vk) {
    switch (vk) {
        case 0x14: return state.capsLock;
        case 0x91: return state.scrollLock;
        case 0x90: return state.numLock;
        case VKEY_FN: return state.fnLatch;
        default: return false;
    }
}

}  // namespace tastiq
