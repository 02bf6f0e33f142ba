#include "StrokeCommon_p.h"

#include <algorithm>
#include <atomic>

namespace BoardContentsInterface {
namespace Stroke {

// ---- engine statics -------------------------------------------------------------------------

CStrokeEngine::CStrokeEngine() = default;

CStrokeEngine::~CStrokeEngine() {
    std::lock_guard<std::mutex> g(m_poolLock);
    m_pool.clear();
}

namespace {
std::atomic<int> g_liveStrokes{0};
}

int LiveStrokes() { return g_liveStrokes.load(std::memory_order_acquire); }

void CStrokeEngine::AddArmed(CStrokeCommon* stroke) { m_armed.push_back(stroke); }

void CStrokeEngine::RemoveArmed(CStrokeCommon* stroke) {
    for (size_t i = m_armed.size(); i-- > 0;) {
        if (m_armed[i] == stroke) {
            m_armed.erase(m_armed.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

size_t CStrokeEngine::ArmedCount() {
    std::lock_guard<std::mutex> g(m_listLock);
    return m_armed.size();
}

void CStrokeEngine::OnEndTimer(unsigned id) {
    // The list lock keeps a stroke from being destroyed (its conclusion takes it off the list
    // under the same lock) and orders the expiry against a PenDown that joins the stroke.
    std::lock_guard<std::mutex> g(m_listLock);
    for (size_t i = m_armed.size(); i-- > 0;) {
        CStrokeCommon* s = m_armed[i];
        if (s->EndTimerId() == id) {
            m_armed.erase(m_armed.begin() + static_cast<std::ptrdiff_t>(i));
            s->OnTimerExpired(id);
            return;
        }
    }
}

CLxBitmap* CStrokeEngine::TakeBuffer(int width, int height) {
    std::lock_guard<std::mutex> g(m_poolLock);
    for (size_t i = m_pool.size(); i-- > 0;) {
        Buffer& b = *m_pool[i];
        if (!b.inUse && b.bitmap.GetWidth() == width && b.bitmap.GetHeight() == height) {
            b.inUse = true;
            b.bitmap.CleanAll();
            return &b.bitmap;
        }
    }
    auto b = std::make_unique<Buffer>();
    if (!b->bitmap.Create(width, height, 8)) {
        return nullptr;
    }
    b->inUse = true;
    CLxBitmap* out = &b->bitmap;
    m_pool.push_back(std::move(b));
    return out;
}

void CStrokeEngine::ReturnBuffer(CLxBitmap* buffer) {
    std::lock_guard<std::mutex> g(m_poolLock);
    size_t index = m_pool.size();
    for (size_t i = 0; i < m_pool.size(); ++i) {
        if (&m_pool[i]->bitmap == buffer) {
            index = i;
            break;
        }
    }
    if (index == m_pool.size()) {
        return;
    }
    const int w = buffer->GetWidth();
    const int h = buffer->GetHeight();
    for (size_t i = 0; i < m_pool.size(); ++i) {
        if (i != index && !m_pool[i]->inUse && m_pool[i]->bitmap.GetWidth() == w &&
            m_pool[i]->bitmap.GetHeight() == h) {
            // One idle buffer of this size is already kept.
            m_pool.erase(m_pool.begin() + static_cast<std::ptrdiff_t>(index));
            return;
        }
    }
    m_pool[index]->inUse = false;
}

size_t CStrokeEngine::BuffersHeld() {
    std::lock_guard<std::mutex> g(m_poolLock);
    return m_pool.size();
}

CStrokeEngine& EraseEngine() {
    static CStrokeEngine engine;
    return engine;
}
CStrokeEngine& FreeDrawEngine() {
    static CStrokeEngine engine;
    return engine;
}
CStrokeEngine& PolygonEngine() {
    static CStrokeEngine engine;
    return engine;
}
CStrokeEngine& BrushEngine() {
    static CStrokeEngine engine;
    return engine;
}

// ---- stroke ---------------------------------------------------------------------------------

CStrokeCommon::CStrokeCommon(CStrokeEngine& engine, const StrokeTraits& traits, const ToolInfo& tool,
                             CLxBitmap& target, INotify* notify)
    : m_engine(engine),
      m_traits(traits),
      m_runtime(CurrentStrokeRuntime()),
      m_target(&target),
      m_endDelay(tool.endDelay),
      m_notify(notify),
      m_smoother(traits.smoothLevel < 0 ? 0 : traits.smoothLevel) {
    m_tag = tool.tag;
    g_liveStrokes.fetch_add(1, std::memory_order_acq_rel);
}

// Runs after the engine's drawable has given its buffer back.
CStrokeCommon::~CStrokeCommon() { g_liveStrokes.fetch_sub(1, std::memory_order_acq_rel); }

void CStrokeCommon::Start() {
    if (!m_runtime.StartThread(&CStrokeCommon::ThreadMain, this)) {
        // No worker: points are rendered on the caller's thread as they come, End finishes at
        // once, and the stroke still reports and deletes itself.
        m_inline = true;
    }
}

void CStrokeCommon::ThreadMain(void* self) { static_cast<CStrokeCommon*>(self)->Run(); }

void CStrokeCommon::QueueLocked(int x, int y, bool last) {
    MousePt pt(static_cast<short>(x), static_cast<short>(y), 0, 0);
    if (m_traits.clockStamps) {
        if (m_inSequence) {
            if (last) {
                m_inSequence = false;
            }
            std::uint64_t stamp = m_runtime.Now();
            if (stamp <= m_lastStamp) {
                // Two points within one clock tick: keep them 2 ms apart.
                stamp = m_lastStamp + 20000;
            }
            const std::uint64_t ms = (stamp - m_lastStamp) / 10000;
            // A pause longer than the field can hold is counted as its maximum, not wrapped.
            pt.time = static_cast<WORD>(ms > 0xFFFF ? 0xFFFF : ms);
            m_lastStamp = stamp;
        } else {
            if (!last) {
                m_inSequence = true;
            }
            m_lastStamp = m_runtime.Now();
            pt.flags = MOUSEPT_FIRST;
            pt.time = 10;
        }
    } else {
        if (m_inSequence) {
            if (last) {
                m_inSequence = false;
            }
            pt.time = 1;
        } else {
            if (!last) {
                m_inSequence = true;
            }
            pt.flags = MOUSEPT_FIRST;
            pt.time = 10;
        }
    }
    if (last) {
        pt.flags |= MOUSEPT_LAST;
    }
    m_queue.push_back(pt);
}

BOOL CStrokeCommon::Queue(int x, int y, bool last, bool penDown) {
    bool runInline;
    {
        std::unique_lock<std::mutex> listLock(m_engine.ListLock(), std::defer_lock);
        if (penDown) {
            listLock.lock();
        }
        std::lock_guard<std::mutex> g(m_lock);
        if (m_finishing) {
            // Ending (its end delay ran out, or End/Abort came first): the caller starts a new
            // stroke; nothing may join one that is about to delete itself.
            return FALSE;
        }
        if (penDown) {
            CancelEndTimerLocked();
            m_penDown = true;
        } else if (!m_penDown) {
            return FALSE;
        }
        try {
            QueueLocked(x, y, last);
        } catch (const std::bad_alloc&) {
            return FALSE;  // no memory for the point: it is not taken
        }
        // Signalled under the stroke lock: once the worker may conclude, nothing of the stroke
        // is touched outside that lock any more.
        m_wake.Signal();
        runInline = m_inline;
    }
    if (runInline) {
        RunInline(false);
    }
    return TRUE;
}

BOOL CStrokeCommon::PenDown(int x, int y) { return Queue(x, y, false, true); }
BOOL CStrokeCommon::PenMove(int x, int y) { return Queue(x, y, false, false); }
BOOL CStrokeCommon::PenUp(int x, int y) { return Queue(x, y, true, false); }

void CStrokeCommon::CancelEndTimerLocked() {
    if (m_endTimer != 0) {
        m_runtime.Kill(m_endTimer);
        m_endTimer = 0;
        m_engine.RemoveArmed(this);
    }
}

bool CStrokeCommon::FinishLocked() {
    if (m_finishing) {
        return false;
    }
    m_finishing = true;
    return true;
}

int CStrokeCommon::End(BOOL now) {
    bool started = false;
    bool runInline;
    {
        std::lock_guard<std::mutex> listLock(m_engine.ListLock());
        std::lock_guard<std::mutex> g(m_lock);
        if (m_finishing) {
            return 0;
        }
        m_penDown = false;
        if (now || m_endDelay == 0 || m_traits.endAtOnce || m_inline) {
            started = FinishLocked();
        } else if (m_endTimer == 0) {
            // Armed under the list lock: an expiry that comes at once waits for the identifier.
            const unsigned id = m_runtime.ArmOneShot(m_endDelay, &m_engine);
            if (id == 0) {
                // No timer: finish now rather than wait for an expiry that never comes.
                started = FinishLocked();
            } else {
                m_endTimer = id;
                m_engine.AddArmed(this);
            }
        }
        if (started) {
            m_wake.Signal();
        }
        runInline = started && m_inline;
    }
    if (runInline) {
        RunInline(true);
    }
    return 0;
}

// Forgets the listener and finishes: no notification starts once Abort has returned, except one
// the worker had already begun (it is not waited for: the listener may be sending a message to
// the very thread that aborts).
int CStrokeCommon::Abort() {
    bool runInline;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_notify = nullptr;
        const bool started = FinishLocked();
        if (started) {
            m_wake.Signal();
        }
        runInline = started && m_inline;
    }
    if (runInline) {
        RunInline(true);
    }
    return 0;
}

void CStrokeCommon::OnTimerExpired(unsigned id) {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_endTimer != id) {
        return;
    }
    // The identifier has expired: forget it, so that it is never killed later (the platform
    // may hand it to another timer by then).
    m_endTimer = 0;
    if (FinishLocked()) {
        m_wake.Signal();
    }
}

BOOL CStrokeCommon::Draw(RECT rect, ScanlineProc proc, void* user) {
    std::lock_guard<std::mutex> g(m_render);
    RECT r = rect;
    TheDrawable().Draw(static_cast<unsigned>(m_time), &r, m_target, proc, user, 0);
    return TRUE;
}

DrawingObject* CStrokeCommon::GetDrawingObject(DrawingObject* out) {
    std::lock_guard<std::mutex> g(m_render);
    return TheDrawable().GetDrawingObject(out);
}

DrawingObjectArray* CStrokeCommon::GetDrawingObjectArray(DrawingObjectArray* out) {
    std::lock_guard<std::mutex> g(m_render);
    return TheDrawable().GetDrawingObjectArray(out);
}

IStroke::INotify* CStrokeCommon::Listener() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_notify;
}

void CStrokeCommon::Render(MousePt pt, int pending) {
    RECT rect = InfiniteRect;
    {
        std::lock_guard<std::mutex> g(m_render);
        IDrawable& d = TheDrawable();
        try {
            m_time = d.AddPoint(pt);
        } catch (const std::bad_alloc&) {
            return;  // no memory to keep the point: it is dropped, the stroke goes on
        }
        d.Draw(static_cast<unsigned>(m_time), &rect, nullptr, nullptr, nullptr, 0);
        m_dirty = UnionNonEmpty(m_dirty, rect);
    }
    if (m_traits.reportEmpty || !SameRect(rect, EmptyUnionRect)) {
        if (INotify* n = Listener()) {
            n->OnStrokeUpdate(this, rect, pending);
        }
    }
}

bool CStrokeCommon::Drain(bool signalled) {
    for (;;) {
        MousePt pt;
        int n = 0;
        bool have;
        bool finishing;
        {
            std::lock_guard<std::mutex> g(m_lock);
            finishing = m_finishing;
            have = !m_queue.empty();
            if (have) {
                n = static_cast<int>(m_queue.size());
                pt = m_queue.front();
                m_queue.pop_front();
            }
        }
        if (!have) {
            if (signalled || !m_traits.restingRepeats) {
                return finishing;
            }
            // The pen rests: repeat its last position, and owe the time to the next real point.
            pt = MousePt(m_lastX, m_lastY, 0, 10);
            m_debt += 10;
            n = 1;
            signalled = true;
        } else {
            m_lastX = pt.x;
            m_lastY = pt.y;
            if (m_debt != 0 && pt.time != 0) {
                if (m_debt < pt.time) {
                    pt.time = static_cast<WORD>(pt.time - m_debt);
                    m_debt = 0;
                } else {
                    m_debt -= static_cast<std::uint32_t>(pt.time - 1);
                    pt.time = 1;
                }
            }
            if (m_traits.restingRepeats) {
                m_waitMs = (pt.flags & MOUSEPT_LAST) ? kWaitInfinite : 10;
            }
        }
        if (m_traits.smoothLevel >= 0) {
            pt = m_smoother.Smooth(pt);
        }
        Render(pt, n - 1);
    }
}

void CStrokeCommon::Run() {
    for (;;) {
        const bool signalled = m_runtime.Wait(m_wake, m_waitMs);
        if (Drain(signalled)) {
            break;
        }
    }
    Conclude();
}

void CStrokeCommon::Conclude() {
    {
        std::lock_guard<std::mutex> listLock(m_engine.ListLock());
        std::lock_guard<std::mutex> g(m_lock);
        CancelEndTimerLocked();
    }
    // Both notifications come while the stroke is whole (before its destructor starts), so a
    // listener may still call Draw from them.
    if (INotify* n = Listener()) {
        n->OnStrokeDetach(this);
    }
    if (INotify* n = Listener()) {
        RECT dirty;
        {
            std::lock_guard<std::mutex> g(m_render);
            dirty = m_dirty;
        }
        n->OnStrokeEnd(this, dirty);
    }
    delete this;
}

void CStrokeCommon::RunInline(bool finish) {
    std::unique_lock<std::recursive_mutex> g(m_inlineLock);
    if (finish) {
        m_concludePending = true;
    }
    if (m_inlineDepth > 0) {
        // Called back from a notification: the outer drain picks the points up and concludes.
        return;
    }
    ++m_inlineDepth;
    bool conclude;
    do {
        Drain(true);
        conclude = m_concludePending;
    } while (!conclude && [this] {
        std::lock_guard<std::mutex> q(m_lock);
        return !m_queue.empty();
    }());
    --m_inlineDepth;
    if (conclude) {
        g.unlock();
        Conclude();
    }
}

}  // namespace Stroke
}  // namespace BoardContentsInterface
