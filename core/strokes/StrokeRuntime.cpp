// The runtime selection and the portable runtime: std::thread workers and one timer thread
// that serves every armed one-shot timer of the library.

#include <LxBoard/StrokeRuntime.h>

#include "StrokeRuntime_p.h"

#include <atomic>
#include <chrono>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

namespace BoardContentsInterface {
namespace Stroke {

// False means body never ran, so whatever arg refers to is still the caller's to handle. On
// success nothing joins the thread, so arg must stay valid for as long as body uses it.
bool StartDetachedThread(void (*body)(void*), void* arg) {
    try {
        std::thread t(body, arg);
        t.detach();
        return true;
    } catch (...) {
        return false;  // no thread (resources or memory): the caller copes without one
    }
}

CTimerThread::CTimerThread() = default;

CTimerThread::~CTimerThread() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
        m_due.clear();
        // The handle is moved out so that the join happens without the lock. Run needs the lock to
        // leave its wait or return from a callback, so joining while holding it would deadlock.
        worker = std::move(m_thread);
    }
    m_cv.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
}

unsigned CTimerThread::Arm(unsigned delayMs, IEndTimerTarget* target) {
    if (target == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> g(m_lock);
    if (m_stop) {
        return 0;
    }
    // The worker starts with the first timer. It blocks on m_lock until this call has stored its
    // entry.
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return 0;
        }
    }
    unsigned id;
    // Zero means failure to callers, so it is skipped when the counter wraps: after 4294967295
    // comes 0, then 1, which is passed over too if still armed.
    do {
        id = ++m_lastId;
    } while (id == 0 || m_due.count(id) != 0);
    m_due.emplace(id, Entry{Clock::now() + std::chrono::milliseconds(delayMs), target});
    // The worker may be sleeping towards a later expiry. With 500 ms pending and 100 ms just
    // armed, it must wake and choose again.
    m_cv.notify_all();
    return id;
}

// An expiry already taken off the map can still reach its target during or after this call.
// Unknown identifiers are ignored.
void CTimerThread::Kill(unsigned id) {
    std::lock_guard<std::mutex> g(m_lock);
    m_due.erase(id);
}

void CTimerThread::Run() {
    std::unique_lock<std::mutex> g(m_lock);
    while (!m_stop) {
        if (m_due.empty()) {
            m_cv.wait(g);
            continue;
        }
        auto next = m_due.begin();
        // The map is ordered by identifier, not by time, so the earliest expiry needs a full scan;
        // on a tie the lower identifier goes first.
        for (auto it = m_due.begin(); it != m_due.end(); ++it) {
            if (it->second.when < next->second.when) {
                next = it;
            }
        }
        if (const Clock::time_point when = next->second.when; Clock::now() < when) {
            // A copy: the entry may be killed while the lock is released in the wait.
            m_cv.wait_until(g, when);
            continue;
        }
        const unsigned id = next->first;
        IEndTimerTarget* target = next->second.target;
        m_due.erase(next);
        // The target is called without the lock so that it may kill or arm timers itself.
        g.unlock();
        target->OnEndTimer(id);
        g.lock();
    }
}

#if !defined(_WIN32)
namespace {

class CPortableRuntime final : public IStrokeRuntime {
public:
    std::uint64_t Now() override {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        // Counts 100 ns ticks, so one millisecond is 10000.
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
    }
    unsigned ArmOneShot(unsigned delayMs, IEndTimerTarget* target) override {
        return m_timers.Arm(delayMs, target);
    }
    void Kill(unsigned id) override { m_timers.Kill(id); }
    bool StartThread(void (*body)(void*), void* arg) override { return StartDetachedThread(body, arg); }
    bool Wait(CWakeEvent& wake, unsigned timeoutMs) override { return wake.Wait(timeoutMs); }

private:
    CTimerThread m_timers;
};

}  // namespace

IStrokeRuntime& PlatformStrokeRuntime() {
    static CPortableRuntime runtime;
    return runtime;
}
#endif

namespace {
std::atomic<IStrokeRuntime*> g_installed{nullptr};
}

IStrokeRuntime& CurrentStrokeRuntime() {
    IStrokeRuntime* rt = g_installed.load(std::memory_order_acquire);
    return rt != nullptr ? *rt : PlatformStrokeRuntime();
}

// Returns the previous override, or null if there was none, so that a caller can restore it. Null
// selects the platform runtime again; ownership is not taken.
IStrokeRuntime* SetStrokeRuntime(IStrokeRuntime* runtime) {
    return g_installed.exchange(runtime, std::memory_order_acq_rel);
}

}  // namespace Stroke
}  // namespace BoardContentsInterface
