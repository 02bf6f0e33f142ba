#pragma once
// The stroke skeleton shared by every engine: the locked point queue with its clock stamps, the
// worker thread that smooths, renders and notifies, the end timer with the engine's list of
// waiting strokes, and each engine's pool of coverage buffers.

#include <LxBoard/BoardContents.h>
#include "LxGrayRaster_p.h"
#include <LxBoard/StrokeRuntime.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <utility>
#include <mutex>
#include <vector>

namespace BoardContentsInterface {
namespace Stroke {

class CStrokeCommon;

inline bool IsEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Union that treats empty rectangles (EmptyUnionRect included) as nothing.
inline RECT UnionNonEmpty(const RECT& a, const RECT& b) {
    if (IsEmptyRect(a)) {
        return b;
    }
    if (IsEmptyRect(b)) {
        return a;
    }
    return Rectangle::UnionRect(&a, &b);
}
// A drawable's catch-up step: renders the points from `next` whose time is at most upTo (render
// gets the point's index and returns the rectangle it touched), advancing next and reached.
// Returns the time the caller may ask for next: the first point still waiting, or upTo.
template <class Point, class RenderFn>
unsigned RenderPending(const std::vector<Point>& points, size_t& next, unsigned& reached, unsigned upTo,
                       RECT& rendered, RenderFn&& render) {
    while (next < points.size()) {
        const unsigned time = static_cast<unsigned>(points[next].time);
        if (time > upTo) {
            return time;
        }
        rendered = UnionNonEmpty(rendered, render(next));
        reached = time;
        ++next;
    }
    return upTo;
}

// The caller's rectangle narrowed to what the last catch-up rendered (all of it when nothing was).
inline RECT ClipToRendered(RECT out, const RECT& rendered) {
    if (!IsEmptyRect(rendered)) {
        out.left = out.left > rendered.left ? out.left : rendered.left;
        out.top = out.top > rendered.top ? out.top : rendered.top;
        out.right = out.right < rendered.right ? out.right : rendered.right;
        out.bottom = out.bottom < rendered.bottom ? out.bottom : rendered.bottom;
    }
    return out;
}

inline RECT InflatedPoint(int x0, int y0, int x1, int y1, int by) {
    RECT r;
    r.left = (x0 < x1 ? x0 : x1) - by;
    r.top = (y0 < y1 ? y0 : y1) - by;
    r.right = (x0 < x1 ? x1 : x0) + by;
    r.bottom = (y0 < y1 ? y1 : y0) + by;
    return r;
}

// Per-engine statics: the lock and list of strokes with an armed end timer (the timer finds its
// stroke there by identifier) and the pool of coverage buffers.
class CStrokeEngine final : public IEndTimerTarget {
public:
    CStrokeEngine();
    ~CStrokeEngine();
    CStrokeEngine(const CStrokeEngine&) = delete;
    CStrokeEngine& operator=(const CStrokeEngine&) = delete;

    std::mutex& ListLock() { return m_listLock; }
    void AddArmed(CStrokeCommon* stroke);     // list lock held
    void RemoveArmed(CStrokeCommon* stroke);  // list lock held
    size_t ArmedCount();

    void OnEndTimer(unsigned id) override;

