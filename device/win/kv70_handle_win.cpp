/*
 * Carries what the device engine reports on its own threads over to the sink on the thread that
 * opened the device. Open builds the chain in order: hidden window, engine connection, receiver
 * check, callbacks, sink. A report is then copied by the engine callback, stored under a key,
 * announced by a window message and taken out again by the window procedure, which hands it on.
 * Two atomics, the live connection and the target window, are what engine threads consult, and a
 * mutex guards the queue. Close takes the chain apart in an order that lets engine threads finish
 * first. Commands go straight to the engine from the caller's thread.
 */
#include "kv70_handle_win.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "kv70_text.h"

using namespace kv7_hid_library;

namespace kv70flat {
namespace {

// The last enumeration's values, for GetDevPath: process-wide, used from one thread.
uint16_t g_enumVendor = 0, g_enumProduct = 0, g_enumInterface = 0;

void Trace(const wchar_t* format, ...) {
    wchar_t line[1024];
    va_list args;
    va_start(args, format);
    _vsnwprintf(line, 1023, format, args);
    va_end(args);
    // _vsnwprintf writes no terminator when the text fills all 1023 characters, so the last
    // element is set by hand; longer text is cut there.
    line[1023] = 0;
    OutputDebugStringW(line);
}

ATOM RegisterMsgWndClass(WNDPROC proc) {
    // The static is initialised once per process, so the class is registered on the first call,
    // and later calls get the stored atom whatever proc they pass.
    static const ATOM atom = [proc] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        HMODULE self = nullptr;
        // The class is tied to the module that contains this function, which may be a DLL and not
        // the program itself. CreateMsgWnd finds its instance in the same way, so class and window
        // agree. The reference count is left unchanged, so there is nothing to free.
        if (GetModuleHandleExW(
                GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                reinterpret_cast<LPCWSTR>(&RegisterMsgWndClass), &self))
            wc.hInstance = self;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kMsgWndClass;
        return RegisterClassExW(&wc);
    }();
    return atom;
}

// Reads feature report 10; its second byte says whether a device is there. On a false return
// *present keeps the caller's value, so the caller's starting value decides what a failed read
// means.
bool ReadPresence(IKv7Transport* connection, bool* present) {
    uint8_t feature[2] = {10, 0};
    if (!connection || !connection->GetFeature(feature, 2)) return false;
    *present = feature[1] != 0;
    return true;
}

}  // namespace

CKv70Handle::CKv70Handle(IDispatchScope* scope) : m_scope(scope) {}

// A window can be destroyed only by the thread that created it, so the handle has to be deleted on
// the thread that opened it.
CKv70Handle::~CKv70Handle() { Close(); }

// ---- window ---------------------------------------------------------------------------------------

bool CKv70Handle::CreateMsgWnd() {
    if (m_window && IsWindow(m_window.get())) return true;
    m_window.release();  // a window that died with its thread is no longer ours to destroy
    if (!RegisterMsgWndClass(&CKv70Handle::WindowProc)) return false;
    HINSTANCE instance = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CKv70Handle::WindowProc), &instance);
    // No WS_VISIBLE, so the window stays hidden. The last argument reaches WindowProc in
    // WM_NCCREATE and is how a static procedure finds its object.
    m_window.reset(CreateWindowExW(WS_EX_TOPMOST, kMsgWndClass, L"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this));
    if (!m_window) {
        Trace(L"MsgWnd Create Error: %d\r\n", static_cast<int>(::GetLastError()));
        Trace(L"Cannot create internal polling window\r\n");
        return false;
    }
    return true;
}

void CKv70Handle::DestroyMsgWnd() {
    if (m_window && IsWindow(m_window.get())) {
        // Cleared before the window goes, so that a message arriving during the destruction finds
        // no object to call.
        SetWindowLongPtrW(m_window.get(), GWLP_USERDATA, 0);
        m_window.reset();
    } else {
        m_window.release();
    }
}

LRESULT CALLBACK CKv70Handle::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // This message comes before WM_CREATE, so the pointer is in place for all that follows. It
    // then goes on to DefWindowProcW, whose nonzero answer lets the creation continue.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CKv70Handle*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        // Marks the window as painted; without this Windows would go on producing WM_PAINT.
        case WM_PAINT: ValidateRect(window, nullptr); return 0;
        case WM_CREATE:
        case WM_DESTROY: return 0;
        case WM_TIMER:
        case UM_KV7_FIRMWARE_DOWNLOAD:
        case UM_KV7_REPORT:
        case UM_KV7_DEVICE_LOST:
            if (self) {
                // The sink may close or delete its device object from here: the scope keeps the
                // object (and this handle) alive until the message is done.
                IDispatchScope* scope = self->m_scope;
                if (scope) scope->EnterDispatch();
                self->OnMessage(message, wParam, lParam);
                // The handle may be gone after this call, so nothing below it touches self.
                if (scope) scope->LeaveDispatch();
            }
            return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void CKv70Handle::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_KV7_REPORT: DispatchReport(wParam, lParam); return;
        // A posted message can outlive its connection and arrive after a reopen. The engine handle
        // in wParam is compared with the current one, so the new connection is not blamed for the
        // old one's events.
        case UM_KV7_FIRMWARE_DOWNLOAD:
            if (m_sink && reinterpret_cast<HKV7>(wParam) == m_engine)
                m_sink->OnFirmwareDownload(GetOpenDevicePath(), lParam != 0);
            return;
        case UM_KV7_DEVICE_LOST:
            if (m_sink && reinterpret_cast<HKV7>(wParam) == m_engine) m_sink->OnClose(GetOpenDevicePath());
            return;
        case WM_TIMER:
            if (wParam == KV7_PRESENCE_TIMER) OnPresenceTimer();
            return;
        default: return;
    }
}

