/*
 * Tracks strokes from the press that makes them until they have ended and their final pictures are
 * in, and passes their notifications on to a layer that may go before they do. A press lists a new
 * stroke as current, live and awaited; moves and the release reach it through a hold taken under
 * the book's lock and used outside it. OnDetach closes the stroke to new holds and waits for other
 * threads' holds, OnEnd takes it off the live list, and Finished off the awaited one. Commands
 * deferred meanwhile come free in their order of arrival.
 */
#include "StrokeBook.h"

#include <algorithm>
#include <chrono>

namespace ScreenLayer {

namespace {
template <class T>
bool Contains(const std::vector<T>& v, const T& value) {
    return std::find(v.begin(), v.end(), value) != v.end();
}
// Takes out the first match only and does nothing when there is none, so a stroke entered by two
// overlapping sending scopes stays listed until both are gone.
template <class T>
void EraseOne(std::vector<T>& v, const T& value) {
    auto it = std::find(v.begin(), v.end(), value);
    if (it != v.end()) v.erase(it);
}
}  // namespace

CStrokeBook::CHold& CStrokeBook::CHold::operator=(CHold&& other) noexcept {
    if (this != &other) {
        // Giving back a hold takes the book's lock, which is not recursive: under that lock,
        // assign only to an empty hold, as PenDown does.
        Reset();
        m_book = std::exchange(other.m_book, nullptr);
        m_stroke = std::exchange(other.m_stroke, nullptr);
    }
    return *this;
}

void CStrokeBook::CHold::Reset() noexcept {
    if (m_book && m_stroke) m_book->Release(m_stroke);
    m_book = nullptr;
    m_stroke = nullptr;
}

void CStrokeBook::SetChangeSignal(std::function<void()> signal) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_signal = std::move(signal);
}

void CStrokeBook::Changed() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_cv.notify_all();
    // Runs under the lock, so the signal must not call back into the book; in return,
    // SetChangeSignal cannot come back while an old signal is still running.
    if (m_signal) m_signal();
}

CStrokeBook::CHold CStrokeBook::HoldLocked(IStroke* stroke) {
    // The pointer is only looked up, not followed: null, a stroke already in OnDetach and one off
    // the live list give an empty hold, which the caller must test for.
    if (!stroke || Contains(m_detaching, stroke) || !Contains(m_live, stroke)) return {};
    m_holds.emplace_back(stroke, std::this_thread::get_id());
    return CHold(this, stroke);
}

// Gives back one hold of the calling thread; a thread holding a stroke twice has two entries. A
// hold must end on the thread that took it, or its entry stays and OnDetach on another thread
// waits without end.
void CStrokeBook::Release(IStroke* stroke) noexcept {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto me = std::this_thread::get_id();
        for (auto it = m_holds.begin(); it != m_holds.end(); ++it) {
            if (it->first == stroke && it->second == me) {
                m_holds.erase(it);
                break;
            }
        }
    }
    m_cv.notify_all();
}

// A stroke without a worker thread concludes on the thread that ends it, inside that thread's
// own hold: only other threads' holds are waited for.
bool CStrokeBook::HeldByOtherLocked(IStroke* stroke) const {
    const auto me = std::this_thread::get_id();
    for (const auto& h : m_holds)
        if (h.first == stroke && h.second != me) return true;
    return false;
}

CStrokeBook::PenDownResult CStrokeBook::PenDown(int x, int y, const Factory& make) {
    {
        CHold current;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            current = HoldLocked(m_current);
        }
        if (current) {
            if (current->PenDown(x, y)) return PenDownResult::Joined;
            // Refused: the stroke is concluding (or had no room for the point). It is current
            // no longer, and it is ended so that it never waits for an end that will not come.
            {
                std::lock_guard<std::mutex> hold(m_lock);
                // Another thread may have made a newer stroke current since the hold was taken;
                // that one must stay.
                if (m_current == current.Get()) m_current = nullptr;
            }
            current->End(TRUE);
        }
    }
    IStroke* stroke = make ? make() : nullptr;
    if (!stroke) return PenDownResult::None;
    CHold held;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // make ran without the lock, so Close may have come in between. Under the lock, the stroke
        // is either listed in time for Close to end it or turned away.
        if (!m_closing) {
            m_current = stroke;
            m_live.push_back(stroke);
            m_awaiting.push_back(stroke);
            held = HoldLocked(stroke);
        }
    }
    if (!held) {
        stroke->End(TRUE);  // the layer closed meanwhile: nothing takes the stroke
        return PenDownResult::None;
    }
    held->PenDown(x, y);
    return PenDownResult::Created;
}

