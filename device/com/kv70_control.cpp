// The device control: properties and methods over the control's CKv70Handle, its connection
// points, and the reports turned into events.
#include "kv70_control.h"

#include <atomic>
#include <cstring>
#include <cwctype>
#include <string>

#include "kv70_device_p.h"
#include "kv7_api.h"
#include "kv7_text.h"

namespace kv70com {

using kv70flat::CKv70Handle;

namespace {

// GetVersion returns this number unchanged. It is separate from the stream version below, so
// changing one does not affect the other.
constexpr LONG kInterfaceVersion = 0x2200;
// The face size in pixels. The constructor turns it into HIMETRIC for both the current and the
// natural extent.
constexpr SIZE kFacePixels{104, 24};
// Save writes this as the first field and Load refuses a stream that starts with anything else, so
// a change to the SavedState layout needs a new value here.
constexpr uint32_t kStreamVersion = 0x00000900;

// The saved properties, in stream order, little-endian.
struct SavedState {
    // Kept as the first field so that Load can judge the record before it takes any of the other
    // values.
    uint32_t version;
    uint32_t cx, cy;  // extent, HIMETRIC
    uint32_t expiration;
    uint32_t instantMode;
};
// Load and Save move the struct as raw bytes, so its memory layout is the stream format. Five
// 4-byte fields give 20 bytes with no padding; an added or resized field stops the build here
// instead of silently changing saved data.
static_assert(sizeof(SavedState) == 20);
// Passed as the mi argument by Open and OpenWithVIDPID. OpenWithDevPath takes that number from the
// path instead.
constexpr uint16_t kOpenInterface = 1;

// The devices Open tries, in order (the wireless receiver is not among them).
struct DevicePair {
    uint16_t vid, pid;
};
// The order decides which device wins when several are attached: Open walks the pairs from the
// left and stops at the first one that opens.
constexpr DevicePair kOpenOrder[] = {{0xFFFF, 0x0000}, {0x2200, 0x3000}, {0x2200, 0x3100},
                                     {0x2200, 0x3200}, {0x2200, 0x3500}, {0x2200, 0x3900}};

// Report-mask bits of the flag properties.
constexpr int kMaskMessage = 0x01, kMaskCommand = 0x02, kMaskView = 0x04, kMaskObject = 0x10,
              kMaskTouchPoint = 0x20, kMaskGesture = 0x40, kMaskDevice = 0x80;

// The property of each report flag.
constexpr DISPID kDispExpirationTime = 2;
// Maps one mask bit to the DISPID announced by PropertyChanged. It expects a single bit, because a
// combination such as 0x03 matches no case and falls through to 10, the id of the device flag.
DISPID ReportFlagDispId(int bit) {
    switch (bit) {
        case kMaskMessage: return 4;
        case kMaskCommand: return 5;
        case kMaskView: return 6;
        case kMaskObject: return 7;
        case kMaskTouchPoint: return 8;
        case kMaskGesture: return 9;
        default: return 10;  // kMaskDevice
    }
}

// Part bits of a firmware-version query.
constexpr uint16_t kPartMain = 0x1000, kPartCamera1 = 0x2000, kPartCamera2 = 0x4000;

// These numbers are what a sink receives as the DISPID in Invoke. They count up from 1, so kOnTPT
// is 8 and kOnDVC is 16; inserting a name in the middle would renumber the events after it and
// break existing sinks.
enum EventId : DISPID {
    kOnOpen = 1,
    kOnClose,
    kOnFirmwareDownload,
    kOnMSG,
    kOnRSP,
    kOnCMD,
    kOnPRV,
    kOnTPT,
    kOnIRD,
    kOnITD,
    kOnDTC,
    kOnOBJ,
    kOnOBC,
    kOnGST,
    kOnVER,
    kOnDVC,
};

// VARIANT_TRUE is -1, not 1, so a C++ bool has to be translated and cannot simply be cast.
VARIANT_BOOL Bool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
// Keeps the low 16 bits, so larger values wrap and are not clamped: 70000 becomes 4464, and -1
// becomes 65535.
uint16_t Timeout(LONG value) { return static_cast<uint16_t>(value & 0xFFFF); }

// Converts from the ANSI code page in two passes, one to measure and one to fill. Null, empty or
// unconvertible text gives an empty string, so callers need no check of their own.
std::wstring Wide(const char* text) {
    if (!text || !*text) return {};
    // With -1 as the source length the count includes the terminating null: "ab" measures 3. That
    // is why a length of 1 or less means there is no text.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1) return {};
    std::wstring out(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), length);
    // Drops the terminator that the conversion wrote, so that size() counts the characters alone.
    // Comparisons with other strings, as in OpenWithDevPath, would fail with the extra null.
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

// The reverse of Wide, but driven by the BSTR's stored length, so no terminator is counted or
// removed. A null BSTR has length 0 and gives an empty string.
std::string Narrow(BSTR text) {
    const int chars = static_cast<int>(::SysStringLen(text));
    if (chars == 0) return {};
    // The byte count is measured because it can exceed the character count when the ANSI code page
    // uses several bytes for one character.
    const int length = ::WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, chars, out.data(), length, nullptr, nullptr);
    return out;
}

// Works character by character, so the length stays the same. Both sides of the path comparison in
// OpenWithDevPath go through it, which makes that comparison ignore case.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The ids of a device path, read as the flat interface reads them; characters outside ASCII
// never belong to an id.
void ParseDevPathIds(const std::wstring& path, uint16_t* vid, uint16_t* pid, uint16_t* mi) {
    // Starting from '?' keeps each character at its original position. An embedded null also stays
    // '?', so the C string handed to the parser is not cut short there.
    std::string ascii(path.size(), '?');
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] > 0 && path[i] < 0x80) ascii[i] = static_cast<char>(path[i]);
    }
    kv7_hid_library::Kv7ParseDevPathIds(ascii.c_str(), vid, pid, mi);
}

// A byte array VARIANT (VT_ARRAY | VT_UI1, lower bound 0); false when it cannot be made.
bool ByteArrayToVariant(const uint8_t* bytes, ULONG count, VARIANT* out) {
    // A count of 0 still makes a valid, empty array, so a report without data can be delivered as
    // an event.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI1, 0, count);
    if (!array) return false;
    void* data = nullptr;
    // The array belongs to no VARIANT yet, so this failure path has to destroy it itself.
    if (FAILED(::SafeArrayAccessData(array, &data))) {
        ::SafeArrayDestroy(array);
        return false;
    }
    // The test keeps memcpy from being called for an empty block, where the pointers need not be
    // valid.
    if (count) std::memcpy(data, bytes, count);
    ::SafeArrayUnaccessData(array);
    ::VariantInit(out);
    // From here the VARIANT owns the array and VariantClear frees it. The VariantInit just before
    // overwrites without releasing, so the caller must pass a VARIANT that holds nothing.
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    return true;
}

