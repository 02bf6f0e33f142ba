#pragma once
// Where the keyboard face puts things: face size by zoom, mode and extension; the key grid and
// the extension block with every key's cell, id and pressed look; the parts of one key face
// (lamp, legend boxes, font size, colours and font roles after Caps Lock and the Shift latch);
// the title bar's areas, slider and buttons; zoom from the slider; the window's layer alpha; and
// the title buttons' glyph outlines. Platform-neutral: the drawing turns these into GDI+ calls.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KeyLayout.h"

namespace tastiq {

struct FRect {
    float x = 0, y = 0, width = 0, height = 0;
    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    bool operator==(const FRect&) const = default;
};
struct IRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const IRect&) const = default;
};
struct FPoint {
    float x = 0, y = 0;
};

FRect Inflate(const FRect& r, float d);  // grows by d on every side (shrinks for d < 0)
FRect Offset(const FRect& r, float dx, float dy);
bool Contains(const FRect& r, float x, float y);

// ARGB colours of the face.
namespace colour {
constexpr std::uint32_t kFace = 0xFFC8C8C8;
constexpr std::uint32_t kFace2 = 0xFFC8C8C8;
constexpr std::uint32_t kFaceOutline = 0xFFFFFFFF;
constexpr std::uint32_t kTitleText = 0xFF0A0A0A;
constexpr std::uint32_t kButtonDark = 0xFF1B1B1B;
constexpr std::uint32_t kButtonLight = 0xFF3E3E3E;
constexpr std::uint32_t kGlyph = 0xC8FFFFFF;
constexpr std::uint32_t kGlyphPressed = 0xC8FF5050;
constexpr std::uint32_t kHighlight = 0x32FFFFFF;
constexpr std::uint32_t kShadow = 0x96000000;
constexpr std::uint32_t kSeparatorLight = 0xC8FFFFFF;
constexpr std::uint32_t kSeparatorDark = 0x96000000;
constexpr std::uint32_t kGlyphOutline = 0xDC000000;
constexpr std::uint32_t kGlyphShadow = 0x80000000;
constexpr std::uint32_t kKeyDark = 0xFF1B1B1B;
constexpr std::uint32_t kKeyLight = 0xFF3E3E3E;
constexpr std::uint32_t kLegend = 0xFFFFFFFF;
constexpr std::uint32_t kSecondLegend = 0xB4FFFFFF;
constexpr std::uint32_t kLegendPressed = 0xFFFFFF50;
constexpr std::uint32_t kSecondLegendPressed = 0xB4FFFF50;
constexpr std::uint32_t kSpareText = 0xFF646464;
constexpr std::uint32_t kLampLitTop = 0xFFFF5050;
constexpr std::uint32_t kLampLitBottom = 0xFF963232;
constexpr std::uint32_t kLampUnlitTop = 0xFFB4B4B4;
constexpr std::uint32_t kLampUnlitBottom = 0xFF969696;
constexpr std::uint32_t kLampOutline = 0xC8000000;
}  // namespace colour

constexpr int kMiniFaceSize = 60;
constexpr int kExtentBaseWidth = 150;

struct FaceSize {
    int width = 0;
    int height = 0;
    bool operator==(const FaceSize&) const = default;
};
// The face: 60 x 60 in mini mode, else 692 x 258 scaled by zoom, widened by the extension block.
FaceSize RecalcFaceSize(bool mini, float zoom, bool extension);
// Width of the extension block and its gap, 0 while it is hidden.
int ExtentWidth(float zoom, bool extension);
IRect GridRect(FaceSize face, int extentWidth);
IRect ExtentRect(const IRect& grid, FaceSize face, int extentWidth);
IRect FrameRect(FaceSize face);

