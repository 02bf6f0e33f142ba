#pragma once
// The main window's touch-sensor role: it opens the frame through the device binding at start
// and retries while the frame is absent or after it was lost, keeps the connected and touch-seen
// state the layers ask about, sends the device's text commands, and hands every touch report to
// the screen layers. It listens to the binding (the library calls it on the window's thread).

#include <windows.h>

#include <string>

#include "Kv70DeviceCtrlDll.h"

namespace ScriboraHost {

// What the role needs of the main window: its timers, the current tool and the screen layers.
class IHostDeviceSite {
public:
    virtual void StartTimer(UINT id, UINT milliseconds) = 0;
    virtual void StopTimer(UINT id) = 0;
    // The current tool draws (its type is 100 or more).
    virtual bool IsDrawingToolCurrent() = 0;
    virtual void OnTouchPoints(const char* path, WORD tick, int guessCount,
                               const Kv70TouchPoints* points) = 0;

protected:
    ~IHostDeviceSite() = default;
};

class CHostDevice : public CKv70DeviceCtrlDll::IKv70Notify {
public:
    static constexpr UINT kTimerReopen = 100;
    static constexpr UINT kTimerTouchSeen = 200;
    static constexpr UINT kReopenMs = 1000;
    static constexpr UINT kReopenAfterLossMs = 2000;
    static constexpr UINT kTouchSeenMs = 1000;
    static constexpr int kCommandTimeoutMs = 1000;

    CHostDevice(CKv70DeviceCtrlDll& device, IHostDeviceSite& site) : m_device(device), m_site(site) {}
    CHostDevice(const CHostDevice&) = delete;
    CHostDevice& operator=(const CHostDevice&) = delete;

    // At the main window's creation: the binding made, the frame opened or its retry started, and
    // this program marked as the device's top-most client either way.
    void Start();
    // At the main window's end: the frame closed without a notice, the binding given up.
    void Stop();
    // The role's timers; false for any other id.
    bool OnTimer(UINT_PTR id);

    bool IsConnected() const noexcept { return m_connected; }
    // Connected, and a touch report came within the last second.
    bool IsTouching() const noexcept { return m_connected && m_touchSeen; }

    // Sends a text command (converted to the thread's ANSI code page) while the frame is
    // connected; nothing otherwise.
    void SendCommand(const std::wstring& text, BOOL async);
    void SetTargetMonitor(int index);

    // CKv70DeviceCtrlDll::IKv70Notify
    void OnDeviceOpen(const char* path) override;
    void OnDeviceClose(const char* path) override;
    void OnTPT(const char* path, WORD tick, int guessCount, const Kv70TouchPoints* points) override;

private:
    CKv70DeviceCtrlDll& m_device;
    IHostDeviceSite& m_site;
    bool m_connected = false;
    bool m_touchSeen = false;
};

// A wide text in the calling thread's ANSI code page (CP_THREAD_ACP).
std::string ToThreadAnsi(const std::wstring& text);

}  // namespace ScriboraHost
