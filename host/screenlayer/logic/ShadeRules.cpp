#include "ShadeRules.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace ScreenLayer {

POINT ShadeDrag::DragTo(POINT point, SIZE monitor) noexcept {
    const LONG dx = point.x - start.x, dy = point.y - start.y;
    POINT offset{offsetAtPress.x + dx, offsetAtPress.y + dy};
    // The first movement releases the anchor of the axis that moved more (x only when strictly).
    if (anchorX != kShadeAnchorFree && anchorY != kShadeAnchorFree && (dx != 0 || dy != 0)) {
        if (std::abs(dx) > std::abs(dy))
            anchorX = kShadeAnchorFree;
        else
            anchorY = kShadeAnchorFree;
    }
    auto snap = [](LONG& value, int& anchor) {
        const LONG target = anchor == kShadeAnchorFree ? 0 : anchor;
        if (target - kShadeSnap < value && value < target + kShadeSnap)
            value = target;
        else
            anchor = kShadeAnchorFree;
    };
    snap(offset.x, anchorX);
    snap(offset.y, anchorY);
    offset.x = std::clamp<LONG>(offset.x, kShadeKeep - monitor.cx,
                                std::max<LONG>(monitor.cx - kShadeKeep, kShadeKeep - monitor.cx));
    offset.y = std::clamp<LONG>(offset.y, kShadeKeep - monitor.cy,
                                std::max<LONG>(monitor.cy - kShadeKeep, kShadeKeep - monitor.cy));
    return offset;
}

BYTE ShadeDark(BYTE v) noexcept { return v < 7 ? 31 : static_cast<BYTE>(v / 4); }

BYTE ShadeLight(BYTE v) noexcept {
    if (v <= 63) return 127;
    if (v <= 248) return 255;
    return static_cast<BYTE>(v / 2);
}

COLORREF ShadeDarkColour(COLORREF c) noexcept {
    return RGB(ShadeDark(GetRValue(c)), ShadeDark(GetGValue(c)), ShadeDark(GetBValue(c)));
}

COLORREF ShadeLightColour(COLORREF c) noexcept {
    return RGB(ShadeLight(GetRValue(c)), ShadeLight(GetGValue(c)), ShadeLight(GetBValue(c)));
}

std::array<ShadeFrameRect, 12> ShadeFrame(const RECT& r, int b, COLORREF curtain) noexcept {
    const LONG L = r.left, T = r.top, R = r.right, B = r.bottom;
    const COLORREF grey = 0x808080, white = 0xFFFFFF, black = 0x000000;
    const COLORREF dark = ShadeDarkColour(curtain), light = ShadeLightColour(curtain);
    return {{{{L, T + b, L + b, B}, grey},
             {{L, T, R - b, T + b}, grey},
             {{R - b, T, R, B - b}, grey},
             {{L + b, B - b, R, B}, grey},
             {{L, T, L + 1, B}, white},
             {{L, T, R, T + 1}, white},
             {{R - 1, T, R, B}, black},
             {{L, B - 1, R, B}, black},
             {{L + b, T + b, L + b + 1, B - b}, dark},
             {{L + b, T + b, R - b, T + b + 1}, dark},
             {{R - b - 1, T + b, R - b, B - b}, light},
             {{L + b, B - b - 1, R - b, B - b}, light}}};
}

RECT ShadeCloseButton(const RECT& r) noexcept {
    // The 35 x 35 box (R - 50, T + 15, R - 15, T + 50) with the 32 x 32 button centred in it.
    const RECT box{r.right - 50, r.top + 15, r.right - 15, r.top + 50};
    const LONG left = box.left + ((box.right - box.left) - 32) / 2;
    const LONG top = box.top + ((box.bottom - box.top) - 32) / 2;
    return RECT{left, top, left + 32, top + 32};
}

RECT ShadeVisibleCurtain(SIZE monitor, POINT offset) noexcept {
    RECT r{std::max<LONG>(offset.x, 0), std::max<LONG>(offset.y, 0),
           std::min<LONG>(offset.x + monitor.cx, monitor.cx),
           std::min<LONG>(offset.y + monitor.cy, monitor.cy)};
    if (r.right <= r.left || r.bottom <= r.top) return RECT{0, 0, 0, 0};
    return r;
}

BYTE ShadeFadeStep(BYTE level, bool& running) noexcept {
    if (level < 90) {
        running = false;
        return 0;
    }
    running = true;
    return static_cast<BYTE>(level > 240 ? level - 1 : level - 80);
}

bool ShadeNeedsRender(bool dirty, BYTE level, BYTE rendered) noexcept {
    if (dirty) return true;
    return !((level > 240 && rendered > 240) || level == rendered);
}