// Argument builders (the VARIANT takes its own reference or copy; VariantClear undoes it).
void SetDispatch(VARIANT* v, IDispatch* value) {
    // A null object is allowed and travels as VT_DISPATCH with a null pointer. The added reference
    // balances the Release that VariantClear makes when EventArgs is destroyed.
    v->vt = VT_DISPATCH;
    v->pdispVal = value;
    if (value) value->AddRef();
}
void SetShort(VARIANT* v, SHORT value) {
    v->vt = VT_I2;
    v->iVal = value;
}
void SetLong(VARIANT* v, LONG value) {
    v->vt = VT_I4;
    v->lVal = value;
}
void SetBool(VARIANT* v, bool value) {
    v->vt = VT_BOOL;
    v->boolVal = Bool(value);
}
void SetText(VARIANT* v, const char* text) {
    v->vt = VT_BSTR;
    const std::wstring wide = Wide(text);
    // Null or empty text becomes a zero-length BSTR, not a null one, unless the allocation fails.
    // The VARIANT owns the string.
    v->bstrVal = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// An event's arguments, written in parameter order and kept in reverse order.
template <UINT N>
class EventArgs {
public:
    EventArgs() {
        // Needed before anything can return early: the destructor clears each slot, and
        // VariantClear on uninitialised memory would try to free garbage.
        for (VARIANT& v : m_args) ::VariantInit(&v);
    }
    ~EventArgs() {
        // Releases the references, strings and arrays the builders put in, after Fire has
        // returned. Sinks that want to keep an argument must take their own reference or copy.
        for (VARIANT& v : m_args) ::VariantClear(&v);
    }
    // A copy would duplicate the raw pointers inside the VARIANTs, and both destructors would then
    // release them.
    EventArgs(const EventArgs&) = delete;
    EventArgs& operator=(const EventArgs&) = delete;
    // DISPPARAMS expects the last parameter first. With N = 4, parameter 0 is stored in m_args[3]
    // and parameter 3 in m_args[0], so event code can count from the left. The index must be below
    // N.
    VARIANT* operator[](UINT parameter) { return &m_args[N - 1 - parameter]; }
    VARIANT* Data() { return m_args; }

private:
    VARIANT m_args[N];
};

// Shared by the controls in this module, so two controls do not get the same opening number short
// of a wraparound. It is atomic because OnOpen may run for different controls on different
// threads.
std::atomic<LONG> g_openings{0};

}  // namespace

// Declared ahead because FinalConstruct needs it before Kv70Events, which supplies the callbacks,
// has been defined.
void FillEventTable(Kv70DeviceCallbacks& table);

// ---- connection point ---------------------------------------------------------------------------------

STDMETHODIMP CKv70EventPoint::QueryInterface(REFIID iid, void** out) noexcept {
    // Follows the COM rule that the out pointer is null on failure and carries a reference of its
    // own on success. Both accepted interfaces yield the same pointer, which keeps the point's COM
    // identity stable.
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!::IsEqualIID(iid, IID_IUnknown) && !::IsEqualIID(iid, IID_IConnectionPoint)) return E_NOINTERFACE;
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP CKv70EventPoint::GetConnectionInterface(IID* iid) noexcept {
    if (!iid) return E_POINTER;
    *iid = m_iid;
    return S_OK;
}

STDMETHODIMP CKv70EventPoint::GetConnectionPointContainer(IConnectionPointContainer** out) noexcept {
    if (!out) return E_POINTER;
    *out = m_container;
    // The caller owns this reference and has to release it.
    m_container->AddRef();
    return S_OK;
}

// Stores the sink in the first free slot and hands back the slot number plus one. With slots 1 to
// 3 taken, Unadvise(2) followed by Advise gives 2 again, so a cookie is unique only while its
// connection lasts.
STDMETHODIMP CKv70EventPoint::Advise(IUnknown* sink, DWORD* cookie) noexcept {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    lxcom::ComPtr<IUnknown> answer;  // the point's interface itself, not the sink's identity
    // The sink is queried before a slot is chosen, because its code runs here and could itself
    // advise or unadvise. Holding the pointer for m_iid is also what lets Fire cast the stored
    // IUnknown to IDispatch.
    if (FAILED(sink->QueryInterface(m_iid, answer.put_void())) || !answer) return CONNECT_E_CANNOTCONNECT;
    size_t slot = 0;
    while (slot < m_sinks.size() && m_sinks[slot]) ++slot;
    // Growing the vector can throw, and an exception leaving a noexcept method would end the
    // process, so it is turned into a COM error. The sink is stored afterwards, so a failure
    // leaves the list unchanged.
    try {
        if (slot == m_sinks.size()) m_sinks.emplace_back();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    m_sinks[slot] = std::move(answer);
    *cookie = static_cast<DWORD>(slot + 1);
    return S_OK;
}

STDMETHODIMP CKv70EventPoint::Unadvise(DWORD cookie) noexcept {
    // Zero is tested first because cookie - 1 would otherwise wrap. An entry that was already
    // emptied counts as no connection, so a second Unadvise with the same cookie fails cleanly.
    // The vector is not shrunk, which keeps the other cookies valid.
    if (cookie == 0 || cookie > m_sinks.size() || !m_sinks[cookie - 1]) return CONNECT_E_NOCONNECTION;
    lxcom::ComPtr<IUnknown> leaving = std::move(m_sinks[cookie - 1]);  // released after the entry is empty
    return S_OK;
}

// Invokes the sinks in slot order with the same argument array, which the caller keeps and clears.
// The result is that of the last sink invoked, or S_OK when there is none; a failing sink does not
// stop the ones after it.
HRESULT CKv70EventPoint::Fire(DISPID id, VARIANT* args, UINT count) {
    // Both event interfaces derive from IDispatch; the property-notify point is never fired here.
    if (::IsEqualIID(m_iid, IID_IPropertyNotifySink)) return S_OK;
    HRESULT hr = S_OK;
    // The count is taken once, so a sink appended by a handler waits for the next event. The
    // second test in the loop guards against the list being cleared meanwhile.
    const size_t sinks = m_sinks.size();
    for (size_t i = 0; i < sinks && i < m_sinks.size(); ++i) {
        // Holds a reference of its own during the call, so a handler that unadvises itself does
        // not destroy the sink while its Invoke is still running.
        lxcom::ComPtr<IDispatch> sink(static_cast<IDispatch*>(m_sinks[i].get()));
        if (!sink) continue;
        // No named arguments are passed; the order of args alone tells the sink which parameter is
        // which.
        DISPPARAMS params{args, nullptr, count, 0};
        VARIANT result;
        ::VariantInit(&result);
        hr = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr,
                          nullptr);
        ::VariantClear(&result);
    }
    return hr;
}

// ---- construction -------------------------------------------------------------------------------------