    // A cleared coverage buffer of exactly width x height that no other live drawable holds;
    // null when none can be made. Every live drawable gets its own buffer, so overlapping
    // strokes never clear each other's coverage; one idle buffer per size is kept for reuse.
    CLxBitmap* TakeBuffer(int width, int height);
    void ReturnBuffer(CLxBitmap* buffer);
    size_t BuffersHeld();

private:
    struct Buffer {
        CLxBitmap bitmap;
        bool inUse = false;
        ~Buffer() { bitmap.Destroy(); }
    };
    std::mutex m_listLock;
    std::vector<CStrokeCommon*> m_armed;
    std::mutex m_poolLock;
    std::vector<std::unique_ptr<Buffer>> m_pool;
};

CStrokeEngine& EraseEngine();
CStrokeEngine& FreeDrawEngine();
CStrokeEngine& PolygonEngine();
CStrokeEngine& BrushEngine();

// Holds one coverage buffer of an engine for a drawable.
class CBufferLease {
public:
    CBufferLease(CStrokeEngine& engine, int width, int height)
        : m_engine(engine), m_buffer(width > 0 && height > 0 ? engine.TakeBuffer(width, height) : nullptr) {}
    ~CBufferLease() {
        if (m_buffer != nullptr) {
            m_engine.ReturnBuffer(m_buffer);
        }
    }
    CBufferLease(const CBufferLease&) = delete;
    CBufferLease& operator=(const CBufferLease&) = delete;
    CLxBitmap* Get() const { return m_buffer; }

private:
    CStrokeEngine& m_engine;
    CLxBitmap* m_buffer;
};

// The running average that steadies a hand-drawn path (level 0 passes points unchanged).
class CPointSmoother {
public:
    explicit CPointSmoother(int level) : m_level(level) {}
    MousePt Smooth(MousePt pt) {
        if (pt.flags & MOUSEPT_FIRST) {
            m_ax = pt.x;
            m_ay = pt.y;
            m_firstTime = pt.time;
            return pt;
        }
        if (pt.flags & MOUSEPT_LAST) {
            return pt;
        }
        const double n = m_level;
        m_ax = static_cast<float>((n * m_ax + pt.x) / (n + 1));
        m_ay = static_cast<float>((n * m_ay + pt.y) / (n + 1));
        pt.x = static_cast<short>(static_cast<int>(m_ax));
        pt.y = static_cast<short>(static_cast<int>(m_ay));
        return pt;
    }

private:
    int m_level;
    float m_ax = 0;
    float m_ay = 0;
    WORD m_firstTime = 0;
};

struct StrokeTraits {
    int smoothLevel;      // < 0: no smoother
    bool restingRepeats;  // repeat the last position every 10 ms while the pen rests
    bool reportEmpty;     // notify also for points that covered nothing (eraser)
    bool clockStamps;     // time steps from the clock (else the eraser's fixed steps)
    bool endAtOnce;       // End never waits (regular polygon)
};

class CStrokeCommon : public IStroke {
public:
    int Abort() override;
    int End(BOOL now) override;
    CLxBitmap* GetBitmap() override { return m_target; }
    BOOL PenDown(int x, int y) override;
    BOOL PenMove(int x, int y) override;
    BOOL PenUp(int x, int y) override;
    BOOL Draw(RECT rect, ScanlineProc proc, void* user) override;
    DrawingObject* GetDrawingObject(DrawingObject* out) override;
    DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) override;

    // Starts the worker; a stroke whose thread cannot start renders on the caller's thread.
    void Start();

    // End-timer expiry; the engine's list lock is held and the stroke was taken off the list.
    void OnTimerExpired(unsigned id);
    unsigned EndTimerId() const { return m_endTimer; }  // list lock held

protected:
    CStrokeCommon(CStrokeEngine& engine, const StrokeTraits& traits, const ToolInfo& tool, CLxBitmap& target,
                  INotify* notify);
    ~CStrokeCommon() override;
    virtual IDrawable& TheDrawable() = 0;

private:
    static void ThreadMain(void* self);
    BOOL Queue(int x, int y, bool last, bool penDown);  // the stroke lock is not held
    void QueueLocked(int x, int y, bool last);
    void CancelEndTimerLocked();  // list lock and stroke lock held
    bool FinishLocked();          // true when this call started the finish
    void Run();
    bool Drain(bool signalled);  // true when the stroke is to conclude
    void Render(MousePt pt, int pending);
    INotify* Listener();
    void Conclude();  // notifications, then the stroke deletes itself
    void RunInline(bool finish);

    CStrokeEngine& m_engine;
    const StrokeTraits m_traits;
    IStrokeRuntime& m_runtime;
    CLxBitmap* m_target;
    const WORD m_endDelay;

    // Guarded by m_lock.
    std::mutex m_lock;
    INotify* m_notify;
    std::deque<MousePt> m_queue;
    unsigned m_endTimer = 0;  // also read under the engine's list lock
    bool m_penDown = false;
    bool m_inSequence = false;
    bool m_finishing = false;
    std::uint64_t m_lastStamp = 0;

    CWakeEvent m_wake;
    bool m_inline = false;

    // Guarded by m_render: the drawable, the time reached and the dirty rectangle.
    std::mutex m_render;
    int m_time = 0;
    RECT m_dirty = EmptyUnionRect;

    // Worker state.
    CPointSmoother m_smoother;
    std::uint32_t m_debt = 0;
    short m_lastX = 0;
    short m_lastY = 0;
    unsigned m_waitMs = kWaitInfinite;

