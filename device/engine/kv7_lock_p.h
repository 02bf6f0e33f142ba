#pragma once
// Recovery of a cross-process lock whose holder died while holding it. The lock records its
// holder's process id in a word of the shared memory; a waiter whose wait timed out may take the
// lock over when that process is gone. The takeover is a compare-and-swap, so of several waiters
// exactly one wins.

#include <atomic>
#include <cstdint>

namespace kv7_hid_library {

inline void Kv7MarkLockHeld(uint32_t* holderWord, uint32_t self) {
    std::atomic_ref<uint32_t>(*holderWord).store(self, std::memory_order_release);
}

inline void Kv7MarkLockFree(uint32_t* holderWord) {
    std::atomic_ref<uint32_t>(*holderWord).store(0, std::memory_order_release);
}

// After a timed-out wait: true when the caller now owns the lock. A holder of 0 (a process that
// died between taking the lock and recording itself, or a writer that never records itself) is
// taken over only after `unknownLimit` timeouts in a row.
template <class IsAlive>
bool Kv7TryRecoverLock(uint32_t* holderWord, uint32_t self, int* unknownTimeouts, int unknownLimit,
                       IsAlive&& isAlive) {
    std::atomic_ref<uint32_t> holder(*holderWord);
    uint32_t seen = holder.load(std::memory_order_acquire);
    if (seen == self) return false;  // never our own: we are waiting, so we do not hold it
    if (seen == 0) {
        if (++*unknownTimeouts < unknownLimit) return false;
    } else {
        *unknownTimeouts = 0;
        if (isAlive(seen)) return false;
    }
    *unknownTimeouts = 0;
    return holder.compare_exchange_strong(seen, self, std::memory_order_acq_rel);
}

}  // namespace kv7_hid_library
