// The presets of the five drawing tools: the text readers and writers, the records a preset
// becomes, the matching preset, the panel geometry, the preview points and the panel painting.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "FakeSection_p.h"
#include "HostService.h"
#include "PresetPanels.h"
#include "ToolPresets.h"

using namespace SystemToolbar;

namespace {

// With base zero the prefix picks the radix, so "010" is octal 8 and "0x1F" is 31. Parsing stops
// at the first character that doesn't fit, and text with no digits gives 0. Both results are held
// to 32 bits even where long is wider, which is why 99999999999 ends at a limit.
TEST(PresetNumbers, ReadAsThe32BitLibraryFunctionsWithBaseZero) {
    struct Case {
        const wchar_t* text;
        LONG signedValue;
        DWORD unsignedValue;
    } cases[] = {
        {L"", 0, 0},
        {L"abc", 0, 0},
        {L"  +5x", 5, 5},
        {L"010", 8, 8},
        {L"0x1F", 31, 31},
        {L"0X1f", 31, 31},
        {L"-1", -1, 0xFFFFFFFFu},
        {L"--5", 0, 0},
        {L"- 5", 0, 0},
        {L"99999999999", INT32_MAX, 0xFFFFFFFFu},
        {L"-99999999999", INT32_MIN, 0xFFFFFFFFu},
        {L"0xff000000", INT32_MAX, 0xFF000000u},
        {L"0x1FFFFFFFF", INT32_MAX, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        // The signed reader saturates at both ends, so 0xff000000, which is above INT32_MAX, reads
        // as INT32_MAX. A colour with a high alpha therefore needs the unsigned reader.
        EXPECT_EQ(ReadLong32(c.text), c.signedValue) << c.text;
        // The unsigned reader negates modulo 2^32 when the magnitude fits, so "-1" gives
        // 0xFFFFFFFF. "-99999999999" gives the same value by another route: its magnitude is out
        // of range, so it saturates.
        EXPECT_EQ(ReadULong32(c.text), c.unsignedValue) << c.text;
    }
}

// A size of -1 is the erase-all marker, so the reader must cap the top of the range without
// raising negatives to zero.
TEST(PresetText, EraserReaderKeepsNegativesCapsAt200AndReadsAMissingKeyAsZero) {
    FakeSection section;
    section.values = {{L"item1", L"-1"}, {L"item3", L"250"}, {L"item4", L"12"}};
    EraserPresets presets;
    LoadEraserPresets(&section, presets);
    EXPECT_EQ(presets[0].size, -1);
    EXPECT_TRUE(presets[0].IsEraseAll());
    EXPECT_EQ(presets[1].size, 0);  // missing: 0, not the default 25
    EXPECT_EQ(presets[2].size, 200);
    EXPECT_EQ(presets[3].size, 12);
    // Saving writes the values as loaded, not the original text: 250 comes back as 200, and item2,
    // which had no entry, gains an explicit "0". The write count of 4 shows that unchanged presets
    // are written too.
    SaveEraserPresets(&section, presets);
    EXPECT_EQ(section.values[L"item1"], L"-1");
    EXPECT_EQ(section.values[L"item2"], L"0");
    EXPECT_EQ(section.values[L"item3"], L"200");
    EXPECT_EQ(section.writes, 4);
}

// The text order is width, colour, feather, style, which differs from the member order in the
// expected values. The width is cut to 16 bits before it is limited to 1..200: 65536 becomes 0 and
// then 1, while -5 becomes 65531 and then 200. The feather is limited as a signed number instead,
// so 999 gives 255 and -3 gives 0.
TEST(PresetText, PenReaderCases) {
    struct Case {
        const wchar_t* text;
        PenPreset expected;
    } cases[] = {
        {L"0", {1, 0, 0xFF000000, 2}},
        {L"300:0xff000000", {200, 0, 0xFF000000, 2}},
        {L"-5:0xff000000:2", {200, 0, 0xFF000000, 2}},
        {L"65536:0x10", {1, 0, 0x10, 2}},
        {L"8::3:straight", {8, 0, 0, 2}},  // the empty field reads 0 and ends the walk
        {L":5:6", {1, 0, 0xFF000000, 2}},  // a leading ':' reads nothing further
        {L"5:0x80000000:999:x", {5, 0, 0x80000000, 255}},
        {L"5:0x80000000:-3", {5, 0, 0x80000000, 0}},
        {L"7:0x12345678:3:straight", {7, 0, 0x12345678, 3}},
    };
    for (const Case& c : cases) {
        // A fresh preset is needed on every pass, because the reader leaves members alone when
        // their fields are absent and values from the previous case would show through.
        PenPreset p;
        ReadPenPreset(c.text, p);
        EXPECT_EQ(p, c.expected) << c.text;
    }
    PenPreset styled;
    styled.lineStyle = 3;
    ReadPenPreset(L"5:0x1:2", styled);
    EXPECT_EQ(styled.lineStyle, 3) << "no fourth field: the style is left alone";
    // A fourth field resets the style to 0 whatever its text says; the word isn't compared with
    // "straight".
    ReadPenPreset(L"5:0x1:2:anything", styled);
    EXPECT_EQ(styled.lineStyle, 0);

    PenPreset feathered;
    ReadPenPreset(L"5:0x80000000:999:x", feathered);
    // The writer emits the limited feather, pads the colour to eight lower-case hex digits and
    // spells style 0 as "straight", so "x" does not survive a read and write.
    EXPECT_EQ(FormatPenPreset(feathered), L"5:0x80000000:255:straight");
}

TEST(PresetText, MarkerAndPenDefaultsDifferOnlyInColour) {
    FakeSection section;
    // The text holds a width alone, so colour and feather in the loaded presets have to come from
    // the defaults. A plain PenPreset starts out opaque black, which means the marker's
    // half-transparent black is put in by its loader.
    section.values = {{L"item1", L"9"}};
    PenPresets marker, pen;
    LoadMarkerPenPresets(&section, marker);
    LoadNormalPenPresets(&section, pen);
    EXPECT_EQ(marker[0], (PenPreset{9, 0, 0x80000000, 2}));
    EXPECT_EQ(marker[1], (PenPreset{1, 0, 0x80000000, 2}));  // missing: width 0 reads 1
    EXPECT_EQ(pen[0], (PenPreset{9, 0, 0xFF000000, 2}));
}

// Unlike the pen's feather, the brush's keeps its low eight bits: 300 - 256 = 44. The parameters
// come from a third of the width: 30 / 3 = 10 gives step 10, then (10 + 2) / 3 + 6 = 10, 2 * 10 =
// 20 and 6 * 10 = 60.
TEST(PresetText, BrushReaderWrapsTheFeatherAndDerivesTheParameters) {
    BrushPreset b;
    ReadBrushPreset(L"30:0xff000000:300", b);
    EXPECT_EQ(b.width, 30);
    EXPECT_EQ(b.color, 0xFF000000u);
    EXPECT_EQ(b.feather, 44);
    EXPECT_EQ(b.step, 10);
    EXPECT_EQ(b.param1, 10);
    EXPECT_EQ(b.param2, 20);
    EXPECT_EQ(b.param3, 60);
    // The derived parameters are not part of the text, so a reader has to rebuild them from the
    // width.
    EXPECT_EQ(FormatBrushPreset(b), L"30:0xff000000:44");

    BrushPreset missing;  // parameters recomputed even without further fields
    // Empty text gives width 0, raised to 1. A third of that is 0, which is raised to 1 as well,
    // giving step 1 and parameters 7, 2 and 6.
    ReadBrushPreset(L"", missing);
    EXPECT_EQ(missing.width, 1);
    EXPECT_EQ(missing.param1, 7);
    EXPECT_EQ(missing.param2, 2);
    EXPECT_EQ(missing.param3, 6);
    EXPECT_EQ(missing.step, 1);
}

// The text order is shape, two flags, rotation, width, colour, style, fill, while the aggregate
// starts with width, style, colour and fill. Compare the two lists by meaning, not by position.
TEST(PresetText, PolygonReaderCases) {
    PolygonPreset p;
    ReadPolygonPreset(L"5:true:0:2:4:0xff000000:straight:0", p);
    EXPECT_EQ(p, (PolygonPreset{4, 0, 0xFF000000, 0, 5, 1, 0, 2}));
    PolygonPreset caps;
    // The flag words and the hex prefix are matched without regard to case.
    ReadPolygonPreset(L"5:TRUE:True:2:4:0XFF000000:STRAIGHT:0", caps);
    EXPECT_EQ(caps, (PolygonPreset{4, 0, 0xFF000000, 0, 5, 1, 1, 2}));

    PolygonPreset eight;
    // Shape 8 in the text is stored as 0, and the writer turns 0 back into 8. Both directions must
    // change together or saved octet values would stop reading back.
    ReadPolygonPreset(L"8:0:1:9:6:0x1:straight:0x2", eight);
    EXPECT_EQ(eight.shape, 0);
    EXPECT_EQ(eight.secondFlag, 1);
    EXPECT_EQ(eight.rotation, 9);  // eight bits kept
    EXPECT_EQ(FormatPolygonPreset(eight), L"8:0:1:9:6:0x00000001:straight:0x00000002");

    PolygonPreset shortText;  // the width keeps its default when its field is absent
    // The walk ends after the second field, so width 5, black and the 0xFFFFFFFF fill are the
    // preset's own defaults. This differs from the pen, where missing text forces the width to 1.
    ReadPolygonPreset(L"3:1", shortText);
    EXPECT_EQ(shortText, (PolygonPreset{5, 0, 0xFF000000, 0xFFFFFFFF, 3, 1, 0, 0}));

    FakeSection section;
    PolygonPresets presets;
    // With an empty section the shape reads as 0, which is then saved as 8, so loading and saving
    // once fills the section with complete default entries.
    LoadRegularPolygonPresets(&section, presets);
    EXPECT_EQ(presets[0].shape, 0);
    SaveRegularPolygonPresets(&section, presets);
    EXPECT_EQ(section.values[L"item8"], L"8:0:0:0:5:0xff000000:straight:0xffffffff");
}

// The values sit inside the readers' limits, often right at the ends, because anything outside
// would be changed on loading and could not compare equal. Polygon shape 0 is included, which
// travels through the text as 8.
TEST(PresetText, EveryToolRoundTripsThroughItsSection) {
    FakeSection section;
    EraserPresets erasers{{{-1}, {0}, {7}, {200}}};
    PenPresets pens{
        {{1, 0, 0x00000000, 0}, {200, 0, 0xFFFFFFFF, 255}, {5, 0, 0x80FF0000, 2}, {33, 0, 0x12345678, 9}}};
    BrushPresets brushes;
    brushes[0].width = 1;
    brushes[1].width = 129;
    brushes[2].width = 200;
    brushes[2].feather = 250;
    // Loading recomputes the parameters from the width, so the originals must carry derived values
    // too before the two sets can be compared. Width 129 is one whose third parameter wraps.
    for (BrushPreset& b : brushes) SetBrushWidthParams(b);
    PolygonPresets polygons;
    for (int i = 0; i < kPolygonPresetCount; ++i) {
        polygons[i] = PolygonPreset{static_cast<WORD>(1 + 25 * i),
                                    0,
                                    0xFF000000u + static_cast<DWORD>(i),
                                    0x10u * static_cast<DWORD>(i),
                                    static_cast<BYTE>(i),
                                    static_cast<BYTE>(i & 1),
                                    static_cast<BYTE>((i >> 1) & 1),
                                    static_cast<BYTE>(i * 31)};
    }
    // The eraser, pen and polygon presets use the same item names in this one section, so each set
    // is loaded back before the next save overwrites it.
    SaveEraserPresets(&section, erasers);
    EraserPresets erasersBack;
    LoadEraserPresets(&section, erasersBack);
    EXPECT_EQ(erasersBack, erasers);
    SaveNormalPenPresets(&section, pens);
    PenPresets pensBack;
    LoadNormalPenPresets(&section, pensBack);
    EXPECT_EQ(pensBack, pens);
    SaveWritingBrushPresets(&section, brushes);
    BrushPresets brushesBack;
    LoadWritingBrushPresets(&section, brushesBack);
    EXPECT_EQ(brushesBack, brushes);
    SaveRegularPolygonPresets(&section, polygons);
    PolygonPresets polygonsBack;
    LoadRegularPolygonPresets(&section, polygonsBack);
    EXPECT_EQ(polygonsBack, polygons);
}

// The rule is checked twice over the whole width range, against the host service's function and
// against the formula written out here, so a change made to both implementations alike would still
// be noticed.
TEST(BrushRule, IsTheHostServiceRuleForEveryWidth) {
    for (unsigned w = 1; w <= 200; ++w) {
        BrushPreset b;
        b.width = static_cast<WORD>(w);
        SetBrushWidthParams(b);
        const ScriboraHost::BrushWidthFields f = ScriboraHost::BrushFieldsForWidth(w);
        EXPECT_EQ(b.param1, f.spreadTime) << w;
        EXPECT_EQ(b.param2, f.speedThreshold) << w;
        EXPECT_EQ(b.param3, f.minWidthSpeed) << w;
        EXPECT_EQ(b.step, f.minWidth) << w;
        // The third of the width is held at 1 or more, so widths 1 and 2 behave like width 3 and
        // the step can't become 0.
        const unsigned k = w / 3 ? w / 3 : 1;
        EXPECT_EQ(b.param1, (k + 2) / 3 + 6) << w;
        EXPECT_EQ(b.param2, (2 * k) & 0xFF) << w;
        EXPECT_EQ(b.param3, (6 * k) & 0xFF) << w;
        EXPECT_EQ(b.step, k) << w;
    }
    BrushPreset b;
    b.width = 10;
    SetBrushWidthParams(b);
    // Width 10 gives k 3 by integer division, then (3 + 2) / 3 + 6 = 7, 2 * 3 = 6 and 6 * 3 = 18.
    EXPECT_EQ((std::vector<int>{b.step, b.param1, b.param2, b.param3}), (std::vector<int>{3, 7, 6, 18}));
    b.width = 128;  // k 42: 6k = 252 still fits
    SetBrushWidthParams(b);
    EXPECT_EQ(b.param3, 252);
    b.width = 129;  // k 43: 258 wraps to 2
    SetBrushWidthParams(b);
    EXPECT_EQ(b.param3, 2);
    b.width = 200;
    SetBrushWidthParams(b);
    // Width 200 gives k 66: 68 / 3 = 22 plus 6 is 28, twice 66 is 132, and 6 * 66 = 396 wraps to
    // 140.
    EXPECT_EQ((std::vector<int>{b.step, b.param1, b.param2, b.param3}), (std::vector<int>{66, 28, 132, 140}));
}

// Pen and brush records carry an end delay of 500, eraser and polygon records 0. The matching
// tests further down build their tools with the same delays.
TEST(PresetRecords, PresetsBecomeTheHostRecords) {
    const PenPreset pen{7, 0, 0x80FF0000, 3};
    const bci::MarkerPenToolInfo marker = MarkerPenTool(pen);
    EXPECT_EQ(marker.type, bci::TOOL_TYPE_MARKER_PEN);
    EXPECT_EQ(marker.endDelay, 500);
    EXPECT_EQ(marker.feather, 3);
    const bci::LineInfo line = PenLine(pen);
    EXPECT_EQ(line.width, 7);
    EXPECT_EQ(line.color, 0x80FF0000u);
    EXPECT_EQ(line.reserved, 0);
    EXPECT_EQ(NormalPenTool(pen).type, bci::TOOL_TYPE_NORMAL_PEN);

    // The record's size is 16 bits wide, so 0x10025 loses its upper half and leaves 0x25.
    const bci::EraserToolInfo eraser = EraserTool(EraserPreset{0x10025});
    EXPECT_EQ(eraser.eraserSize, 0x25);
    EXPECT_EQ(eraser.endDelay, 0);

    BrushPreset brush;
    brush.width = 30;
    brush.feather = 4;
    SetBrushWidthParams(brush);
    const bci::WritingBrushToolInfo bt = BrushTool(brush);
    EXPECT_EQ(bt.endDelay, 500);
    EXPECT_EQ(bt.feather, 4);
    // The preset's param1, param2 and param3 land in spreadTime, speedThreshold and minWidthSpeed,
    // and its step becomes minWidth. They are copied as stored, so SetBrushWidthParams has to run
    // after the last width change.
    EXPECT_EQ(bt.spreadTime, 10);
    EXPECT_EQ(bt.speedThreshold, 20);
    EXPECT_EQ(bt.minWidthSpeed, 60);
    EXPECT_EQ(bt.minWidth, 10);

    const PolygonPreset polygon{4, 0, 0xFF0000FF, 0x80FFFFFF, 5, 1, 1, 9};
    const bci::RegularPolygonToolInfo pt = PolygonTool(polygon);
    EXPECT_EQ(pt.endDelay, 0);
    EXPECT_EQ(pt.byte12, 1);
    // Shape, two flag bits and the rotation share one byte. The rotation starts at bit 5 and has
    // three bits left, so 9 is stored as 1 and the byte is 5 + 8 + 16 + 32 = 61.
    EXPECT_EQ(pt.shape, 5 | 0x08 | 0x10 | (1 << 5));
    EXPECT_EQ(PolygonSurface(polygon).value, 0x80FFFFFFu);
}

TEST(PresetFrame, OnlyTheToolsOwnTypeIsFramedAndTheFirstEqualPresetWins) {
    PenPresets presets;
    presets[0] = PenPreset{};  // default values
    presets[1] = PenPreset{9, 0, 0x80FF0000, 4};
    // Presets 1 and 2 are equal on purpose, so the index returned shows which duplicate wins.
    presets[2] = presets[1];
    presets[3] = PenPreset{3, 0, 0x80000000, 2};
    const bci::LineInfo line(9, 0x80FF0000, 0);
    const bci::MarkerPenToolInfo marker(500, 4);
    const bci::NormalPenToolInfo pen(500, 4);
    EXPECT_EQ(FindFramedPen(presets, bci::TOOL_TYPE_MARKER_PEN, &marker, &line), 1);
    // This pen record has the same delay and feather as the marker record, so the type alone makes
    // the match fail.
    EXPECT_EQ(FindFramedPen(presets, bci::TOOL_TYPE_MARKER_PEN, &pen, &line), -1);
    EXPECT_EQ(FindFramedPen(presets, bci::TOOL_TYPE_NORMAL_PEN, &pen, &line), 1);
    const bci::MarkerPenToolInfo otherFeather(500, 5);
    EXPECT_EQ(FindFramedPen(presets, bci::TOOL_TYPE_MARKER_PEN, &otherFeather, &line), -1);
    // A default-valued preset is not framed while another tool is current.
    const bci::LineInfo defaultLine(5, 0xFF000000, 0);
    const bci::EraserToolInfo eraser(5);
    EXPECT_EQ(FindFramedPen(presets, bci::TOOL_TYPE_NORMAL_PEN, &eraser, &defaultLine), -1);
    // A record whose size word is too small for its type is not read.
    bci::NormalPenToolInfo truncated(500, 2);
    // The record's other values equal the default preset at index 0, so without the size check the
    // answer would be 0 instead of -1.
    truncated.size = sizeof(bci::ToolInfo);
    EXPECT_EQ(FindFramedPen(presets, bci::TOOL_TYPE_NORMAL_PEN, &truncated, &defaultLine), -1);

    EraserPresets erasers{{{-1}, {25}, {40}, {25}}};
    // 0xFFFF is what -1 becomes in the 16-bit size. A plain comparison of records would match
    // preset 0, so the search has to leave out erase-all explicitly.
    const bci::EraserToolInfo e25(25), e1(0xFFFF);
    EXPECT_EQ(FindFramedEraser(erasers, &e25), 1);
    EXPECT_EQ(FindFramedEraser(erasers, &e1), -1) << "the erase-all preset is never framed";

    BrushPresets brushes;
    for (BrushPreset& b : brushes) SetBrushWidthParams(b);
    brushes[2].width = 30;
    // The width has just changed, so the parameters must be derived again before the preset is
    // turned into a tool record.
    SetBrushWidthParams(brushes[2]);
    const bci::WritingBrushToolInfo bt = BrushTool(brushes[2]);
    const bci::LineInfo bl = BrushLine(brushes[2]);
    EXPECT_EQ(FindFramedBrush(brushes, &bt, &bl), 2);
    // Tool and line are both needed for a match; a null line counts as no match.
    EXPECT_EQ(FindFramedBrush(brushes, &bt, nullptr), -1);
}

TEST(PresetFrame, AnAppliedPolygonPresetIsFramedWhateverItsStoredRotation) {
    PolygonPresets presets;
    ReadPolygonPreset(L"5:1:0:9:4:0xff000000:straight:0", presets[3]);  // rotation 9 reaches the tool as 1
    const bci::RegularPolygonToolInfo tool = PolygonTool(presets[3]);
    const bci::LineInfo line = PolygonLine(presets[3]);
    const bci::SurfaceInfo surface = PolygonSurface(presets[3]);
    // Comparing the stored rotation 9 with the tool's 1 would fail. The match holds because the
    // preset is judged by the value it has once packed into the tool's three bits.
    EXPECT_EQ(FindFramedPolygon(presets, &tool, &line, &surface), 3);
    const bci::SurfaceInfo otherFill(1);
    EXPECT_EQ(FindFramedPolygon(presets, &tool, &line, &otherFill), -1);
}

// Each drop-down is 35 taller than its panel, the height of the drawn setting row: 250 becomes 285
// and 410 becomes 445.
TEST(PresetPanel, SizesAndEveryCellEdge) {
    struct Tool {
        PresetTool tool;
        SIZE panel;
        SIZE dropDown;
    } tools[] = {
        {PresetTool::kEraser, {195, 250}, {195, 285}},
        {PresetTool::kNormalPen, {200, 250}, {200, 285}},
        {PresetTool::kMarkerPen, {200, 250}, {200, 285}},
        {PresetTool::kWritingBrush, {230, 190}, {230, 225}},
        {PresetTool::kRegularPolygon, {210, 410}, {210, 445}},
    };
    for (const Tool& t : tools) {
        const int n = PresetCount(t.tool);
        EXPECT_EQ(PresetPanelSize(t.tool).cx, t.panel.cx);
        EXPECT_EQ(PresetPanelSize(t.tool).cy, t.panel.cy);
        EXPECT_EQ(PresetDropDownSize(t.tool).cy, t.dropDown.cy);
        // The polygon panel has no dead area: a point outside its cells answers 8, the setting
        // row's index. The other tools answer -1 at their cell edges.
        const int outside = t.tool == PresetTool::kRegularPolygon ? 8 : -1;
        for (int i = 0; i < n; ++i) {
            const RECT c = PresetCellRect(t.tool, i);
            EXPECT_EQ(HitTestPresets(t.tool, c.left, c.top), i);
            // Cells are half-open: right - 1 and bottom - 1 still belong to the cell, while right
            // and bottom belong to a neighbour or to no cell. This lets adjoining cells share an
            // edge without overlapping.
            EXPECT_EQ(HitTestPresets(t.tool, c.right - 1, c.bottom - 1), i);
            const int right = HitTestPresets(t.tool, c.right, c.top);
            const int below = HitTestPresets(t.tool, c.left, c.bottom);
            EXPECT_NE(right, i);
            EXPECT_NE(below, i);
            // Polygon presets run down the columns, four to a column, so the point just left of
            // cell i in the second column lies in cell i - 4.
            EXPECT_EQ(HitTestPresets(t.tool, c.left - 1, c.top),
                      t.tool == PresetTool::kRegularPolygon && i >= 4 ? i - 4 : outside);
        }
    }
    // Cell 5 is the second one in the second column. With a margin of 5 and cells of 100, both its
    // left and top are 5 + 100 = 105.
    EXPECT_EQ(PresetCellRect(PresetTool::kRegularPolygon, 5).left, 105);
    EXPECT_EQ(PresetCellRect(PresetTool::kRegularPolygon, 5).top, 105);
    EXPECT_EQ(PresetCellRect(PresetTool::kMarkerPen, 3).bottom, 245);
}

TEST(PresetPanel, SettingRowsAndDeadBands) {
    // The pen's setting row is drawn from y 245 but answers only from 250 to 304.
    for (int y = 245; y <= 249; ++y) EXPECT_EQ(HitTestNormalPenPresets(100, y), -1) << y;
    // The setting row's index equals the preset count, so it is 4 for pens and eraser and 3 for
    // the brush. Callers can't treat every non-negative result as a preset index.
    EXPECT_EQ(HitTestNormalPenPresets(100, 250), 4);
    EXPECT_EQ(HitTestMarkerPenPresets(194, 304), 4);
    EXPECT_EQ(HitTestMarkerPenPresets(195, 304), -1);
    EXPECT_EQ(HitTestMarkerPenPresets(100, 305), -1);
    EXPECT_EQ(HitTestMarkerPenPresets(4, 260), -1);
    EXPECT_EQ(HitTestEraserPresets(189, 250), 4);
    EXPECT_EQ(HitTestEraserPresets(190, 250), -1);
    EXPECT_EQ(HitTestWritingBrushPresets(100, 189), -1);
    // The brush's row answers for y 190 to 244, 55 rows like the pen's 250 to 304, although the
    // drawn row is 35 high.
    EXPECT_EQ(HitTestWritingBrushPresets(100, 190), 3);
    EXPECT_EQ(HitTestWritingBrushPresets(100, 245), -1);
    // The polygon: every point outside its cells, margins included, is the setting row.
    for (POINT p : {POINT{0, 0}, POINT{4, 50}, POINT{205, 50}, POINT{50, 4}, POINT{50, 405}, POINT{50, 440},
                    POINT{-100, -100}, POINT{INT_MAX, INT_MAX}})
        EXPECT_EQ(HitTestRegularPolygonPresets(p.x, p.y), 8) << p.x << "," << p.y;
    const RECT row = SettingRowDrawRect(PresetTool::kRegularPolygon);
    EXPECT_EQ((std::vector<LONG>{row.left, row.top, row.right, row.bottom}),
              (std::vector<LONG>{5, 405, 205, 440}));
    const RECT penRow = SettingRowDrawRect(PresetTool::kNormalPen);
    EXPECT_EQ((std::vector<LONG>{penRow.left, penRow.top, penRow.right, penRow.bottom}),
              (std::vector<LONG>{5, 245, 195, 280}));
}

TEST(PresetPreview, PointsFollowTheWidthAndFeather) {
    const std::vector<bci::MousePt> pen = PenPreviewPoints(PenPreset{5, 0, 0, 2});  // m 10, s 138
    ASSERT_EQ(pen.size(), 16u);
    // The first x is the cell margin 5 plus m, and the last is that plus the span: 15 + 138 = 153.
    EXPECT_EQ(pen[0].x, 15);
    EXPECT_EQ(pen[0].y, 30);
    EXPECT_EQ(pen[0].flags, bci::MOUSEPT_FIRST);
    EXPECT_EQ(pen[15].x, 153);
    EXPECT_EQ(pen[15].flags, bci::MOUSEPT_LAST);
    EXPECT_EQ(pen[7].flags, 0);
    EXPECT_EQ(pen[7].time, 26);
    // The wave has amplitude 5 around y 30 and is cut to an integer. For point 3 the angle is
    // about 1.005, the sine about 0.844, and 30 - 4.22 becomes 25.
    EXPECT_EQ(pen[3].y, static_cast<int>(30 - 5 * std::sin(2 * 3 * 2.5132741228640003 / 15)));
    // At the largest width and feather no room is left for the wave, so the span stops at 0 rather
    // than turning negative and running the stroke backwards.
    const std::vector<bci::MousePt> wide = PenPreviewPoints(PenPreset{200, 0, 0, 255});  // span 0
    EXPECT_EQ(wide[0].x, wide[15].x);

    const std::vector<bci::MousePt> brush = BrushPreviewPoints();
    EXPECT_EQ(brush[0].x, 8);
    EXPECT_EQ(brush[0].y, 32);
    EXPECT_EQ(brush[15].x, 191);

    EXPECT_TRUE(EraserPreviewPoints(EraserPreset{-1}).empty());
    const std::vector<bci::MousePt> eraser = EraserPreviewPoints(EraserPreset{25});  // m 18, s 139
    EXPECT_EQ(eraser[0].x, 23);
    EXPECT_EQ(eraser[15].x, 162);
    EXPECT_EQ(eraser[15].y, 30);  // one full period back to the middle
    EXPECT_EQ(EraserPreviewLine(EraserPreset{25}).color, 0xFFFFFFFFu);
    EXPECT_EQ(EraserPreviewTool().feather, 1);
    EXPECT_EQ(EraserPreviewTool().endDelay, 0);

    // Two opposite corners describe the shape. With a margin of 5 and r 4 the first is at 9, and 9
    // + 82 = 91 puts the second equally far from the other side of the 100-pixel cell.
    const std::vector<bci::MousePt> polygon = PolygonPreviewPoints(PolygonPreset{});  // r 4, a 41, s 82
    ASSERT_EQ(polygon.size(), 2u);
    EXPECT_EQ(polygon[0].x, 9);
    EXPECT_EQ(polygon[0].y, 9);
    EXPECT_EQ(polygon[1].x, 91);
    EXPECT_EQ(polygon[1].y, 91);
    EXPECT_EQ(polygon[1].time, 100);
}

// ---- painting ------------------------------------------------------------------------------

struct RecordingDecor : IPanelDecor {
    // backgrounds and eraseAll grow together, so entry n of both describes the same call. Neither
    // override draws anything, which means ink found on the bitmap comes from the panel code
    // itself.
    std::vector<RECT> backgrounds, frames;
    std::vector<bool> eraseAll;
    void DrawEraserBackground(CLxBitmap&, RECT cell, bool all) override {
        backgrounds.push_back(cell);
        eraseAll.push_back(all);
    }
    void DrawFrame(CLxBitmap&, RECT cell) override { frames.push_back(cell); }
};

// Reads a pixel as 0xAARRGGBB, which holds for the 32-bit bitmaps created in the fixture.
// Coordinates aren't checked, so callers must stay inside the bitmap.
DWORD Pixel(const CLxBitmap& b, int x, int y) { return reinterpret_cast<const DWORD*>(b.GetRow(y))[x]; }

// Pixels of a cell that are not white.
int InkIn(const CLxBitmap& b, RECT r) {
    // A pixel that was never painted is 0 and counts as ink, so a result of 0 also proves that the
    // area was cleared to white.
    int n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) n += Pixel(b, x, y) != 0xFFFFFFFFu;
    return n;
}

class PanelPaint : public ::testing::Test {
protected:
    // records keeps pointers to these two members, so they are declared ahead of it and outlive
    // it.
    const bci::EnvironmentInfo env{0, 0};
    const bci::SurfaceInfo surface{0};
    PreviewRecords records{&env, &surface};
    RecordingDecor decor;
    CLxBitmap target, icons;
    void SetUp() override {
        // The target is larger than the biggest drop-down in both directions, leaving room for an
        // offset area and for pixels that must stay untouched.
        ASSERT_TRUE(target.Create(260, 460, 32));
        ASSERT_TRUE(icons.Create(64, 32, 32));
        icons.FillSolidRect(RECT{0, 0, 32, 32}, 0x00FF00, 255);  // green normal icon
    }
};

TEST_F(PanelPaint, PenPanelShowsEachPresetInItsColourWithTheIconAndTheFrame) {
    PenPresets presets;
    const DWORD colours[] = {0xFF000000, 0xFFFF0000, 0xFF0000FF, 0xFF00FF00};
    for (int i = 0; i < 4; ++i) presets[i] = PenPreset{5, 0, colours[i], 2};
    // The area starts away from the origin, so painting that ignored the offset would miss the
    // translated cells below.
    const RECT area{10, 20, 210, 305};
    PaintPenPresets(PresetTool::kNormalPen, &target, area, 2, presets, &icons, records, &decor);
    for (int i = 0; i < 4; ++i) {
        RECT cell = PresetCellRect(PresetTool::kNormalPen, i);
        cell = RECT{cell.left + 10, cell.top + 20, cell.right + 10, cell.bottom + 20};
        // The wave's middle sample (x 15 + 9 * 138 / 15 = 97, y 30 - 5 sin(...)) holds the colour.
        bool found = false;
        // Column 80 lies well left of the icon. That matters for preset 3, whose colour is the
        // same green as the icon and could otherwise be found there.
        for (LONG y = cell.top + 20; y < cell.top + 40 && !found; ++y)
            found = Pixel(target, cell.left + 80, y) == colours[i];
        EXPECT_TRUE(found) << "preset " << i;
        // The icon is 32 pixels square, 7 from the cell's right edge and 5 below its top, so this
        // samples its centre. The row just above it must still be white.
        EXPECT_EQ(Pixel(target, cell.right - 7 - 16, cell.top + 5 + 16), 0xFF00FF00u)
            << "icon of preset " << i;
        EXPECT_EQ(Pixel(target, cell.right - 7 - 16, cell.top + 4), 0xFFFFFFFFu);
    }
    EXPECT_EQ(Pixel(target, area.left + 2, area.top + 2), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(target, 5, 5), 0u) << "nothing outside the area";
    ASSERT_EQ(decor.frames.size(), 1u);
    // The frame belongs to preset 2: area top 20, margin 5, then two cells of 60.
    EXPECT_EQ(decor.frames[0].top, 20 + 5 + 120);
    EXPECT_TRUE(decor.backgrounds.empty());
}

TEST_F(PanelPaint, EraserPanelSkipsThePreviewAndIconOfEraseAll) {
    EraserPresets presets{{{10}, {-1}, {0}, {40}}};
    const RECT area{0, 0, 195, 285};
    PaintEraserPresets(&target, area, -1, presets, &icons, records, &decor);
    // The background is requested for erase-all as well, with its flag set; what that cell lacks
    // is the preview stroke and the icon.
    ASSERT_EQ(decor.backgrounds.size(), 4u);
    EXPECT_EQ(decor.eraseAll, (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(decor.frames.empty());
    const RECT eraseAllCell = PresetCellRect(PresetTool::kEraser, 1);
    EXPECT_EQ(InkIn(target, eraseAllCell), 0);
    const RECT first = PresetCellRect(PresetTool::kEraser, 0);
    EXPECT_EQ(Pixel(target, first.right - 7 - 16, first.top + 15 + 16), 0xFF00FF00u);
}

TEST_F(PanelPaint, PolygonPanelLaysTheCheckerboardOverTheAreaAboveItsSettingRow) {
    PolygonPresets presets;
    for (PolygonPreset& p : presets) ReadPolygonPreset(L"4:0:0:0:3:0xffff0000:straight:0", p);
    const RECT area{0, 0, 210, 445};
    PaintPolygonPresets(&target, area, 0, presets, TRUE, records, &decor);
    EXPECT_EQ(Pixel(target, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(target, 1, 11), 0xFFDCDCDCu);
    // The colours alternate along one running square number, column after column. Square 41 opens
    // the second column and is odd, hence grey, while square 0 is white.
    EXPECT_EQ(Pixel(target, 11, 1), 0xFFDCDCDCu) << "41 squares a column: the next column starts grey";
    EXPECT_EQ(Pixel(target, 1, 399), 0xFFDCDCDCu);  // square 39 of the first column
    EXPECT_EQ(Pixel(target, 1, 409), 0xFFFFFFFFu);  // square 40, the column's last
    EXPECT_EQ(Pixel(target, 1, 411), 0xFFFFFFFFu) << "the setting row stays white";
    // Ink can't be counted here because the grey squares would be included, so the test looks for
    // the exact line colour in cell 6, the third of the second column.
    int red = 0;
    const RECT cell = PresetCellRect(PresetTool::kRegularPolygon, 6);
    for (LONG y = cell.top; y < cell.bottom; ++y)
        for (LONG x = cell.left; x < cell.right; ++x) red += Pixel(target, x, y) == 0xFFFF0000u;
    EXPECT_GT(red, 50) << "the square's outline in its line colour";
    ASSERT_EQ(decor.frames.size(), 1u);
}

TEST_F(PanelPaint, BrushPanelDrawsThreePreviews) {
    BrushPresets presets;
    for (BrushPreset& b : presets) {
        b.color = 0xFF0000FF;
        SetBrushWidthParams(b);
    }
    // Icons and decor are both null here: the previews must still be drawn without them.
    PaintBrushPresets(&target, RECT{0, 0, 230, 225}, -1, presets, nullptr, records, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(InkIn(target, PresetCellRect(PresetTool::kWritingBrush, i)), 100) << i;
}

TEST_F(PanelPaint, RecordsTheCoreRefusesGiveNoPreviewAndNoIcon) {
    PenPresets presets;
    for (PenPreset& p : presets) p.lineStyle = 1;  // the core refuses a line with a style
    PaintPenPresets(PresetTool::kMarkerPen, &target, RECT{0, 0, 200, 285}, -1, presets, &icons, records,
                    &decor);
    // An icon bitmap was supplied, so the missing green shows that the icon depends on a
    // successful preview. The area itself is still cleared to white.
    EXPECT_EQ(InkIn(target, RECT{0, 0, 200, 285}), 0);
}

}  // namespace
