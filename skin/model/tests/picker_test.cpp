// The line-info picker: presets in the profile, item lookup, the state of a drawing, pointer
// handling and what reaches the host.

#include <gtest/gtest.h>
#include <lxskin/LineInfoPicker.h>
#include <lxskin/Presets.h>

#include "SkinFakes.h"

using lxskin::testing::FakeHostSite;
using lxskin::testing::FakeMenuItem;
using lxskin::testing::FakeToolBarPort;

namespace {

constexpr RECT kBlock{10, 100, 104, 229};  // the panel's 94 by 129 block

struct PickerFixture : ::testing::Test {
    PickerFixture() : root(L"SystemTool") {
        pen = root.Add(L"Sys.DrawNormalPen:");
        marker = root.Add(L"Sys.DrawMarkerPen:");
        brush = root.Add(L"Sys.DrawWritingBrush:");
        eraser = root.Add(L"Sys.DrawEraser:");
        item = root.Add(L"Sys.Indicator:LineInfoPicker");
    }
    CLineInfoPicker& Make() {
        picker = std::make_unique<CLineInfoPicker>(&root, &host, &port);
        return *picker;
    }
    POINT CentreOf(int cell) {
        const RECT r = picker->GetCellRect(cell);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Click(int cell) {
        const POINT c = CentreOf(cell);
        picker->OnPointerDown(c.x, c.y);
        picker->OnPointerUp(c.x, c.y);
    }

    FakeMenuItem root;
    FakeMenuItem *pen, *marker, *brush, *eraser, *item;
    FakeHostSite host;
    FakeToolBarPort port;
    std::unique_ptr<CLineInfoPicker> picker;
};

TEST(PickerPresets, ParseAndFormat) {
    DWORD colors[6] = {1, 2, 3, 4, 5, 6};
    lxskin::ParseColorPresets(L"0xFF112233", colors);
    EXPECT_EQ(colors[0], 0xFF112233u);
    EXPECT_EQ(colors[1], 2u);
    lxskin::ParseColorPresets(L"1,2,3,4,5,6,7,8", colors);
    EXPECT_EQ(colors[5], 6u);
    lxskin::ParseColorPresets(L" , zz ,0x10,", colors);  // empty and unparsable give 0
    EXPECT_EQ(colors[0], 0u);
    EXPECT_EQ(colors[1], 0u);
    EXPECT_EQ(colors[2], 0x10u);
    EXPECT_EQ(colors[3], 4u);  // the trailing comma adds no token
    WORD widths[6] = {5, 9, 15, 17, 21, 25};
    lxskin::ParseWidthPresets(L"0, 70, 3", widths);
    EXPECT_EQ(widths[0], 5);
    EXPECT_EQ(widths[1], 60);
    EXPECT_EQ(widths[2], 3);
    EXPECT_EQ(widths[3], 17);
    // As the 32-bit runtime reads it: beyond 32 bits is 0xFFFFFFFF, whose low 16 bits cap at 60;
    // 65536 is 0 in 16 bits and keeps its default.
    WORD big[6] = {5, 9, 15, 17, 21, 25};
    lxskin::ParseWidthPresets(L"4294967296, 65536, -1", big);
    EXPECT_EQ(big[0], 60);
    EXPECT_EQ(big[1], 9);
    EXPECT_EQ(big[2], 60);
    const DWORD defaults[6] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF};
    EXPECT_EQ(lxskin::FormatColorPresets(defaults),
              L"0xff000000, 0xffffffff, 0xffff0000, 0xff00ff00, 0xff00ffff, 0xff0000ff");
    const WORD w[6] = {5, 9, 15, 17, 21, 25};
    EXPECT_EQ(lxskin::FormatWidthPresets(w), L"5, 9, 15, 17, 21, 25");
}

TEST_F(PickerFixture, LoadsPresetsFromItsItem) {
    item->Put(L"color", L"0xFF112233");
    item->Put(L"NormalPenWidth", L"0, 70, 3");
    auto& p = Make();
    EXPECT_EQ(p.GetIndicatorItem(), item);
    EXPECT_EQ(p.GetPresetColor(0), 0xFF112233u);
    EXPECT_EQ(p.GetPresetColor(1), 0xFFFFFFFFu);
    EXPECT_EQ(p.GetPresetColor(5), 0xFF0000FFu);
    const WORD expected[6] = {5, 60, 3, 17, 21, 25};
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(p.GetWidth(0, j), expected[j]);
        EXPECT_EQ(p.GetWidth(3, j), CLineInfoPicker::kDefaultWidths[j]);
    }
    p.SavePresets();
    EXPECT_EQ(item->Value(L"Color"),
              L"0xff112233, 0xffffffff, 0xffff0000, 0xff00ff00, 0xff00ffff, 0xff0000ff");
    EXPECT_EQ(item->Value(L"NormalPenWidth"), L"5, 60, 3, 17, 21, 25");
    EXPECT_EQ(item->Value(L"EraserWidth"), L"5, 9, 15, 17, 21, 25");
}

