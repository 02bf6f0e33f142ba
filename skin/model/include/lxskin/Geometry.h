#pragma once
// Small value types and rectangle helpers of the skin's model, in the Windows types the
// interfaces speak (RECT, POINT, SIZE) so that the window side converts nothing.

#include <LxBoard/LxTypes.h>

namespace lxskin {

struct PointF {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const PointF&) const = default;
};

// x, y, width, height, as GDI+ takes rectangles.
struct RectXYWH {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const RectXYWH&) const = default;
};

struct RectFXYWH {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

constexpr RECT MakeRect(LONG l, LONG t, LONG r, LONG b) noexcept { return RECT{l, t, r, b}; }
constexpr bool RectEquals(const RECT& a, const RECT& b) noexcept {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
constexpr bool RectIsEmpty(const RECT& r) noexcept { return r.right <= r.left || r.bottom <= r.top; }
// PtInRect: left and top inclusive, right and bottom exclusive.
constexpr bool RectContains(const RECT& r, LONG x, LONG y) noexcept {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
constexpr RECT RectOffset(RECT r, LONG dx, LONG dy) noexcept {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
constexpr RECT RectInflate(RECT r, LONG dx, LONG dy) noexcept {
    return RECT{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}
// UnionRect: empty rectangles do not count; two empty ones give (0, 0, 0, 0).
constexpr RECT RectUnion(const RECT& a, const RECT& b) noexcept {
    if (RectIsEmpty(a)) return RectIsEmpty(b) ? RECT{0, 0, 0, 0} : b;
    if (RectIsEmpty(b)) return a;
    return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}
constexpr LONG RectWidth(const RECT& r) noexcept { return r.right - r.left; }
constexpr LONG RectHeight(const RECT& r) noexcept { return r.bottom - r.top; }
constexpr RECT RectFromXYWH(const RectXYWH& r) noexcept {
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}
constexpr RectXYWH XYWHFromRect(const RECT& r) noexcept {
    return RectXYWH{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace lxskin
