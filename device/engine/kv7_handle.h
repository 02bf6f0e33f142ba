#pragma once
// One client's connection to one touch-sensor device: opens the transport, registers in the
// device's shared client table, joins the input stream into reports, filters them by the
// client's report mask and hands them up; sends text commands and raw reports with or without
// waiting for the answer; keeps the instant mode alive on its timer thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kv7_client_table.h"
#include "kv7_platform.h"
#include "kv7_protocol.h"
#include "kv7_text.h"
#include "kv7_thread.h"

namespace kv7_hid_library {

enum Kv70ErrorCode : int {
    Kv70ErrorNone = 0,
    Kv70ErrorNoDevice = -1,
    Kv70ErrorFirmwareDownload = -2,
    Kv70ErrorTimeout = -3,
    Kv70ErrorSyncObjOverflow = -4,
    Kv70ErrorAlreadyOpened = -5,
    Kv70ErrorDeviceBusy = -6,
    Kv70ErrorSendFail = -8,
    Kv70ErrorInvalidParameter = -9,
    Kv70ErrorUnknown = -20,
};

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

// Packet ids sent synchronously and not yet answered, and ids answered and not yet collected.
class CResponseIdQueue {
public:
    void AddPending(uint8_t id);
    void AddReceived(uint8_t id);
    bool TakePending(uint8_t id);
    bool TakeReceived(uint8_t id);
    void RemovePending(uint8_t id);

private:
    std::mutex mutex_;
    std::vector<uint8_t> pending_;
    std::vector<uint8_t> received_;
};

class CKv7Handle final : public CMmPkt::IMmPktNotify, public CKv7InstantModeTimer::ITimer {
public:
    class IKv7HandleNotify {
    public:
        virtual ~IKv7HandleNotify() = default;
        virtual void OnWait(const Kv7DeviceInfo*) {}
        virtual void OnDeviceLost(const Kv7DeviceInfo*) {}
        virtual bool OnRawInput(const Kv7DeviceInfo*, const uint8_t*, int) { return false; }
        virtual void OnFirmwareDownload(const Kv7DeviceInfo*, bool) {}
        virtual void OnReport(const Kv7DeviceInfo*, const Kv7Report*, bool) {}
    };

    explicit CKv7Handle(IKv7Platform* platform);
    ~CKv7Handle();
    CKv7Handle(const CKv7Handle&) = delete;
    CKv7Handle& operator=(const CKv7Handle&) = delete;

    bool Open(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index);
    void Close();
    bool IsOpen() const;

    int SendCommand(const char* text, bool async, uint16_t timeout);
    int SendText(const char* text, bool async, uint16_t timeout);
    bool PostCommand(const char* text, size_t length, uint8_t packetId);
    bool SendCommandSync(const char* text, size_t length, uint8_t packetId, uint16_t timeout);
    bool WaitForResponse(uint8_t packetId, uint32_t timeout);
    bool SendRawReport(const uint8_t* report, size_t length, bool async, uint16_t timeout);
    bool QueryFirmwareVersion(uint16_t partBits, int* probeAnswer, bool async, uint16_t timeout);
    bool SendVersionProbe(uint16_t partBits, uint16_t timeout);
    bool SendVersionRequest(uint16_t partBits, bool async, uint16_t timeout);
    bool SendVersionRequestEx(uint16_t partBits, bool async, uint16_t timeout);

    int SetInstantMode(int mask, int expiration, int gestureMask);
    void StartInstantModeTimer(int expiration);
    void OnTimer() override;
    void UseTopMostApplication(bool use);
    bool IsActiveClient();

    void SetNotify(std::shared_ptr<IKv7HandleNotify> notify);
    const char* DevicePath() const;
    const Kv7DeviceInfo& DeviceInfo() const { return info_; }

    // Packet layer hooks.
    bool WritePacket(const uint8_t* packet, size_t length);
    void OnReadData(const uint8_t* data, unsigned length);

