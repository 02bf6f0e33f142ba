/*
 * Turns face sizes, zoom and key state into rectangles, colours and outlines by plain arithmetic,
 * keeping no state of its own. The face size and the extension width come first, the key grid and
 * the extension block are cut from them, and each block is planned into placements that
 * LayoutKeyFace turns into the parts of one key. A single redrawn key joins that path at the
 * placement step. Title bar, mini face and glyphs are laid out apart from the keys. The margins
 * are fixed pixels repeated in several methods, so they must change together.
 */
#include "FaceGeometry.h"

#include <cmath>
#include <utility>

namespace tastiq {

// Nothing is clamped: a negative d beyond half the width or height gives a negative size. Growing
// by d undoes shrinking by d, which PlanRedrawKey relies on.
FRect Inflate(const FRect& r, float d) { return {r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d}; }

FRect Offset(const FRect& r, float dx, float dy) { return {r.x + dx, r.y + dy, r.width, r.height}; }

// Left and top edges are inside, right and bottom are not, so a point on the edge two rectangles
// share belongs to one of them, and an empty rectangle holds no point.
bool Contains(const FRect& r, float x, float y) {
    return x >= r.x && x < r.Right() && y >= r.y && y < r.Bottom();
}

FaceSize RecalcFaceSize(bool mini, float zoom, bool extension) {
    if (mini) return {kMiniFaceSize, kMiniFaceSize};
    int width = static_cast<int>(zoom * 692 + 0.5f);
    const int height = static_cast<int>(zoom * 258 + 0.5f);
    // The width is already whole here, so this adds the same rounded amount as ExtentWidth. At
    // zoom 0.8 the width goes from 554 to 674 and ExtentWidth gives 120. With different rounding
    // the grid would change width when the block is shown.
    if (extension) width = static_cast<int>(width + kExtentBaseWidth * zoom + 0.5f);
    return {width, height};
}

int ExtentWidth(float zoom, bool extension) {
    return extension ? static_cast<int>(kExtentBaseWidth * zoom + 0.5f) : 0;
}

// The grid starts at y 50, where the title area ends, with margins of 10 at the sides and bottom.
// At zoom 1 it is 672 x 198, with the extension (842 - 20 - 150) or without it (692 - 20).
IRect GridRect(FaceSize face, int extentWidth) {
    return {10, 50, face.width - 20 - extentWidth, face.height - 60};
}

// The first 10 pixels of the extension width are the gap after the grid. At zoom 1 the block runs
// from 692 to 832, 10 short of the face's right edge.
IRect ExtentRect(const IRect& grid, FaceSize face, int extentWidth) {
    return {grid.x + grid.width + 10, 50, extentWidth - 10, face.height - 60};
}

IRect FrameRect(FaceSize face) { return {1, 1, face.width - 2, face.height - 2}; }

std::vector<KeyPlacement> PlanKeyGrid(const IRect& grid, const KeyState& state, const CKeyTables& tables) {
    const float wu = static_cast<float>(grid.width) / kGridWidthUnits;
    const float hu = static_cast<float>(grid.height) / kGridHeightUnits;
    // While Fn is latched the F-row stands in row 0's place, so a press in row 5 is a press there.
    const int pressedRow = state.fnLatch && state.pressedRow == kFunctionRow ? 0 : state.pressedRow;
    std::vector<KeyPlacement> keys;
    keys.reserve(68);
    for (int r = 0; r < kMainRows; ++r) {
        const float top = grid.y + r * 2 * hu;
        float x = static_cast<float>(grid.x);
        for (int c = 0; c < RowLength(r); ++c) {
            KeyPlacement k;
            k.cell = {x, top, KeyWidthUnits(r, c) * wu, 2 * hu};
            x += k.cell.width;
            k.column = static_cast<std::int16_t>(c);
            k.row = static_cast<std::int16_t>(r);
            bool latched = false;
            // Asked with the grid's own row, before any change to the F-row. A modifier therefore
            // shows its latch, not the finger on it, and keeps its row even while Fn is latched.
            if (GetModifierLatchVk(state, tables.VirtualKey(k.column, k.row), latched)) {
                k.pressed = latched;
            } else if (state.fnLatch && r == 0) {
                // The placement takes the F-row's number, so its id, virtual key and legends are
                // those of the F-row, while the cell stays in row 0.
                k.row = kFunctionRow;
                k.pressed = c == state.pressedColumn && pressedRow == 0;
            } else {
                k.pressed = c == state.pressedColumn && r == state.pressedRow;
            }
            keys.push_back(k);
        }
    }
    return keys;
}

std::vector<KeyPlacement> PlanExtentKeys(const IRect& block, const KeyState& state) {
    const float wu = static_cast<float>(block.width) / 4;
    const float hu = static_cast<float>(block.height) / kGridHeightUnits;
    std::vector<KeyPlacement> keys;
    keys.reserve(kExtentRows * kExtentColumns);
    for (int r = 0; r < kExtentRows; ++r) {
        for (int c = 0; c < kExtentColumns; ++c) {
            KeyPlacement k;
            k.cell = {block.x + c * 2 * wu, block.y + r * 2 * hu, 2 * wu, 2 * hu};
            k.column = static_cast<std::int16_t>(c | kExtentFlag);
            k.row = static_cast<std::int16_t>(r | kExtentFlag);
            // Both sides carry the extension flag, so a pressed main key with the same plain
            // column and row does not light its counterpart here.
            k.pressed = k.column == state.pressedColumn && k.row == state.pressedRow;
            keys.push_back(k);
        }
    }
    return keys;
}

KeyPlacement PlanRedrawKey(const FRect& recordedFace, std::int16_t column, std::int16_t row, bool pressed,
                           const KeyState& state, const CKeyTables& tables) {
    KeyPlacement k;
    // LayoutKeyFace shrinks the cell by 2 to get the face, so growing the recorded face by 2 gives
    // back the cell, and the key is redrawn exactly where it was.
    k.cell = Inflate(recordedFace, 2);
    k.column = column;
    k.row = row;
    k.pressed = pressed;
    bool latched = false;
    if (GetModifierLatchVk(state, tables.VirtualKey(column, row), latched)) {
        k.pressed = latched;
    } else if (state.fnLatch && row == 0) {
        k.row = kFunctionRow;
    }
    return k;
}

KeyFace LayoutKeyFace(const KeyPlacement& key, const KeyState& state, const CKeyTables& tables) {
    KeyFace f;
    const float shift = key.pressed ? 1.0f : 0.0f;
    f.face = Inflate(key.cell, -2);
    f.inner = Inflate(f.face, -1);
    f.vk = tables.VirtualKey(key.column, key.row);
    for (int layer = 0; layer < kLayers; ++layer) f.legends[layer] = Legend(layer, key.column, key.row);
    f.spare = f.vk == VKEY_SPARE1 || f.vk == VKEY_SPARE2;

    if (IsToggleVk(f.vk)) {
        const float side = f.inner.height / 4;
        f.hasLamp = true;
        // The lamp sits near the top right corner and moves with the legends when pressed. An
        // inner box 34 high gives a lamp of 8.5 a side.
        f.lamp = Offset({f.inner.Right() - side - 5, f.inner.y + 4, side, side}, shift, shift);
        f.lampLit = IsLampLit(state, f.vk);
    }
    f.text = Offset(Inflate(f.inner, -3), shift, shift);
    f.hangul = Inflate(key.cell, -4);

    f.mainColour = key.pressed ? colour::kLegendPressed : colour::kLegend;
    f.secondColour = key.pressed ? colour::kSecondLegendPressed : colour::kSecondLegend;
    // Copied before the swaps below, so that swapping the main pair leaves the hangul pair alone;
    // each pair swaps only if the key has the matching shifted legend.
    f.hangulColour = f.mainColour;
    f.shiftedHangulColour = f.secondColour;

    const std::wstring_view main = f.legends[0];
    f.fontSize = f.text.height / 2.3f;
    // "F1" to "F12" and "Fn" are a little smaller.
    if (main.find(L'F') != std::wstring_view::npos && main.size() >= 2) f.fontSize *= 0.8f;

    // A shifted legend or a lamp sends the main legend to the bottom.
    f.mainVerticalFar = !f.legends[1].empty() || f.hasLamp;

    if (!IsNonCharacterVk(f.vk)) {
        f.upper = state.capsLock;
        if (state.shiftLatch) {
            if (f.legends[1].empty()) {
                // Without a shifted symbol, Shift reverses Caps Lock: both together give lower
                // case.
                f.upper = !f.upper;
            } else {
                // The shifted symbol is drawn large and bright, the main legend small and dim.
                std::swap(f.mainColour, f.secondColour);
                std::swap(f.mainText, f.secondText);
                std::swap(f.mainGlyph, f.secondGlyph);
            }
            if (!f.legends[3].empty()) {
                std::swap(f.hangulColour, f.shiftedHangulColour);
                std::swap(f.hangulFont, f.shiftedHangulFont);
            }
        }
    }
    return f;
}

// Only a to z change; digits, symbols and Hangul pass through as they are, whatever the locale.
std::wstring CasedLegend(std::wstring_view legend, bool upper) {
    std::wstring text(legend);
    if (upper) {
        for (wchar_t& ch : text) {
            if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - L'a' + L'A');
        }
    }
    return text;
}

