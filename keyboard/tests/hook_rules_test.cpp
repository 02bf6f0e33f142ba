/*
 * Checks the hook's mouse, double-click, cursor and key rules as plain calls, with positions,
 * times and the over-the-keyboard and capture flags passed in as arguments. A CHookFilter
 * remembers the last press and the last cursor check between calls, so the order of calls within a
 * test matters, and SetDoubleClick comes before the presses.
 */
#include "HookRules.h"

#include <gtest/gtest.h>

using namespace tastiq;

namespace {
constexpr unsigned kMove = 0x200, kDown = 0x201, kUp = 0x202, kWheel = 0x20A, kRightDown = 0x204;
}

TEST(HookRules, PointerNoticesOnlyOverTheKeyboardOrUnderItsCapture) {
    CHookFilter f;
    f.SetDoubleClick(500, 4, 4);
    EXPECT_EQ(f.OnMouse(kDown, 10, 10, 1000, false, false), 0u);  // another program's press
    EXPECT_EQ(f.OnMouse(kMove, 10, 10, 1000, false, false), 0u);
    EXPECT_EQ(f.OnMouse(kWheel, 10, 10, 1000, false, false), 0u);
    EXPECT_EQ(f.OnMouse(kDown, 10, 10, 1000, true, false), UM_HOOK_LBUTTONDOWN);
    EXPECT_EQ(f.OnMouse(kMove, 900, 10, 1010, false, true), UM_HOOK_MOUSEMOVE);  // a drag off the face
    EXPECT_EQ(f.OnMouse(kUp, 900, 10, 1020, false, true), UM_HOOK_LBUTTONUP);
    EXPECT_EQ(f.OnMouse(kWheel, 10, 10, 1030, true, false), UM_HOOK_MOUSEWHEEL);
    EXPECT_EQ(f.OnMouse(kRightDown, 10, 10, 1040, true, false), 0u);
}

TEST(HookRules, DoubleClicksByTheSystemsTimeAndRectangle) {
    // The limits count as inside: 500 after the first press still pairs, 501 does not. A width of
    // 4 reaches 2 to either side, so x 12 pairs with 10 and 13 does not.
    struct Case {
        unsigned secondTime;
        int secondX;
        bool outsideBetween;
        unsigned want;
    } cases[] = {
        {1400, 10, false, UM_HOOK_LBUTTONDBLCLK}, {1500, 12, false, UM_HOOK_LBUTTONDBLCLK},
        {1501, 10, false, UM_HOOK_LBUTTONDOWN},   {1100, 13, false, UM_HOOK_LBUTTONDOWN},
        {1100, 10, true, UM_HOOK_LBUTTONDOWN},
    };
    for (const auto& c : cases) {
        CHookFilter f;
        f.SetDoubleClick(500, 4, 4);
        f.OnMouse(kDown, 10, 10, 1000, true, false);
        // A press elsewhere brings no notice, yet it must break the pair.
        if (c.outsideBetween) f.OnMouse(kDown, 500, 500, 1050, false, false);
        EXPECT_EQ(f.OnMouse(kDown, c.secondX, 10, c.secondTime, true, false), c.want) << c.secondTime;
    }
    CHookFilter f;  // the third press of a quick triple starts anew; the tick count may wrap
    f.OnMouse(kDown, 10, 10, 0xFFFFFF00u, true, false);
    // Unsigned subtraction survives the wrap: 0x10 - 0xFFFFFF00 is 0x110, or 272, within the 500.
    EXPECT_EQ(f.OnMouse(kDown, 10, 10, 0x00000010u, true, false), UM_HOOK_LBUTTONDBLCLK);
    EXPECT_EQ(f.OnMouse(kDown, 10, 10, 0x00000020u, true, false), UM_HOOK_LBUTTONDOWN);
}

TEST(HookRules, CursorChecksAndKeys) {
    CHookFilter f;
    EXPECT_TRUE(f.CursorCheckDue(5000));
    // A refused call must not restart the wait of 200, or frequent calls would put off the next
    // check for good.
    EXPECT_FALSE(f.CursorCheckDue(5100));
    EXPECT_FALSE(f.CursorCheckDue(5199));
    EXPECT_TRUE(f.CursorCheckDue(5200));
    EXPECT_FALSE(f.CursorCheckDue(5201));
    EXPECT_TRUE(CHookFilter::ReportKey(false));
    EXPECT_FALSE(CHookFilter::ReportKey(true));
}
