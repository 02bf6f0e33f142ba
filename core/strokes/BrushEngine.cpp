// The writing brush: a freehand line whose width grows while the ink has time to spread and
// thins when the brush moves fast, with the newest part of the line tapered to a point.

#include "Engines_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace BoardContentsInterface {
namespace Stroke {

namespace {
// 1 - 0.25 and 1 - 0.5, the weights of the running averages.
const float kKeepStep = 1 - 0.25f;
// Old and new weigh the same here: a width of 6 drawn toward 2 becomes 2 * 0.5 + 6 * 0.5 = 4.
const float kKeepWidth = 1 - 0.5f;
}  // namespace

CWritingBrushDrawable::CWritingBrushDrawable(const WritingBrushToolInfo& tool, const LineInfo& line,
                                             int width, int height, DrawingObjectArray* previous)
    : CPointDrawable(previous), m_tool(tool), m_line(line), m_buffer(BrushEngine(), width, height) {
    // One colour per coverage value, worked out up front so that Draw only has to look up the byte
    // it finds in the buffer.
    for (unsigned i = 0; i < 256; ++i) {
        m_table[i] = TableEntry(line.color, i);
    }
}

CWritingBrushDrawable::~CWritingBrushDrawable() = default;

// Sets p.width from the time and distance since the previous point, so points must come in output
// order and once each: every call moves the running state on. Slow ink widens step by step up to
// the line width, fast ink is pulled toward a narrower one.
void CWritingBrushDrawable::Widen(tagBrushPt& p) {
    const float lineW = static_cast<float>(m_line.width);
    const unsigned spread = m_tool.spreadTime;
    const unsigned threshold = m_tool.speedThreshold;
    const unsigned minWidthSpeed = m_tool.minWidthSpeed;
    const WORD minWidth = m_tool.minWidth;
    if (p.pt.flags & MOUSEPT_FIRST) {
        m_avgStep = 0;
        m_width = 1.0f;
    } else {
        const unsigned dt = static_cast<unsigned>(p.time) - m_prevTime;
        // Smoothing keeps one uneven interval from jerking the width: right after a pen-down, a
        // step of 8 gives 8 * 0.25 + 0 = 2. Corners that CCornerCutter makes from one bend share
        // its time, so the second adds a step of 0 and only lowers the average.
        m_avgStep = static_cast<float>(dt) * 0.25f + m_avgStep * kKeepStep;
        const float dx = static_cast<float>(p.pt.x - m_prevX);
        const float dy = static_cast<float>(p.pt.y - m_prevY);
        const float d = std::sqrt(dx * dx + dy * dy);
        // No time between points means no measurable speed: it counts as slow, never as an
        // infinite or undefined speed.
        const bool timed = m_avgStep > 0;
        const float v = timed ? d / m_avgStep * 10 : 0;
        const bool fast = timed && std::isfinite(v) && v >= static_cast<float>(threshold) + 1;
        if (fast) {
            float h;
            if (minWidthSpeed > threshold) {
                // Falls in a straight line from full width at threshold to 0 at minWidthSpeed,
                // with minWidth as the floor below. With threshold 20, minWidthSpeed 60, lineW 8
                // and v 50 it is (1 - 30 / 40) * 8 = 2. The condition above keeps the unsigned
                // difference from wrapping or being zero.
                h = (1 - (v - threshold) / static_cast<float>(minWidthSpeed - threshold)) * lineW;
            } else {
                h = minWidth;  // no range between the two speeds: straight to the minimum
            }
            if (h < minWidth) {
                h = minWidth;
            }
            m_width = h * 0.5f + m_width * kKeepWidth;
        } else {
            if (spread == 0) {
                m_width = lineW;  // no spreading time: full width at once
            } else {
                // The longer the averaged step, the more the ink spreads: lineW 8, average 2 and
                // spread 4 add 16 / 80 = 0.2 pixel.
                m_width = lineW * m_avgStep / static_cast<float>(spread * 20) + m_width;
            }
            if (m_width > lineW) {
                m_width = lineW;
            }
        }
    }
    // Also done for a pen-down point, so that the next point measures its step from here and not
    // from the line before.
    m_prevX = p.pt.x;
    m_prevY = p.pt.y;
    m_prevTime = static_cast<unsigned>(p.time);
    p.width = m_width;
}

int CWritingBrushDrawable::AddPoint(MousePt pt) {
    try {
        tagBrushPt d;
        d.pt = pt;
        // pt.time is the step since the previous point, the record keeps the running sum: steps 0,
        // 8, 8 become 0, 8, 16.
        d.time = m_total + pt.time;
        d.width = 0;
        m_input.push_back(d);
        m_total = d.time;
        // The cutter holds a bend back until the next point arrives, so output trails input until
        // the pen-up. Widths are set on what comes out, since those are the points that get drawn.
        m_cutter.Add(d, [this](const tagBrushPt& o) {
            tagBrushPt w = o;
            Widen(w);
            m_output.push_back(w);
        });
    } catch (const std::bad_alloc&) {
        // No memory: the point is not kept.
    }
    return m_total;
}

RECT CWritingBrushDrawable::Segment(const tagBrushPt& a, float wa, const tagBrushPt& b, float wb) {
    const int f = m_tool.feather;
    if (CLxBitmap* buffer = m_buffer.Get()) {
        lxboard::raster::DrawLine(PlaneOf(buffer), float(a.pt.x), float(a.pt.y), wa, float(b.pt.x),
                                  float(b.pt.y), wb, static_cast<float>(f), 1);
    }
    // Half the width, rounded, plus the feather: wa 5 gives 7 / 2 = 3 in whole numbers, and f on
    // top. The area is returned even when there is no buffer to draw in.
    const RECT ra = InflatedPoint(a.pt.x, a.pt.y, a.pt.x, a.pt.y, static_cast<int>(wa + 2) / 2 + f);
    const RECT rb = InflatedPoint(b.pt.x, b.pt.y, b.pt.x, b.pt.y, static_cast<int>(wb + 2) / 2 + f);
    return Rectangle::UnionRect(&ra, &rb);
}

RECT CWritingBrushDrawable::RenderPoint(size_t k) {
    const tagBrushPt& p = m_output[k];
    const int x = p.pt.x;
    const int y = p.pt.y;
    if (p.pt.flags & MOUSEPT_FIRST) {
        m_inside = (p.pt.flags & MOUSEPT_LAST) == 0;
        // Segment q runs from point q - 1 to q, so the first one of this line is k + 1 and the
        // pen-down point is never joined to the line before.
        m_tailStart = k + 1;
        if (CLxBitmap* buffer = m_buffer.Get()) {
            lxboard::raster::DrawLine(PlaneOf(buffer), float(x - 1), float(y), p.width, float(x), float(y),
                                      p.width, static_cast<float>(m_tool.feather), 0);
        }
        return InflatedPoint(x - 1, y, x, y, static_cast<int>(p.width + 2) / 2);
    }
    if (p.pt.flags & MOUSEPT_LAST) {
        m_inside = false;
    }
    const unsigned window = m_tool.spreadTime * 20u;
    const float lineW = static_cast<float>(m_line.width);
    const unsigned tk = static_cast<unsigned>(p.time);
    RECT r = EmptyUnionRect;
    size_t q = m_tailStart;
    // Segments older than the window are final: drawn once at full width.
    while (q < k && tk - static_cast<unsigned>(m_output[q].time) > window) {
        if (q > 0) {
            r = UnionNonEmpty(
                r, Segment(m_output[q - 1], m_output[q - 1].width, m_output[q], m_output[q].width));
        }
        ++q;
    }
    // Final segments are not drawn again by later points.
    m_tailStart = q;
    // These segments are drawn anew for each later point, with limits that loosen as they age,
    // until they pass the window. The loop stops short of k, whose own limit would be 0.
    for (; q < k; ++q) {
        if (q == 0) {
            continue;
        }
        const tagBrushPt& a = m_output[q - 1];
        const tagBrushPt& b = m_output[q];
        float wa = a.width;
        float wb = b.width;
        if (window != 0) {
            // The limit grows with age: with window 80 and lineW 8, a point 20 old may be 20 * 8 /
            // 80 = 2 wide. At age 80 it reaches the line width, so the taper meets the final part
            // without a step.
            wa = std::min(wa, static_cast<float>(tk - static_cast<unsigned>(a.time)) * lineW /
                                  static_cast<float>(window));
            wb = std::min(wb, static_cast<float>(tk - static_cast<unsigned>(b.time)) * lineW /
                                  static_cast<float>(window));
        }
        r = UnionNonEmpty(r, Segment(a, wa, b, wb));
    }
    return r;
}

// rect works both ways: on entry the area wanted, which counts only when proc is given, on return
// the whole area just rendered. If upTo lies behind what was already reached, the call leaves rect
// untouched.
int CWritingBrushDrawable::Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc,
                                void* user, int) {
    if (upTo < m_reached) {
        return static_cast<int>(m_reached);
    }
    RECT rendered = EmptyUnionRect;
    const unsigned result = RenderPending(m_output, m_next, m_reached, upTo, rendered,
                                          [this](size_t i) { return RenderPoint(i); });
    if (rect != nullptr) {
        if (proc != nullptr) {
            RECT out = ClipToRendered(*rect, rendered);
            const tagARGB32_UNION* table = m_table;
            EmitRows(m_buffer.Get(), &out, source, proc, user, m_row,
                     [table](BYTE c, const tagARGB32_UNION* d) {
                         tagARGB32_UNION zero;
                         zero.argb = 0;
                         if (c == 0) {
                             return d != nullptr ? *d : zero;
                         }
                         const tagARGB32_UNION col = table[c];
                         // Opaque ink, a missing source or a fully transparent source pixel needs
                         // no blending: the ink colour is the result.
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
const StrokeTraits kBrushTraits = {2, true, false, true, false};
}

CStrokeWritingBrush::CStrokeWritingBrush(const WritingBrushToolInfo& tool, const LineInfo& line,
                                         CLxBitmap& target, DrawingObjectArray* previous, INotify* notify)
    : CStrokeCommon(BrushEngine(), kBrushTraits, tool, target, notify),
      m_drawable(tool, line, target.GetWidth(), target.GetHeight(), previous) {}

IStroke* CreateBrushStroke(CLxBitmap& target, DrawingObjectArray* previous, IStroke::INotify* notify,
                           const EnvironmentInfo*, const ToolInfo* tool, const LineInfo* line,
                           const SurfaceInfo*) {
    // tool and line must not be null. The unnamed environment and surface arguments play no part
    // in the brush.
    return MakeStroke<CStrokeWritingBrush>(ToolAs<WritingBrushToolInfo>(tool), *line, target, previous,
                                           notify);
}

IDrawable* CreateBrushDrawable(SIZE size, DrawingObjectArray* previous, const EnvironmentInfo*,
                               const ToolInfo* tool, const LineInfo* line, const SurfaceInfo*) {
    return MakeObject<CWritingBrushDrawable>(ToolAs<WritingBrushToolInfo>(tool), *line, size.cx, size.cy,
                                             previous);
}

}  // namespace Stroke
}  // namespace BoardContentsInterface
