// Test equipment: a stand-in hid.dll placed where a planted copy would lie (a folder searched
// before the system folder). Loading it leaves a mark in the process's environment.
#include <windows.h>

extern "C" __declspec(dllexport) void __stdcall HidD_GetHidGuid(GUID* guid) {
    if (guid) *guid = GUID{};
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableW(L"KV7_STAND_IN_HID_LOADED", L"1");
    return TRUE;
}
