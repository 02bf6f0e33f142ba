#pragma once
// Pieces of the platform runtimes shared by the portable and the Windows implementation.

#include <LxBoard/StrokeRuntime.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace BoardContentsInterface {
namespace Stroke {

// The platform's own runtime (Windows: multimedia timer; elsewhere: CTimerThread).
IStrokeRuntime& PlatformStrokeRuntime();

bool StartDetachedThread(void (*body)(void*), void* arg);

// One thread serving one-shot timers; a fired or killed identifier is forgotten at once.
class CTimerThread {
public:
    CTimerThread();
    ~CTimerThread();
    CTimerThread(const CTimerThread&) = delete;
    CTimerThread& operator=(const CTimerThread&) = delete;

    unsigned Arm(unsigned delayMs, IEndTimerTarget* target);
    void Kill(unsigned id);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        Clock::time_point when;
        IEndTimerTarget* target;
    };
    void Run();

    std::mutex m_lock;
    std::condition_variable m_cv;
    std::map<unsigned, Entry> m_due;
    unsigned m_lastId = 0;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace Stroke
}  // namespace BoardContentsInterface
