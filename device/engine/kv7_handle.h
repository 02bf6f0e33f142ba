#pragma once
// One client's connection to one touch-sensor device, made of three parts with a lock each: the
// session (transport, reading, sending, synchronous waits), the registration in the device's
// shared client table, and the instant mode with its timer. The handle joins them: it opens and
// closes them in order, gates sends on the firmware download, and sends the instant mode.
// No lock of any part is held while another part is called for a send or a notification.

#include <atomic>
#include <cstdint>
#include <memory>

#include "kv7_client_table.h"
#include "kv7_instant_mode.h"
#include "kv7_platform.h"
#include "kv7_protocol.h"
#include "kv7_registration.h"
#include "kv7_session.h"
#include "kv7_text.h"
#include "kv7_thread.h"

namespace kv7_hid_library {

class CKv7Handle final : public CKv7InstantModeTimer::ITimer {
public:
    using IKv7HandleNotify = kv7_hid_library::IKv7HandleNotify;

    explicit CKv7Handle(IKv7Platform* platform);
    ~CKv7Handle();
    CKv7Handle(const CKv7Handle&) = delete;
    CKv7Handle& operator=(const CKv7Handle&) = delete;

    bool Open(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index);
    void Close();
    bool IsOpen() const { return m_session.IsOpen(); }

    int SendCommand(const char* text, bool async, uint16_t timeout);
    int SendText(const char* text, bool async, uint16_t timeout);
    bool SendRawReport(const uint8_t* report, size_t length, bool async, uint16_t timeout);
    bool QueryFirmwareVersion(uint16_t partBits, int* probeAnswer, bool async, uint16_t timeout);
    bool SendVersionProbe(uint16_t partBits, uint16_t timeout);
    bool SendVersionRequest(uint16_t partBits, bool async, uint16_t timeout);
    bool SendVersionRequestEx(uint16_t partBits, bool async, uint16_t timeout);

    int SetInstantMode(int mask, int expiration, int gestureMask);
    void OnTimer() override;
    void UseTopMostApplication(bool use) { m_registration.UseTopMost(use); }
    bool IsActiveClient() { return m_registration.IsActive(); }
    // Runs the firmware-download gate; false while a download holds every send back.
    bool DownloadGate();

    void SetNotify(std::shared_ptr<IKv7HandleNotify> notify) { m_session.SetNotify(std::move(notify)); }
    const char* DevicePath() const { return m_session.DevicePath(); }
    const Kv7DeviceInfo& DeviceInfo() const { return m_session.DeviceInfo(); }

    // State for the library calls and for tests.
    int ReportMask() const { return m_mode.ReportMask(); }
    int Expiration() const { return m_mode.Expiration(); }
    int GestureMask() const { return m_mode.GestureMask(); }
    int RefreshCount() const { return m_mode.RefreshCount(); }
    bool TimerRunning() const { return m_mode.TimerRunning(); }
    int Slot() const { return m_registration.Slot(); }
    bool IsRegistered() const { return m_registration.IsRegistered(); }

    // Closing from anywhere, callbacks included: the library calls count themselves in and out;
    // the last one out (or a helper thread, when the close came on one of the handle's own
    // threads) finishes the close and deletes the handle.
    void EnterCall() { m_lifeState.fetch_add(2, std::memory_order_acq_rel); }
    void LeaveCall();
    static void Destroy(CKv7Handle* handle);  // Kv7Close
    // Handles not yet wholly destroyed (a close from a callback finishes on a helper thread).
    static int LiveHandles();

private:
    static void FinishClose(CKv7Handle* handle);
    void OpenDownloadCheck();
    // Sends the mode of `generation` unless a newer one was stored by then.
    int SendMode(int mask, int expiration, int gestureMask, uint64_t generation);
    // Sends the stored mode again (refresh, foreground change, end of a download).
    void ResendMode();

    // First member, so it goes last: the handle counts as live until nothing of it is left.
    struct LiveToken {
        LiveToken();
        ~LiveToken();
    } m_live;
    IKv7Platform* m_platform;
    CKv7InstantMode m_mode;
    CKv7Registration m_registration;
    CKv7Session m_session;

    std::unique_ptr<IKv7SharedMemory> m_download;
    std::atomic<bool> m_downloading{false};
    std::atomic<bool> m_closed{false};
    std::atomic<unsigned> m_lifeState{0};  // calls in flight * 2 + destroy requested
};

}  // namespace kv7_hid_library
