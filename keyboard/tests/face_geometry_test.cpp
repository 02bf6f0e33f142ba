/*
 * Pins the numbers of the keyboard's layout arithmetic without opening a window or drawing: face
 * areas, key placement and look, the title bar with its slider and buttons, layer alpha and the
 * mini face. The key tests work in two steps: a rectangle and a KeyState go into PlanKeyGrid or
 * PlanExtentKeys, then a placement from there goes with the same state and the key tables into
 * LayoutKeyFace. Redrawing one key starts from a recorded face rectangle instead. The tests share
 * nothing but the constant tables, so their order does not matter.
 */
#include "FaceGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tastiq;

namespace {

// A fixed layout keeps the results independent of the machine's own. 'q' gets the code 'Q' (0x51),
// as Windows numbers letter keys by their capitals, and a digit keeps its character. A capital
// passed in would fall through to 0xBA like punctuation.
std::uint16_t UsScan(wchar_t ch) {
    if (ch >= L'a' && ch <= L'z') return static_cast<std::uint16_t>(ch - L'a' + 'A');
    if (ch >= L'0' && ch <= L'9') return static_cast<std::uint16_t>(ch);
    return 0xBA;  // some punctuation key
}

// Built on the first call and then shared; the const reference keeps one test from changing what
// the next one sees.
const CKeyTables& Tables() {
    static const CKeyTables t(&UsScan);
    return t;
}

// Heights such as 39.6 have no exact float form, hence the tolerance. The label tells apart the
// many rectangles checked in one test.
void ExpectRect(const FRect& r, float x, float y, float w, float h, const char* what) {
    EXPECT_NEAR(r.x, x, 1e-3) << what;
    EXPECT_NEAR(r.y, y, 1e-3) << what;
    EXPECT_NEAR(r.width, w, 1e-3) << what;
    EXPECT_NEAR(r.height, h, 1e-3) << what;
}

// The result points into the caller's vector and must not outlive it; null when no key has that
// column and row.
const KeyPlacement* Find(const std::vector<KeyPlacement>& keys, int column, int row) {
    for (const KeyPlacement& k : keys) {
        if (k.column == column && k.row == row) return &k;
    }
    return nullptr;
}

}  // namespace

// Zoomed sizes round to the nearest pixel: at 0.8 the width 692 gives 553.6, so 554, and the
// height 258 gives 206.4, so 206. The mini face is 60 by 60 even at zoom 1.5 with the extension,
// while ExtentWidth, which is not told of mini mode, still answers 225.
TEST(FaceGeometry, FaceSizesByZoomModeAndExtension) {
    struct Case {
        bool mini;
        float zoom;
        bool extension;
        FaceSize size;
        int extentWidth;
    } cases[] = {
        {false, 1.0f, false, {692, 258}, 0},  {false, 1.0f, true, {842, 258}, 150},
        {false, 1.5f, false, {1038, 387}, 0}, {false, 1.5f, true, {1263, 387}, 225},
        {false, 0.8f, false, {554, 206}, 0},  {false, 0.8f, true, {674, 206}, 120},
        {true, 1.5f, true, {60, 60}, 225},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecalcFaceSize(c.mini, c.zoom, c.extension), c.size) << c.zoom << " " << c.extension;
        EXPECT_EQ(ExtentWidth(c.zoom, c.extension), c.extentWidth) << c.zoom;
    }
}

TEST(FaceGeometry, GridAndExtensionRectangles) {
    // The margins do not grow with the zoom: 10 left, right and below, 50 above. So 692 - 20 = 672
    // and 258 - 60 = 198.
    EXPECT_EQ(GridRect({692, 258}, 0), (IRect{10, 50, 672, 198}));
    EXPECT_EQ(FrameRect({692, 258}), (IRect{1, 1, 690, 256}));
    // The extension's 225 come off the width first: 1263 - 225 - 20 = 1018. Its block starts at
    // 1263 - 225 = 1038 and is 215 wide, which leaves 10 at the right edge.
    const IRect grid = GridRect({1263, 387}, 225);
    EXPECT_EQ(grid, (IRect{10, 50, 1018, 327}));
    EXPECT_EQ(ExtentRect(grid, {1263, 387}, 225), (IRect{1038, 50, 215, 327}));
}

