// The walk of buttons and pop-ups that drawing plays: places, backgrounds, glyph frames, arrows,
// stored rectangles, pop-up rectangles, entries, the nested seam and the half paths.

#include <gtest/gtest.h>
#include <lxskin/LineInfoPicker.h>
#include <lxskin/ToolBarPanel.h>

#include "SkinFakes.h"

using lxskin::ButtonWalk;
using lxskin::WalkButton;
using lxskin::testing::FakeHostSite;
using lxskin::testing::FakeMenuItem;
using lxskin::testing::FakeToolBarPort;

namespace {

bool Same(const RECT& a, const RECT& b) { return lxskin::RectEquals(a, b); }

struct WalkFixture : ::testing::Test {
    WalkFixture() : root(L"SystemTool") {
        undo = root.Add(L"Sys.UndoRedo:");
        pen = root.Add(L"Sys.DrawNormalPen:");
        shapes = root.Add(L"Sys.Shapes:");
        shapes->Add(L"Sys.Shape1:");
        colors = root.Add(L"Sys.Colors:");
        panelChild = colors->Add(L"Sys.Colors.Sub", SIZE{120, 80}, true);
        pages = root.Add(L"Sys.Pages:");
        pages->Add(L"Sys.Page1:");
        inner = pages->Add(L"Sys.PageGroup:");
        inner->Add(L"Sys.Inner1:");
        inner->Add(L"Sys.Inner2:");
        host.m_canUndo = TRUE;
        host.SetTool(200);
    }
    CToolBarPanel& Make() {
        panel = std::make_unique<CToolBarPanel>(&root, &host, nullptr, &port);
        panel->SetMonitorRect(&monitor);
        panel->Update(TRUE, TRUE);  // lays out and marks the current tool
        return *panel;
    }
    void Select(FakeMenuItem* item, int index) { item->SelectItem(&index); }