RECT RenderShadeBitmap(CLxBitmap& shade, SIZE monitor, POINT offset, const ShadeLook& look,
                       CLxBitmap& closeImage, RECT& closeButton) {
    closeButton = RECT{0, 0, 0, 0};
    const RECT r = ShadeVisibleCurtain(monitor, offset);
    if (r.right <= r.left) return r;
    shade.CleanAll();
    shade.FillSolidRect(r, look.colour, look.alpha == 0 ? 8 : look.alpha);
    const int border = look.drawing ? 1 : kShadeBorder;
    for (const ShadeFrameRect& f : ShadeFrame(r, border, look.colour))
        shade.DrawSolidRect(f.rect, f.colour, look.fade, TRUE);
    if (!look.drawing) {
        closeButton = ShadeCloseButton(r);
        if (closeImage.IsCreated())
            shade.DrawAlphaBitmap(closeButton, closeImage, POINT{look.closePressed ? 0 : 32, 0}, look.fade,
                                  TRUE);
    }
    return r;
}

namespace {

inline unsigned Div255(unsigned x) noexcept { return x / 255; }

// The ink (premultiplied, in the frame) over the curtain pixel s; exact integer division.
inline void InkOverShade(BYTE* d, const BYTE* s) noexcept {
    const unsigned da = d[3];
    const unsigned m = 255 - da;
    for (int c = 0; c < 3; ++c) {
        const unsigned dc = std::min<unsigned>(d[c], da);
        d[c] = static_cast<BYTE>(Div255(s[c] * m) + dc);
    }
    d[3] = static_cast<BYTE>(255 - Div255((255 - s[3]) * m));
}

}  // namespace

void ComposeShadeFrame(CLxBitmap& frame, const CLxBitmap& shade, const CLxBitmap& inkView, const RECT& rcIn,
                       POINT offset) {
    const int w = frame.GetWidth(), h = frame.GetHeight();
    const RECT rc{std::max<LONG>(rcIn.left, 0), std::max<LONG>(rcIn.top, 0), std::min<LONG>(rcIn.right, w),
                  std::min<LONG>(rcIn.bottom, h)};
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    // The ink view covers (offset, offset + its size) in monitor coordinates: only that part is
    // copied, the rest of rc is left clear.
    const RECT ink{std::max<LONG>(rc.left, offset.x), std::max<LONG>(rc.top, offset.y),
                   std::min<LONG>(rc.right, offset.x + inkView.GetWidth()),
                   std::min<LONG>(rc.bottom, offset.y + inkView.GetHeight())};
    const SIZE monitor{w, h};
    const RECT curtain = ShadeVisibleCurtain(monitor, offset);
    const RECT area{std::max(rc.left, curtain.left), std::max(rc.top, curtain.top),
                    std::min(rc.right, curtain.right), std::min(rc.bottom, curtain.bottom)};
    const bool hasInk = inkView.IsCreated() && ink.right > ink.left && ink.bottom > ink.top;
    for (LONG y = rc.top; y < rc.bottom; ++y) {
        BYTE* row = frame.GetRow(static_cast<int>(y));
        const bool inkRow = hasInk && y >= ink.top && y < ink.bottom;
        if (inkRow) {
            if (ink.left > rc.left)
                std::memset(row + rc.left * 4, 0, static_cast<std::size_t>(ink.left - rc.left) * 4);
            std::memcpy(row + ink.left * 4,
                        inkView.GetRow(static_cast<int>(y - offset.y)) + (ink.left - offset.x) * 4,
                        static_cast<std::size_t>(ink.right - ink.left) * 4);
            if (rc.right > ink.right)
                std::memset(row + ink.right * 4, 0, static_cast<std::size_t>(rc.right - ink.right) * 4);
        } else {
            std::memset(row + rc.left * 4, 0, static_cast<std::size_t>(rc.right - rc.left) * 4);
        }
        if (y < area.top || y >= area.bottom || area.right <= area.left) continue;
        const BYTE* s = shade.GetRow(static_cast<int>(y)) + area.left * 4;
        BYTE* d = row + area.left * 4;
        const LONG n = area.right - area.left;
        if (!inkRow) {
            // No ink on the row: the curtain alone (a clear shade pixel leaves the clear frame).
            std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
            continue;
        }
        for (LONG x = 0; x < n; ++x, d += 4, s += 4) {
            if (s[3] == 0) continue;
            std::uint32_t dv;
            std::memcpy(&dv, d, 4);
            if (dv == 0) {
                std::memcpy(d, s, 4);
                continue;
            }
            InkOverShade(d, s);
        }
    }
}

}  // namespace ScreenLayer
