// The tool bar's pointer rules as event sequences over the panel, the picker and a recording item
// tree.

#include <gtest/gtest.h>
#include <LxBoard/LxInputCapture.h>
#include <lxskin/LineInfoPicker.h>
#include <lxskin/ToolBarPanel.h>
#include <lxskin/ToolBarPointer.h>

#include <memory>
#include <string>
#include <vector>

#include "SkinFakes.h"

using lxskin::testing::FakeHostSite;
using lxskin::testing::FakeMenuItem;
using lxskin::testing::FakeToolBarPort;
using namespace BoardManagerInterface;

namespace {

// The bar starts on this monitor. Its left and top are 0, so screen points here equal points
// relative to the monitor, and its 1920 by 1040 size is the divisor in the monitor-change test.
constexpr RECT kMonitor{0, 0, 1920, 1040};

// The window side's rendering plays the walk, which stores the items' rectangles and the picker's
// cells; this port does the same.
struct WalkingPort : FakeToolBarPort {
    // Runs on each render the panel asks for, so item and cell rectangles are as old as the last
    // panel->Update. A test that opens a group or changes the tool has to call Update again before
    // it relies on the new layout. The block for the picker comes out of the walk, hence the walk
    // goes first.
    void RenderBody(CLxBitmap& body) override {
        FakeToolBarPort::RenderBody(body);
        lxskin::ButtonWalk walk;
        panel->WalkButtons(&walk, false);
        if (picker) picker->PrepareDraw(walk.pickerBlock);
    }
    // Set by hand after construction, because the panel itself takes the port as an argument. It
    // has to be set before the first Update, since RenderBody uses it unchecked; a null picker
    // just skips the cells.
    CToolBarPanel* panel = nullptr;
    CLineInfoPicker* picker = nullptr;
};

// Stands in for the window side and keeps the last value of each call. No real timer runs: a test
// reads the timer flag and calls OnLongPress itself, so long presses need no waiting.
struct RecordingPointerPort : lxskin::IPointerPort {
    void StartLongPressTimer(unsigned ms) override {
        timerMs = ms;
        timer = true;
    }
    void KillLongPressTimer() override { timer = false; }
    void ShowTooltip(const std::wstring& text, int, int) override { tooltip = text; }
    // Hiding clears the text, so an empty tooltip means either hidden or not shown yet.
    void HideTooltip() override { tooltip.clear(); }
    void PlayClickSound() override { ++clicks; }
    // Returns the key in brackets, so a test can tell which text was asked for without depending
    // on a language, and can tell it from an item's own description.
    std::wstring GetSkinText(const wchar_t* key) override { return std::wstring(L"[") + key + L"]"; }
    void SetMonitor(int index, const RECT& rect) override {
        monitor = index;
        monitorRect = rect;
    }
    void StorePosition(POINT p) override { stored = p; }

