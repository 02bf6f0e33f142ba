#pragma once
// The device control (coclass Kv70Device): the library's device API for script hosts and other
// automation clients. One CKv70Handle opened on the control's thread; every report becomes an
// event fired through IDispatch::Invoke to the sinks of the two source interfaces, carrying the
// control's report object of its kind, refilled for each event. Apartment-threaded: nothing here
// is locked.

#include <windows.h>

#include <memory>
#include <ocidl.h>
#include <olectl.h>
#include <vector>

#include "VtrnKv702.h"
#include "kv70_convert.h"
#include "kv70_handle_win.h"
#include "kv70_monitors.h"
#include "kv70_report_objects.h"
#include "lxcom/com.h"

namespace kv70com {

// One connection point: a growable array of sinks, each reached through IDispatch::Invoke. Lives
// inside its container and shares the container's reference count.
class CKv70EventPoint final : public IConnectionPoint {
public:
    CKv70EventPoint(IConnectionPointContainer* container, const IID& iid)
        : m_container(container), m_iid(iid) {}
    CKv70EventPoint(const CKv70EventPoint&) = delete;
    CKv70EventPoint& operator=(const CKv70EventPoint&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return m_container->AddRef(); }
    STDMETHODIMP_(ULONG) Release() noexcept override { return m_container->Release(); }
    STDMETHODIMP GetConnectionInterface(IID* iid) noexcept override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) noexcept override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) noexcept override;
    STDMETHODIMP Unadvise(DWORD cookie) noexcept override;
    STDMETHODIMP EnumConnections(IEnumConnections** out) noexcept override;

    // Invokes `id` on every sink with `count` arguments (already in reverse order); the sink
    // count is taken once, each sink is held during its call. The last Invoke's result.
    HRESULT Fire(DISPID id, VARIANT* args, UINT count);
    // Drops every sink (the control going away).
    void Clear() { m_sinks.clear(); }

private:
    IConnectionPointContainer* m_container;
    IID m_iid;
    std::vector<lxcom::ComPtr<IDispatch>> m_sinks;  // an empty entry: a sink that left
};

class CKv70Device final
    : public lxcom::Object<CKv70Device, lxcom::Dual<IKv70Device>, IPersistStreamInit, ISupportErrorInfo,
                           IConnectionPointContainer, IProvideClassInfo2>,
      private kv70flat::CKv70Handle::ITPDPNotify,
      private kv70flat::CKv70Handle::IDispatchScope {
public:
    static constexpr bool kAggregatable = true;
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CKv70Device, IKv70Device, IID_IKv70Device),
        LXCOM_INTERFACE(CKv70Device, IKv70Device, IID_IDispatch),
        LXCOM_INTERFACE(CKv70Device, IPersistStreamInit, IID_IPersistStreamInit),
        LXCOM_INTERFACE(CKv70Device, IPersistStreamInit, IID_IPersist),
        LXCOM_INTERFACE(CKv70Device, ISupportErrorInfo, IID_ISupportErrorInfo),
        LXCOM_INTERFACE(CKv70Device, IConnectionPointContainer, IID_IConnectionPointContainer),
        LXCOM_INTERFACE(CKv70Device, IProvideClassInfo2, IID_IProvideClassInfo),
        LXCOM_INTERFACE(CKv70Device, IProvideClassInfo2, IID_IProvideClassInfo2),
    };

    CKv70Device();
    ~CKv70Device() override;
    // The report objects (the module's own classes): without them no event could carry its
    // object, so a failure fails the creation.
    HRESULT FinalConstruct();

    // IKv70Device
    STDMETHODIMP get_TargetMonitor(LONG* value) override;
    STDMETHODIMP put_TargetMonitor(LONG value) override;
    STDMETHODIMP get_ExpirationTime(SHORT* value) override;
    STDMETHODIMP put_ExpirationTime(SHORT value) override;
    STDMETHODIMP get_FeasibleGestureMask(LONG* value) override;
    STDMETHODIMP put_FeasibleGestureMask(LONG value) override;
    STDMETHODIMP get_ReportMessage(VARIANT_BOOL* value) override;
    STDMETHODIMP put_ReportMessage(VARIANT_BOOL value) override;
    STDMETHODIMP get_ReportCommand(VARIANT_BOOL* value) override;
    STDMETHODIMP put_ReportCommand(VARIANT_BOOL value) override;
    STDMETHODIMP get_ReportView(VARIANT_BOOL* value) override;
    STDMETHODIMP put_ReportView(VARIANT_BOOL value) override;
    STDMETHODIMP get_ReportObject(VARIANT_BOOL* value) override;
    STDMETHODIMP put_ReportObject(VARIANT_BOOL value) override;
    STDMETHODIMP get_ReportTouchPoint(VARIANT_BOOL* value) override;
    STDMETHODIMP put_ReportTouchPoint(VARIANT_BOOL value) override;
    STDMETHODIMP get_ReportGesture(VARIANT_BOOL* value) override;
    STDMETHODIMP put_ReportGesture(VARIANT_BOOL value) override;
    STDMETHODIMP get_ReportDevice(VARIANT_BOOL* value) override;
    STDMETHODIMP put_ReportDevice(VARIANT_BOOL value) override;
    STDMETHODIMP GetVersion(LONG* version) override;
    STDMETHODIMP IsOpen(VARIANT_BOOL* open) override;
    STDMETHODIMP Open(VARIANT_BOOL* ok) override;
    STDMETHODIMP OpenWithVIDPID(LONG vid, LONG pid, VARIANT_BOOL* ok) override;
    STDMETHODIMP OpenWithDevPath(BSTR path, VARIANT_BOOL* ok) override;
    STDMETHODIMP Close(VARIANT_BOOL notify) override;
    STDMETHODIMP GetLastError(Kv70ErrorCode* code) override;
    STDMETHODIMP SendCommand(BSTR command, VARIANT_BOOL async, LONG timeout, LONG* result) override;
    STDMETHODIMP EnableTouch(VARIANT_BOOL enable, VARIANT_BOOL async, LONG timeout, LONG* result) override;
    STDMETHODIMP EnableMouse(VARIANT_BOOL enable, VARIANT_BOOL async, LONG timeout, LONG* result) override;
    STDMETHODIMP SetCamMode(CameraMode mode, VARIANT_BOOL async, LONG timeout, LONG* result) override;
    STDMETHODIMP UseTopMostApplication(VARIANT_BOOL use) override;
    STDMETHODIMP SetDeviceData(LONG id, LONG extra) override;
    STDMETHODIMP QueryFirmwareVersion(Part part, VARIANT_BOOL* ok) override;
    STDMETHODIMP GetDevEnumerator(IKv70DevEnumerator** enumerator) override;
    STDMETHODIMP SetTouchReportCoordinate(TouchCoordinate coordinate) override;

    // IPersistStreamInit: the 20-byte stream (version 0x900, extent, "Expiration Time", "Instant
    // Mode"); loading restores them without sending anything to the device.
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(IStream* stream) override;
    STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;
    STDMETHODIMP InitNew() override;

    // ISupportErrorInfo
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;
    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;
    // IProvideClassInfo2
    STDMETHODIMP GetClassInfo(ITypeInfo** out) override;
    STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override;

