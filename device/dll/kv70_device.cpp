// The flat interface of the library: the device object and its 39 exports (ordinals in
// VtrnKv702.def, types in include/Kv70Device.h).
#include "kv70_device_p.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

using namespace kv7_hid_library;
using namespace kv70flat;

namespace kv70flat {

// ---- the library's bitmap ---------------------------------------------------------------------------

bool CKv70DibPixels::Create(int width, int height) {
    // The old bitmap goes first, so each failure return below leaves an empty store (null bits,
    // size 0), never the previous picture.
    Destroy();
    if (width <= 0 || height <= 0) return false;
    lxw::unique_hdc dc(CreateCompatibleDC(nullptr));
    if (!dc) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height makes the DIB bottom-up: Bits() starts with the lowest row of the picture,
    // and the top row begins at (height - 1) * width.
    info.bmiHeader.biHeight = height;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    lxw::unique_hbitmap bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return false;
    // At 32 bits a pixel the rows need no padding, so width * height * 4 is the whole buffer; 640
    // by 480 clears 1,228,800 bytes.
    std::memset(bits, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // The DC's original bitmap is kept because Destroy must put it back before the DIB can be
    // deleted.
    m_previous = SelectObject(dc.get(), bitmap.get());
    m_dc = std::move(dc);
    m_bitmap = std::move(bitmap);
    m_bits = static_cast<uint32_t*>(bits);
    m_width = width;
    m_height = height;
    return true;
}

void CKv70DibPixels::Destroy() {
    // GDI does not delete a bitmap that is still selected into a DC, so the original is selected
    // back before either handle is released. Calling this on an empty store does nothing harmful,
    // which Create and the destructor rely on.
    if (m_dc && m_previous) SelectObject(m_dc.get(), m_previous);
    m_previous = nullptr;
    m_dc.reset();
    m_bitmap.reset();
    m_bits = nullptr;
    m_width = m_height = 0;
}

// ---- monitors -----------------------------------------------------------------------------------------

CMultimonSupport::Source Kv70SystemMonitors() {
    // The returned function walks the monitors anew on each call and passes one record per monitor
    // to add. It keeps no list of its own.
    return [](const std::function<void(const Kv70MonitorRecord&)>& add) {
        // The lambda captures nothing, as it must convert to a plain Windows callback; add travels
        // through the LPARAM instead.
        auto proc = [](HMONITOR monitor, HDC, LPRECT, LPARAM data) CALLBACK -> BOOL {
            MONITORINFOEXW info{};
            // The size of the extended structure tells Windows to fill in szDevice as well; with
            // the size of the plain MONITORINFO the device name would stay empty.
            info.cbSize = sizeof(info);
            if (!GetMonitorInfoW(monitor, &info)) return TRUE;  // left out; the walk goes on
            Kv70MonitorRecord r;
            r.monitor = {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right,
                         info.rcMonitor.bottom};
            r.work = {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
            r.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
            std::memcpy(r.device, info.szDevice, sizeof(r.device));
            (*reinterpret_cast<const std::function<void(const Kv70MonitorRecord&)>*>(data))(r);
            return TRUE;
        };
        // The walk ends before this call returns, so the pointer to add stays valid for every
        // callback.
        EnumDisplayMonitors(nullptr, nullptr, proc, reinterpret_cast<LPARAM>(&add));
    };
}

// ---- device object ------------------------------------------------------------------------------------

CKv70DeviceC::CKv70DeviceC(const Kv70DeviceCallbacks* table)
    : m_handle(new (std::nothrow) CKv70Handle(this)),
      m_monitors(Kv70SystemMonitors(), CMultimonSupport::Variant::DeviceLibrary),
      m_converter(std::make_unique<CKv70DibPixels>(), [this] {
          // Runs when the converter asks for its target area and reads the selection at that
          // moment, so a later SelectMonitor needs no message to the converter. The size comes
          // from GetSize, the origin from GetRect; a monitor to the left of the primary one has a
          // negative left.
          const int selected = m_monitors.GetSelected();
          Kv70MonitorArea area;
          m_monitors.GetSize(selected, &area.width, &area.height);
          const Kv70Rect rect = m_monitors.GetRect(selected);
          area.left = rect.left;
          area.top = rect.top;
          return area;
      }) {
    // A null table is allowed: the device then works without program callbacks.
    if (table) m_converter.SetCallbacks(*table);
    m_monitors.Refresh();
    m_monitors.SelectMonitor(m_monitors.GetPrimary());
}

CKv70DeviceC::~CKv70DeviceC() {
    // Done here, while all members still exist: m_converter, which Open hands to the handle, is
    // declared after m_handle and so would be destroyed before it.
    if (m_handle) m_handle->Close();  // no callback
}

void CKv70DeviceC::LeaveDispatch() {
    // May delete this object, so nothing may touch a member after this line, here or in a caller.
    // For an export called from a callback of another export the depth goes 1, 2, 1, 0, and only
    // the step to 0 can delete.
    if (--m_dispatchDepth == 0 && m_destroyPending) delete this;
}

void CKv70DeviceC::Destroy(CKv70DeviceC* device) {
    if (!device) return;
    // A callback is asking for the destroy while an outer call still uses the object. The device
    // is closed now, and the LeaveDispatch that brings the depth to 0 deletes it. A second request
    // in the same dispatch only sets the flag again, so there is one delete.
    if (device->m_dispatchDepth > 0) {
        if (device->m_handle) device->m_handle->Close();
        device->m_destroyPending = true;
        return;
    }
    delete device;
}

// Turns a path into the ids and index that Open takes: the ids are parsed from the path, then the
// devices with those ids are searched for the same path. Returns 0 at once for a null path or when
// the handle could not be allocated.
int CKv70DeviceC::OpenWithDevPath(const char* path) {
    if (!m_handle || !path) return 0;
    auto lower = [](const char* text) {
        std::string s = text ? text : "";
        // tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast to unsigned char first.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Windows treats device paths without regard to case, so both sides are compared in lower
    // case.
    const std::string wanted = lower(path);
    uint16_t vid = 0, pid = 0, mi = 0;
    Kv7ParseDevPathIds(wanted.c_str(), &vid, &pid, &mi);  // a part the path lacks stays 0
    int index = -1;
    for (int i = 0; i < CKv70Handle::EnumDevice(vid, pid, mi); ++i) {
        if (lower(CKv70Handle::GetDevPath(vid, pid, mi, i)) == wanted) {
            index = i;
            break;
        }
    }
    // When no path matched, index is still -1 and reaches Open as 65535; the outcome is then
    // whatever Open reports for that index.
    return m_handle->Open(&m_converter, vid, pid, mi, static_cast<uint16_t>(index));
}

int CKv70DeviceC::SendCommand(const char* text, bool async, uint16_t timeoutMs) {
    if (!m_handle || !text) return 0;
    // The fourth character picks the camera: '1' gives 0 and '2' gives 1. The converter is
    // switched before the text is sent, and stays switched if the send fails.
    if (std::strstr(text, "sideview") && std::strlen(text) >= 4)
        m_converter.SelectSideViewCamera(text[3] - '1');
    return m_handle->SendCommand(text, async, timeoutMs);
}

int CKv70DeviceC::SetCamMode(int mode, bool async, uint16_t timeoutMs) {
    if (!m_handle) return 0;
    // The range test relies on the side view modes being consecutive values. Converter and device
    // get the same number, mode - 1, so they must be changed together.
    if (mode >= Kv70SideViewCam1 && mode <= Kv70SideViewCam2Sub) {
        m_converter.SelectSideViewCamera(mode - 1);
        return m_handle->SetSideViewCamera(mode - 1, async, timeoutMs);
    }
    if (mode == Kv70DetectionCamAll) return m_handle->SetDetectionMode(async, timeoutMs);
    // Other modes are refused without anything being sent.
    return 0;
}

}  // namespace kv70flat

// ---- exports ------------------------------------------------------------------------------------------

namespace {

CKv70DeviceC* Device(HKV70DEVICE handle) { return reinterpret_cast<CKv70DeviceC*>(handle); }

// Counts an export as a dispatch of its device object (see CKv70DeviceC::EnterDispatch).
class ExportScope {
public:
    // A null handle is accepted: nothing is counted, and Handle() and Object() give null, which
    // the exports turn into their fallback result.
    explicit ExportScope(HKV70DEVICE handle) : m_device(Device(handle)) {
        if (m_device) m_device->EnterDispatch();
    }
    ~ExportScope() {
        if (m_device) m_device->LeaveDispatch();
    }
    // A copy would leave the dispatch twice for one entry and could delete the device too early.
    ExportScope(const ExportScope&) = delete;
    ExportScope& operator=(const ExportScope&) = delete;
    CKv70Handle* Handle() const { return m_device ? m_device->Handle() : nullptr; }
    CKv70DeviceC* Object() const { return m_device; }

private:
    CKv70DeviceC* m_device;
};

char g_devPath[1024];  // the last Kv70GetDevPath result; room for any path the engine holds

// Gives 1 or 0 rather than the masked value, so programs need not know the bit. A null device
// gives 0.
int GetReportBit(HKV70DEVICE handle, int bit) {
    ExportScope scope(handle);
    return scope.Handle() && (scope.Handle()->GetReportMask() & bit) ? 1 : 0;
}

void SetReportBit(HKV70DEVICE handle, int bit, bool on) {
    ExportScope scope(handle);
    CKv70Handle* h = scope.Handle();
    // Ignored while the device is closed, so a program sets its report switches after opening.
    if (!h || !h->IsOpen()) return;
    // Only the one bit changes: with mask 0x05, switching on 0x02 gives 0x07 and switching off
    // 0x04 gives 0x01. SetInstantMode takes all three settings at once, so the other two are
    // passed back as they are.
    const int mask = on ? (h->GetReportMask() | bit) : (h->GetReportMask() & ~bit);
    h->SetInstantMode(mask, h->GetExpirationTime(), h->GetFeasibleGestureMask());
}

}  // namespace

extern "C" {

HKV70DEVICE KV70_CALL CreateKv70Device(const Kv70DeviceCallbacks* table) {
    // Returns null when there is no memory for the object.
    return reinterpret_cast<HKV70DEVICE>(new (std::nothrow) CKv70DeviceC(table));
}

// Opens no ExportScope, so that a call from outside any callback finds depth 0 and deletes at
// once.
void KV70_CALL DestroyKv70Device(HKV70DEVICE device) { CKv70DeviceC::Destroy(Device(device)); }

int32_t KV70_CALL Kv70IsOpen(HKV70DEVICE device) {
    ExportScope scope(device);
    return scope.Handle() && scope.Handle()->IsOpen() ? 1 : 0;
}

int32_t KV70_CALL Kv70Open(HKV70DEVICE device, uint16_t vid, uint16_t pid) {
    ExportScope scope(device);
    if (!scope.Handle()) return 0;
    // Opens the first device (index 0) on interface 1, the same interface that Kv70EnumDevice
    // counts.
    return scope.Handle()->Open(&scope.Object()->Converter(), vid, pid, 1, 0);
}

int32_t KV70_CALL Kv70OpenWithDevPath(HKV70DEVICE device, const char* path) {
    ExportScope scope(device);
    return scope.Object() ? scope.Object()->OpenWithDevPath(path) : 0;
}

int32_t KV70_CALL Kv70Close(HKV70DEVICE device, bool notify) {
    ExportScope scope(device);
    CKv70Handle* h = scope.Handle();
    if (!h) return 0;
    // The callback runs before the close, while the open device's path can still be read. It may
    // destroy the device; the scope keeps the object alive until this export returns.
    if (notify) scope.Object()->Converter().OnClose(h->GetOpenDevicePath());
    if (scope.Handle()) scope.Handle()->Close();
    // The result is 1 for any usable device object, even if nothing was open.
    return 1;
}

int32_t KV70_CALL Kv70GetLastError(HKV70DEVICE device) {
    ExportScope scope(device);
    // The error is shared by the whole process, not kept per device; the argument only decides
    // whether it is reported.
    return scope.Handle() ? CKv70Handle::GetLastError() : Kv70ErrUnknown;
}

int32_t KV70_CALL Kv70EnumDevice(uint16_t vid, uint16_t pid) { return CKv70Handle::EnumDevice(vid, pid, 1); }

const char* KV70_CALL Kv70GetDevPath(int32_t index) {
    const char* path = CKv70Handle::GetDevPath(index);
    // At most 1023 characters are copied, leaving room for the ending zero. A null path becomes an
    // empty string, so the program never receives null. The next call overwrites the text.
    const size_t length = path ? std::min(std::strlen(path), sizeof(g_devPath) - 1) : 0;
    if (length) std::memcpy(g_devPath, path, length);
    g_devPath[length] = 0;
    return g_devPath;
}

int32_t KV70_CALL Kv70GetVersion(HKV70DEVICE) { return kKv70InterfaceVersion; }

void KV70_CALL Kv70SetDeviceData(HKV70DEVICE, int32_t, int32_t) {}

int32_t KV70_CALL Kv70QueryFirmwareVersion(HKV70DEVICE device, int32_t part) {
    ExportScope scope(device);
    if (!scope.Handle()) return 0;
    // Any part other than 1 or 2 asks for the main part.
    const uint16_t bits = part == 1 ? PART_CAM1 : part == 2 ? PART_CAM2 : PART_MAIN;
    int answer = 0;
    return scope.Handle()->QueryFirmwareVersion(bits, &answer);
}

int32_t KV70_CALL Kv70SendCommand(HKV70DEVICE device, const char* text, bool async, int32_t timeoutMs) {
    ExportScope scope(device);
    // The timeout is cut to 16 bits here and in the other exports that take one, so it should lie
    // within 0 to 65535: 70000 would arrive as 4464.
    return scope.Object() ? scope.Object()->SendCommand(text, async, static_cast<uint16_t>(timeoutMs)) : 0;
}

int32_t KV70_CALL Kv70EnableTouch(HKV70DEVICE device, bool enable, bool async, int32_t timeoutMs) {
    ExportScope scope(device);
    return scope.Handle() ? scope.Handle()->EnableTouch(enable, async, static_cast<uint16_t>(timeoutMs)) : 0;
}

// The last two arguments exist for the signature only and have no effect.
int32_t KV70_CALL Kv70EnableMouse(HKV70DEVICE device, bool enable, bool, int32_t) {
    ExportScope scope(device);
    return scope.Handle() ? scope.Handle()->EnableMouse(enable) : 0;
}

int32_t KV70_CALL Kv70SetCamMode(HKV70DEVICE device, int32_t mode, bool async, int32_t timeoutMs) {
    ExportScope scope(device);
    return scope.Object() ? scope.Object()->SetCamMode(mode, async, static_cast<uint16_t>(timeoutMs)) : 0;
}

void KV70_CALL Kv70UseTopMostApplication(HKV70DEVICE device, bool use) {
    ExportScope scope(device);
    if (scope.Handle()) scope.Handle()->UseTopMostApplication(use);
}

int32_t KV70_CALL Kv70GetFeasibleGestureMask(HKV70DEVICE device) {
    ExportScope scope(device);
    return scope.Handle() ? scope.Handle()->GetFeasibleGestureMask() : 0;
}

void KV70_CALL Kv70SetFeasibleGestureMask(HKV70DEVICE device, int32_t mask) {
    ExportScope scope(device);
    if (scope.Handle()) scope.Handle()->SetFeasibleGestureMask(mask);
}

int32_t KV70_CALL Kv70GetTargetMonitor(HKV70DEVICE device) {
    ExportScope scope(device);
    // A null device gives -1, since 0 could be a real monitor index.
    return scope.Object() ? scope.Object()->Monitors().GetSelected() : -1;
}

void KV70_CALL Kv70SetTargetMonitor(HKV70DEVICE device, int32_t index) {
    ExportScope scope(device);
    if (scope.Object()) scope.Object()->Monitors().SelectMonitor(index);
}

// Each pair of exports below reads or changes one bit of the same report mask. Each setter is a
// separate SetInstantMode call, so switching on three kinds of report makes three calls.
int32_t KV70_CALL Kv70GetReportMessage(HKV70DEVICE d) { return GetReportBit(d, REPORT_MASK_MSG); }
void KV70_CALL Kv70SetReportMessage(HKV70DEVICE d, bool on) { SetReportBit(d, REPORT_MASK_MSG, on); }
int32_t KV70_CALL Kv70GetReportCommand(HKV70DEVICE d) { return GetReportBit(d, REPORT_MASK_CMD); }
void KV70_CALL Kv70SetReportCommand(HKV70DEVICE d, bool on) { SetReportBit(d, REPORT_MASK_CMD, on); }
int32_t KV70_CALL Kv70GetReportView(HKV70DEVICE d) { return GetReportBit(d, REPORT_MASK_VIEW); }
void KV70_CALL Kv70SetReportView(HKV70DEVICE d, bool on) { SetReportBit(d, REPORT_MASK_VIEW, on); }
int32_t KV70_CALL Kv70GetReportObject(HKV70DEVICE d) { return GetReportBit(d, REPORT_MASK_OBJ); }
void KV70_CALL Kv70SetReportObject(HKV70DEVICE d, bool on) { SetReportBit(d, REPORT_MASK_OBJ, on); }
int32_t KV70_CALL Kv70GetReportTouchPoint(HKV70DEVICE d) { return GetReportBit(d, REPORT_MASK_TPT); }
void KV70_CALL Kv70SetReportTouchPoint(HKV70DEVICE d, bool on) { SetReportBit(d, REPORT_MASK_TPT, on); }
int32_t KV70_CALL Kv70GetReportGesture(HKV70DEVICE d) { return GetReportBit(d, REPORT_MASK_GST); }
void KV70_CALL Kv70SetReportGesture(HKV70DEVICE d, bool on) { SetReportBit(d, REPORT_MASK_GST, on); }
int32_t KV70_CALL Kv70GetReportDevice(HKV70DEVICE d) { return GetReportBit(d, REPORT_MASK_DVC); }
void KV70_CALL Kv70SetReportDevice(HKV70DEVICE d, bool on) { SetReportBit(d, REPORT_MASK_DVC, on); }

int32_t KV70_CALL Kv70GetExpirationTime(HKV70DEVICE device) {
    ExportScope scope(device);
    return scope.Handle() ? scope.Handle()->GetExpirationTime() : 0;
}

void KV70_CALL Kv70SetExpirationTime(HKV70DEVICE device, uint16_t ms) {
    ExportScope scope(device);
    CKv70Handle* h = scope.Handle();
    if (!h || !h->IsOpen()) return;
    // The counterpart of SetReportBit: here the time changes while the report and gesture masks
    // are passed back as they are.
    h->SetInstantMode(h->GetReportMask(), ms, h->GetFeasibleGestureMask());
}

void* KV70_CALL Kv70GetMsgWndHandle(HKV70DEVICE device) {
    ExportScope scope(device);
    return scope.Object() ? scope.Object()->GetMsgWndHandle() : nullptr;
}

void KV70_CALL Kv70SetTouchReportCoordinate(HKV70DEVICE device, int32_t mode) {
    ExportScope scope(device);
    // Changes only the converter, so it also takes effect while no device is open.
    if (scope.Object()) scope.Object()->Converter().SetCoordinateMode(mode);
}

}  // extern "C"
