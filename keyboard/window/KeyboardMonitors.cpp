/*
 * Builds the process-wide monitor list on the first call and gives it a filler that walks the
 * desktop's monitors, turning each into a record for the list's add function.
 */
#include "KeyboardMonitors.h"

#include <windows.h>

#include <cstring>

namespace tastiq {
namespace {

using kv70flat::CMultimonSupport;
using kv70flat::Kv70MonitorRecord;
using AddMonitor = std::function<void(const Kv70MonitorRecord&)>;

// `data` is the address of the caller's add function; that stays valid because EnumDisplayMonitors
// returns only after the last callback.
BOOL CALLBACK AddOne(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(monitor, &info)) return TRUE;  // left out; the walk goes on
    Kv70MonitorRecord r;
    r.monitor = {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
    r.work = {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    r.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    static_assert(sizeof(r.device) == sizeof(info.szDevice));
    // Equal array sizes, asserted above, let the device name be copied whole with its terminator.
    std::memcpy(r.device, info.szDevice, sizeof(r.device));
    (*reinterpret_cast<const AddMonitor*>(data))(r);
    return TRUE;
}

}  // namespace

CMultimonSupport& KeyboardMonitors() {
    static CMultimonSupport monitors(
        [](const AddMonitor& add) {
            ::EnumDisplayMonitors(nullptr, nullptr, &AddOne, reinterpret_cast<LPARAM>(&add));
        },
        CMultimonSupport::Variant::Keyboard);
    return monitors;
}

}  // namespace tastiq
