// The normal pen and the marker: a freehand line of the line width with a soft edge, its bends
// rounded by corner cutting; the marker leaves fully opaque ink under it as it is.

#include "Engines_p.h"

#include <algorithm>

namespace BoardContentsInterface {
namespace Stroke {

// Each point goes through a corner cutter, and the points it emits are drawn as soft-edged
// segments into a coverage buffer, which Draw then colours and blends onto the source. AddPoint
// fills m_output, Draw has RenderPoint handle the entries that are due, and Emit looks the colour
// up in m_table, built once from the line colour. Coverage outlives a Draw, so a later call adds
// only new segments. Marker and pen differ only in m_alphaThreshold: an 8-bit alpha can reach 255
// but not 65535.
CFreeDrawDrawable::CFreeDrawDrawable(const NormalPenToolInfo& tool, const LineInfo& line, int width,
                                     int height, DrawingObjectArray* previous, bool marker)
    : CPointDrawable(previous),
      m_line(line),
      m_feather(tool.feather),
      m_reach((line.width + 1) / 2 + m_feather),
      m_alphaThreshold(marker ? 255u : 65535u),
      m_buffer(FreeDrawEngine(), width, height) {
    for (unsigned i = 0; i < 256; ++i) {
        m_table[i] = TableEntry(line.color, i);
    }
}

CFreeDrawDrawable::~CFreeDrawDrawable() = default;

int CFreeDrawDrawable::AddPoint(MousePt pt) {
    try {
        tagDrawPt d;
        d.pt = pt;
        d.time = m_total + pt.time;
        m_input.push_back(d);
        // Moved on only after the push has succeeded, so a point that found no memory adds no time
        // to the ones after it.
        m_total = d.time;
        // Draw reads m_output, not m_input: what is rendered is what the cutter hands to this
        // callback.
        m_cutter.Add(d, [this](const tagDrawPt& o) { m_output.push_back(o); });
    } catch (const std::bad_alloc&) {
        // No memory: the point is not kept (no exception leaves the library).
    }
    return m_total;
}

// Draws one output point, as a dot if it starts a line and otherwise as a segment from the
// previous point, and returns the box it may have touched. The box is returned even when there is
// no buffer to draw into.
RECT CFreeDrawDrawable::RenderPoint(const tagDrawPt& p) {
    const lxboard::raster::Plane plane = PlaneOf(m_buffer.Get());
    const float w = static_cast<float>(m_line.width);
    const float f = static_cast<float>(m_feather);
    const int x = p.pt.x;
    const int y = p.pt.y;
    RECT r;
    if (p.pt.flags & MOUSEPT_FIRST) {
        m_inside = (p.pt.flags & MOUSEPT_LAST) == 0;
        m_lastX = x;
        m_lastY = y;
        if (plane.bits != nullptr) {
            lxboard::raster::DrawLine(plane, float(x), float(y), w, float(x), float(y), w, f, 0);
        }
        // m_reach is half the line width rounded up plus the feather, so the soft edge lies inside
        // the box: width 5 and feather 2 give 3 + 2 = 5.
        r = InflatedPoint(x, y, x, y, m_reach);
    } else {
        if (p.pt.flags & MOUSEPT_LAST) {
            m_inside = false;
        }
        if (plane.bits != nullptr) {
            lxboard::raster::DrawLine(plane, float(m_lastX), float(m_lastY), w, float(x), float(y), w, f, 1);
        }
        // Taken before m_lastX and m_lastY move on, since the box has to span both ends of the
        // segment.
        r = InflatedPoint(x, y, m_lastX, m_lastY, m_reach);
        m_lastX = x;
        m_lastY = y;
    }
    return r;
}

int CFreeDrawDrawable::Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
                            int) {
    if (upTo < m_reached) {
        return static_cast<int>(m_reached);
    }
    RECT rendered = EmptyUnionRect;
    const unsigned result = RenderPending(m_output, m_next, m_reached, upTo, rendered,
                                          [this](size_t i) { return RenderPoint(m_output[i]); });
    // On entry rect is the area to emit, on return the area this call rendered.
    // CStrokeCommon::Render passes no proc: it only fills the buffer and collects the box.
    if (rect != nullptr) {
        if (proc != nullptr) {
            RECT out = ClipToRendered(*rect, rendered);
            Emit(out, source, proc, user);
        }
        *rect = rendered;
    }
    return static_cast<int>(result);
}

void CFreeDrawDrawable::Emit(RECT rect, const CLxBitmap* source, ScanlineProc proc, void* user) {
    const tagARGB32_UNION* table = m_table;
    const unsigned threshold = m_alphaThreshold;
    EmitRows(m_buffer.Get(), &rect, source, proc, user, m_row,
             [table, threshold](BYTE c, const tagARGB32_UNION* d) {
                 // Coverage of 252 and more counts as full.
                 unsigned c2 = c * 256u / 252u;
                 if (c2 > 255) {
                     c2 = 255;
                 }
                 tagARGB32_UNION zero;
                 zero.argb = 0;
                 // Without a source there is nothing to blend with, so the plain table colour goes
                 // out, or transparent where there is no coverage.
                 if (d == nullptr) {
                     return c == 0 ? zero : table[c2];
                 }
                 if (c2 == 0) {
                     return *d;
                 }
                 const tagARGB32_UNION col = table[c2];
                 // This test comes before the threshold test, so an opaque table colour replaces
                 // the target even under the marker.
                 if (col.a == 255) {
                     return col;
                 }
                 if (d->a >= threshold) {
                     return *d;  // opaque ink keeps its colour under the marker
                 }
                 if (d->a == 0) {
                     return col;
                 }
                 return Over(col, *d);
             });
}

// ---- stroke ---------------------------------------------------------------------------------

namespace {
// A smoothLevel of 0 still counts as on: Drain tests for 0 or more, so these points pass through
// the smoother.
const StrokeTraits kPenTraits = {0, true, false, true, false};
}

CStrokeFreeDrawNormal::CStrokeFreeDrawNormal(const NormalPenToolInfo& tool, const LineInfo& line,
                                             CLxBitmap& target, DrawingObjectArray* previous, INotify* notify,
                                             bool marker)
    : CStrokeCommon(FreeDrawEngine(), kPenTraits, tool, target, notify),
      m_drawable(tool, line, target.GetWidth(), target.GetHeight(), previous, marker) {}

IStroke* CreateFreeDrawStroke(CLxBitmap& target, DrawingObjectArray* previous, IStroke::INotify* notify,
                              const EnvironmentInfo*, const ToolInfo* tool, const LineInfo* line,
                              const SurfaceInfo*) {
    // The line is dereferenced here, so it must not be null; the tool type alone decides between
    // marker and pen.
    return MakeStroke<CStrokeFreeDrawNormal>(ToolAs<NormalPenToolInfo>(tool), *line, target, previous, notify,
                                             tool->type == TOOL_TYPE_MARKER_PEN);
}

IDrawable* CreateFreeDrawDrawable(SIZE size, DrawingObjectArray* previous, const EnvironmentInfo*,
                                  const ToolInfo* tool, const LineInfo* line, const SurfaceInfo*) {
    return MakeObject<CFreeDrawDrawable>(ToolAs<NormalPenToolInfo>(tool), *line, size.cx, size.cy, previous,
                                         tool->type == TOOL_TYPE_MARKER_PEN);
}

}  // namespace Stroke
}  // namespace BoardContentsInterface