void CKv70Handle::DispatchReport(WPARAM engine, LPARAM key) {
    // Taken out of the queue before any test, so that the copy is freed on each way out, also when
    // the report is refused.
    const QueuedReport queued = TakeReport(static_cast<uintptr_t>(key));
    if (!queued.block || !m_sink) return;  // freed by a close meanwhile
    // A connection closed (and another opened) after its reader queued the report.
    if (!m_engine || queued.engine != m_engine || reinterpret_cast<HKV7>(engine) != m_engine) return;
    const auto* report = reinterpret_cast<const Kv7Report*>(queued.block.get());
    // The block belongs to the local variable, not to the queue. The sink may therefore close the
    // connection during this call: Close empties the queue, but the report being read stays valid
    // until the function returns.
    Kv70DispatchReport(report, report->size, GetOpenDevicePath(), m_sink);
}

void CKv70Handle::OnPresenceTimer() {
    // Starts as true so that a failed read counts as present; only a successful read with a zero
    // answer is told to the sink. The timer keeps running, so the sink hears it again each period
    // until Close.
    bool present = true;
    if (m_presence && m_sink && ReadPresence(m_presenceConnection.get(), &present) && !present)
        m_sink->OnClose(GetOpenDevicePath());
}

// ---- queue ----------------------------------------------------------------------------------------

uintptr_t CKv70Handle::QueueReport(HKV7 engine, std::unique_ptr<uint8_t[]> block) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    // Incremented first, so the first key is 1. The message carries this key and not a pointer, so
    // a message whose copy has already been freed finds nothing instead of pointing at freed
    // memory.
    const uintptr_t key = ++m_nextKey;
    m_queue.emplace(key, QueuedReport{engine, std::move(block)});
    return key;
}

// Lookup and removal happen under one lock. The window thread and an engine thread that failed to
// deliver may ask for the same key, and just one of them gets the block; the other gets an empty
// entry.
CKv70Handle::QueuedReport CKv70Handle::TakeReport(uintptr_t key) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    auto it = m_queue.find(key);
    if (it == m_queue.end()) return {};
    QueuedReport queued = std::move(it->second);
    m_queue.erase(it);
    return queued;
}

size_t CKv70Handle::QueuedReports() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

// ---- engine callbacks (engine threads) ------------------------------------------------------------

bool CKv70Handle::SendFromEngine(HKV7 engine, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = m_target.load();
    for (;;) {
        if (m_liveEngine.load() != engine) return false;
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 50, &result)) return true;
        // A timeout only means that the opening thread is busy, and an error code of 0 is treated
        // the same way. Another error ends the attempt.
        if (::GetLastError() != ERROR_TIMEOUT && ::GetLastError() != 0) return false;  // no window any more
    }
}

