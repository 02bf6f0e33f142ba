// The tool-bar panel: look, layout, hit test, animations, positioning and composition.

#include <gtest/gtest.h>
#include <LxBoard/LxProfile.h>
#include <lxskin/LineInfoPicker.h>
#include <lxskin/ToolBarPanel.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "SkinFakes.h"

using lxskin::testing::FakeHostSite;
using lxskin::testing::FakeMenuItem;
using lxskin::testing::FakeToolBarPort;

namespace {

constexpr RECT kMonitor{0, 0, 1920, 1040};  // the primary's work area

bool Same(const RECT& a, const RECT& b) { return lxskin::RectEquals(a, b); }
std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

struct PanelFixture : ::testing::Test {
    PanelFixture() : root(L"SystemTool") {}
    CToolBarPanel& Make() {
        picker = std::make_unique<CLineInfoPicker>(&root, &host, &port);
        panel = std::make_unique<CToolBarPanel>(&root, &host, picker.get(), &port);
        panel->SetMonitorRect(&kMonitor);
        return *panel;
    }
    // Ticks of the 10 ms timer until the animation kind changes or count ticks have passed.
    void Tick(int count) {
        for (int i = 0; i < count; ++i) {
            port.m_now += 10;
            panel->OnTick(port.m_now);
        }
    }
    // Advances the clock past the interval once: exactly one step.
    void Step() {
        port.m_now += panel->GetInterval() + 1;
        panel->OnTick(port.m_now);
    }
    BYTE CompositeAlpha(int x, int y) { return panel->GetCompositeLayer().GetRow(y)[x * 4 + 3]; }

