#pragma once
// Texts the library builds or reads: the instant-mode command and the device paths of the HID
// interfaces. Both come from outside (callers, the system's enumeration) and are read with
// bounds, never trusted for length.

#include <cstdint>
#include <string>

namespace kv7_hid_library {

enum Kv7ReportMask : uint16_t {
    REPORT_MASK_MSG = 0x01,
    REPORT_MASK_CMD = 0x02,
    REPORT_MASK_VIEW = 0x04,
    REPORT_MASK_OBJ = 0x10,
    REPORT_MASK_TPT = 0x20,
    REPORT_MASK_GST = 0x40,
    REPORT_MASK_DVC = 0x80,
    INSTANT_MODE_S = 0x100,
    INSTANT_MODE_X = 0x200,
};

// Letter of each mask bit 0..9; bit 3 has none.
inline constexpr char kInstantModeLetters[10] = {'M', 'C', 'V', '\0', 'O', 'T', 'G', 'D', 'S', 'X'};
inline constexpr char kInstantModePrefix[] = "instant_mode=";
constexpr int kDefaultExpiration = 5000;

std::string Kv7InstantModeLetters(int mask);
// "instant_mode=<letters>,<expiration>[,0x<gesture mask>]"; no gesture part when it is -1.
std::string Kv7BuildInstantModeText(int mergedMask, int expiration, int gestureMaskToSend);
// Timer ticks of 100 ms between refreshes: 70 % of the expiration.
int Kv7RefreshCount(int expiration);

struct Kv7InstantModeRequest {
    bool query = false;  // "instant_mode=?": goes to the device unchanged
    int mask = 0;
    int expiration = kDefaultExpiration;
    int gestureMask = -1;
};
// False when the text is not an instant-mode text.
bool Kv7ParseInstantModeText(const char* text, Kv7InstantModeRequest* request);

// Interface number of a HID path: the two decimal digits after "MI_" (any case); 0 without it.
int Kv7InterfaceNumberFromPath(const char* path);
// Vendor, product and interface ids of a device path: the hexadecimal digits among the 4
// characters after "vid_" and "pid_" and the 2 after "mi_" (any case), up to the first other
// character. Each part stands on its own: a missing one is 0.
void Kv7ParseDevPathIds(const char* path, uint16_t* vendorId, uint16_t* productId, uint16_t* interfaceNumber);

struct Kv7TableNames {
    std::string semaphore;
    std::string mapping;
};
inline constexpr char kTableSemaphore[] = "Kv70Handle@SYNC_OBJECT";
inline constexpr char kTableMapping[] = "Kv70Handle@SHARED_MEMORY";
inline constexpr char kDownloadSemaphore[] = "Kv70DownloadCheck@SYNC_OBJECT";
inline constexpr char kDownloadMapping[] = "Kv70DownloadCheck@SHARED_MEMORY";
constexpr size_t kMaxObjectName = 260;
// Names of a device's client table: the plain names for the preferred device, else the names
// with "@" and the device path, every "\" turned into "%".
Kv7TableNames Kv7ClientTableNames(bool preferredDevice, const char* devicePath);

}  // namespace kv7_hid_library
