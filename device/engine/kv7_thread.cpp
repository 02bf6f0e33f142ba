#include "kv7_thread.h"

namespace kv7_hid_library {

CKv7Thread::~CKv7Thread() {
    // Derived classes stop their thread before their own members go; this only catches a body
    // that ended by itself and was never joined.
    if (m_thread.joinable()) {
        if (IsCurrentThread())
            m_thread.detach();
        else
            m_thread.join();
    }
}

bool CKv7Thread::Start() {
    Stop();
    m_stop.store(false, std::memory_order_release);
    try {
        m_thread = std::thread([this] {
            if (m_platform) m_platform->OnThreadStart(m_priority);
            Run();
        });
    } catch (...) {
        return false;
    }
    return true;
}

void CKv7Thread::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
}

void CKv7Thread::Stop() {
    if (!m_thread.joinable()) return;
    RequestStop();
    // Stopping from inside the body (a callback closing its own device): the body ends by
    // itself once it sees the request; whoever destroys the object later joins it.
    if (IsCurrentThread()) return;
    m_thread.join();
}

bool CKv7Thread::Sleep(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return IsStopRequested(); });
}

bool CKv7InstantModeTimer::Start(ITimer* target, int intervalMs) {
    Stop();
    m_target = target;
    m_interval = intervalMs;
    return CKv7Thread::Start();
}

bool CKv7InstantModeTimer::Run() {
    while (Sleep(m_interval)) m_target->OnTimer();
    return true;
}

}  // namespace kv7_hid_library
