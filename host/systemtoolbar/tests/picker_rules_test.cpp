// The attribute and command items' rules: palette samples, the width and opacity lists, colour
// and opacity changes, the shade's and the undo button's values, the icon cells.

#include <gtest/gtest.h>

#include <LxBoard/IBoardMain.h>

#include <climits>

#include "PickerRules.h"

using namespace SystemToolbar;
namespace bci = BoardContentsInterface;

namespace {

TEST(ColorPalette, SamplePixelsOfColumnsAndRows) {
    // Columns are 18 wide from x 2 and sampled in their middle, so column 7 gives 11 + 18 * 7 =
    // 137. The first row is 24 high and sampled at 11; after it come rows of 10 sampled at 30, 40
    // and on to 110. For y 34 that is 30 + 10 * ((34 - 24) / 10) = 40. Positions outside are held
    // to the nearest column and row.
    struct Case {
        int x, y;
        LONG sx, sy;
    } cases[] = {
        {0, 0, 11, 11},        {19, 23, 11, 11},     {20, 0, 29, 11},   {2 + 18 * 7, 5, 137, 11},
        {INT_MAX, 4, 137, 11}, {INT_MIN, 0, 11, 11}, {5, 24, 11, 30},   {5, 33, 11, 30},
        {5, 34, 11, 40},       {5, 113, 11, 110},    {5, 119, 11, 110}, {5, INT_MAX, 11, 110},
    };
    for (const Case& c : cases) {
        const POINT p = ColorPaletteSample(c.x, c.y);
        EXPECT_EQ(p.x, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.sy) << c.x << "," << c.y;
    }
}

TEST(ColorPalette, HitReadsThePixelAndAClickKeepsTheLinesAlpha) {
    CLxBitmap palette;
    EXPECT_EQ(HitTestColorPalette(0, 0, &palette), 0u) << "no image";
    ASSERT_TRUE(palette.Create(148, 120, 32));
    // Right and bottom are exclusive, so this paints the single pixel that a hit far outside must
    // end on.
    palette.FillSolidRect(RECT{137, 110, 138, 111}, RGB(0, 0, 255), 255);  // last column, last row
    palette.FillSolidRect(RECT{29, 40, 30, 41}, RGB(1, 2, 3), 255);
    EXPECT_EQ(HitTestColorPalette(INT_MAX, INT_MAX, &palette), RGB(0, 0, 255));
    // x 25 falls in the second column, sampled at 29, and y 38 in the row sampled at 40: the other
    // painted pixel.
    EXPECT_EQ(HitTestColorPalette(25, 38, &palette), RGB(1, 2, 3));
    // The line's colour is 0xAARRGGBB while the palette gives a COLORREF, so red and blue are
    // swapped and only the alpha 0x80 survives from the old value.
    EXPECT_EQ(ColorWithPaletteRgb(0x80123456, RGB(0, 0, 255)), 0x800000FFu);
    EXPECT_EQ(ColorWithPaletteRgb(0xFF000000, RGB(1, 2, 3)), 0xFF010203u);
}

TEST(WidthPanel, RowsAndEntryIndexes) {
    // Each pair of rows checks the last y of one width and the first of the next. The rows get
    // lower as the widths shrink, and positions above or below the panel take the first or last
    // width.
    struct Case {
        int y;
        WORD width;
    } rows[] = {{INT_MIN, 30}, {0, 30},   {32, 30}, {33, 25}, {59, 25},    {60, 20}, {83, 20},
                {84, 15},      {103, 15}, {104, 8}, {116, 8}, {117, 5},    {127, 5}, {128, 3},
                {138, 3},      {139, 2},  {149, 2}, {150, 1}, {INT_MAX, 1}};
    for (const Case& c : rows) EXPECT_EQ(HitTestWidthPanel(40, c.y), c.width) << c.y;
    const WORD list[] = {30, 25, 20, 15, 8, 5, 3, 2};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(HitTestWidthPanel(INT_MAX, i), list[i]) << i;
    // Width 1 has index 8, and an index outside the list, such as -1, also ends there.
    EXPECT_EQ(HitTestWidthPanel(INT_MAX, 8), 1);
    EXPECT_EQ(HitTestWidthPanel(INT_MAX, -1), 1);
}

TEST(OpacityPanel, PointAndIndexFormsForPenAndMarker) {
    // Rows are 40 high. A marker has no 255 row, so its list starts at 204 and ends one index
    // earlier: y 159 is row 3 for both, 102 for a pen and 51 for a marker. A point below the panel
    // is held to the last row, but an index out of range leaves the opacity alone.
    struct Case {
        int x, y;
        BOOL marker;
        int index;
        int opacity;  // -1: unchanged
    } cases[] = {
        {5, 0, FALSE, 0, 255},      {5, 39, FALSE, 0, 255},      {5, 40, FALSE, 1, 204},
        {5, 159, FALSE, 3, 102},    {5, 160, FALSE, 4, 51},      {5, 199, FALSE, 4, 51},
        {5, 0, TRUE, 0, 204},       {5, 119, TRUE, 2, 102},      {5, 159, TRUE, 3, 51},
        {5, INT_MAX, TRUE, 3, 51},  {INT_MAX, 0, FALSE, 0, 255}, {INT_MAX, 4, FALSE, 4, 51},
        {INT_MAX, 5, FALSE, 4, -1}, {INT_MAX, -1, FALSE, 4, -1}, {INT_MAX, 0, TRUE, 0, 204},
        {INT_MAX, 3, TRUE, 3, 51},  {INT_MAX, 4, TRUE, 4, -1},
    };
    for (const Case& c : cases) {
        // 7 is none of the panel's opacities, so a value left untouched can be recognised.
        BYTE opacity = 7;
        EXPECT_EQ(HitTestOpacityPanel(c.x, c.y, c.marker, &opacity), c.index)
            << c.x << "," << c.y << "," << c.marker;
        EXPECT_EQ(opacity, c.opacity < 0 ? 7 : c.opacity) << c.x << "," << c.y << "," << c.marker;
    }
    BYTE given = 9;
    EXPECT_FALSE(OpacityForPanelHit(INT_MAX, 4, TRUE, &given));
    EXPECT_FALSE(OpacityForPanelHit(INT_MAX, -1, FALSE, &given));
    EXPECT_EQ(given, 9);
    EXPECT_TRUE(OpacityForPanelHit(INT_MAX, 4, FALSE, &given));
    EXPECT_EQ(given, 51);
    EXPECT_TRUE(OpacityForPanelHit(3, 0, TRUE, &given));
    EXPECT_EQ(given, 204);
    const BYTE opacities[] = {255, 204, 153, 102, 51};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(OpacityToIndex(opacities[i], FALSE), i);
        // The marker's indexes are one lower, which makes 255 come out as -1, the answer for a
        // value not in its list.
        EXPECT_EQ(OpacityToIndex(opacities[i], TRUE), i - 1);
    }
    EXPECT_EQ(OpacityToIndex(128, FALSE), -1);
    EXPECT_EQ(OpacityToIndex(0, TRUE), -1);
    // Four of the five rows remain: 200 * 4 / 5 = 160.
    EXPECT_EQ(OpacityPanelSize(TRUE, SIZE{87, 200}).cy, 160);
    EXPECT_EQ(OpacityPanelSize(FALSE, SIZE{87, 200}).cy, 200);
    EXPECT_EQ(OpacityPanelSize(TRUE, SIZE{0, 0}).cx, 0);
    EXPECT_EQ(ColorWithOpacity(0xFF123456, 51), 0x33123456u);
    // Row 2 of a panel from y 20 to 220 runs from 100 to 140, and the frame lies one pixel outside
    // it on each side.
    const RECT focus = OpacityFocusRect(RECT{10, 20, 97, 220}, 2);
    EXPECT_EQ((std::vector<LONG>{focus.left, focus.top, focus.right, focus.bottom}),
              (std::vector<LONG>{9, 99, 98, 141}));
}

