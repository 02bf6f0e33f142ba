#include "kv7_thread.h"

namespace kv7_hid_library {

CKv7Thread::~CKv7Thread() {
    // Derived classes stop their thread before their own members go; this only catches a body
    // that ended by itself and was never joined.
    if (thread_.joinable()) {
        if (IsCurrentThread())
            thread_.detach();
        else
            thread_.join();
    }
}

bool CKv7Thread::Start() {
    Stop();
    stop_.store(false, std::memory_order_release);
    try {
        thread_ = std::thread([this] {
            if (platform_) platform_->OnThreadStart(priority_);
            Run();
        });
    } catch (...) {
        return false;
    }
    return true;
}

void CKv7Thread::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
}

void CKv7Thread::Stop() {
    if (!thread_.joinable()) return;
    RequestStop();
    // Stopping from inside the body (a callback closing its own device): the body ends by
    // itself once it sees the request; whoever destroys the object later joins it.
    if (IsCurrentThread()) return;
    thread_.join();
}

bool CKv7Thread::Sleep(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return IsStopRequested(); });
}

bool CKv7InstantModeTimer::Start(ITimer* target, int intervalMs) {
    Stop();
    target_ = target;
    interval_ = intervalMs;
    return CKv7Thread::Start();
}

bool CKv7InstantModeTimer::Run() {
    while (Sleep(interval_)) target_->OnTimer();
    return true;
}

}  // namespace kv7_hid_library