CKv70Device::CKv70Device()
    : m_handle(new (std::nothrow) CKv70Handle(this)),
      m_monitors(kv70flat::Kv70SystemMonitors(), kv70flat::CMultimonSupport::Variant::DeviceLibrary),
      m_converter(std::make_unique<kv70flat::CKv70DibPixels>(), [this] { return TargetArea(); }),
      m_dualPoint(this, IID_IKv70DeviceEvents),
      m_dispPoint(this, DIID__IKv70DeviceEvents),
      m_propertyPoint(this, IID_IPropertyNotifySink) {
    // The monitor list is read before one is chosen from it. The primary monitor stays the target
    // until put_TargetMonitor picks another.
    m_monitors.Refresh();
    m_monitors.SelectMonitor(m_monitors.GetPrimary());
    // 104 x 24 pixels in HIMETRIC, by the screen's logical pixels per inch.
    const lxw::WindowDC screen(nullptr);
    // Falls back to 96 pixels per inch when no screen DC is available, which also keeps the
    // divisor below from being zero.
    const int dpiX = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
    const int dpiY = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    // One inch is 2540 HIMETRIC units. At 96 pixels per inch, 104 pixels give 104 * 2540 / 96 =
    // 2752 after rounding, and 24 pixels give 635.
    m_extent.cx = ::MulDiv(kFacePixels.cx, 2540, dpiX);
    m_extent.cy = ::MulDiv(kFacePixels.cy, 2540, dpiY);
    m_naturalExtent = m_extent;
}

// Creates the objects passed as event arguments once and reuses them for later events. A handler
// that keeps one of them will see it refilled by the next report of that kind, so it should copy
// the values it needs.
HRESULT CKv70Device::FinalConstruct() {
    m_touchPoint = lxcom::Make<CTouchPoint>();
    m_rangeF = lxcom::Make<CTouchRangeF>();
    m_rangeI = lxcom::Make<CTouchRangeI>();
    m_gesture = lxcom::Make<CTouchGesture>();
    m_version = lxcom::Make<CVersionInfo>();
    m_enumerator = lxcom::Make<CKv70DevEnumerator>();
    m_deviceData = lxcom::Make<CKv70DeviceData>();
    m_packet = lxcom::Make<CDevicePacket>();
    if (!m_touchPoint || !m_rangeF || !m_rangeI || !m_gesture || !m_version || !m_enumerator ||
        !m_deviceData || !m_packet)
        return E_OUTOFMEMORY;
    // Zero-initialised, so a callback that FillEventTable leaves out stays null. The table is
    // installed last because the callbacks use the argument objects without testing them for null.
    Kv70DeviceCallbacks table{};
    table.UserData = this;
    FillEventTable(table);
    m_converter.SetCallbacks(table);
    return S_OK;
}

// Teardown runs from the sources of events to their receivers: the window and the handle go first,
// then the sinks they could have reached.
CKv70Device::~CKv70Device() {
    // Set before anything else. With it set, Fire returns at once, and EnterDispatch and
    // LeaveDispatch leave the reference count alone; raising and dropping the count of an object
    // already being destroyed would delete it a second time.
    m_finishing = true;
    DestroyControlWindow();
    if (m_handle) m_handle->Close();  // no event
    m_handle.reset();
    m_dualPoint.Clear();
    m_dispPoint.Clear();
    m_propertyPoint.Clear();
}

// The rectangle in screen coordinates onto which touch reports are mapped. It is computed on each
// call from the current selection, and both the converter and OnGST use it.
kv70flat::Kv70MonitorArea CKv70Device::TargetArea() const {
    const int selected = m_monitors.GetSelected();
    kv70flat::Kv70MonitorArea area;
    m_monitors.GetSize(selected, &area.width, &area.height);
    const kv70flat::Kv70Rect rect = m_monitors.GetRect(selected);
    area.left = rect.left;
    area.top = rect.top;
    return area;
}

// Pairs with LeaveDispatch. The extra reference keeps the control alive while reports are being
// delivered, even if a handler releases the client's last one. It is taken on the non-delegating
// unknown, so it holds the control itself and not an outer object that aggregates it.
void CKv70Device::EnterDispatch() {
    if (!m_finishing) NonDelegatingUnknown()->AddRef();
}

void CKv70Device::LeaveDispatch() {
    if (m_finishing) return;
    // Attach takes over the existing reference without adding one, so the release at the end of
    // the scope is the only change to the count. Callers must not touch the control after this
    // returns.
    lxcom::ComPtr<IUnknown> hold;
    hold.Attach(NonDelegatingUnknown());  // the reference EnterDispatch took; may delete the control
}

// ---- properties ---------------------------------------------------------------------------------------

STDMETHODIMP CKv70Device::get_TargetMonitor(LONG* value) {
    if (value) *value = m_monitors.GetSelected();
    return S_OK;
}

STDMETHODIMP CKv70Device::put_TargetMonitor(LONG value) {
    // Changes only the selection. TargetArea reads it when a report is scaled, so reports
    // converted from then on use the new monitor.
    m_monitors.SelectMonitor(value);
    return S_OK;
}

STDMETHODIMP CKv70Device::get_ExpirationTime(SHORT* value) {
    // The handle's value takes precedence and refreshes the cached copy that Save writes. Without
    // a handle the cached value answers.
    if (m_handle) m_expiration = m_handle->GetExpirationTime();
    if (value) *value = static_cast<SHORT>(m_expiration);
    return S_OK;
}

STDMETHODIMP CKv70Device::put_ExpirationTime(SHORT value) {
    // SetInstantMode takes the mask, the time and the gesture mask together. The two that are not
    // changing are read back from the handle first, so setting the time does not disturb them.
    if (m_handle) m_instantMode = m_handle->GetReportMask();
    m_expiration = value;
    if (m_handle) m_handle->SetInstantMode(m_instantMode, m_expiration, m_handle->GetFeasibleGestureMask());
    PropertyChanged(kDispExpirationTime);
    return S_OK;
}

STDMETHODIMP CKv70Device::get_FeasibleGestureMask(LONG* value) {
    if (value) *value = m_handle ? m_handle->GetFeasibleGestureMask() : 0;
    return S_OK;
}

STDMETHODIMP CKv70Device::put_FeasibleGestureMask(LONG value) {
    if (m_handle) m_handle->SetFeasibleGestureMask(value);
    return S_OK;
}

// Reads the live mask and keeps it in m_instantMode for Save. Without a handle the flag reads
// false, whatever the cached mask holds.
HRESULT CKv70Device::GetReportFlag(int bit, VARIANT_BOOL* value) {
    if (m_handle) m_instantMode = m_handle->GetReportMask();
    if (value) *value = Bool(m_handle && (m_instantMode & bit));
    return S_OK;
}

HRESULT CKv70Device::PutReportFlag(int bit, VARIANT_BOOL value) {
    // Starts from the handle's current mask, so bits outside these properties, such as 0x08, pass
    // through unchanged.
    const int mask = m_handle ? m_handle->GetReportMask() : m_instantMode;
    // With a mask of 0x21, setting kMaskObject (0x10) gives 0x31, and then clearing
    // kMaskTouchPoint (0x20) gives 0x11. The comparison is with VARIANT_TRUE itself, so a value of
    // 1 clears the bit.
    m_instantMode = value == VARIANT_TRUE ? (mask | bit) : (mask & ~bit);
    if (m_handle) m_handle->SetInstantMode(m_instantMode, m_expiration, m_handle->GetFeasibleGestureMask());
    PropertyChanged(ReportFlagDispId(bit));
    return S_OK;
}