    bool timer = false;
    unsigned timerMs = 0;
    std::wstring tooltip;
    int clicks = 0;
    int monitor = 0;
    RECT monitorRect{};
    // The value -1, -1 marks "nothing stored"; tests set it again before steps that must not store
    // a position.
    POINT stored{-1, -1};
};

struct PointerFixture : ::testing::Test {
    // The order of the Add calls fixes the indices the tests compare with m_selected: pen 0,
    // button 1, off 2, group 3, undo 4, picker item 5. Adding an item in front shifts them. The
    // port gets its two pointers before Update, whose rendering stores the rectangles that At and
    // Centre read.
    PointerFixture() : root(L"SystemTool") {
        pen = root.Add(L"Sys.DrawNormalPen:");
        button = root.Add(L"Sys.Button:");
        button->m_description = L"A button";
        off = root.Add(L"Sys.Off:");
        off->m_enabled = FALSE;
        group = root.Add(L"Sys.Group:");
        entry = group->Add(L"Sys.Entry:");
        group->Add(L"Sys.Entry2:");
        undo = root.Add(L"Sys.UndoRedo:", SIZE{64, 32}, true);
        root.Add(L"Sys.Indicator:LineInfoPicker");
        picker = std::make_unique<CLineInfoPicker>(&root, &host, &port);
        panel = std::make_unique<CToolBarPanel>(&root, &host, picker.get(), &port);
        port.panel = panel.get();
        port.picker = picker.get();
        panel->SetMonitorRect(&kMonitor);
        panel->MoveTo(300, 200, TRUE);
        panel->Update(TRUE, TRUE);
        pointer = std::make_unique<CToolBarPointer>(&root, panel.get(), picker.get(), &host, &pp);
    }
    // Screen point of an item's or cell's centre (both are in the hit frame).
    POINT Centre(const RECT& r) const {
        const POINT o = panel->GetOrigin();
        return POINT{o.x + (r.left + r.right) / 2, o.y + (r.top + r.bottom) / 2};
    }
    // Reads the rectangle stored by the last rendering. An entry of a closed group has no useful
    // one until the group is open and the panel has been updated.
    POINT At(FakeMenuItem* item) const { return Centre(item->GetRect()); }
    // Asks for the rectangle anew on each call, so the point stays right after a move, a collapse
    // or a grip flip. It adds GetPosition where Centre adds GetOrigin, because the two kinds of
    // rectangle use different frames; mixing them up would put the point beside its target.
    POINT Part(int part) {
        panel->HitTest(POINT{-10000, -10000});  // a hit test far away places every glyph
        RECT r{};
        panel->GetPartRect(&r, part);
        const POINT p = panel->GetPosition();  // part rectangles are in the drawing frame
        return POINT{p.x + (r.left + r.right) / 2, p.y + (r.top + r.bottom) / 2};
    }
    // The last argument is the index of the bar's monitor, 0 in the fixture. No BIM_PASSED flag is
    // added, so these are events the bar handles as its own; tests of passed events call
    // OnMouseEvent directly.
    void Send(int kind, POINT p) { pointer->OnMouseEvent(kind, p.x, p.y, 0); }
    // Commands the bar ran (the walk also asks the host whether undo and redo can run).
    int Quits() const {
        // The comparison gives 0 or 1, so the sum counts quit commands that were carried out and
        // leaves out mere queries.
        int n = 0;
        for (const auto& c : host.m_commands)
            n += c.command == BoardContentsInterface::HOST_CMD_QUIT && !c.query;
        return n;
    }
    void Click(POINT p) {
        Send(BIM_LBUTTONDOWN, p);
        Send(BIM_LBUTTONUP, p);
    }

