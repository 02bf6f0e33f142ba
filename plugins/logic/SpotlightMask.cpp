/*
 * Fills an image with black, a ring and a clear hole by working out, for each row, where the outer
 * and inner edges of the ring cross it. Both edges come from one outline, grown and shrunk by half
 * the pen width, and pixels are judged by their centres. DragMaskPixel answers the same question
 * for a single pixel from the shape's equation, without the row spans. BlendOver is independent of
 * them and lays one premultiplied image over another.
 */
#include "SpotlightMask.h"

#include <algorithm>
#include <cmath>

namespace bcn {
namespace {

// The outline the ring pen follows: centre and half sizes as the full drawing takes them.
struct Outline {
    double cx, cy, a, b;
};

Outline OutlineOf(const RECT& hole) {
    // Whole-number halves: a hole from 0 to 101 gets centre 50 and half size 50, so its outline
    // ends at 100.
    const int hw = (hole.right - hole.left) / 2;
    const int hh = (hole.bottom - hole.top) / 2;
    return Outline{static_cast<double>((hole.left + hole.right) / 2),
                   static_cast<double>((hole.top + hole.bottom) / 2), static_cast<double>(hw),
                   static_cast<double>(hh)};
}

// The columns [x0, x1) whose pixel centres lie inside the shape grown by grow (negative: shrunk)
// on row y; empty (x0 >= x1) when the row misses it.
void Span(const Outline& o, HoleShape shape, double grow, int y, int width, int* x0, int* x1) {
    const double a = o.a + grow;
    const double b = o.b + grow;
    const double dy = y + 0.5 - o.cy;
    double left, right;
    // A shape shrunk to nothing, or a row at or beyond its top or bottom, gives an empty span.
    // This also keeps the root below from a negative argument and the division from a zero b.
    if (a <= 0 || b <= 0 || std::fabs(dy) >= b) {
        *x0 = *x1 = 0;
        return;
    }
    if (shape == HoleShape::Circle) {
        const double half = a * std::sqrt(1.0 - (dy * dy) / (b * b));
        left = o.cx - half;
        right = o.cx + half;
    } else {
        left = o.cx - a;
        right = o.cx + a;
    }
    // Pixel x is inside when left < x + 0.5 < right.
    const double first = std::floor(left - 0.5) + 1;
    // An outline from 10 to 20 gives first = 10 and last = 20, thus columns 10 to 19. Clamping to
    // the width then keeps the writes inside the row.
    const double last = std::ceil(right - 0.5);  // exclusive
    *x0 = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(width)));
    *x1 = static_cast<int>(std::clamp(last, 0.0, static_cast<double>(width)));
    if (*x1 < *x0) *x1 = *x0;
}

void Fill(std::uint32_t* row, int x0, int x1, std::uint32_t v) {
    if (x1 > x0) std::fill(row + x0, row + x1, v);
}

}  // namespace

void DrawDragMask(const PixelRows& pixels, const RECT& hole, HoleShape shape, std::uint32_t ring) {
    const Outline o = OutlineOf(hole);
    const double half = kRingPenWidth / 2.0;
    for (int y = 0; y < pixels.height; ++y) {
        std::uint32_t* row = pixels.Row(y);
        int ox0, ox1, ix0, ix1;
        // A hole 200 pixels wide has an outer half width of 115 and an inner one of 85.
        Span(o, shape, half, y, pixels.width, &ox0, &ox1);
        Span(o, shape, -half, y, pixels.width, &ix0, &ix1);
        if (ox1 <= ox0) {
            Fill(row, 0, pixels.width, kOpaqueBlack);
            continue;
        }
        // The spans run from left to right and together cover the row, so old pixels need no
        // clearing first.
        Fill(row, 0, ox0, kOpaqueBlack);
        if (ix1 > ix0) {
            Fill(row, ox0, ix0, ring);
            Fill(row, ix0, ix1, 0);
            Fill(row, ix1, ox1, ring);
        } else {
            // Rows through the ring's top or bottom, or whose hole part lies outside the image,
            // have no inner span.
            Fill(row, ox0, ox1, ring);
        }
        Fill(row, ox1, pixels.width, kOpaqueBlack);
    }
}

std::uint32_t DragMaskPixel(int x, int y, const RECT& hole, HoleShape shape, std::uint32_t ring) {
    const Outline o = OutlineOf(hole);
    const double half = kRingPenWidth / 2.0;
    auto inside = [&](double grow) {
        const double a = o.a + grow, b = o.b + grow;
        if (a <= 0 || b <= 0) return false;
        const double dx = x + 0.5 - o.cx, dy = y + 0.5 - o.cy;
        if (shape == HoleShape::Circle) return (dx * dx) / (a * a) + (dy * dy) / (b * b) < 1.0;
        return std::fabs(dx) < a && std::fabs(dy) < b;
    };
    // The inner shape is tested first, since it lies within the outer one and would otherwise
    // count as ring.
    if (inside(-half)) return 0;
    if (inside(half)) return ring;
    return kOpaqueBlack;
}

void BlendOver(const PixelRows& dst, const PixelRows& src, int x, int y) {
    // Clipping is done in source coordinates: x = -10 starts at source column 10, which lands on
    // target column 0. When the images do not meet, the loops do not run.
    const int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
    const int sx1 = std::min(src.width, dst.width - x), sy1 = std::min(src.height, dst.height - y);
    for (int sy = sy0; sy < sy1; ++sy) {
        const std::uint32_t* s = src.Row(sy);
        std::uint32_t* d = dst.Row(y + sy) + x;
        for (int sx = sx0; sx < sx1; ++sx) {
            const std::uint32_t p = s[sx];
            const std::uint32_t a = p >> 24;
            if (a == 0) continue;
            if (a == 255) {
                d[sx] = p;
                continue;
            }
            const std::uint32_t q = d[sx];
            const std::uint32_t inv = 255 - a;
            std::uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // The source is already multiplied by its alpha, so only the target is scaled,
                // with 127 added for rounding. A source channel of 128 at alpha 128 over 200 gives
                // 128 + 100 = 228.
                const std::uint32_t c = ((p >> shift) & 0xFF) + (((q >> shift) & 0xFF) * inv + 127) / 255;
                // The cap keeps a colour larger than its alpha from carrying into the next
                // channel.
                out |= std::min<std::uint32_t>(c, 255) << shift;
            }
            d[sx] = out;
        }
    }
}

}  // namespace bcn