TEST(KeyGrid, CellsFaceAndFontOfTheWorkedExample) {
    const KeyState state;
    const auto keys = PlanKeyGrid({10, 50, 672, 198}, state, Tables());
    // An ASSERT, since the code below indexes the vector and would read past its end if keys were
    // missing.
    ASSERT_EQ(keys.size(), 68u);
    const KeyPlacement& esc = keys[0];
    EXPECT_EQ(esc.Id(), MakeKeyId(0, 0));
    // Five rows share the height: 198 / 5 = 39.6. The face lies 2 inside its cell on each side, so
    // it is 63 - 4 = 59 wide and 39.6 - 4 = 35.6 high.
    ExpectRect(esc.cell, 10, 50, 63, 39.6f, "Esc cell");
    const KeyFace f = LayoutKeyFace(esc, state, Tables());
    ExpectRect(f.face, 12, 52, 59, 35.6f, "Esc face");
    EXPECT_NEAR(f.fontSize, 12.0f, 1e-3);
    EXPECT_FALSE(f.hasLamp);
    // Every row ends at the grid's right edge; rows are 39.6 apart; recorded in drawing order.
    std::size_t i = 0;
    // The index runs on through the rows, which is what checks the order. After the inner loop, i
    // - 1 is the row's last key, whose right edge must be 10 + 672 = 682.
    for (int r = 0; r < kMainRows; ++r) {
        for (int c = 0; c < RowLength(r); ++c, ++i) {
            EXPECT_EQ(keys[i].Id(), MakeKeyId(c, r));
            EXPECT_NEAR(keys[i].cell.y, 50 + r * 39.6f, 1e-3);
        }
        EXPECT_NEAR(keys[i - 1].cell.Right(), 682.0f, 1e-3) << r;
    }
}

TEST(KeyGrid, FnLatchShowsTheFunctionRowWithRowFiveInItsIds) {
    KeyState state;
    state.fnLatch = true;
    state.pressedColumn = 4;
    state.pressedRow = kFunctionRow;
    const auto keys = PlanKeyGrid({10, 50, 672, 198}, state, Tables());
    // The function row takes the place of row 0 at the front of the list, so its keys stand at
    // indexes 0 to 14.
    for (int c = 0; c < 15; ++c) EXPECT_EQ(keys[c].row, kFunctionRow);
    EXPECT_TRUE(keys[4].pressed);
    EXPECT_FALSE(keys[3].pressed);
    const KeyFace f3 = LayoutKeyFace(keys[4], state, Tables());
    EXPECT_EQ(f3.legends[0], L"F3");
    EXPECT_NEAR(f3.fontSize, 12.0f * 0.8f, 1e-3);
    const KeyPlacement* fn = Find(keys, 11, 4);
    ASSERT_NE(fn, nullptr);
    const KeyFace fnFace = LayoutKeyFace(*fn, state, Tables());
    EXPECT_NEAR(fnFace.fontSize, 12.0f * 0.8f, 1e-3);
    EXPECT_TRUE(fnFace.hasLamp);
    EXPECT_TRUE(fnFace.lampLit);
    EXPECT_TRUE(fnFace.mainVerticalFar);
    // Without the latch, a row-5 press presses nothing and row 0 shows its own keys.
    state.fnLatch = false;
    const auto plain = PlanKeyGrid({10, 50, 672, 198}, state, Tables());
    for (const KeyPlacement& k : plain) EXPECT_FALSE(k.pressed);
    EXPECT_EQ(plain[4].row, 0);
}

TEST(KeyGrid, ModifierLatchesDecideTheirKeysLook) {
    KeyState state;
    state.shiftLatch = true;
    state.pressedColumn = 0;  // a press on the left Ctrl key does not show; its latch does
    state.pressedRow = 4;
    const auto keys = PlanKeyGrid({10, 50, 672, 198}, state, Tables());
    // One latch drives both Shift keys, at columns 0 and 12 of row 3, though neither has a press
    // recorded here.
    EXPECT_TRUE(Find(keys, 0, 3)->pressed);
    EXPECT_TRUE(Find(keys, 12, 3)->pressed);
    EXPECT_FALSE(Find(keys, 0, 4)->pressed);
    state.shiftLatch = false;
    state.pressedColumn = 2;
    state.pressedRow = 4;
    // Find's pointer leads into a temporary vector that lives until the end of the full
    // expression. Reading it at once is fine; keeping it in a variable would leave it dangling.
    EXPECT_FALSE(Find(PlanKeyGrid({10, 50, 672, 198}, state, Tables()), 2, 4)->pressed);  // Alt: latch off
    state.pressedColumn = 4;
    EXPECT_TRUE(Find(PlanKeyGrid({10, 50, 672, 198}, state, Tables()), 4, 4)->pressed);  // Space
}