private:
    friend struct Kv70Events;

    // The report sink: the conversion core does the tracking, scaling and assembling and calls
    // back the event functions through its callback table.
    void OnOpen(const char* path) override;
    void OnClose(const char* path) override;
    void OnFirmwareDownload(const char* path, bool downloading) override;
    void OnMSG(const char* path, uint16_t tick, const char* partId, const char* text) override;
    void OnOBJ(const char* path, uint16_t tick, const char* partId, const float* starts, const float* ends,
               uint16_t count, int held) override;
    void OnOBC(const char* path, uint16_t tick, const char* partId, const float* starts, const float* ends,
               uint16_t count, int held) override;
    void OnDTC(const char* path, uint16_t tick, const char* partId, const int32_t* starts,
               const int32_t* ends, uint16_t count, int held) override;
    void OnIRD(const char* path, uint16_t tick, const char* partId, int16_t totalLength, int16_t offset,
               const uint8_t* chunk, int16_t chunkLength) override;
    void OnITD(const char* path, uint16_t tick, const char* partId, int16_t totalLength, int16_t offset,
               const uint8_t* chunk, int16_t chunkLength) override;
    void OnPRV(const char* path, uint16_t tick, const char* partId, int16_t rowCount, int16_t rowIndex,
               const uint8_t* row, int16_t rowLength) override;
    void OnCMD(const char* path, uint16_t tick, const char* partId, uint16_t id, const char* text) override;
    void OnRSP(const char* path, uint16_t tick, const char* partId, uint16_t id, uint8_t isFinal,
               const char* text) override;
    void OnDVC(const char* path, uint16_t tick, const char* partId, const Kv70DevicePacket* packet) override;
    void OnTPT(const char* path, uint16_t tick, int16_t count, int16_t guessObjCount,
               const uint8_t* points) override;
    void OnGST(const char* path, uint16_t tick, const kv7_hid_library::Kv7GstPayload& gesture) override;
    void OnVER(const char* path, uint16_t tick, const char* partId, const int16_t* versionWords) override;

    // Window messages of the handle that may fire: the control holds itself across them.
    void EnterDispatch() override;
    void LeaveDispatch() override;

    HRESULT GetReportFlag(int bit, VARIANT_BOOL* value);
    HRESULT PutReportFlag(int bit, VARIANT_BOOL value);
    bool OpenPair(uint16_t vid, uint16_t pid, uint16_t mi, uint16_t index);
    void UpdateDeviceData(const char* path);
    // Fires on both points, the one named first before the other; args in reverse order.
    void Fire(DISPID id, bool dualFirst, VARIANT* args, UINT count);
    kv70flat::Kv70MonitorArea TargetArea() const;

    std::unique_ptr<kv70flat::CKv70Handle> m_handle;
    kv70flat::CMultimonSupport m_monitors;
    kv70flat::CKv70ReportConverter m_converter;
    lxcom::ComPtr<CTouchRangeI> m_rangeI;
    lxcom::ComPtr<CTouchRangeF> m_rangeF;
    lxcom::ComPtr<CTouchPoint> m_touchPoint;
    lxcom::ComPtr<CTouchGesture> m_gesture;
    lxcom::ComPtr<CVersionInfo> m_version;
    lxcom::ComPtr<CDevicePacket> m_packet;
    lxcom::ComPtr<IPicture> m_picture;  // the last preview picture
    lxcom::ComPtr<CKv70DevEnumerator> m_enumerator;
    lxcom::ComPtr<CKv70DeviceData> m_deviceData;
    SIZEL m_extent{};  // HIMETRIC
    bool m_dirty = false;
    int m_instantMode = 2;     // "Instant Mode": the control's copy of the report mask
    int m_expiration = 5000;   // "Expiration Time", milliseconds
    LONG m_deviceId = 0;       // per opening, for DeviceData.DeviceId
    bool m_finishing = false;  // in the destructor: no more holds, no more events
    CKv70EventPoint m_dualPoint;
    CKv70EventPoint m_dispPoint;
    CKv70EventPoint m_propertyPoint;
};

}  // namespace kv70com