STDMETHODIMP CKv70Device::get_ReportMessage(VARIANT_BOOL* v) { return GetReportFlag(kMaskMessage, v); }
STDMETHODIMP CKv70Device::put_ReportMessage(VARIANT_BOOL v) { return PutReportFlag(kMaskMessage, v); }
STDMETHODIMP CKv70Device::get_ReportCommand(VARIANT_BOOL* v) { return GetReportFlag(kMaskCommand, v); }
STDMETHODIMP CKv70Device::put_ReportCommand(VARIANT_BOOL v) { return PutReportFlag(kMaskCommand, v); }
STDMETHODIMP CKv70Device::get_ReportView(VARIANT_BOOL* v) { return GetReportFlag(kMaskView, v); }
STDMETHODIMP CKv70Device::put_ReportView(VARIANT_BOOL v) { return PutReportFlag(kMaskView, v); }
STDMETHODIMP CKv70Device::get_ReportObject(VARIANT_BOOL* v) { return GetReportFlag(kMaskObject, v); }
STDMETHODIMP CKv70Device::put_ReportObject(VARIANT_BOOL v) { return PutReportFlag(kMaskObject, v); }
STDMETHODIMP CKv70Device::get_ReportTouchPoint(VARIANT_BOOL* v) { return GetReportFlag(kMaskTouchPoint, v); }
STDMETHODIMP CKv70Device::put_ReportTouchPoint(VARIANT_BOOL v) { return PutReportFlag(kMaskTouchPoint, v); }
STDMETHODIMP CKv70Device::get_ReportGesture(VARIANT_BOOL* v) { return GetReportFlag(kMaskGesture, v); }
STDMETHODIMP CKv70Device::put_ReportGesture(VARIANT_BOOL v) { return PutReportFlag(kMaskGesture, v); }
STDMETHODIMP CKv70Device::get_ReportDevice(VARIANT_BOOL* v) { return GetReportFlag(kMaskDevice, v); }
STDMETHODIMP CKv70Device::put_ReportDevice(VARIANT_BOOL v) { return PutReportFlag(kMaskDevice, v); }

// ---- methods ------------------------------------------------------------------------------------------

STDMETHODIMP CKv70Device::GetVersion(LONG* version) {
    if (version) *version = kInterfaceVersion;
    return S_OK;
}

STDMETHODIMP CKv70Device::IsOpen(VARIANT_BOOL* open) {
    if (open) *open = Bool(m_handle && m_handle->IsOpen());
    return S_OK;
}

// The handle must exist; the three Open methods test it before calling. The cast picks the
// notification base of this control, through which the handle delivers its reports to the On...
// methods below. Index selects among several devices with the same ids, starting from 0.
bool CKv70Device::OpenPair(uint16_t vid, uint16_t pid, uint16_t mi, uint16_t index) {
    return m_handle->Open(static_cast<CKv70Handle::ITPDPNotify*>(this), vid, pid, mi, index) != 0;
}

// Whether a device was opened is reported through ok; the HRESULT is S_OK either way, so callers
// have to look at ok.
STDMETHODIMP CKv70Device::Open(VARIANT_BOOL* ok) {
    bool opened = false;
    if (m_handle) {
        for (const DevicePair& pair : kOpenOrder) {
            // Counting first skips pairs that are not attached. If a device is present but cannot
            // be opened, the loop goes on to the next pair.
            if (CKv70Handle::EnumDevice(pair.vid, pair.pid, kOpenInterface) <= 0) continue;
            if (OpenPair(pair.vid, pair.pid, kOpenInterface, 0)) {
                opened = true;
                break;
            }
        }
    }
    if (ok) *ok = Bool(opened);
    return S_OK;
}

STDMETHODIMP CKv70Device::OpenWithVIDPID(LONG vid, LONG pid, VARIANT_BOOL* ok) {
    const bool opened =
        m_handle && OpenPair(static_cast<uint16_t>(vid), static_cast<uint16_t>(pid), kOpenInterface, 0);
    if (ok) *ok = Bool(opened);
    return S_OK;
}

STDMETHODIMP CKv70Device::OpenWithDevPath(BSTR path, VARIANT_BOOL* ok) {
    bool opened = false;
    if (m_handle) {
        // SysStringLen gives 0 for a null BSTR and L"" supplies a valid pointer for it, so a null
        // path is handled as empty text.
        const std::wstring wanted = Lower(std::wstring(path ? path : L"", ::SysStringLen(path)));
        uint16_t vid = 0, pid = 0, mi = 0;
        // The ids in the path narrow the enumeration to devices of that kind. The handle opens by
        // index, so the loop then looks for the position whose path equals the wanted one.
        ParseDevPathIds(wanted, &vid, &pid, &mi);
        int index = -1;
        for (int i = 0; i < CKv70Handle::EnumDevice(vid, pid, mi); ++i) {
            // The enumerated path is narrow text and the wanted one is wide, so it is widened and
            // lowercased before the two are compared.
            if (Lower(Wide(CKv70Handle::GetDevPath(vid, pid, mi, i))) == wanted) {
                index = i;
                break;
            }
        }
        opened = OpenPair(vid, pid, mi, static_cast<uint16_t>(index));
    }
    if (ok) *ok = Bool(opened);
    return S_OK;
}

STDMETHODIMP CKv70Device::Close(VARIANT_BOOL notify) {
    // The event goes out before the handle is closed, because the path it carries is read from the
    // open device. A handler therefore still runs with the device open. Any value other than
    // VARIANT_TRUE closes without an event.
    if (notify == VARIANT_TRUE) OnClose(m_handle ? m_handle->GetOpenDevicePath() : nullptr);
    if (m_handle) m_handle->Close();
    return S_OK;
}

STDMETHODIMP CKv70Device::GetLastError(Kv70ErrorCode* code) {
    if (code) *code = static_cast<Kv70ErrorCode>(m_handle ? CKv70Handle::GetLastError() : Kv70ErrorUnknown);
    return S_OK;
}

STDMETHODIMP CKv70Device::SendCommand(BSTR command, VARIANT_BOOL async, LONG timeout, LONG* result) {
    // The result when nothing could be sent: -1 for an asynchronous request and 0 for a
    // synchronous one. EnableTouch, EnableMouse and SetCamMode start from the same values.
    LONG out = async == VARIANT_TRUE ? -1 : 0;
    if (m_handle && m_handle->IsOpen() && command) {
        const std::string text = Narrow(command);
        // Keeps the converter in step with a camera change made by plain text. The fourth
        // character is read as a digit counted from 1, so '1' selects camera 0. The index is in
        // range because text that contains "sideview" has at least eight characters.
        if (text.find("sideview") != std::string::npos) m_converter.SelectSideViewCamera(text[3] - '1');
        out = m_handle->SendCommand(text.c_str(), async != 0, Timeout(timeout));
    }
    if (result) *result = out;
    return S_OK;
}

STDMETHODIMP CKv70Device::EnableTouch(VARIANT_BOOL enable, VARIANT_BOOL async, LONG timeout, LONG* result) {
    LONG out = async == VARIANT_TRUE ? -1 : 0;
    if (m_handle) out = m_handle->EnableTouch(enable != 0, async == VARIANT_TRUE, Timeout(timeout));
    if (result) *result = out;
    return S_OK;
}

