#include "ShadeRules.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "RowBands.h"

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

namespace {

// The curtain r (coordinates of target) in the first h rows and w columns of target: clear beside
// it, the fill, the frame and, outside drawing mode, the close button.
void DrawCurtain(CLxBitmap& target, int w, int h, const RECT& r, const ShadeLook& look,
                 CLxBitmap& closeImage) {
    // Clear outside the curtain, fill its first row and copy that row down: one pass over the
    // bitmap, the same pixels as a fill of the whole curtain.
    target.FillSolidRect(RECT{r.left, r.top, r.right, r.top + 1}, look.colour,
                         look.alpha == 0 ? 8 : look.alpha);
    const BYTE* fillRow = target.GetRow(r.top) + r.left * 4;
    const std::size_t fillBytes = static_cast<std::size_t>(r.right - r.left) * 4;
    // Bottom row first: rows are stored bottom-up, so memory is walked in rising address order.
    for (int y = h - 1; y >= 0; --y) {
        BYTE* row = target.GetRow(y);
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
        target.DrawSolidRect(f.rect, f.colour, look.fade, TRUE);
    if (!look.drawing && closeImage.IsCreated())
        target.DrawAlphaBitmap(ShadeCloseButton(r), closeImage, POINT{look.closePressed ? 0 : 32, 0},
                               look.fade, TRUE);
}

}  // namespace

RECT RenderShadeBitmap(CLxBitmap& shade, SIZE monitor, POINT offset, const ShadeLook& look,
                       CLxBitmap& closeImage, RECT& closeButton) {
    closeButton = RECT{0, 0, 0, 0};
    const RECT r = ShadeVisibleCurtain(monitor, offset);
    if (r.right <= r.left) return r;
    const int w = std::min<LONG>(shade.GetWidth(), monitor.cx),
              h = std::min<LONG>(shade.GetHeight(), monitor.cy);
    if (w <= 0 || h <= 0 || shade.GetBitCount() != 32) return r;
    DrawCurtain(shade, w, h, r, look, closeImage);
    if (!look.drawing) closeButton = ShadeCloseButton(r);
    return r;
}

// Every drawing step of the curtain is pixel by pixel and each rectangle of it is bounded by the
// curtain's top or bottom edge plus a few pixels, so drawing the curtain with its middle rows
// left out gives the kept rows exactly. Curtains too short for that are kept whole.
RECT CShadeImage::Render(SIZE monitor, POINT offset, const ShadeLook& look, CLxBitmap& closeImage,
                         RECT& closeButton) {
    closeButton = RECT{0, 0, 0, 0};
    m_curtain = RECT{0, 0, 0, 0};
    const RECT r = ShadeVisibleCurtain(monitor, offset);
    if (r.right <= r.left) return r;
    const LONG buttonRows = ShadeCloseButton(RECT{0, 0, 0, 0}).bottom;  // below the curtain's top
    const LONG most = std::max<LONG>(kShadeBorder + 1, buttonRows) + 1 + kShadeBorder + 1;
    if (!m_rows.IsCreated() || m_rows.GetWidth() != monitor.cx || m_rows.GetHeight() != most) {
        m_rows.Destroy();
        if (!m_rows.Create(monitor.cx, most, 32)) return r;
    }
    const LONG border = look.drawing ? 1 : kShadeBorder;
    const LONG height = r.bottom - r.top;
    m_top = look.drawing ? border + 1 : std::max<LONG>(border + 1, buttonRows);
    m_bottom = border + 1;
    m_kept = m_top + 1 + m_bottom < height ? m_top + 1 + m_bottom : height;
    DrawCurtain(m_rows, monitor.cx, m_kept, RECT{r.left, 0, r.right, m_kept}, look, closeImage);
    m_curtain = r;
    if (!look.drawing) closeButton = ShadeCloseButton(r);
    return r;
}

const BYTE* CShadeImage::Row(LONG y) const noexcept {
    if (y < m_curtain.top || y >= m_curtain.bottom) return nullptr;
    const LONG height = m_curtain.bottom - m_curtain.top;
    LONG k = y - m_curtain.top;
    if (m_kept < height) {
        if (y >= m_curtain.bottom - m_bottom)
            k = m_kept - (m_curtain.bottom - y);
        else if (k > m_top)
            k = m_top;
    }
    return m_rows.GetRow(static_cast<int>(k));
}

void CShadeImage::Destroy() {
    m_rows.Destroy();
    m_curtain = RECT{0, 0, 0, 0};
    m_kept = 0;
}

void CInkRows::Changed(LONG top, LONG bottom) noexcept {
    const LONG rows = static_cast<LONG>(m_first.size());
    for (LONG y = std::max<LONG>(top, 0); y < std::min(bottom, rows); ++y)
        m_first[static_cast<std::size_t>(y)] = -1;
}

void CInkRows::Fit(const CLxBitmap& view) {
    const std::size_t h = static_cast<std::size_t>(std::max(view.GetHeight(), 0));
    if (m_first.size() == h) return;
    m_first.assign(h, -1);
    m_last.assign(h, 0);
}

void CInkRows::Span(const CLxBitmap& view, LONG y, LONG& first, LONG& last) {
    const LONG w = view.GetWidth(), h = view.GetHeight();
    first = last = 0;
    if (y < 0 || y >= h || view.GetBitCount() != 32 || !view.GetRow(static_cast<int>(y))) return;
    Fit(view);
    const std::size_t i = static_cast<std::size_t>(y);
    if (m_first[i] < 0) {
        const BYTE* row = view.GetRow(static_cast<int>(y));
        // A pixel that is not all zero counts (copied outside the curtain, it must show as it is).
        auto inked = [row](LONG x) {
            std::uint32_t v;
            std::memcpy(&v, row + x * 4, 4);
            return v != 0;
        };
        LONG a = 0;
        // Eight pixels at a time while none holds ink.
        for (; a + 8 <= w; a += 8) {
            std::uint64_t q[4];
            std::memcpy(q, row + a * 4, sizeof q);
            if ((q[0] | q[1] | q[2] | q[3]) != 0) break;
        }
        while (a < w && !inked(a)) ++a;
        LONG b = w;
        while (b > a && !inked(b - 1)) --b;
        m_first[i] = a == w ? 0 : a;
        m_last[i] = a == w ? 0 : b;
    }
    first = m_first[i];
    last = m_last[i];
}

namespace {

// The frame over rc from the shade's rows (null: clear) and the ink view, one row at a time: on
// the curtain's part of a row the ink goes over the shade row with the merger's AlphaDst (ink over
// the curtain: min(I, I.alpha) + S * (255 - I.alpha) / 255 on the colours,
// 255 - (255 - S.alpha) * (255 - I.alpha) / 255 on the alpha), outside it the ink shows alone.
template <typename ShadeRow>
void ComposeRows(CLxBitmap& frame, ShadeRow shadeRow, const CLxBitmap& inkView, const RECT& rcIn,
                 POINT offset, CInkRows* inkRows) {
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
    const bool hasInk =
        inkView.IsCreated() && inkView.GetBitCount() == 32 && ink.right > ink.left && ink.bottom > ink.top;
    auto inkPixels = [&](LONG x, LONG y) {
        return reinterpret_cast<tagARGB32_UNION*>(inkView.GetRow(static_cast<int>(y - offset.y)) +
                                                  (x - offset.x) * 4);
    };
    // The columns of row y (monitor coordinates) where the ink view may hold ink: where it covers
    // the row, narrowed to the row's inked span when the spans are kept.
    auto inkColumns = [&](LONG y, LONG& left, LONG& right) {
        left = ink.left;
        right = ink.right;
        if (!inkRows) return;
        LONG first, last;
        inkRows->Span(inkView, y - offset.y, first, last);
        left = std::max(left, first + offset.x);
        right = std::min(right, last + offset.x);
    };
    // Part of a row from the ink view where it covers it, clear elsewhere.
    auto inkOrClear = [&](BYTE* row, LONG y, bool inkRow, LONG inkLeft, LONG inkRight, LONG from, LONG to) {
        if (from >= to) return;
        if (!inkRow || inkRight <= from || inkLeft >= to) {
            std::memset(row + from * 4, 0, static_cast<std::size_t>(to - from) * 4);
            return;
        }
        const LONG a = std::max(from, inkLeft), b = std::min(to, inkRight);
        if (a > from) std::memset(row + from * 4, 0, static_cast<std::size_t>(a - from) * 4);
        std::memcpy(row + a * 4, inkPixels(a, y), static_cast<std::size_t>(b - a) * 4);
        if (to > b) std::memset(row + b * 4, 0, static_cast<std::size_t>(to - b) * 4);
    };
    BoardContentsInterface::CBmpMerger merger;
    merger.InitDst(&frame);
    const bool areaCols = area.right > area.left;
    auto composeRow = [&](LONG y) {
        BYTE* row = frame.GetRow(static_cast<int>(y));
        bool inkRow = hasInk && y >= ink.top && y < ink.bottom;
        LONG inkLeft = 0, inkRight = 0;
        if (inkRow) {
            inkColumns(y, inkLeft, inkRight);
            inkRow = inkLeft < inkRight;
        }
        const BYTE* s = areaCols && y >= area.top && y < area.bottom ? shadeRow(y) : nullptr;
        if (!s) {
            inkOrClear(row, y, inkRow, inkLeft, inkRight, rc.left, rc.right);
            return;
        }
        inkOrClear(row, y, inkRow, inkLeft, inkRight, rc.left, area.left);
        inkOrClear(row, y, inkRow, inkLeft, inkRight, area.right, rc.right);
        // The curtain's part: copied where the row holds no ink, the ink put over it (one pass)
        // where it does. An empty ink pixel (alpha 0) leaves the curtain as it is.
        const LONG a = inkRow ? std::clamp(inkLeft, area.left, area.right) : area.right;
        const LONG b = inkRow ? std::clamp(inkRight, a, area.right) : area.right;
        auto copyCurtain = [&](LONG from, LONG to) {
            if (from < to) std::memcpy(row + from * 4, s + from * 4, static_cast<std::size_t>(to - from) * 4);
        };
        copyCurtain(area.left, a);
        if (a < b)
            merger.AlphaDstOnto(reinterpret_cast<const tagARGB32_UNION*>(s + a * 4), inkPixels(a, y),
                                static_cast<int>(b - a), static_cast<int>(a), static_cast<int>(y));
        copyCurtain(b, area.right);
    };
    // The kept spans are sized before the bands start: each band then reads and writes only its
    // own rows' entries.
    if (inkRows && hasInk) inkRows->Fit(inkView);
    // Mostly copies of kept rows: bands pay only on frames of 4K's order (measured: faster at
    // 3840 x 2160, slower at 1920 x 1080 once the window has read the frame back).
    ForRowBands(
        rc.top, rc.bottom, rc.right - rc.left,
        [&](long top, long bottom) {
            for (LONG y = bottom - 1; y >= top; --y)  // rising addresses (rows are stored bottom-up)
                composeRow(y);
        },
        kShadeBandsMinPixels);
}

}  // namespace

void ComposeShadeFrame(CLxBitmap& frame, const CLxBitmap& shade, const CLxBitmap& inkView, const RECT& rc,
                       POINT offset) {
    const bool usable = shade.GetBitCount() == 32 && shade.GetWidth() >= frame.GetWidth() &&
                        shade.GetHeight() >= frame.GetHeight();
    ComposeRows(
        frame, [&](LONG y) -> const BYTE* { return usable ? shade.GetRow(static_cast<int>(y)) : nullptr; },
        inkView, rc, offset, nullptr);
}

void ComposeShadeFrame(CLxBitmap& frame, const CShadeImage& shade, const CLxBitmap& inkView, const RECT& rc,
                       POINT offset, CInkRows* inkRows) {
    const bool usable = shade.Width() >= frame.GetWidth();
    ComposeRows(
        frame, [&](LONG y) -> const BYTE* { return usable ? shade.Row(y) : nullptr; }, inkView, rc, offset,
        inkRows);
}

}  // namespace ScreenLayer
