#pragma once
// The device object of the flat interface: the program's callback table, one CKv70Handle, the
// report conversion and the monitor list whose selected monitor is the target of touch and
// gesture coordinates. Meant for the thread that opened the device: nothing in it is locked.

#include <windows.h>

#include <memory>

#include "Kv70Device.h"
#include "kv70_convert.h"
#include "kv70_handle_win.h"
#include "kv70_monitors.h"
#include "lxw/handles.h"

namespace kv70flat {

// The library's own bitmap: a 32-bit bottom-up DIB section selected into a memory DC.
class CKv70DibPixels final : public IKv70PixelStore {
public:
    ~CKv70DibPixels() override { Destroy(); }
    bool Create(int width, int height) override;
    void Destroy() override;
    uint32_t* Bits() override { return m_bits; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    HDC GetDC() const { return m_dc.get(); }

private:
    lxw::unique_hdc m_dc;
    lxw::unique_hbitmap m_bitmap;
    HGDIOBJ m_previous = nullptr;
    uint32_t* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// The desktop's monitors through EnumDisplayMonitors.
CMultimonSupport::Source Kv70SystemMonitors();

class CKv70DeviceC final : public CKv70Handle::IDispatchScope {
public:
    explicit CKv70DeviceC(const Kv70DeviceCallbacks* table);
    ~CKv70DeviceC();
    CKv70DeviceC(const CKv70DeviceC&) = delete;
    CKv70DeviceC& operator=(const CKv70DeviceC&) = delete;

    CKv70Handle* Handle() { return m_handle.get(); }
    CKv70ReportConverter& Converter() { return m_converter; }
    CMultimonSupport& Monitors() { return m_monitors; }

    int OpenWithDevPath(const char* path);
    int SendCommand(const char* text, bool async, uint16_t timeoutMs);
    int SetCamMode(int mode, bool async, uint16_t timeoutMs);
    HWND GetMsgWndHandle() const { return m_handle ? m_handle->GetMsgWndHandle() : nullptr; }

    // Every export and every window message that may reach the program's callbacks runs inside
    // a dispatch; a destroy asked for inside one closes at once and deletes when the outermost
    // dispatch is done.
    void EnterDispatch() override { ++m_dispatchDepth; }
    void LeaveDispatch() override;
    static void Destroy(CKv70DeviceC* device);

private:
    std::unique_ptr<CKv70Handle> m_handle;
    CMultimonSupport m_monitors;
    CKv70ReportConverter m_converter;
    int m_dispatchDepth = 0;
    bool m_destroyPending = false;
};

}  // namespace kv70flat

// The exports, declared for the library's own sources and its in-process tests; programs that
// load the library use the pointer types of Kv70Device.h.
extern "C" {
HKV70DEVICE KV70_CALL CreateKv70Device(const Kv70DeviceCallbacks* table);
void KV70_CALL DestroyKv70Device(HKV70DEVICE device);
int32_t KV70_CALL Kv70IsOpen(HKV70DEVICE device);
int32_t KV70_CALL Kv70Open(HKV70DEVICE device, uint16_t vid, uint16_t pid);
int32_t KV70_CALL Kv70OpenWithDevPath(HKV70DEVICE device, const char* path);
int32_t KV70_CALL Kv70Close(HKV70DEVICE device, bool notify);
int32_t KV70_CALL Kv70GetLastError(HKV70DEVICE device);
int32_t KV70_CALL Kv70EnumDevice(uint16_t vid, uint16_t pid);
const char* KV70_CALL Kv70GetDevPath(int32_t index);
int32_t KV70_CALL Kv70GetVersion(HKV70DEVICE device);
void KV70_CALL Kv70SetDeviceData(HKV70DEVICE device, int32_t id, int32_t extra);
int32_t KV70_CALL Kv70QueryFirmwareVersion(HKV70DEVICE device, int32_t part);
int32_t KV70_CALL Kv70SendCommand(HKV70DEVICE device, const char* text, bool async, int32_t timeoutMs);
int32_t KV70_CALL Kv70EnableTouch(HKV70DEVICE device, bool enable, bool async, int32_t timeoutMs);
int32_t KV70_CALL Kv70EnableMouse(HKV70DEVICE device, bool enable, bool async, int32_t timeoutMs);
int32_t KV70_CALL Kv70SetCamMode(HKV70DEVICE device, int32_t mode, bool async, int32_t timeoutMs);
void KV70_CALL Kv70UseTopMostApplication(HKV70DEVICE device, bool use);
int32_t KV70_CALL Kv70GetFeasibleGestureMask(HKV70DEVICE device);
void KV70_CALL Kv70SetFeasibleGestureMask(HKV70DEVICE device, int32_t mask);
int32_t KV70_CALL Kv70GetTargetMonitor(HKV70DEVICE device);
void KV70_CALL Kv70SetTargetMonitor(HKV70DEVICE device, int32_t index);
int32_t KV70_CALL Kv70GetReportMessage(HKV70DEVICE device);
void KV70_CALL Kv70SetReportMessage(HKV70DEVICE device, bool on);
int32_t KV70_CALL Kv70GetReportCommand(HKV70DEVICE device);
void KV70_CALL Kv70SetReportCommand(HKV70DEVICE device, bool on);
int32_t KV70_CALL Kv70GetReportView(HKV70DEVICE device);
void KV70_CALL Kv70SetReportView(HKV70DEVICE device, bool on);
int32_t KV70_CALL Kv70GetReportObject(HKV70DEVICE device);
void KV70_CALL Kv70SetReportObject(HKV70DEVICE device, bool on);
int32_t KV70_CALL Kv70GetReportTouchPoint(HKV70DEVICE device);
void KV70_CALL Kv70SetReportTouchPoint(HKV70DEVICE device, bool on);
int32_t KV70_CALL Kv70GetReportGesture(HKV70DEVICE device);
void KV70_CALL Kv70SetReportGesture(HKV70DEVICE device, bool on);
int32_t KV70_CALL Kv70GetReportDevice(HKV70DEVICE device);
void KV70_CALL Kv70SetReportDevice(HKV70DEVICE device, bool on);
int32_t KV70_CALL Kv70GetExpirationTime(HKV70DEVICE device);
void KV70_CALL Kv70SetExpirationTime(HKV70DEVICE device, uint16_t ms);
void* KV70_CALL Kv70GetMsgWndHandle(HKV70DEVICE device);
void KV70_CALL Kv70SetTouchReportCoordinate(HKV70DEVICE device, int32_t mode);
}  // extern "C"