    RECT monitor{0, 0, 1920, 1040};
    FakeMenuItem root;
    FakeMenuItem *undo, *pen, *shapes, *colors, *panelChild, *pages, *inner;
    FakeHostSite host;
    FakeToolBarPort port;
    std::unique_ptr<CToolBarPanel> panel;
    ButtonWalk walk;
};

TEST_F(WalkFixture, ButtonsPlacesBackgroundsAndStoredRectangles) {
    auto& p = Make();
    p.WalkButtons(&walk, false);
    ASSERT_EQ(walk.buttons.size(), 5u);
    const POINT places[5] = {{6, 53}, {55, 53}, {6, 102}, {55, 102}, {6, 151}};
    for (int i = 0; i < 5; ++i) {
        const WalkButton& b = walk.buttons[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.place.x, places[i].x) << i;
        EXPECT_EQ(b.place.y, places[i].y) << i;
        if (i == 3) continue;  // the drop-down's cell is its own size
        EXPECT_TRUE(Same(b.stored, RECT{places[i].x, places[i].y, places[i].x + 44, places[i].y + 44})) << i;
        EXPECT_TRUE(Same(b.item->GetRect(), b.stored)) << i;
    }
    // Undo possible, redo not: frames 0 and 3; both outer halves, plain.
    const WalkButton& u = walk.buttons[0];
    EXPECT_TRUE(u.undoRedo);
    EXPECT_EQ(u.undoFrame, 0);
    EXPECT_EQ(u.redoFrame, 3);
    EXPECT_EQ(u.background, WalkButton::Background::Halves);
    // The current tool (while drawing) gets a ring.
    EXPECT_EQ(walk.buttons[1].background, WalkButton::Background::Ring);
    EXPECT_EQ(walk.buttons[1].underline.x, 55 + 6);
    EXPECT_EQ(walk.buttons[1].underline.y, 53 + 35);
    // Groups that are not selected carry the arrow; pen tools never do.
    EXPECT_FALSE(walk.buttons[1].arrow);
    EXPECT_TRUE(walk.buttons[2].arrow);
    EXPECT_EQ(walk.buttons[2].arrowAt.x, 6 + 35);
    EXPECT_EQ(walk.buttons[2].arrowAt.y, 102 + 35);
    EXPECT_EQ(walk.rootPopup, -1);
    EXPECT_EQ(walk.buttons[2].background, WalkButton::Background::Plain);
    EXPECT_FALSE(walk.buttons[2].outlined);
}

TEST_F(WalkFixture, SelectedUndoRedoShowsTheHalfThatIsPressedAndPossible) {
    Select(&root, 0);
    auto& p = Make();
    p.SetUndoRedoPressed(FALSE, TRUE);
    p.WalkButtons(&walk, false);
    EXPECT_EQ(walk.buttons[0].undoHalf, WalkButton::Half::Plain);
    EXPECT_EQ(walk.buttons[0].redoHalf, WalkButton::Half::Plain);  // redo not possible
    host.m_canRedo = TRUE;
    p.WalkButtons(&walk, false);
    EXPECT_EQ(walk.buttons[0].undoHalf, WalkButton::Half::Plain);
    EXPECT_EQ(walk.buttons[0].redoHalf, WalkButton::Half::HalfRing);
    EXPECT_EQ(walk.buttons[0].redoFrame, 2);
}

TEST_F(WalkFixture, DropDownPanelPopup) {
    Select(&root, 3);
    auto& p = Make();
    p.WalkButtons(&walk, false);
    EXPECT_FALSE(walk.buttons[3].arrow);  // selected: its pop-up is open
    EXPECT_EQ(walk.buttons[3].background, WalkButton::Background::Ring);
    ASSERT_GE(walk.rootPopup, 0);
    const auto& pop = walk.popups[static_cast<std::size_t>(walk.rootPopup)];
    EXPECT_TRUE(pop.dropDown);
    EXPECT_TRUE(Same(pop.rect, RECT{104, 98, 236, 190}));
    EXPECT_EQ(pop.well, (lxskin::RectXYWH{108, 102, 123, 83}));
    EXPECT_EQ(pop.childAt.x, 110);
    EXPECT_TRUE(Same(panelChild->GetRect(), RECT{104, 98, 224, 178}));
    // Drawn 4 pixels above the layout's pop-up.
    EXPECT_EQ(p.GetPopupArea().top, 102);
}

TEST_F(WalkFixture, NestedListsWithSeamAndTexts) {
    Select(&root, 4);
    Select(pages, 1);
    Select(inner, 0);
    auto& p = Make();
    p.WalkButtons(&walk, false);
    ASSERT_EQ(walk.popups.size(), 2u);
    const auto& outer = walk.popups[static_cast<std::size_t>(walk.rootPopup)];
    EXPECT_EQ(outer.textWidth, 0);  // its selected child is a group: a narrow list
    EXPECT_TRUE(Same(outer.rect, RECT{55, 147, 107, 249}));
    ASSERT_EQ(outer.entries.size(), 2u);
    EXPECT_TRUE(Same(outer.entries[1].cell, RECT{59, 200, 103, 245}));
    EXPECT_TRUE(outer.entries[1].ring);
    EXPECT_FALSE(outer.entries[0].ring);
    EXPECT_FALSE(outer.entries[0].hasText);
    EXPECT_EQ(outer.entries[1].nestedPopup, 1);
    EXPECT_FALSE(outer.seam);
    const auto& nested = walk.popups[1];
    EXPECT_EQ(nested.textWidth, 130);
    EXPECT_TRUE(Same(nested.rect, RECT{107, 196, 289, 298}));
    ASSERT_TRUE(nested.seam);
    EXPECT_EQ(nested.seamRect, (lxskin::RectXYWH{106, 154, 3, 88}));
    const auto& e = nested.entries[0];
    EXPECT_TRUE(e.ring);  // selected
    EXPECT_EQ(e.icon.x, 111 + 7);
    ASSERT_TRUE(e.hasText);
    EXPECT_FLOAT_EQ(e.text.x, 111 + 32 + 12);
    EXPECT_FLOAT_EQ(e.text.width, 285 - (111 + 32 + 12));
    EXPECT_FLOAT_EQ(e.text.y, 205);
    EXPECT_FLOAT_EQ(e.text.height, 35);
    EXPECT_TRUE(Same(inner->Child(1)->GetRect(), RECT{111, 249, 285, 294}));

    // Right to left: icons at the right, texts from the left.
    p.WalkButtons(&walk, true);
    const auto& r = walk.popups[1].entries[0];
    EXPECT_EQ(r.icon.x, 285 - 39);
    EXPECT_FLOAT_EQ(r.text.x, 111 + 7);
    EXPECT_FLOAT_EQ(r.text.width, (285 - 46) - (111 + 7));
}

TEST_F(WalkFixture, GripOnTheLeftMirrorsAndStoresLessTheShift) {
    port.m_gripRight = FALSE;
    Select(&root, 4);
    auto& p = Make();
    const int s = p.GetLeftShift();
    ASSERT_GT(s, 0);
    p.WalkButtons(&walk, false);
    const WalkButton& g = walk.buttons[2];
    EXPECT_TRUE(g.arrowMirrored);
    EXPECT_EQ(g.arrowAt.x, g.place.x + 4);
    EXPECT_EQ(g.place.x, 33 + s + 6);
    EXPECT_EQ(g.stored.left, g.place.x - s);
    const auto& pop = walk.popups[static_cast<std::size_t>(walk.rootPopup)];
    // Opened to the left of the button at x - 4, the whole list's width.
    EXPECT_EQ(pop.rect.right, walk.buttons[4].place.x - 4);
    EXPECT_EQ(pop.entries[0].item->GetRect().left, pop.entries[0].cell.left - s);
    EXPECT_TRUE(pop.entries[1].arrowMirrored);
    EXPECT_EQ(pop.entries[1].arrowAt.x, pop.entries[1].cell.left + 4);
}

TEST_F(WalkFixture, GripOnTheLeftNestedListsAdjoinAndStayInTheWindow) {
    // Docked at a monitor's left edge (the monitor left of the origin), with a narrow list and the
    // list of its selected group beside it, both opening to the left.
    port.m_gripRight = FALSE;
    monitor = RECT{-4000, -4000, -3360, -3520};
    Select(&root, 4);
    Select(pages, 1);
    Select(inner, 0);
    auto& p = Make();
    POINT at{monitor.left - 43, monitor.top};
    p.ClampPosition(&at);
    p.MoveTo(at.x, at.y, TRUE);
    p.WalkButtons(&walk, false);
    ASSERT_EQ(walk.popups.size(), 2u);
    const auto& outer = walk.popups[0];
    const auto& nested = walk.popups[1];
    EXPECT_EQ(nested.rect.right, outer.rect.left) << "the nested list starts where its parent ends";
    EXPECT_EQ(lxskin::RectWidth(nested.rect), 32 + 150);
    // Everything that is drawn and hit lies inside the bar's window (30 pixels of margin).
    const LONG s = p.GetLeftShift();
    const SIZE w = p.GetWindowSize();
    auto inside = [&](const RECT& hit) {
        const RECT d = lxskin::RectOffset(hit, s, 0);
        return d.left >= -30 && d.top >= -30 && d.right <= w.cx - 30 && d.bottom <= w.cy - 30;
    };
    for (const WalkButton& b : walk.buttons) EXPECT_TRUE(inside(b.stored)) << b.index;
    // The lists are drawn where the layout made room for them (its area before the shift).
    const RECT area = lxskin::RectOffset(p.GetPopupArea(), s, 0);
    for (const auto& popup : walk.popups) {
        EXPECT_TRUE(popup.rect.left >= area.left && popup.rect.right <= area.right) << popup.rect.left;
        for (const auto& e : popup.entries) EXPECT_TRUE(inside(e.item->GetRect())) << e.item->GetName();
    }
}

TEST(HalfRoundedPath, OuterAndInnerHalves) {
    const lxskin::RectXYWH outer{0, 0, 45, 45}, inner{3, 3, 39, 39};
    auto ul = lxskin::HalfRoundedPath(outer, 4, 1, true);
    EXPECT_EQ(ul.arcBox, (lxskin::RectXYWH{0, 0, 8, 8}));
    EXPECT_EQ(ul.startAngle, 180.0f);
    EXPECT_EQ(ul.lineFrom.x, 42);
    EXPECT_EQ(ul.lineFrom.y, 0);
    EXPECT_EQ(ul.lineTo.x, 0);
    EXPECT_EQ(ul.lineTo.y, 42);
    auto lr = lxskin::HalfRoundedPath(outer, 4, 0, false);
    EXPECT_EQ(lr.lineFrom.x, 2);
    EXPECT_EQ(lr.lineFrom.y, 45);
    EXPECT_EQ(lr.lineTo.x, 45);
    EXPECT_EQ(lr.lineTo.y, 2);
    EXPECT_EQ(lr.arcBox, (lxskin::RectXYWH{37, 37, 8, 8}));
    EXPECT_EQ(lr.startAngle, 0.0f);
    // The inner halves leave a wider diagonal gap.
    auto iu = lxskin::HalfRoundedPath(inner, 4, 5, true);
    EXPECT_EQ(iu.lineFrom.x, 3 + 39 - 2 - 5);
    auto il = lxskin::HalfRoundedPath(inner, 4, 4, false);
    EXPECT_EQ(il.lineFrom.x, 3 + 2 + 4);
    EXPECT_EQ(il.lineTo.y, 3 + 2 + 4);
}

}  // namespace
