#pragma once
// Test-only transport: reaches the simulated device in the broker process over a named pipe,
// 64-byte reports both ways, the way the HID driver hands every open handle every report.

#include <windows.h>

#include <memory>
#include <string>

#include "kv7_platform.h"
#include "kv7_win.h"
#include "lxw/handles.h"

namespace kv7sim {

constexpr uint16_t kSimVendor = 0x2200, kSimProduct = 0x3100, kSimInterface = 1;
constexpr char kSimPath[] = "\\\\?\\hid#vid_2200&pid_3100&mi_01#sim#{4d1e55b2-f16f-11cf-88cb-001111000030}";

std::wstring DataPipeName(const std::wstring& tag);
std::wstring ControlPipeName(const std::wstring& tag);

std::unique_ptr<kv7_hid_library::IKv7Transport> CreatePipeTransport(const std::wstring& tag);

// The Windows system with the pipe in place of HID; the instant-mode timer is driven by hand
// unless asked to run.
class PipePlatform : public kv7_hid_library::CKv7WinPlatform {
public:
    explicit PipePlatform(std::wstring tag, bool runTimer = false)
        : m_tag(std::move(tag)), m_runTimer(runTimer) {}
    std::unique_ptr<kv7_hid_library::IKv7Transport> CreateTransport() override {
        return CreatePipeTransport(m_tag);
    }
    bool RunTimerThread() override { return m_runTimer; }

private:
    std::wstring m_tag;
    bool m_runTimer;
};

}  // namespace kv7sim