STDMETHODIMP CKv70Device::EnableMouse(VARIANT_BOOL enable, VARIANT_BOOL async, LONG, LONG* result) {
    LONG out = async == VARIANT_TRUE ? -1 : 0;
    // This call takes neither the async flag nor a timeout; async affects only the value returned
    // when there is no handle.
    if (m_handle) out = m_handle->EnableMouse(enable != 0);
    if (result) *result = out;
    return S_OK;
}

STDMETHODIMP CKv70Device::SetCamMode(CameraMode mode, VARIANT_BOOL async, LONG timeout, LONG* result) {
    LONG out = async == VARIANT_TRUE ? -1 : 0;
    if (m_handle) {
        // Relies on the side-view modes having consecutive enum values. A mode that is neither in
        // this range nor cmDetectionCamAll sends nothing, and the default result is returned.
        if (mode >= cmSideViewCam1 && mode <= cmSideViewCam2_1) {
            // The camera number is the mode less one. The converter is told before the request
            // goes out, so it already has the new camera when the device starts answering.
            m_converter.SelectSideViewCamera(mode - 1);
            out = m_handle->SetSideViewCamera(mode - 1, async == VARIANT_TRUE, Timeout(timeout));
        } else if (mode == cmDetectionCamAll) {
            out = m_handle->SetDetectionMode(async == VARIANT_TRUE, Timeout(timeout));
        }
    }
    if (result) *result = out;
    return S_OK;
}

STDMETHODIMP CKv70Device::UseTopMostApplication(VARIANT_BOOL use) {
    if (m_handle) m_handle->UseTopMostApplication(use == VARIANT_TRUE);
    return S_OK;
}

STDMETHODIMP CKv70Device::SetDeviceData(LONG, LONG) { return S_OK; }

STDMETHODIMP CKv70Device::QueryFirmwareVersion(Part part, VARIANT_BOOL* ok) {
    // A part other than the two cameras is treated as the main unit.
    const uint16_t bits = part == Camera1 ? kPartCamera1 : part == Camera2 ? kPartCamera2 : kPartMain;
    int answer = 0;
    // The number stored in answer is not passed on; ok says only whether the query returned a
    // positive result. Version details reach the client through the kOnVER event.
    const bool queried = m_handle && m_handle->QueryFirmwareVersion(bits, &answer) > 0;
    if (ok) *ok = Bool(queried);
    return S_OK;
}

STDMETHODIMP CKv70Device::GetDevEnumerator(IKv70DevEnumerator** enumerator) {
    if (!enumerator) return S_OK;
    *enumerator = m_enumerator.get();
    if (*enumerator) (*enumerator)->AddRef();
    return S_OK;
}

STDMETHODIMP CKv70Device::SetTouchReportCoordinate(TouchCoordinate coordinate) {
    // The mode is kept in the converter alone. OnGST reads it from there, so gestures and touch
    // points share one setting.
    m_converter.SetCoordinateMode(coordinate);
    return S_OK;
}

// ---- persistence ----------------------------------------------------------------------------------------

STDMETHODIMP CKv70Device::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_Kv70Device;
    return S_OK;
}

// S_FALSE is also a success code, so callers must compare with S_OK and not use SUCCEEDED.
STDMETHODIMP CKv70Device::IsDirty() { return m_dirty ? S_OK : S_FALSE; }

STDMETHODIMP CKv70Device::Load(IStream* stream) {
    if (!stream) return E_POINTER;
    // Read into a local first, so a failed or rejected load leaves the control's properties as
    // they were.
    SavedState state{};
    ULONG read = 0;
    // A stream can end early and still report success, which is why the byte count is checked as
    // well as the HRESULT.
    const HRESULT hr = stream->Read(&state, sizeof(state), &read);
    if (FAILED(hr)) return hr;
    // Another version, or too short: nothing is taken.
    if (read != sizeof(state) || state.version != kStreamVersion) return E_FAIL;
    m_extent.cx = static_cast<LONG>(state.cx);
    m_extent.cy = static_cast<LONG>(state.cy);
    m_expiration = static_cast<int>(state.expiration);
    m_instantMode = static_cast<int>(state.instantMode);
    m_dirty = false;
    return S_OK;
}

STDMETHODIMP CKv70Device::Save(IStream* stream, BOOL clearDirty) {
    if (!stream) return E_POINTER;
    const SavedState state{kStreamVersion, static_cast<uint32_t>(m_extent.cx),
                           static_cast<uint32_t>(m_extent.cy), static_cast<uint32_t>(m_expiration),
                           static_cast<uint32_t>(m_instantMode)};
    ULONG written = 0;
    const HRESULT hr = stream->Write(&state, sizeof(state), &written);
    if (FAILED(hr)) return hr;
    // A partial write would leave a record that Load rejects, so it counts as a failure even if
    // the stream reported success. The dirty flag is then left set.
    if (written != sizeof(state)) return STG_E_WRITEFAULT;
    if (clearDirty) m_dirty = false;
    return S_OK;
}

STDMETHODIMP CKv70Device::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size) return E_POINTER;
    // Exact and not merely an upper bound, since Save writes one fixed record of 20 bytes.
    size->QuadPart = sizeof(SavedState);
    return S_OK;
}

STDMETHODIMP CKv70Device::InitNew() { return S_OK; }

// ---- plumbing -----------------------------------------------------------------------------------------

STDMETHODIMP CKv70Device::InterfaceSupportsErrorInfo(REFIID iid) {
    return ::IsEqualIID(iid, IID_IKv70Device) ? S_OK : S_FALSE;
}

STDMETHODIMP CKv70Device::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    CKv70EventPoint* point = ::IsEqualIID(iid, IID_IKv70DeviceEvents)     ? &m_dualPoint
                             : ::IsEqualIID(iid, DIID__IKv70DeviceEvents) ? &m_dispPoint
                             : ::IsEqualIID(iid, IID_IPropertyNotifySink) ? &m_propertyPoint
                                                                          : nullptr;
    if (!point) return CONNECT_E_NOCONNECTION;
    // The reference taken here belongs to the caller, as COM requires of a returned interface.
    point->AddRef();
    *out = point;
    return S_OK;
}

STDMETHODIMP CKv70Device::GetClassInfo(ITypeInfo** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The library pointer is used without being released here. The class description is looked up
    // by CLSID, so the type library has to contain this coclass.
    ITypeLib* library = lxcom::ModuleTypeLib();
    if (!library) return TYPE_E_ELEMENTNOTFOUND;
    return library->GetTypeInfoOfGuid(CLSID_Kv70Device, out);
}

STDMETHODIMP CKv70Device::GetGUID(DWORD kind, GUID* guid) {
    if (!guid) return E_POINTER;
    // The default outgoing dispatch interface is the one kind answered. The GUID returned below is
    // one that FindConnectionPoint accepts, so a host can go straight from one to the other.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = DIID__IKv70DeviceEvents;
    return S_OK;
}

