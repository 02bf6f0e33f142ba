// The eraser: a round brush of the eraser's radius whose coverage takes alpha away from the
// target; full coverage leaves transparent pixels.

#include "Engines_p.h"

#include <algorithm>

namespace BoardContentsInterface {
namespace Stroke {

// Points kept in m_input carry times; Draw turns those that are due into coverage in a private
// buffer, then lowers the alpha of the source pixels by that coverage as it emits rows. m_next is
// the first point not yet rendered and m_reached the time of the last one rendered, with -1 for
// none. AddPoint counts from m_reached, so a Draw up to the returned time belongs between two
// calls, as CStrokeCommon::Render does it. The drawable takes no lock of its own; CStrokeCommon
// calls it under m_render.
CEraseDrawable::CEraseDrawable(const EraserToolInfo& tool, int width, int height,
                               DrawingObjectArray* previous)
    : CPointDrawable(previous), m_size(tool.eraserSize) {
    // Over earlier drawings the eraser only records its points.
    if (previous == nullptr) {
        m_buffer = std::make_unique<CBufferLease>(EraseEngine(), width, height);
    }
}

CEraseDrawable::~CEraseDrawable() = default;

int CEraseDrawable::AddPoint(MousePt pt) {
    const LONG base = m_reached == -1 ? 0 : m_reached;
    tagDrawPt d;
    d.pt = pt;
    d.time = base + pt.time;
    try {
        m_input.push_back(d);
    } catch (const std::bad_alloc&) {
        // No memory: the point is not kept.
    }
    return d.time;
}

// Times add up within the batch, so no Draw is needed between its points: with m_reached at 100,
// points of time 10 and 5 get 110 and 115. Running out of memory ends the batch, and the points
// already pushed stay.
int CEraseDrawable::AddPoints(MousePtsObject points) {
    LONG sum = m_reached == -1 ? 0 : m_reached;
    for (int i = 0; i < points.GetCount(); ++i) {
        tagDrawPt d;
        d.pt = points.GetAt(i);
        sum += d.pt.time;
        d.time = sum;
        try {
            m_input.push_back(d);
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    return sum;
}

int CEraseDrawable::Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
                         int) {
    CLxBitmap* buffer = m_buffer ? m_buffer->Get() : nullptr;
    // The largest unsigned value rewinds instead of drawing: the coverage is wiped and m_next goes
    // back to 0, so the next Draw replays the kept points. The caller's rect is left untouched.
    if (upTo == 0xFFFFFFFFu) {
        if (buffer != nullptr) {
            buffer->CleanAll();
        }
        m_reached = -1;
        m_next = 0;
        return -1;
    }
    // An equal time passes, so CStrokeCommon::Draw can ask for m_time again and still get to the
    // emitting step without a new point.
    if (m_reached != -1 && upTo < static_cast<unsigned>(m_reached)) {
        return m_reached;
    }
    const lxboard::raster::Plane plane = PlaneOf(buffer);
    const float w = 2.0f * static_cast<float>(m_size);
    RECT rendered = EmptyUnionRect;
    unsigned result = upTo;
    while (m_next < m_input.size()) {
        const tagDrawPt& p = m_input[m_next];
        if (static_cast<unsigned>(p.time) > upTo) {
            // The caller gets the time of the first point still waiting; if none waits, upTo comes
            // back.
            result = static_cast<unsigned>(p.time);
            break;
        }
        const int x = p.pt.x;
        const int y = p.pt.y;
        RECT r = EmptyUnionRect;
        if (p.pt.flags & MOUSEPT_FIRST) {
            // A point with both flags is a lone tap: it leaves a dot and no open line.
            m_inside = (p.pt.flags & MOUSEPT_LAST) == 0;
            m_lastX = x;
            m_lastY = y;
            if (plane.bits != nullptr) {
                lxboard::raster::DrawLine(plane, float(x), float(y), w, float(x), float(y), w, 2.0f, 0);
                r = InflatedPoint(x, y, x, y, m_size + 1);
            }
        } else {
            if (p.pt.flags & MOUSEPT_LAST) {
                m_inside = false;
            }
            if (plane.bits != nullptr) {
                lxboard::raster::DrawLine(plane, float(m_lastX), float(m_lastY), w, float(x), float(y), w,
                                          2.0f, 1);
                r = InflatedPoint(x, y, m_lastX, m_lastY, m_size + 1);
            }
            m_lastX = x;
            m_lastY = y;
        }
        rendered = UnionNonEmpty(rendered, r);
        m_reached = p.time;
        ++m_next;
    }
    if (rect != nullptr) {
        // The blend below reads *d unchecked, so it may run only with a source.
        if (proc != nullptr && buffer != nullptr && source != nullptr) {
            RECT out = ClipToRendered(*rect, rendered);
            EmitRows(buffer, &out, source, proc, user, m_row, [](BYTE c, const tagARGB32_UNION* d) {
                // Stretches coverage so that 252 and more is full: 126 gives 128, 252 gives 256
                // and is capped.
                unsigned c2 = c * 256u / 252u;
                if (c2 > 255) {
                    c2 = 255;
                }
                tagARGB32_UNION o;
                o.argb = 0;
                if (c2 == 0) {
                    return *d;
                }
                if (c2 == 255 || d->a == 0) {
                    return o;
                }
                const unsigned a = d->a;
                const unsigned a2 = a * (255u - c2) / 255u;
                auto ch = [a, a2](unsigned v) {
                    // Channels are stored multiplied by alpha, so each is divided by the old alpha
                    // and multiplied by the new one. With alpha 200 and c2 128, a2 is 99 and a
                    // channel of 100 becomes 49. The cap keeps a channel from exceeding its alpha.
                    unsigned u = (v * 255u / a) * a2 / 255u;
                    return static_cast<BYTE>(u > a2 ? a2 : u);
                };
                o.b = ch(d->b);
                o.g = ch(d->g);
                o.r = ch(d->r);
                o.a = static_cast<BYTE>(a2);
                return o;
            });
        }
        *rect = rendered;
    }
    return static_cast<int>(result);
}

DrawingObjectArray* CEraseDrawable::GetDrawingObjectArray(DrawingObjectArray* out) {
    *out = m_previous;
    return out;
}

// ---- stroke ---------------------------------------------------------------------------------

namespace {
// The leading -1 is a negative smoothLevel: Drain passes the points on without the smoother.
const StrokeTraits kEraseTraits = {-1, false, true, false, false};
}

CStrokeErase::CStrokeErase(const EraserToolInfo& tool, CLxBitmap& target, DrawingObjectArray* previous,
                           INotify* notify)
    : CStrokeCommon(EraseEngine(), kEraseTraits, tool, target, notify),
      m_drawable(tool, target.GetWidth(), target.GetHeight(), previous) {}

IStroke* CreateEraseStroke(CLxBitmap& target, DrawingObjectArray* previous, IStroke::INotify* notify,
                           const EnvironmentInfo*, const ToolInfo* tool, const LineInfo*,
                           const SurfaceInfo*) {
    return MakeStroke<CStrokeErase>(ToolAs<EraserToolInfo>(tool), target, previous, notify);
}

IDrawable* CreateEraseDrawable(SIZE size, DrawingObjectArray* previous, const EnvironmentInfo*,
                               const ToolInfo* tool, const LineInfo*, const SurfaceInfo*) {
    return MakeObject<CEraseDrawable>(ToolAs<EraserToolInfo>(tool), size.cx, size.cy, previous);
}

}  // namespace Stroke
}  // namespace BoardContentsInterface
