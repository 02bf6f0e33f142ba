// VtrnKv702.dll: the device library. Its handles run on the Windows system; the HID library is
// bound when the first enumeration needs it.
#include <windows.h>

#include "kv7_api.h"
#include "kv7_win.h"

namespace {
kv7_hid_library::CKv7WinPlatform g_system;
}

// The COM server's merged proxy/stub part, whose entry runs first.
extern "C" BOOL WINAPI PrxDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (!PrxDllMain(instance, reason, reserved)) return FALSE;
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        kv7_hid_library::Kv7SetPlatform(&g_system);
    }
    return TRUE;
}
