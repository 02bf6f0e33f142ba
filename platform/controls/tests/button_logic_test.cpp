/*
 * Checks the pure button helpers with fixed inputs, so no window is created. The first test covers
 * the owner-draw style and the check cycle, the second how missing image indices are filled in.
 * The third builds on that layout: it picks an image slot and a list of frames from the check
 * state, button flags, item state and style. Wherever a slot is meant, it is named through IndexOf
 * rather than by its raw number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lxw/ButtonLogic.h"

using namespace lxw;

TEST(Button, StylesAndCheckCycles) {
    EXPECT_EQ(MakeOwnerDrawStyle(0x50010000), 0x5001000Bu);  // push button
    EXPECT_EQ(MakeOwnerDrawStyle(0x50010001), 0x5001000Bu);  // default push button
    EXPECT_EQ(MakeOwnerDrawStyle(0x50010003), 0x50010003u);  // auto check box stays
    EXPECT_EQ(MakeOwnerDrawStyle(0x50010040), 0x50010040u);  // icon push button stays
    using namespace ButtonBits;
    // Starts unchecked and feeds each result back in, so the list shows three clicks in a row.
    // With BTNX_THREESTATE, 0 leads to 1, then 2, then back to 0.
    auto cycle = [](std::uint32_t ex) {
        std::vector<int> seen;
        int c = 0;
        for (int i = 0; i < 3; ++i) seen.push_back(c = NextCheckState(c, ex));
        return seen;
    };
    EXPECT_EQ(cycle(BTNX_CHECKBOX), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(cycle(BTNX_THREESTATE), (std::vector<int>{1, 2, 0}));
    // The two flags together do not combine: the state stays at 0, just as it does with no flag at
    // all.
    EXPECT_EQ(cycle(BTNX_CHECKBOX | BTNX_THREESTATE), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(cycle(0), (std::vector<int>{0, 0, 0}));
    // A plain check box handed the third state returns to unchecked.
    EXPECT_EQ(NextCheckState(2, BTNX_CHECKBOX), 0);
}

TEST(Button, ImageIndexFallbacks) {
    // Only the normal bitmap: every state shows it.
    ImageIndices only = FillSixImageIndices({7, -1, -1, -1, -1, -1});
    for (auto v : only) EXPECT_EQ(v, 7);
    // The first three entries are the normal images of states 0, 1 and 2, the last three the
    // disabled ones. Entry 2 is missing, so state 2 shows image 0.
    ImageIndices six = FillSixImageIndices({0, 1, -1, 3, -1, 5});
    EXPECT_EQ(six[IndexOf(1, kNormal)], 1);
    EXPECT_EQ(six[IndexOf(2, kNormal)], 0);
    EXPECT_EQ(six[IndexOf(0, kDisabled)], 3);
    EXPECT_EQ(six[IndexOf(1, kDisabled)], 1);  // falls back to the checked pressed image
    EXPECT_EQ(six[IndexOf(2, kDisabled)], 5);
    // Fifteen: pressed falls back to checked, hot to the group's focused.
    std::array<int, 15> given{};
    given.fill(-1);
    given[0] = 0;  // normal
    given[1] = 1;  // checked
    given[6] = 6;  // focused
    given[8] = 8;  // indeterminate focused
    ImageIndices f = FillFifteenImageIndices(given);
    EXPECT_EQ(f[IndexOf(0, kFocused)], 6);
    EXPECT_EQ(f[IndexOf(0, kHot)], 6);
    EXPECT_EQ(f[IndexOf(1, kHot)], 1);
    EXPECT_EQ(f[IndexOf(2, kHot)], 8);
    EXPECT_EQ(f[IndexOf(2, kNormal)], 0);
    EXPECT_EQ(f[IndexOf(0, kPressed)], 1);
    EXPECT_EQ(f[IndexOf(2, kPressed)], 1);
    EXPECT_EQ(f[IndexOf(1, kDisabled)], 1);
}

TEST(Button, ImageAndFrameByState) {
    using namespace ButtonBits;
    ImageIndices ix{};
    // Each slot holds its own number, so the image returned reveals which slot was chosen.
    for (int i = 0; i < 15; ++i) ix[size_t(i)] = static_cast<std::uint16_t>(i);
    const std::uint32_t hotFlags = kMouseOver | BTNX_HOTTRACK;
    EXPECT_EQ(ChooseImage(ix, 0, 0, 0), IndexOf(0, kNormal));
    EXPECT_EQ(ChooseImage(ix, 1, hotFlags, 0), IndexOf(1, kHot));
    EXPECT_EQ(ChooseImage(ix, 2, 0, kItemFocus), IndexOf(2, kFocused));
    // Disabled wins over both hot and selected.
    EXPECT_EQ(ChooseImage(ix, 0, hotFlags, kItemDisabled | kItemSelected), IndexOf(0, kDisabled));
    EXPECT_EQ(ChooseImage(ix, kPushed, 0, 0), IndexOf(0, kHot));  // pushed reads as hot
    // Pressed only while the pointer is over the button; held outside shows the hot state.
    EXPECT_EQ(EffectiveItemState(kItemSelected, 0), 0u);
    EXPECT_EQ(EffectiveItemState(kItemSelected, kMouseOver), kItemSelected);
    EXPECT_EQ(ChooseImage(ix, kPushed, 0, EffectiveItemState(kItemSelected, 0)), IndexOf(0, kHot));

    using V = std::vector<Frame>;
    // Vectors compare element by element, so the order of the frames matters as well as their
    // contents.
    EXPECT_EQ(ChooseFrames(0, 0, 0, 0), (V{{-1, kHi, kSh}, {0, kHi, kDk}}));
    EXPECT_EQ(ChooseFrames(0, 0, kItemFocus, 0), (V{{0, kSh, kSh}, {2, kHi, kSh}, {1, kHi, kDk}}));
    EXPECT_EQ(ChooseFrames(0, 0, 0, kStyleFlat), V{});
    EXPECT_EQ(ChooseFrames(0, hotFlags, 0, kStyleFlat), (V{{0, kHi, kSh}}));
    EXPECT_EQ(ChooseFrames(0, BTNX_THINFRAME, 0, 0), (V{{0, kHi, kSh}}));
    EXPECT_EQ(ChooseFrames(1, hotFlags, 0, 0), (V{{0, kSh, kHi}, {-1, kSh, kSh}}));
    EXPECT_EQ(ChooseFrames(2, 0, 0, 0), (V{{0, kSh, kSh}}));
    EXPECT_EQ(ChooseFrames(2, 0, kItemDisabled, 0), (V{{0, kSh, kSh}}));
    EXPECT_EQ(ChooseFrames(0, 0, kItemDisabled, kStyleFlat), V{});
    EXPECT_EQ(ChooseFrames(0, 0, kItemSelected, 0), (V{{0, kSh, kHi}}));
}
