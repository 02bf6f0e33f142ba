#include "LxBoard/RealTimeStylus.h"

#include "LxBoard/LxOverlay.h"
#include "overlay_logic.h"

using namespace RealTimeStylusCom;

namespace {
// Stylus calls of the current thread that are inside a listener: a Detach from inside a listener
// call must not wait for itself.
thread_local int t_insideListener = 0;
}  // namespace

// ---- CSyncEventHandlerRTS ----

CSyncEventHandlerRTS::CSyncEventHandlerRTS() : m_left(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CSyncEventHandlerRTS::~CSyncEventHandlerRTS() {
    if (m_marshaler) m_marshaler->Release();
    if (m_left) ::CloseHandle(m_left);
}

CSyncEventHandlerRTS* CSyncEventHandlerRTS::CreateInstance() {
    auto* plugin = new CSyncEventHandlerRTS();
    if (!plugin->m_left || FAILED(::CoCreateFreeThreadedMarshaler(static_cast<IStylusSyncPlugin*>(plugin),
                                                                  &plugin->m_marshaler))) {
        plugin->Release();
        return nullptr;
    }
    return plugin;
}

void CSyncEventHandlerRTS::Bind(HWND window, INotify* listener) {
    // Only the resolution of the window's device context is needed: read it once here rather than
    // keep a window DC that the stylus thread would have to give back.
    int dpiX = 96, dpiY = 96;
    if (HDC dc = ::GetDC(window)) {
        dpiX = ::GetDeviceCaps(dc, LOGPIXELSX);
        dpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
        ::ReleaseDC(window, dc);
    }
    ::AcquireSRWLockExclusive(&m_lock);
    m_hwnd = window;
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    m_listener = listener;
    ::ReleaseSRWLockExclusive(&m_lock);
}

void CSyncEventHandlerRTS::Detach() {
    ::AcquireSRWLockExclusive(&m_lock);
    m_listener = nullptr;
    ::ReleaseSRWLockExclusive(&m_lock);
    for (;;) {
        ::AcquireSRWLockExclusive(&m_lock);
        const bool done = m_inside <= t_insideListener;
        ::ReleaseSRWLockExclusive(&m_lock);
        if (done) return;
        // A listener call may be waiting in SendMessage for this very thread: keep handling sent
        // messages while waiting for it to leave.
        DWORD r = ::MsgWaitForMultipleObjectsEx(1, &m_left, 100, QS_SENDMESSAGE, 0);
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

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
    --m_inside;
    ::ReleaseSRWLockExclusive(&m_lock);
    ::SetEvent(m_left);
}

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
    if (IsEqualIID(iid, IID_IMarshal) && m_marshaler) return m_marshaler->QueryInterface(iid, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CSyncEventHandlerRTS::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }

ULONG CSyncEventHandlerRTS::Release() {
    LONG refs = ::InterlockedDecrement(&m_refs);
    if (refs == 0) delete this;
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
    const ULONG stride = bufferLength / packetCount;
    // A packet without both coordinates carries no point.
    if (stride < 2) return S_OK;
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

BOOL CRTStylus::Create(HWND window, IRTSNotify* listener) {
    if (!window) return FALSE;
    Destroy();
    SetTabletPenServiceProperty(window, TRUE);
    m_listener = listener;
    m_hwnd = window;

    IRealTimeStylus* stylus = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_RealTimeStylus, nullptr, CLSCTX_ALL, IID_IRealTimeStylus,
                                  reinterpret_cast<void**>(&stylus))) ||
        !stylus) {
        return FALSE;
    }
    if (FAILED(stylus->put_HWND(reinterpret_cast<HANDLE_PTR>(window)))) {
        stylus->Release();
        return FALSE;
    }
    IRealTimeStylus3* stylus3 = nullptr;
    if (FAILED(stylus->QueryInterface(IID_IRealTimeStylus3, reinterpret_cast<void**>(&stylus3))))
        stylus3 = nullptr;
    IRealTimeStylus2* stylus2 = nullptr;
    if (FAILED(stylus->QueryInterface(IID_IRealTimeStylus2, reinterpret_cast<void**>(&stylus2))) ||
        !stylus2) {
        if (stylus3) stylus3->Release();
        stylus->Release();
        return FALSE;
    }
    if (stylus3) {
        stylus3->put_MultiTouchEnabled(TRUE);
        stylus3->Release();
    }
    stylus2->put_FlicksEnabled(FALSE);
    stylus2->Release();

    CSyncEventHandlerRTS* plugin = CSyncEventHandlerRTS::CreateInstance();
    if (plugin) {
        // Bound before the stylus can call it.
        plugin->Bind(window, this);
        if (FAILED(stylus->AddStylusSyncPlugin(0, plugin))) {
            plugin->Detach();
            plugin->Release();
            plugin = nullptr;
        }
    }
    if (!plugin) {
        stylus->Release();
        return FALSE;
    }
    m_stylus = stylus;
    m_plugin = plugin;
    if (FAILED(stylus->put_Enabled(TRUE))) {
        Destroy();
        return FALSE;
    }
    return TRUE;
}

void CRTStylus::Destroy() {
    // First make sure no stylus call reaches the listener any more; then let go of both.
    if (m_plugin) m_plugin->Detach();
    if (m_stylus) {
        m_stylus->Release();
        m_stylus = nullptr;
    }
    if (m_plugin) {
        m_plugin->Release();
        m_plugin = nullptr;
    }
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
