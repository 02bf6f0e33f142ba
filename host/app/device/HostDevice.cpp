/*
 * Follows the touch frame with two flags and two timers. Start opens the frame or begins the
 * retry; the open and close notices set m_connected, which gates SendCommand, and a loss begins
 * the retry again. Each touch report sets m_touchSeen and starts the timer whose tick clears it.
 */
#include "HostDevice.h"

#include <cwchar>

namespace ScriboraHost {

std::string ToThreadAnsi(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // The first call only measures. Passing the length leaves the terminator out of the count, so
    // the second call fills the string exactly.
    const int n = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), length, out.data(), n, nullptr, nullptr);
    return out;
}

void CHostDevice::Start() {
    m_device.Create(this);
    if (!m_device.Open()) m_site.StartTimer(kTimerReopen, kReopenMs);
    m_device.UseTopMostApplication(TRUE);
}

void CHostDevice::Stop() {
    // The timers stop before the device closes, so that no later tick opens it again.
    m_site.StopTimer(kTimerReopen);
    m_site.StopTimer(kTimerTouchSeen);
    m_device.Close(FALSE);
    m_device.Destroy();
    // Both flags are cleared by hand, because the close above brings no notice that would do it.
    m_connected = false;
    m_touchSeen = false;
}

bool CHostDevice::OnTimer(UINT_PTR id) {
    if (id == kTimerReopen) {
        // A lost frame stays open in the library until it is closed, and the library answers an
        // open of an open device with success and no notice: close it first, so a replugged
        // frame connects again and gets its mode.
        if (!m_connected && m_device.IsOpen()) m_device.Close(FALSE);
        if (m_device.Open()) m_site.StopTimer(kTimerReopen);
        return true;
    }
    if (id == kTimerTouchSeen) {
        if (m_touchSeen) {
            m_touchSeen = false;
            m_site.StopTimer(kTimerTouchSeen);
        }
        return true;
    }
    return false;
}

void CHostDevice::SendCommand(const std::wstring& text, BOOL async) {
    if (!m_connected) return;
    const std::string ansi = ToThreadAnsi(text);
    m_device.SendCommand(ansi.c_str(), async, kCommandTimeoutMs);
}

void CHostDevice::SetTargetMonitor(int index) { m_device.SetTargetMonitor(index); }

void CHostDevice::OnDeviceOpen(const char*) {
    m_connected = true;
    if (m_site.IsDrawingToolCurrent()) {
        wchar_t text[64];
        std::swprintf(text, 64, L"instant_mode=CT,5000,0x%08x", 0u);
        SendCommand(text, TRUE);
    }
}

void CHostDevice::OnDeviceClose(const char*) {
    m_connected = false;
    m_site.StartTimer(kTimerReopen, kReopenAfterLossMs);
}

void CHostDevice::OnTPT(const char* path, WORD tick, int guessCount, const Kv70TouchPoints* points) {
    // Set before the report is passed on, so a layer that asks IsTouching during the call already
    // counts this touch.
    m_touchSeen = true;
    m_site.OnTouchPoints(path, tick, guessCount, points);
    m_site.StartTimer(kTimerTouchSeen, kTouchSeenMs);
}

}  // namespace ScriboraHost