void CKv70Handle::HandOver(HKV7 engine, uintptr_t key, bool waited) {
    const WPARAM wParam = reinterpret_cast<WPARAM>(engine);
    const LPARAM lParam = static_cast<LPARAM>(key);
    const bool delivered = waited ? SendFromEngine(engine, UM_KV7_REPORT, wParam, lParam)
                                  : PostMessageW(m_target.load(), UM_KV7_REPORT, wParam, lParam) != FALSE;
    // Failed delivery alone does not make a dropped report. If the block is already gone, the
    // window took it or Close freed it, and it is not counted.
    if (delivered || !TakeReport(key).block) return;
    const unsigned dropped = m_dropped.fetch_add(1) + 1;
    Trace(L"Report not handed over, dropped: %u\r\n", dropped);
}

void KV7_CALLBACK CKv70Handle::OnLibReport(HKV7 handle, const Kv7Report* report, int waited, void* user) {
    auto* self = static_cast<CKv70Handle*>(user);
    if (!report || report->size < sizeof(Kv7Report)) return;
    if (!handle || self->m_liveEngine.load() != handle) return;  // a connection closed meanwhile
    if (self->m_pastLiveCheck) self->m_pastLiveCheck();
    // The nothrow form turns a failed allocation into a lost report instead of an exception thrown
    // into the engine's callback.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[report->size]);
    if (!block) return;
    std::memcpy(block.get(), report, report->size);
    // The copy is in the queue before the message leaves, so the window thread can find the key as
    // soon as the message arrives. Only a waited value of exactly 1 is sent; others are posted.
    self->HandOver(handle, self->QueueReport(handle, std::move(block)), waited == 1);
}

void KV7_CALLBACK CKv70Handle::OnLibDeviceLost(HKV7 handle, void* user) {
    auto* self = static_cast<CKv70Handle*>(user);
    // Posted behind the reports that came before it: a close on the opening thread waits for
    // this thread, so it must not wait for the opening thread.
    PostMessageW(self->m_target.load(), UM_KV7_DEVICE_LOST, reinterpret_cast<WPARAM>(handle), 0);
}

void KV7_CALLBACK CKv70Handle::OnLibFirmwareDownload(HKV7 handle, int downloading, void* user) {
    auto* self = static_cast<CKv70Handle*>(user);
    PostMessageW(self->m_target.load(), UM_KV7_FIRMWARE_DOWNLOAD, reinterpret_cast<WPARAM>(handle),
                 downloading ? 1 : 0);
}

