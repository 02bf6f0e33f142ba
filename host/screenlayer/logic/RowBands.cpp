#include "RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ScreenLayer {

namespace {

// A few helpers made at the first large job and kept for the process's life (never joined: at
// exit they wait on the condition and end with the process).
class Pool {
public:
    Pool() {
        const unsigned cores = std::thread::hardware_concurrency();
        // Past four threads the memory bus, not the cores, sets the pace.
        m_helpers = static_cast<int>(std::clamp(cores, 1u, 4u)) - 1;
        for (int i = 0; i < m_helpers; ++i) std::thread([this] { Serve(); }).detach();
    }

    // One band per thread.
    int Threads() const noexcept { return m_helpers + 1; }

    // False when a job is running already (the caller then does its job alone).
    bool Run(long top, long bottom, const std::function<void(long, long)>& work) {
        std::unique_lock<std::mutex> job(m_job, std::try_to_lock);
        if (!job.owns_lock()) return false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_work = &work;
            m_top = top;
            m_bottom = bottom;
            m_next.store(0);
            m_left = Threads();
            ++m_generation;
        }
        m_wake.notify_all();
        TakeBands();
        std::unique_lock<std::mutex> hold(m_lock);
        m_done.wait(hold, [this] { return m_left == 0; });
        m_work = nullptr;
        return true;
    }

private:
    // Band i of the current job: rows split as evenly as whole rows allow. A helper that woke for
    // a job already done draws an index past the bands from the counter and takes nothing; an
    // index below them comes from the counter set afresh for the current job, after its fields.
    void TakeBands() {
        for (;;) {
            const int i = m_next.fetch_add(1);
            const int bands = Threads();
            if (i >= bands) return;
            const long rows = m_bottom - m_top;
            const long from = m_top + rows * i / bands, to = m_top + rows * (i + 1) / bands;
            if (from < to) {
                t_inBand = true;
                (*m_work)(from, to);
                t_inBand = false;
            }
            std::lock_guard<std::mutex> hold(m_lock);
            if (--m_left == 0) m_done.notify_all();
        }
    }

    void Serve() {
        unsigned long long seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_wake.wait(hold, [&] { return m_generation != seen; });
                seen = m_generation;
            }
            TakeBands();
        }
    }

public:
    static thread_local bool t_inBand;

private:
    int m_helpers = 0;
    std::mutex m_job;  // one job at a time
    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    // The current job; written under m_lock before the generation moves on.
    const std::function<void(long, long)>* m_work = nullptr;
    long m_top = 0, m_bottom = 0;
    std::atomic<int> m_next{0};
    int m_left = 0;
    unsigned long long m_generation = 0;
};

thread_local bool Pool::t_inBand = false;

Pool& ThePool() {
    static Pool* pool = new Pool;  // kept to the end of the process (see Pool)
    return *pool;
}

}  // namespace

int RowBandThreads() { return ThePool().Threads(); }

void ForRowBands(long top, long bottom, long width, const std::function<void(long, long)>& work,
                 long long minPixels) {
    if (bottom <= top) return;
    const long long pixels = static_cast<long long>(bottom - top) * std::max(width, 0L);
    if (pixels >= minPixels && bottom - top >= 2 && !Pool::t_inBand) {
        Pool& pool = ThePool();
        if (pool.Threads() > 1 && pool.Run(top, bottom, work)) return;
    }
    work(top, bottom);
}

}  // namespace ScreenLayer