TEST(ShadeItem, IconAndParameters) {
    // A missing colour and a missing alpha have defaults of 0xC0C0C0 and 255. With an empty first
    // field the alpha after it is not taken, so ",96" gives 255. An alpha over a byte keeps its
    // low byte: 0x180 becomes 0x80.
    struct Case {
        const wchar_t* icon;
        const wchar_t* parameters;
        int variant;
        COLORREF color;
        int alpha;
    } cases[] = {
        {L"", L"", 0, 0xC0C0C0, 255},          {L"1", L"0x123456,96", 1, 0x123456, 96},
        {L"2", L"0x123456", 0, 0x123456, 255}, {L"-1", L",96", 0, 0, 255},
        {L"0x1", L"255, 0x180", 1, 255, 0x80}, {L"x", L"0x80", 0, 0x80, 255},
    };
    for (const Case& c : cases) {
        const ShadeParameters p = ParseShadeParameters(c.icon, c.parameters);
        EXPECT_EQ(p.iconVariant, c.variant) << c.icon;
        EXPECT_EQ(p.color, c.color) << c.parameters;
        EXPECT_EQ(p.alpha, c.alpha) << c.parameters;
    }
}

TEST(UndoRedoItem, ModesCommandsAndCells) {
    EXPECT_EQ(ParseUndoRedoMode(L"/undo"), kUndoOnly);
    EXPECT_EQ(ParseUndoRedoMode(L"/Redo"), kRedoOnly);
    // Letter case is ignored, but the text must match whole: a trailing space already falls back
    // to both.
    EXPECT_EQ(ParseUndoRedoMode(L"/undo "), kUndoRedoBoth);
    EXPECT_EQ(ParseUndoRedoMode(L""), kUndoRedoBoth);
    EXPECT_EQ(UndoRedoBitmap(kUndoOnly), 194);
    EXPECT_EQ(UndoRedoBitmap(kRedoOnly), 195);
    EXPECT_EQ(UndoRedoBitmap(kUndoRedoBoth), 196);

    // The cell is split along its diagonal: a sum of x and y up to 48 is undo, so 24, 24 is undo
    // and 25, 24 is redo.
    EXPECT_EQ(UndoRedoCommand(kUndoRedoBoth, 20, 20), bci::HOST_CMD_UNDO);
    EXPECT_EQ(UndoRedoCommand(kUndoRedoBoth, 24, 24), bci::HOST_CMD_UNDO);
    EXPECT_EQ(UndoRedoCommand(kUndoRedoBoth, 25, 24), bci::HOST_CMD_REDO);
    EXPECT_EQ(UndoRedoCommand(kUndoRedoBoth, 30, 30), bci::HOST_CMD_REDO);
    // The plain sum would overflow an int here; the answer must still be redo, and undo for the
    // two smallest values below.
    EXPECT_EQ(UndoRedoCommand(kUndoRedoBoth, INT_MAX - 1, INT_MAX), bci::HOST_CMD_REDO);
    EXPECT_EQ(UndoRedoCommand(kUndoRedoBoth, INT_MIN, INT_MIN), bci::HOST_CMD_UNDO);
    // With x at INT_MAX, y is an index: 0 for undo, 1 for redo, and no command beyond that.
    EXPECT_EQ(UndoRedoCommand(kUndoRedoBoth, INT_MAX, 0), bci::HOST_CMD_UNDO);
    EXPECT_EQ(UndoRedoCommand(kUndoRedoBoth, INT_MAX, 1), bci::HOST_CMD_REDO);
    EXPECT_EQ(UndoRedoCommand(kUndoRedoBoth, INT_MAX, 2), kNoCommand);
    EXPECT_EQ(UndoRedoCommand(kUndoOnly, 40, 40), bci::HOST_CMD_UNDO);
    EXPECT_EQ(UndoRedoCommand(kRedoOnly, 0, 0), bci::HOST_CMD_REDO);

    EXPECT_EQ(UndoRedoCell(kUndoRedoBoth, true, true), 0);
    EXPECT_EQ(UndoRedoCell(kUndoRedoBoth, true, false), 1);
    EXPECT_EQ(UndoRedoCell(kUndoRedoBoth, false, true), 2);
    EXPECT_EQ(UndoRedoCell(kUndoRedoBoth, false, false), 3);
    // The same two flags give cell 1 for undo only and cell 0 for redo only, so each single mode
    // looks at its own flag.
    EXPECT_EQ(UndoRedoCell(kUndoOnly, false, true), 1);
    EXPECT_EQ(UndoRedoCell(kRedoOnly, false, true), 0);
}

TEST(SelectItem, Cells) {
    EXPECT_EQ(SelectCell(false, true, true), 1);
    EXPECT_EQ(SelectCell(true, true, true), 2);
    EXPECT_EQ(SelectCell(true, false, true), 3);
    EXPECT_EQ(SelectCell(true, false, false), 0);
}

}  // namespace