TEST(KeyGrid, ExtensionBlockCellsIdsAndPress) {
    KeyState state;
    // Extension keys carry the flag in both numbers; without it this would be a press on main key
    // (1, 3).
    state.pressedColumn = 1 | kExtentFlag;
    state.pressedRow = 3 | kExtentFlag;
    state.scrollLock = true;
    const auto keys = PlanExtentKeys({1038, 50, 215, 327}, state);
    ASSERT_EQ(keys.size(), 10u);
    // The row fills the upper half of the id and the column the lower: keys[9] is row 4, column 1,
    // each with 0x4000 added.
    EXPECT_EQ(keys[0].Id(), 0x40004000u);
    EXPECT_EQ(keys[9].Id(), 0x40044001u);
    // Two columns by five rows: 215 / 2 = 107.5 and 327 / 5 = 65.4. Keys run row by row, so
    // keys[3] is column 1 of row 1, and keys[7] is column 1 of row 3, the pressed one.
    ExpectRect(keys[3].cell, 1038 + 107.5f, 50 + 65.4f, 107.5f, 65.4f, "PgDn");
    const KeyPlacement& scrlk = keys[7];
    EXPECT_TRUE(scrlk.pressed);
    const KeyFace f = LayoutKeyFace(scrlk, state, Tables());
    EXPECT_TRUE(f.hasLamp);
    EXPECT_TRUE(f.lampLit);
    // The lamp and the text move with the press; the Hangul box does not.
    const float side = f.inner.height / 4;
    ExpectRect(f.lamp, f.inner.Right() - side - 5 + 1, f.inner.y + 4 + 1, side, side, "lamp");
    ExpectRect(f.text, f.inner.x + 3 + 1, f.inner.y + 3 + 1, f.inner.width - 6, f.inner.height - 6, "text");
    ExpectRect(f.hangul, scrlk.cell.x + 4, scrlk.cell.y + 4, scrlk.cell.width - 8, scrlk.cell.height - 8,
               "H");
    EXPECT_EQ(f.mainColour, colour::kLegendPressed);
    for (int i : {4, 5, 6}) EXPECT_FALSE(LayoutKeyFace(keys[i], state, Tables()).hasLamp) << i;
}

TEST(KeyFace, CaseAndEmphasisByCapsLockAndShiftLatch) {
    // The casts are needed because brace initialisation refuses to narrow int to int16_t.
    const auto at = [](int column, int row) {
        return KeyPlacement{
            {0, 0, 42, 39.6f}, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row), false};
    };
    // For a letter, Caps Lock and the Shift latch cancel out in upper, but the Hangul pair swaps
    // on Shift alone. For a digit, upper follows Caps Lock and the symbol swap follows Shift.
    struct Case {
        bool caps, shift;
        int column, row;
        bool upper;
        bool symbolSwapped;
        bool hangulSwapped;
    } cases[] = {
        {false, false, 1, 1, false, false, false},          // q
        {true, false, 1, 1, true, false, false},            // Q
        {false, true, 1, 1, true, false, true},             // Q, ㅃ large
        {true, true, 1, 1, false, false, true},             // q again
        {false, true, 6, 1, true, false, false},            // y has no shifted Hangul
        {false, true, 2, 0, false, true, false},            // "!" large
        {true, true, 2, 0, true, true, false},              // digits are not turned back
        {true, true, 12, 3, false, false, false},           // Shift key: no change
        {true, true, 0x4000, 0x4004, false, false, false},  // spare key: no change
    };
    for (const Case& c : cases) {
        KeyState s;
        s.capsLock = c.caps;
        s.shiftLatch = c.shift;
        const KeyFace f = LayoutKeyFace(at(c.column, c.row), s, Tables());
        const std::string where = std::to_string(c.column) + "," + std::to_string(c.row);
        EXPECT_EQ(f.upper, c.upper) << where;
        // Colour and font have to change places together, or a large legend would be drawn in the
        // secondary colour.
        EXPECT_EQ(f.mainColour, c.symbolSwapped ? colour::kSecondLegend : colour::kLegend) << where;
        EXPECT_EQ(f.secondColour, c.symbolSwapped ? colour::kLegend : colour::kSecondLegend) << where;
        EXPECT_EQ(f.mainText, c.symbolSwapped ? FontRole::Small : FontRole::Main) << where;
        EXPECT_EQ(f.secondText, c.symbolSwapped ? FontRole::Main : FontRole::Small) << where;
        EXPECT_EQ(f.secondGlyph, c.symbolSwapped ? FontRole::Glyph : FontRole::SmallGlyph) << where;
        EXPECT_EQ(f.hangulFont, c.hangulSwapped ? FontRole::Small : FontRole::Main) << where;
        EXPECT_EQ(f.shiftedHangulFont, c.hangulSwapped ? FontRole::Main : FontRole::Small) << where;
        EXPECT_EQ(f.hangulColour, c.hangulSwapped ? colour::kSecondLegend : colour::kLegend) << where;
    }
    EXPECT_EQ(CasedLegend(L"q", true), L"Q");
    EXPECT_EQ(CasedLegend(L"q", false), L"q");
    EXPECT_EQ(CasedLegend(L";", true), L";");
    KeyState s;
    const KeyFace spare = LayoutKeyFace(at(0x4001, 0x4004), s, Tables());
    EXPECT_TRUE(spare.spare);
    EXPECT_FALSE(LayoutKeyFace(at(1, 1), s, Tables()).mainVerticalFar);  // "q" at the top
    EXPECT_TRUE(LayoutKeyFace(at(2, 0), s, Tables()).mainVerticalFar);   // "1" below its "!"
}

