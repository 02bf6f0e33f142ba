/*
 * Feeds the pen and touch contacts of one window to a listener, in screen pixels. CRTStylus
 * creates the system's stylus object, adds a CSyncEventHandlerRTS plug-in to it and makes itself
 * the plug-in's listener. The stylus calls StylusDown, Packets or StylusUp; Report converts the
 * point and passes it through CRTStylus to the owner's IRTSNotify. Enter and Leave bracket each of
 * those calls and count it under m_lock, which lets Detach cut the listener off and wait until the
 * calls under way have left. The plug-in has to be bound before the stylus is enabled and detached
 * before the stylus is released.
 */
#include "LxBoard/RealTimeStylus.h"

#include "LxBoard/LxOverlay.h"
#include "overlay_logic_p.h"

using namespace RealTimeStylusCom;

namespace {
// Stylus calls of the current thread that are inside a listener: a Detach from inside a listener
// call must not wait for itself.
thread_local int t_insideListener = 0;
}  // namespace

// ---- CSyncEventHandlerRTS ----

CSyncEventHandlerRTS::CSyncEventHandlerRTS() : m_left(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CSyncEventHandlerRTS::~CSyncEventHandlerRTS() = default;

// Returns the plug-in with one reference that the caller must take over, or null when the event or
// the marshaler could not be made. On that failure the smart pointer releases the half-built
// object.
CSyncEventHandlerRTS* CSyncEventHandlerRTS::CreateInstance() {
    lxcom::ComPtr<CSyncEventHandlerRTS> plugin;
    plugin.Attach(new CSyncEventHandlerRTS());  // its first reference
    // The free-threaded marshaler is aggregated into the plug-in, so COM can hand out direct
    // pointers within the process and the stylus thread calls without a proxy.
    if (!plugin->m_left || FAILED(::CoCreateFreeThreadedMarshaler(
                               static_cast<IStylusSyncPlugin*>(plugin.get()), plugin->m_marshaler.put()))) {
        return nullptr;
    }
    return plugin.Detach();
}

void CSyncEventHandlerRTS::Bind(HWND window, INotify* listener) {
    // Only the resolution of the window's device context is needed: read it once here rather than
    // keep a window DC that the stylus thread would have to give back.
    int dpiX = 96, dpiY = 96;
    // When the window gives no device context, both resolutions stay at 96.
    if (const lxw::WindowDC dc(window); dc) {
        dpiX = ::GetDeviceCaps(dc.get(), LOGPIXELSX);
        dpiY = ::GetDeviceCaps(dc.get(), LOGPIXELSY);
    }
    ::AcquireSRWLockExclusive(&m_lock);
    // Report reads the window and the resolutions without the lock, so they have to be in place
    // before the plug-in is added to a stylus.
    m_hwnd = window;
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    m_listener = listener;
    ::ReleaseSRWLockExclusive(&m_lock);
}

// Clears the listener first, so that new calls find none, then waits for those already counted.
// When it returns, no other thread is inside a listener call of this plug-in.
void CSyncEventHandlerRTS::Detach() {
    ::AcquireSRWLockExclusive(&m_lock);
    m_listener = nullptr;
    ::ReleaseSRWLockExclusive(&m_lock);
    for (;;) {
        ::AcquireSRWLockExclusive(&m_lock);
        // Calls this thread is itself inside are not waited for. One call under way on another
        // thread gives 1 <= 0 and waits; one that led to this Detach gives 1 <= 1 and ends at
        // once.
        const bool done = m_inside <= t_insideListener;
        ::ReleaseSRWLockExclusive(&m_lock);
        if (done) return;
        // A listener call may be waiting in SendMessage for this very thread: keep handling sent
        // messages while waiting for it to leave.
        const HANDLE left = m_left.get();
        // The 100 ms limit makes the loop look at the count again even if the auto-reset event
        // woke a different waiter.
        DWORD r = ::MsgWaitForMultipleObjectsEx(1, &left, 100, QS_SENDMESSAGE, 0);
        // The peek delivers the waiting sent messages; posted ones stay in the queue for the
        // normal message loop.
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

// Reads the listener and raises the count under one lock, so Detach either sees this call or this
// call sees null. Each non-null result needs one Leave on the same thread; null was not counted
// and must not be followed by Leave.
CSyncEventHandlerRTS::INotify* CSyncEventHandlerRTS::Enter() {
    ::AcquireSRWLockExclusive(&m_lock);
    INotify* listener = m_listener;
    if (listener) ++m_inside;
    ::ReleaseSRWLockExclusive(&m_lock);
    if (listener) ++t_insideListener;
    return listener;
}

void CSyncEventHandlerRTS::Leave() {
    --t_insideListener;
    ::AcquireSRWLockExclusive(&m_lock);
    // The count drops before the event is set, so a woken Detach finds the new value.
    --m_inside;
    ::ReleaseSRWLockExclusive(&m_lock);
    ::SetEvent(m_left.get());
}

// Takes x from values[0] and y from values[1], in HIMETRIC relative to the window. At 96 dpi,
// (2540, 1000) becomes (96, 38); in a window whose client area starts at (612, 50) the listener
// gets (708, 88).
void CSyncEventHandlerRTS::Report(Event event, UINT cursorId, const LONG* values) {
    INotify* listener = Enter();
    if (!listener) return;
    POINT pt{lxboard::overlay::HimetricToPixels(values[0], m_dpiX),
             lxboard::overlay::HimetricToPixels(values[1], m_dpiY)};
    if (m_hwnd) ::ClientToScreen(m_hwnd, &pt);
    switch (event) {
        case Event::Down: listener->OnStylusDown(cursorId, pt.x, pt.y); break;
        case Event::Up: listener->OnStylusUp(cursorId, pt.x, pt.y); break;
        case Event::Move: listener->OnStylusMove(cursorId, pt.x, pt.y); break;
    }
    Leave();
}

HRESULT CSyncEventHandlerRTS::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IStylusSyncPlugin) || IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<IStylusSyncPlugin*>(this);
        AddRef();
        return S_OK;
    }
    // The marshaler answers for IMarshal; other unknown interfaces get null and E_NOINTERFACE.
    if (IsEqualIID(iid, IID_IMarshal) && m_marshaler) return m_marshaler->QueryInterface(iid, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CSyncEventHandlerRTS::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }

ULONG CSyncEventHandlerRTS::Release() {
    LONG refs = ::InterlockedDecrement(&m_refs);
    if (refs == 0) delete this;
    // The count comes from the local copy because the object may be gone by now.
    return static_cast<ULONG>(refs);
}

HRESULT CSyncEventHandlerRTS::RealTimeStylusEnabled(IRealTimeStylus*, ULONG, const TABLET_CONTEXT_ID*) {
    return S_OK;
}
HRESULT CSyncEventHandlerRTS::RealTimeStylusDisabled(IRealTimeStylus*, ULONG, const TABLET_CONTEXT_ID*) {
    return S_OK;
}
HRESULT CSyncEventHandlerRTS::StylusInRange(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID) { return S_OK; }
HRESULT CSyncEventHandlerRTS::StylusOutOfRange(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID) {
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::StylusDown(IRealTimeStylus*, const StylusInfo* info, ULONG propertyCount,
                                         LONG* packet, LONG**) {
    // Report reads two values, so a packet with fewer properties is dropped. The answer is still
    // S_OK.
    if (info && packet && propertyCount >= 2) Report(Event::Down, info->cid, packet);
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::StylusUp(IRealTimeStylus*, const StylusInfo* info, ULONG propertyCount,
                                       LONG* packet, LONG**) {
    if (info && packet && propertyCount >= 2) Report(Event::Up, info->cid, packet);
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::StylusButtonDown(IRealTimeStylus*, STYLUS_ID, const GUID*, POINT*) {
    return S_OK;
}
HRESULT CSyncEventHandlerRTS::StylusButtonUp(IRealTimeStylus*, STYLUS_ID, const GUID*, POINT*) {
    return S_OK;
}
HRESULT CSyncEventHandlerRTS::InAirPackets(IRealTimeStylus*, const StylusInfo*, ULONG, ULONG, LONG*, ULONG*,
                                           LONG**) {
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::Packets(IRealTimeStylus*, const StylusInfo* info, ULONG packetCount,
                                      ULONG bufferLength, LONG* packets, ULONG*, LONG**) {
    if (!info || !packets || packetCount == 0) return S_OK;
    // The buffer length counts the values of all packets together: 9 values in 3 packets give a
    // stride of 3, and the points start at 0, 3 and 6.
    const ULONG stride = bufferLength / packetCount;
    // A packet without both coordinates carries no point.
    if (stride < 2) return S_OK;
    // Each packet enters and leaves on its own, so a Detach between two packets drops the rest.
    for (ULONG i = 0; i < packetCount; ++i) Report(Event::Move, info->cid, packets + i * stride);
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::CustomStylusDataAdded(IRealTimeStylus*, const GUID*, ULONG, const BYTE*) {
    return S_OK;
}
HRESULT CSyncEventHandlerRTS::SystemEvent(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID, SYSTEM_EVENT,
                                          SYSTEM_EVENT_DATA) {
    return S_OK;
}
HRESULT CSyncEventHandlerRTS::TabletAdded(IRealTimeStylus*, IInkTablet*) { return S_OK; }
HRESULT CSyncEventHandlerRTS::TabletRemoved(IRealTimeStylus*, LONG) { return S_OK; }
HRESULT CSyncEventHandlerRTS::Error(IRealTimeStylus*, IStylusPlugin*, RealTimeStylusDataInterest, HRESULT,
                                    LONG_PTR*) {
    return S_OK;
}
HRESULT CSyncEventHandlerRTS::UpdateMapping(IRealTimeStylus*) { return S_OK; }

HRESULT CSyncEventHandlerRTS::DataInterest(RealTimeStylusDataInterest* interest) {
    if (!interest) return E_POINTER;
    *interest = static_cast<RealTimeStylusDataInterest>(RTSDI_StylusDown | RTSDI_Packets | RTSDI_StylusUp);
    return S_OK;
}

// ---- CRTStylus ----

CRTStylus::~CRTStylus() { Destroy(); }

// Builds everything in locals and stores it only once the plug-in is added, so an early return
// releases what was made. TRUE means the stylus is enabled; a null listener is accepted and its
// contacts are dropped.
BOOL CRTStylus::Create(HWND window, IRTSNotify* listener) {
    if (!window) return FALSE;
    // An earlier stylus is detached before m_listener changes, because its thread reads that
    // member without a lock.
    Destroy();
    // Set before the stylus is tried, so the window keeps the property even when Create fails
    // later.
    SetTabletPenServiceProperty(window, TRUE);
    m_listener = listener;
    m_hwnd = window;

    lxcom::ComPtr<IRealTimeStylus> stylus;
    if (FAILED(::CoCreateInstance(CLSID_RealTimeStylus, nullptr, CLSCTX_ALL, IID_IRealTimeStylus,
                                  stylus.put_void())) ||
        !stylus) {
        return FALSE;
    }
    if (FAILED(stylus->put_HWND(reinterpret_cast<HANDLE_PTR>(window)))) return FALSE;
    lxcom::ComPtr<IRealTimeStylus3> stylus3;
    // The third interface is optional and just adds multi-touch; without the second one, which
    // turns flicks off, Create fails.
    if (FAILED(stylus->QueryInterface(IID_IRealTimeStylus3, stylus3.put_void()))) stylus3.Reset();
    lxcom::ComPtr<IRealTimeStylus2> stylus2;
    if (FAILED(stylus->QueryInterface(IID_IRealTimeStylus2, stylus2.put_void())) || !stylus2) return FALSE;
    if (stylus3) stylus3->put_MultiTouchEnabled(TRUE);
    stylus2->put_FlicksEnabled(FALSE);

    lxcom::ComPtr<CSyncEventHandlerRTS> plugin;
    plugin.Attach(CSyncEventHandlerRTS::CreateInstance());
    if (!plugin) return FALSE;
    // Bound before the stylus can call it.
    plugin->Bind(window, this);
    if (FAILED(stylus->AddStylusSyncPlugin(0, plugin.get()))) {
        plugin->Detach();
        return FALSE;
    }
    m_stylus = std::move(stylus);
    m_plugin = std::move(plugin);
    // Calls may start during this one, on another thread. Both members are already set, so Destroy
    // can undo everything if enabling fails.
    if (FAILED(m_stylus->put_Enabled(TRUE))) {
        Destroy();
        return FALSE;
    }
    return TRUE;
}

// Does nothing when no stylus was created, and may be called repeatedly.
void CRTStylus::Destroy() {
    // First make sure no stylus call reaches the listener any more; then let go of both.
    if (m_plugin) m_plugin->Detach();
    // Releasing the stylus may wait for its thread, as the test's fake does. That thread must not
    // be stuck in a listener call by then, hence the Detach before it.
    m_stylus.Reset();
    m_plugin.Reset();
}

void CRTStylus::OnStylusDown(UINT cursorId, int x, int y) {
    if (m_listener) m_listener->OnStylusDown(cursorId, x, y);
}

void CRTStylus::OnStylusUp(UINT cursorId, int x, int y) {
    if (m_listener) m_listener->OnStylusUp(cursorId, x, y);
}

void CRTStylus::OnStylusMove(UINT cursorId, int x, int y) {
    if (m_listener) m_listener->OnStylusMove(cursorId, x, y);
}
