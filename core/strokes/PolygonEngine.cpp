// The regular polygon: a rubber-band shape (regular polygon, star, ellipse or straight line)
// stretched between the pen-down point and the pen, outlined in the line colour (coverage 127)
// and filled with the surface colour (coverage 255). The shapes are drawn aliased by our own
// rasteriser, so the result is the same to the pixel on every platform.

#include "Engines_p.h"

#include "AliasedShapes_p.h"

#include <algorithm>
#include <cmath>

namespace BoardContentsInterface {
namespace Stroke {

namespace {
// Every point after the first wipes the previous shape from a coverage buffer and draws the whole
// shape again between the anchor and the new position. The constructor decodes the shape byte into
// corner positions scaled to a unit box, RenderShape stretches them over the dragged box, and Draw
// maps the buffer's bytes to line or surface colour. m_anchorX and m_anchorY stay at the pen-down
// point while m_curX and m_curY remember the last position, which tells RenderPoint what to wipe.
// That works only if drawing and wiping use the same m_halfWidth.
constexpr BYTE kOutline = 127;
// The byte picks the colour as well as the strength: 1 to 127 index m_outline, 128 to 255 index
// m_fill after 128 is taken off. Both constants therefore land on entry 127, the strongest of
// their table.
constexpr BYTE kFill = 255;
}  // namespace

CRegularPolygonDrawable::CRegularPolygonDrawable(const RegularPolygonToolInfo& tool, const LineInfo& line,
                                                 const SurfaceInfo& surface, int width, int height,
                                                 DrawingObjectArray* previous)
    // A zero-width line is drawn one pixel wide; its boxes are inflated to match, so that the
    // rubber band clears all of it again.
    : CPointDrawable(previous),
      m_lineWidth(line.width),
      m_halfWidth(((line.width == 0 ? 1 : line.width) + 1) / 2),
      m_buffer(PolygonEngine(), width, height) {
    for (unsigned i = 0; i < 128; ++i) {
        // Spreads 0 to 127 over 0 to 255 with rounding: 1 gives 2, 64 gives 129 and 127 gives 255.
        const unsigned v = (i * 255u + 64u) / 127u;
        m_outline[i] = TableEntry(line.color, v);
        m_fill[i] = TableEntry(surface.value, v);
    }
    const BYTE bits = tool.shape;
    // The low three bits give the corner count, with two special values: 0 stands for 8 corners
    // and 1 becomes 0, the ellipse. A count of 2 is the straight line.
    int n = bits & 7;
    if (n == 0) {
        n = 8;
    } else if (n == 1) {
        n = 0;
    }
    const double turn = 4 * std::acos(0.0);
    // The top three bits turn the shape in eighths of a full turn, so 0x25 is a pentagon turned by
    // 45 degrees. Ellipse and line ignore the rotation.
    const double rotation = ((bits >> 5) & 7) * turn / 8;
    // The star bit counts only from 5 corners up; with fewer it is ignored and the plain polygon
    // is drawn.
    const bool star = (bits & 8) != 0 && n >= 5;
    if (n > 2) {
        if (star) {
            n *= 2;
        }
        for (int i = 0; i < n; ++i) {
            const double a = (turn / n) * i + rotation;
            // Without rotation, corner 0 lies at (0, -1), the top, because y grows downwards.
            m_cx[i] = static_cast<float>(std::sin(a));
            m_cy[i] = static_cast<float>(-std::cos(a));
            if (star && (i & 1)) {
                // Every second corner of a star is pulled inwards. n is already doubled here, so
                // five points give 0.05 * 10 = 0.5 of the radius and eight points give 0.8.
                m_cx[i] *= 0.05f * n;
                m_cy[i] *= 0.05f * n;
            }
        }
        float minX = m_cx[0], maxX = m_cx[0], minY = m_cy[0], maxY = m_cy[0];
        for (int i = 1; i < n; ++i) {
            minX = std::min(minX, m_cx[i]);
            maxX = std::max(maxX, m_cx[i]);
            minY = std::min(minY, m_cy[i]);
            maxY = std::max(maxY, m_cy[i]);
        }
        for (int i = 0; i < n; ++i) {
            // Scales the corners so that they touch all four sides of the unit box; the drawn
            // shape then fills the dragged box exactly, whatever its rotation. With three or more
            // corners neither extent is zero.
            m_cx[i] = (m_cx[i] - minX) / (maxX - minX);
            m_cy[i] = (m_cy[i] - minY) / (maxY - minY);
        }
    }
    // From here on 0 means ellipse, 2 a line, and anything else the number of corners, at most 16
    // for a star.
    m_count = n;
}

CRegularPolygonDrawable::~CRegularPolygonDrawable() = default;

int CRegularPolygonDrawable::AddPoint(MousePt pt) {
    try {
        tagDrawPt d;
        d.pt = pt;
        d.time = m_total + pt.time;
        m_input.push_back(d);
        m_total = d.time;
    } catch (const std::bad_alloc&) {
        // No memory: the point is not kept.
    }
    return m_total;
}

void CRegularPolygonDrawable::RenderShape(int x, int y) {
    CLxBitmap* buffer = m_buffer.Get();
    if (buffer == nullptr) {
        return;
    }
    const lxboard::raster::Plane plane = PlaneOf(buffer);
    const RECT box = InflatedPoint(m_anchorX, m_anchorY, x, y, m_halfWidth);
    // Nothing leaves the box that the next point clears again.
    const ShapeClip clip = {box.left, box.top, box.right, box.bottom};
    const float ax = static_cast<float>(m_anchorX);
    const float ay = static_cast<float>(m_anchorY);
    const float pen = static_cast<float>(m_lineWidth);
    float xs[512];
    float ys[512];
    if (m_count == 2) {
        // Half of at least one pixel, so a zero-width line still shows.
        StrokeSegmentAliased(plane, clip, ax, ay, float(x), float(y), std::max(pen, 1.0f) / 2, kOutline);
        return;
    }
    int n;
    if (m_count == 0) {
        // The ellipse inscribed in the box from the anchor to the pen, as a fine polygon.
        const float cx = (ax + x) / 2;
        const float cy = (ay + y) / 2;
        const float rx = std::fabs(x - ax) / 2;
        const float ry = std::fabs(y - ay) / 2;
        // The number of corners grows with the size, from 16 up to the 512 that xs and ys can
        // hold: radii of 50 and 30 give 160.
        n = static_cast<int>(std::min(512.0f, std::max(16.0f, (rx + ry) * 2)));
        const double turn = 4 * std::acos(0.0);
        for (int i = 0; i < n; ++i) {
            const double a = turn * i / n;
            xs[i] = static_cast<float>(cx + rx * std::cos(a));
            ys[i] = static_cast<float>(cy + ry * std::sin(a));
        }
    } else {
        n = m_count;
        for (int i = 0; i < n; ++i) {
            // Dragging left or up mirrors the shape.
            xs[i] = static_cast<float>(static_cast<int>((x - ax) * m_cx[i] + ax));
            ys[i] = static_cast<float>(static_cast<int>((y - ay) * m_cy[i] + ay));
        }
    }
    FillPolygonAliased(plane, clip, xs, ys, n, kFill);
    // Drawn after the fill, so that the outline has the last word where the two overlap.
    StrokePolygonAliased(plane, clip, xs, ys, n, pen, kOutline);
}

RECT CRegularPolygonDrawable::RenderPoint(const tagDrawPt& p) {
    const int x = p.pt.x;
    const int y = p.pt.y;
    if (p.pt.flags & MOUSEPT_FIRST) {
        m_inside = (p.pt.flags & MOUSEPT_LAST) == 0;
        m_anchorX = m_curX = x;
        m_anchorY = m_curY = y;
        RenderShape(x, y);
        return InflatedPoint(x, y, x, y, m_halfWidth);
    }
    if (p.pt.flags & MOUSEPT_LAST) {
        m_inside = false;
    }
    // Must be computed before m_curX and m_curY change: it is the box RenderShape was clipped to
    // last time.
    const RECT before = InflatedPoint(m_curX, m_curY, m_anchorX, m_anchorY, m_halfWidth);
    if (CLxBitmap* buffer = m_buffer.Get()) {
        buffer->Clean(before);
    }
    RenderShape(x, y);
    const RECT after = InflatedPoint(x, y, m_anchorX, m_anchorY, m_halfWidth);
    m_curX = x;
    m_curY = y;
    // Both boxes are reported because a shrinking shape uncovers pixels. If the pen goes back from
    // 50 to 20, the area beyond 20 has to be repainted too.
    return Rectangle::UnionRect(&before, &after);
}

int CRegularPolygonDrawable::Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc,
                                  void* user, int) {
    if (upTo < m_reached) {
        return static_cast<int>(m_reached);
    }
    RECT rendered = EmptyUnionRect;
    // Renders straight from m_input, since a rubber band has no bends to round.
    const unsigned result = RenderPending(m_input, m_next, m_reached, upTo, rendered,
                                          [this](size_t i) { return RenderPoint(m_input[i]); });
    if (rect != nullptr) {
        if (proc != nullptr) {
            RECT out = ClipToRendered(*rect, rendered);
            const tagARGB32_UNION* outline = m_outline;
            const tagARGB32_UNION* fill = m_fill;
            EmitRows(m_buffer.Get(), &out, source, proc, user, m_row,
                     [outline, fill](BYTE c, const tagARGB32_UNION* d) {
                         tagARGB32_UNION zero;
                         zero.argb = 0;
                         if (c == 0) {
                             return d != nullptr ? *d : zero;
                         }
                         const tagARGB32_UNION col = c < 128 ? outline[c] : fill[c - 128];
                         // Blending is needed only for a translucent colour over a pixel that has
                         // some alpha; in the other cases the colour goes out as it is.
                         if (d == nullptr || col.a == 255 || d->a == 0) {
                             return col;
                         }
                         return Over(col, *d);
                     });
        }
        *rect = rendered;
    }
    return static_cast<int>(result);
}

// ---- stroke ---------------------------------------------------------------------------------

namespace {
// As with the eraser, the negative level keeps the points away from the smoother, so the shape
// ends where the pen is.
const StrokeTraits kPolygonTraits = {-1, false, false, true, true};
}

CStrokeRegularPolygon::CStrokeRegularPolygon(const RegularPolygonToolInfo& tool, const LineInfo& line,
                                             const SurfaceInfo& surface, CLxBitmap& target,
                                             DrawingObjectArray* previous, INotify* notify)
    : CStrokeCommon(PolygonEngine(), kPolygonTraits, tool, target, notify),
      m_drawable(tool, line, surface, target.GetWidth(), target.GetHeight(), previous) {}

IStroke* CreatePolygonStroke(CLxBitmap& target, DrawingObjectArray* previous, IStroke::INotify* notify,
                             const EnvironmentInfo*, const ToolInfo* tool, const LineInfo* line,
                             const SurfaceInfo* surface) {
    // Line and surface are both dereferenced, so neither may be null, not even for a straight
    // line, which has no fill.
    return MakeStroke<CStrokeRegularPolygon>(ToolAs<RegularPolygonToolInfo>(tool), *line, *surface, target,
                                             previous, notify);
}

IDrawable* CreatePolygonDrawable(SIZE size, DrawingObjectArray* previous, const EnvironmentInfo*,
                                 const ToolInfo* tool, const LineInfo* line, const SurfaceInfo* surface) {
    return MakeObject<CRegularPolygonDrawable>(ToolAs<RegularPolygonToolInfo>(tool), *line, *surface, size.cx,
                                               size.cy, previous);
}

}  // namespace Stroke
}  // namespace BoardContentsInterface