TEST(KeyFace, RedrawUsesTheRecordedFaceAndTheSameRules) {
    KeyState s;
    s.fnLatch = true;
    // The cell is won back from the drawn face by adding 2 on each side: 12 - 2 = 10 and 59 + 4 =
    // 63. Under the Fn latch row 0 becomes the function row, as in the full grid.
    KeyPlacement k = PlanRedrawKey({12, 52, 59, 35.6f}, 0, 0, true, s, Tables());
    ExpectRect(k.cell, 10, 50, 63, 39.6f, "cell");
    EXPECT_EQ(k.row, kFunctionRow);
    EXPECT_TRUE(k.pressed);
    // The pressed argument is false below, yet the key counts as pressed because the latch
    // decides. Row 4 keeps its number although Fn is still latched.
    s.ctrlLatch = true;
    k = PlanRedrawKey({12, 52, 59, 35.6f}, 0, 4, false, s, Tables());
    EXPECT_TRUE(k.pressed);
    EXPECT_EQ(k.row, 4);
}

TEST(TitleBar, AreasSliderAndButtons) {
    const TitleLayout t = LayoutTitleBar(692, true, 1.0f);
    EXPECT_EQ(t.titleArea, (IRect{0, 0, 692, 50}));
    ExpectRect(t.iconArea, 5, 5, 40, 40, "icon area");
    // The text ends at the middle of the bar, 692 / 2 = 346, and the 180 wide track is centred
    // there: 346 - 90 = 256.
    ExpectRect(t.textBox, 44, 10, 336 - 34, 30, "text");
    ExpectRect(t.sliderTrack, 256, 15, 180, 20, "track");
    // Zoom 0.8 to 1.5 spans the track, so 1.0 lies 0.2 / 0.7 of the way along, about 51.4. Less 5,
    // half the thumb, x is about 302.4.
    ExpectRect(t.thumb, 256 + 0.2f * 180 / 0.7f - 5, 20, 10, 10, "thumb");
    ExpectRect(t.pin, 552, 10, 30, 30, "pin");
    ExpectRect(t.settings, 582, 10, 30, 30, "settings");
    ExpectRect(t.extent, 622, 10, 30, 30, "extent");
    ExpectRect(t.close, 652, 10, 30, 30, "close");
    EXPECT_FLOAT_EQ(t.separatorRight, 682);
    const TitleLayout bare = LayoutTitleBar(1263, false, 1.5f);
    ExpectRect(bare.iconArea, 0, 0, 0, 0, "no icon area");
    ExpectRect(bare.textBox, 10, 10, 621.5f, 30, "text without icon");
    ExpectRect(bare.thumb, 541.5f + 180 - 5, 20, 10, 10, "thumb at 1.5");
}

