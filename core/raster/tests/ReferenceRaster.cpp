// The grey rasteriser as it was first built, one pixel at a time: the reference that the
// rasteriser's faster runs are held against byte for byte (tests only).
//
// The grey rasteriser samples shapes at integer pixel coordinates: a solid core of 255 and soft
// edges built from gradational shapes whose value falls linearly to 0 across the feather, all
// combined by taking the maximum. Single precision throughout, except where a truncation must
// not round up (the gradational quadrilateral's value).
//
// Every float that becomes an index is clamped first: coordinates may be huge, slopes may be
// infinite or NaN (a horizontal edge, an overflowing product), and converting such values to
// int is undefined.

#include "tests/ReferenceRaster.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace ReferenceRaster {

using lxboard::raster::Plane;
namespace {

struct Pt {
    float x;
    float y;
};

bool Usable(const Plane& p) {
    return p.bits != nullptr && p.width > 0 && p.height > 0 && p.stride >= p.width;
}

bool Finite(float v) { return std::isfinite(v); }

// ceil without a library call (baseline x86-64 has no rounding instruction): below 2^23 in
// magnitude through truncation; anything larger, infinite or NaN is already integral or hopeless
// and passes through unchanged.
inline float Ceil(float v) {
    if (!(std::fabs(v) < 8388608.0f)) return v;
    const float t = static_cast<float>(static_cast<int>(v));
    return t < v ? t + 1.0f : t;
}

// An integral-valued float (after ceil) as an int within [lo, hi]; NaN gives nanValue.
inline int ToIndex(float v, int lo, int hi, int nanValue) {
    if (v != v) return nanValue;
    if (v <= static_cast<float>(lo)) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

inline BYTE* RowPtr(const Plane& p, int y) {
    return p.bits + static_cast<std::ptrdiff_t>(p.height - 1 - y) * p.stride;
}

// Solid spans: the core is written without reading.
struct SolidSpan {
    void Row(int) {}
    void operator()(BYTE* row, int xl, int xr) const {
        std::memset(row + xl, 255, static_cast<std::size_t>(xr - xl));
    }
};

// Spans whose value falls with the signed distance from the line P0P1, in units of 1/255 of the
// feather: s = ((x - x0)(y1 - y0) - (y - y0)(x1 - x0)) / len * 255 / feather.
struct GradSpan {
    float x0, y0, ex, ey, k;
    float rowTerm = 0;

    GradSpan(Pt p0, Pt p1, float feather) : x0(p0.x), y0(p0.y), ex(p1.x - p0.x), ey(p1.y - p0.y) {
        const float len = std::sqrt(ex * ex + ey * ey);
        const float scale = 255.0f / feather;
        k = scale / len;
    }
    void Row(int y) { rowTerm = (static_cast<float>(y) - y0) * ex; }
    void operator()(BYTE* row, int xl, int xr) const {
        const float a = ey, b = rowTerm, kk = k, ox = x0;
        for (int x = xl; x < xr; ++x) {
            const float s = ((static_cast<float>(x) - ox) * a - b) * kk;
            // 255 for s < 0, trunc(255 - s) within [0, 255], 0 beyond; NaN adds nothing.
            const double d = 255.0 - static_cast<double>(s);
            const int v = d >= 255.0 ? 255 : (d >= 0.0 ? static_cast<int>(d) : 0);
            row[x] = static_cast<BYTE>(v > row[x] ? v : row[x]);
        }
    }
};

// Rows ra .. rb-1 between the left edge P->Q and the right edge R->S. Row bounds are already
// within [0, height].
template <class Span>
void Band(const Plane& pl, int ra, int rb, Pt P, Pt Q, Pt R, Pt S, Span& span) {
    if (ra >= rb) return;
    const float ldx = Q.x - P.x, ldy = Q.y - P.y;
    const float rdx = S.x - R.x, rdy = S.y - R.y;
    const int w = pl.width;
    BYTE* row = RowPtr(pl, ra);
    for (int y = ra; y < rb; ++y, row -= pl.stride) {
        const float fy = static_cast<float>(y);
        const int xl = ToIndex(Ceil((fy - P.y) * ldx / ldy + P.x), 0, w, w);
        const int xr = ToIndex(Ceil((fy - R.y) * rdx / rdy + R.x), 0, w, 0);
        if (xl < xr) {
            span.Row(y);
            span(row, xl, xr);
        }
    }
}

// The row rule shared by both quadrilateral fills.
template <class Span>
void Quad(const Plane& pl, const Pt (&c)[4], Span& span) {
    // Rotate so that the list starts at a topmost corner.
    int start;
    if (c[0].y <= c[1].y) {
        if (c[2].y <= c[0].y)
            start = c[2].y < c[3].y ? 2 : 3;
        else
            start = c[0].y < c[3].y ? 0 : 3;
    } else {
        if (c[2].y <= c[1].y)
            start = c[2].y < c[3].y ? 2 : 3;
        else
            start = c[1].y < c[3].y ? 1 : 3;
    }
    Pt V[4];
    for (int i = 0; i < 4; ++i) V[i] = c[(start + i) & 3];

    float rf[4];
    for (int i = 0; i < 4; ++i) rf[i] = Ceil(V[i].y);
    // Selection sort of corners 1..3 by row, swapping only on a strictly smaller row.
    int ord[3] = {1, 2, 3};
    for (int i = 0; i < 2; ++i) {
        int m = i;
        for (int j = i + 1; j < 3; ++j)
            if (rf[ord[j]] < rf[ord[m]]) m = j;
        if (m != i) {
            const int t = ord[i];
            ord[i] = ord[m];
            ord[m] = t;
        }
    }
    int r[4];
    for (int i = 0; i < 4; ++i) r[i] = ToIndex(rf[i], 0, pl.height, 0);
    const int a = ord[0], b = ord[1], k = ord[2];

    if (a == 2) {
        // Crossing case: corner 2 (opposite the first) comes second in row order.
        Pt e[4];
        for (int i = 0; i < 4; ++i) e[i] = {V[(i + 1) & 3].x - V[i].x, V[(i + 1) & 3].y - V[i].y};
        const float T0 = e[0].x * e[3].y - e[0].y * e[3].x;
        const float T1 = e[1].x * e[0].y - e[1].y * e[0].x;
        const float T2 = e[2].x * e[1].y - e[2].y * e[1].x;
        const float T3 = e[3].x * e[2].y - e[3].y * e[2].x;
        const float P = T0 * T1 * T2 * T3;
        if (P < 0) return;  // concave
        const Pt L1end = (T0 * T1 >= 0) ? V[3] : V[1];
        const Pt L2end = (T0 * T1 >= 0) ? V[1] : V[3];
        const Pt d1{L1end.x - V[0].x, L1end.y - V[0].y};
        const Pt d2{L2end.x - V[2].x, L2end.y - V[2].y};
        const float D = d2.y * d1.x - d1.y * d2.x;
        if (D == 0) return;
        const float yi = (d1.x * d2.y * V[0].y + (V[2].x - V[0].x) * d1.y * d2.y - d1.y * d2.x * V[2].y) / D;
        const float rif = Ceil(yi);
        // Upper triangle. Its edges leave the apex in the quadrilateral's own turning order:
        // from corner 0 toward 1 (left) and 3 (right), from corner 2 toward 3 (left) and 1
        // (right), so that the counter-clockwise lobe is filled whichever corner is its apex.
        const bool upperAt0 = T0 > 0;
        const Pt s = upperAt0 ? V[0] : V[2];
        const int rs = upperAt0 ? r[0] : r[2];
        if (yi != s.y && V[3].x != V[1].x) {
            const int end = ToIndex(rif, 0, pl.height, 0);
            if (upperAt0)
                Band(pl, rs, end, s, V[1], s, V[3], span);
            else
                Band(pl, rs, end, s, V[3], s, V[1], span);
        }
        // Lower triangle.
        const bool lowerAt3 = T1 <= 0;
        const Pt apex = lowerAt3 ? V[3] : V[1];
        const Pt left = lowerAt3 ? V[2] : V[0];
        const Pt right = lowerAt3 ? V[0] : V[2];
        const int ra = lowerAt3 ? r[3] : r[1];
        if (yi != apex.y && left.x != right.x) {
            const int begin = ToIndex(rif, 0, pl.height, pl.height);
            Band(pl, begin, ra, apex, left, apex, right, span);
        }
        return;
    }

    // General case: three bands.
    if (V[a].y != V[0].y && V[3].x != V[1].x) Band(pl, r[0], r[a], V[0], V[1], V[0], V[3], span);
    if (V[b].y != V[a].y) {
        if (V[1].y <= V[3].y)
            Band(pl, r[a], r[b], V[1], V[2], V[3], V[0], span);
        else
            Band(pl, r[a], r[b], V[0], V[1], V[2], V[3], span);
    }
    const int km = (k + 3) & 3, kp = (k + 1) & 3;
    if (V[b].y != V[k].y && V[km].x != V[kp].x) Band(pl, r[b], r[k], V[k], V[km], V[k], V[kp], span);
}

bool AllFinite(std::initializer_list<float> v) {
    for (float f : v)
        if (!Finite(f)) return false;
    return true;
}

}  // namespace

void FillQuadrilateral(const Plane& plane, float x0, float y0, float x1, float y1, float x2, float y2,
                       float x3, float y3) {
    if (!Usable(plane) || !AllFinite({x0, y0, x1, y1, x2, y2, x3, y3})) return;
    const Pt c[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    SolidSpan span;
    Quad(plane, c, span);
}

void FillGradationalQuadrilateral(const Plane& plane, float x0, float y0, float x1, float y1, float x2,
                                  float y2, float x3, float y3, float feather) {
    if (!Usable(plane) || !AllFinite({x0, y0, x1, y1, x2, y2, x3, y3, feather})) return;
    const Pt c[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    GradSpan span(c[0], c[1], feather);
    Quad(plane, c, span);
}

void FillCircle(const Plane& plane, float cx, float cy, float r) {
    if (!Usable(plane) || !AllFinite({cx, cy, r}) || r < 0) return;
    const int w = plane.width, h = plane.height;
    const int y0 = ToIndex(Ceil(cy - r), 0, h, h);
    const int y1 = ToIndex(Ceil(cy + r), 0, h, 0);
    const float rr = r * r;
    BYTE* row = RowPtr(plane, y0);
    for (int y = y0; y < y1; ++y, row -= plane.stride) {
        const float dy = static_cast<float>(y) - cy;
        const float hw = std::sqrt(rr - dy * dy);
        const int xl = ToIndex(Ceil(cx - hw), 0, w, w);
        const int xr = ToIndex(Ceil(cx + hw), 0, w, 0);
        if (xl < xr) std::memset(row + xl, 255, static_cast<std::size_t>(xr - xl));
    }
}

namespace {

// One run of the ring, columns xa .. xb inclusive (already within the row).
inline void RingRun(BYTE* row, int xa, int xb, float cx, float A, float rr, float RR, float r, float k) {
    for (int x = xa; x <= xb; ++x) {
        const float dx = static_cast<float>(x) - cx;
        const float M = A + dx * dx;
        int v;
        if (rr > M) {
            v = 255;
        } else if (RR < M) {
            v = 0;
        } else {
            const float t = 255.0f - k * (std::sqrt(M) - r);
            v = t >= 255.0f ? 255 : (t >= 0.0f ? static_cast<int>(t) : 0);
        }
        if (v > row[x]) row[x] = static_cast<BYTE>(v);
    }
}

}  // namespace

void FillGradationalCircle(const Plane& plane, float cx, float cy, float r, float R) {
    if (!Usable(plane) || !AllFinite({cx, cy, r, R})) return;
    const int w = plane.width, h = plane.height;
    const float k = 255.0f / (R - r);
    const float rr = r * r, RR = R * R;
    const int y0 = ToIndex(Ceil(cy - R), 0, h, h);
    const int y1 = ToIndex(Ceil(cy + R), -1, h - 1, -1);
    if (y0 > y1) return;
    BYTE* row = RowPtr(plane, y0);
    for (int y = y0; y <= y1; ++y, row -= plane.stride) {
        const float dy = static_cast<float>(y) - cy;
        const float A = dy * dy;
        const float Ho = std::sqrt(RR - A);
        const int j = ToIndex(Ceil(cx - Ho), 0, w, w);
        const int n = ToIndex(Ceil(cx + Ho), -1, w - 1, -1);
        if (j > n) continue;
        if (rr - A > 0) {
            // The row crosses the inner disc: only the two side runs.
            const float Hi = std::sqrt(rr - A);
            const int e1 = ToIndex(Ceil(cx - Hi), -1, w - 1, -1);
            const int b2 = ToIndex(Ceil(cx + Hi), 0, w, w);
            RingRun(row, j, e1, cx, A, rr, RR, r, k);
            RingRun(row, b2, n, cx, A, rr, RR, r, k);
        } else {
            RingRun(row, j, n, cx, A, rr, RR, r, k);
        }
    }
}

void DrawLine(const Plane& plane, float x0, float y0, float w0, float x1, float y1, float w1, float feather,
              int skipStartCap) {
    if (!Usable(plane) || !AllFinite({x0, y0, w0, x1, y1, w1, feather})) return;
    const float r0 = static_cast<float>(w0 / 2.0), r1 = static_cast<float>(w1 / 2.0);
    const float dr = r0 - r1;
    const float c0 = r0 - 0.5f, c1 = r1 - 0.5f;
    const float o0 = r0 + feather, o1 = r1 + feather;
    const float dx = x1 - x0, dy = y1 - y0;
    const float len = std::sqrt(dx * dx + dy * dy);
    const float cx = dx / len, sy = dy / len;

    if (dr == 0) {
        if (len > 0) {
            const float nx = c0 * sy, ny = c0 * cx;
            ReferenceRaster::FillQuadrilateral(plane, x0 + nx, y0 - ny, x0 - nx, y0 + ny, x1 - nx, y1 + ny,
                                               x1 + nx, y1 - ny);
            const float ox = o0 * sy, oy = o0 * cx;
            ReferenceRaster::FillGradationalQuadrilateral(plane, x0 + nx, y0 - ny, x1 + nx, y1 - ny, x1 + ox,
                                                          y1 - oy, x0 + ox, y0 - oy, feather);
            ReferenceRaster::FillGradationalQuadrilateral(plane, x1 - nx, y1 + ny, x0 - nx, y0 + ny, x0 - ox,
                                                          y0 + oy, x1 - ox, y1 + oy, feather);
            ReferenceRaster::FillCircle(plane, x1, y1, c1);
            ReferenceRaster::FillGradationalCircle(plane, x1, y1, c1, c1 + feather);
        }
        if (!skipStartCap) {
            ReferenceRaster::FillCircle(plane, x0, y0, c0);
            ReferenceRaster::FillGradationalCircle(plane, x0, y0, c0, c0 + feather);
        }
        return;
    }

    // Different widths: the core lies between the outer tangent lines of the two discs.
    const float g = len * len - dr * dr;
    if (g > 0 && len > 0) {
        const float hgt = std::sqrt(g);
        const float a = dr / len;
        const float i = cx * a;
        const float hh = hgt / len;
        const float j = sy * hh;
        const float K = i + j, I = i - j;
        const float at = a * sy, mh = cx * hh;
        const float Dm = at - mh, Ap = at + mh;
        const float q0x = x0 + c0 * K, q0y = y0 + c0 * Dm;
        const float q1x = x0 + c0 * I, q1y = y0 + c0 * Ap;
        const float q2x = x1 + I * c1, q2y = y1 + Ap * c1;
        const float q3x = x1 + K * c1, q3y = y1 + Dm * c1;
        ReferenceRaster::FillQuadrilateral(plane, q0x, q0y, q1x, q1y, q2x, q2y, q3x, q3y);
        ReferenceRaster::FillGradationalQuadrilateral(plane, q0x, q0y, q3x, q3y, x1 + K * o1, y1 + Dm * o1,
                                                      x0 + K * o0, y0 + Dm * o0, feather);
        ReferenceRaster::FillGradationalQuadrilateral(plane, q2x, q2y, q1x, q1y, x0 + I * o0, y0 + Ap * o0,
                                                      x1 + I * o1, y1 + Ap * o1, feather);
    }
    if (!skipStartCap) {
        ReferenceRaster::FillCircle(plane, x0, y0, c0);
        ReferenceRaster::FillGradationalCircle(plane, x0, y0, c0, c0 + feather);
    }
    ReferenceRaster::FillCircle(plane, x1, y1, c1);
    ReferenceRaster::FillGradationalCircle(plane, x1, y1, c1, c1 + feather);
}

}  // namespace ReferenceRaster