TitleLayout LayoutTitleBar(int faceWidth, bool iconLoaded, float zoom) {
    TitleLayout t;
    const float w = static_cast<float>(faceWidth);
    const float right = w - 10;
    t.titleArea = {0, 0, faceWidth, 50};
    t.iconBox = {10, 10, 30, 30};
    t.hasIcon = iconLoaded;
    float offset = 0;
    if (iconLoaded) {
        t.iconArea = Inflate(t.iconBox, 5);
        offset = 30 + 4;
    }
    // The icon moves the left edge by 34 and narrows the box by as much, so the right edge stays
    // put: 346 on a face 692 wide.
    t.textBox = {10 + offset, 10, (w - 20) / 2 - offset, 30};
    t.lampBox = {10, 7, 12, 12};
    const float x = (w - 20 - kSliderLength) / 2 + 10;
    t.trackBox = {x, 10, kSliderLength, 30};
    t.sliderTrack = {x, 15, kSliderLength, 20};
    // The inverse of ZoomFromSliderX, less half the thumb's width to centre it on the point. With
    // the track at 256, zoom 1.0 lies 51.4 along it, so the thumb starts at about 302.4.
    t.thumb = {(zoom - 0.8f) * kSliderLength / 0.7f + x - 5, 20, 10, 10};
    t.pin = {right - 130, 10, kTitleButtonSize, kTitleButtonSize};
    t.settings = {right - 100, 10, kTitleButtonSize, kTitleButtonSize};
    t.extent = {right - 60, 10, kTitleButtonSize, kTitleButtonSize};
    t.close = {right - 30, 10, kTitleButtonSize, kTitleButtonSize};
    t.separatorRight = right;
    return t;
}

