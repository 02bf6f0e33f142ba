// The indexed store of the COM report objects (TouchPoint, TouchRangeI, TouchRangeF).
#include <gtest/gtest.h>

#include "kv70_indexed.h"

namespace {

struct FailingAllocate {
    template <typename Entry>
    static Entry* Allocate(size_t) noexcept {
        return nullptr;
    }
};

TEST(Kv70IndexedStore, ShrinkingKeepsRoomAndValuesGrowingZeroes) {
    kv70com::IndexedStore<long, 2> store;
    long v = -1;
    EXPECT_FALSE(store.Get(0, 0, 4, &v));
    EXPECT_EQ(v, 4);
    store.SetCount(5);
    for (short i = 0; i < 5; ++i) EXPECT_TRUE(store.Put(i, 1, 10 + i));
    store.SetCount(3);
    EXPECT_EQ(store.Capacity(), 5);
    EXPECT_FALSE(store.Put(3, 1, 99));
    store.SetCount(5);
    ASSERT_TRUE(store.Get(4, 1, 0, &v));
    EXPECT_EQ(v, 14);
    store.SetCount(-2);  // a negative count keeps the room and answers no index
    EXPECT_EQ(store.Count(), -2);
    EXPECT_FALSE(store.Get(0, 1, 0, &v));
    store.SetCount(6);
    ASSERT_TRUE(store.Get(4, 1, -1, &v));
    EXPECT_EQ(v, 0);
}

// A count whose room cannot be had leaves the store empty, never a count over no entries.
TEST(Kv70IndexedStore, FailedGrowthLeavesNoEntries) {
    kv70com::IndexedStore<float, 5, FailingAllocate> store;
    store.SetCount(4);
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Capacity(), 0);
    float v = -1;
    EXPECT_FALSE(store.Get(0, 4, 4.0f, &v));
    EXPECT_EQ(v, 4.0f);
    EXPECT_FALSE(store.Put(3, 0, 1.0f));
}

}  // namespace
