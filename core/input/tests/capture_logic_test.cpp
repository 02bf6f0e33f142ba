#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <ostream>
#include <vector>

#include "capture_logic_p.h"

using namespace lxboard::input;

namespace {

TEST(CaptureLogic, MessagesMapToKinds) {
    struct Case {
        unsigned msg;
        unsigned kind;
        bool up;
    };
    const Case cases[] = {
        {0x200, 1, false}, {0x201, 2, false}, {0x202, 3, true},  {0x203, 4, false}, {0x204, 5, false},
        {0x205, 6, true},  {0x206, 7, false}, {0x207, 8, false}, {0x208, 9, true},  {0x209, 10, false},
        {0xA0, 1, false},  {0xA1, 2, false},  {0xA2, 3, true},   {0xA5, 6, true},   {0xA8, 9, true},
        {0xA9, 10, false}, {0x20A, 0, false}, {0x20B, 0, false}, {0x20E, 0, false}, {0xAB, 0, false},
        {0x9F, 0, false},  {0x100, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MouseKindOf(c.msg), c.kind) << std::hex << c.msg;
        EXPECT_EQ(IsButtonUpMessage(c.msg), c.up) << std::hex << c.msg;
    }
}

TEST(CaptureLogic, PostedParametersArePacked) {
    EXPECT_EQ(PackMouseWParam(kLButtonDown), 0x6402u);
    EXPECT_EQ(PackMouseWParam(kMouseMove | kMousePassed), 0x6481u);
    EXPECT_EQ(PackScreenPoint(100, 600), (600 << 16) | 100);
    // Negative coordinates (monitors left of or above the primary) keep their 16-bit form.
    EXPECT_EQ(PackScreenPoint(-1, -2), static_cast<std::intptr_t>(0xFFFEFFFFu));
    // Ctrl+Alt+F down and up.
    EXPECT_EQ(PackHotkeyWParam(kKeyDown, 'F', kModCtrl | kModAlt), 0x05460001u);
    EXPECT_EQ(PackHotkeyWParam(kKeyUp, 0, kModCtrl), 0x01000002u);
}

// Steps of one mouse session: whether the event is over a pass-through window, and what must come
// out (captured or not, posted kind).
struct MouseStep {
    unsigned msg;
    bool overPassWindow;
    bool captured;
    unsigned posted;  // 0 = nothing
};

void RunMouse(const std::vector<MouseStep>& steps) {
    MouseCaptureState state;
    int i = 0;
    for (const MouseStep& s : steps) {
        bool pass = false;
        if (!state.ButtonHeld()) pass = IsButtonUpMessage(s.msg) || s.overPassWindow;
        unsigned posted = pass ? state.OnPassed(s.msg) : state.OnCaptured(s.msg);
        EXPECT_EQ(!pass, s.captured) << "step " << i;
        EXPECT_EQ(posted, s.posted) << "step " << i;
        ++i;
    }
}

TEST(CaptureLogic, MouseSessionsCaptureAndPass) {
    // Plain capture: press and release are kept and posted; a wheel is swallowed unreported.
    RunMouse(
        {{0x201, false, true, 2}, {0x202, false, true, 3}, {0x20A, false, true, 0}, {0x200, false, true, 1}});
    // A release whose press went to the system passes, reported as passed.
    RunMouse({{0x202, false, false, 0x83}, {0x205, false, false, 0x86}, {0xA2, false, false, 0x83}});
    // While a captured button is held, events over a pass-through window stay captured.
    RunMouse({{0x204, false, true, 5},
              {0x200, true, true, 1},
              {0x201, true, true, 2},
              {0x205, true, true, 6},
              {0x202, true, true, 3},
              {0x200, true, false, 0x81}});
    // Only the first passed move after a captured event is reported.
    RunMouse({{0x200, true, false, 0x81},
              {0x200, true, false, 0},
              {0x201, true, false, 0x82},
              {0x200, true, false, 0},
              {0x200, false, true, 1},
              {0x200, true, false, 0x81},
              {0x20A, true, false, 0},
              {0x200, true, false, 0}});
    // A swallowed wheel does not count as a captured event for the passed-move report.
    RunMouse({{0x200, true, false, 0x81}, {0x20A, false, true, 0}, {0x200, true, false, 0}});
}

TEST(CaptureLogic, StopReleasesHeldButtonsInOrder) {
    MouseCaptureState state;
    state.OnCaptured(0x207);  // middle
    state.OnCaptured(0x204);  // right
    EXPECT_EQ(state.TakeHeldReleases(), (std::vector<unsigned>{kRButtonUp, kMButtonUp}));
    EXPECT_FALSE(state.ButtonHeld());
    EXPECT_TRUE(state.TakeHeldReleases().empty());
    state.OnCaptured(0x201);
    state.OnCaptured(0x204);
    state.OnCaptured(0x207);
    EXPECT_EQ(state.TakeHeldReleases(), (std::vector<unsigned>{kLButtonUp, kRButtonUp, kMButtonUp}));
}

}  // namespace