TEST(PickerItems, LookupRules) {
    FakeMenuItem root(L"SystemTool");
    auto* first = root.Add(L"Sys.Indicator:LINEINFOPICKER");
    root.Add(L"Sys.Indicator:LineInfoPickerX");
    root.Add(L"Other:LineInfoPicker");  // not an indicator
    FakeHostSite host;
    FakeToolBarPort port;
    CLineInfoPicker p(&root, &host, &port);
    EXPECT_EQ(p.GetIndicatorItem(), first);
    auto* later = root.Add(L"Sys.Indicator:lineinfopicker");
    auto* group = root.Add(L"Sys.Group:");
    auto* nested = group->Add(L"Sys.DrawMarkerPen:");
    CLineInfoPicker q(&root, &host, &port);
    EXPECT_EQ(q.GetIndicatorItem(), later);  // a later match wins
    // Tools inside groups are not found: nothing is stored for them.
    q.SaveLastTool(300, 9, 0x64FF0000, 1);
    EXPECT_TRUE(nested->m_setDataCalls.empty());
}

TEST(PickerItems, WithoutItsItemThePickerIsInertButHotKeysHaveWidths) {
    FakeMenuItem root(L"SystemTool");
    FakeHostSite host;
    FakeToolBarPort port;
    CLineInfoPicker p(&root, &host, &port);
    EXPECT_FALSE(p.PrepareDraw(kBlock));
    EXPECT_EQ(p.NextColor(TRUE), RGB(0, 0, 0));
    // The hot keys' thinner and thicker steps get real widths, not 0 (which the host takes as
    // "no thinner width").
    EXPECT_EQ(p.NextWidth(TRUE), 5);
    EXPECT_EQ(p.NextWidth(TRUE), 9);
    EXPECT_EQ(p.NextWidth(FALSE), 5);
    EXPECT_EQ(p.NextWidth(FALSE), 25);
    p.OnPointerDown(20, 110);
    EXPECT_EQ(p.GetPressedCell(), -1);
}

