#pragma once
// The layer between the device engine and the library's front ends (the flat interface and the
// COM control): one open engine handle and a hidden window on the thread that opened it. The
// engine's threads copy each report into a queue and post (or, for the answer a synchronous send
// waits for, send) a message to the window; the window procedure hands the reports to the front
// end's sink on the opening thread, in arrival order. Also the per-handle instant-mode state,
// the camera commands, the "instant_mode=" texts of callers and the presence of the device
// behind a wireless receiver.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "kv70_sink.h"
#include "kv7_api.h"
#include "lxw/handles.h"

namespace kv70flat {

constexpr UINT UM_KV7_FIRMWARE_DOWNLOAD = 0x3400;
constexpr UINT UM_KV7_REPORT = 0x3401;
constexpr UINT UM_KV7_DEVICE_LOST = 0x3402;
constexpr UINT_PTR KV7_PRESENCE_TIMER = 10;
constexpr UINT kPresencePeriod = 2000;
constexpr wchar_t kMsgWndClass[] = L"VELTRAN_MSG_WND";
constexpr uint16_t kReceiverVendor = 0x2200, kReceiverProduct = 0xFF02;

class CKv70Handle {
public:
    using ITPDPNotify = IKv70ReportSink;

    // Calls into the owner around every window message that may reach the sink, so that the
    // owner can defer its own deletion until the message is done.
    class IDispatchScope {
    public:
        virtual void EnterDispatch() = 0;
        virtual void LeaveDispatch() = 0;  // may delete the owner, and this handle with it

    protected:
        ~IDispatchScope() = default;
    };

    explicit CKv70Handle(IDispatchScope* scope = nullptr);
    ~CKv70Handle();
    CKv70Handle(const CKv70Handle&) = delete;
    CKv70Handle& operator=(const CKv70Handle&) = delete;

    int Open(ITPDPNotify* sink, uint16_t vid, uint16_t pid, uint16_t mi, uint16_t index);
    void Close();
    bool IsOpen() const { return m_engine != nullptr; }
    const char* GetOpenDevicePath() const;
    HWND GetMsgWndHandle() const { return m_window.get(); }
    static int GetLastError() { return Kv7GetLastError(); }
    void UseTopMostApplication(bool use);
    int QueryFirmwareVersion(uint16_t partBits, int* answer);

    static int EnumDevice(uint16_t vid, uint16_t pid, uint16_t mi);
    static const char* GetDevPath(int index);
    static const char* GetDevPath(uint16_t vid, uint16_t pid, uint16_t mi, int index);

    int SendCommand(const char* text, bool async, uint16_t timeoutMs);
    int SetInstantMode(int mask, int expirationMs, int gestureMask);
    int GetReportMask() const { return m_reportMask; }
    int GetFeasibleGestureMask() const { return m_gestureMask; }
    int GetExpirationTime() const { return m_expiration; }
    void SetFeasibleGestureMask(int mask) { m_gestureMask = mask; }
    int EnableTouch(bool enable, bool async, uint16_t timeoutMs);
    int EnableMouse(bool enable);
    int SetSideViewCamera(int camera, bool async, uint16_t timeoutMs);
    int SetDetectionMode(bool async, uint16_t timeoutMs);

    // Reports queued and not yet handed over, and reports freed because their message could not
    // be posted (for tests).
    size_t QueuedReports();
    unsigned DroppedReports() const { return m_dropped.load(); }

private:
    friend class CKv70HandleProbe;  // tests: plays an engine thread's part

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool CreateMsgWnd();
    void DestroyMsgWnd();
    void OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void DispatchReport(WPARAM engine, LPARAM key);
    void OnPresenceTimer();

    // A report copy with the connection it came from: a report of a connection that has since
    // been closed (and maybe replaced by a new one) is never handed over.
    struct QueuedReport {
        HKV7 engine = nullptr;
        std::unique_ptr<uint8_t[]> block;
    };
    uintptr_t QueueReport(HKV7 engine, std::unique_ptr<uint8_t[]> block);
    QueuedReport TakeReport(uintptr_t key);
    // Sends a message from an engine thread without waiting forever: a close on the opening
    // thread waits for that engine thread, so the send gives up once `engine` is no longer the
    // open connection. False when the message was not delivered.
    bool SendFromEngine(HKV7 engine, UINT message, WPARAM wParam, LPARAM lParam);
    // Hands a queued report's message to the window; a copy whose message cannot be delivered
    // (the window is gone with its thread, or its queue is full) is freed at once.
    void HandOver(HKV7 engine, uintptr_t key, bool waited);

    static void KV7_CALLBACK OnLibWait(HKV7 handle, void* user);
    static void KV7_CALLBACK OnLibDeviceLost(HKV7 handle, void* user);
    static void KV7_CALLBACK OnLibFirmwareDownload(HKV7 handle, int downloading, void* user);
    static void KV7_CALLBACK OnLibReport(HKV7 handle, const kv7_hid_library::Kv7Report* report, int waited,
                                         void* user);

    bool ReceiverPresent();

    IDispatchScope* m_scope;
    lxw::unique_hwnd m_window;
    ITPDPNotify* m_sink = nullptr;
    HKV7 m_engine = nullptr;
    // What the engine threads read: the connection whose reports are wanted (null from the start
    // of a close) and the window they go to.
    std::atomic<HKV7> m_liveEngine{nullptr};
    std::atomic<HWND> m_target{nullptr};
    std::mutex m_queueMutex;
    std::map<uintptr_t, QueuedReport> m_queue;
    uintptr_t m_nextKey = 0;  // keys are never reused, so a late message cannot find a newer copy
    std::atomic<unsigned> m_dropped{0};
    // Tests: runs on an engine thread whose report passed the live-connection check, before the
    // copy is queued, so that a test can hold a reader there while the connection is replaced.
    std::function<void()> m_pastLiveCheck;
    int m_reportMask = 0;
    int m_gestureMask = 0;
    int m_expiration = 5000;
    bool m_presence = false;
    std::unique_ptr<kv7_hid_library::IKv7Transport> m_presenceConnection;
};

}  // namespace kv70flat
