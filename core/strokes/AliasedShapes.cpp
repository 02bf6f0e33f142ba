/*
 * Paints hard-edged shapes into an 8-bit plane, overwriting each covered pixel with one value.
 * Both fillers sample at integer coordinates and go row by row: they work out in double precision
 * which x interval the shape covers, and Span turns that into pixels. The clip must pass through
 * Clamp first, because Span checks columns only against the clip and rows not at all. Polygon
 * outlines are drawn as one round-ended segment per edge.
 */
#include "AliasedShapes_p.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace BoardContentsInterface {
namespace Stroke {
namespace {

bool Usable(const lxboard::raster::Plane& p) {
    return p.bits != nullptr && p.width > 0 && p.height > 0 && p.stride >= p.width;
}

// A clip wholly outside the plane comes back inverted (left at or past right, or top at or past
// bottom), which the row loops and Span treat as empty.
ShapeClip Clamp(const lxboard::raster::Plane& p, const ShapeClip& c) {
    ShapeClip r = c;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, p.width);
    r.bottom = std::min(r.bottom, p.height);
    return r;
}

// Rows are stored bottom-up: with height 100, y = 0 lies 99 strides into the buffer.
BYTE* Row(const lxboard::raster::Plane& p, int y) {
    return p.bits + static_cast<std::ptrdiff_t>(p.height - 1 - y) * p.stride;
}

// Narrows [lo, hi] to the x with kLo <= c * x + k <= kHi; false when nothing is left.
bool Narrow(double c, double k, double kLo, double kHi, double& lo, double& hi) {
    if (c == 0) {
        return k >= kLo && k <= kHi;
    }
    double a = (kLo - k) / c;
    double b = (kHi - k) / c;
    // Dividing by a negative c reverses the bounds: c = -2, k = 0 and the range 2..10 give -1 and
    // -5, swapped to -5..-1.
    if (a > b) {
        std::swap(a, b);
    }
    lo = std::max(lo, a);
    hi = std::min(hi, b);
    return lo <= hi;
}

void Span(const lxboard::raster::Plane& p, const ShapeClip& c, int y, double x0, double x1, BYTE v) {
    // Written as a negation so that a NaN bound is rejected along with an empty interval.
    if (!(x0 <= x1)) {
        return;
    }
    // Limits are applied while still in double, so bounds as large as 1e300 never reach the int
    // casts. 2.3..5.7 paints columns 3, 4 and 5.
    const double lo = std::max(std::ceil(x0), static_cast<double>(c.left));
    const double hi = std::min(std::floor(x1), static_cast<double>(c.right - 1));
    if (lo > hi) {
        return;
    }
    BYTE* row = Row(p, y);
    std::fill(row + static_cast<int>(lo), row + static_cast<int>(hi) + 1, v);
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

void FillPolygonAliased(const lxboard::raster::Plane& plane, const ShapeClip& clipIn, const float* xs,
                        const float* ys, int n, BYTE value) {
    if (!Usable(plane) || n < 3) {
        return;
    }
    const ShapeClip clip = Clamp(plane, clipIn);
    float minY = ys[0];
    float maxY = ys[0];
    for (int i = 0; i < n; ++i) {
        if (!Finite(xs[i]) || !Finite(ys[i])) {
            return;
        }
        minY = std::min(minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    const int y0 = std::max(clip.top, static_cast<int>(std::max(std::ceil(minY), -1.0f)));
    const int y1 = std::min(clip.bottom - 1, static_cast<int>(std::min(std::floor(maxY), 1e9f)));
    std::vector<double> cross;
    cross.reserve(static_cast<size_t>(n));
    for (int y = y0; y <= y1; ++y) {
        cross.clear();
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            const double ya = ys[i];
            const double yb = ys[j];
            if (ya == yb) {
                continue;
            }
            // Each edge owns its smaller y but not its larger one, so a corner where the outline
            // carries on downwards counts once and the crossings stay even in number. A square
            // from y = 0 to 4 paints rows 0 to 3.
            if ((y >= ya && y < yb) || (y >= yb && y < ya)) {
                cross.push_back(xs[i] + (y - ya) * (static_cast<double>(xs[j]) - xs[i]) / (yb - ya));
            }
        }
        std::sort(cross.begin(), cross.end());
        // Sorted crossings are taken in pairs, the even-odd rule: areas the outline covers twice
        // stay unpainted. Crossings 2 and 5 paint columns 2, 3 and 4.
        for (size_t k = 0; k + 1 < cross.size(); k += 2) {
            // [a, b): the right boundary is not inside.
            Span(plane, clip, y, cross[k], std::nextafter(cross[k + 1], -1e300), value);
        }
    }
}

void StrokeSegmentAliased(const lxboard::raster::Plane& plane, const ShapeClip& clipIn, float x0, float y0,
                          float x1, float y1, float radius, BYTE value) {
    if (!Usable(plane) || !Finite(x0) || !Finite(y0) || !Finite(x1) || !Finite(y1) || !Finite(radius) ||
        radius < 0) {
        return;
    }
    const ShapeClip clip = Clamp(plane, clipIn);
    const double r = radius;
    const double dx = static_cast<double>(x1) - x0;
    const double dy = static_cast<double>(y1) - y0;
    const double len2 = dx * dx + dy * dy;
    const double len = std::sqrt(len2);
    const int top = std::max(clip.top, static_cast<int>(std::ceil(std::min(y0, y1) - r)));
    const int bottom = std::min(clip.bottom - 1, static_cast<int>(std::floor(std::max(y0, y1) + r)));
    for (int y = top; y <= bottom; ++y) {
        // Starts as an empty interval that the discs and the band widen. The whole shape is
        // convex, so its part of a row is one interval and min/max is enough.
        double lo = 1e300;
        double hi = -1e300;
        auto disc = [&](double cx, double cy) {
            const double h2 = r * r - (y - cy) * (y - cy);
            if (h2 >= 0) {
                const double h = std::sqrt(h2);
                lo = std::min(lo, cx - h);
                hi = std::max(hi, cx + h);
            }
        };
        disc(x0, y0);
        disc(x1, y1);
        // Without this test a zero-length segment would satisfy both conditions for every x, and
        // the entire clipped row would be painted.
        if (len2 > 0) {
            // The band between the caps: 0 <= (P - A).d <= |d|^2 and |(P - A) x d| <= r |d|.
            double a = -1e300;
            double b = 1e300;
            const double ry = y - static_cast<double>(y0);
            // Both conditions are linear in x once the row is fixed. For a horizontal segment the
            // second has no x term, so it just accepts or rejects the row.
            if (Narrow(dx, -dx * x0 + ry * dy, 0, len2, a, b) &&
                Narrow(-dy, dy * x0 + dx * ry, -r * len, r * len, a, b)) {
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
        }
        Span(plane, clip, y, lo, hi, value);
    }
}

void StrokePolygonAliased(const lxboard::raster::Plane& plane, const ShapeClip& clip, const float* xs,
                          const float* ys, int n, float penWidth, BYTE value) {
    // At least half a pixel of radius, so a thin pen still leaves a continuous line.
    const float r = std::max(penWidth, 1.0f) / 2;
    if (n == 1) {
        StrokeSegmentAliased(plane, clip, xs[0], ys[0], xs[0], ys[0], r, value);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        StrokeSegmentAliased(plane, clip, xs[i], ys[i], xs[j], ys[j], r, value);
    }
}

}  // namespace Stroke
}  // namespace BoardContentsInterface