    FakeMenuItem root;
    FakeHostSite host;
    FakeToolBarPort port;
    std::unique_ptr<CLineInfoPicker> picker;
    std::unique_ptr<CToolBarPanel> panel;
};

TEST_F(PanelFixture, EmptyRootAndFiveButtons) {
    auto& p = Make();
    p.Layout();
    EXPECT_TRUE(Same(p.GetBodyRect(), RECT{0, 0, 106, 93})) << Str(p.GetBodyRect());
    EXPECT_TRUE(Same(p.GetGripRect(), RECT{105, 53, 139, 218})) << Str(p.GetGripRect());
    EXPECT_EQ(p.GetWindowSize().cx, 139 + 65);
    EXPECT_EQ(p.GetWindowSize().cy, 218 + 65);
    EXPECT_EQ(p.GetPosition().x, 100);
    EXPECT_EQ(p.GetPosition().y, 200);

    for (int i = 0; i < 5; ++i) root.Add(L"Sys.Button" + std::to_wstring(i) + L":");
    root.Add(L"Sys.Indicator:Other");  // a second indicator takes no room
    auto& q = Make();
    q.Layout();
    // Three rows; the last holds one button and still takes 49 pixels.
    EXPECT_EQ(q.GetBodyRect().bottom, 53 + 3 * 49 + 40);
}

TEST_F(PanelFixture, PickerClosesALeftColumnRowOnly) {
    root.Add(L"Sys.A:");
    root.Add(L"Sys.Indicator:LineInfoPicker");
    root.Add(L"Sys.B:");
    auto& p = Make();
    EXPECT_EQ(p.GetPickerItem(), root.Child(1));
    p.Layout();
    // A | picker (row closed: 102) | B alone in its row.
    EXPECT_EQ(p.GetBodyRect().bottom, 102 + 133 + 49 + 40);
    lxskin::ButtonWalk walk;
    p.WalkButtons(&walk, false);
    EXPECT_TRUE(Same(walk.pickerBlock, RECT{6, 102, 100, 231})) << Str(walk.pickerBlock);
    EXPECT_TRUE(Same(p.GetPickerRect(), walk.pickerBlock));

    FakeMenuItem root2(L"SystemTool");
    root2.Add(L"Sys.A:");
    root2.Add(L"Sys.B:");
    root2.Add(L"Sys.Indicator:LineInfoPicker");
    CToolBarPanel p2(&root2, &host, nullptr, &port);
    p2.Layout();
    EXPECT_EQ(p2.GetBodyRect().bottom, 102 + 133 + 40);  // after a right-column button: no extra row
}

TEST_F(PanelFixture, UndoRedoAndPickerItemsOfTheRoot) {
    root.Add(L"Sys.Indicator:LineInfoPicker");
    auto* undo = root.Add(L"Sys.UndoRedo:");
    root.Add(L"Sys.Indicator:LineInfoPicker");  // both found: the walk stopped
    auto& p = Make();
    EXPECT_EQ(p.GetPickerItem(), root.Child(0));
    EXPECT_EQ(p.GetUndoRedoItem(), undo);
    EXPECT_TRUE(CToolBarPanel::IsLineInfoPickerId(L"Sys.Indicator:LINEINFOPICKER"));
    EXPECT_FALSE(CToolBarPanel::IsLineInfoPickerId(L"Sys.Indicator:LineInfoPickers"));
    EXPECT_FALSE(CToolBarPanel::IsLineInfoPickerId(L"Sys.Indicator"));
}

TEST_F(PanelFixture, CollapsedIsTheGripAlone) {
    auto& p = Make();
    p.Collapse(FALSE);
    EXPECT_TRUE(p.IsCollapsed());
    EXPECT_EQ(p.GetWindowSize().cx, 99);
    EXPECT_EQ(p.GetWindowSize().cy, 200);
    EXPECT_EQ(p.GetPosition().x, -1);  // one pixel past the left edge
    EXPECT_EQ(p.GetAnimationKind(), PANEL_ANIM_IDLE_WAIT);
    // Never the logo or the close glyph.
    for (int y = -5; y < 140; y += 3)
        for (int x = -10; x < 50; x += 3) {
            const int part = p.HitTest(POINT{p.GetPosition().x + x, p.GetPosition().y + y});
            EXPECT_NE(part, PANEL_PART_LOGO);
            EXPECT_NE(part, PANEL_PART_CLOSE);
        }
}

TEST_F(PanelFixture, GlyphHitRectangles) {
    auto& p = Make();
    p.UpdateBounds();
    const POINT o = p.GetPosition();
    EXPECT_EQ(p.HitTest(POINT{o.x + 50, o.y + 10}), PANEL_PART_LOGO);
    EXPECT_EQ(p.HitTest(POINT{o.x + 115, o.y + 60}), PANEL_PART_GRIP);
    EXPECT_EQ(p.HitTest(POINT{o.x + 96, o.y + 100}), PANEL_PART_COLLAPSE);
    RECT r;
    EXPECT_TRUE(Same(*p.GetPartRect(&r, PANEL_PART_COLLAPSE), RECT{96, 100, 148, 128})) << Str(r);
    EXPECT_EQ(p.HitTest(POINT{o.x + 147, o.y + 141 + 20}), PANEL_PART_LAST_PEN);
    EXPECT_TRUE(Same(*p.GetPartRect(&r, PANEL_PART_LAST_PEN), RECT{96, 141, 148, 169})) << Str(r);
    EXPECT_EQ(p.HitTest(POINT{o.x + 100, o.y + 190}), PANEL_PART_CLOSE);
    EXPECT_TRUE(Same(*p.GetPartRect(&r, PANEL_PART_CLOSE), RECT{96, 182, 148, 210})) << Str(r);
    EXPECT_TRUE(Same(*p.GetPartRect(&r, PANEL_PART_GRIP), RECT{110, 58, 134, 89})) << Str(r);
    EXPECT_EQ(p.HitTest(POINT{o.x + 148, o.y + 110}), PANEL_PART_NONE);
    EXPECT_TRUE(Same(*p.GetPartRect(&r, 9), RECT{0, 0, 0, 0}));
}

// The grip on the left with a list pop-up open: the layout shifts everything right by s and the
// position left by s. The glyphs stay under the pointer where they are drawn.
TEST_F(PanelFixture, GripLeftPopupShiftsAndGivesBack) {
    port.m_gripRight = FALSE;
    auto* group = root.Add(L"Sys.Group:");
    group->Add(L"Sys.G1:");
    group->Add(L"Sys.G2:");
    auto& p = Make();
    p.UpdateBounds();
    EXPECT_TRUE(Same(p.GetGripRect(), RECT{0, 53, 35, 218})) << Str(p.GetGripRect());
    EXPECT_EQ(p.GetBodyRect().left, 33);
    const POINT start = p.GetPosition();
    const RECT collapseBefore = [&] {
        p.HitTest(POINT{0, 0});
        RECT r;
        return *p.GetPartRect(&r, PANEL_PART_COLLAPSE);
    }();

    int sel = 0;
    root.SelectItem(&sel);
    p.UpdateBounds();
    // The list pop-up (icon width + 150 wide) opens left of the button at x 39 - 4.
    const int s = 182 - 35;
    EXPECT_EQ(p.GetLeftShift(), s);
    EXPECT_EQ(p.GetPosition().x, start.x - s);
    EXPECT_EQ(p.GetBodyRect().left, 33 + s);
    EXPECT_TRUE(Same(p.GetPopupArea(), RECT{-s, 53, 35, 53 + 2 * 49 + 4})) << Str(p.GetPopupArea());
    // On the screen nothing moved: the collapse glyph is where it was, and is hit there.
    const POINT glyph{start.x + (collapseBefore.left + collapseBefore.right) / 2,
                      start.y + (collapseBefore.top + collapseBefore.bottom) / 2};
    EXPECT_EQ(p.HitTest(glyph), PANEL_PART_COLLAPSE);
    EXPECT_EQ(p.HitTest(POINT{start.x + 33 + 50, start.y + 10}), PANEL_PART_LOGO);

    sel = -1;
    root.SelectItem(&sel);
    p.UpdateBounds();
    EXPECT_EQ(p.GetLeftShift(), 0);
    EXPECT_EQ(p.GetPosition().x, start.x);
}

TEST_F(PanelFixture, PopupPushedUpMovesThePanel) {
    auto* group = root.Add(L"Sys.Group:");
    for (int i = 0; i < 5; ++i) group->Add(L"Sys.G:");
    int sel = 0;
    root.SelectItem(&sel);
    auto& p = Make();
    p.SetPosition(POINT{100, 900});
    p.Layout();
    // The pop-up (249 high at screen y 953) is pushed up to end at 1040, which starts it 109
    // pixels above the panel: the panel moves up and the pop-up's top becomes 0.
    EXPECT_EQ(p.GetPosition().y, 791);
    EXPECT_EQ(p.GetPopupArea().top, 0);
    EXPECT_EQ(p.GetPopupArea().bottom, 140);
    EXPECT_EQ(p.GetPopupArea().left, 55);
    EXPECT_EQ(p.GetPopupArea().right, 55 + 32 + 150);
    // A narrow list when its own selected child is a group, with the next level beside it.
    auto* inner = group->Child(2);
    inner->Add(L"Sys.H:");
    inner->Add(L"Sys.H:");
    int two = 2, one = 1;
    group->SelectItem(&two);
    inner->SelectItem(&one);
    p.SetPosition(POINT{100, 200});
    p.Layout();
    EXPECT_EQ(p.GetPopupArea().left, 55);
    EXPECT_EQ(p.GetPopupArea().right, 55 + 52 + 182);
}

TEST_F(PanelFixture, LookFromTheSettings) {
    const std::string path = ::testing::TempDir() + "skinmodel_look.ini";
    {
        std::ofstream f(path, std::ios::binary);
        f << "[LogoImage]\nTitle = title.png\n[ToolBarConfig]\nBodyColor = 0x12345678\nOutlineColor = 0\n"
             "ButtonColor = FF00FF00\nGripBodyColor = zz\nButtonOutlineColor = 0x00FFFFFF\n";
    }
    auto& p = Make();
    p.LoadConfigFile(L"C:\\Apps", std::wstring(path.begin(), path.end()));
    EXPECT_EQ(p.GetColor(CToolBarPanel::BodyColor), 0x12345678u);
    EXPECT_EQ(p.GetColor(CToolBarPanel::OutlineColor), 0xFFC8C8C8u);
    EXPECT_EQ(p.GetColor(CToolBarPanel::ButtonColor), 0xFF00FF00u);
    EXPECT_EQ(p.GetColor(CToolBarPanel::GripBodyColor), 0xFF3C3C3Cu);
    EXPECT_EQ(p.GetColor(CToolBarPanel::ButtonOutlineColor), 0x00FFFFFFu);
    EXPECT_TRUE(p.HasButtonOutlines());  // non-zero colour bits, alpha 0
    EXPECT_EQ(picker->GetButtonColor(), 0xFF00FF00u);
    EXPECT_EQ(picker->GetOutlineColor(), 0x00FFFFFFu);
    EXPECT_EQ(p.GetTitleLogoPath(), L"C:\\Apps\\title.png");
    EXPECT_TRUE(p.GetBottomLogoPath().empty());
    std::remove(path.c_str());
    // A missing file keeps the defaults.
    CToolBarPanel q(&root, &host, nullptr, &port);
    q.LoadConfigFile(L"C:\\Apps", L"/nonexistent/ScriboraClassic.ini");
    EXPECT_EQ(q.GetColor(CToolBarPanel::BodyColor), 0xFF000000u);
    EXPECT_FALSE(q.HasButtonOutlines());
}

TEST_F(PanelFixture, SelectToolByTypeAndDrawingMarksTheCurrentTool) {
    root.Add(L"Sys.DrawNormalPen:");
    root.Add(L"Sys.DrawMarkerPen:a");
    root.Add(L"Sys.DrawMarkerPen:b");
    auto& p = Make();
    p.SelectToolByType(300);
    EXPECT_EQ(p.GetCurrentToolIndex(), 1);
    p.SelectToolByType(123);
    EXPECT_EQ(p.GetCurrentToolIndex(), 1);
    p.SelectToolByType(400);  // none: unchanged
    EXPECT_EQ(p.GetCurrentToolIndex(), 1);
    host.SetTool(200);
    p.Update(TRUE, TRUE);
    EXPECT_EQ(p.GetCurrentToolIndex(), 0);
    host.m_drawingActive = FALSE;
    p.Update(FALSE, TRUE);
    EXPECT_EQ(p.GetCurrentToolIndex(), -1);
}

TEST_F(PanelFixture, SlidesOutAndFadesThroughTheChain) {
    auto& p = Make();
    p.SetWindowReady();
    p.MoveTo(0, 200, TRUE);
    p.ToggleCollapse();
    ASSERT_EQ(p.GetAnimationKind(), PANEL_ANIM_SLIDE_OUT);
    // No step until strictly more than the interval has passed.
    port.m_now += 10;
    p.OnTick(port.m_now);
    EXPECT_EQ(p.GetProgress(), 0);
    std::vector<LONG> xs;
    for (int i = 0; i < 10; ++i) {
        Step();
        xs.push_back(p.GetPosition().x);
    }
    EXPECT_EQ(xs, (std::vector<LONG>{-10, -21, -31, -42, -53, -63, -74, -84, -95, -106}));
    EXPECT_FALSE(p.IsCollapsed());
    Step();  // the end: collapsed at the edge, and the idle wait's first step
    EXPECT_TRUE(p.IsCollapsed());
    EXPECT_EQ(p.GetPosition().x, -1);
    EXPECT_EQ(p.GetPosition().y, 253);
    EXPECT_EQ(p.GetAnimationKind(), PANEL_ANIM_IDLE_WAIT);
    EXPECT_EQ(p.GetProgress(), 10);
    for (int i = 0; i < 9; ++i) Step();
    EXPECT_EQ(p.GetAnimationKind(), PANEL_ANIM_IDLE_WAIT);
    Step();
    EXPECT_TRUE(p.IsFaded());
    EXPECT_EQ(p.GetAnimationKind(), PANEL_ANIM_FADE);
    EXPECT_EQ(p.GetProgress(), 5);
    EXPECT_EQ(p.GripAlpha(), 255 - 5 * 125 / 100);
    for (int i = 0; i < 19; ++i) Step();
    EXPECT_EQ(p.GripAlpha(), 130);
    const int renders = port.m_renders;
    Step();
    EXPECT_EQ(p.GetAnimationKind(), PANEL_ANIM_NONE);
    EXPECT_EQ(port.m_renders, renders + 1);  // rendered again
    EXPECT_EQ(p.GripAlpha(), 130);
    EXPECT_EQ(CompositeAlpha(30 + 10, 30 + 10), 130);
    // A hit test makes the grip opaque again.
    p.HitTest(POINT{0, 0});
    EXPECT_EQ(p.GripAlpha(), 255);
}

TEST_F(PanelFixture, ExpandAndCollapseWithTheGripOnTheLeft) {
    port.m_gripRight = FALSE;
    auto& p = Make();
    p.SetWindowReady();
    p.MoveTo(1781, 200, TRUE);
    p.ToggleCollapse();
    std::vector<LONG> xs;
    for (int i = 0; i < 10; ++i) {
        Step();
        xs.push_back(p.GetPosition().x);
    }
    EXPECT_EQ(xs.front(), 1920 - 139 + 10);
    EXPECT_EQ(xs.back(), 1920 - 33);
    Step();
    EXPECT_EQ(p.GetPosition().x, 1920 - 32);
    // Expanding: the body just outside the monitor, the grip where the collapsed grip was.
    p.ToggleCollapse();
    EXPECT_FALSE(p.IsCollapsed());
    EXPECT_EQ(p.GetPosition().x, 1920 - 33);
    EXPECT_EQ(p.GetPosition().y, 200);
    xs.clear();
    for (int i = 0; i < 10; ++i) {
        Step();
        xs.push_back(p.GetPosition().x);
    }
    EXPECT_EQ(xs.back(), 1920 - 139);
    Step();
    EXPECT_EQ(p.GetAnimationKind(), PANEL_ANIM_NONE);
    // Clamped: the content (144 wide) may reach 4 pixels past the right edge.
    EXPECT_EQ(p.GetPosition().x, 1920 + 4 - 144);
}

TEST_F(PanelFixture, PressRingSides) {
    auto& p = Make();
    p.SetWindowReady();
    p.MoveTo(300, 200, TRUE);
    p.StartPressFeedback(20, 30);
    std::vector<LONG> sides;
    for (int i = 0; i < 10 + 16; ++i) {
        Step();
        RECT sq;
        if (p.PressRingSquare(&sq)) sides.push_back(sq.right - sq.left);
    }
    // Kind 6: nothing up to 40 %, then 40 to 80; kind 7 shrinks from 76 to 48, grows to 82.
    const std::vector<LONG> expected{40, 48, 56, 64, 72, 80, 76, 72, 68, 64, 60,
                                     56, 52, 48, 60, 62, 66, 70, 74, 78, 82, 76};
    ASSERT_GE(sides.size(), expected.size());
    EXPECT_EQ(std::vector<LONG>(sides.begin(), sides.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_TRUE(Same(p.GetRingRect(), RECT{-30, -20, 70, 80}));
    ASSERT_FALSE(port.m_rings.empty());
}

TEST_F(PanelFixture, ComposeAlphasAndTheSplit) {
    auto& p = Make();
    p.SetWindowReady();
    p.MoveTo(0, 200, TRUE);
    p.ToggleCollapse();
    Step();  // kind 2 at 10 %: body 230, grip opaque
    EXPECT_EQ(CompositeAlpha(30 + 50, 30 + 100), 230);
    EXPECT_EQ(CompositeAlpha(30 + 120, 30 + 100), 255);
    p.StartClose();
    Step();  // kind 1 fades both
    EXPECT_EQ(CompositeAlpha(30 + 50, 30 + 100), 230);
    EXPECT_EQ(CompositeAlpha(30 + 120, 30 + 100), 230);

    // Grip on the left: the body right of x 106 keeps the body's alpha; the grip takes its own.
    port.m_gripRight = FALSE;
    auto& q = Make();
    q.SetWindowReady();
    q.MoveTo(1781, 200, TRUE);
    EXPECT_EQ(q.SplitX(), 33);
    q.ToggleCollapse();
    Step();
    EXPECT_EQ(CompositeAlpha(30 + 120, 30 + 100), 230);
    EXPECT_EQ(CompositeAlpha(30 + 50, 30 + 100), 230);
    EXPECT_EQ(CompositeAlpha(30 + 10, 30 + 100), 255);
}

TEST_F(PanelFixture, WindowClippedToTheMonitor) {
    auto& p = Make();
    p.SetWindowReady();
    p.MoveTo(100, 10, TRUE);
    ASSERT_FALSE(port.m_pushes.empty());
    const auto& push = port.m_pushes.back();
    EXPECT_EQ(push.topLeft.x, 70);
    EXPECT_EQ(push.topLeft.y, 0);
    EXPECT_EQ(push.source.y, 20);
    EXPECT_EQ(push.size.cy, p.GetWindowSize().cy - 20);
    EXPECT_EQ(push.size.cx, p.GetWindowSize().cx);
    p.MoveTo(1900, 1000, FALSE);
    EXPECT_EQ(port.m_pushes.back().size.cx, 1920 - 1870);
    EXPECT_EQ(port.m_pushes.back().size.cy, 1040 - 970);
    // Before the window exists nothing is pushed.
    CToolBarPanel q(&root, &host, nullptr, &port);
    const auto pushes = port.m_pushes.size();
    EXPECT_FALSE(q.Update(TRUE, TRUE));
    EXPECT_EQ(port.m_pushes.size(), pushes);
}

TEST_F(PanelFixture, FlipSideAndClamp) {
    auto& p = Make();
    p.SetWindowReady();
    p.MoveTo(0, 200, TRUE);
    EXPECT_FALSE(p.FlipSide());
    EXPECT_FALSE(port.m_gripRight);
    EXPECT_EQ(p.GetPosition().x, 0);  // moved 33 left, clamped back
    EXPECT_EQ(p.GetBodyRect().left, 33);
    // A bar larger than the monitor keeps its right and bottom inside (these win).
    POINT q{-50, 5000};
    p.ClampPosition(&q);
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 1040 + 4 - p.GetContentSize().cy);
    p.Collapse(FALSE);
    EXPECT_TRUE(p.FlipSide());  // collapsed: nothing
    EXPECT_FALSE(port.m_gripRight);
    POINT r{500, 500};
    p.ClampPosition(&r);
    EXPECT_EQ(r.x, 1920 - 32);
}

TEST_F(PanelFixture, CloseHidesInTrayModeOrQuits) {
    auto& p = Make();
    p.SetWindowReady();
    p.MoveTo(300, 200, TRUE);
    p.StartClose();
    for (int i = 0; i < 11; ++i) Step();
    ASSERT_FALSE(host.m_commands.empty());
    EXPECT_EQ(host.m_commands.back().command, BoardContentsInterface::HOST_CMD_QUIT);
    port.m_trayMode = TRUE;
    p.StartClose();
    for (int i = 0; i < 11; ++i) Step();
    EXPECT_EQ(port.m_hides, 1);
    // Later composes run with kind 0: fully opaque.
    p.Update(FALSE, FALSE);
    EXPECT_EQ(CompositeAlpha(30 + 50, 30 + 100), 255);
}

}  // namespace

namespace {

TEST_F(PanelFixture, GripGeometryAndFrames) {
    auto& p = Make();
    p.UpdateBounds();
    auto g = p.GetGripGeometry();  // grip (105, 53, 139, 218)
    EXPECT_TRUE(g.roundRight);
    EXPECT_EQ(g.head, (lxskin::RectXYWH{105, 53, 34, 41}));
    EXPECT_EQ(g.lower, (lxskin::RectXYWH{105, 92, 34, 126}));
    EXPECT_EQ(g.move, (lxskin::RectXYWH{109, 61, 24, 24}));
    EXPECT_EQ(g.collapse, (lxskin::RectXYWH{109, 102, 24, 24}));
    EXPECT_EQ(g.lastPen, (lxskin::RectXYWH{108, 142, 26, 26}));
    EXPECT_EQ(g.close, (lxskin::RectXYWH{109, 184, 24, 24}));
    EXPECT_TRUE(g.hasClose);
    EXPECT_EQ(g.moveFrame, 3);
    EXPECT_EQ(g.collapseFrame, 4);
    EXPECT_EQ(g.closeFrame, 5);
    EXPECT_FALSE(g.collapseMirrored);
    p.SetPressedPart(PANEL_PART_GRIP);
    EXPECT_EQ(p.GetGripGeometry().moveFrame, 0);
    p.SetPressedPart(PANEL_PART_COLLAPSE);
    EXPECT_EQ(p.GetGripGeometry().collapseFrame, 1);
    p.SetPressedPart(PANEL_PART_CLOSE);
    EXPECT_EQ(p.GetGripGeometry().closeFrame, 2);
    p.ClearPressedPart();
    p.Collapse(FALSE);
    g = p.GetGripGeometry();
    EXPECT_TRUE(g.collapseMirrored);  // collapsed with the grip on the right: points right
    EXPECT_FALSE(g.hasClose);
    EXPECT_EQ(g.lower.height, 96);
    port.m_gripRight = FALSE;
    auto& q = Make();
    q.UpdateBounds();
    g = q.GetGripGeometry();  // grip (0, 53, 35, 218)
    EXPECT_FALSE(g.roundRight);
    EXPECT_EQ(g.move.x, 0 + 4 + 3);
    EXPECT_TRUE(g.collapseMirrored);  // expanded with the grip on the left
}

TEST_F(PanelFixture, LastPenButtonAndLogos) {
    auto& p = Make();
    p.UpdateBounds();
    host.m_lastPenLine = BoardContentsInterface::LineInfo(9, 0x64FF8000, 0);
    host.SetTool(300);
    host.m_lastPenTool = host.m_tool;
    auto look = p.GetLastPenLook();
    EXPECT_EQ(look.fill, 0xFFFFB4B4u);  // a drawing layer is open
    ASSERT_TRUE(look.hasSwatch);
    EXPECT_EQ(look.swatch, (lxskin::RectXYWH{110, 144 + 22 - 10, 10, 10}));
    EXPECT_EQ(look.swatchColor, 0xFFFF8000u);
    EXPECT_EQ(look.icon, lxskin::LastPenLook::Icon::Marker);
    EXPECT_EQ(look.iconRect, (lxskin::RectXYWH{110 + 22 - 18, 144, 18, 18}));
    p.SetPressedPart(PANEL_PART_LAST_PEN);
    EXPECT_EQ(p.GetLastPenLook().fill, 0xFF3E95D3u);
    p.ClearPressedPart();
    host.m_drawingActive = FALSE;
    EXPECT_EQ(p.GetLastPenLook().fill, 0xFFFFFFFFu);
    for (WORD type : {100, 400}) {  // eraser and polygon: the background only
        host.SetTool(type);
        host.m_lastPenTool = host.m_tool;
        look = p.GetLastPenLook();
        EXPECT_FALSE(look.hasSwatch);
        EXPECT_EQ(look.icon, lxskin::LastPenLook::Icon::None);
    }
    // The shipped logos: title 87 by 40 centred in the head; bottom 74 by 16 in the foot.
    auto decor = p.GetBodyDecor();
    EXPECT_EQ(decor.titleLogo.x, 9);
    EXPECT_EQ(decor.titleLogo.y, 6);
    EXPECT_EQ(decor.bottomLogo.x, 16);
    EXPECT_EQ(decor.bottomLogo.y, 93 - 40 + 8);
    EXPECT_FLOAT_EQ(decor.versionText.y, 53.0f);
    // A taller bottom image reaches below the body; a wider title overhangs both sides.
    lxskin::PanelImageSizes sizes;
    sizes.bottomLogo = SIZE{74, 30};
    sizes.titleLogo = SIZE{121, 40};
    p.SetImageSizes(sizes);
    decor = p.GetBodyDecor();
    EXPECT_GT(decor.bottomLogo.y + 30, 93);
    EXPECT_EQ(decor.titleLogo.x, -7);
}

}  // namespace
