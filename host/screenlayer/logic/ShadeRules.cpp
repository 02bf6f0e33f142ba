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
    const int w = std::min<LONG>(shade.GetWidth(), monitor.cx),
              h = std::min<LONG>(shade.GetHeight(), monitor.cy);
    if (w <= 0 || h <= 0 || shade.GetBitCount() != 32) return r;
    // Clear outside the curtain, fill its first row and copy that row down: one pass over the
    // bitmap, the same pixels as a fill of the whole curtain.
    shade.FillSolidRect(RECT{r.left, r.top, r.right, r.top + 1}, look.colour,
                        look.alpha == 0 ? 8 : look.alpha);
    const BYTE* fillRow = shade.GetRow(r.top) + r.left * 4;
    const std::size_t fillBytes = static_cast<std::size_t>(r.right - r.left) * 4;
    // Bottom row first: rows are stored bottom-up, so memory is walked in rising address order.
    for (int y = h - 1; y >= 0; --y) {
        BYTE* row = shade.GetRow(y);
        if (y < r.top || y >= r.bottom) {
            std::memset(row, 0, static_cast<std::size_t>(w) * 4);
            continue;
        }
        if (r.left > 0) std::memset(row, 0, static_cast<std::size_t>(r.left) * 4);
        if (y != r.top) std::memcpy(row + r.left * 4, fillRow, fillBytes);
        if (r.right < w) std::memset(row + r.right * 4, 0, static_cast<std::size_t>(w - r.right) * 4);
    }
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

// floor(x / 255) for 0 <= x <= 255 * 255, exactly (checked over the whole range).
inline std::uint32_t Div255(std::uint32_t x) noexcept { return (x * 0x8081u) >> 23; }

// The ink (premultiplied, in the frame) over the curtain pixels, exact integer arithmetic. The
// formula also gives the curtain pixel where there is no ink and keeps the ink where the curtain
// is clear (a clear pixel is all zero), so it runs without branches over whole rows.
void InkOverShadeRow(BYTE* __restrict d, const BYTE* __restrict s, LONG n) noexcept {
    for (LONG x = 0; x < n; ++x) {
        std::uint32_t dv, sv;
        std::memcpy(&dv, d + x * 4, 4);
        std::memcpy(&sv, s + x * 4, 4);
        const std::uint32_t da = dv >> 24;
        const std::uint32_t m = 255 - da;
        const std::uint32_t b = std::min<std::uint32_t>(dv & 0xFF, da);
        const std::uint32_t g = std::min<std::uint32_t>((dv >> 8) & 0xFF, da);
        const std::uint32_t r = std::min<std::uint32_t>((dv >> 16) & 0xFF, da);
        const std::uint32_t out =
            (Div255((sv & 0xFF) * m) + b) | ((Div255(((sv >> 8) & 0xFF) * m) + g) << 8) |
            ((Div255(((sv >> 16) & 0xFF) * m) + r) << 16) | ((255 - Div255((255 - (sv >> 24)) * m)) << 24);
        std::memcpy(d + x * 4, &out, 4);
    }
}

// The first and one past the last pixel of a row span that hold ink (first == n: none).
void InkedSpan(const BYTE* ink, LONG n, LONG& first, LONG& last) noexcept {
    auto zeroAt = [ink](LONG i) {
        std::uint32_t v;
        std::memcpy(&v, ink + i * 4, 4);
        return v == 0;
    };
    first = 0;
    // Eight pixels at a time while they are all clear.
    while (first + 8 <= n) {
        std::uint64_t v[4];
        std::memcpy(v, ink + first * 4, sizeof v);
        if ((v[0] | v[1] | v[2] | v[3]) != 0) break;
        first += 8;
    }
    while (first < n && zeroAt(first)) ++first;
    last = n;
    if (first == n) return;
    while (last - 8 > first) {
        std::uint64_t v[4];
        std::memcpy(v, ink + (last - 8) * 4, sizeof v);
        if ((v[0] | v[1] | v[2] | v[3]) != 0) break;
        last -= 8;
    }
    while (last > first && zeroAt(last - 1)) --last;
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
    // Part of a row from the ink view where it covers it, clear elsewhere.
    auto inkOrClear = [&](BYTE* row, LONG y, bool inkRow, LONG from, LONG to) {
        if (from >= to) return;
        if (!inkRow || ink.right <= from || ink.left >= to) {
            std::memset(row + from * 4, 0, static_cast<std::size_t>(to - from) * 4);
            return;
        }
        const LONG a = std::max(from, ink.left), b = std::min(to, ink.right);
        if (a > from) std::memset(row + from * 4, 0, static_cast<std::size_t>(a - from) * 4);
        std::memcpy(row + a * 4, inkView.GetRow(static_cast<int>(y - offset.y)) + (a - offset.x) * 4,
                    static_cast<std::size_t>(b - a) * 4);
        if (to > b) std::memset(row + b * 4, 0, static_cast<std::size_t>(to - b) * 4);
    };
    const bool areaCols = area.right > area.left;
    for (LONG y = rc.bottom - 1; y >= rc.top; --y) {  // rising addresses, as above
        BYTE* row = frame.GetRow(static_cast<int>(y));
        const bool inkRow = hasInk && y >= ink.top && y < ink.bottom;
        if (!areaCols || y < area.top || y >= area.bottom) {
            inkOrClear(row, y, inkRow, rc.left, rc.right);
            continue;
        }
        inkOrClear(row, y, inkRow, rc.left, area.left);
        inkOrClear(row, y, inkRow, area.right, rc.right);
        const BYTE* s = shade.GetRow(static_cast<int>(y)) + area.left * 4;
        BYTE* d = row + area.left * 4;
        const LONG n = area.right - area.left;
        if (!inkRow) {
            // No ink on the row: the curtain alone (a clear shade pixel leaves the clear frame).
            std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
            continue;
        }
        // The ink covers the whole visible curtain; only its inked span is blended, the rest of
        // the row is the curtain alone.
        const BYTE* inkRowBits = inkView.GetRow(static_cast<int>(y - offset.y)) + (area.left - offset.x) * 4;
        LONG first, last;
        InkedSpan(inkRowBits, n, first, last);
        if (first == n) {
            std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
            continue;
        }
        if (first > 0) std::memcpy(d, s, static_cast<std::size_t>(first) * 4);
        std::memcpy(d + first * 4, inkRowBits + first * 4, static_cast<std::size_t>(last - first) * 4);
        InkOverShadeRow(d + first * 4, s + first * 4, last - first);
        if (last < n) std::memcpy(d + last * 4, s + last * 4, static_cast<std::size_t>(n - last) * 4);
    }
}

}  // namespace ScreenLayer
