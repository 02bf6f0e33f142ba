#pragma once
// The keyboard's fixed key model: key identity, row widths, the four legend layers, the glyph
// table, the extension block, the virtual key of every key, the scan-code to HID usage table and
// the key classes. Platform-neutral; the character keys' virtual keys come from a scanner that
// the program binds to VkKeyScanW.

#include <cstdint>
#include <string_view>

namespace tastiq {

// Internal key codes, never given to the system.
constexpr std::uint16_t VKEY_FN = 0x0F00;
constexpr std::uint16_t VKEY_SPARE1 = 0x0F01;
constexpr std::uint16_t VKEY_SPARE2 = 0x0F02;

// Bit of the column (and row) that names the extension block.
constexpr std::int16_t kExtentFlag = 0x4000;
// The F-row, shown in place of row 0 while Fn is latched.
constexpr std::int16_t kFunctionRow = 5;
constexpr int kMainRows = 5;
constexpr int kExtentRows = 5;
constexpr int kExtentColumns = 2;
constexpr int kGridWidthUnits = 32;
constexpr int kGridHeightUnits = 10;
constexpr int kLayers = 4;

// column in the low 16 bits, row in the high 16 bits
constexpr std::uint32_t MakeKeyId(std::int16_t column, std::int16_t row) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(column)) |
           static_cast<std::uint32_t>(static_cast<std::uint16_t>(row)) << 16;
}
constexpr bool IsExtentKey(std::int16_t column) { return (column & kExtentFlag) != 0; }

// Number of keys in a main-block row (0 to 4, or 5 for the F-row); 0 for other rows.
int RowLength(int row);
// Width in grid units of key column of a main-block row (0 to 5); 0 outside the row.
int KeyWidthUnits(int row, int column);

// Legend of a key in a layer (0 main, 1 second, 2 Hangul, 3 shifted Hangul); empty where the
// key shows nothing. Extension keys have layers 0 and 1 only. Unknown keys read as empty.
std::wstring_view Legend(int layer, std::int16_t column, std::int16_t row);

// Glyph n (0 to 7) of the "Wingdings 3" glyph table; 0 out of range.
wchar_t GlyphChar(int n);
// A legend "S@n" names glyph n: its number, or -1 when the legend is no glyph marker.
int GlyphIndexOf(std::wstring_view legend);
// A legend "Icon@name" names a picture.
enum class LegendPicture { None, WinLogo, Menu };
bool IsPictureLegend(std::wstring_view legend);
LegendPicture PictureOf(std::wstring_view legend);

// Turns a character into the whole 16-bit VkKeyScanW result (0xFFFF: no key in the layout).
using KeyScanner = std::uint16_t (*)(wchar_t ch);

// The virtual-key table: fixed codes and the scanned character keys.
class CKeyTables {
public:
    explicit CKeyTables(KeyScanner scan);
    // Built on the first call, with that call's scanner, and kept for the process.
    static const CKeyTables& Shared(KeyScanner scan);

    // Virtual key of an existing key (main block rows 0 to 5, extension block with its flags).
    std::uint16_t VirtualKey(std::int16_t column, std::int16_t row) const;

private:
    std::uint16_t m_main[6][15] = {};
    std::uint16_t m_extent[kExtentRows][kExtentColumns] = {};
};

// USB HID keyboard usage of a scan-code-set-1 make code (0 to 127); 0 where there is none.
std::uint8_t UsageFromScanCode(unsigned makeCode);

// Key classes by virtual key.
bool IsToggleVk(std::uint16_t vk);
bool IsInternalVk(std::uint16_t vk);
bool IsStickyModifierVk(std::uint16_t vk);
bool IsNonCharacterVk(std::uint16_t vk);

// The lock, latch and pressed-key state that the drawing and the key logic read.
struct KeyState {
    bool capsLock = false;
    bool scrollLock = false;
    bool numLock = false;
    bool fnLatch = false;
    bool shiftLatch = false;
    bool ctrlLatch = false;
    bool altLatch = false;
    bool winLatch = false;
    std::int16_t pressedColumn = -1;
    std::int16_t pressedRow = -1;
};

// For Shift, Ctrl, Alt and the left Windows key: true, and latched set from the state; other
// keys leave latched alone and give false.
bool GetModifierLatchVk(const KeyState& state, std::uint16_t vk, bool& latched);
// Whether a toggle key's lamp is lit.
bool IsLampLit(const KeyState& state, std::uint16_t vk);

}  // namespace tastiq
