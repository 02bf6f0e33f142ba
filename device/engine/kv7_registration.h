#pragma once
// A handle's registration in its device's client table, shared by every process that uses the
// device: the slot, the report and gesture masks merged into one mode, the shared packet ids,
// the active client and the sweep of clients whose process has ended. One lock guards the
// client's record; it is held around the table's own cross-process lock and nothing else.

#include <memory>
#include <mutex>

#include "kv7_client_table.h"
#include "kv7_platform.h"

namespace kv7_hid_library {

struct Kv7DeviceInfo;

class CKv7Registration {
public:
    explicit CKv7Registration(IKv7Platform* platform) : m_platform(platform) {}
    ~CKv7Registration() { Unregister(); }
    CKv7Registration(const CKv7Registration&) = delete;
    CKv7Registration& operator=(const CKv7Registration&) = delete;

    // Whether the device is the first of the preferred models present (its table has the
    // short names).
    static bool IsFirstDevice(IKv7Platform* platform, uint16_t vendorId, uint16_t productId,
                              uint16_t interfaceNumber);

    // Opens the device's table and takes a slot; false (with the error set) when that fails.
    bool Register(const Kv7DeviceInfo& device, int reportMask);
    void Unregister();
    bool IsRegistered() const;
    int Slot() const;

    void SetReportMask(int mask);
    // Records the client's gesture mask, marking it changed when the client is the active one.
    void SetGestureMask(int gestureMask);
    Kv7MergeResult Merge(int gestureMask);
    bool IsActive();
    void UseTopMost(bool use);
    uint8_t NextPacketId();
    void RemoveDeadClients();
    // Follows the foreground window's process; false when it has no slot.
    bool FollowForeground(bool* changed);

private:
    template <class F>
    bool WithTable(F&& f);  // caller holds m_mutex

    IKv7Platform* m_platform;
    mutable std::mutex m_mutex;
    std::unique_ptr<IKv7SharedMemory> m_table;
    Kv7ClientRegistration m_client;
    bool m_registered = false;
    uint8_t m_localPacketId = 1;
};

}  // namespace kv7_hid_library
