/*
 * Stores points with computed times, and when drawn copies source pixels row by row to a callback.
 * AddPoint and AddPoints both store through Append; GetDrawingObject turns the stored points back
 * into a payload, which GetDrawingObjectArray adds to the earlier drawings. m_reached is the base
 * of the times; -1 stands for nothing reached and counts as 0.
 */
#include <LxBoard/BoardContents.h>

#include <cstdlib>
#include <cstring>

namespace BoardContentsInterface {
namespace Stroke {

CStrokeDoNothing::~CStrokeDoNothing() = default;

CStrokeDoNothing::Drawable::Drawable(DrawingObjectArray* previous)
    : m_points(nullptr), m_count(0), m_capacity(0), m_reached(-1) {
    // Shares the caller's payload; a later Add copies it first, so the caller's array stays as it
    // was.
    if (previous) m_previous = *previous;
}

CStrokeDoNothing::Drawable::~Drawable() { std::free(m_points); }

BOOL CStrokeDoNothing::Drawable::Append(const MousePt& pt, LONG time) {
    if (m_count == m_capacity) {
        // Capacities double from 16 up to 2^27, where further growth is refused before the int can
        // overflow.
        if (m_capacity > (1 << 26)) return FALSE;
        const int cap = m_capacity ? m_capacity * 2 : 16;
        // Held in its own pointer, so a failed realloc leaves the old points intact and still
        // owned.
        void* grown = std::realloc(m_points, static_cast<std::size_t>(cap) * sizeof(tagDrawPt));
        if (!grown) return FALSE;
        m_points = static_cast<tagDrawPt*>(grown);
        m_capacity = cap;
    }
    m_points[m_count].pt = pt;
    m_points[m_count].time = time;
    ++m_count;
    return TRUE;
}

// The time reached never advances here, so every point's time is its own step on top of the base.
int CStrokeDoNothing::Drawable::AddPoint(MousePt pt) {
    // Unsigned sums: the times of a very long drawing wrap instead of overflowing.
    const LONG time = static_cast<LONG>(static_cast<DWORD>(m_reached == -1 ? 0 : m_reached) + pt.time);
    Append(pt, time);
    return time;
}

// Steps add up within one call: 5 and 7 are stored as times 5 and 12, and 12 is returned. An empty
// batch returns the base.
int CStrokeDoNothing::Drawable::AddPoints(MousePtsObject points) {
    DWORD sum = static_cast<DWORD>(m_reached == -1 ? 0 : m_reached);
    const int n = points.GetCount();
    const MousePt* pts = points.GetPoints();
    for (int i = 0; i < n; ++i) {
        sum += pts[i].time;
        Append(pts[i], static_cast<LONG>(sum));
    }
    return static_cast<int>(sum);
}

int CStrokeDoNothing::Drawable::Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc,
                                     void* user, int /*reserved*/) {
    // The largest unsigned value means reset, and returns before rect or proc is touched.
    if (upTo == static_cast<unsigned>(-1)) {
        m_reached = -1;
        return -1;
    }
    // Only a created 32-bit source can be read as pixels; anything else copies nothing.
    if (source && rect && source->IsCreated() && source->GetBitCount() == 32) {
        // The clipped rectangle is written back to the caller. One outside the bitmap may come out
        // inverted, which then yields no rows.
        RECT r = *rect;
        if (r.left < 0) r.left = 0;
        if (r.top < 0) r.top = 0;
        if (r.right > source->GetWidth()) r.right = source->GetWidth();
        if (r.bottom > source->GetHeight()) r.bottom = source->GetHeight();
        *rect = r;
        // Computed in 64 bits, since a far negative right minus left could overflow a 32-bit LONG.
        const long long width = static_cast<long long>(r.right) - r.left;
        if (width >= 1 && proc) {
            auto* row = static_cast<tagARGB32_UNION*>(
                std::malloc(static_cast<std::size_t>(width) * sizeof(tagARGB32_UNION)));
            if (row) {
                for (int y = r.top; y < r.bottom; ++y) {
                    const BYTE* src = source->GetRow(y) + static_cast<std::size_t>(r.left) * 4;
                    // The callback gets a scratch copy, refilled for each row and freed
                    // afterwards, so it must not keep the pointer.
                    std::memcpy(row, src, static_cast<std::size_t>(width) * 4);
                    proc(row, static_cast<int>(width), r.left, y, user);
                }
                std::free(row);
            }
        }
    }
    return static_cast<int>(upTo);
}

DrawingObject* CStrokeDoNothing::Drawable::GetDrawingObject(DrawingObject* out) {
    MousePtsObject pts;
    for (int i = 0; i < m_count; ++i) pts.Add(m_points[i].pt);
    *out = pts;
    return out;
}

// Appends to m_previous itself, so each successful call lengthens the result by one.
DrawingObjectArray* CStrokeDoNothing::Drawable::GetDrawingObjectArray(DrawingObjectArray* out) {
    MousePtsObject own;
    GetDrawingObject(&own);
    m_previous.Add(own);
    *out = m_previous;
    return out;
}

}  // namespace Stroke
}  // namespace BoardContentsInterface
