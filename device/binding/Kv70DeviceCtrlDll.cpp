/*
 * Finds the touch-sensor library beside the running program, binds its exports by name and puts
 * C++ methods over them. Calls go from a CKv70DeviceCtrlDll method to the loader, which supplies
 * both the function pointer and the one shared device handle; with either missing, the method
 * returns a fixed default. Events come back the other way: the library calls a plain Fwd function,
 * which recovers the wrapper from the user pointer and calls its listener. Create has to succeed
 * before the device methods do anything, and Destroy ends that until the next Create.
 */
#include "Kv70DeviceCtrlDll.h"

// ---------------------------------------------------------------------------------------------
// Loader

CKv70DllLoader& CKv70DllLoader::Instance() {
    // The path is worked out and the load tried once, on the first call. A failed load is
    // therefore not tried again while the process runs.
    static CKv70DllLoader loader(LibraryPathBesideProgram());
    return loader;
}

std::wstring CKv70DllLoader::LibraryPathBesideProgram() {
    std::wstring path(MAX_PATH, L'\0');
    // GetModuleFileNameW cuts a long path to fit and then returns the full buffer size, so only n
    // < size proves that the whole path arrived. With a buffer of 260, a result of 260 means
    // truncation and the next try uses 520.
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // An empty path is neither a drive path nor a UNC path, so the constructor turns it down
        // and the loader stays unloaded.
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    // The separator is kept: in C:\App\host.exe the last slash is at index 6, so 7 characters
    // remain and the file name can be appended directly. Without any separator the result is a
    // bare name, which the constructor refuses.
    path.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return path + L"VtrnKv702.dll";
}

