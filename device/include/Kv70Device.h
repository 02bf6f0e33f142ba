#pragma once
// The flat interface of the touch-sensor device library VtrnKv702.dll, for the programs that load
// it by name (the host, the on-screen keyboard) and resolve its exports with GetProcAddress:
// the callback table, the records handed to the callbacks, and the type and name of each of the
// 39 exports with its ordinal. Programs include this header; they never link the library.
//
// Every callback runs on the thread that opened the device, from that thread's message handling
// (a hidden window of the library) or inside a synchronous send's wait on that thread; OnOpen
// runs inside the open call. Every record, and every pointer inside one, is valid only during
// the callback. The layouts below are fixed: they are pinned by the static_asserts at the end.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define KV70_CALL __cdecl
#else
#define KV70_CALL
#endif

extern "C" {

// The device object that CreateKv70Device returns; opaque to its users.
struct Kv70DeviceObject;
using HKV70DEVICE = Kv70DeviceObject*;

// Flags of a touch point.
enum Kv70TouchEventFlag : int32_t {
    Kv70TouchMove = 1,
    Kv70TouchDown = 2,
    Kv70TouchUp = 4,  // also a contact that is neither down nor moving
};

// Coordinate modes of Kv70SetTouchReportCoordinate.
enum Kv70TouchCoordinate : int32_t {
    Kv70NormalizedDeviceCoordinate = 0,  // device units 0..0x7FFF
    Kv70ScreenCoordinate = 1,            // pixels of the target monitor (the default)
};

// Camera modes of Kv70SetCamMode.
enum Kv70CameraMode : int32_t {
    Kv70SideViewCam1 = 1,
    Kv70SideViewCam2 = 2,
    Kv70SideViewCam1Sub = 3,
    Kv70SideViewCam2Sub = 4,
    Kv70DetectionCamAll = 20,
};

// Process-wide last error (Kv70GetLastError).
enum Kv70Error : int32_t {
    Kv70ErrNone = 0,
    Kv70ErrNoDevice = -1,
    Kv70ErrFirmwareDownload = -2,
    Kv70ErrTimeout = -3,
    Kv70ErrSyncObjOverflow = -4,
    Kv70ErrAlreadyOpened = -5,
    Kv70ErrDeviceBusy = -6,
    Kv70ErrSendFail = -8,
    Kv70ErrInvalidParameter = -9,
    Kv70ErrUnknown = -20,  // also: the device object has no connection
};

constexpr int32_t kKv70InterfaceVersion = 0x2200;

struct Kv70TouchPoint {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t flag;  // Kv70TouchEventFlag
};

#pragma pack(push, 1)
// Count, then the pointer to the points at byte 2 (8 bytes wide in 64-bit processes).
struct Kv70TouchPoints {
    uint16_t count;
    const Kv70TouchPoint* points;
};

struct Kv70Gesture {
    uint8_t GroupId;
    int32_t Gesture;  // low 6 bits of the device's gesture byte
    int32_t FeasibleGestureMask;
    int32_t X;  // position and size scaled like a touch point
    int32_t Y;
    int32_t Width;
    int32_t Height;
    float Zoom;
    char Message[100];  // NUL-terminated; a longer device message is cut to 99 characters
    uint8_t IsZoom;     // bit 7 of the device's gesture byte
};
#pragma pack(pop)

struct Kv70RangeF {
    float start;
    float end;
};

struct Kv70RangeI {
    int32_t start;
    int32_t end;
};

struct Kv70VersionInfo {
    int16_t NV;
    int16_t Major;
    int16_t Minor;
    int16_t ModelNumber;
};

// The device-state packet body as the device sends it.
struct Kv70DevicePacket {
    uint8_t Flag;
    uint8_t TouchObjectCount;
    uint8_t MouseButtons;
    uint8_t MouseWheel;
    uint16_t MousePosX;
    uint16_t MousePosY;
    float TouchPosX;
    float TouchPosY;
    uint8_t KeyboardModifier;
    uint8_t KeyboardReserved;
    uint8_t KeyboardKeys[6];
};

// The callbacks a program hands to CreateKv70Device, which copies the table. A null entry means
// the program does not want that event. UserData comes back as the last argument of each.
struct Kv70DeviceCallbacks {
    void* UserData;
    void(KV70_CALL* OnOpen)(const char* path, void* user);
    void(KV70_CALL* OnClose)(const char* path, void* user);
    void(KV70_CALL* OnFirmwareDownload)(const char* path, uint8_t downloading, void* user);
    void(KV70_CALL* OnTPT)(const char* path, uint16_t tickTime, int32_t guessObjCount,
                           const Kv70TouchPoints* points, void* user);
    void(KV70_CALL* OnPRV)(const char* path, uint16_t tickTime, const char* partId, int32_t width,
                           int32_t height, uint16_t bitsPerPixel, const uint32_t* bits, void* user);
    void(KV70_CALL* OnMSG)(const char* path, uint16_t tickTime, const char* partId, const char* text,
                           void* user);
    void(KV70_CALL* OnRSP)(const char* path, uint16_t tickTime, const char* partId, int32_t id,
                           uint8_t isFinal, const char* text, void* user);
    void(KV70_CALL* OnCMD)(const char* path, uint16_t tickTime, const char* partId, int32_t id,
                           const char* text, void* user);
    void(KV70_CALL* OnIRD)(const char* path, uint16_t tickTime, const char* partId, uint8_t partIndex,
                           uint16_t length, const uint8_t* data, void* user);
    void(KV70_CALL* OnITD)(const char* path, uint16_t tickTime, const char* partId, uint8_t partIndex,
                           uint16_t length, const uint8_t* data, void* user);
    void(KV70_CALL* OnDTC)(const char* path, uint16_t tickTime, const char* partId, uint8_t partIndex,
                           const Kv70RangeI* ranges, uint16_t count, void* user);
    void(KV70_CALL* OnOBJ)(const char* path, uint16_t tickTime, const char* partId, uint8_t partIndex,
                           const Kv70RangeF* ranges, uint16_t count, void* user);
    void(KV70_CALL* OnOBC)(const char* path, uint16_t tickTime, const char* partId, uint8_t partIndex,
                           const Kv70RangeF* ranges, uint16_t count, void* user);
    void(KV70_CALL* OnGST)(const char* path, uint16_t tickTime, const Kv70Gesture* gesture, void* user);
    void(KV70_CALL* OnVER)(const char* path, uint16_t tickTime, const char* partId,
                           const Kv70VersionInfo* version, void* user);
    void(KV70_CALL* OnDVC)(const char* path, uint16_t tickTime, const char* partId, uint8_t type,
                           const Kv70DevicePacket* packet, void* user);
};

// The 39 exports, as pointer types for GetProcAddress. `Window` is the library's hidden window
// (an HWND).
using PFN_CreateKv70Device = HKV70DEVICE(KV70_CALL*)(const Kv70DeviceCallbacks* table);
using PFN_DestroyKv70Device = void(KV70_CALL*)(HKV70DEVICE device);
using PFN_Kv70IsOpen = int32_t(KV70_CALL*)(HKV70DEVICE device);
using PFN_Kv70Open = int32_t(KV70_CALL*)(HKV70DEVICE device, uint16_t vid, uint16_t pid);
using PFN_Kv70OpenWithDevPath = int32_t(KV70_CALL*)(HKV70DEVICE device, const char* path);
using PFN_Kv70Close = int32_t(KV70_CALL*)(HKV70DEVICE device, bool notify);
using PFN_Kv70GetLastError = int32_t(KV70_CALL*)(HKV70DEVICE device);
using PFN_Kv70EnumDevice = int32_t(KV70_CALL*)(uint16_t vid, uint16_t pid);
using PFN_Kv70GetDevPath = const char*(KV70_CALL*)(int32_t index);
using PFN_Kv70GetVersion = int32_t(KV70_CALL*)(HKV70DEVICE device);
using PFN_Kv70SetDeviceData = void(KV70_CALL*)(HKV70DEVICE device, int32_t id, int32_t extra);
using PFN_Kv70QueryFirmwareVersion = int32_t(KV70_CALL*)(HKV70DEVICE device, int32_t part);
using PFN_Kv70SendCommand = int32_t(KV70_CALL*)(HKV70DEVICE device, const char* text, bool async,
                                                int32_t timeoutMs);
using PFN_Kv70EnableTouch = int32_t(KV70_CALL*)(HKV70DEVICE device, bool enable, bool async,
                                                int32_t timeoutMs);
using PFN_Kv70EnableMouse = int32_t(KV70_CALL*)(HKV70DEVICE device, bool enable, bool async,
                                                int32_t timeoutMs);
using PFN_Kv70SetCamMode = int32_t(KV70_CALL*)(HKV70DEVICE device, int32_t mode, bool async,
                                               int32_t timeoutMs);
using PFN_Kv70UseTopMostApplication = void(KV70_CALL*)(HKV70DEVICE device, bool use);
using PFN_Kv70GetFeasibleGestureMask = int32_t(KV70_CALL*)(HKV70DEVICE device);
using PFN_Kv70SetFeasibleGestureMask = void(KV70_CALL*)(HKV70DEVICE device, int32_t mask);
using PFN_Kv70GetTargetMonitor = int32_t(KV70_CALL*)(HKV70DEVICE device);
using PFN_Kv70SetTargetMonitor = void(KV70_CALL*)(HKV70DEVICE device, int32_t index);
using PFN_Kv70GetReportFlag = int32_t(KV70_CALL*)(HKV70DEVICE device);        // ordinals 22, 24, ... 34
using PFN_Kv70SetReportFlag = void(KV70_CALL*)(HKV70DEVICE device, bool on);  // ordinals 23, 25, ... 35
using PFN_Kv70GetExpirationTime = int32_t(KV70_CALL*)(HKV70DEVICE device);
using PFN_Kv70SetExpirationTime = void(KV70_CALL*)(HKV70DEVICE device, uint16_t ms);
using PFN_Kv70GetMsgWndHandle = void*(KV70_CALL*)(HKV70DEVICE device);
using PFN_Kv70SetTouchReportCoordinate = void(KV70_CALL*)(HKV70DEVICE device, int32_t mode);

}  // extern "C"

