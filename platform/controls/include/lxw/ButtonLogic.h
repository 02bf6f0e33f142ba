#pragma once
// The state rules of the owner-drawn button: style conversion, check-state cycling, which
// image and which frames a state shows. The window class applies them with GDI.

#include <array>
#include <cstdint>
#include <vector>

namespace lxw {

namespace ButtonBits {
constexpr std::uint32_t kCheckMask = 0x3;
constexpr std::uint32_t kMouseOver = 0x1000;
constexpr std::uint32_t kExStyleMask = 0x00FF0000;
constexpr std::uint32_t BTNX_CHECKBOX = 0x00010000;
constexpr std::uint32_t BTNX_THREESTATE = 0x00020000;
constexpr std::uint32_t BTNX_HOTTRACK = 0x00100000;
constexpr std::uint32_t BTNX_THINFRAME = 0x00200000;
constexpr std::uint32_t BTNX_TRANSPARENT = 0x00400000;
constexpr std::uint32_t BTNX_NOFOCUSRECT = 0x00800000;
// Window style bits the button reads (the system's button styles).
constexpr std::uint32_t kStyleIcon = 0x40;    // image with text
constexpr std::uint32_t kStyleBitmap = 0x80;  // image only
constexpr std::uint32_t kStyleFlat = 0x8000;
constexpr std::uint32_t kStyleOwnerDraw = 0xB;
// Item state bits of the owner-draw record and the system's pushed state bit.
constexpr std::uint32_t kItemSelected = 0x1;
constexpr std::uint32_t kItemDisabled = 0x4;
constexpr std::uint32_t kItemFocus = 0x10;
constexpr std::uint32_t kPushed = 0x4;
}  // namespace ButtonBits

// Push buttons (type 0 or 1 in the low byte) become owner-drawn; every other style stays.
std::uint32_t MakeOwnerDrawStyle(std::uint32_t style);

// The check state after a click, by the extended style bits.
int NextCheckState(int check, std::uint32_t exStyle);

// The image indices: three groups (unchecked, checked, indeterminate) of five (normal, disabled,
// focused, hot, pressed).
enum ImageSlot { kNormal = 0, kDisabled = 1, kFocused = 2, kHot = 3, kPressed = 4 };
using ImageIndices = std::array<std::uint16_t, 15>;
constexpr int IndexOf(int group, ImageSlot slot) { return group * 5 + slot; }

// Six-bitmap form: added[i] is the list index of the i-th bitmap (normal, checked, indeterminate,
// disabled, checkedDisabled, indeterminateDisabled) or -1 when it was not given. added[0] must
// be valid.
ImageIndices FillSixImageIndices(const std::array<int, 6>& added);
// Fifteen-image form, arguments in the order normal, checked, indeterminate, disabled x3,
// focused x3, hot x3, pressed x3; -1 for a missing one. given[0] must be valid.
ImageIndices FillFifteenImageIndices(const std::array<int, 15>& given);

enum class ImageMode { TextOnly, ImageAndText, ImageOnly };
ImageMode ModeOfStyle(std::uint32_t windowStyle);

// Which image a state shows. state = the button's state word (check bits, pushed bit, pointer-over
// bit); itemState = the owner-draw item state (pressed already cleared when the pointer is out).
int ChooseImage(const ImageIndices& indices, std::uint32_t state, std::uint32_t flags,
                std::uint32_t itemState);

// The pressed bit of the item state counts only while the pointer is over the button.
std::uint32_t EffectiveItemState(std::uint32_t itemState, std::uint32_t flags);

// One 3-D frame: inset 0 = the item rectangle R, inset -1 = R made one pixel smaller at the right
// and bottom (R'), inset 1 = R deflated by one on every side, inset 2 = that made one smaller at the
// right and bottom. Colours: 0 highlight, 1 shadow, 2 dark shadow.
struct Frame {
    int inset;
    int topLeft;
    int bottomRight;
    bool operator==(const Frame&) const = default;
};
enum FrameColour { kHi = 0, kSh = 1, kDk = 2 };
std::vector<Frame> ChooseFrames(std::uint32_t state, std::uint32_t flags, std::uint32_t itemState,
                                std::uint32_t windowStyle);

}  // namespace lxw
