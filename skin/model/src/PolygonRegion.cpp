#include "lxskin/PolygonRegion.h"

#include <algorithm>

namespace lxskin {

namespace {

// The region code's Bresenham stepper for one edge with y as the major axis. The starting x is
// taken half a pixel in, so that a left edge gives the first pixel inside and a right edge the
// first pixel outside.
struct EdgeStepper {
    long long x;
    long long d;
    long long m;
    long long m1;
    long long incr1;
    long long incr2;

    EdgeStepper(long long dy, long long x1, long long x2) noexcept {
        x = x1;
        const long long dx = x2 - x1;
        m = dx / dy;  // truncates towards zero, as in C
        if (dx < 0) {
            m1 = m - 1;
            incr1 = -2 * dx + 2 * dy * m1;
            incr2 = -2 * dx + 2 * dy * m;
            d = 2 * m * dy - 2 * dx - 2 * dy;
        } else {
            m1 = m + 1;
            incr1 = 2 * dx - 2 * dy * m1;
            incr2 = 2 * dx - 2 * dy * m;
            d = -2 * m * dy + 2 * dx;
        }
    }
    void Step() noexcept {
        const bool flip = m1 > 0 ? d > 0 : d >= 0;
        if (flip) {
            x += m1;
            d += incr1;
        } else {
            x += m;
            d += incr2;
        }
    }
};

}  // namespace

bool PolygonRegionContains(const POINT* points, int count, LONG px, LONG py) noexcept {
    if (!points || count < 3) return false;
    // A four-corner axis-parallel rectangle (four points, or five closing on the first) is the
    // rectangle region itself.
    const POINT* p = points;
    if ((count == 4 || (count == 5 && p[4].x == p[0].x && p[4].y == p[0].y)) &&
        ((p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
         (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y))) {
        const LONG l = std::min(p[0].x, p[2].x), r = std::max(p[0].x, p[2].x);
        const LONG t = std::min(p[0].y, p[2].y), b = std::max(p[0].y, p[2].y);
        return px >= l && px < r && py >= t && py < b;
    }
    constexpr int kMaxEdges = 64;
    if (count > kMaxEdges) return false;
    long long crossings[kMaxEdges];
    int n = 0;
    const POINT* prev = &points[count - 1];
    for (int i = 0; i < count; prev = &points[i], ++i) {
        const POINT* cur = &points[i];
        const POINT* top = prev->y > cur->y ? cur : prev;
        const POINT* bottom = prev->y > cur->y ? prev : cur;
        if (top->y == bottom->y) continue;
        // The edge covers the scanlines top.y .. bottom.y - 1.
        if (py < top->y || py >= bottom->y) continue;
        EdgeStepper edge(static_cast<long long>(bottom->y) - top->y, top->x, bottom->x);
        for (long long y = top->y; y < py; ++y) edge.Step();
        crossings[n++] = edge.x;
    }
    std::sort(crossings, crossings + n);
    for (int i = 0; i + 1 < n; i += 2)
        if (px >= crossings[i] && px < crossings[i + 1]) return true;
    return false;
}

}  // namespace lxskin