    // Members are destroyed in reverse order: the pointer goes first, then the panel and picker,
    // and the items, host and ports they point to go last. Keep the three owners below what they
    // refer to.
    FakeMenuItem root;
    FakeMenuItem *pen, *button, *off, *group, *entry, *undo;
    FakeHostSite host;
    WalkingPort port;
    RecordingPointerPort pp;
    std::unique_ptr<CLineInfoPicker> picker;
    std::unique_ptr<CToolBarPanel> panel;
    std::unique_ptr<CToolBarPointer> pointer;
};

TEST_F(PointerFixture, ReleaseOnThePressedItemActsOnceElsewhereNot) {
    ASSERT_GT(button->GetRect().right, 0);
    struct Case {
        const char* name;
        int kind;  // the first event
        bool releaseElsewhere;
        size_t actions;
    };
    const Case cases[] = {
        {"click", BIM_LBUTTONDOWN, false, 1},
        {"double click", BIM_LBUTTONDBLCLK, false, 1},
        {"release on another item", BIM_LBUTTONDOWN, true, 0},
    };
    for (const Case& c : cases) {
        button->m_actions.clear();
        const POINT p = At(button);
        Send(c.kind, p);
        // A double click gets no release here: it has to act and end the press by itself.
        if (c.kind == BIM_LBUTTONDOWN) Send(BIM_LBUTTONUP, c.releaseElsewhere ? At(pen) : p);
        EXPECT_EQ(button->m_actions.size(), c.actions) << c.name;
        EXPECT_FALSE(pointer->IsPressed()) << c.name;
        EXPECT_EQ(root.m_selected, -1) << c.name;  // a plain button keeps no selection
    }
    // The action gets the point relative to the cell.
    EXPECT_EQ(pp.clicks, 2);
}

TEST_F(PointerFixture, DisabledItemSwallowsThePress) {
    Click(At(off));
    EXPECT_TRUE(off->m_actions.empty());
    EXPECT_EQ(root.m_selected, -1);
    EXPECT_EQ(pp.clicks, 0);
    EXPECT_FALSE(pointer->IsPressed());
}

TEST_F(PointerFixture, GroupKeepsItsPopupAndTheEntryActsAndClosesIt) {
    Click(At(group));
    // Index 3 is the group. Unlike a plain button, it stays selected after the release, and that
    // selection goes back to -1 once an entry has acted.
    EXPECT_EQ(root.m_selected, 3);
    EXPECT_TRUE(pointer->IsPopupOpen());
    panel->Update(TRUE, TRUE);  // the walk lays out the pop-up's entries
    ASSERT_GT(entry->GetRect().right, entry->GetRect().left);
    Click(At(entry));
    EXPECT_EQ(entry->m_actions.size(), 1u);
    EXPECT_EQ(root.m_selected, -1);
    EXPECT_FALSE(pointer->IsPopupOpen());
}

TEST_F(PointerFixture, UndoRedoHalvesAndTheDropDownOffset) {
    host.m_canUndo = host.m_canRedo = TRUE;
    const RECT r = undo->GetRect();
    const POINT o = panel->GetOrigin();
    using Half = lxskin::WalkButton::Half;
    struct Case {
        int u, v;
        Half undoHalf, redoHalf;
    };
    // u + v below 49 is the undo half: 30 + 19 is the first redo point on that line.
    const Case cases[] = {{10, 10, Half::HalfRing, Half::Plain},
                          {30, 18, Half::HalfRing, Half::Plain},
                          {30, 19, Half::Plain, Half::HalfRing}};
    for (const Case& c : cases) {
        const POINT p{o.x + r.left + c.u, o.y + r.top + c.v};
        Send(BIM_LBUTTONDOWN, p);
        // The walk is made between press and release, because the pressed half shows only while
        // the button is down.
        lxskin::ButtonWalk walk;
        panel->WalkButtons(&walk, false);
        const lxskin::WalkButton* b = nullptr;
        for (const auto& w : walk.buttons)
            if (w.undoRedo) b = &w;
        // b points into walk.buttons, so it must be read before the second walk below fills the
        // same object again.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->undoHalf, c.undoHalf) << c.u << "," << c.v;
        EXPECT_EQ(b->redoHalf, c.redoHalf) << c.u << "," << c.v;
        Send(BIM_LBUTTONUP, p);
        ASSERT_FALSE(undo->m_actions.empty());
        // A childless cell that is not 32 by 32 gets its point 6 less.
        EXPECT_EQ(undo->m_actions.back().x, c.u - 6);
        // For the point 30, 18 in the cell the action gets 24, 12. Actions pile up over the cases,
        // so back() picks the one of this release.
        EXPECT_EQ(undo->m_actions.back().y, c.v - 6);
        // The release clears the pressed halves.
        panel->WalkButtons(&walk, false);
        for (const auto& w : walk.buttons) {
            if (w.undoRedo) {
                EXPECT_EQ(w.undoHalf, Half::Plain);
            }
        }
    }
}

TEST_F(PointerFixture, LongPressOnAColourCellOpensThePaletteAndTheReleaseDoesNothing) {
    const POINT cell = Centre(picker->GetCellRect(2));
    Send(BIM_LBUTTONDOWN, cell);
    EXPECT_TRUE(pp.timer);
    // The long press takes one second; the test then plays its expiry by hand.
    EXPECT_EQ(pp.timerMs, 1000u);
    pointer->OnLongPress();
    EXPECT_TRUE(picker->IsPaletteOpen());
    // Counted after the long press and before the release, so a colour applied by that release
    // would show as one more line.
    const size_t lines = host.m_setLines.size();
    Send(BIM_LBUTTONUP, cell);
    EXPECT_TRUE(picker->IsPaletteOpen());
    EXPECT_EQ(host.m_setLines.size(), lines);
    // A press outside the palette closes it.
    Send(BIM_LBUTTONDOWN, At(button));
    EXPECT_FALSE(picker->IsPaletteOpen());
    Send(BIM_LBUTTONUP, At(button));
}

TEST_F(PointerFixture, PressOnThePalettesBlankFrameReachesNoCellBeneath) {
    // The palette opens right of colour cell 0, over cell 1; its corner is frame, not honeycomb.
    const POINT first = Centre(picker->GetCellRect(0));
    Send(BIM_LBUTTONDOWN, first);
    pointer->OnLongPress();
    Send(BIM_LBUTTONUP, first);
    ASSERT_TRUE(picker->IsPaletteOpen());
    const RECT palette = picker->GetPaletteRect();
    const RECT beneath = picker->GetCellRect(1);
    const POINT o = panel->GetOrigin();
    // The palette's left edge is the right edge of cell 0, with a gap of a few pixels before cell
    // 1. Eight pixels into cell 1 and six below the palette's top is thus inside both rectangles,
    // which the assertion below confirms before the press is tried.
    const POINT blank{o.x + beneath.left + 8, o.y + palette.top + 6};
    ASSERT_TRUE(blank.x - o.x >= palette.left && blank.y - o.y >= beneath.top &&
                blank.y - o.y < beneath.bottom);
    // A copy, so that this trial hit test cannot change the mark in the picker's own palette.
    CHexColorPalette probe = picker->GetPalette();
    ASSERT_FALSE(probe.HitTest(blank.x - o.x, blank.y - o.y)) << "a honeycomb cell there";
    const std::size_t lines = host.m_setLines.size();
    const DWORD color = host.m_line.color;

    Send(BIM_LBUTTONDOWN, blank);
    // The press must stop at the palette: if cell 1 were pressed here, the release on the same
    // point would apply its colour.
    EXPECT_EQ(picker->GetPressedCell(), -1);
    Send(BIM_LBUTTONUP, blank);
    EXPECT_EQ(host.m_setLines.size(), lines) << "a colour was applied through the palette";
    EXPECT_EQ(host.m_line.color, color);
}

TEST_F(PointerFixture, LeavingThePickerOrCloseCancelsTheLongPress) {
    struct Case {
        const char* name;
        POINT press, within, away;
    };
    // The picker counts as one area: moving from colour cell 0 to cell 4 keeps the timer, while
    // moving to a button stops it. For close, the area is that one part, so the neighbouring
    // collapse part already counts as away.
    const Case cases[] = {
        {"colour cell", Centre(picker->GetCellRect(0)), Centre(picker->GetCellRect(4)), At(button)},
        {"close", Part(PANEL_PART_CLOSE), Part(PANEL_PART_CLOSE), Part(PANEL_PART_COLLAPSE)},
    };
    for (const Case& c : cases) {
        Send(BIM_LBUTTONDOWN, c.press);
        EXPECT_TRUE(pp.timer) << c.name;
        Send(BIM_MOVE, c.within);
        EXPECT_TRUE(pp.timer) << c.name;
        Send(BIM_MOVE, c.away);
        EXPECT_FALSE(pp.timer) << c.name;
        Send(BIM_LBUTTONUP, c.away);
        EXPECT_FALSE(pointer->IsPressed()) << c.name;
    }
    // Checked after both cases: neither the cancelled long presses nor the releases elsewhere may
    // quit or open the palette.
    EXPECT_EQ(Quits(), 0);
    EXPECT_FALSE(picker->IsPaletteOpen());
}

TEST_F(PointerFixture, CloseButtonLongPressQuitsRightClickQuitsGripFlips) {
    Send(BIM_LBUTTONDOWN, Part(PANEL_PART_CLOSE));
    pointer->OnLongPress();
    EXPECT_EQ(Quits(), 1);
    Send(BIM_LBUTTONUP, Part(PANEL_PART_CLOSE));
    // Kind 0 means no animation runs. Without this rule a long press would quit and then also
    // start closing on release.
    EXPECT_EQ(panel->GetAnimationKind(), 0u);  // the release started no close animation

    Send(BIM_RBUTTONDOWN, Part(PANEL_PART_CLOSE));
    Send(BIM_RBUTTONUP, Part(PANEL_PART_CLOSE));
    // The count includes the long press above, so the right click adds exactly one.
    EXPECT_EQ(Quits(), 2);

    const BOOL right = port.m_gripRight;
    Send(BIM_RBUTTONDOWN, Part(PANEL_PART_GRIP));
    Send(BIM_RBUTTONUP, Part(PANEL_PART_GRIP));
    EXPECT_NE(port.m_gripRight, right);
    // A click on close starts the close animation.
    Click(Part(PANEL_PART_CLOSE));
    EXPECT_EQ(panel->GetAnimationKind(), static_cast<unsigned>(PANEL_ANIM_CLOSE));
}

TEST_F(PointerFixture, DragByTheLogoAndACollapsedBarOnlyVertically) {
    const POINT start = panel->GetPosition();
    // A point 50 right and 10 down from the bar's corner lies on the logo, which is a place to
    // drag by.
    const POINT logo{start.x + 50, start.y + 10};
    Send(BIM_LBUTTONDOWN, logo);
    EXPECT_TRUE(pointer->IsDragging());
    Send(BIM_MOVE, POINT{logo.x + 40, logo.y + 30});
    EXPECT_EQ(panel->GetPosition().x, start.x + 40);
    EXPECT_EQ(panel->GetPosition().y, start.y + 30);
    Send(BIM_LBUTTONUP, POINT{logo.x + 40, logo.y + 30});
    EXPECT_FALSE(pointer->IsDragging());

    panel->Collapse(FALSE);
    // Read again after the collapse, since the drag above has moved the bar and collapsing may
    // move it too.
    const POINT c = panel->GetPosition();
    const POINT grip = Part(PANEL_PART_GRIP);
    ASSERT_EQ(panel->HitTest(grip), PANEL_PART_GRIP);
    Send(BIM_LBUTTONDOWN, grip);
    Send(BIM_MOVE, POINT{grip.x + 300, grip.y + 50});
    // The pointer went 300 right and 50 down, but only the 50 may reach the bar.
    EXPECT_EQ(panel->GetPosition().x, c.x);
    EXPECT_EQ(panel->GetPosition().y, c.y + 50);
    Send(BIM_LBUTTONUP, POINT{grip.x + 300, grip.y + 50});
}

TEST_F(PointerFixture, PressOnAnotherMonitorKeepsTheRelativePlace) {
    const POINT p = panel->GetPosition();
    const SIZE s = panel->GetContentSize();
    // x = 2500 lies on monitor 1, which starts at 1920, while the last argument says the bar is on
    // monitor 0. That difference triggers the move.
    pointer->OnMouseEvent(BIM_LBUTTONDOWN | BIM_PASSED, 2500, 300, 0);
    EXPECT_EQ(pp.monitor, 1);
    // The centre of the bar keeps its share of the monitor. With a width of 100 at x = 300 the
    // centre is 350 of 1920; on the 1280 wide monitor that is 233.3, so the left edge becomes
    // 233.3 + 1920 - 50, cut to 2103. The narrowing to float and the cut to int are part of the
    // expected result, as pixels are compared exactly.
    const float fx = static_cast<float>((p.x + s.cx / 2.0 - 0) / 1920);
    const float fy = static_cast<float>((p.y + s.cy / 2.0 - 0) / 1040);
    const POINT expected{static_cast<int>(fx * 1280 + 1920 - s.cx / 2.0),
                         static_cast<int>(fy * 1024 + 0 - s.cy / 2.0)};
    EXPECT_EQ(pp.stored.x, expected.x);
    EXPECT_EQ(pp.stored.y, expected.y);
    EXPECT_EQ(panel->GetMonitorRect().left, 1920);
    // A press on the bar's own monitor and a passed move change nothing.
    pp.stored = POINT{-1, -1};
    pointer->OnMouseEvent(BIM_LBUTTONDOWN | BIM_PASSED, 2500, 300, 1);
    pointer->OnMouseEvent(BIM_MOVE | BIM_PASSED, 100, 300, 1);
    EXPECT_EQ(pp.stored.x, -1);
    // A collapsed bar goes to the monitor's left edge.
    panel->Collapse(FALSE);
    // The bar is now on monitor 1 and x = 100 is on monitor 0, whose left edge is 0. The right
    // button moves the bar as the left one does.
    pointer->OnMouseEvent(BIM_RBUTTONDOWN | BIM_PASSED, 100, 300, 1);
    EXPECT_EQ(pp.stored.x, 0);
}

TEST_F(PointerFixture, PassedPressClosesAnOpenGroup) {
    Click(At(group));
    ASSERT_TRUE(pointer->IsPopupOpen());
    // The point is on the bar's own monitor but outside the bar, so closing the group does not
    // depend on a change of monitor.
    pointer->OnMouseEvent(BIM_LBUTTONDOWN | BIM_PASSED, 100, 100, 0);
    EXPECT_FALSE(pointer->IsPopupOpen());
}

TEST_F(PointerFixture, PassedReleaseEndsThePressWithoutAction) {
    // A press on a button whose release the host passed on: the next press is not swallowed.
    Send(BIM_LBUTTONDOWN, At(button));
    // The release arrives with the passed flag and far from the button; it must still clear the
    // pressed state, or the next click would be taken for part of the old press.
    pointer->OnMouseEvent(BIM_LBUTTONUP | BIM_PASSED, 1500, 900, 0);
    EXPECT_FALSE(pointer->IsPressed());
    EXPECT_TRUE(button->m_actions.empty());
    Click(At(button));
    EXPECT_EQ(button->m_actions.size(), 1u);
    // A drag whose release was passed: the bar no longer follows the pointer.
    const POINT start = panel->GetPosition();
    const POINT logo{start.x + 50, start.y + 10};
    Send(BIM_LBUTTONDOWN, logo);
    pointer->OnMouseEvent(BIM_LBUTTONUP | BIM_PASSED, 1500, 900, 0);
    // Had the drag survived the passed release, this move would shift the bar by 100 in both
    // directions.
    Send(BIM_MOVE, POINT{logo.x + 100, logo.y + 100});
    EXPECT_EQ(panel->GetPosition().x, start.x);
    EXPECT_EQ(panel->GetPosition().y, start.y);
}

TEST_F(PointerFixture, TooltipsOnHover) {
    Send(BIM_MOVE, At(button));
    EXPECT_EQ(pp.tooltip, L"A button");
    Send(BIM_MOVE, Part(PANEL_PART_COLLAPSE));
    EXPECT_EQ(pp.tooltip, L"[MSG_TOOLTIP_LEFT_HIDE]");
    Send(BIM_MOVE, Part(PANEL_PART_CLOSE));
    EXPECT_EQ(pp.tooltip, L"[MSG_TOOLTIP_CLOSE]");
    // None while pressed.
    Send(BIM_LBUTTONDOWN, At(pen));
    EXPECT_TRUE(pp.tooltip.empty());
    Send(BIM_MOVE, At(button));
    EXPECT_TRUE(pp.tooltip.empty());
    // Pressed on the pen and released on the button, so neither acts and the tool stays as it was
    // for the checks below.
    Send(BIM_LBUTTONUP, At(button));
    // None over the current tool (the pen while drawing) or an open group.
    panel->Update(TRUE, TRUE);
    ASSERT_EQ(panel->GetCurrentToolIndex(), 0);
    Send(BIM_MOVE, At(pen));
    EXPECT_TRUE(pp.tooltip.empty());
    // The description makes the check count: the tooltip stays empty because the group is open,
    // not because it has no text.
    group->m_description = L"Group";
    Click(At(group));
    Send(BIM_MOVE, At(group));
    EXPECT_TRUE(pp.tooltip.empty());
}

TEST_F(PointerFixture, CollapsedBarShowsOnlyItsGripsTooltips) {
    // The buttons keep the rectangles of the last expanded drawing; the collapsed grip lies over
    // them and must not answer with their descriptions.
    host.m_drawingActive = FALSE;
    // With drawing off the pen is not the current tool, so its tooltip is not held back for that
    // reason. Both items have a text that would show if the hover wrongly reached them.
    pen->m_description = L"Normal pen";
    button->m_description = L"A button";
    // This update, made while the bar is expanded, stores the button rectangles that the collapse
    // then leaves behind.
    panel->Update(TRUE, TRUE);
    panel->Collapse(FALSE);
    ASSERT_TRUE(panel->IsCollapsed());
    const std::pair<int, const wchar_t*> parts[] = {
        {PANEL_PART_GRIP, L"[MSG_TOOLTIP_TOOLBAR_MOVE]"},
        {PANEL_PART_COLLAPSE, L"[MSG_TOOLTIP_LEFT_HIDE]"},
        {PANEL_PART_LAST_PEN, L"[MSG_TOOLTIP_LAST_PEN_INFO]"},
    };
    for (const auto& [part, text] : parts) {
        Send(BIM_MOVE, Part(part));
        EXPECT_EQ(pp.tooltip, text) << part;
    }
}

TEST_F(PointerFixture, LastPenSwitchesToSelectOrBackToTheLastPen) {
    Click(Part(PANEL_PART_LAST_PEN));
    ASSERT_EQ(host.m_setTools.size(), 1u);
    // The fake host keeps each tool as raw bytes, so they are read here through the ToolInfo
    // layout.
    const auto* t = reinterpret_cast<const BoardContentsInterface::ToolInfo*>(host.m_setTools[0].data());
    EXPECT_EQ(t->type, BoardContentsInterface::TOOL_TYPE_SELECT);
    EXPECT_EQ(t->endDelay, 100);
    host.m_drawingActive = FALSE;
    host.m_lastPenLine = BoardContentsInterface::LineInfo(17, 0xFFFF0000, 0);
    Click(Part(PANEL_PART_LAST_PEN));
    ASSERT_EQ(host.m_setTools.size(), 2u);
    // The remembered tool goes back to the host byte for byte, and its line follows separately
    // with width 17 and opaque red.
    EXPECT_EQ(host.m_setTools[1], host.m_lastPenTool);
    ASSERT_FALSE(host.m_setLines.empty());
    EXPECT_EQ(host.m_setLines.back().width, 17);
    EXPECT_EQ(host.m_setLines.back().color, 0xFFFF0000u);
}

}  // namespace

