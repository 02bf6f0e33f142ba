// The tool-settings panels' rules: the five panels' table, the window's place on wide and narrow
// monitors, and the values the editors' clicks make.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "SettingPanelRules.h"

using namespace SystoolLayer;
using SystemToolbar::PresetTool;

namespace {

// Each row is checked against the traits table, the client size and both lookups between strip
// command and editor, so a change to only one of them fails here.
TEST(SettingPanelRules, TheTableOfTheFivePanels) {
    struct Row {
        PresetTool tool;
        const wchar_t* className;
        const wchar_t* title;
        SIZE client;
        std::vector<int> commands;  // strip buttons with their editors, top to bottom
        // Runs parallel to commands: tops[i] is the y of the button that sends commands[i].
        std::vector<int> tops;
        bool star;
    };
    const Row rows[] = {
        {PresetTool::kEraser,
         L"Bcn_SettingEraser",
         L"MSG_TITLE_ERASER_SETTING",
         {242, 250},
         {kCmdLineWidth},
         {0},
         false},
        {PresetTool::kMarkerPen,
         L"Bcn_SettingMarkerPen",
         L"MSG_TITLE_MARKER_SETTING",
         {247, 250},
         {kCmdLineColor, kCmdLineWidth, kCmdLineOpacity},
         {0, 44, 88},
         false},
        {PresetTool::kNormalPen,
         L"Bcn_SettingNormalPen",
         L"MSG_TITLE_PEN_SETTING",
         {247, 250},
         {kCmdLineColor, kCmdLineWidth, kCmdLineOpacity},
         {0, 44, 88},
         false},
        {PresetTool::kRegularPolygon,
         L"Bcn_SettingRegularPolygon",
         L"MSG_TITLE_POLYGON_SETTING",
         {257, 410},
         {kCmdLineColor, kCmdLineWidth, kCmdFeature},
         {0, 44, 132},
         true},
        {PresetTool::kWritingBrush,
         L"Bcn_SettingWritingBrush",
         L"MSG_TITLE_BRUSH_SETTING",
         {277, 190},
         {kCmdLineColor, kCmdLineWidth, kCmdLineOpacity},
         {0, 44, 88},
         false},
    };
    for (const Row& r : rows) {
        const SettingPanelTraits& t = PanelTraits(r.tool);
        SCOPED_TRACE(std::string(r.className, r.className + std::wcslen(r.className)));
        EXPECT_EQ(t.tool, r.tool);
        EXPECT_STREQ(t.className, r.className);
        EXPECT_STREQ(t.titleKey, r.title);
        EXPECT_EQ(PanelClientSize(r.tool).cx, r.client.cx);
        EXPECT_EQ(PanelClientSize(r.tool).cy, r.client.cy);
        // An assertion that ends the test, because the loop below indexes the panel's buttons and
        // a shorter table would be read past its entries.
        ASSERT_EQ(t.buttonCount, static_cast<int>(r.commands.size()));
        for (size_t i = 0; i < r.commands.size(); ++i) {
            EXPECT_EQ(t.buttons[i].command, r.commands[i]);
            EXPECT_EQ(t.buttons[i].top, r.tops[i]);
            // The two lookups must be inverses for every strip button: command to editor here,
            // editor back to command on the next line.
            EXPECT_EQ(EditorForCommand(r.tool, r.commands[i]), t.buttons[i].editor);
            EXPECT_EQ(EditorCommand(t.buttons[i].editor), r.commands[i]);
        }
        EXPECT_EQ(t.star, r.star);
        EXPECT_EQ(t.mirrorsForRtl, r.star) << "only the polygon panel mirrors";
        EXPECT_EQ(t.okKey != nullptr, r.star);
        // Star and OK sit on the strip as buttons without an editor, so even the polygon panel,
        // which has a star, must answer kEditorNone.
        EXPECT_EQ(EditorForCommand(r.tool, kCmdStar), kEditorNone);
        EXPECT_EQ(EditorForCommand(r.tool, kCmdOk), kEditorNone);
    }
}

TEST(SettingPanelRules, EditorsEachPanelHas) {
    using P = PresetTool;
    EXPECT_TRUE(PanelHasEditor(P::kEraser, kEditorWidth));
    for (int kind : {kEditorColor, kEditorOpacity, kEditorShape, kEditorNone})
        EXPECT_FALSE(PanelHasEditor(P::kEraser, kind)) << kind;
    for (P pen : {P::kNormalPen, P::kMarkerPen, P::kWritingBrush}) {
        EXPECT_TRUE(PanelHasEditor(pen, kEditorColor));
        EXPECT_TRUE(PanelHasEditor(pen, kEditorWidth));
        EXPECT_TRUE(PanelHasEditor(pen, kEditorOpacity));
        EXPECT_FALSE(PanelHasEditor(pen, kEditorShape));
    }
    EXPECT_TRUE(PanelHasEditor(P::kRegularPolygon, kEditorShape));
    EXPECT_FALSE(PanelHasEditor(P::kRegularPolygon, kEditorOpacity));
    // The lookup depends on the panel: a command that is valid on another panel still gives
    // kEditorNone where the editor is missing.
    EXPECT_EQ(EditorForCommand(P::kRegularPolygon, kCmdLineOpacity), kEditorNone);
    EXPECT_EQ(EditorForCommand(P::kEraser, kCmdLineColor), kEditorNone);
    EXPECT_EQ(EditorCommand(kEditorNone), 0);
}

TEST(SettingPanelRules, PlacementCentresOrAlignsTheFarEdges) {
    struct Case {
        RECT monitor;
        SIZE outer;
        POINT expected;
    };
    // Each axis is decided by itself. First row: (1024 - 255) / 2 = 384 and (768 - 279) / 2 = 244.
    // Where the monitor is smaller, the origin is its far edge minus the outer size: 300 - 255 =
    // 45 and 250 - 279 = -29. At equal size both rules give the monitor's own corner.
    const Case cases[] = {
        {{0, 0, 1024, 768}, {255, 279}, {384, 244}},
        {{1024, 0, 2304, 1024}, {255, 279}, {1536, 372}},  // a second monitor to the right
        {{-1280, -200, 0, 824}, {300, 301}, {-790, 161}},  // left of the primary, truncating toward zero
        {{0, 0, 200, 768}, {255, 279}, {-55, 244}},        // narrower: right edges aligned
        {{0, 0, 1024, 250}, {255, 279}, {384, -29}},       // lower: bottom edges aligned
        {{100, 50, 300, 250}, {255, 279}, {45, -29}},
        {{0, 0, 255, 279}, {255, 279}, {0, 0}},
    };
    for (const Case& c : cases) {
        const POINT at = PanelWindowOrigin(c.monitor, c.outer);
        EXPECT_EQ(at.x, c.expected.x) << c.monitor.left << "," << c.monitor.right;
        EXPECT_EQ(at.y, c.expected.y) << c.monitor.top << "," << c.monitor.bottom;
    }
}

TEST(SettingPanelRules, ShapeRowsStarAndTheShapeEditorsClicks) {
    // Codes 0 and 8 share the last row; codes 1 to 7 sit one row above their number, and a code
    // beyond 8 has no row.
    EXPECT_EQ(ShapeRow(0), 7) << "eight corners as read";
    EXPECT_EQ(ShapeRow(8), 7) << "eight corners as stored";
    for (BYTE code = 1; code <= 7; ++code) EXPECT_EQ(ShapeRow(code), code - 1);
    EXPECT_EQ(ShapeRow(9), -1);
    // Rows are 20 pixels high and codes start at 1, so y / 20 + 1 gives the code: 19 is still 1,
    // 20 is already 2, and 145 gives 8.
    EXPECT_EQ(ShapeFromClick(0), 1);
    EXPECT_EQ(ShapeFromClick(19), 1);
    EXPECT_EQ(ShapeFromClick(20), 2);
    EXPECT_EQ(ShapeFromClick(145), 8);
    EXPECT_EQ(ShapeFromClick(159), 8);
    // The star goes with codes 5 to 8 and with 0, the other form of 8.
    for (BYTE code : {0, 5, 6, 7, 8}) EXPECT_TRUE(StarEnabled(code)) << int(code);
    for (BYTE code : {1, 2, 3, 4}) EXPECT_FALSE(StarEnabled(code)) << int(code);
}

TEST(SettingPanelRules, EraserWidthEditorCleanAllAndAllNineWidths) {
    const SIZE s = EraserWidthEditorSize(SIZE{80, 160});
    EXPECT_EQ(s.cx, 80);
    // The Clean All strip adds 32 pixels above the 160 of the plain width picker.
    EXPECT_EQ(s.cy, 192);
    EXPECT_EQ(EraserSizeFromClick(40, 0), -1);
    // The last line of the strip; from 32 on a click belongs to the picker.
    EXPECT_EQ(EraserSizeFromClick(40, 31), -1);
    // One point in each band of the picker below the strip.
    const int ys[] = {10, 45, 70, 95, 110, 122, 133, 144, 155};
    const int widths[] = {30, 25, 20, 15, 8, 5, 3, 2, 1};
    // The strip's height is added because the bands are given from the picker's own top: the first
    // click is at 42 and means 10.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(EraserSizeFromClick(40, 32 + ys[i]), widths[i]) << ys[i];
}

TEST(SettingPanelRules, AHiddenPanelParksAtTheShellsCornerOrTheVirtualScreens) {
    const RECT shell{0, 0, 1024, 768};
    const RECT virtualScreen{-1280, 0, 1024, 1024};
    POINT p = ParkingCorner(&shell, virtualScreen);
    EXPECT_EQ(p.x, 1024);
    EXPECT_EQ(p.y, 768);
    // Without a shell window the corner is the virtual screen's right and bottom edge, not its
    // size: x is 1024 although that screen is 2304 wide.
    p = ParkingCorner(nullptr, virtualScreen);
    EXPECT_EQ(p.x, 1024);
    EXPECT_EQ(p.y, 1024);
}

}  // namespace
