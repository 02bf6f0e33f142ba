#pragma once
// Worker thread of the library (read loop, instant-mode timer). A thread is never terminated:
// every body waits in slices or on the stop signal, so a stop request always ends it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kv7_platform.h"

namespace kv7_hid_library {

class CKv7Thread {
public:
    explicit CKv7Thread(IKv7Platform* platform = nullptr) : m_platform(platform) {}
    virtual ~CKv7Thread();
    CKv7Thread(const CKv7Thread&) = delete;
    CKv7Thread& operator=(const CKv7Thread&) = delete;

    bool Start();
    // Requests the stop and waits for the body to end; on the thread itself it only requests it.
    void Stop();
    void RequestStop();
    bool IsStopRequested() const { return m_stop.load(std::memory_order_acquire); }
    bool IsRunning() const { return m_thread.joinable(); }
    bool IsCurrentThread() const { return m_thread.get_id() == std::this_thread::get_id(); }
    void SetPriority(int priorityClass) { m_priority = priorityClass; }

protected:
    virtual bool Run() = 0;
    // Sleeps up to `ms`; false when a stop was requested meanwhile.
    bool Sleep(int ms);

private:
    IKv7Platform* m_platform;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_priority = 1;
};

// Calls its target every interval until stopped (the instant-mode refresh and periodic duties).
class CKv7InstantModeTimer : public CKv7Thread {
public:
    class ITimer {
    public:
        virtual void OnTimer() = 0;

    protected:
        ~ITimer() = default;
    };
    explicit CKv7InstantModeTimer(IKv7Platform* platform) : CKv7Thread(platform) { SetPriority(2); }
    ~CKv7InstantModeTimer() override { Stop(); }
    bool Start(ITimer* target, int intervalMs);

protected:
    bool Run() override;

private:
    ITimer* m_target = nullptr;
    int m_interval = 100;
};

}  // namespace kv7_hid_library
