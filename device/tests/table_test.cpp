// Rules of the shared client table, its lock recovery, and the texts the library reads.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "kv7_client_table.h"
#include "kv7_lock_p.h"
#include "kv7_text.h"

using namespace kv7_hid_library;

namespace {

// The slot is left for Kv7TableRegister to fill. A gesture of -1 is what parsing gives when a text
// names no gesture mask.
Kv7ClientRegistration Client(uint32_t pid, uint16_t mask = 0, int gesture = -1) {
    Kv7ClientRegistration c;
    c.processId = pid;
    c.reportMask = mask;
    c.gestureMask = gesture;
    return c;
}

TEST(Kv7Table, RegistrationFillsSlotsUpToTheLimit) {
    Kv7SharedClientTable t{};  // a fresh mapping is all zero
    Kv7ClientRegistration first = Client(10, 0x20);
    // The first registration also sets up the table: the zeroed gesture mask becomes -1, the
    // packet id 1, and slot 1, which nobody has used, reads as free.
    ASSERT_EQ(Kv7TableRegister(t, first), 0);
    EXPECT_EQ(first.slot, 0);
    EXPECT_EQ(t.clientCount, 1);
    EXPECT_EQ(t.activeSlot, 0);
    EXPECT_EQ(t.sharedGestureMask, -1);
    EXPECT_EQ(t.packetId, 1);
    EXPECT_EQ(t.slotMask[1], kFreeSlot);
    EXPECT_TRUE(Kv7TableIsActive(t, first));

    std::vector<Kv7ClientRegistration> clients{first};
    // The first client is copied in after registering and so carries slot 0. Each later one is
    // stored before it registers, because the call writes the slot into the object passed, and
    // that has to be the stored one.
    for (uint32_t pid = 11; clients.size() < static_cast<size_t>(kMaxClients); ++pid) {
        clients.push_back(Client(pid));
        ASSERT_EQ(Kv7TableRegister(t, clients.back()), 0);
    }
    EXPECT_EQ(clients[1].slot, 1);
    EXPECT_EQ(t.clientCount, kMaxClients);
    Kv7ClientRegistration late = Client(999);
    EXPECT_EQ(Kv7TableRegister(t, late), -4);
    EXPECT_EQ(late.slot, -1);
    EXPECT_EQ(t.clientCount, kMaxClients);

    // Leaving frees the slot, recomputes the mask from the others and frees the active slot.
    Kv7TableUnregister(t, clients[3]);
    EXPECT_EQ(t.clientCount, kMaxClients - 1);
    EXPECT_EQ(t.slotMask[3], kFreeSlot);
    // Just the first client asked for a mask, so 0x20 remains; the marker in the freed slot must
    // not add bits.
    EXPECT_EQ(t.combinedMask, 0x20);
    EXPECT_EQ(t.activeSlot, -1);
    Kv7ClientRegistration again = Client(1000);
    ASSERT_EQ(Kv7TableRegister(t, again), 0);
    EXPECT_EQ(again.slot, 3);
}

TEST(Kv7Table, SlotIndexesAreChecked) {
    Kv7SharedClientTable t{};
    Kv7ClientRegistration a = Client(1, 0x01), b = Client(2, 0x20);
    Kv7TableRegister(t, a);
    Kv7TableRegister(t, b);
    // The forged client carries process id 1, which is registered, so a known process id alone
    // must not let it through. -1 is the slot of a refused client, and 5 was not handed out here:
    // the two clients hold 0 and 1.
    for (int bad : {-1, 256, 100000, 5}) {
        Kv7ClientRegistration forged = Client(1, 0x80);
        forged.slot = bad;
        Kv7TableUnregister(t, forged);
        Kv7TableMerge(t, forged, -1);
        Kv7TableSetTopMost(t, forged, true);
        EXPECT_FALSE(Kv7TableIsActive(t, forged));
    }
    // A slot now held by another process is not ours to free.
    Kv7ClientRegistration stale = Client(3);
    stale.slot = b.slot;
    Kv7TableUnregister(t, stale);
    EXPECT_EQ(t.clientCount, 2);
    EXPECT_EQ(t.slotProcessId[1], 2u);
    EXPECT_EQ(t.slotMask[1], 0x20);
    // The forged calls above asked for top-most; a set flag would show that one of them wrote to
    // the table.
    for (int i = 0; i < kTableSlots; ++i) EXPECT_EQ(t.slotTopMost[i], 0);
}

TEST(Kv7Table, MergeAndGestureMasks) {
    Kv7SharedClientTable t{};
    Kv7ClientRegistration a = Client(1, 0x20, 0x0F), b = Client(2, 0x01, 0x30);
    Kv7TableRegister(t, a);
    Kv7TableRegister(t, b);
    Kv7MergeResult r = Kv7TableMerge(t, a, 0x0F);
    // Both clients count, whichever of them merges: 0x20 | 0x01 = 0x21.
    EXPECT_EQ(r.combinedMask, 0x21);
    EXPECT_EQ(r.gestureMaskToSend, 0x0F);  // first one with a mask makes it the shared one
    r = Kv7TableMerge(t, b, 0x30);
    // b's 0x30 loses to the shared 0x0F because b has not marked a change.
    EXPECT_EQ(r.gestureMaskToSend, 0x0F);
    b.gestureChange = true;  // b became active and set its mode
    r = Kv7TableMerge(t, b, 0x30);
    EXPECT_EQ(r.gestureMaskToSend, 0x30);
    // The mark works once: the merge that takes the new mask clears it.
    EXPECT_FALSE(b.gestureChange);
    EXPECT_EQ(t.sharedGestureMask, 0x30);
    // While any client is top-most, its gesture mask is the one sent, to everybody.
    Kv7TableSetTopMost(t, a, true);
    Kv7TableMerge(t, a, 0x7);
    EXPECT_EQ(Kv7TableMerge(t, b, 0x30).gestureMaskToSend, 0x7);
    Kv7TableSetTopMost(t, a, false);
    // a's 0x7 held while a was top-most but did not replace the shared 0x30, which now returns.
    EXPECT_EQ(Kv7TableMerge(t, b, 0x30).gestureMaskToSend, 0x30);
}

TEST(Kv7Table, ForegroundSweepAndPacketIds) {
    Kv7SharedClientTable t{};
    Kv7ClientRegistration a = Client(1), b = Client(2);
    Kv7TableRegister(t, a);
    Kv7TableRegister(t, b);
    // Starts true, so the first call has to write false itself.
    bool changed = true;
    EXPECT_FALSE(Kv7TableFollowForeground(t, 77, &changed));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(Kv7TableFollowForeground(t, 2, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(t.activeSlot, 1);
    // The return value tells whether the process has a client, and changed whether the active slot
    // moved; a repeat gives true and false.
    EXPECT_TRUE(Kv7TableFollowForeground(t, 2, &changed));
    EXPECT_FALSE(changed);

    // A client registered after the sweeper read the serial is not in its snapshot: no sweep.
    const uint32_t serial = t.registrationSerial;
    Kv7ClientRegistration newcomer = Client(3);
    Kv7TableRegister(t, newcomer);
    // The list {1} lacks both 2 and 3, so sweeping by it would throw out the live newcomer. Its
    // registration moved the serial on, so the old serial is refused and even client 2 stays for
    // now.
    EXPECT_FALSE(Kv7TableSweep(t, serial, {1}));
    EXPECT_EQ(t.clientCount, 3);
    // With a fresh snapshot the dead process goes.
    EXPECT_TRUE(Kv7TableSweep(t, t.registrationSerial, {1, 3}));
    EXPECT_EQ(t.clientCount, 2);
    EXPECT_EQ(t.slotMask[1], kFreeSlot);
    EXPECT_EQ(t.slotProcessId[1], 0u);
    // Slot 1 was the active one, so its removal leaves no active client.
    EXPECT_EQ(t.activeSlot, -1);

    std::set<int> seen;
    // 255 calls give 255 different ids, the lowest being 1. With the wrap from 255 to 1 checked
    // below, the cycle runs from 1 to 255 and leaves out 0.
    for (int i = 0; i < 255; ++i) seen.insert(Kv7TableNextPacketId(t));
    EXPECT_EQ(seen.size(), 255u);
    EXPECT_EQ(*seen.begin(), 1);
    Kv7SharedClientTable fresh{};
    Kv7ClientRegistration c = Client(5);
    Kv7TableRegister(fresh, c);
    EXPECT_EQ(Kv7TableNextPacketId(fresh), 2);  // first id after creation
    fresh.packetId = 255;
    EXPECT_EQ(Kv7TableNextPacketId(fresh), 1);
}

TEST(Kv7Lock, RecoveryFromADeadHolder) {
    struct Case {
        uint32_t holder;
        bool holderAlive;
        int timeoutsBefore;
        bool recovered;
    } cases[] = {
        {42, true, 0, false},  // a live holder keeps it
        {42, false, 0, true},  // a dead holder loses it at once
        {0, false, 0, false},  // nobody recorded: wait once more
        {0, false, 1, true},   // ... and then take it
        {7, false, 0, false},  // our own id never counts as a dead holder
    };
    for (const Case& c : cases) {
        uint32_t word = c.holder;
        int timeouts = c.timeoutsBefore;
        // 7 is our own id and 2 the timeout limit. With no holder recorded, a call that starts
        // from 0 timeouts waits, and one that starts from 1 reaches the limit and takes the lock.
        // On success the word holds our id, otherwise it is unchanged.
        bool got = Kv7TryRecoverLock(&word, 7, &timeouts, 2, [&](uint32_t) { return c.holderAlive; });
        EXPECT_EQ(got, c.recovered) << c.holder << " " << c.timeoutsBefore;
        EXPECT_EQ(word, got ? 7u : c.holder);
    }
    // Two waiters find the same dead holder: only one wins.
    uint32_t word = 42;
    int t1 = 0, t2 = 0;
    auto dead = [](uint32_t) { return false; };
    bool first = Kv7TryRecoverLock(&word, 7, &t1, 2, dead);
    // The second waiter reads 7 instead of 42, and 7 is alive, so it must leave the lock alone.
    bool second = Kv7TryRecoverLock(&word, 8, &t2, 2, [](uint32_t pid) { return pid == 7; });
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(word, 7u);
}

TEST(Kv7Texts, InstantModeTexts) {
    // Letters add bits, in either case: C 0x02 and T 0x20 give 0x22. The second field follows C
    // prefixes (0x7d0 is 2000, 010 is 8); the third is hexadecimal with or without 0x. A missing
    // expiration means 5000 and an empty one 0; a negative value becomes 0 and an oversized one
    // 0x7FFFFFFF.
    struct Case {
        const char* text;
        bool isMode, query;
        int mask, expiration, gesture;
    } cases[] = {
        {"instant_mode=CT", true, false, 0x22, 5000, -1},
        {"instant_mode=ct,2000,1F", true, false, 0x22, 2000, 0x1F},
        {"instant_mode=T,0x7d0,0x40", true, false, 0x20, 2000, 0x40},
        {"instant_mode=T,010", true, false, 0x20, 8, -1},
        {"instant_mode=T,,", true, false, 0x20, 0, -1},
        {"instant_mode=T,-5", true, false, 0x20, 0, -1},
        {"instant_mode=T,99999999999999999999999", true, false, 0x20, 0x7FFFFFFF, -1},
        {"instant_mode=MCVOTGDSX", true, false, 0x3F7, 5000, -1},
        {"instant_mode=!", true, false, 0, 5000, -1},
        {"instant_mode=?", true, true, 0, 5000, -1},
        {"instant_mode", false, false, 0, 0, 0},
        {"touch_enable=1", false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Kv7InstantModeRequest r;
        ASSERT_EQ(Kv7ParseInstantModeText(c.text, &r), c.isMode) << c.text;
        if (!c.isMode) continue;
        EXPECT_EQ(r.query, c.query) << c.text;
        // After a query the mask and times in the row are fillers and are not compared.
        if (c.query) continue;
        EXPECT_EQ(r.mask, c.mask) << c.text;
        EXPECT_EQ(r.expiration, c.expiration) << c.text;
        EXPECT_EQ(r.gestureMask, c.gesture) << c.text;
    }
    EXPECT_EQ(Kv7BuildInstantModeText(0x21, 5000, -1), "instant_mode=MT,5000");
    // A gesture mask is written as eight hexadecimal digits, while -1 leaves the field out. 0x3FF
    // gives the same nine letters that parse to 0x3F7 above, so bit 0x08 has no letter.
    EXPECT_EQ(Kv7BuildInstantModeText(0x3FF, 142, 0x1F), "instant_mode=MCVOTGDSX,142,0x0000001f");
    // The rows equal expiration * 7 / 1000 rounded down: 142 gives 994 / 1000 = 0 and 143 gives
    // 1001 / 1000 = 1. Dividing by a rounded 1000 / 7 = 142 would give 1 for 142 already.
    struct Refresh {
        int expiration, count;
    } refresh[] = {{5000, 35}, {142, 0}, {143, 1}, {1428, 9}, {1429, 10}, {0, 0}};
    for (const Refresh& r : refresh) EXPECT_EQ(Kv7RefreshCount(r.expiration), r.count) << r.expiration;
}

TEST(Kv7Texts, DevicePathsAndObjectNames) {
    // A path without an "mi_" part, or with an empty one, gives the same 0 as a real mi_00.
    struct Case {
        const char* path;
        int mi;
    } cases[] = {{"\\\\?\\hid#vid_2200&pid_3100&mi_01#7&1", 1},
                 {"\\\\?\\HID#VID_2200&PID_3100&MI_00#7&1", 0},
                 {"\\\\?\\hid#vid_2200&pid_3100#7&1", 0},
                 {"x&mi_1", 1},
                 {"x&mi_", 0},
                 {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(Kv7InterfaceNumberFromPath(c.path), c.mi) << c.path;

    // Four hexadecimal characters after "vid_" and "pid_", two after "mi_", in any case; each
    // part stands on its own (a missing or empty one is 0) and ends at its first non-digit.
    struct Ids {
        const char* path;
        uint16_t vid, pid, mi;
    } ids[] = {{"\\\\?\\HID#VID_2200&PID_3a00&MI_01#x", 0x2200, 0x3A00, 1},
               {"\\\\?\\hid#vid_2200&pid_3100#7&1", 0x2200, 0x3100, 0},
               {"\\\\?\\HID#VID_&PID_3a00", 0, 0x3A00, 0},
               {"\\\\?\\HID#VID_12345&PID_3a00", 0x1234, 0x3A00, 0},
               {"\\\\?\\hid#pid_3100&mi_0a", 0, 0x3100, 0x0A},
               {"x&mi_123", 0, 0, 0x12},
               {"vid_2g00&pid_31", 2, 0x31, 0},
               {"", 0, 0, 0}};
    for (const Ids& c : ids) {
        // Filled with 0xEEEE so that an output left unwritten fails against the rows that expect
        // 0.
        uint16_t vid = 0xEEEE, pid = 0xEEEE, mi = 0xEEEE;
        Kv7ParseDevPathIds(c.path, &vid, &pid, &mi);
        EXPECT_EQ(vid, c.vid) << c.path;
        EXPECT_EQ(pid, c.pid) << c.path;
        EXPECT_EQ(mi, c.mi) << c.path;
    }

    Kv7TableNames preferred = Kv7ClientTableNames(true, "\\\\?\\hid#x");
    EXPECT_EQ(preferred.semaphore, "Kv70Handle@SYNC_OBJECT");
    EXPECT_EQ(preferred.mapping, "Kv70Handle@SHARED_MEMORY");
    Kv7TableNames other = Kv7ClientTableNames(false, "\\\\?\\hid#vid_2200&pid_3500#1");
    EXPECT_EQ(other.semaphore, "Kv70Handle@SYNC_OBJECT@%%?%hid#vid_2200&pid_3500#1");
    EXPECT_EQ(other.mapping, "Kv70Handle@SHARED_MEMORY@%%?%hid#vid_2200&pid_3500#1");
    // The two paths differ in their last character alone. Simply cutting a long name to fit
    // kMaxObjectName could drop that character and make two devices share one table, so the
    // shortened names must still differ.
    std::string longPath(600, 'p');
    Kv7TableNames a = Kv7ClientTableNames(false, (longPath + "a").c_str());
    Kv7TableNames b = Kv7ClientTableNames(false, (longPath + "b").c_str());
    EXPECT_LE(a.mapping.size(), kMaxObjectName);
    EXPECT_NE(a.mapping, b.mapping);
}

}  // namespace
