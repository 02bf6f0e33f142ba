// Test equipment: a stand-in VtrnKv702.dll over a fake device list, built twice: with every export
// and with one export left out of its .def (a library the binding must refuse). It records what
// the binding asks of it so that tests can look at the calls from outside.
#include <cstdio>
#include <map>
#include <string>

#include "Kv70Device.h"

// A handle is the address of this record. It keeps its own copy of the callback table, so the
// caller's table need not outlive the create call.
struct Kv70DeviceObject {
    Kv70DeviceCallbacks table;
    bool open;
};

namespace {
Kv70DeviceObject g_device{};
std::map<uint16_t, int> g_counts;  // product id -> devices of vendor 0x2200 (0xFFFF: vendor 0xFFFF)
// Written by every enumeration, even one that finds nothing, and read back when a path is asked
// for by index.
uint16_t g_enumVid = 0, g_enumPid = 0;
std::string g_opened, g_lastCommand;
char g_path[128];
int g_reportBits = 0;
}  // namespace

extern "C" {

// The count stays until it is set again, and destroying the device does not reset it. Pass 0xFFFF
// as pid to set what vendor 0xFFFF reports.
int32_t StubSetDeviceCount(uint16_t pid, int32_t count) {
    g_counts[pid] = count;
    return 0;
}
const char* StubOpenedPath() { return g_opened.c_str(); }
const Kv70DeviceCallbacks* StubTable() { return &g_device.table; }
const char* StubLastCommand() { return g_lastCommand.c_str(); }

// Every call hands out the same object, so a second create replaces the first one's callbacks and
// marks it closed. The table must not be null.
HKV70DEVICE CreateKv70Device(const Kv70DeviceCallbacks* table) {
    g_device.table = *table;
    g_device.open = false;
    return &g_device;
}
// Only the table and the open flag are cleared; the recorded path, last command, counts and report
// bits carry over to the next create.
void DestroyKv70Device(HKV70DEVICE) { g_device = {}; }
int32_t Kv70IsOpen(HKV70DEVICE d) { return d->open ? 1 : 0; }
int32_t Kv70Open(HKV70DEVICE, uint16_t, uint16_t) { return 0; }
// Any non-empty path is accepted, whether or not it was enumerated. The open flag is set before
// OnOpen runs, so a callback that asks already sees the device open.
int32_t Kv70OpenWithDevPath(HKV70DEVICE d, const char* path) {
    if (!path || !*path) return 0;
    g_opened = path;
    d->open = true;
    if (d->table.OnOpen) d->table.OnOpen(path, d->table.UserData);
    return 1;
}
// OnClose runs while the flag still says open. Closing a closed device also returns 1 and, with
// notify, calls back again.
int32_t Kv70Close(HKV70DEVICE d, bool notify) {
    if (notify && d->table.OnClose) d->table.OnClose(g_opened.c_str(), d->table.UserData);
    d->open = false;
    return 1;
}
int32_t Kv70GetLastError(HKV70DEVICE) { return -7; }
int32_t Kv70EnumDevice(uint16_t vid, uint16_t pid) {
    g_enumVid = vid;
    g_enumPid = pid;
    const uint16_t key = vid == 0xFFFF ? 0xFFFF : pid;
    if (vid != 0x2200 && vid != 0xFFFF) return 0;
    auto it = g_counts.find(key);
    return it == g_counts.end() ? 0 : it->second;
}
// Counts again with the remembered ids: with a count of 2, indexes 0 and 1 give paths and 2 gives
// an empty string. Each call overwrites the one buffer.
const char* Kv70GetDevPath(int32_t index) {
    const int32_t count = Kv70EnumDevice(g_enumVid, g_enumPid);
    if (index < 0 || index >= count)
        g_path[0] = 0;
    else
        std::snprintf(g_path, sizeof(g_path), "\\\\?\\hid#vid_%04x&pid_%04x&mi_01#%d", g_enumVid, g_enumPid,
                      static_cast<int>(index));
    return g_path;
}
int32_t Kv70GetVersion(HKV70DEVICE) { return kKv70InterfaceVersion; }
void Kv70SetDeviceData(HKV70DEVICE, int32_t, int32_t) {}
int32_t Kv70QueryFirmwareVersion(HKV70DEVICE, int32_t) { return 1; }
// The text is recorded before the open check, so a refused command can be seen too. It must not be
// null.
int32_t Kv70SendCommand(HKV70DEVICE d, const char* text, bool async, int32_t) {
    g_lastCommand = text;
    if (!d->open) return async ? -1 : 0;
    return async ? 42 : 1;
}
int32_t Kv70EnableTouch(HKV70DEVICE, bool, bool, int32_t) { return 1; }
int32_t Kv70EnableMouse(HKV70DEVICE, bool, bool, int32_t) { return 1; }
int32_t Kv70SetCamMode(HKV70DEVICE, int32_t, bool, int32_t) { return 0; }
void Kv70UseTopMostApplication(HKV70DEVICE, bool) {}
int32_t Kv70GetFeasibleGestureMask(HKV70DEVICE) { return 0; }
void Kv70SetFeasibleGestureMask(HKV70DEVICE, int32_t) {}
int32_t Kv70GetTargetMonitor(HKV70DEVICE) { return 0; }
void Kv70SetTargetMonitor(HKV70DEVICE, int32_t) {}
// All flags share one word: with 0x21 set, turning TouchPoint off leaves 0x01.
#define STUB_FLAG(Name, bit)                                                            \
    int32_t Kv70GetReport##Name(HKV70DEVICE) { return (g_reportBits & (bit)) ? 1 : 0; } \
    void Kv70SetReport##Name(HKV70DEVICE, bool on) {                                    \
        g_reportBits = on ? (g_reportBits | (bit)) : (g_reportBits & ~(bit));           \
    }
STUB_FLAG(Message, 0x01)
STUB_FLAG(Command, 0x02)
STUB_FLAG(View, 0x04)
STUB_FLAG(Object, 0x10)
STUB_FLAG(TouchPoint, 0x20)
STUB_FLAG(Gesture, 0x40)
STUB_FLAG(Device, 0x80)
int32_t Kv70GetExpirationTime(HKV70DEVICE) { return 5000; }
void Kv70SetExpirationTime(HKV70DEVICE, uint16_t) {}
void* Kv70GetMsgWndHandle(HKV70DEVICE) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234)); }
void Kv70SetTouchReportCoordinate(HKV70DEVICE, int32_t) {}

}  // extern "C"
