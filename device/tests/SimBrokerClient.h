#pragma once
// Test equipment: the simulated touch frame's broker process, started beside the test program and
// steered through its control pipe, one line a command.
#include <windows.h>

#include <string>

#include "lxw/handles.h"

namespace simtest {

// The folder of the running test program (with its trailing separator).
inline std::wstring BinDir() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

// The simulated device in its broker process, steered through the broker's control pipe.
class SimBroker {
public:
    explicit SimBroker(const std::wstring& tag) {
        std::wstring cmd = L"\"" + BinDir() + L"kv7_sim_broker.exe\" " + tag;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return;
        m_process.reset(pi.hProcess);
        lxw::unique_handle thread(pi.hThread);
        const std::wstring name = L"\\\\.\\pipe\\kv7sim-ctl-" + tag;
        for (int i = 0; i < 200 && !m_control; ++i) {
            m_control.reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        0, nullptr));
            if (!m_control) Sleep(50);
        }
    }
    ~SimBroker() {
        if (m_control) Ask("quit", false);
        if (m_process && WaitForSingleObject(m_process.get(), 5000) != WAIT_OBJECT_0)
            TerminateProcess(m_process.get(), 1);
    }
    bool Ready() const { return static_cast<bool>(m_control); }
    std::string Ask(const std::string& command, bool answer = true) {
        const std::string line = command + "\n";
        DWORD io = 0;
        WriteFile(m_control.get(), line.data(), static_cast<DWORD>(line.size()), &io, nullptr);
        std::string text;
        char c;
        while (answer && ReadFile(m_control.get(), &c, 1, &io, nullptr) && io == 1 && c != '\n') text += c;
        return text;
    }

private:
    lxw::unique_handle m_process;
    lxw::unique_file m_control;
};

}  // namespace simtest