// Builds its own objects because the fixture adds the picker item last, which would put the
// picker's block elsewhere. The locals keep the fixture's order: the port learns of the panel and
// picker before the first Update.
TEST(PointerCollapsed, GripButtonsOfACollapsedBarReachTheirPartsNotTheHiddenPicker) {
    // The picker first, as in the installed tool bar: its block lies where the collapsed grip's
    // buttons are.
    FakeMenuItem root(L"SystemTool");
    root.Add(L"Sys.Indicator:LineInfoPicker");
    root.Add(L"Sys.DrawNormalPen:");
    root.Add(L"Sys.Button:");
    FakeHostSite host;
    host.m_drawingActive = TRUE;
    host.SetTool(200, 2);
    WalkingPort port;
    RecordingPointerPort pp;
    CLineInfoPicker picker(&root, &host, &port);
    CToolBarPanel panel(&root, &host, &picker, &port);
    port.panel = &panel;
    port.picker = &picker;
    panel.SetMonitorRect(&kMonitor);
    panel.MoveTo(0, 100, TRUE);
    panel.Update(TRUE, TRUE);
    // Makes sure the picker has real cells before the collapse; with empty ones the checks below
    // would pass without testing anything.
    ASSERT_FALSE(lxskin::RectIsEmpty(picker.GetCellRect(0)));
    CToolBarPointer pointer(&root, &panel, &picker, &host, &pp);
    panel.Collapse(FALSE);
    ASSERT_TRUE(panel.IsCollapsed());
    const DWORD color = host.m_line.color;

    // Does the same as the fixture's Part: a far hit test first, then the rectangle in the drawing
    // frame moved by the panel's position.
    auto part = [&](int which) {
        panel.HitTest(POINT{-10000, -10000});
        RECT r{};
        panel.GetPartRect(&r, which);
        const POINT p = panel.GetPosition();
        return POINT{p.x + (r.left + r.right) / 2, p.y + (r.top + r.bottom) / 2};
    };
    for (int which : {PANEL_PART_GRIP, PANEL_PART_COLLAPSE, PANEL_PART_LAST_PEN})
        EXPECT_EQ(panel.HitTest(part(which)), which) << which;
    // A long press there opens no palette from the hidden picker.
    const POINT expand = part(PANEL_PART_COLLAPSE);
    pointer.OnMouseEvent(BIM_LBUTTONDOWN, expand.x, expand.y, 0);
    // A started timer would mean that the press had reached a hidden colour cell or the close part
    // instead of the expand button.
    EXPECT_FALSE(pp.timer);
    pointer.OnMouseEvent(BIM_LBUTTONUP, expand.x, expand.y, 0);
    // The click still does its proper work: the same part that collapses an expanded bar opens a
    // collapsed one, and the line colour stays untouched.
    EXPECT_FALSE(panel.IsCollapsed());
    EXPECT_EQ(host.m_line.color, color);
    EXPECT_FALSE(picker.IsPaletteOpen());
}
