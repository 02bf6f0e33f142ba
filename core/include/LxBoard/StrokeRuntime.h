#pragma once
// The seam between the stroke engines and the platform: the clock that stamps queued points,
// the one-shot timers that end a stroke after its end delay, the start of a stroke's worker
// thread and the worker's wait for new points. The library picks the platform's own runtime
// (the multimedia timer on Windows, a timer thread elsewhere); tests install one that drives
// time by hand so that resting repeats and end delays are checked without the wall clock.

#include <LxBoard/LxBoardApi.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace BoardContentsInterface {
namespace Stroke {

constexpr unsigned kWaitInfinite = 0xFFFFFFFFu;

// Auto-reset wake-up flag of one stroke worker: every queued point and the finish signal it,
// and a wait consumes it.
class CWakeEvent {
public:
    void Signal() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_signalled = true;
        }
        m_cv.notify_all();
    }
    // Waits at most timeoutMs on the real clock; true when woken by a signal.
    bool Wait(unsigned timeoutMs) {
        std::unique_lock<std::mutex> g(m_lock);
        if (timeoutMs == kWaitInfinite) {
            m_cv.wait(g, [this] { return m_signalled; });
        } else {
            m_cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; });
        }
        const bool woken = m_signalled;
        m_signalled = false;
        return woken;
    }
    // Waits until signalled or until Expire(); true when woken by a signal. A signal that is
    // already there wins over an expiry.
    bool WaitOrExpire() {
        std::unique_lock<std::mutex> g(m_lock);
        m_waiting = true;
        m_cv.wait(g, [this] { return m_signalled || m_expired; });
        m_waiting = false;
        const bool woken = m_signalled;
        m_signalled = false;
        m_expired = false;
        return woken;
    }
    void Expire() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_expired = true;
        }
        m_cv.notify_all();
    }
    // Blocked in WaitOrExpire with nothing that would wake it.
    bool IsIdle() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_waiting && !m_signalled && !m_expired;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_signalled = false;
    bool m_expired = false;
    bool m_waiting = false;
};

// Receiver of expired one-shot timers (an engine: it finds its stroke by the identifier).
class IEndTimerTarget {
public:
    virtual void OnEndTimer(unsigned id) = 0;

protected:
    ~IEndTimerTarget() = default;
};

class IStrokeRuntime {
public:
    virtual ~IStrokeRuntime() = default;
    // Current time in 100-ns units; only differences matter.
    virtual std::uint64_t Now() = 0;
    // Arms a one-shot timer that calls target->OnEndTimer(id) once after delayMs, on a thread
    // of the runtime. Returns the non-zero identifier, or 0 when no timer could be armed.
    virtual unsigned ArmOneShot(unsigned delayMs, IEndTimerTarget* target) = 0;
    // Cancels an armed timer; an identifier that already fired or was never armed is ignored.
    virtual void Kill(unsigned id) = 0;
    // Starts a detached thread running body(arg); false when none could be started.
    virtual bool StartThread(void (*body)(void*), void* arg) = 0;
    // The worker's wait for wake: at most timeoutMs (kWaitInfinite: no limit); true when woken
    // by a signal, false on time-out.
    virtual bool Wait(CWakeEvent& wake, unsigned timeoutMs) = 0;
};

// The runtime that new strokes use (each stroke keeps the one it was made with).
LXBOARD_API IStrokeRuntime& CurrentStrokeRuntime();
// Installs a runtime for strokes made from now on (null restores the platform's own) and
// returns the previous one. The caller keeps the object alive while its strokes live.
LXBOARD_API IStrokeRuntime* SetStrokeRuntime(IStrokeRuntime* runtime);

// Strokes made and not yet deleted (a stroke deletes itself right after OnStrokeEnd returns), so
// that a caller about to unload the library can wait for its strokes to be gone.
LXBOARD_API int LiveStrokes();

}  // namespace Stroke
}  // namespace BoardContentsInterface