// The exports by ordinal, in the order of VtrnKv702.def.
struct Kv70ExportName {
    int ordinal;
    const char* name;
};
inline constexpr Kv70ExportName kKv70Exports[] = {
    {1, "CreateKv70Device"},
    {2, "DestroyKv70Device"},
    {3, "Kv70IsOpen"},
    {4, "Kv70Open"},
    {5, "Kv70OpenWithDevPath"},
    {6, "Kv70Close"},
    {7, "Kv70GetLastError"},
    {8, "Kv70EnumDevice"},
    {9, "Kv70GetDevPath"},
    {10, "Kv70GetVersion"},
    {11, "Kv70SetDeviceData"},
    {12, "Kv70QueryFirmwareVersion"},
    {13, "Kv70SendCommand"},
    {14, "Kv70EnableTouch"},
    {15, "Kv70EnableMouse"},
    {16, "Kv70SetCamMode"},
    {17, "Kv70UseTopMostApplication"},
    {18, "Kv70GetFeasibleGestureMask"},
    {19, "Kv70SetFeasibleGestureMask"},
    {20, "Kv70GetTargetMonitor"},
    {21, "Kv70SetTargetMonitor"},
    {22, "Kv70GetReportMessage"},
    {23, "Kv70SetReportMessage"},
    {24, "Kv70GetReportCommand"},
    {25, "Kv70SetReportCommand"},
    {26, "Kv70GetReportView"},
    {27, "Kv70SetReportView"},
    {28, "Kv70GetReportObject"},
    {29, "Kv70SetReportObject"},
    {30, "Kv70GetReportTouchPoint"},
    {31, "Kv70SetReportTouchPoint"},
    {32, "Kv70GetReportGesture"},
    {33, "Kv70SetReportGesture"},
    {34, "Kv70GetReportDevice"},
    {35, "Kv70SetReportDevice"},
    {36, "Kv70GetExpirationTime"},
    {37, "Kv70SetExpirationTime"},
    {38, "Kv70GetMsgWndHandle"},
    {39, "Kv70SetTouchReportCoordinate"},
};
static_assert(sizeof(kKv70Exports) / sizeof(kKv70Exports[0]) == 39);