// ---- events -------------------------------------------------------------------------------------------

void CKv70Device::UpdateDeviceData(const char* path) {
    path = Kv7CheckResult(path);  // the last error reads 0 in an event handler
    const std::wstring wide = Wide(path);
    lxcom::Bstr text(wide);
    m_deviceData->put_DevicePath(text.get());
    // Without a path there is no device to identify, so the id is 0. OnOpen skips 0 when it
    // numbers openings, so the two cases cannot be confused.
    m_deviceData->put_DeviceId(path ? m_deviceId : 0);
    m_deviceData->put_Extra(0);
}

// Delivers one event to both connection points with the same arguments; dualFirst sets which point
// hears it first. A client connected to both points gets the event twice.
void CKv70Device::Fire(DISPID id, bool dualFirst, VARIANT* args, UINT count) {
    if (m_finishing) return;
    // A handler may release the control or close the device: the control stays until the
    // event is done.
    lxcom::ComPtr<IUnknown> hold(NonDelegatingUnknown());
    CKv70EventPoint& first = dualFirst ? m_dualPoint : m_dispPoint;
    CKv70EventPoint& second = dualFirst ? m_dispPoint : m_dualPoint;
    first.Fire(id, args, count);
    second.Fire(id, args, count);
}

// The conversion core's callbacks, each firing one event.
struct Kv70Events {
    static CKv70Device* Self(void* user) { return static_cast<CKv70Device*>(user); }
    // The cast names the interface whose IDispatch part is handed to the sinks.
    static IDispatch* Data(CKv70Device* c) { return static_cast<IKv70DeviceData*>(c->m_deviceData.get()); }

