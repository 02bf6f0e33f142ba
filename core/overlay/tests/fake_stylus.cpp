/*
 * Serves a scripted stylus through COM so that the overlay can be tested without a digitizer.
 * Register publishes g_factory, whose CreateInstance makes a new FakeStylus for each request. The
 * fake notes in g_observed what it is told, and put_Enabled starts a worker thread that calls the
 * plug-in as g_traffic says. The plug-in therefore has to be added before enabling, and g_traffic
 * set before that. The last Release stops and joins the worker.
 */
#include "fake_stylus.h"

#include <lxcom/ptr.h>

#include <thread>

using namespace RealTimeStylusCom;

namespace fake {

// Shared by all fakes: with several alive, the settings show the latest writer, while calls, live
// and threadsRunning add up. Workers and the test thread use it at the same time, hence the
// atomics.
Observed g_observed;
// Each worker reads this once as it starts; a later change does not affect a running one.
Traffic g_traffic = Traffic::Stroke;

namespace {

// One object with one reference count behind three interfaces, whose QueryInterface, AddRef and
// Release are shared.
class FakeStylus final : public IRealTimeStylus, public IRealTimeStylus2, public IRealTimeStylus3 {
public:
    FakeStylus() { ++g_observed.live; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // IUnknown goes out through the IRealTimeStylus base each time, which keeps the identity
        // pointer the same whichever interface was asked.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IRealTimeStylus)) {
            *out = static_cast<IRealTimeStylus*>(this);
        } else if (IsEqualIID(iid, IID_IRealTimeStylus2)) {
            *out = static_cast<IRealTimeStylus2*>(this);
        } else if (IsEqualIID(iid, IID_IRealTimeStylus3)) {
            *out = static_cast<IRealTimeStylus3*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    // The last reference ends the worker on the releasing thread. It must not be dropped from the
    // worker itself, which cannot join itself.
    ULONG STDMETHODCALLTYPE Release() override {
        LONG refs = ::InterlockedDecrement(&m_refs);
        if (refs == 0) {
            m_stop = true;
            // The worker uses m_plugin, so it has to end before that reference goes. A thread
            // still joinable at destruction would end the process. The join also waits for a
            // plug-in call in progress.
            if (m_worker.joinable()) m_worker.join();
            m_plugin.Reset();
            --g_observed.live;
            delete this;
        }
        return static_cast<ULONG>(refs);
    }

    // Members that CRTStylus does not call answer E_NOTIMPL, so a new use of the interface fails
    // visibly in the tests.
    HRESULT STDMETHODCALLTYPE get_Enabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Enabled(BOOL enable) override {
        g_observed.enabled = enable;
        // Starts at most one worker, and none without a plug-in. Disabling is just recorded; the
        // worker goes on until the last Release.
        if (enable && m_plugin && !m_worker.joinable()) m_worker = std::thread([this] { Run(); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HWND(HANDLE_PTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_HWND(HANDLE_PTR hwnd) override {
        g_observed.hwnd = reinterpret_cast<HWND>(hwnd);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WindowInputRectangle(RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_WindowInputRectangle(const RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddStylusSyncPlugin(ULONG index, IStylusSyncPlugin* plugin) override {
        // Room for one plug-in: null or a second one is refused. The index is recorded but not
        // checked.
        if (!plugin || m_plugin) return E_INVALIDARG;
        g_observed.pluginIndex = static_cast<int>(index);
        m_plugin = lxcom::ComPtr<IStylusSyncPlugin>(plugin);
        // Starting from none makes an interest the plug-in did not fill in show up as 0.
        RealTimeStylusDataInterest interest = RTSDI_None;
        plugin->DataInterest(&interest);
        g_observed.dataInterest = interest;
        lxcom::ComPtr<IUnknown> marshal;
        // Asks for IMarshal as COM would before handing the plug-in to another thread, and notes
        // whether it was answered.
        if (SUCCEEDED(plugin->QueryInterface(IID_IMarshal, marshal.put_void())) && marshal) {
            g_observed.marshalerAnswered = true;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveStylusSyncPlugin(ULONG, IStylusSyncPlugin**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveAllStylusSyncPlugins() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStylusSyncPlugin(ULONG, IStylusSyncPlugin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStylusSyncPluginCount(ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddStylusAsyncPlugin(ULONG, IStylusAsyncPlugin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveStylusAsyncPlugin(ULONG, IStylusAsyncPlugin**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveAllStylusAsyncPlugins() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStylusAsyncPlugin(ULONG, IStylusAsyncPlugin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStylusAsyncPluginCount(ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ChildRealTimeStylusPlugin(IRealTimeStylus**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE putref_ChildRealTimeStylusPlugin(IRealTimeStylus*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddCustomStylusDataToQueue(StylusQueue, const GUID*, ULONG,
                                                         const BYTE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearStylusQueues() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAllTabletsMode(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSingleTabletMode(IInkTablet*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTablet(IInkTablet**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTabletContextIdFromTablet(IInkTablet*, TABLET_CONTEXT_ID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTabletFromTabletContextId(TABLET_CONTEXT_ID, IInkTablet**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetAllTabletContextIds(ULONG*, TABLET_CONTEXT_ID**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetStyluses(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStylusForId(STYLUS_ID, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDesiredPacketDescription(ULONG, const GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDesiredPacketDescription(ULONG*, GUID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPacketDescriptionData(TABLET_CONTEXT_ID, FLOAT*, FLOAT*, ULONG*,
                                                       void**) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_FlicksEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_FlicksEnabled(BOOL enable) override {
        g_observed.flicks = enable;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_MultiTouchEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_MultiTouchEnabled(BOOL enable) override {
        g_observed.multiTouch = enable;
        return S_OK;
    }

private:
    ~FakeStylus() = default;

    // The worker's body. It calls the plug-in directly from this thread, with no COM call in
    // between.
    void Run() {
        ++g_observed.threadsRunning;
        const StylusInfo info{1, kCursorId, FALSE};
        IRealTimeStylus* self = this;
        if (g_traffic == Traffic::Stroke) {
            // The down has three values, of which the handler uses the first two: 2540 and 1000
            // are 96 and 38 pixels at 96 dpi.
            LONG down[3] = {2540, 1000, 55};
            m_plugin->StylusDown(self, &info, 3, down, nullptr);
            // Three packets of three values: the points (0, 0), (2540, 2540) and (-1000, 1000).
            // The last lies left of the window and tests a negative coordinate.
            LONG packets[9] = {0, 0, 1, 2540, 2540, 1, -1000, 1000, 1};
            ULONG count = 3;
            m_plugin->Packets(self, &info, 3, 9, packets, &count, nullptr);
            // Two values are the fewest the handler accepts.
            LONG up[2] = {1000, 2540};
            m_plugin->StylusUp(self, &info, 2, up, nullptr);
            // Counts plug-in calls, not contacts: the stroke makes 3 calls but 5 contacts.
            g_observed.calls += 3;
        } else {
            LONG packet[3] = {100, 100, 1};
            // The flag is tested between calls, so a call under way finishes first. Once the
            // plug-in is detached its calls return at once and the loop spins on until Release.
            while (!m_stop) {
                ULONG count = 1;
                m_plugin->Packets(self, &info, 1, 3, packet, &count, nullptr);
                ++g_observed.calls;
                // x runs from 100 in steps of 10 and goes from 4990 back to 0, while y stays 100.
                packet[0] = (packet[0] + 10) % 5000;
            }
        }
        --g_observed.threadsRunning;
    }

    // The creator's reference, taken over by Attach in the factory.
    LONG m_refs = 1;
    lxcom::ComPtr<IStylusSyncPlugin> m_plugin;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
};

// A static object that is not counted: the fixed answers of AddRef and Release mean it is not
// deleted through COM.
class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        lxcom::ComPtr<IRealTimeStylus> stylus;
        stylus.Attach(new FakeStylus());  // its first reference
        // The caller's reference comes from QueryInterface and the local one is dropped on return,
        // so an unknown interface id destroys the new fake.
        return stylus->QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

DWORD Register() {
    DWORD cookie = 0;
    // One registration serves many creations, as a stylus per tile needs. COM must be initialized
    // on the calling thread.
    if (FAILED(::CoRegisterClassObject(CLSID_RealTimeStylus, &g_factory, CLSCTX_INPROC_SERVER,
                                       REGCLS_MULTIPLEUSE, &cookie))) {
        return 0;
    }
    return cookie;
}

void Unregister(DWORD cookie) {
    // Zero means nothing was registered, so a test that did not call Register may pass its cookie
    // on.
    if (cookie) ::CoRevokeClassObject(cookie);
}

}  // namespace fake