// Layouts shared with the programs that load the library. The callback table is 17 pointer-sized
// words and the points record a packed pointer: each width has its own fixed size.
constexpr bool kKv70Wide = sizeof(void*) == 8;
static_assert(sizeof(Kv70DeviceCallbacks) == (kKv70Wide ? 136 : 68));
static_assert(offsetof(Kv70DeviceCallbacks, OnTPT) == (kKv70Wide ? 32 : 16));
static_assert(offsetof(Kv70DeviceCallbacks, OnDVC) == (kKv70Wide ? 128 : 64));
static_assert(sizeof(Kv70TouchPoint) == 20);
static_assert(offsetof(Kv70TouchPoints, points) == 2);
static_assert(sizeof(Kv70TouchPoints) == (kKv70Wide ? 10 : 6));
static_assert(sizeof(Kv70Gesture) == 130);
static_assert(offsetof(Kv70Gesture, Gesture) == 1);
static_assert(offsetof(Kv70Gesture, FeasibleGestureMask) == 5);
static_assert(offsetof(Kv70Gesture, X) == 9);
static_assert(offsetof(Kv70Gesture, Height) == 21);
static_assert(offsetof(Kv70Gesture, Zoom) == 25);
static_assert(offsetof(Kv70Gesture, Message) == 29);
static_assert(offsetof(Kv70Gesture, IsZoom) == 129);
static_assert(sizeof(Kv70RangeF) == 8 && sizeof(Kv70RangeI) == 8);
static_assert(sizeof(Kv70VersionInfo) == 8);
static_assert(offsetof(Kv70VersionInfo, Major) == 2 && offsetof(Kv70VersionInfo, Minor) == 4);
static_assert(sizeof(Kv70DevicePacket) == 24);
static_assert(offsetof(Kv70DevicePacket, MousePosX) == 4);
static_assert(offsetof(Kv70DevicePacket, TouchPosX) == 8);
static_assert(offsetof(Kv70DevicePacket, KeyboardModifier) == 16);
static_assert(offsetof(Kv70DevicePacket, KeyboardKeys) == 18);
