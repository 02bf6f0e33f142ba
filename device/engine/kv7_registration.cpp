/*
 * Keeps one client's record and applies it to a client table in shared memory. Register opens the
 * table and takes the slot; the other calls go through WithTable, which holds the table's lock for
 * one callback, until Unregister gives the slot back and closes it. If the table can't be locked
 * the callback doesn't run, so callers set their fallback result beforehand. m_mutex guards the
 * record and is taken before the table lock.
 */
#include "kv7_registration.h"

#include "kv7_session.h"
#include "kv7_text.h"

namespace kv7_hid_library {
namespace {

struct PreferredModel {
    uint16_t vendorId, productId, interfaceNumber;
};
// The order is the priority: IsFirstDevice stops at the first entry with a device present. With
// 0x3000 and 0x3200 both attached, only 0x3000 gets true.
constexpr PreferredModel kPreferredModels[] = {
    {0xFFFF, 0x0000, 1}, {0x2200, 0x3000, 1}, {0x2200, 0x3100, 1}, {0x2200, 0x3200, 1},
    {0x2200, 0x3500, 1}, {0x2200, 0x3900, 1}, {0x2200, 0xFF02, 0},
};

}  // namespace

template <class F>
bool CKv7Registration::WithTable(F&& f) {
    // False means f was not run. f must return normally, because Unlock is a plain call after it.
    if (!m_table || !m_table->Lock()) return false;
    f(*static_cast<Kv7SharedClientTable*>(m_table->GetData()));
    m_table->Unlock();
    return true;
}

bool CKv7Registration::IsFirstDevice(IKv7Platform* platform, uint16_t vendorId, uint16_t productId,
                                     uint16_t interfaceNumber) {
    auto probe = platform->CreateTransport();
    for (const PreferredModel& m : kPreferredModels) {
        if (probe->Count(m.vendorId, m.productId, m.interfaceNumber) > 0) {
            return vendorId == m.vendorId && productId == m.productId && interfaceNumber == m.interfaceNumber;
        }
    }
    return false;
}

bool CKv7Registration::Register(const Kv7DeviceInfo& device, int reportMask) {
    // Done before m_mutex is taken, so counting devices doesn't hold up other callers.
    const bool preferred =
        IsFirstDevice(m_platform, device.vendorId, device.productId, device.interfaceNumber);
    const Kv7TableNames names = Kv7ClientTableNames(preferred, device.path);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_client.slot = -1;
    m_client.processId = m_platform->CurrentProcessId();
    // Keeps the low ten bits: 0x1401 becomes 0x001.
    m_client.reportMask = static_cast<uint16_t>(reportMask & 0x3FF);
    m_table = m_platform->CreateSharedMemory(kTableLockHolderOffset);
    bool created = false;
    if (!m_table || !m_table->Create(names.semaphore.c_str(), names.mapping.c_str(),
                                     sizeof(Kv7SharedClientTable), &created)) {
        m_table.reset();
        Kv7SetLastErrorCode(Kv70ErrUnknown);
        return false;
    }
    int rc = 0;
    if (!WithTable([&](Kv7SharedClientTable& t) { rc = Kv7TableRegister(t, m_client); })) rc = Kv70ErrUnknown;
    if (rc != 0) {
        m_table->Close();
        m_table.reset();
        Kv7SetLastErrorCode(rc);
        return false;
    }
    // Set once the table is open and the call gave no error, so Unregister closes it even if the
    // slot is still -1 and the result is false.
    m_registered = true;
    return m_client.slot >= 0;
}

void CKv7Registration::Unregister() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_registered) return;
    // Must come before Close and reset, since WithTable needs the open table. The local state is
    // cleared even when the lock fails.
    WithTable([&](Kv7SharedClientTable& t) { Kv7TableUnregister(t, m_client); });
    if (m_table) m_table->Close();
    m_table.reset();
    m_client.slot = -1;
    m_registered = false;
}

bool CKv7Registration::IsRegistered() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registered;
}

int CKv7Registration::Slot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client.slot;
}

void CKv7Registration::SetReportMask(int mask) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Changes only the local record; the table gets to see it when a later call such as Merge
    // passes m_client on.
    m_client.reportMask = static_cast<uint16_t>(mask & 0x3FF);
}

void CKv7Registration::SetGestureMask(int gestureMask) {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool active = false;
    WithTable([&](Kv7SharedClientTable& t) { active = Kv7TableIsActive(t, m_client); });
    if (active) m_client.gestureChange = true;
    m_client.gestureMask = gestureMask;
}

Kv7MergeResult CKv7Registration::Merge(int gestureMask) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Kv7MergeResult r;
    // These values stand when the table can't be reached: the client's own report mask, and its
    // gesture mask with -1 turned into 0.
    r.combinedMask = m_client.reportMask;
    r.gestureMaskToSend = m_client.gestureMask != -1 ? m_client.gestureMask : 0;
    WithTable([&](Kv7SharedClientTable& t) { r = Kv7TableMerge(t, m_client, gestureMask); });
    return r;
}

bool CKv7Registration::IsActive() {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool active = false;
    WithTable([&](Kv7SharedClientTable& t) { active = Kv7TableIsActive(t, m_client); });
    return active;
}

void CKv7Registration::UseTopMost(bool use) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_client.topMost = use;
    WithTable([&](Kv7SharedClientTable& t) { Kv7TableSetTopMost(t, m_client, use); });
}

uint8_t CKv7Registration::NextPacketId() {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint8_t id = 0;
    if (!WithTable([&](Kv7SharedClientTable& t) { id = Kv7TableNextPacketId(t); })) {
        // Without the table a local counter supplies ids and skips 0: 254, 255, then 1.
        m_localPacketId = static_cast<uint8_t>(m_localPacketId == 255 ? 1 : m_localPacketId + 1);
        id = m_localPacketId;
    }
    return id;
}

void CKv7Registration::RemoveDeadClients() {
    uint32_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The serial has to be read before the process snapshot. A client that registers in
        // between may be running yet absent from alive, and a serial read later would already
        // include it. The mutex is released while the snapshot is taken.
        if (!WithTable([&](Kv7SharedClientTable& t) { serial = t.registrationSerial; })) return;
    }
    std::vector<uint32_t> alive;
    // A failed snapshot ends the sweep, as an incomplete list would make running clients look
    // ended.
    if (!m_platform->SnapshotProcesses(&alive)) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    WithTable([&](Kv7SharedClientTable& t) { Kv7TableSweep(t, serial, alive); });
}

bool CKv7Registration::FollowForeground(bool* changed) {
    if (changed) *changed = false;
    uint32_t pid = 0;
    // The result is also false when no foreground process is found or the table can't be locked;
    // changed has been preset to false for these cases.
    if (!m_platform->ForegroundProcess(&pid)) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    bool found = false;
    WithTable([&](Kv7SharedClientTable& t) { found = Kv7TableFollowForeground(t, pid, changed); });
    return found;
}

}  // namespace kv7_hid_library