// A synchronous send's wait on the opening thread: handle what arrives, except the library's own
// posted messages, which stay queued behind the answer. A quit message is left where it is for the
// program's own loop.
void KV7_CALLBACK CKv70Handle::OnLibWait(HKV7, void* user) {
    auto* self = static_cast<CKv70Handle*>(user);
    MSG msg;
    // Besides looking for a posted message, PeekMessageW runs messages sent from other threads.
    // That is how the answer sent by SendFromEngine reaches WindowProc during the wait, even when
    // this call finds nothing and returns.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) return;
    if (msg.message == WM_QUIT) return;
    if (msg.hwnd && msg.hwnd == self->m_window.get() &&
        (msg.message == UM_KV7_FIRMWARE_DOWNLOAD || msg.message == UM_KV7_REPORT ||
         msg.message == UM_KV7_DEVICE_LOST))
        return;
    // Filters on the window and message just seen, so it takes out that kind of message and no
    // other. One call handles at most one message.
    if (!PeekMessageW(&msg, msg.hwnd, msg.message, msg.message, PM_REMOVE)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

// ---- life -----------------------------------------------------------------------------------------

bool CKv70Handle::ReceiverPresent() {
    IKv7Platform* platform = Kv7GetPlatform();
    if (!platform) return false;
    m_presenceConnection = platform->CreateTransport();
    bool present = false;
    // On success the connection stays open, because OnPresenceTimer reads through it every 2000
    // ms.
    if (m_presenceConnection->Open(kReceiverVendor, kReceiverProduct, 0, 0) &&
        ReadPresence(m_presenceConnection.get(), &present) && present)
        return true;
    // The close steps release the connection only with the presence flag set: a failed check
    // must not keep the receiver open until the next open.
    m_presenceConnection->Close();
    m_presenceConnection.reset();
    return false;
}

int CKv70Handle::Open(ITPDPNotify* sink, uint16_t vid, uint16_t pid, uint16_t mi, uint16_t index) {
    // A second Open reports success but changes nothing: the first connection and its sink stay.
    if (m_engine) {
        Trace(L"Kv70Handle::Already opened\r\n");
        return 1;
    }
    m_presence = false;
    if (!CreateMsgWnd()) {
        Close();
        return 0;
    }
    // Set before the callbacks are registered, so that the first one already has a window to post
    // to.
    m_target.store(m_window.get());
    m_engine = Kv7Open(vid, pid, mi, static_cast<int16_t>(index));
    if (!m_engine) {
        Trace(L"OpenDevice Fail\r\n");
        // Saved because the clean-up makes further calls that may change the error; the caller is
        // to see why the open failed.
        const int error = Kv7GetLastError();
        Close();
        Kv7SetLastErrorCode(error);
        return 0;
    }
    if (vid == kReceiverVendor && pid == kReceiverProduct) {
        // The receiver itself can be opened with no device behind it. That counts as a failed
        // open, so the engine connection is closed again.
        if (!ReceiverPresent()) {
            Close();
            return 0;
        }
        m_presence = true;
        SetTimer(m_window.get(), KV7_PRESENCE_TIMER, kPresencePeriod, nullptr);
    }
    const Kv7HandleNotifyCallbacks callbacks{this,
                                             &CKv70Handle::OnLibWait,
                                             &CKv70Handle::OnLibDeviceLost,
                                             nullptr,
                                             &CKv70Handle::OnLibFirmwareDownload,
                                             &CKv70Handle::OnLibReport};
    // Only this connection's reports are wanted from here on; a closed one's reader may still
    // hold one.
    m_liveEngine.store(m_engine);
    Kv7SetNotifyCallbacks(m_engine, &callbacks);
    m_sink = sink;
    Trace(L"OpenDevice OK\r\n");
    // Runs before Open returns, with the connection usable and its path available. Nothing of the
    // handle is touched after it.
    if (m_sink) m_sink->OnOpen(GetOpenDevicePath());
    return 1;
}

// Also runs from the destructor and on each failed path of Open, so every step copes with a part
// that was not set up.
void CKv70Handle::Close() {
    Trace(L"Final - CloseDevice\r\n");
    // Engine threads stop waiting for the window from here on (the engine's close below waits
    // for them), and whatever this connection still reports is dropped, even after a reopen.
    m_liveEngine.store(nullptr);
    if (m_presence) {
        if (m_window) KillTimer(m_window.get(), KV7_PRESENCE_TIMER);
        if (m_presenceConnection) m_presenceConnection->Close();
        m_presenceConnection.reset();
        m_presence = false;
    }
    if (m_engine) {
        Kv7Close(m_engine);
        m_engine = nullptr;
    }
    // Target and window go only after Kv7Close has returned, since engine threads may use them
    // until then. The queue is emptied last, when those threads can add no more copies.
    m_target.store(nullptr);
    DestroyMsgWnd();
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.clear();
}

const char* CKv70Handle::GetOpenDevicePath() const {
    return m_engine ? Kv7GetHandleDevPath(m_engine) : nullptr;
}

void CKv70Handle::UseTopMostApplication(bool use) {
    if (m_engine) Kv7UseTopMostApplication(m_engine, use ? 1 : 0);
}

int CKv70Handle::QueryFirmwareVersion(uint16_t partBits, int* answer) {
    if (!m_engine) {
        Kv7SetLastErrorCode(Kv70ErrNoDevice);
        return 0;
    }
    return Kv7QueryFirmwareVersion(m_engine, partBits, answer, 0, 300) == 1 ? 1 : 0;
}

int CKv70Handle::EnumDevice(uint16_t vid, uint16_t pid, uint16_t mi) {
    g_enumVendor = vid;
    g_enumProduct = pid;
    g_enumInterface = mi;
    const int count = Kv7EnumDevice(vid, pid, mi);
    // For other devices the engine's result is passed on as it is. For the receiver it becomes the
    // number of reads that found a device present: a count of 1 with a zero presence byte gives 0.
    if (vid != kReceiverVendor || pid != kReceiverProduct || count <= 0) return count;
    IKv7Platform* platform = Kv7GetPlatform();
    if (!platform) return 0;
    auto connection = platform->CreateTransport();
    int present = 0;
    if (connection->Open(kReceiverVendor, kReceiverProduct, 0, 0)) {
        for (int i = 0; i < count; ++i) {
            bool on = false;
            if (ReadPresence(connection.get(), &on) && on) ++present;
        }
        connection->Close();
    }
    return present;
}

const char* CKv70Handle::GetDevPath(int index) {
    return GetDevPath(g_enumVendor, g_enumProduct, g_enumInterface, index);
}

const char* CKv70Handle::GetDevPath(uint16_t vid, uint16_t pid, uint16_t mi, int index) {
    const char* path = Kv7GetDevPath(vid, pid, mi, index);
    // An empty path counts as not found. The error code is set on success too, so an older error
    // does not linger.
    if (path && path[0]) {
        Kv7SetLastErrorCode(Kv70ErrNone);
        return path;
    }
    Kv7SetLastErrorCode(Kv70ErrInvalidParameter);
    return nullptr;
}

// ---- commands -------------------------------------------------------------------------------------

int CKv70Handle::SendCommand(const char* text, bool async, uint16_t timeoutMs) {
    // Failure is -1 for an asynchronous send and 0 for a synchronous one, which is why callers
    // here test for a result above 0.
    if (!text) return async ? -1 : 0;
    if (!m_engine) {
        Kv7SetLastErrorCode(Kv70ErrNoDevice);
        return async ? -1 : 0;
    }
    Kv7InstantModeRequest request;
    if (Kv70ParseModeText(text, &request) == Kv70ModeText::Mode) {
        // A mode text takes this way so that the stored masks and expiration follow it;
        // EnableMouse builds on them later. If the call fails, the text is still sent as an
        // ordinary command.
        const int result = SetInstantMode(request.mask, request.expiration, request.gestureMask);
        if (result > 0) return result;
    }
    return Kv7SendCommand(m_engine, text, async ? 1 : 0, timeoutMs);
}

int CKv70Handle::SetInstantMode(int mask, int expirationMs, int gestureMask) {
    if (!m_engine) return 0;
    m_reportMask = mask;
    m_expiration = static_cast<int16_t>(expirationMs);  // kept as a 16-bit value: 40000 reads -25536
    m_gestureMask = gestureMask;
    // The cast undoes the 16-bit storage: 40000 is kept as -25536, and when EnableMouse passes
    // -25536 back, the engine gets 40000 again. The fields keep the new values even if this call
    // fails.
    return Kv7SetInstantMode(m_engine, mask, static_cast<uint16_t>(expirationMs), gestureMask);
}

int CKv70Handle::EnableTouch(bool enable, bool async, uint16_t timeoutMs) {
    char text[32];
    std::snprintf(text, sizeof(text), "%s=%d", "touch_enable", enable ? 1 : 0);
    return SendCommand(text, async, timeoutMs) > 0 ? 1 : 0;
}

int CKv70Handle::EnableMouse(bool enable) {
    // The bit works in reverse: enabling clears it, disabling sets it. The other mask bits, the
    // expiration and the gesture mask are sent again as last stored.
    const int mask = enable ? (m_reportMask & ~INSTANT_MODE_X) : (m_reportMask | INSTANT_MODE_X);
    return SetInstantMode(mask, m_expiration, m_gestureMask) > 0 ? 1 : 0;
}

int CKv70Handle::SetSideViewCamera(int camera, bool async, uint16_t timeoutMs) {
    auto text = [](int c, const char* mode) {
        char t[48];
        if (c < 2)
            std::snprintf(t, sizeof(t), "cam%d/mode=%s", c + 1, mode);
        else
            std::snprintf(t, sizeof(t), "cam%d/sub/mode=%s", c + 1, mode);
        return std::string(t);
    };
    // The other cameras are silenced first and the chosen one is switched last. For camera 2 the
    // texts are cam1/mode=silence, cam2/mode=silence, cam4/sub/mode=silence and then
    // cam3/sub/mode=sideview. The first failure ends the sequence, and commands already sent are
    // not undone.
    for (int c = 0; c < 4; ++c) {
        if (c == camera) continue;
        if (SendCommand(text(c, "silence").c_str(), async, timeoutMs) <= 0) return 0;
    }
    return SendCommand(text(camera, "sideview").c_str(), async, timeoutMs) > 0 ? 1 : 0;
}

int CKv70Handle::SetDetectionMode(bool async, uint16_t timeoutMs) {
    // Stops at the first failure, leaving the earlier cameras in detection mode.
    for (const char* t : {"cam1/mode=detection", "cam2/mode=detection", "cam3/sub/mode=detection",
                          "cam4/sub/mode=detection"}) {
        if (SendCommand(t, async, timeoutMs) <= 0) return 0;
    }
    return 1;
}

}  // namespace kv70flat