    static void KV70_CALL Open(const char* path, void* user) {
        CKv70Device* c = Self(user);
        // The device data object is shared by the events, so it is refreshed for this path before
        // it becomes an argument.
        c->UpdateDeviceData(path);
        EventArgs<1> a;
        SetDispatch(a[0], Data(c));
        c->Fire(kOnOpen, false, a.Data(), 1);
    }
    static void KV70_CALL Close(const char* path, void* user) {
        CKv70Device* c = Self(user);
        c->UpdateDeviceData(path);
        EventArgs<1> a;
        SetDispatch(a[0], Data(c));
        c->Fire(kOnClose, false, a.Data(), 1);
    }
    static void KV70_CALL FirmwareDownload(const char* path, uint8_t downloading, void* user) {
        CKv70Device* c = Self(user);
        c->UpdateDeviceData(path);
        EventArgs<2> a;
        SetDispatch(a[0], Data(c));
        SetBool(a[1], downloading != 0);
        c->Fire(kOnFirmwareDownload, false, a.Data(), 2);
    }
    static void KV70_CALL TPT(const char* path, uint16_t tick, int32_t guess, const Kv70TouchPoints* points,
                              void* user) {
        CKv70Device* c = Self(user);
        CTouchPoint* object = c->m_touchPoint.get();
        // The object still holds the previous report, so the new count replaces the old one before
        // the points are written.
        object->put_Count(static_cast<SHORT>(points->count));
        for (uint16_t i = 0; i < points->count; ++i) {
            const Kv70TouchPoint& p = points->points[i];
            const SHORT index = static_cast<SHORT>(i);
            object->put_X(index, p.x);
            object->put_Y(index, p.y);
            object->put_Width(index, static_cast<SHORT>(p.width));
            object->put_Height(index, static_cast<SHORT>(p.height));
            object->put_Flag(index, static_cast<TouchEventFlag>(p.flag));
        }
        c->UpdateDeviceData(path);
        EventArgs<4> a;
        SetDispatch(a[0], Data(c));
        // The tick is unsigned 16-bit but travels as VT_I2, so values from 32768 up arrive
        // negative: 40000 shows as -24536 + -1000, that is -25536. Adding 65536 restores the
        // original.
        SetShort(a[1], static_cast<SHORT>(tick));
        SetLong(a[2], guess);
        SetDispatch(a[3], static_cast<ITouchPoint*>(object));
        c->Fire(kOnTPT, false, a.Data(), 4);
    }
    static void KV70_CALL PRV(const char* path, uint16_t tick, const char* partId, int32_t width,
                              int32_t height, uint16_t, const uint32_t* bits, void* user) {
        CKv70Device* c = Self(user);
        // A bitmap compatible with the screen, owned by the picture.
        const lxw::WindowDC screen(nullptr);
        if (!screen) return;
        // The guard owns the bitmap until the picture takes it over, so the early returns below
        // free it. If any step fails, the frame is dropped and no event is fired.
        lxw::unique_hbitmap bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
        if (!bitmap) return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;  // bottom-up, as the image
        info.bmiHeader.biPlanes = 1;
        // Matches the uint32_t pixels of the source. With four bytes per pixel the rows meet the
        // DIB alignment rule without padding.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        if (!::SetDIBits(screen.get(), bitmap.get(), 0, static_cast<UINT>(height), bits, &info,
                         DIB_RGB_COLORS))
            return;
        // Gives up the previous frame before the new picture is made. A handler that kept its own
        // reference to that frame still has it, because each frame gets a new picture object.
        c->m_picture.Reset();
        PICTDESC desc{};
        desc.cbSizeofstruct = sizeof(desc);
        desc.picType = PICTYPE_BITMAP;
        desc.bmp.hbitmap = bitmap.get();
        lxcom::ComPtr<IPicture> picture;
        // TRUE makes the picture destroy the bitmap when it is released. Ownership moves only if
        // the call succeeds, so the guard lets go of the bitmap after this check and not before.
        if (FAILED(::OleCreatePictureIndirect(&desc, IID_IPicture, TRUE, picture.put_void()))) return;
        bitmap.release();  // the picture's now
        c->m_picture = std::move(picture);
        lxcom::ComPtr<IPictureDisp> disp;
        if (FAILED(c->m_picture.As(IID_IPictureDisp, disp))) return;
        c->UpdateDeviceData(path);
        EventArgs<4> a;
        SetDispatch(a[0], Data(c));
        SetShort(a[1], static_cast<SHORT>(tick));
        SetText(a[2], partId);
        SetDispatch(a[3], disp.get());
        c->Fire(kOnPRV, false, a.Data(), 4);
    }
    // The common form of events that carry two strings. MSG uses it; events with an id in between
    // build their own arguments.
    static void Texts(CKv70Device* c, DISPID id, const char* path, uint16_t tick, const char* partId,
                      const char* text) {
        c->UpdateDeviceData(path);
        EventArgs<4> a;
        SetDispatch(a[0], Data(c));
        SetShort(a[1], static_cast<SHORT>(tick));
        SetText(a[2], partId);
        SetText(a[3], text);
        c->Fire(id, false, a.Data(), 4);
    }
    static void KV70_CALL MSG(const char* path, uint16_t tick, const char* partId, const char* text,
                              void* user) {
        Texts(Self(user), kOnMSG, path, tick, partId, text);
    }
    static void KV70_CALL RSP(const char* path, uint16_t tick, const char* partId, int32_t id,
                              uint8_t isFinal, const char* text, void* user) {
        CKv70Device* c = Self(user);
        c->UpdateDeviceData(path);
        EventArgs<6> a;
        SetDispatch(a[0], Data(c));
        SetShort(a[1], static_cast<SHORT>(tick));
        SetText(a[2], partId);
        SetLong(a[3], id);
        // The device sends a byte, and a nonzero value counts as true.
        SetBool(a[4], isFinal != 0);
        SetText(a[5], text);
        c->Fire(kOnRSP, false, a.Data(), 6);
    }
    static void KV70_CALL CMD(const char* path, uint16_t tick, const char* partId, int32_t id,
                              const char* text, void* user) {
        CKv70Device* c = Self(user);
        c->UpdateDeviceData(path);
        EventArgs<5> a;
        SetDispatch(a[0], Data(c));
        SetShort(a[1], static_cast<SHORT>(tick));
        SetText(a[2], partId);
        SetLong(a[3], id);
        SetText(a[4], text);
        c->Fire(kOnCMD, false, a.Data(), 5);
    }
    static void Block(CKv70Device* c, DISPID id, const char* path, uint16_t tick, const char* partId,
                      uint16_t length, const uint8_t* data) {
        EventArgs<4> a;
        // The array is made first, so a failure returns before the shared device data is changed.
        // The slot is still empty at this point, as ByteArrayToVariant requires.
        if (!ByteArrayToVariant(data, length, a[3])) return;
        c->UpdateDeviceData(path);
        SetDispatch(a[0], Data(c));
        SetShort(a[1], static_cast<SHORT>(tick));
        SetText(a[2], partId);
        // Block and range events go to the dual interface first; the other events go to the
        // dispatch interface first.
        c->Fire(id, true, a.Data(), 4);
    }
    static void KV70_CALL IRD(const char* path, uint16_t tick, const char* partId, uint8_t, uint16_t length,
                              const uint8_t* data, void* user) {
        Block(Self(user), kOnIRD, path, tick, partId, length, data);
    }
    static void KV70_CALL ITD(const char* path, uint16_t tick, const char* partId, uint8_t, uint16_t length,
                              const uint8_t* data, void* user) {
        Block(Self(user), kOnITD, path, tick, partId, length, data);
    }
    // The caller has already filled the range object; this adds the common arguments. Integer and
    // float ranges share it because a sink sees either one as an IDispatch.
    static void Range(CKv70Device* c, DISPID id, const char* path, uint16_t tick, const char* partId,
                      IDispatch* object) {
        c->UpdateDeviceData(path);
        EventArgs<4> a;
        SetDispatch(a[0], Data(c));
        SetShort(a[1], static_cast<SHORT>(tick));
        SetText(a[2], partId);
        SetDispatch(a[3], object);
        c->Fire(id, true, a.Data(), 4);
    }
    static void KV70_CALL DTC(const char* path, uint16_t tick, const char* partId, uint8_t,
                              const Kv70RangeI* ranges, uint16_t count, void* user) {
        CKv70Device* c = Self(user);
        CTouchRangeI* object = c->m_rangeI.get();
        // The count is replaced before the entries are written, since the object is reused from
        // the previous report. A count of 0 still fires the event, with an empty range list.
        object->put_Count(static_cast<SHORT>(count));
        for (uint16_t i = 0; i < count; ++i) {
            object->put_Start(static_cast<SHORT>(i), ranges[i].start);
            object->put_End(static_cast<SHORT>(i), ranges[i].end);
        }
        Range(c, kOnDTC, path, tick, partId, static_cast<ITouchRangeI*>(object));
    }
    static void FloatRange(CKv70Device* c, DISPID id, const char* path, uint16_t tick, const char* partId,
                           const Kv70RangeF* ranges, uint16_t count) {
        // OBJ and OBC events use the same float range object, so its contents belong to whichever
        // of the two was reported last.
        CTouchRangeF* object = c->m_rangeF.get();
        object->put_Count(static_cast<SHORT>(count));
        for (uint16_t i = 0; i < count; ++i) {
            object->put_Start(static_cast<SHORT>(i), ranges[i].start);
            object->put_End(static_cast<SHORT>(i), ranges[i].end);
        }
        Range(c, id, path, tick, partId, static_cast<ITouchRangeF*>(object));
    }
    static void KV70_CALL OBJ(const char* path, uint16_t tick, const char* partId, uint8_t,
                              const Kv70RangeF* ranges, uint16_t count, void* user) {
        FloatRange(Self(user), kOnOBJ, path, tick, partId, ranges, count);
    }
    static void KV70_CALL OBC(const char* path, uint16_t tick, const char* partId, uint8_t,
                              const Kv70RangeF* ranges, uint16_t count, void* user) {
        FloatRange(Self(user), kOnOBC, path, tick, partId, ranges, count);
    }
    static void KV70_CALL VER(const char* path, uint16_t tick, const char* partId, const Kv70VersionInfo* v,
                              void* user) {
        CKv70Device* c = Self(user);
        c->m_version->put_NV(v->NV);
        c->m_version->put_Major(v->Major);
        c->m_version->put_Minor(v->Minor);
        c->m_version->put_ModelNumber(v->ModelNumber);
        c->UpdateDeviceData(path);
        EventArgs<4> a;
        SetDispatch(a[0], Data(c));
        SetShort(a[1], static_cast<SHORT>(tick));
        SetText(a[2], partId);
        SetDispatch(a[3], static_cast<IVersionInfo*>(c->m_version.get()));
        c->Fire(kOnVER, false, a.Data(), 4);
    }
    static void KV70_CALL DVC(const char* path, uint16_t tick, const char* partId, uint8_t type,
                              const Kv70DevicePacket* p, void* user) {
        CKv70Device* c = Self(user);
        c->UpdateDeviceData(path);
        CDevicePacket* object = c->m_packet.get();
        object->put_Flag(p->Flag);
        VARIANT keys;
        // The array is a temporary made for this one call and is cleared right after it. If it
        // cannot be made, the event is still fired with the other fields.
        if (ByteArrayToVariant(p->KeyboardKeys, sizeof(p->KeyboardKeys), &keys)) {
            object->put_KeyboardKeys(keys);
            ::VariantClear(&keys);
        }
        object->put_KeyboardModifier(p->KeyboardModifier);
        object->put_KeyboardReserved(p->KeyboardReserved);
        object->put_MouseButtons(p->MouseButtons);
        object->put_MousePosX(p->MousePosX);
        object->put_MousePosY(p->MousePosY);
        // The wheel byte is read as signed, so 0xFF means one step of -1 and not 255.
        object->put_MouseWheel(static_cast<int8_t>(p->MouseWheel));
        object->put_TouchObjectCount(p->TouchObjectCount);
        object->put_TouchPosX(p->TouchPosX);
        object->put_TouchPosY(p->TouchPosY);
        EventArgs<5> a;
        SetDispatch(a[0], Data(c));
        SetShort(a[1], static_cast<SHORT>(tick));
        SetText(a[2], partId);
        SetShort(a[3], type);
        SetDispatch(a[4], static_cast<IDevicePacket*>(object));
        c->Fire(kOnDVC, false, a.Data(), 5);
    }

    // Connects the converter's output to the events. A new event needs its entry here as well as
    // an EventId; an entry left out stays null from the initialisation in FinalConstruct.
    static void Fill(Kv70DeviceCallbacks& t) {
        t.OnOpen = Open;
        t.OnClose = Close;
        t.OnFirmwareDownload = FirmwareDownload;
        t.OnTPT = TPT;
        t.OnPRV = PRV;
        t.OnMSG = MSG;
        t.OnRSP = RSP;
        t.OnCMD = CMD;
        t.OnIRD = IRD;
        t.OnITD = ITD;
        t.OnDTC = DTC;
        t.OnOBJ = OBJ;
        t.OnOBC = OBC;
        t.OnVER = VER;
        t.OnDVC = DVC;
        // Gestures are filled here from the report itself (the whole message).
    }
};