// Failure is not thrown or reported here; each early return leaves m_loaded false, and Get then
// returns null for every slot, including those already resolved.
CKv70DllLoader::CKv70DllLoader(const std::wstring& fullPath) {
    // A full path only: the library is never looked for along the search path.
    const bool drive =
        fullPath.size() > 2 && fullPath[1] == L':' && (fullPath[2] == L'\\' || fullPath[2] == L'/');
    const bool unc = fullPath.size() > 1 && fullPath[0] == L'\\' && fullPath[1] == L'\\';
    if (!drive && !unc) return;
    // The flag makes Windows look for the library's own dependencies in the library's folder
    // first, in place of the program's. It is defined only for absolute paths, which the test
    // above ensures.
    m_module.reset(LoadLibraryExW(fullPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!m_module) return;
    // The position in kKv70Exports becomes the slot number, so the table must keep the order of
    // the Export enum. The static_assert in the class compares only the counts: swapping two names
    // would still compile and would bind the wrong functions.
    for (const Kv70ExportName& entry : kKv70Exports) {
        FARPROC proc = GetProcAddress(m_module.get(), entry.name);
        if (!proc) return;  // the first missing export ends the binding
        m_procs[m_resolved++] = proc;
    }
    m_loaded = true;
}

// The flag goes first so that Get hands out no pointer into an unloaded module. The device is not
// destroyed here; CKv70DeviceCtrlDll::Destroy does that and needs the library still loaded.
CKv70DllLoader::~CKv70DllLoader() {
    m_loaded = false;
    m_module.reset();
}

// ---------------------------------------------------------------------------------------------
// Listener defaults

using Notify = CKv70DeviceCtrlDll::IKv70Notify;
// Empty bodies rather than pure virtuals let a listener override just the events it handles.
void Notify::OnDeviceOpen(const char*) {}
void Notify::OnDeviceClose(const char*) {}
void Notify::OnFirmwareDownload(const char*, BYTE) {}
void Notify::OnTPT(const char*, WORD, int, const Kv70TouchPoints*) {}
void Notify::OnPRV(const char*, WORD, const char*, int, int, WORD, const DWORD*) {}
void Notify::OnMSG(const char*, WORD, const char*, const char*) {}
void Notify::OnRSP(const char*, WORD, const char*, int, BYTE, const char*) {}
void Notify::OnCMD(const char*, WORD, const char*, int, const char*) {}
void Notify::OnIRD(const char*, WORD, const char*, BYTE, WORD, const BYTE*) {}
void Notify::OnITD(const char*, WORD, const char*, BYTE, WORD, const BYTE*) {}
void Notify::OnDTC(const char*, WORD, const char*, BYTE, const Kv70RangeI*, WORD) {}
void Notify::OnOBJ(const char*, WORD, const char*, BYTE, const Kv70RangeF*, WORD) {}
void Notify::OnOBC(const char*, WORD, const char*, BYTE, const Kv70RangeF*, WORD) {}
void Notify::OnGST(const char*, WORD, const Kv70Gesture*) {}
void Notify::OnVER(const char*, WORD, const char*, const Kv70VersionInfo*) {}
// No Fwd function leads here. Delivering device packets would take a forwarder and an entry for it
// in the table that Create fills.
void Notify::OnDVC(const char*, WORD, const char*, BYTE, const Kv70DevicePacket*) {}

// ---------------------------------------------------------------------------------------------
// Callback table: plain functions that pass each event to the wrapper's listener.

namespace {

// The cast is valid only because Create stores a CKv70DeviceCtrlDll pointer in UserData; the type
// there and here must stay the same. The listener is looked up afresh for each event, and a null
// one means the event is dropped.
Notify* ListenerOf(void* user) { return user ? static_cast<CKv70DeviceCtrlDll*>(user)->Listener() : nullptr; }

void KV70_CALL FwdOpen(const char* path, void* user) {
    if (Notify* n = ListenerOf(user)) n->OnDeviceOpen(path);
}
void KV70_CALL FwdClose(const char* path, void* user) {
    if (Notify* n = ListenerOf(user)) n->OnDeviceClose(path);
}
void KV70_CALL FwdFirmwareDownload(const char* path, uint8_t downloading, void* user) {
    if (Notify* n = ListenerOf(user)) n->OnFirmwareDownload(path, downloading);
}
// The points are passed on by pointer, uncopied, as are the data pointers of the other forwarders.
void KV70_CALL FwdTPT(const char* path, uint16_t tick, int32_t guess, const Kv70TouchPoints* points,
                      void* user) {
    if (Notify* n = ListenerOf(user)) n->OnTPT(path, tick, guess, points);
}
void KV70_CALL FwdPRV(const char* path, uint16_t tick, const char* partId, int32_t width, int32_t height,
                      uint16_t bpp, const uint32_t* bits, void* user) {
    // DWORD and uint32_t are distinct types on Windows, so the pixel pointer needs a cast; the
    // assertion guards the equal size it relies on.
    static_assert(sizeof(DWORD) == sizeof(uint32_t));
    if (Notify* n = ListenerOf(user))
        n->OnPRV(path, tick, partId, width, height, bpp, reinterpret_cast<const DWORD*>(bits));
}
void KV70_CALL FwdMSG(const char* path, uint16_t tick, const char* partId, const char* text, void* user) {
    if (Notify* n = ListenerOf(user)) n->OnMSG(path, tick, partId, text);
}
void KV70_CALL FwdRSP(const char* path, uint16_t tick, const char* partId, int32_t id, uint8_t isFinal,
                      const char* text, void* user) {
    if (Notify* n = ListenerOf(user)) n->OnRSP(path, tick, partId, id, isFinal, text);
}
void KV70_CALL FwdCMD(const char* path, uint16_t tick, const char* partId, int32_t id, const char* text,
                      void* user) {
    if (Notify* n = ListenerOf(user)) n->OnCMD(path, tick, partId, id, text);
}
void KV70_CALL FwdIRD(const char* path, uint16_t tick, const char* partId, uint8_t partIndex, uint16_t length,
                      const uint8_t* data, void* user) {
    if (Notify* n = ListenerOf(user)) n->OnIRD(path, tick, partId, partIndex, length, data);
}
void KV70_CALL FwdITD(const char* path, uint16_t tick, const char* partId, uint8_t partIndex, uint16_t length,
                      const uint8_t* data, void* user) {
    if (Notify* n = ListenerOf(user)) n->OnITD(path, tick, partId, partIndex, length, data);
}
void KV70_CALL FwdDTC(const char* path, uint16_t tick, const char* partId, uint8_t partIndex,
                      const Kv70RangeI* ranges, uint16_t count, void* user) {
    if (Notify* n = ListenerOf(user)) n->OnDTC(path, tick, partId, partIndex, ranges, count);
}
void KV70_CALL FwdOBJ(const char* path, uint16_t tick, const char* partId, uint8_t partIndex,
                      const Kv70RangeF* ranges, uint16_t count, void* user) {
    if (Notify* n = ListenerOf(user)) n->OnOBJ(path, tick, partId, partIndex, ranges, count);
}
void KV70_CALL FwdOBC(const char* path, uint16_t tick, const char* partId, uint8_t partIndex,
                      const Kv70RangeF* ranges, uint16_t count, void* user) {
    if (Notify* n = ListenerOf(user)) n->OnOBC(path, tick, partId, partIndex, ranges, count);
}
void KV70_CALL FwdGST(const char* path, uint16_t tick, const Kv70Gesture* gesture, void* user) {
    if (Notify* n = ListenerOf(user)) n->OnGST(path, tick, gesture);
}
void KV70_CALL FwdVER(const char* path, uint16_t tick, const char* partId, const Kv70VersionInfo* version,
                      void* user) {
    if (Notify* n = ListenerOf(user)) n->OnVER(path, tick, partId, version);
}

// Only the low byte of an export's result decides: 0x0101 gives TRUE, 0x0100 gives FALSE. The
// result is exactly TRUE or FALSE.
BOOL LowByte(int32_t result) { return (result & 0xFF) != 0 ? TRUE : FALSE; }
// Any nonzero BOOL counts as true, so 2 does as well as TRUE.
bool AsBool(BOOL value) { return value != FALSE; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Wrapper

const std::array<CKv70DeviceCtrlDll::DeviceId, 6> CKv70DeviceCtrlDll::kPreferredDevices = {{
    {0xFFFF, 0x0000},
    {0x2200, 0x3000},
    {0x2200, 0x3100},
    {0x2200, 0x3200},
    {0x2200, 0x3500},
    {0x2200, 0x3900},
}};

// Declares loader, device, fn and ready in the calling method, so it can be used once per scope.
// Get casts without checking, so slot and type must belong together; a mismatched pair compiles
// and calls the export with the wrong signature. An unloaded library needs no separate test, since
// fn is then null.
#define KV70_FN(slot, type)                           \
    CKv70DllLoader& loader = Loader();                \
    HKV70DEVICE device = loader.Device();             \
    auto fn = loader.Get<type>(CKv70DllLoader::slot); \
    const bool ready = device != nullptr && fn != nullptr

BOOL CKv70DeviceCtrlDll::Create(IKv70Notify* listener) {
    // A repeated call succeeds without effect: the first listener stays and the new argument is
    // ignored.
    if (m_created) return TRUE;
    m_listener = listener;
    Kv70DeviceCallbacks table{};
    // The library hands this raw pointer back with each event, so the wrapper must outlive the
    // device. Its destructor does not call Destroy; the owner has to do so first.
    table.UserData = this;
    table.OnOpen = FwdOpen;
    table.OnClose = FwdClose;
    table.OnFirmwareDownload = FwdFirmwareDownload;
    table.OnTPT = FwdTPT;
    table.OnPRV = FwdPRV;
    table.OnMSG = FwdMSG;
    table.OnRSP = FwdRSP;
    table.OnCMD = FwdCMD;
    table.OnIRD = FwdIRD;
    table.OnITD = FwdITD;
    table.OnDTC = FwdDTC;
    table.OnOBJ = FwdOBJ;
    table.OnOBC = FwdOBC;
    table.OnGST = FwdGST;
    table.OnVER = FwdVER;
    table.OnDVC = nullptr;  // device packets are not wanted

    CKv70DllLoader& loader = Loader();
    auto create = loader.Get<PFN_CreateKv70Device>(CKv70DllLoader::kCreateKv70Device);
    // An unloaded library and a refused creation both end as a null device and share the failure
    // path below.
    HKV70DEVICE device = create ? create(&table) : nullptr;
    if (!device) {
        Destroy();
        return FALSE;
    }
    // The handle is kept in the loader, not in the wrapper, so wrappers using the same loader work
    // on the same device.
    loader.SetDevice(device);
    m_created = true;
    return TRUE;
}

// Does nothing to the library when there is no device, so it may be repeated. The listener is left
// in place, and events raised while the device is being destroyed can still reach it.
void CKv70DeviceCtrlDll::Destroy() {
    CKv70DllLoader& loader = Loader();
    if (HKV70DEVICE device = loader.Device()) {
        if (auto destroy = loader.Get<PFN_DestroyKv70Device>(CKv70DllLoader::kDestroyKv70Device))
            destroy(device);
        loader.SetDevice(nullptr);
    }
    m_created = false;
}

BOOL CKv70DeviceCtrlDll::IsOpen() {
    KV70_FN(kIsOpen, PFN_Kv70IsOpen);
    return ready ? LowByte(fn(device)) : FALSE;
}

// Takes the first preferred id pair that has a device which also opens. If 0x2200/0x3000
// enumerates 0 devices, or its first one fails to open, the loop goes on to 0x2200/0x3100. Only
// the device at index 0 of each pair is tried.
BOOL CKv70DeviceCtrlDll::Open() {
    if (!Loader().Device()) return FALSE;
    for (const DeviceId& id : kPreferredDevices) {
        // GetDevPath takes no ids, so the enumeration for this pair must run just before it. A
        // null path is caught by OpenWithDevPath, which returns FALSE.
        if (EnumDevice(id.vid, id.pid) > 0 && OpenWithDevPath(GetDevPath(0))) return TRUE;
    }
    return FALSE;
}

BOOL CKv70DeviceCtrlDll::OpenWithDevPath(const char* path) {
    KV70_FN(kOpenWithDevPath, PFN_Kv70OpenWithDevPath);
    return ready && path ? LowByte(fn(device, path)) : FALSE;
}

BOOL CKv70DeviceCtrlDll::OpenWithVIDPID(WORD vid, WORD pid) {
    KV70_FN(kOpen, PFN_Kv70Open);
    return ready ? LowByte(fn(device, vid, pid)) : FALSE;
}

BOOL CKv70DeviceCtrlDll::Close(BOOL notify) {
    KV70_FN(kClose, PFN_Kv70Close);
    return ready ? LowByte(fn(device, AsBool(notify))) : FALSE;
}

// Inside this class an unqualified GetLastError means this method; the Windows function needs the
// :: prefix.
int CKv70DeviceCtrlDll::GetLastError() {
    KV70_FN(kGetLastError, PFN_Kv70GetLastError);
    return ready ? fn(device) : -1;
}

int CKv70DeviceCtrlDll::GetVersion() {
    KV70_FN(kGetVersion, PFN_Kv70GetVersion);
    return ready ? fn(device) : 0;
}

void CKv70DeviceCtrlDll::SetDeviceData(int id, int extra) {
    KV70_FN(kSetDeviceData, PFN_Kv70SetDeviceData);
    if (ready) fn(device, id, extra);
}

// The export's value is passed on without LowByte, unlike in the open and close calls.
BOOL CKv70DeviceCtrlDll::QueryFirmwareVersion(int part) {
    KV70_FN(kQueryFirmwareVersion, PFN_Kv70QueryFirmwareVersion);
    return ready ? fn(device, part) : 0;
}

// The default depends on the mode: without a device or a text, an asynchronous call gives -1 and a
// synchronous one 0. EnableTouch, EnableMouse and SetCamMode follow the same rule for a missing
// device.
int CKv70DeviceCtrlDll::SendCommand(const char* text, BOOL async, int timeoutMs) {
    KV70_FN(kSendCommand, PFN_Kv70SendCommand);
    if (!ready || !text) return async ? -1 : 0;
    return fn(device, text, AsBool(async), timeoutMs);
}

int CKv70DeviceCtrlDll::EnableTouch(BOOL enable, BOOL async, int timeoutMs) {
    KV70_FN(kEnableTouch, PFN_Kv70EnableTouch);
    return ready ? fn(device, AsBool(enable), AsBool(async), timeoutMs) : (async ? -1 : 0);
}

int CKv70DeviceCtrlDll::EnableMouse(BOOL enable, BOOL async, int timeoutMs) {
    KV70_FN(kEnableMouse, PFN_Kv70EnableMouse);
    return ready ? fn(device, AsBool(enable), AsBool(async), timeoutMs) : (async ? -1 : 0);
}

int CKv70DeviceCtrlDll::SetCamMode(int mode, BOOL async, int timeoutMs) {
    KV70_FN(kSetCamMode, PFN_Kv70SetCamMode);
    return ready ? fn(device, mode, AsBool(async), timeoutMs) : (async ? -1 : 0);
}

void CKv70DeviceCtrlDll::UseTopMostApplication(BOOL use) {
    KV70_FN(kUseTopMostApplication, PFN_Kv70UseTopMostApplication);
    if (ready) fn(device, AsBool(use));
}

long CKv70DeviceCtrlDll::GetFeasibleGestureMask() {
    KV70_FN(kGetFeasibleGestureMask, PFN_Kv70GetFeasibleGestureMask);
    return ready ? fn(device) : 0;
}

// long has 32 bits on Windows, so the cast keeps the whole mask.
void CKv70DeviceCtrlDll::SetFeasibleGestureMask(long mask) {
    KV70_FN(kSetFeasibleGestureMask, PFN_Kv70SetFeasibleGestureMask);
    if (ready) fn(device, static_cast<int32_t>(mask));
}

int CKv70DeviceCtrlDll::GetTargetMonitor() {
    KV70_FN(kGetTargetMonitor, PFN_Kv70GetTargetMonitor);
    return ready ? fn(device) : 0;
}

void CKv70DeviceCtrlDll::SetTargetMonitor(int index) {
    KV70_FN(kSetTargetMonitor, PFN_Kv70SetTargetMonitor);
    if (ready) fn(device, index);
}

// Builds a getter and a setter whose method and slot names come from one word, so a new flag also
// needs both enum slots, both export names in the same positions, and the declarations in the
// class.
#define KV70_REPORT_FLAG(Name)                            \
    BOOL CKv70DeviceCtrlDll::GetReport##Name() {          \
        KV70_FN(kGetReport##Name, PFN_Kv70GetReportFlag); \
        return ready ? LowByte(fn(device)) : FALSE;       \
    }                                                     \
    void CKv70DeviceCtrlDll::SetReport##Name(BOOL on) {   \
        KV70_FN(kSetReport##Name, PFN_Kv70SetReportFlag); \
        if (ready) fn(device, AsBool(on));                \
    }
// Expands to GetReportMessage on slot 21 and SetReportMessage on slot 22.
KV70_REPORT_FLAG(Message)
KV70_REPORT_FLAG(Command)
KV70_REPORT_FLAG(View)
KV70_REPORT_FLAG(Object)
KV70_REPORT_FLAG(TouchPoint)
KV70_REPORT_FLAG(Gesture)
KV70_REPORT_FLAG(Device)
#undef KV70_REPORT_FLAG

int CKv70DeviceCtrlDll::GetExpirationTime() {
    KV70_FN(kGetExpirationTime, PFN_Kv70GetExpirationTime);
    return ready ? fn(device) : 0;
}

void CKv70DeviceCtrlDll::SetExpirationTime(WORD ms) {
    KV70_FN(kSetExpirationTime, PFN_Kv70SetExpirationTime);
    if (ready) fn(device, ms);
}

void CKv70DeviceCtrlDll::SetTouchReportCoordinate(int coordinate) {
    KV70_FN(kSetTouchReportCoordinate, PFN_Kv70SetTouchReportCoordinate);
    if (ready) fn(device, coordinate);
}

// Skips KV70_FN because no device handle is involved. The 0 for an unloaded library reads as "no
// devices found".
int CKv70DeviceCtrlDll::EnumDevice(WORD vid, WORD pid) {
    auto fn = Loader().Get<PFN_Kv70EnumDevice>(CKv70DllLoader::kEnumDevice);
    return fn ? fn(vid, pid) : 0;
}

const char* CKv70DeviceCtrlDll::GetDevPath(int index) {
    auto fn = Loader().Get<PFN_Kv70GetDevPath>(CKv70DllLoader::kGetDevPath);
    return fn ? fn(index) : nullptr;
}

// Goes through KV70_FN, so it needs the device handle as well as the export and gives null while
// the loader holds no device.
HWND CKv70DeviceCtrlDll::GetMsgWndHandle() {
    KV70_FN(kGetMsgWndHandle, PFN_Kv70GetMsgWndHandle);
    return ready ? static_cast<HWND>(fn(device)) : nullptr;
}

#undef KV70_FN