TEST_F(PickerFixture, DrawStateAndCells) {
    host.SetTool(200, 3);
    host.SetLine(15, 0x80FF0000);  // red at half alpha: alpha is not compared
    auto& p = Make();
    ASSERT_TRUE(p.PrepareDraw(kBlock));
    EXPECT_TRUE(p.IsActive());
    EXPECT_TRUE(p.IsColorRow());
    EXPECT_EQ(p.GetCellRect(0).left, 13);
    EXPECT_EQ(p.GetCellRect(0).top, 106);
    EXPECT_EQ(p.GetCellRect(0).right, 40);
    EXPECT_EQ(p.GetCellRect(4).left, 43);
    EXPECT_EQ(p.GetCellRect(4).top, 136);
    EXPECT_EQ(p.GetCellRect(6).top, 166);
    EXPECT_EQ(p.GetCellRect(11).bottom, 223);
    EXPECT_EQ(p.GetCellRect(13).right, 0);
    EXPECT_EQ(p.m_nColorIndex, 2);
    EXPECT_EQ(p.m_nWidthIndex, 2);
    EXPECT_TRUE(p.Contains(10, 100));
    EXPECT_FALSE(p.Contains(104, 100));

    // The eraser: the erase-all cell over both colour rows, the eraser's list and size.
    host.SetTool(100, 0, 21);
    ASSERT_TRUE(p.PrepareDraw(kBlock));
    EXPECT_FALSE(p.IsColorRow());
    const RECT e = p.GetCellRect(255);
    EXPECT_EQ(e.left, 13);
    EXPECT_EQ(e.top, 106);
    EXPECT_EQ(e.right, 101);
    EXPECT_EQ(e.bottom, 163);
    EXPECT_EQ(p.GetCurrentWidthList(), 3);
    EXPECT_EQ(p.m_nWidthIndex, 4);
    EXPECT_FALSE(p.IsOverColorCell(20, 110));

    // Equal presets: the later one is current.
    item->Put(L"Color", L"0xFF00FF00, 0xFF00FF00");
    host.SetTool(200, 3);
    host.SetLine(9, 0xFF00FF00);
    p.LoadPresets();
    p.PrepareDraw(kBlock);
    EXPECT_EQ(p.m_nColorIndex, 3);

    // Without a drawing layer: inactive, and presses do nothing.
    host.m_drawingActive = FALSE;
    p.PrepareDraw(kBlock);
    EXPECT_FALSE(p.IsActive());
    Click(0);
    EXPECT_TRUE(host.m_setLines.empty());
    EXPECT_EQ(port.m_clicks, 0);
}

TEST_F(PickerFixture, MarkerColourPressAndRelease) {
    host.SetTool(300, 7);
    host.SetLine(21, 0x64000000);
    auto& p = Make();
    p.PrepareDraw(kBlock);
    Click(2);  // red
    ASSERT_EQ(host.m_setLines.size(), 1u);
    EXPECT_EQ(host.m_setLines[0].color, 0x64FF0000u);
    EXPECT_EQ(host.m_setLines[0].width, 21);
    EXPECT_EQ(marker->Value(L"item1"), L"21:0x64ff0000:7:straight");
    EXPECT_EQ(port.m_clicks, 1);
    // A release on another cell than the pressed one applies nothing.
    const POINT a = CentreOf(0), b = CentreOf(1);
    p.OnPointerDown(a.x, a.y);
    p.OnPointerUp(b.x, b.y);
    EXPECT_EQ(host.m_setLines.size(), 1u);
    // A line record that is no plain line: a colour press does nothing.
    host.SetLine(21, 0x64000000, 1);
    Click(2);
    EXPECT_EQ(host.m_setLines.size(), 1u);
}

TEST_F(PickerFixture, WidthsAndEraseAll) {
    host.SetTool(350, 4);
    host.SetLine(9, 0xFF0000FF);
    auto& p = Make();
    p.PrepareDraw(kBlock);
    Click(6 + 5);
    ASSERT_EQ(host.m_commands.size(), 1u);
    EXPECT_EQ(host.m_commands[0].command, BoardContentsInterface::HOST_CMD_SET_LINE_WIDTH);
    EXPECT_EQ(host.m_commands[0].arg, 25);
    EXPECT_EQ(brush->Value(L"item1"), L"25:0xff0000ff:4");

    host.SetTool(100, 0, 15);
    p.PrepareDraw(kBlock);
    Click(255);
    ASSERT_EQ(host.m_commands.size(), 2u);
    EXPECT_EQ(host.m_commands[1].command, BoardContentsInterface::HOST_CMD_ERASE_ALL);
    Click(6 + 1);
    ASSERT_EQ(host.m_setTools.size(), 1u);
    const auto& tool = host.m_setTools[0];
    ASSERT_EQ(tool.size(), 16u);
    EXPECT_EQ(tool[2] | tool[3] << 8, 100);
    EXPECT_EQ(tool[12] | tool[13] << 8, 9);
    EXPECT_EQ(eraser->Value(L"item1"), L"9");
    // The regular polygon stores nothing.
    p.SaveLastTool(400, 9, 0xFF000000, 0);
    EXPECT_EQ(pen->m_setDataCalls.size(), 0u);
}