    // Inline mode (no worker thread).
    std::recursive_mutex m_inlineLock;
    int m_inlineDepth = 0;
    bool m_concludePending = false;
};

// Builds an engine object on the library heap; null when memory runs out, so that no exception
// leaves a factory.
template <class T, class... A>
T* MakeObject(A&&... args) {
    try {
        return new T(std::forward<A>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

template <class T, class... A>
IStroke* MakeStroke(A&&... args) {
    T* s = MakeObject<T>(std::forward<A>(args)...);
    if (s != nullptr) {
        s->Start();
    }
    return s;
}

// Emits rows of premultiplied ARGB to proc: pixel(coverage, sourcePixel or null) gives each one.
// The rectangle is clipped to the buffer (and to the source when one is given) and written back.
template <class PixelFn>
void EmitRows(CLxBitmap* buffer, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
              std::vector<tagARGB32_UNION>& row, PixelFn pixel) {
    if (buffer == nullptr || proc == nullptr) {
        return;
    }
    RECT r = *rect;
    int maxW = buffer->GetWidth();
    int maxH = buffer->GetHeight();
    if (source != nullptr) {
        if (source->GetBitCount() != 32) {
            source = nullptr;
        } else {
            maxW = maxW < source->GetWidth() ? maxW : source->GetWidth();
            maxH = maxH < source->GetHeight() ? maxH : source->GetHeight();
        }
    }
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > maxW) r.right = maxW;
    if (r.bottom > maxH) r.bottom = maxH;
    *rect = r;
    const int w = r.right - r.left;
    if (w <= 0) {
        return;
    }
    if (row.size() < static_cast<size_t>(w)) {
        row.resize(static_cast<size_t>(w));
    }
    for (int y = r.top; y < r.bottom; ++y) {
        const BYTE* cov = buffer->GetRow(y) + r.left;
        const tagARGB32_UNION* src =
            source != nullptr ? reinterpret_cast<const tagARGB32_UNION*>(source->GetRow(y)) + r.left
                              : nullptr;
        for (int i = 0; i < w; ++i) {
            row[static_cast<size_t>(i)] = pixel(cov[i], src != nullptr ? &src[i] : nullptr);
        }
        proc(row.data(), w, r.left, y, user);
    }
}

// The raster plane of an 8-bit coverage buffer.
inline lxboard::raster::Plane PlaneOf(CLxBitmap* b) {
    if (b == nullptr) {
        return lxboard::raster::Plane{nullptr, 0, 0, 0};
    }
    return lxboard::raster::Plane{b->GetBits(), b->GetWidth(), b->GetHeight(), b->GetStride()};
}

// Colour c over destination d (premultiplied).
inline tagARGB32_UNION Over(tagARGB32_UNION c, tagARGB32_UNION d) {
    const unsigned e = 255u - c.a;
    tagARGB32_UNION o;
    o.b = static_cast<BYTE>(c.b + d.b * e / 255u);
    o.g = static_cast<BYTE>(c.g + d.g * e / 255u);
    o.r = static_cast<BYTE>(c.r + d.r * e / 255u);
    o.a = static_cast<BYTE>(255u - ((255u - d.a) * e + 254u) / 255u);
    return o;
}

// Premultiplied colour of ARGB at level v of 255.
inline tagARGB32_UNION TableEntry(DWORD argb, unsigned v) {
    const unsigned a = argb >> 24;
    const unsigned r = (argb >> 16) & 0xFF;
    const unsigned g = (argb >> 8) & 0xFF;
    const unsigned b = argb & 0xFF;
    tagARGB32_UNION o;
    o.a = static_cast<BYTE>(a * v / 255u);
    o.r = static_cast<BYTE>((r * a / 255u) * v / 255u);
    o.g = static_cast<BYTE>((g * a / 255u) * v / 255u);
    o.b = static_cast<BYTE>((b * a / 255u) * v / 255u);
    return o;
}

// A points payload of exactly the given samples, made in one allocation (adding them one by one
// would copy the payload every ten points).
class CPointsBuilder : public MousePtsObject {
public:
    template <class P>
    explicit CPointsBuilder(const std::vector<P>& points) {
        if (points.empty()) {
            return;
        }
        const int n = static_cast<int>(points.size());
        MousePtsObject::Data* d = MousePtsObject::Data::PurchaseMoreSpace(nullptr, n);
        if (d == nullptr) {
            return;
        }
        MousePt* dst = d->Points();
        for (int i = 0; i < n; ++i) {
            dst[i] = points[static_cast<size_t>(i)].pt;
        }
        d->m_count = n;
        m_pData = d;
    }
};

}  // namespace Stroke
}  // namespace BoardContentsInterface