TEST(TitleBar, ZoomFromTheSliderAndTheCentredShift) {
    const FRect track{246, 15, 180, 20};
    // ZoomFromSliderX does not limit its result: 5 pixels left of the track gives about 0.78,
    // below the minimum. The position has to go through ClampToTrack first, as in the checks that
    // follow.
    EXPECT_NEAR(ZoomFromSliderX(246 - 5, track.x), 0.8f - 0.7f * 5 / 180, 1e-6);
    EXPECT_NEAR(ZoomFromSliderX(426 + 5, track.x), 1.5f + 0.7f * 5 / 180, 1e-6);
    EXPECT_NEAR(ZoomFromSliderX(ClampToTrack(246 - 5, track), track.x), 0.8f, 1e-6);
    EXPECT_NEAR(ZoomFromSliderX(ClampToTrack(426 + 5, track), track.x), 1.5f, 1e-6);
    EXPECT_NEAR(ZoomFromSliderX(ClampToTrack(336, track), track.x), 1.15f, 1e-6);
    EXPECT_EQ(CentredShiftX(692, 1038), -173);
    // Half of 692 - 1263 is -285.5, cut toward zero to -285. The way back gives +285, so growing
    // and shrinking again ends at the same place; rounding down would drift by a pixel.
    EXPECT_EQ(CentredShiftX(692, 1263), -285);
    EXPECT_EQ(CentredShiftX(1263, 692), 285);
}

TEST(LayerAlpha, FadesAndHidden) {
    // The half flag halves the resting level, 255 to 128. State 1 at 50 percent lies midway
    // between those two, 192, with or without the flag. State 2 at 50 percent halves the resting
    // level: 128 from 255, 64 from 128. Hidden overrides the rest with 0.
    struct Case {
        int state, percent;
        bool half, hidden;
        int alpha;
    } cases[] = {
        {0, 0, false, false, 255},  {0, 0, true, false, 128},    {1, 50, false, false, 192},
        {1, 50, true, false, 192},  {1, 100, false, false, 128}, {2, 50, true, false, 64},
        {2, 50, false, false, 128}, {3, 100, false, false, 0},   {0, 0, false, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerAlpha(c.state, c.percent, c.half, c.hidden), c.alpha) << c.state << " " << c.percent;
}

TEST(TitleButton, BoxesAndGlyphOutlines) {
    const TitleButtonLayout b = LayoutTitleButton({552, 10, 30, 30});
    ExpectRect(b.outer, 554, 12, 26, 26, "outer");
    ExpectRect(b.inner, 555, 13, 24, 24, "inner");
    EXPECT_FLOAT_EQ(b.centre.x, 567);
    EXPECT_FLOAT_EQ(b.centre.y, 25);
    EXPECT_FLOAT_EQ(b.scale, 0.6f * 18);
    EXPECT_FLOAT_EQ(CrossOutline()[4].x, 0.2f);
    const auto w = WrenchOutline();
    // (2, 1): moved to (-2, -3), scaled to (-1/3, -3/4), turned 45 degrees.
    const float r = std::sqrt(0.5f);
    EXPECT_NEAR(w[0].x, (-1.0f / 3 + 0.75f) * r, 1e-5);
    EXPECT_NEAR(w[0].y, (-1.0f / 3 - 0.75f) * r, 1e-5);
    // (6, 7): moved to (2, 3), scaled to (1/3, 3/4), turned 45 degrees.
    EXPECT_NEAR(w[10].x, (1.0f / 3 - 0.75f) * r, 1e-5);
    // Points 0 and 10 lie opposite each other about (4, 4), so these are the values of point 0
    // with their signs turned.
    EXPECT_NEAR(w[10].y, (1.0f / 3 + 0.75f) * r, 1e-5);
}

TEST(MiniFace, IconAndText) {
    const MiniLayout m = LayoutMiniFace(true, 32);
    ExpectRect(m.icon, 11, 1, 38, 38, "icon");
    // With an icon the text starts 32 lower, at 1 + 32 = 33, and loses as much height: 58 - 32 =
    // 26. Without one the 32 has no effect.
    ExpectRect(m.textBox, 1, 33, 58, 26, "text");
    ExpectRect(LayoutMiniFace(false, 32).textBox, 1, 1, 58, 58, "text without icon");
}
