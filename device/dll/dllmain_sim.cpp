// Test equipment, never shipped: the library module built from the same sources with the
// simulated device's pipe in place of HID. It serves the simulated device whose broker is named
// by KV7_SIM_TAG in the environment, and runs its instant-mode timer as the real library does.
#include <windows.h>

#include <memory>

#include "kv7_api.h"
#include "win_pipe_transport.h"

namespace {
std::unique_ptr<kv7sim::PipePlatform> g_system;
}

// The COM server's merged proxy/stub part, whose entry runs first.
extern "C" BOOL WINAPI PrxDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (!PrxDllMain(instance, reason, reserved)) return FALSE;
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        wchar_t tag[64] = {};
        if (!GetEnvironmentVariableW(L"KV7_SIM_TAG", tag, 64)) return FALSE;
        g_system = std::make_unique<kv7sim::PipePlatform>(tag, /*runTimer=*/true);
        kv7_hid_library::Kv7SetPlatform(g_system.get());
    }
    return TRUE;
}