void FillEventTable(Kv70DeviceCallbacks& table) { Kv70Events::Fill(table); }

// ---- the report sink ------------------------------------------------------------------------------------

void CKv70Device::OnOpen(const char* path) {
    m_deviceId = ++g_openings;  // a number per opening (a pointer does not fit a long in 64 bits)
    // After a full wraparound the counter reaches 0, which UpdateDeviceData uses for "no device",
    // so that number is skipped. The id is set before the converter is called because the open
    // event reads it.
    if (m_deviceId == 0) m_deviceId = ++g_openings;
    m_converter.OnOpen(path);
}
// Reached from the control's own Close when a notification is asked for, as well as through the
// notification interface.
void CKv70Device::OnClose(const char* path) { m_converter.OnClose(path); }
void CKv70Device::OnFirmwareDownload(const char* path, bool downloading) {
    m_converter.OnFirmwareDownload(path, downloading);
}
void CKv70Device::OnMSG(const char* path, uint16_t tick, const char* partId, const char* text) {
    m_converter.OnMSG(path, tick, partId, text);
}
void CKv70Device::OnOBJ(const char* path, uint16_t tick, const char* partId, const float* starts,
                        const float* ends, uint16_t count, int held) {
    m_converter.OnOBJ(path, tick, partId, starts, ends, count, held);
}
void CKv70Device::OnOBC(const char* path, uint16_t tick, const char* partId, const float* starts,
                        const float* ends, uint16_t count, int held) {
    m_converter.OnOBC(path, tick, partId, starts, ends, count, held);
}
void CKv70Device::OnDTC(const char* path, uint16_t tick, const char* partId, const int32_t* starts,
                        const int32_t* ends, uint16_t count, int held) {
    m_converter.OnDTC(path, tick, partId, starts, ends, count, held);
}
// A report comes in pieces: offset places this chunk within totalLength. The matching event
// callback has no offset and delivers a single block with its length.
void CKv70Device::OnIRD(const char* path, uint16_t tick, const char* partId, int16_t totalLength,
                        int16_t offset, const uint8_t* chunk, int16_t chunkLength) {
    m_converter.OnIRD(path, tick, partId, totalLength, offset, chunk, chunkLength);
}
void CKv70Device::OnITD(const char* path, uint16_t tick, const char* partId, int16_t totalLength,
                        int16_t offset, const uint8_t* chunk, int16_t chunkLength) {
    m_converter.OnITD(path, tick, partId, totalLength, offset, chunk, chunkLength);
}
// Images come one row at a time, with rowIndex giving the place among rowCount rows, while the PRV
// callback receives a complete pixel buffer.
void CKv70Device::OnPRV(const char* path, uint16_t tick, const char* partId, int16_t rowCount,
                        int16_t rowIndex, const uint8_t* row, int16_t rowLength) {
    m_converter.OnPRV(path, tick, partId, rowCount, rowIndex, row, rowLength);
}
void CKv70Device::OnCMD(const char* path, uint16_t tick, const char* partId, uint16_t id, const char* text) {
    m_converter.OnCMD(path, tick, partId, id, text);
}
void CKv70Device::OnRSP(const char* path, uint16_t tick, const char* partId, uint16_t id, uint8_t isFinal,
                        const char* text) {
    m_converter.OnRSP(path, tick, partId, id, isFinal, text);
}
void CKv70Device::OnDVC(const char* path, uint16_t tick, const char* partId, const Kv70DevicePacket* packet) {
    m_converter.OnDVC(path, tick, partId, packet);
}
void CKv70Device::OnTPT(const char* path, uint16_t tick, int16_t count, int16_t guessObjCount,
                        const uint8_t* points) {
    // Reports without points stop here, so they cause neither a monitor refresh nor a kOnTPT
    // event.
    if (count <= 0) return;
    // Done before the conversion because scaling asks TargetArea for the monitor's rectangle; a
    // changed resolution or arrangement would otherwise give positions based on the old layout.
    m_monitors.Refresh();  // the selected index stays
    m_converter.OnTPT(path, tick, count, guessObjCount, points);
}
// Gestures do not pass through the converter's callbacks: this method scales the report, fills the
// shared gesture object and fires the event itself. It borrows the converter's coordinate mode, so
// positions use the same scale as touch points.
void CKv70Device::OnGST(const char* path, uint16_t tick, const kv7_hid_library::Kv7GstPayload& g) {
    const kv70flat::Kv70Scaled v =
        kv70flat::Kv70ScaleToMonitor(g.x, g.y, g.width, g.height, TargetArea(), m_converter.CoordinateMode());
    CTouchGesture* object = m_gesture.get();
    object->put_X(v.x);
    object->put_Y(v.y);
    object->put_Width(v.width);
    object->put_Height(v.height);
    object->put_Zoom(g.zoom);
    object->put_GroupId(g.groupId);
    // The byte packs two values: the low six bits are the gesture and the top bit marks a zoom.
    // For example, 0x85 gives gesture 5 with IsZoom true. Bit 0x40 is in neither mask and is
    // ignored.
    object->put_Gesture(static_cast<Gesture>(g.gesture & 0x3F));
    object->put_IsZoom(Bool((g.gesture & 0x80) != 0));
    object->put_FeasibleGestureMask(g.feasibleGestureMask);
    // The message field has a fixed size and may be completely full, with no terminating null. The
    // scan stops at the field's end, and the std::string supplies the terminator that Wide depends
    // on.
    size_t length = 0;
    while (length < sizeof(g.message) && g.message[length]) ++length;
    const std::string message(g.message, length);
    lxcom::Bstr text(Wide(message.c_str()));
    object->put_Message(text.get());
    UpdateDeviceData(path);
    EventArgs<3> a;
    SetDispatch(a[0], static_cast<IKv70DeviceData*>(m_deviceData.get()));
    SetShort(a[1], static_cast<SHORT>(tick));
    SetDispatch(a[2], static_cast<ITouchGesture*>(object));
    Fire(kOnGST, false, a.Data(), 3);
}
void CKv70Device::OnVER(const char* path, uint16_t tick, const char* partId, const int16_t* versionWords) {
    m_converter.OnVER(path, tick, partId, versionWords);
}

}  // namespace kv70com