bool CStrokeBook::PenMove(int x, int y) {
    CHold held;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        held = HoldLocked(m_current);
    }
    return held && held->PenMove(x, y);
}

// The stroke stays current after the release, so a press that comes before it concludes can still
// join it in PenDown. The end is asked for even when the point is refused.
bool CStrokeBook::PenUp(int x, int y) {
    CHold held;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        held = HoldLocked(m_current);
    }
    if (!held) return false;
    const bool taken = held->PenUp(x, y) != FALSE;
    held->End(FALSE);
    return taken;
}

bool CStrokeBook::HasCurrent() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_current != nullptr;
}

CStrokeBook::CHold CStrokeBook::TakeCurrent() {
    std::lock_guard<std::mutex> hold(m_lock);
    CHold held = HoldLocked(m_current);
    m_current = nullptr;
    return held;
}

void CStrokeBook::EndCurrentNow() {
    if (CHold current = TakeCurrent()) current->End(TRUE);
}

// The returned list includes strokes that could not be held, and its pointers carry no hold:
// compare them, but do not call through them.
std::vector<CStrokeBook::IStroke*> CStrokeBook::EndAwaitingNow() {
    std::vector<IStroke*> waiting;
    std::vector<CHold> held;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        waiting = m_awaiting;
        for (IStroke* s : m_awaiting)
            if (CHold h = HoldLocked(s)) held.push_back(std::move(h));
    }
    // A stroke past its last notification's start is ending already and is not held.
    for (CHold& h : held) h->End(TRUE);
    return waiting;
}

CStrokeBook::CNotifyScope::CNotifyScope(CStrokeBook& book, IStroke* stroke, bool sends)
    : m_book(book), m_stroke(stroke), m_sends(sends) {
    std::lock_guard<std::mutex> hold(book.m_lock);
    ++book.m_notifying;
    // Fixed for the scope's life, so the destructor undoes just what was entered here even when
    // Close comes in between. The count goes up either way: WaitIdle also waits for notifications
    // that find the book closed.
    m_open = !book.m_closing;
    if (m_sends && m_open) book.m_sending.push_back(stroke);
}

CStrokeBook::CNotifyScope::~CNotifyScope() {
    {
        std::lock_guard<std::mutex> hold(m_book.m_lock);
        --m_book.m_notifying;
        if (m_sends && m_open) EraseOne(m_book.m_sending, m_stroke);
    }
    m_book.Changed();
}

bool CStrokeBook::OnDetach(IStroke* stroke) {
    bool wasCurrent = false;
    {
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_current == stroke) {
            m_current = nullptr;
            wasCurrent = true;
        }
        // Entered before the wait, so that no new hold can begin and the wait ends with those
        // already taken. The entry stays until OnEnd.
        m_detaching.push_back(stroke);
        m_cv.wait(hold, [&] { return !HeldByOtherLocked(stroke); });
    }
    return wasCurrent;
}

// The awaited list is left alone: the final picture may still have to be composed, and Finished
// follows that.
void CStrokeBook::OnEnd(IStroke* stroke) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        EraseOne(m_live, stroke);
        EraseOne(m_detaching, stroke);
        if (m_current == stroke) m_current = nullptr;
    }
    Changed();
}

bool CStrokeBook::IsSending(IStroke* stroke) {
    std::lock_guard<std::mutex> hold(m_lock);
    return stroke && Contains(m_sending, stroke);
}

void CStrokeBook::Finished(IStroke* stroke) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        EraseOne(m_awaiting, stroke);
    }
    Changed();
}

bool CStrokeBook::IsAwaitingAny() {
    std::lock_guard<std::mutex> hold(m_lock);
    return !m_awaiting.empty();
}

