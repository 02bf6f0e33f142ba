#pragma once
// The library calls through which the report layer uses a device handle. Each keeps the
// process-wide last error: every call with a valid handle starts by clearing it.

#include <cstdint>

#include "kv7_handle.h"

#if defined(_WIN32)
#define KV7_CALLBACK __stdcall
#else
#define KV7_CALLBACK
#endif

namespace kv7_hid_library {
// The system the handles run on; the library installs the Windows one when it is loaded.
void Kv7SetPlatform(IKv7Platform* platform);
IKv7Platform* Kv7GetPlatform();
}  // namespace kv7_hid_library

using HKV7 = kv7_hid_library::CKv7Handle*;

extern "C" {

struct Kv7HandleNotifyCallbacks {
    void* UserData;
    void(KV7_CALLBACK* OnWait)(HKV7 handle, void* user);
    void(KV7_CALLBACK* OnDeviceLost)(HKV7 handle, void* user);
    int(KV7_CALLBACK* OnRawInput)(HKV7 handle, const uint8_t* report, int length, void* user);
    void(KV7_CALLBACK* OnFirmwareDownload)(HKV7 handle, int downloading, void* user);
    void(KV7_CALLBACK* OnReport)(HKV7 handle, const kv7_hid_library::Kv7Report* report, int waited,
                                 void* user);
};

int Kv7EnumDevice(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber);
const char* Kv7GetDevPath(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index);
HKV7 Kv7Open(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index);
void Kv7Close(HKV7 handle);
int Kv7SetNotifyCallbacks(HKV7 handle, const Kv7HandleNotifyCallbacks* callbacks);
const char* Kv7GetHandleDevPath(HKV7 handle);
const char* Kv7CheckResult(const char* text);
int Kv7SetInstantMode(HKV7 handle, int mask, uint16_t expiration, int gestureMask);
int Kv7SendCommand(HKV7 handle, const char* text, int async, uint16_t timeout);
int Kv7SendRawReport(HKV7 handle, const uint8_t* report, uint16_t length, int async, uint16_t timeout);
int Kv7QueryFirmwareVersion(HKV7 handle, uint16_t partBits, int* probeAnswer, int async, uint16_t timeout);
void Kv7UseTopMostApplication(HKV7 handle, int use);
int Kv7GetLastError();

}  // extern "C"
