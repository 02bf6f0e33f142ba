/*
 * Turns state words into drawing decisions by plain arithmetic, touching no window or device
 * context. The two fill functions build a fifteen-entry index table without gaps, from which
 * ChooseImage later picks one entry, while ChooseFrames lists the edges to paint for the same
 * state. Both choosers expect an item state that has already gone through EffectiveItemState, and
 * both rank disabled above pressed and pressed above hot.
 */
#include "lxw/ButtonLogic.h"

#include <cstddef>

namespace lxw {
using namespace ButtonBits;

// The whole low byte is tested but only its low four bits are replaced: 0x50010001 becomes
// 0x5001000B. A style with an image bit such as 0x40 fails the test and comes back unchanged.
std::uint32_t MakeOwnerDrawStyle(std::uint32_t style) {
    std::uint32_t low = style & 0xFF;
    if (low == 0 || low == 1) return (style & ~0xFu) | kStyleOwnerDraw;
    return style;
}

// Three-state goes 0, 1, 2, 0. With neither or both of the bits set a click always yields 0.
int NextCheckState(int check, std::uint32_t exStyle) {
    const bool box = exStyle & BTNX_CHECKBOX;
    const bool three = exStyle & BTNX_THREESTATE;
    if (box && !three) return check == 0 ? 1 : 0;
    if (three && !box) return check == 0 ? 1 : (check == 1 ? 2 : 0);
    return 0;
}

// For {0, 1, -1, 2, -1, -1} the normal images are 0, 1, 0 and the disabled ones 2, 1, 0.
ImageIndices FillSixImageIndices(const std::array<int, 6>& added) {
    ImageIndices ix{};
    auto pick = [](int a, std::uint16_t fallback) {
        return a >= 0 ? static_cast<std::uint16_t>(a) : fallback;
    };
    ix[IndexOf(0, kNormal)] = static_cast<std::uint16_t>(added[0]);
    ix[IndexOf(1, kNormal)] = pick(added[1], ix[IndexOf(0, kNormal)]);
    ix[IndexOf(2, kNormal)] = pick(added[2], ix[IndexOf(0, kNormal)]);
    for (int group = 0; group < 3; ++group) {
        std::uint16_t normal = ix[IndexOf(group, kNormal)];
        ix[IndexOf(group, kFocused)] = normal;
        ix[IndexOf(group, kHot)] = normal;
        ix[IndexOf(group, kPressed)] = normal;
        ix[IndexOf(group, kDisabled)] = pick(added[3 + group], ix[IndexOf(group, kPressed)]);
    }
    return ix;
}

ImageIndices FillFifteenImageIndices(const std::array<int, 15>& given) {
    // given: rows of three (unchecked, checked, indeterminate) per slot in the order
    // normal, disabled, focused, hot, pressed.
    auto arg = [&](ImageSlot slot, int group) {
        // Input rows run by slot, the table by group: hot and checked is read from 3 * 3 + 1 = 10
        // and stored at 1 * 5 + 3 = 8.
        return given[static_cast<std::size_t>(slot) * 3 + static_cast<std::size_t>(group)];
    };
    ImageIndices ix{};
    auto set = [&](int group, ImageSlot slot, std::uint16_t fallback) {
        int a = arg(slot, group);
        ix[IndexOf(group, slot)] = a >= 0 ? static_cast<std::uint16_t>(a) : fallback;
    };
    set(0, kNormal, 0);
    const std::uint16_t normal = ix[IndexOf(0, kNormal)];
    set(1, kNormal, normal);
    set(2, kNormal, normal);
    const std::uint16_t checked = ix[IndexOf(1, kNormal)];
    const std::uint16_t indeterminate = ix[IndexOf(2, kNormal)];
    set(0, kDisabled, normal);
    set(0, kFocused, normal);
    set(1, kDisabled, checked);
    set(1, kFocused, checked);
    set(2, kDisabled, indeterminate);
    set(2, kFocused, indeterminate);
    // Hot falls back to focused, so the focused entries must be filled before this loop.
    for (int group = 0; group < 3; ++group) set(group, kHot, ix[IndexOf(group, kFocused)]);
    // A missing pressed image becomes the checked one in all three groups, not the group's own
    // normal image.
    for (int group = 0; group < 3; ++group) set(group, kPressed, checked);
    return ix;
}

ImageMode ModeOfStyle(std::uint32_t windowStyle) {
    if (windowStyle & kStyleIcon) return ImageMode::ImageAndText;
    if (windowStyle & kStyleBitmap) return ImageMode::ImageOnly;
    return ImageMode::TextOnly;
}

std::uint32_t EffectiveItemState(std::uint32_t itemState, std::uint32_t flags) {
    return (flags & kMouseOver) ? itemState : (itemState & ~kItemSelected);
}

namespace {
// The pushed bit alone counts as hot, so a button held down while the pointer is dragged off it
// still shows its hot look.
bool IsHot(std::uint32_t state, std::uint32_t flags) {
    return ((flags & kMouseOver) && (flags & BTNX_HOTTRACK)) || (state & kPushed);
}
}  // namespace

int ChooseImage(const ImageIndices& indices, std::uint32_t state, std::uint32_t flags,
                std::uint32_t itemState) {
    int group = static_cast<int>(state & kCheckMask);
    // The two check bits can hold 3, which would index past the table.
    if (group > 2) group = 2;
    ImageSlot slot = kNormal;
    if (itemState & kItemDisabled)
        slot = kDisabled;
    else if (itemState & kItemSelected)
        slot = kPressed;
    else if (IsHot(state, flags))
        slot = kHot;
    else if (itemState & kItemFocus)
        slot = kFocused;
    return indices[IndexOf(group, slot)];
}

// Frames are listed in painting order; where two share corner pixels, the later one wins.
std::vector<Frame> ChooseFrames(std::uint32_t state, std::uint32_t flags, std::uint32_t itemState,
                                std::uint32_t windowStyle) {
    const int check = static_cast<int>(state & kCheckMask);
    const bool disabled = itemState & kItemDisabled;
    const bool pressed = itemState & kItemSelected;
    const bool hot = IsHot(state, flags);
    const bool flat = windowStyle & kStyleFlat;
    const bool thin = flags & BTNX_THINFRAME;
    if (disabled) {
        if (check == 1) return {{0, kSh, kHi}};
        if (check == 2) return {{0, kSh, kSh}};
        if (flat) return {};
        if (thin) return {{0, kHi, kSh}};
        return {{-1, kHi, kSh}, {0, kHi, kDk}};
    }
    if (check == 1) {
        if (pressed) return {{0, kSh, kHi}};
        if (hot) return {{0, kSh, kHi}, {-1, kSh, kSh}};
        return {{0, kSh, kHi}};
    }
    if (check == 2) {
        if (pressed) return {{0, kSh, kHi}};
        if (hot) return {{0, kSh, kSh}, {-1, kSh, kSh}};
        return {{0, kSh, kSh}};
    }
    if (pressed) return {{0, kSh, kHi}};
    if (flat || thin) {
        // A flat button has no edge until it is hot, while a thin one keeps its edge.
        if (hot || thin) return {{0, kHi, kSh}};
        return {};
    }
    // Focus puts a shadow outline on the outer edge and moves the raised frame one pixel inward.
    if (itemState & kItemFocus) return {{0, kSh, kSh}, {2, kHi, kSh}, {1, kHi, kDk}};
    return {{-1, kHi, kSh}, {0, kHi, kDk}};
}

}  // namespace lxw
