#pragma once
// Table of the clients of one device, shared by every process that uses it (named shared
// memory, 2056 bytes, identical for 32- and 64-bit processes). The rules below act on the plain
// record; the caller holds the table's lock around each of them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv7_hid_library {

constexpr int kTableSlots = 256;
constexpr int kMaxClients = 254;
constexpr uint16_t kFreeSlot = 0xFFFF;

struct Kv7SharedClientTable {
    uint16_t combinedMask;
    uint16_t reserved0;
    uint32_t reserved1;
    int32_t clientCount;
    uint16_t slotMask[kTableSlots];
    int32_t sharedGestureMask;
    uint32_t slotProcessId[kTableSlots];
    int32_t activeSlot;
    uint8_t packetId;
    uint8_t slotTopMost[kTableSlots];
    uint8_t reserved2[3];
    int32_t topMostGestureMask;
    // Process that holds the table's lock (0 = none): lets a waiter recover the lock from a
    // process that died holding it.
    uint32_t lockHolder;
    // Counts registrations, so that a sweep can tell a client that registered after its process
    // snapshot.
    uint32_t registrationSerial;
    uint8_t reserved3[228];
};
static_assert(sizeof(Kv7SharedClientTable) == 2056);
static_assert(offsetof(Kv7SharedClientTable, clientCount) == 8);
static_assert(offsetof(Kv7SharedClientTable, slotMask) == 12);
static_assert(offsetof(Kv7SharedClientTable, sharedGestureMask) == 524);
static_assert(offsetof(Kv7SharedClientTable, slotProcessId) == 528);
static_assert(offsetof(Kv7SharedClientTable, activeSlot) == 1552);
static_assert(offsetof(Kv7SharedClientTable, packetId) == 1556);
static_assert(offsetof(Kv7SharedClientTable, slotTopMost) == 1557);
static_assert(offsetof(Kv7SharedClientTable, topMostGestureMask) == 1816);
static_assert(offsetof(Kv7SharedClientTable, lockHolder) == 1820);
constexpr int kTableLockHolderOffset = 1820;

// One client's view of its registration (fields of the library handle).
struct Kv7ClientRegistration {
    int slot = -1;
    uint32_t processId = 0;
    uint16_t reportMask = 0;
    int gestureMask = -1;
    bool topMost = false;
    bool gestureChange = false;
};

void Kv7TableInit(Kv7SharedClientTable& t);  // the creator is counted as the first client
// Registers the client, initialising a fresh table first. 0, or -4 when the table is full;
// fills client.slot.
int Kv7TableRegister(Kv7SharedClientTable& t, Kv7ClientRegistration& client);
// Frees the client's slot if it still holds it.
void Kv7TableUnregister(Kv7SharedClientTable& t, Kv7ClientRegistration& client);
struct Kv7MergeResult {
    int combinedMask = 0;
    int gestureMaskToSend = 0;
};
Kv7MergeResult Kv7TableMerge(Kv7SharedClientTable& t, Kv7ClientRegistration& client, int gestureMask);
bool Kv7TableIsActive(Kv7SharedClientTable& t, const Kv7ClientRegistration& client);
// Makes the slot of the foreground process active; false when that process has no slot.
bool Kv7TableFollowForeground(Kv7SharedClientTable& t, uint32_t foregroundProcessId, bool* changed);
// Removes every client whose process is not among `alive` (any order). Does nothing and answers
// false when a client registered since `serialBeforeSnapshot` was read.
bool Kv7TableSweep(Kv7SharedClientTable& t, uint32_t serialBeforeSnapshot,
                   const std::vector<uint32_t>& alive);
uint8_t Kv7TableNextPacketId(Kv7SharedClientTable& t);
void Kv7TableSetTopMost(Kv7SharedClientTable& t, Kv7ClientRegistration& client, bool use);
// Whether the client still holds its slot (index in range, its process recorded there).
bool Kv7TableOwnsSlot(const Kv7SharedClientTable& t, const Kv7ClientRegistration& client);

}  // namespace kv7_hid_library