// The track's ends give 0.8 and 1.5 and its middle 1.15. Clamp x first to stay in that range, and
// take trackLeft from the current face width, since the track moves with it.
float ZoomFromSliderX(float x, float trackLeft) { return 0.8f + 0.7f * (x - trackLeft) / kSliderLength; }

float ClampToTrack(float x, const FRect& track) {
    if (x < track.x) return track.x;
    if (x > track.Right()) return track.Right();
    return x;
}

// Division truncates toward zero both ways, so growing and shrinking back cancel out: 692 to 695
// gives -1, and 695 to 692 gives 1.
int CentredShiftX(int oldWidth, int newWidth) { return -(newWidth - oldWidth) / 2; }

int LayerAlpha(int fadeState, int fadePercent, bool halfFaded, bool hidden) {
    int alpha = halfFaded ? 128 : 255;
    if (fadeState == 1) {
        // Ends at 128 for 100 percent, the half-faded value, so there is no jump when the fade
        // finishes. At 50 percent it is 192.
        alpha = 255 - fadePercent * 127 / 100;
    } else if (fadeState == 2 || fadeState == 3) {
        // Fades out from the current level: a half-faded window at 50 percent has 64. Percent must
        // stay within 0 to 100 to keep alpha in range.
        alpha = alpha - alpha * fadePercent / 100;
    }
    if (hidden) alpha = 0;
    return alpha;
}

TitleButtonLayout LayoutTitleButton(const FRect& box) {
    TitleButtonLayout b;
    b.outer = Inflate(box, -2);
    b.inner = Inflate(box, -3);
    b.glyphBox = Inflate(box, -6);
    b.centre = {b.glyphBox.x + b.glyphBox.width / 2, b.glyphBox.y + b.glyphBox.height / 2};
    // A box of 30 has a glyph box of 18 and a scale of 10.8, the pixels that one outline unit
    // covers.
    b.scale = 0.6f * b.glyphBox.width;
    return b;
}

// The points run round the edge in order, outer corners alternating with the notches at 0.2, so
// reordering them would make the outline cross itself.
std::array<FPoint, 12> CrossOutline() {
    return {{{-0.3f, -0.5f},
             {0, -0.2f},
             {0.3f, -0.5f},
             {0.5f, -0.3f},
             {0.2f, 0},
             {0.5f, 0.3f},
             {0.3f, 0.5f},
             {0, 0.2f},
             {-0.3f, 0.5f},
             {-0.5f, 0.3f},
             {-0.2f, 0},
             {-0.5f, -0.3f}}};
}

std::array<FPoint, 20> WrenchOutline() {
    constexpr int points[20][2] = {{2, 1}, {3, 1}, {3, 2}, {5, 2}, {5, 1}, {6, 1}, {6, 3},
                                   {5, 3}, {5, 5}, {6, 5}, {6, 7}, {5, 7}, {5, 6}, {3, 6},
                                   {3, 7}, {2, 7}, {2, 5}, {3, 5}, {3, 3}, {2, 3}};
    // Moved to the centre, scaled to the unit box, then turned 45 degrees (y grows downwards).
    const float c = std::cos(3.14159265358979f / 4), s = std::sin(3.14159265358979f / 4);
    std::array<FPoint, 20> out;
    for (int i = 0; i < 20; ++i) {
        // The float divisors keep the fractions, which integer division would cut to 0. The first
        // point, (2, 1), becomes (-0.33, -0.75) and is turned clockwise on screen to about (0.29,
        // -0.77).
        const float x = (points[i][0] - 4) / 6.0f, y = (points[i][1] - 4) / 4.0f;
        out[i] = {x * c - y * s, x * s + y * c};
    }
    return out;
}

MiniLayout LayoutMiniFace(bool iconLoaded, int iconHeight) {
    MiniLayout m;
    m.face = {1, 1, 58, 58};
    m.icon = Offset(Inflate(m.face, -10), 0, -10);
    const float top = 1.0f + (iconLoaded ? static_cast<float>(iconHeight) : 0.0f);
    // The bottom stays at 59, the face's own, whatever the icon's height. An icon 38 high leaves
    // 20 for the text; one above 58 would make the height negative.
    m.textBox = {1, top, 58, 59 - top};
    return m;
}

}  // namespace tastiq
