/*
 * Holds the values of the instant mode and counts timer ticks towards the next refresh. Each store
 * raises the generation, so a send that still carries an older one can be recognised as stale. The
 * lock gives callers copies that belong together, while the generation and the running flag can
 * also be read without it.
 */
#include "kv7_instant_mode.h"

namespace kv7_hid_library {

void CKv7InstantMode::StartTimer(int expiration) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refreshCount = Kv7RefreshCount(expiration);
        m_tickCounter = 0;
    }
    m_timerRunning.store(true);
}

void CKv7InstantMode::StoreUnsent(int mask, int expiration) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.mask = mask;
    m_values.expiration = expiration;
    m_values.set = true;
    m_values.generation = ++m_generation;
}

// The new generation makes a refresh already under way stale, so that it does not renew the
// stopped mode.
void CKv7InstantMode::StoreStopped(int mask) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.mask = mask;
    m_values.expiration = 0;
    m_values.generation = ++m_generation;
    m_timerRunning.store(false);
}

uint64_t CKv7InstantMode::Store(int mask, int expiration, int gestureMask) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.mask = mask;
    m_values.set = true;
    m_values.gestureMask = gestureMask;
    // The old expiration must be compared before it is overwritten below. Storing the same
    // expiration again while the timer runs leaves the count alone: at tick 6 of 25 it goes on to
    // 7.
    if (expiration != m_values.expiration || !m_timerRunning.load()) {
        m_refreshCount = Kv7RefreshCount(expiration);
        m_tickCounter = 0;
        m_timerRunning.store(true);
    }
    m_values.expiration = expiration;
    m_values.generation = ++m_generation;
    return m_values.generation;
}

CKv7InstantMode::Values CKv7InstantMode::Current() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
}

CKv7InstantMode::Tick CKv7InstantMode::NextTick() {
    std::lock_guard<std::mutex> lock(m_mutex);
    Tick t;
    t.count = ++m_tickCounter;
    t.refresh = m_refreshCount;
    t.mask = m_values.mask;
    return t;
}

void CKv7InstantMode::ResetTicks() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tickCounter = 0;
}

int CKv7InstantMode::ReportMask() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.mask;
}
int CKv7InstantMode::Expiration() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.expiration;
}
int CKv7InstantMode::GestureMask() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.gestureMask;
}
int CKv7InstantMode::RefreshCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refreshCount;
}

}  // namespace kv7_hid_library
