#pragma once
// The indexed store behind TouchPoint, TouchRangeI and TouchRangeF: a count, a capacity and an
// array of capacity entries of Fields values each.
//   Count put n: n at most the capacity (0 and below included) keeps the array and its values;
//   above it, the array is replaced by n zeroed entries and the earlier values are lost. When
//   that allocation fails the store is left empty (count and capacity 0), never with a count
//   over a missing array.
//   Indexed get and put answer only 0 <= index < count.
// Platform-neutral; the allocation is a parameter so that its failure can be tested.

#include <array>
#include <cstddef>
#include <memory>
#include <new>

namespace kv70com {

struct HeapAllocate {
    template <typename Entry>
    static Entry* Allocate(size_t count) noexcept {
        return new (std::nothrow) Entry[count]();  // zeroed
    }
};

template <typename Value, size_t Fields, typename Allocator = HeapAllocate>
class IndexedStore {
public:
    using Entry = std::array<Value, Fields>;

    short Count() const noexcept { return m_count; }
    short Capacity() const noexcept { return m_capacity; }

    void SetCount(short count) noexcept {
        if (count <= m_capacity) {
            m_count = count;
            return;
        }
        m_entries.reset();
        m_entries.reset(Allocator::template Allocate<Entry>(static_cast<size_t>(count)));
        const short room = m_entries ? count : short{0};
        m_count = room;
        m_capacity = room;
    }

    bool InRange(short index) const noexcept { return index >= 0 && index < m_count; }

    // The value, or false (and fallback) out of range.
    bool Get(short index, size_t field, Value fallback, Value* out) const noexcept {
        if (!InRange(index)) {
            *out = fallback;
            return false;
        }
        *out = m_entries[static_cast<size_t>(index)][field];
        return true;
    }
    bool Put(short index, size_t field, Value value) noexcept {
        if (!InRange(index)) return false;
        m_entries[static_cast<size_t>(index)][field] = value;
        return true;
    }

private:
    short m_count = 0;
    short m_capacity = 0;
    std::unique_ptr<Entry[]> m_entries;
};

}  // namespace kv70com
