#pragma once
// The session of one handle with its device: the transport and its read thread, the packet
// assembler, the report filter, the writes and the synchronous waits for an answer. Its locks
// guard its own state only; the write lock is held for the write of one whole packet and for
// nothing else, and no lock is held while a notification runs.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kv7_platform.h"
#include "kv7_protocol.h"
#include "kv7_text.h"
#include "Kv70Device.h"

namespace kv7_hid_library {

// One value for the whole process, shared by every handle and thread.
void Kv7SetLastErrorCode(int code);
int Kv7LastErrorCode();

class CKv7Handle;

struct Kv7DeviceInfo {
    char path[520];
    uint16_t vendorId;
    uint16_t productId;
    uint16_t interfaceNumber;
    int32_t index;
    CKv7Handle* handle;
};

// What the handle's owner hears of its device. Every call comes without a lock of the handle.
class IKv7HandleNotify {
public:
    virtual ~IKv7HandleNotify() = default;
    virtual void OnWait(const Kv7DeviceInfo*) {}
    virtual void OnDeviceLost(const Kv7DeviceInfo*) {}
    virtual bool OnRawInput(const Kv7DeviceInfo*, const uint8_t*, int) { return false; }
    virtual void OnFirmwareDownload(const Kv7DeviceInfo*, bool) {}
    virtual void OnReport(const Kv7DeviceInfo*, const Kv7Report*, bool) {}
};

// Packet ids sent synchronously and not yet answered, and ids answered and not yet collected.
class CResponseIdQueue {
public:
    void AddPending(uint8_t id);
    void AddReceived(uint8_t id);
    bool TakePending(uint8_t id);
    bool TakeReceived(uint8_t id);
    void RemovePending(uint8_t id);

private:
    std::mutex m_mutex;
    std::vector<uint8_t> m_pending;
    std::vector<uint8_t> m_received;
};

class CKv7Session final : public CMmPkt::IMmPktNotify {
public:
    // `reportMask` answers the owner's current report mask for the filter; it must not wait for
    // anything that a write holds.
    CKv7Session(IKv7Platform* platform, CKv7Handle* owner, std::function<int()> reportMask);
    ~CKv7Session();
    CKv7Session(const CKv7Session&) = delete;
    CKv7Session& operator=(const CKv7Session&) = delete;

    // Looks the device up and records it; false (with the error set) when there is none.
    bool Find(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index);
    // Opens the recorded device and starts reading.
    bool OpenTransport();
    // Stops reading (waiting for the read thread unless called on it) and closes the device.
    void CloseTransport();
    bool IsOpen() const;
    const char* DevicePath() const;
    const Kv7DeviceInfo& DeviceInfo() const { return m_info; }

    void SetNotify(std::shared_ptr<IKv7HandleNotify> notify);
    std::shared_ptr<IKv7HandleNotify> Notify() const;

    // Ends every wait; `final` also stops every later send and delivery.
    void EndWaits(bool final);
    bool CloseRequested() const { return m_closeRequested.load(); }
    bool Closing() const { return m_closing.load(); }

    // Writes one text packet. `stillWanted`, when given, is asked under the write lock just
    // before the write: false leaves the packet unsent and counts as sent.
    bool PostCommand(const char* text, size_t length, uint8_t packetId,
                     const std::function<bool()>& stillWanted = {});
    bool SendCommandSync(const char* text, size_t length, uint8_t packetId, uint16_t timeout);
    bool WaitForResponse(uint8_t packetId, uint32_t timeout);
    // One 64-byte report; a synchronous one waits for a packet of its code.
    bool SendRawReport(const uint8_t* report, size_t length, bool async, uint16_t timeout);
    void ClearProbeAnswer() { m_probeAnswer.store(0); }
    int ProbeAnswer() const { return m_probeAnswer.load(); }

    bool WritePacket(const uint8_t* packet, size_t length);
    void OnReadData(const uint8_t* data, unsigned length);

    // True on a read thread while it runs this session's callback.
    bool OnOwnThread() const;
    // Marks the calling thread as the handle's own for the scope (the timer thread's ticks).
    class DispatchScope {
    public:
        explicit DispatchScope(const CKv7Session* session);
        ~DispatchScope();
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

    private:
        const CKv7Session* m_saved;
    };

private:
    // CMmPkt::IMmPktNotify
    bool IsWaitedId(uint8_t packetId) override;
    void OnWaitedId(uint8_t packetId) override;
    void OnPacketCode(uint16_t code) override;
    void OnReport(const Kv7Report* report, bool waited) override;
    void OnVersionProbeAnswer(uint16_t partBits, uint16_t value) override;

    static void ReadDataProc(const uint8_t* data, int length, void* user);
    static void ReadLostProc(void* user);

    void Wake();
    void WaitTurn();  // one turn of a synchronous wait: OnWait, then a short wait for news

    IKv7Platform* m_platform;
    std::unique_ptr<IKv7Transport> m_device;
    std::function<int()> m_reportMask;
    CMmPkt m_packets;
    CResponseIdQueue m_responses;
    Kv7DeviceInfo m_info{};

    // Whole packets go out under one lock, so two senders never interleave their reports.
    std::mutex m_writeMutex;

    std::mutex m_rawMutex;
    uint16_t m_pendingRawCode;
    uint64_t m_rawSerial = 0;
    uint64_t m_rawAnswered = 0;
    std::atomic<uint16_t> m_probeAnswer{0};

    mutable std::mutex m_notifyMutex;
    std::shared_ptr<IKv7HandleNotify> m_notify;

    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCv;

    std::atomic<bool> m_closing{false};         // ends every wait; set on close and on loss
    std::atomic<bool> m_closeRequested{false};  // no more sends or deliveries
};

}  // namespace kv7_hid_library