    // Shared client table.
    static bool IsFirstDevice(IKv7Platform* platform, uint16_t vendorId, uint16_t productId,
                              uint16_t interfaceNumber);
    bool CreateSyncObject();
    void ReleaseSyncObject();
    Kv7MergeResult MergeClientMasks(int gestureMask);
    uint8_t NextPacketId();
    void RemoveDeadClients();
    bool CheckForeground(bool* changed);
    // Runs the firmware-download gate; false while a download holds every send back.
    bool DownloadGate();

    // State for the library calls and for tests.
    int ReportMask() const;
    int Expiration() const;
    int GestureMask() const;
    int Slot() const;
    int RefreshCount() const;
    bool TimerRunning() const;
    bool IsRegistered() const { return registered_; }

    // Closing from anywhere, callbacks included: the library calls count themselves in and out;
    // the last one out (or a helper thread, when the close came on one of the handle's own
    // threads) finishes the close and deletes the handle.
    void EnterCall() { lifeState_.fetch_add(2, std::memory_order_acq_rel); }
    void LeaveCall();
    static void Destroy(CKv7Handle* handle);  // Kv7Close
    // Handles not yet wholly destroyed (a close from a callback finishes on a helper thread).
    static int LiveHandles();

private:
    // CMmPkt::IMmPktNotify
    bool IsWaitedId(uint8_t packetId) override;
    void OnWaitedId(uint8_t packetId) override;
    void OnPacketCode(uint16_t code) override;
    void OnReport(const Kv7Report* report, bool waited) override;
    void OnVersionProbeAnswer(uint16_t partBits, uint16_t value) override;

    static void ReadDataProc(const uint8_t* data, int length, void* user);
    static void ReadLostProc(void* user);

    template <class F>
    bool WithTable(F&& f);
    std::shared_ptr<IKv7HandleNotify> Notify() const;
    bool OnOwnThread() const;
    void BeginClose();
    static void FinishClose(CKv7Handle* handle);
    void Wake();
    bool WaitTurn();  // one turn of a synchronous wait: OnWait, then a short wait for news
    void StopTimer();
    void OpenDownloadCheck();

    // First member, so it goes last: the handle counts as live until nothing of it is left.
    struct LiveToken {
        LiveToken();
        ~LiveToken();
    } live_;
    IKv7Platform* platform_;
    std::unique_ptr<IKv7Transport> device_;
    CMmPkt packets_;
    CKv7InstantModeTimer timer_;
    CResponseIdQueue responses_;
    Kv7DeviceInfo info_{};

    // Instant mode; the recursive lock is held across a mode's send so that a refresh never
    // overtakes a newer mode (the download gate may set the mode again from inside a send).
    mutable std::recursive_mutex modeMutex_;
    int reportMask_ = 0;
    int gestureMask_ = -1;
    int expiration_ = kDefaultExpiration;
    int refreshCount_ = Kv7RefreshCount(kDefaultExpiration);
    int tickCounter_ = 0;
    bool instantModeSet_ = false;
    std::atomic<bool> timerRunning_{false};

    // Client registration.
    std::unique_ptr<IKv7SharedMemory> table_;
    mutable std::mutex clientMutex_;
    Kv7ClientRegistration client_;
    std::atomic<bool> registered_{false};
    uint8_t localPacketId_ = 1;

    std::unique_ptr<IKv7SharedMemory> download_;
    std::atomic<bool> downloading_{false};

    // Whole packets go out under one lock, so two senders never interleave their reports.
    std::mutex sendMutex_;

    std::mutex rawMutex_;
    uint16_t pendingRawCode_ = 0xFFFF;
    uint64_t rawSerial_ = 0;
    uint64_t rawAnswered_ = 0;
    std::atomic<uint16_t> probeAnswer_{0};

    mutable std::mutex notifyMutex_;
    std::shared_ptr<IKv7HandleNotify> notify_;

    std::mutex wakeMutex_;
    std::condition_variable wakeCv_;

    std::atomic<bool> closing_{false};         // ends every wait; set on close and on loss
    std::atomic<bool> closeRequested_{false};  // no more sends or deliveries
    std::atomic<bool> closed_{false};
    std::atomic<unsigned> lifeState_{0};  // calls in flight * 2 + destroy requested
};

}  // namespace kv7_hid_library
