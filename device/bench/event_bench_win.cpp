// Under Wine, relative figures only: a touch report from the simulated device's read thread to its
// handler on the window thread, as the flat interface's callback (one contact, and ten) and as the
// device control's Kv70OnTPT event to one IDispatch sink (ten contacts), beside a bare PostMessage
// round trip between the same two kinds of thread, in one run. Prints each round trip and the window thread's
// own share of it (the time inside DispatchMessageW), with their ratios.
#include <windows.h>

#include <ocidl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "VtrnKv702.h"
#include "kv70_device_p.h"
#include "kv7_api.h"
#include "lxcom/com.h"
#include "lxw/handles.h"
#include "sim/sim_platform.h"

using namespace kv70flat;
using namespace kv7sim;

namespace {

constexpr int kRounds = 2000;
constexpr DISPID kOnTPT = 8;
const char kPath[] = "\\\\?\\hid#vid_2200&pid_3100&mi_01#bench#{4d1e55b2-f16f-11cf-88cb-001111000030}";

lxw::unique_handle g_done;
int g_contacts = 10;  // the flat callback signals a report of this many entries

LRESULT CALLBACK EchoProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_APP) {
        SetEvent(g_done.get());
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// An event sink as a script host has one: IDispatch only.
class TouchSink final : public IDispatch {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, DIID__IKv70DeviceEvents)) {
            *out = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // lives on the stack
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        if (id == kOnTPT && params->cArgs == 4) SetEvent(g_done.get());
        return S_OK;
    }
};

struct Figures {
    double roundTrip = 0;  // microseconds per round, from the send to the handler's signal
    double handling = 0;   // microseconds per round the window thread spent dispatching messages
};

// Runs the main thread's message loop until `stop` while `work` runs on a thread of its own; the
// time inside DispatchMessageW is the window thread's own share of each round.
template <class Work>
Figures Measure(Work&& work) {
    std::atomic<bool> stop{false};
    double seconds = 0;
    std::thread worker([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            work(i);
            WaitForSingleObject(g_done.get(), INFINITE);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stop = true;
    });
    std::chrono::steady_clock::duration dispatching{};
    MSG msg;
    while (!stop) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            const auto before = std::chrono::steady_clock::now();
            DispatchMessageW(&msg);
            dispatching += std::chrono::steady_clock::now() - before;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    worker.join();
    return {seconds * 1e6 / kRounds, std::chrono::duration<double>(dispatching).count() * 1e6 / kRounds};
}

// Ten contacts down and moving by one unit each report: every record changes every time.
void SendTenContacts(SimDevice& device, int i) {
    std::vector<std::array<uint16_t, 5>> points;
    for (uint16_t k = 0; k < 10; ++k) {
        points.push_back({static_cast<uint16_t>(1000 * k + (i & 1)), 2000, 0x100, 0x100, 2});
    }
    device.SendTouch(0x1000, static_cast<uint16_t>(i), points);
}

}  // namespace

int wmain() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    g_done.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    WNDCLASSW wc{};
    wc.lpfnWndProc = EchoProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Kv70EventBenchEcho";
    RegisterClassW(&wc);
    lxw::unique_hwnd echo(CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                          wc.hInstance, nullptr));
    HWND target = echo.get();
    const Figures post = Measure([target](int) { PostMessageW(target, WM_APP, 0, 0); });

    SimWorld world;
    SimDevice device;
    SimPlatform platform(world, 100, /*manualTimer=*/true);
    world.Plug(&device, kPath, 0x2200, 0x3100, 1);
    kv7_hid_library::Kv7SetPlatform(&platform);

    // The flat interface's callback.
    Kv70DeviceCallbacks table{};
    table.OnTPT = [](const char*, uint16_t, int32_t, const Kv70TouchPoints* points, void*) {
        if (points->count == g_contacts) SetEvent(g_done.get());
    };
    HKV70DEVICE flat = CreateKv70Device(&table);
    if (!Kv70Open(flat, 0x2200, 0x3100)) return 2;
    Kv70SetReportTouchPoint(flat, true);
    // One contact (entry 0 and one moving point), then ten.
    g_contacts = 2;
    const Figures single = Measure([&device](int i) {
        device.SendTouch(0x2000, static_cast<uint16_t>(i),
                         {{{0, 0, 0, 0, 0}, {static_cast<uint16_t>(100 + (i & 1)), 200, 10, 10, 2}}});
    });
    g_contacts = 10;
    const Figures callback = Measure([&device](int i) { SendTenContacts(device, i); });
    Kv70Close(flat, false);
    DestroyKv70Device(flat);

    // The control's event to one sink of its default source.
    Figures event;
    {
        lxcom::ComPtr<IClassFactory> factory;
        lxcom::ComPtr<IKv70Device> control;
        if (FAILED(DllGetClassObject(CLSID_Kv70Device, IID_IClassFactory, factory.put_void())) ||
            FAILED(factory->CreateInstance(nullptr, IID_IKv70Device, control.put_void())))
            return 3;
        lxcom::ComPtr<IConnectionPointContainer> container;
        lxcom::ComPtr<IConnectionPoint> point;
        TouchSink sink;
        DWORD cookie = 0;
        if (FAILED(control->QueryInterface(IID_IConnectionPointContainer, container.put_void())) ||
            FAILED(container->FindConnectionPoint(DIID__IKv70DeviceEvents, point.put())) ||
            FAILED(point->Advise(&sink, &cookie)))
            return 4;
        VARIANT_BOOL opened = VARIANT_FALSE;
        control->Open(&opened);
        if (opened != VARIANT_TRUE) return 5;
        control->put_ReportTouchPoint(VARIANT_TRUE);
        event = Measure([&device](int i) { SendTenContacts(device, i); });
        control->Close(VARIANT_FALSE);
        point->Unadvise(cookie);
    }
    kv7_hid_library::Kv7SetPlatform(nullptr);

    // The control re-reads the monitor list for every touch report (the flat interface does not):
    // that part of its handling alone.
    CMultimonSupport monitors(Kv70SystemMonitors(), CMultimonSupport::Variant::DeviceLibrary);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) monitors.Refresh();
    const double refresh =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e6 / kRounds;
    std::printf(
        "round trip per report (send to handler):\n"
        "  PostMessage %.1f us, flat callback of one contact %.1f us (%.2f x PostMessage)\n"
        "  ten contacts: flat callback %.1f us, event %.1f us; event / flat callback %.2f\n"
        "window thread's dispatching per report:\n"
        "  PostMessage %.2f us, flat callback %.2f us (%.1f x PostMessage), event %.2f us (%.1f x "
        "PostMessage);"
        " event / flat callback %.2f\n"
        "monitor list refresh (in the event's handling): %.2f us\n",
        post.roundTrip, single.roundTrip, single.roundTrip / post.roundTrip, callback.roundTrip,
        event.roundTrip, event.roundTrip / callback.roundTrip, post.handling, callback.handling,
        callback.handling / post.handling, event.handling, event.handling / post.handling,
        event.handling / callback.handling, refresh);
    CoUninitialize();
    return 0;
}