// One key as the grid draws it: its cell, the column and row it is drawn as (row 5 for the
// F-row, extension keys with their flags) and whether it looks pressed.
struct KeyPlacement {
    FRect cell;
    std::int16_t column = 0;
    std::int16_t row = 0;
    bool pressed = false;
    std::uint32_t Id() const { return MakeKeyId(column, row); }
};
std::vector<KeyPlacement> PlanKeyGrid(const IRect& grid, const KeyState& state, const CKeyTables& tables);
std::vector<KeyPlacement> PlanExtentKeys(const IRect& block, const KeyState& state);
// A single key drawn again over its recorded face rectangle.
KeyPlacement PlanRedrawKey(const FRect& recordedFace, std::int16_t column, std::int16_t row, bool pressed,
                           const KeyState& state, const CKeyTables& tables);

enum class FontRole { Main, Small, Glyph, SmallGlyph };

// One key face, from its placement.
struct KeyFace {
    FRect face;   // F: the cell less 2 on every side; recorded for the hit test
    FRect inner;  // G: F less 1
    bool hasLamp = false;
    bool lampLit = false;
    FRect lamp;
    FRect text;          // T: G less 3, moved by (1, 1) when pressed
    FRect hangul;        // H: the cell less 4
    float fontSize = 0;  // S, in pixels; the small fonts are 0.7 x S

    std::uint16_t vk = 0;
    std::wstring_view legends[kLayers];
    bool spare = false;
    bool upper = false;
    std::uint32_t mainColour = 0;           // A
    std::uint32_t secondColour = 0;         // B
    std::uint32_t hangulColour = 0;         // A'
    std::uint32_t shiftedHangulColour = 0;  // B'
    FontRole mainText = FontRole::Main;
    FontRole mainGlyph = FontRole::Glyph;
    FontRole secondText = FontRole::Small;
    FontRole secondGlyph = FontRole::SmallGlyph;
    FontRole hangulFont = FontRole::Main;
    FontRole shiftedHangulFont = FontRole::Small;
    bool mainVerticalFar = false;  // main legend at the bottom (else the top)
};
KeyFace LayoutKeyFace(const KeyPlacement& key, const KeyState& state, const CKeyTables& tables);
// The main legend's text as drawn: letters upper-cased when asked.
std::wstring CasedLegend(std::wstring_view legend, bool upper);

// Title bar of a face width W.
struct TitleLayout {
    IRect titleArea;
    FRect iconBox;   // where the icon is drawn
    FRect iconArea;  // its hit area (grown by 5); only when the icon is loaded
    bool hasIcon = false;
    FRect textBox;
    FRect lampBox;
    FRect trackBox;     // 180 x 30
    FRect sliderTrack;  // the track box less 5 at top and bottom
    FRect thumb;
    FRect pin, settings, extent, close;
    float separatorRight = 0;
};
TitleLayout LayoutTitleBar(int faceWidth, bool iconLoaded, float zoom);
constexpr float kSliderLength = 180.0f;
constexpr float kTitleButtonSize = 30.0f;

// The zoom that a slider point gives (not clamped), and the point clamped to the track.
float ZoomFromSliderX(float x, float trackLeft);
float ClampToTrack(float x, const FRect& track);
// Change of the window's x that keeps its horizontal centre when the face width changes.
int CentredShiftX(int oldWidth, int newWidth);

// Layer alpha of the window: fade 1 toward half transparency, fades 2 and 3 out, hidden 0.
int LayerAlpha(int fadeState, int fadePercent, bool halfFaded, bool hidden);

// Title button boxes and the scale of its glyph space.
struct TitleButtonLayout {
    FRect outer;     // box less 2
    FRect inner;     // box less 3
    FRect glyphBox;  // box less 6
    FPoint centre;
    float scale = 0;  // 0.6 x glyph box width
};
TitleButtonLayout LayoutTitleButton(const FRect& box);

// Glyph outlines in unit coordinates around (0, 0).
std::array<FPoint, 12> CrossOutline();
std::array<FPoint, 20> WrenchOutline();

// Mini face parts.
struct MiniLayout {
    FRect face;  // (1, 1, 58, 58)
    FRect icon;
    FRect textBox;
};
MiniLayout LayoutMiniFace(bool iconLoaded, int iconHeight);

}  // namespace tastiq
