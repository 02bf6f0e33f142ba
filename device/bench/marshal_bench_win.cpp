// Under Wine, relative figures only: a touch report from the simulated device's read thread to
// the program's callback on its window thread, beside a bare PostMessage round trip between the
// same two kinds of thread, in one run. Prints both and their ratio.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "kv70_device_p.h"
#include "kv7_api.h"
#include "lxw/handles.h"
#include "sim/sim_platform.h"

using namespace kv70flat;
using namespace kv7sim;

namespace {

constexpr int kRounds = 2000;
const char kPath[] = "\\\\?\\hid#vid_2200&pid_3100&mi_01#bench#{4d1e55b2-f16f-11cf-88cb-001111000030}";

lxw::unique_handle g_done;

LRESULT CALLBACK EchoProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_APP) {
        SetEvent(g_done.get());
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// Runs the main thread's message loop until `stop` while `work` runs on a thread of its own.
template <class Work>
double Measure(Work&& work) {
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
    MSG msg;
    while (!stop) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    worker.join();
    return seconds * 1e6 / kRounds;
}

}  // namespace

int wmain() {
    g_done.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    WNDCLASSW wc{};
    wc.lpfnWndProc = EchoProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Kv70BenchEcho";
    RegisterClassW(&wc);
    lxw::unique_hwnd echo(CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                          wc.hInstance, nullptr));
    HWND target = echo.get();
    const double post = Measure([target](int) { PostMessageW(target, WM_APP, 0, 0); });

    SimWorld world;
    SimDevice device;
    SimPlatform platform(world, 100, /*manualTimer=*/true);
    world.Plug(&device, kPath, 0x2200, 0x3100, 1);
    kv7_hid_library::Kv7SetPlatform(&platform);
    Kv70DeviceCallbacks table{};
    table.OnTPT = [](const char*, uint16_t, int32_t, const Kv70TouchPoints*, void*) {
        SetEvent(g_done.get());
    };
    HKV70DEVICE d = CreateKv70Device(&table);
    Kv70Open(d, 0x2200, 0x3100);
    Kv70SetReportTouchPoint(d, true);
    const double report = Measure([&device](int i) {
        device.SendTouch(0x2000, static_cast<uint16_t>(i),
                         {{{0, 0, 0, 0, 0}, {static_cast<uint16_t>(100 + (i & 1)), 200, 10, 10, 2}}});
    });
    Kv70Close(d, false);
    DestroyKv70Device(d);
    kv7_hid_library::Kv7SetPlatform(nullptr);
    std::printf("PostMessage round trip: %.1f us\nreport, read thread to callback: %.1f us\nratio: %.2f\n",
                post, report, report / post);
    return 0;
}
