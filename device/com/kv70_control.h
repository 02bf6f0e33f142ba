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
#include "lxw/handles.h"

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
    // The property-notify point: OnChanged(id) to every sink, taken and held as Fire does.
    void FireChanged(DISPID id);
    // Drops every sink (the control going away).
    void Clear() { m_sinks.clear(); }

private:
    IConnectionPointContainer* m_container;
    IID m_iid;
    // Each sink as it answered for the point's interface; an empty entry: a sink that left.
    std::vector<lxcom::ComPtr<IUnknown>> m_sinks;
};

class CKv70Device final
    : public lxcom::Object<CKv70Device, lxcom::Dual<IKv70Device>, IViewObjectEx, IOleInPlaceObjectWindowless,
                           IOleInPlaceActiveObject, IOleControl, IOleObject, IPersistStreamInit,
                           ISupportErrorInfo, IConnectionPointContainer, ISpecifyPropertyPages,
                           IQuickActivate, IPersistStorage, IDataObject, IProvideClassInfo2>,
      private kv70flat::CKv70Handle::ITPDPNotify,
      private kv70flat::CKv70Handle::IDispatchScope {
public:
    static constexpr bool kAggregatable = true;
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CKv70Device, IKv70Device, IID_IKv70Device),
        LXCOM_INTERFACE(CKv70Device, IKv70Device, IID_IDispatch),
        LXCOM_INTERFACE(CKv70Device, IViewObjectEx, IID_IViewObjectEx),
        LXCOM_INTERFACE(CKv70Device, IViewObjectEx, IID_IViewObject2),
        LXCOM_INTERFACE(CKv70Device, IViewObjectEx, IID_IViewObject),
        LXCOM_INTERFACE(CKv70Device, IOleInPlaceObjectWindowless, IID_IOleInPlaceObjectWindowless),
        LXCOM_INTERFACE(CKv70Device, IOleInPlaceObjectWindowless, IID_IOleInPlaceObject),
        LXCOM_INTERFACE(CKv70Device, IOleInPlaceObjectWindowless, IID_IOleWindow),
        LXCOM_INTERFACE(CKv70Device, IOleInPlaceActiveObject, IID_IOleInPlaceActiveObject),
        LXCOM_INTERFACE(CKv70Device, IOleControl, IID_IOleControl),
        LXCOM_INTERFACE(CKv70Device, IOleObject, IID_IOleObject),
        LXCOM_INTERFACE(CKv70Device, IPersistStreamInit, IID_IPersistStreamInit),
        LXCOM_INTERFACE(CKv70Device, IPersistStreamInit, IID_IPersist),
        LXCOM_INTERFACE(CKv70Device, ISupportErrorInfo, IID_ISupportErrorInfo),
        LXCOM_INTERFACE(CKv70Device, IConnectionPointContainer, IID_IConnectionPointContainer),
        LXCOM_INTERFACE(CKv70Device, ISpecifyPropertyPages, IID_ISpecifyPropertyPages),
        LXCOM_INTERFACE(CKv70Device, IQuickActivate, IID_IQuickActivate),
        LXCOM_INTERFACE(CKv70Device, IPersistStorage, IID_IPersistStorage),
        LXCOM_INTERFACE(CKv70Device, IDataObject, IID_IDataObject),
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

    // ---- the control in its container (kv70_control_site.cpp) ----
    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR app, LPCOLESTR object) override;
    STDMETHODIMP Close(DWORD saveOption) override;
    STDMETHODIMP SetMoniker(DWORD which, IMoniker* moniker) override;
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    STDMETHODIMP InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
    STDMETHODIMP GetClipboardData(DWORD reserved, IDataObject** data) override;
    STDMETHODIMP DoVerb(LONG verb, LPMSG msg, IOleClientSite* activeSite, LONG index, HWND parent,
                        LPCRECT position) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override;
    STDMETHODIMP Update() override;
    STDMETHODIMP IsUpToDate() override;
    STDMETHODIMP GetUserClassID(CLSID* clsid) override;
    STDMETHODIMP GetUserType(DWORD form, LPOLESTR* type) override;
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP Advise(IAdviseSink* sink, DWORD* connection) override;
    STDMETHODIMP Unadvise(DWORD connection) override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** advises) override;
    STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE* palette) override;
    // IOleWindow (of both in-place interfaces)
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL enter) override;
    // IOleInPlaceObject, IOleInPlaceObjectWindowless
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override;
    STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT clip) override;
    STDMETHODIMP ReactivateAndUndo() override;
    STDMETHODIMP OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    STDMETHODIMP GetDropTarget(IDropTarget** target) override;
    // IOleInPlaceActiveObject
    STDMETHODIMP TranslateAccelerator(LPMSG msg) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
    STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) override;
    STDMETHODIMP EnableModeless(BOOL enable) override;
    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO* info) override;
    STDMETHODIMP OnMnemonic(MSG* msg) override;
    STDMETHODIMP OnAmbientPropertyChange(DISPID id) override;
    STDMETHODIMP FreezeEvents(BOOL freeze) override;
    // IQuickActivate
    STDMETHODIMP QuickActivate(QACONTAINER* container, QACONTROL* control) override;
    STDMETHODIMP SetContentExtent(LPSIZEL size) override;
    STDMETHODIMP GetContentExtent(LPSIZEL size) override;
    // ISpecifyPropertyPages: no page.
    STDMETHODIMP GetPages(CAUUID* pages) override;

    // ---- the face (kv70_control_view.cpp) ----
    // IViewObject, IViewObject2, IViewObjectEx
    STDMETHODIMP Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target, HDC targetInfo,
                      HDC dc, LPCRECTL bounds, LPCRECTL windowBounds,
                      BOOL(STDMETHODCALLTYPE* proceed)(ULONG_PTR), ULONG_PTR proceedArg) override;
    STDMETHODIMP GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                             HDC targetInfo, LOGPALETTE** colors) override;
    STDMETHODIMP Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) override;
    STDMETHODIMP Unfreeze(DWORD freeze) override;
    STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    STDMETHODIMP GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, LPSIZEL size) override;
    STDMETHODIMP GetRect(DWORD aspect, LPRECTL rect) override;
    STDMETHODIMP GetViewStatus(DWORD* status) override;
    STDMETHODIMP QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG closeHint,
                               DWORD* hitResult) override;
    STDMETHODIMP QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG closeHint,
                              DWORD* hitResult) override;
    STDMETHODIMP GetNaturalExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, HDC targetInfo,
                                  DVEXTENTINFO* info, LPSIZEL size) override;
    // IDataObject: the face as a metafile picture.
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP QueryGetData(FORMATETC* format) override;
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
    STDMETHODIMP DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    STDMETHODIMP DUnadvise(DWORD connection) override;
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA** advises) override;

    // ---- storage (kv70_control_storage.cpp) ----
    // IPersistStorage: the same 20 bytes in the storage's stream "Contents".
    STDMETHODIMP InitNew(IStorage* storage) override;
    STDMETHODIMP Load(IStorage* storage) override;
    STDMETHODIMP Save(IStorage* storage, BOOL sameAsLoad) override;
    STDMETHODIMP SaveCompleted(IStorage* storage) override;
    STDMETHODIMP HandsOffStorage() override;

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

    // The control side's helpers.
    friend class CKv70ControlWindow;
    HRESULT InPlaceActivate(LONG verb, const RECT* position);
    HRESULT DoVerbProperties();
    bool UserMode();  // the container's ambient UserMode; true without an answer
    // The face drawn into any DC: bounds in the DC's logical units, the DC's mapping left as found.
    HRESULT DrawFace(HDC dc, const RECTL& bounds);
    // The face in device units of an MM_TEXT DC (bitmap 102, caption, bump edge).
    void OnDraw(HDC dc, const RECT& bounds);
    // A persisted value changed: dirty, and the property sinks told.
    void PropertyChanged(DISPID id);
    void ViewChanged();
    void DestroyControlWindow();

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
    SIZEL m_naturalExtent{};
    bool m_dirty = false;
    // In the container.
    lxcom::ComPtr<IOleClientSite> m_clientSite;
    lxcom::ComPtr<IOleInPlaceSite> m_inPlaceSite;
    lxcom::ComPtr<IOleAdviseHolder> m_oleAdvise;
    lxcom::ComPtr<IDataAdviseHolder> m_dataAdvise;
    lxcom::ComPtr<IAdviseSink> m_viewSink;
    DWORD m_viewAspects = 0;
    DWORD m_viewFlags = 0;
    lxw::unique_hwnd m_window;  // the windowed child while in-place active
    RECT m_position{};          // in the container's window
    bool m_inPlaceActive = false;
    bool m_uiActive = false;
    int m_freezeEvents = 0;
    int m_instantMode = 2;     // "Instant Mode": the control's copy of the report mask
    int m_expiration = 5000;   // "Expiration Time", milliseconds
    LONG m_deviceId = 0;       // per opening, for DeviceData.DeviceId
    bool m_finishing = false;  // in the destructor: no more holds, no more events
    CKv70EventPoint m_dualPoint;
    CKv70EventPoint m_dispPoint;
    CKv70EventPoint m_propertyPoint;
};

}  // namespace kv70com
