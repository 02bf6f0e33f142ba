#pragma once
// A stroke runtime whose clock only moves when the test says so. Workers are real threads;
// Settle() blocks until every worker waits for work, and Advance() moves the clock from one due
// time to the next, expiring worker waits and firing end timers in order, so that resting
// repeats and end delays are checked without depending on the wall clock.

#include <LxBoard/StrokeRuntime.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

class ManualRuntime final : public BoardContentsInterface::Stroke::IStrokeRuntime {
public:
    ManualRuntime() { m_previous = BoardContentsInterface::Stroke::SetStrokeRuntime(this); }
    ~ManualRuntime() override {
        WaitAllExited();
        BoardContentsInterface::Stroke::SetStrokeRuntime(m_previous);
    }

    // Test controls.
    void FailThreads(bool fail) { m_failThreads = fail; }
    void FailTimers(bool fail) { m_failTimers = fail; }
    // Killed timers still fire, as a platform timer may when its expiry races the kill.
    void KilledTimersStillFire(bool fire) { m_killedFire = fire; }
    std::uint64_t NowMs() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_now;
    }
    size_t ArmedTimers() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_timers.size();
    }
    std::vector<unsigned> Killed() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_killed;
    }
    std::vector<unsigned> Fired() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_fired;
    }
    // Moves the clock without waking anything (points queued "later").
    void Skip(unsigned ms) {
        std::lock_guard<std::mutex> g(m_lock);
        m_now += ms;
    }

    // Blocks until every live worker waits with nothing signalled.
    void Settle() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::unique_lock<std::mutex> g(m_lock);
        for (;;) {
            bool idle = m_waiters.size() == static_cast<size_t>(m_live);
            for (auto& w : m_waiters) {
                if (!idle) {
                    break;
                }
                idle = w.wake->IsIdle();
            }
            if (idle) {
                return;
            }
            if (std::chrono::steady_clock::now() > giveUp) {
                Stuck("stroke workers did not settle");
            }
            m_cv.wait_for(g, std::chrono::milliseconds(1));
        }
    }

    // Moves the clock by ms, waking workers and firing timers due on the way, one due time
    // at a time, settling after each.
    void Advance(unsigned ms) {
        Settle();
        std::unique_lock<std::mutex> g(m_lock);
        const std::uint64_t target = m_now + ms;
        for (;;) {
            std::uint64_t next = UINT64_MAX;
            for (auto& t : m_timers) {
                next = std::min(next, t.second.due);
            }
            for (auto& w : m_waiters) {
                next = std::min(next, w.due);
            }
            if (next > target) {
                break;
            }
            m_now = std::max(m_now, next);
            std::vector<std::pair<unsigned, BoardContentsInterface::Stroke::IEndTimerTarget*>> fire;
            for (auto it = m_timers.begin(); it != m_timers.end();) {
                if (it->second.due <= m_now) {
                    fire.emplace_back(it->first, it->second.target);
                    m_fired.push_back(it->first);
                    it = m_timers.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto& w : m_waiters) {
                if (w.due <= m_now) {
                    w.due = UINT64_MAX;
                    w.wake->Expire();
                }
            }
            g.unlock();
            for (auto& f : fire) {
                f.second->OnEndTimer(f.first);
            }
            Settle();
            g.lock();
        }
        m_now = target;
    }

    // Moves the clock and fires the end timers due by then, without waiting for the workers.
    void FireTimers(unsigned ms) {
        std::vector<std::pair<unsigned, BoardContentsInterface::Stroke::IEndTimerTarget*>> fire;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_now += ms;
            for (auto it = m_timers.begin(); it != m_timers.end();) {
                if (it->second.due <= m_now) {
                    fire.emplace_back(it->first, it->second.target);
                    m_fired.push_back(it->first);
                    it = m_timers.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& f : fire) {
            f.second->OnEndTimer(f.first);
        }
    }

    void WaitAllExited() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::unique_lock<std::mutex> g(m_lock);
        while (m_live != 0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                Stuck("stroke workers did not end");
            }
            m_cv.wait_for(g, std::chrono::milliseconds(1));
        }
    }
    int LiveWorkers() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_live;
    }

    // IStrokeRuntime
    std::uint64_t Now() override {
        std::lock_guard<std::mutex> g(m_lock);
        return 130000000000000000ull + m_now * 10000;
    }
    unsigned ArmOneShot(unsigned delayMs, BoardContentsInterface::Stroke::IEndTimerTarget* target) override {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_failTimers || target == nullptr) {
            return 0;
        }
        const unsigned id = ++m_lastId;
        m_timers[id] = Timer{m_now + delayMs, target};
        return id;
    }
    void Kill(unsigned id) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_killed.push_back(id);
        if (!m_killedFire) {
            m_timers.erase(id);
        }
    }
    bool StartThread(void (*body)(void*), void* arg) override {
        if (m_failThreads) {
            return false;
        }
        {
            std::lock_guard<std::mutex> g(m_lock);
            ++m_live;
        }
        std::thread([this, body, arg] {
            body(arg);
            std::lock_guard<std::mutex> g(m_lock);
            --m_live;
            m_cv.notify_all();
        }).detach();
        return true;
    }
    bool Wait(BoardContentsInterface::Stroke::CWakeEvent& wake, unsigned timeoutMs) override {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_waiters.push_back(Waiter{&wake, timeoutMs == BoardContentsInterface::Stroke::kWaitInfinite
                                                  ? UINT64_MAX
                                                  : m_now + timeoutMs});
        }
        const bool woken = wake.WaitOrExpire();
        std::lock_guard<std::mutex> g(m_lock);
        for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it) {
            if (it->wake == &wake) {
                m_waiters.erase(it);
                break;
            }
        }
        return woken;
    }

private:
    // A worker that never comes back is a failed test; unwinding past the objects it uses
    // would only turn that into a use-after-free.
    [[noreturn]] static void Stuck(const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
    struct Timer {
        std::uint64_t due;
        BoardContentsInterface::Stroke::IEndTimerTarget* target;
    };
    struct Waiter {
        BoardContentsInterface::Stroke::CWakeEvent* wake;
        std::uint64_t due;
    };

    std::mutex m_lock;
    std::condition_variable m_cv;
    std::uint64_t m_now = 0;
    std::map<unsigned, Timer> m_timers;
    std::vector<Waiter> m_waiters;
    std::vector<unsigned> m_killed;
    std::vector<unsigned> m_fired;
    unsigned m_lastId = 0;
    int m_live = 0;
    bool m_failThreads = false;
    bool m_failTimers = false;
    bool m_killedFire = false;
    BoardContentsInterface::Stroke::IStrokeRuntime* m_previous = nullptr;
};
