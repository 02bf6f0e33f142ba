/*
 * Keeps the table through which several processes share one device: who is registered, which
 * reports they want together, whose gesture mask applies and who is active. A client registers for
 * a slot, merges its wishes to learn what to send to the device, and unregisters at the end; a
 * sweep frees the slots of processes that have died. No function here takes the lock, so the
 * caller must hold it around each call.
 */
#include "kv7_client_table.h"

#include <algorithm>
#include <cstring>

namespace kv7_hid_library {
namespace {
bool InRange(int slot) { return slot >= 0 && slot < kTableSlots; }

// Leaves clientCount alone; callers lower it themselves.
void FreeSlot(Kv7SharedClientTable& t, int slot) {
    t.slotMask[slot] = kFreeSlot;
    t.slotProcessId[slot] = 0;
    t.slotTopMost[slot] = 0;
}
}  // namespace

void Kv7TableInit(Kv7SharedClientTable& t) {
    const uint32_t holder = t.lockHolder;  // the initialising process holds the lock
    std::memset(&t, 0, sizeof(t));
    t.lockHolder = holder;
    t.clientCount = 1;
    t.activeSlot = 0;
    t.sharedGestureMask = -1;
    t.packetId = 1;
    // A slot is free only when its mask equals kFreeSlot, so zeroing the table is not enough.
    for (int i = 0; i < kTableSlots; ++i) t.slotMask[i] = kFreeSlot;
}

// The slot number alone proves nothing: a sweep may have freed slot 2 and another process taken it
// since, so the process id must match too.
bool Kv7TableOwnsSlot(const Kv7SharedClientTable& t, const Kv7ClientRegistration& client) {
    return InRange(client.slot) && t.slotMask[client.slot] != kFreeSlot &&
           t.slotProcessId[client.slot] == client.processId;
}

int Kv7TableRegister(Kv7SharedClientTable& t, Kv7ClientRegistration& client) {
    client.slot = -1;
    // A fresh mapping is all zero and an initialised table never has packet id 0: whichever
    // process takes the lock first initialises it, whoever created the mapping.
    if (t.packetId == 0)
        Kv7TableInit(t);
    else
        t.clientCount += 1;
    // The newcomer is already counted, so both refusals take the count back and leave client.slot
    // at -1.
    if (t.clientCount > kMaxClients) {
        t.clientCount -= 1;
        return -4;
    }
    for (int i = 0; i < kTableSlots; ++i) {
        if (t.slotMask[i] == kFreeSlot) {
            t.slotMask[i] = client.reportMask;
            t.slotProcessId[i] = client.processId;
            t.slotTopMost[i] = client.topMost ? 1 : 0;
            // Tells a sweep that its list of live processes may be older than this client.
            t.registrationSerial += 1;
            client.slot = i;
            return 0;
        }
    }
    // The count said there was room but every slot is taken: the table is damaged; refuse.
    t.clientCount -= 1;
    return -4;
}

void Kv7TableUnregister(Kv7SharedClientTable& t, Kv7ClientRegistration& client) {
    if (Kv7TableOwnsSlot(t, client)) {
        uint16_t combined = 0;
        for (int i = 0; i < kTableSlots; ++i) {
            // The leaving client's own mask is skipped because its slot is freed only afterwards.
            if (i != client.slot && t.slotMask[i] != kFreeSlot) combined |= t.slotMask[i];
        }
        t.combinedMask = combined;
        FreeSlot(t, client.slot);
        if (t.clientCount > 0) t.clientCount -= 1;
        // Both are reset to -1, so the next merge chooses the gesture mask and the next active
        // check the active client.
        t.sharedGestureMask = -1;
        t.activeSlot = -1;
    }
    client.slot = -1;
}

Kv7MergeResult Kv7TableMerge(Kv7SharedClientTable& t, Kv7ClientRegistration& client, int gestureMask) {
    Kv7MergeResult r;
    const bool owns = Kv7TableOwnsSlot(t, client);
    if (owns) t.slotMask[client.slot] = client.reportMask;
    if (client.topMost) t.topMostGestureMask = gestureMask;
    uint16_t combined = 0;
    for (int i = 0; i < kTableSlots; ++i) {
        if (t.slotMask[i] != kFreeSlot) combined |= t.slotMask[i];
    }
    // A client that lost its slot still asks for what it wants.
    if (!owns) combined |= client.reportMask;
    t.combinedMask = combined;
    r.combinedMask = combined;
    // With no shared mask yet, a client wanting 5 sends 5 and stores it; a second client wanting 3
    // then also sends 5. Only with gestureChange set does it send 3 and store that. A change to -1
    // sends 0 and leaves the choice open again.
    if (t.sharedGestureMask == -1) {
        r.gestureMaskToSend = client.gestureMask != -1 ? client.gestureMask : 0;
        if (client.gestureMask != -1) t.sharedGestureMask = client.gestureMask;
    } else {
        r.gestureMaskToSend = t.sharedGestureMask;
    }
    if (client.gestureChange) {
        r.gestureMaskToSend = client.gestureMask != -1 ? client.gestureMask : 0;
        t.sharedGestureMask = client.gestureMask;
        client.gestureChange = false;
    }
    for (int i = 0; i < kTableSlots; ++i) {
        // One topmost slot overrides the choice above for every client.
        if (t.slotTopMost[i]) {
            r.gestureMaskToSend = t.topMostGestureMask;
            break;
        }
    }
    return r;
}

bool Kv7TableIsActive(Kv7SharedClientTable& t, const Kv7ClientRegistration& client) {
    if (!Kv7TableOwnsSlot(t, client)) return false;
    // This check also writes: a sole client, or the first to ask when nobody is active, becomes
    // active.
    if (t.clientCount == 1) t.activeSlot = client.slot;
    if (t.activeSlot == -1) t.activeSlot = client.slot;
    return t.activeSlot == client.slot;
}

bool Kv7TableFollowForeground(Kv7SharedClientTable& t, uint32_t foregroundProcessId, bool* changed) {
    if (changed) *changed = false;
    if (foregroundProcessId == 0) return false;
    for (int i = 0; i < kTableSlots; ++i) {
        if (t.slotMask[i] != kFreeSlot && t.slotProcessId[i] == foregroundProcessId) {
            if (changed) *changed = t.activeSlot != i;
            // A process with several slots gets the lowest one. If the foreground process has
            // none, the active slot stays.
            t.activeSlot = i;
            return true;
        }
    }
    return false;
}

bool Kv7TableSweep(Kv7SharedClientTable& t, uint32_t serialBeforeSnapshot,
                   const std::vector<uint32_t>& alive) {
    // A process that registered after the snapshot would look dead, so nothing is freed and false
    // is returned.
    if (t.registrationSerial != serialBeforeSnapshot) return false;
    for (int i = 0; i < kTableSlots; ++i) {
        if (t.slotMask[i] == kFreeSlot) continue;
        if (std::find(alive.begin(), alive.end(), t.slotProcessId[i]) != alive.end()) continue;
        if (t.clientCount > 0) t.clientCount -= 1;
        FreeSlot(t, i);
        t.sharedGestureMask = -1;
        t.activeSlot = -1;
    }
    return true;
}

uint8_t Kv7TableNextPacketId(Kv7SharedClientTable& t) {
    int next = t.packetId + 1;
    // After 255 comes 1, because packet id 0 marks a table that was never initialised.
    if (next > 255) next = 1;
    t.packetId = static_cast<uint8_t>(next);
    return t.packetId;
}

void Kv7TableSetTopMost(Kv7SharedClientTable& t, Kv7ClientRegistration& client, bool use) {
    if (Kv7TableOwnsSlot(t, client)) t.slotTopMost[client.slot] = use ? 1 : 0;
    // Kept even without a slot, so that a later registration carries it into the table.
    client.topMost = use;
}

}  // namespace kv7_hid_library
