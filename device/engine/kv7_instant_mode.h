#pragma once
// A handle's instant mode: the report mask, expiration time and gesture mask last set, the
// refresh count of its timer, and the timer thread that ticks every 100 ms. One lock guards the
// values and is never held while the mode is sent: each change takes a new generation, and a
// send of an older generation is dropped under the session's write lock, so a refresh never
// overtakes a newer mode.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "kv7_text.h"
#include "kv7_thread.h"

namespace kv7_hid_library {

class CKv7InstantMode {
public:
    struct Values {
        bool set = false;  // a mode was asked for since the open
        int mask = 0;
        int expiration = kDefaultExpiration;
        int gestureMask = -1;
        uint64_t generation = 0;
    };
    struct Tick {
        int count = 0;
        int refresh = 0;
        int mask = 0;
    };

    explicit CKv7InstantMode(IKv7Platform* platform) : m_thread(platform) {}
    CKv7InstantMode(const CKv7InstantMode&) = delete;
    CKv7InstantMode& operator=(const CKv7InstantMode&) = delete;

    bool StartThread(CKv7InstantModeTimer::ITimer* target) { return m_thread.Start(target, 100); }
    void StopThread() { m_thread.Stop(); }

    // Starts counting ticks towards a refresh at 70 % of `expiration`.
    void StartTimer(int expiration);
    // The thread keeps running until the close and only idles meanwhile.
    void StopTimer() { m_timerRunning.store(false); }
    bool TimerRunning() const { return m_timerRunning.load(); }

    // Stores a mode asked for while no device is open (sent with the next mode).
    void StoreUnsent(int mask, int expiration);
    // Stores the report mask and stops refreshing (expiration 0).
    void StoreStopped(int mask);
    // Stores a mode to be sent, restarting the count when the expiration changed or the timer
    // stood; returns its generation.
    uint64_t Store(int mask, int expiration, int gestureMask);
    // True while no mode newer than `generation` was stored.
    bool IsCurrent(uint64_t generation) const { return m_generation.load() == generation; }

    Values Current() const;
    Tick NextTick();
    void ResetTicks();

    int ReportMask() const;
    int Expiration() const;
    int GestureMask() const;
    int RefreshCount() const;

private:
    CKv7InstantModeTimer m_thread;
    mutable std::mutex m_mutex;
    Values m_values;
    int m_refreshCount = Kv7RefreshCount(kDefaultExpiration);
    int m_tickCounter = 0;
    std::atomic<uint64_t> m_generation{0};
    std::atomic<bool> m_timerRunning{false};
};

}  // namespace kv7_hid_library