TEST_F(PickerFixture, PaletteEditsAPreset) {
    host.SetTool(200, 2);
    host.SetLine(5, 0xFF000000);
    auto& p = Make();
    p.PrepareDraw(kBlock);
    const POINT c = CentreOf(3);
    // Only the pressed cell opens the palette.
    EXPECT_FALSE(p.OpenPalette(c.x, c.y));
    p.OnPointerDown(c.x, c.y);
    ASSERT_TRUE(p.OpenPalette(c.x, c.y));
    const RECT cell = p.GetCellRect(3);
    EXPECT_EQ(p.GetPaletteRect().left, cell.right);  // grip right: opens to the right
    EXPECT_EQ(p.GetPaletteRect().top, cell.top);
    EXPECT_EQ(p.GetPalette().GetTargetIndex(), 3);
    EXPECT_TRUE(p.IsPaletteOpen());
    EXPECT_TRUE(p.Contains(cell.right + 299, cell.top));
    RECT frame{};
    ASSERT_TRUE(p.PreparePaletteDraw(0, &frame));
    const auto centre = p.GetPalette().GetCentre();
    const int px = static_cast<int>(centre.x), py = static_cast<int>(centre.y);
    EXPECT_TRUE(p.OnPointerMove(px, py));
    p.OnPointerDown(px, py);
    EXPECT_EQ(p.GetPressedCell(), -1);  // presses on the palette press no cell
    p.OnPointerUp(px, py);
    EXPECT_FALSE(p.IsPaletteOpen());
    EXPECT_EQ(p.GetPresetColor(3), 0xFFFFFFFFu);
    ASSERT_EQ(host.m_setLines.size(), 1u);
    EXPECT_EQ(host.m_setLines[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(item->m_setDataCalls.size(), 5u);
    EXPECT_EQ(item->Value(L"Color"),
              L"0xff000000, 0xffffffff, 0xffff0000, 0xffffffff, 0xff00ffff, 0xff0000ff");

    // Docked at the right edge (grip on the left): the palette opens to the left of the cell.
    port.m_gripRight = FALSE;
    p.OnPointerDown(c.x, c.y);
    ASSERT_TRUE(p.OpenPalette(c.x, c.y));
    EXPECT_EQ(p.GetPaletteRect().right, cell.left);
    // The panel's left shift moves the drawn palette right and the points with it.
    ASSERT_TRUE(p.PreparePaletteDraw(40, &frame));
    EXPECT_EQ(frame.left, cell.left - 300 + 40);
    const auto shifted = p.GetPalette().GetCentre();
    EXPECT_TRUE(p.OnPointerMove(static_cast<int>(shifted.x) - 40, static_cast<int>(shifted.y)));
    EXPECT_EQ(p.GetPalette().GetMarkedIndex(), 0);
}

TEST_F(PickerFixture, HotKeySteps) {
    auto& p = Make();
    EXPECT_EQ(p.NextColor(FALSE), RGB(0, 0, 255));  // a fresh bar steps back to the sixth
    CLineInfoPicker q(&root, &host, &port);
    EXPECT_EQ(q.NextColor(TRUE), RGB(0, 0, 0));
    EXPECT_EQ(q.NextColor(TRUE), RGB(255, 255, 255));
    q.m_nColorIndex = 5;
    EXPECT_EQ(q.NextColor(TRUE), RGB(0, 0, 0));
    host.SetTool(300);
    item->Put(L"MarkerPenWidth", L"30, 40");
    q.LoadPresets();
    EXPECT_EQ(q.NextWidth(TRUE), 30);
    EXPECT_EQ(q.GetPresetWidth(-1), 0);
    EXPECT_EQ(q.GetColorRef(-1), 0u);
    EXPECT_EQ(CLineInfoPicker::MakeGray(0x80FF0003), 0x80565656u);
}

}  // namespace