std::vector<CStrokeBook::IStroke*> CStrokeBook::Awaiting() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_awaiting;
}

std::size_t CStrokeBook::AwaitingCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_awaiting.size();
}

void CStrokeBook::Close() {
    std::vector<CHold> held;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closing = true;
        m_current = nullptr;
        // Held, a stroke cannot conclude until it is let go; one past its last notification's
        // start is ending already and is not held.
        for (IStroke* s : m_live)
            if (CHold h = HoldLocked(s)) held.push_back(std::move(h));
        m_awaiting.clear();
    }
    for (CHold& h : held) h->End(TRUE);
    held.clear();
    Changed();
}

bool CStrokeBook::IsClosing() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_closing;
}

bool CStrokeBook::NotifyInProgress() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_notifying > 0;
}

// False when ms runs out with something still pending. After Close only notifications count, as
// the awaited list stays empty.
bool CStrokeBook::WaitIdle(unsigned ms) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_cv.wait_for(hold, std::chrono::milliseconds(ms),
                         [this] { return m_awaiting.empty() && m_notifying == 0; });
}

CStrokeRelay* CStrokeRelay::Create(INotify* layer) { return new CStrokeRelay(layer); }

CStrokeRelay::IStroke* CStrokeRelay::Make(const std::function<IStroke*(INotify*)>& make) {
    // Counted before make runs, since a worker could give the last notification, and this
    // reference with it, before make returns. A null stroke gives the reference back at once.
    m_refs.fetch_add(1, std::memory_order_relaxed);
    IStroke* stroke = make ? make(this) : nullptr;
    if (!stroke) Unref();
    return stroke;
}

void CStrokeRelay::Detach() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_layer = nullptr;
}

bool CStrokeRelay::Forwarding() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_forwarding > 0;
}

void CStrokeRelay::Unref() {
    // fetch_sub returns the count before the call, so 1 means the last reference just went.
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// Detached first, or new notifications could keep the wait going. Do not call it from inside a
// forwarded notification, which stays counted until it returns.
void CStrokeRelay::LetGo(const Wait& wait) {
    Detach();
    wait([this] { return !Forwarding(); });
    // A worker may have brought the count to 0 without having reached Changed yet; it then finds
    // no signal to call.
    m_book.SetChangeSignal(nullptr);
    Unref();
}

// The count starts before the layer is reached and ends after it has returned: a layer that
// waits for it to reach 0 after `Detach` is never reached again.
template <class Call>
void CStrokeRelay::Forward(Call call) {
    INotify* layer;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Read and counted under the lock that Detach takes: a notification is either counted
        // before Detach clears the layer, or finds null and is dropped.
        layer = m_layer;
        if (!layer) return;
        ++m_forwarding;
    }
    call(layer);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        --m_forwarding;
    }
    m_book.Changed();
}

void CStrokeRelay::OnStrokeUpdate(IStroke* stroke, RECT updated, int pending) {
    Forward([&](INotify* layer) { layer->OnStrokeUpdate(stroke, updated, pending); });
}

void CStrokeRelay::OnStrokeDetach(IStroke* stroke) {
    Forward([&](INotify* layer) { layer->OnStrokeDetach(stroke); });
}

// The stroke's last notification: its reference goes with it.
void CStrokeRelay::OnStrokeEnd(IStroke* stroke, RECT dirty) {
    Forward([&](INotify* layer) { layer->OnStrokeEnd(stroke, dirty); });
    // Must come last, as it may delete the relay, whose book Forward still uses after the layer
    // has returned.
    Unref();
}

// Only the front of the queue is released, so a command whose own strokes are done still waits for
// earlier ones. With command 1 waiting for A and B and command 2 for B, B's finish returns
// nothing; A's then returns 1 and 2.
std::vector<int> CPendingCommands::StrokeFinished(IStroke* stroke) {
    for (auto& entry : m_waiting) std::erase(entry.second, stroke);
    std::vector<int> ready;
    while (!m_waiting.empty() && m_waiting.front().second.empty()) {
        ready.push_back(m_waiting.front().first);
        m_waiting.erase(m_waiting.begin());
    }
    return ready;
}

}  // namespace ScreenLayer