namespace lxboard::input {
void PrintTo(ScreenPoint p, std::ostream* out) { *out << p.x << "," << p.y; }
}  // namespace lxboard::input

namespace {

// A display that reports cursor moves the way Wine's does: a program's move of the cursor (the
// capture's own included) is reported where the pointer was, from the warp's pointer grab, and
// where it is now, from the grab's release, in either order; the pointer's own motion is reported
// where it went, before the cursor follows. The hook takes the reports one by one.
struct EchoingDisplay {
    struct Report {
        ScreenPoint at;
        std::uint32_t time;
    };
    ScreenPoint pointer, cursor;
    bool echoFirst = true;
    std::uint32_t clock = 0xFFFFF000u;  // wraps on the way
    std::deque<Report> reports;
    CursorFollow follow;
    int posted = 0;

    EchoingDisplay(ScreenPoint start, bool echoFirstArg) : pointer(start), cursor(start) {
        echoFirst = echoFirstArg;
        follow.Reset(start);
    }
    void MoveByProgram(ScreenPoint to) {
        if (to == cursor) return;  // an unchanged place does not reach the display
        cursor = to;
        const ScreenPoint was = pointer;
        pointer = to;
        ++clock;
        reports.push_back({echoFirst ? was : to, clock});
        reports.push_back({echoFirst ? to : was, clock});
    }
    // Motion over a window the capture lets through: the system takes the cursor along.
    void PassedMotion(ScreenPoint to) {
        clock += 10;
        pointer = cursor = to;
        follow.Passed(to);
    }
    void PointerMotion(ScreenPoint to, std::uint32_t ms = 10) {
        clock += ms;
        pointer = to;
        reports.push_back({to, clock});
    }
    // The hook at work until no report is left; false when reports remain after `bound`.
    bool Settle(int bound = 100) {
        for (int i = 0; i < bound && !reports.empty(); ++i) {
            const Report r = reports.front();
            reports.pop_front();
            if (follow.ShouldMove(r.at, cursor, r.time)) MoveByProgram(r.at);
            ++posted;
        }
        return reports.empty();
    }
};

TEST(CaptureLogic, TheCursorFollowsThePointerWithoutSwingingBack) {
    const ScreenPoint centre{640, 512}, lift{270, 130}, other{300, 400}, near{301, 400}, before{120, 104};
    for (const bool echoFirst : {true, false}) {
        SCOPED_TRACE(echoFirst ? "the old place reported first" : "the new place reported first");
        // The pointer's own motion: the cursor follows to each place, the follow's reports end.
        EchoingDisplay d(centre, echoFirst);
        for (const ScreenPoint p : {ScreenPoint{100, 100}, ScreenPoint{110, 100}, before}) {
            d.PointerMotion(p);
            ASSERT_TRUE(d.Settle());
            EXPECT_EQ(d.cursor, p);
        }

        // A program moves the cursor (the host at a touch lift): the report of the place it left
        // does not take it back, and the reports end.
        d.MoveByProgram(lift);
        const int posted = d.posted;
        ASSERT_TRUE(d.Settle()) << "the cursor swings between the two places";
        EXPECT_EQ(d.cursor, lift);
        EXPECT_LE(d.posted - posted, 2);
        // The pointer moving on is followed again, to places it went before, and to the place the
        // program took the cursor from once the while is over.
        for (const ScreenPoint p : {other, near, lift, other, before}) {
            d.PointerMotion(p, p == before ? CursorFollow::kMovedAwayMs : 10);
            ASSERT_TRUE(d.Settle());
            EXPECT_EQ(d.cursor, p);
        }

        // Out over a window the capture lets through and straight back: the cursor follows.
        d.PassedMotion(centre);
        d.PointerMotion(before);
        ASSERT_TRUE(d.Settle());
        EXPECT_EQ(d.cursor, before);

        // Two moves by programs before the hook sees any report: the reports still end.
        d.MoveByProgram(lift);
        d.MoveByProgram(other);
        EXPECT_TRUE(d.Settle()) << "the cursor swings after two moves";
    }
}

// A made-up window tree: 1 <- 2 <- 3 (3's parent is 2), 10 alone, 20 <-> 21 a loop.
WindowId Parent(WindowId w) {
    static const std::map<WindowId, WindowId> parents{{2, 1}, {3, 2}, {20, 21}, {21, 20}};
    auto it = parents.find(w);
    return it == parents.end() ? 0 : it->second;
}

TEST(CaptureLogic, PassDecisionFollowsAncestry) {
    struct Case {
        WindowId under;
        std::vector<WindowId> pass;
        WindowId capture;
        bool passes;
    };
    const Case cases[] = {
        {3, {}, 0, false},                          // nothing set: everything captured
        {3, {1}, 0, true},                          // grandchild of a pass-through window
        {1, {3}, 0, false},                         // a parent does not belong to its child
        {10, {1}, 0, false},   {0, {1}, 0, false},  // no window (client-only miss) belongs to nothing
        {3, {}, 2, false},                          // over the capture window's child: captured
        {10, {}, 2, true},                          // elsewhere with a capture window: passes
        {0, {}, 2, true},                           // no window with a capture window: passes
        {3, {10, 2}, 1, true},                      // pass-through wins over the capture window
        {20, {1}, 0, false},                        // a looping parent chain ends
        {20, {}, 1, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(ShouldPass(c.under, c.pass, c.capture, Parent), c.passes) << "case " << i;
        ++i;
    }
}

TEST(CaptureLogic, HotkeyTableMatchesExactModifiers) {
    HotkeyState keys;
    const std::vector<unsigned> table{0x0546, 0x0100};
    std::vector<std::uintptr_t> posted;
    auto feed = [&](unsigned msg, unsigned vk) {
        unsigned kind = keys.OnKey(msg, vk);
        if (kind)
            DispatchHotkey(table, kind, vk, keys.Modifiers(), [&](std::uintptr_t w) {
                posted.push_back(w);
                return true;
            });
    };
    // Ctrl, Alt, F down; F, Alt, Ctrl up.
    feed(kWmKeyDown, kVkLControl);
    feed(kWmSysKeyDown, kVkLMenu);
    feed(kWmSysKeyDown, 'F');
    feed(kWmSysKeyUp, 'F');
    feed(kWmSysKeyUp, kVkLMenu);
    feed(kWmKeyUp, kVkLControl);
    EXPECT_EQ(posted, (std::vector<std::uintptr_t>{0x01000001, 0x05460001, 0x05460002, 0x01000002}));

    // With Shift also down, Ctrl+Alt+F does not match.
    posted.clear();
    feed(kWmKeyDown, kVkRControl);
    feed(kWmKeyDown, kVkRShift);
    feed(kWmSysKeyDown, kVkRMenu);
    feed(kWmSysKeyDown, 'F');
    feed(kWmSysKeyUp, 'F');
    feed(kWmSysKeyUp, kVkRMenu);
    feed(kWmKeyUp, kVkRShift);
    feed(kWmKeyUp, kVkRControl);
    EXPECT_EQ(posted, (std::vector<std::uintptr_t>{0x01000001, 0x01000002}));
    EXPECT_EQ(keys.Modifiers(), 0u);

    // Other messages are not key events and leave the modifiers alone.
    EXPECT_EQ(keys.OnKey(0x102, kVkLControl), 0u);
    EXPECT_EQ(keys.Modifiers(), 0u);
    keys.OnKey(kWmKeyDown, kVkLWin);
    EXPECT_EQ(keys.Modifiers(), kModWin);
}

TEST(CaptureLogic, FailedPostsGoOnToTheNextMatch) {
    // Walked last to first; the first successful post ends the walk.
    const std::vector<unsigned> table{0x0141, 0x0100, 0x0141, 0x0242};
    std::vector<std::uintptr_t> tried;
    int failures = 1;
    bool ok = DispatchHotkey(table, kKeyDown, 'A', kModCtrl, [&](std::uintptr_t w) {
        tried.push_back(w);
        return failures-- <= 0;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(tried, (std::vector<std::uintptr_t>{0x01410001, 0x01000001}));
    tried.clear();
    EXPECT_FALSE(DispatchHotkey(table, kKeyDown, 'A', kModCtrl, [&](std::uintptr_t w) {
        tried.push_back(w);
        return false;
    }));
    EXPECT_EQ(tried.size(), 3u);
}

TEST(CaptureLogic, RemoveDropsEveryEqualEntry) {
    std::vector<unsigned> table{5, 1, 5, 2, 5};
    RemoveEvery(table, 5u);
    EXPECT_EQ(table, (std::vector<unsigned>{1, 2}));
    RemoveEvery(table, 9u);
    EXPECT_EQ(table.size(), 2u);
    RemoveEvery(table, 1u);
    RemoveEvery(table, 2u);
    EXPECT_TRUE(table.empty());
}

}  // namespace
