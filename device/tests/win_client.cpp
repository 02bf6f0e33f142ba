// Test equipment: one client process of the shared device. It opens the simulated device through
// the library's engine (real named shared memory, process list and foreground window; the pipe
// in place of HID) and answers the test driver's commands, one line each, on stdin and stdout.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "kv7_api.h"
#include "kv7_client_table.h"
#include "kv7_text.h"
#include "win_pipe_transport.h"

using namespace kv7_hid_library;
using namespace kv7sim;

namespace {

// Running totals for the whole process: no command sets them back, so a driver compares two
// readings. They are atomic so that a callback on another thread can count while the command loop
// reads.
std::atomic<int> g_tpt{0}, g_msg{0};

void KV7_CALLBACK OnReport(HKV7, const Kv7Report* r, int, void*) {
    if (r->type == REPORT_TPT) ++g_tpt;
    if (r->type == REPORT_MSG) ++g_msg;
}

LRESULT CALLBACK WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// Takes a snapshot through a mapping of its own: the struct is copied under the lock and formatted
// after the unlock, so other processes wait only for the copy. Create makes the table when it does
// not exist yet, so asking before any open can bring it into being. Masks and process ids are
// given for slots 0 and 1 only.
std::string Table() {
    CNamedSharedMemory table(kTableLockHolderOffset);
    bool created = false;
    if (!table.Create(kTableSemaphore, kTableMapping, sizeof(Kv7SharedClientTable), &created)) return "none";
    Kv7SharedClientTable t{};
    if (!table.Lock()) return "locked";
    std::memcpy(&t, table.GetData(), sizeof(t));
    table.Unlock();
    std::ostringstream out;
    out << t.clientCount << " " << t.activeSlot << " " << t.combinedMask << " " << t.slotMask[0] << " "
        << t.slotMask[1] << " " << t.slotProcessId[0] << " " << t.slotProcessId[1];
    return out.str();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    // Kv7SetPlatform gets a pointer to this local, so it has to outlive the handle; both ways out
    // of the loop close h while it still exists. The tag must be the broker's, since the pipe name
    // is built from it.
    PipePlatform platform(argv[1]);
    Kv7SetPlatform(&platform);
    HKV7 h = nullptr;
    // Declared outside the loop so that the lock taken by "hold" outlasts that command.
    CNamedSharedMemory held(kTableLockHolderOffset);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        std::ostringstream out;
        if (cmd == "open") {
            h = Kv7Open(kSimVendor, kSimProduct, kSimInterface, 0);
            if (h) {
                Kv7HandleNotifyCallbacks callbacks{nullptr, nullptr, nullptr, nullptr, nullptr, OnReport};
                Kv7SetNotifyCallbacks(h, &callbacks);
                out << "ok " << h->Slot();
            } else {
                out << "fail " << Kv7GetLastError();
            }
        } else if (cmd == "mode") {
            // The mask and gesture are read as hexadecimal, the expiration as decimal: "mode 10 10
            // f" gives 16, 10 and 15. Without a third number the gesture stays -1.
            int mask = 0, expiration = 0, gesture = -1;
            in >> std::hex >> mask >> std::dec >> expiration >> std::hex >> gesture;
            out << Kv7SetInstantMode(h, mask, static_cast<uint16_t>(expiration), gesture);
        } else if (cmd == "send") {
            // Extraction stops at white space, so the command text cannot contain blanks.
            std::string text;
            in >> text;
            out << Kv7SendCommand(h, text.c_str(), 1, 1000);
        } else if (cmd == "tick") {
            int n = 0;
            in >> n;
            // PipePlatform runs no timer thread by default, so timer steps happen only here.
            // Without an open handle no step runs, yet the reply is still "ok".
            for (int i = 0; i < n && h; ++i) h->OnTimer();
            out << "ok";
        } else if (cmd == "table") {
            out << Table();
        } else if (cmd == "reports") {
            out << g_tpt.load() << " " << g_msg.load();
        } else if (cmd == "pid") {
            out << GetCurrentProcessId();
        } else if (cmd == "fg") {
            WNDCLASSW wc{};
            wc.lpfnWndProc = WindowProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"Kv7ClientWindow";
            // A repeated "fg" fails to register the class again, which does no harm: the first
            // registration still serves the new window.
            RegisterClassW(&wc);
            HWND w = CreateWindowExW(0, wc.lpszClassName, L"client", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                     200, 100, nullptr, nullptr, wc.hInstance, nullptr);
            SetForegroundWindow(w);
            // Windows may refuse or delay the change of foreground window, so messages are pumped
            // for up to 500 ms and the reply comes from GetForegroundWindow, not from the
            // request's result.
            DWORD until = GetTickCount() + 500;
            MSG msg;
            while (GetTickCount() < until) {
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
                if (GetForegroundWindow() == w) break;
                Sleep(10);
            }
            out << (GetForegroundWindow() == w ? "ok" : "notforeground");
        } else if (cmd == "hold") {
            // Takes the table's lock and keeps it: the driver then kills this process.
            bool created = false;
            // There is no unlock: after the kill this process's id remains in the table as the
            // holder, the state another process's Lock must recover from.
            out << (held.Create(kTableSemaphore, kTableMapping, sizeof(Kv7SharedClientTable), &created) &&
                            held.Lock()
                        ? "held"
                        : "fail");
        } else if (cmd == "exit") {
            // Closing comes before "bye", so a driver that has read the reply knows the close has
            // returned.
            Kv7Close(h);
            std::cout << "bye" << std::endl;
            return 0;
        } else {
            // Unknown and empty lines get a reply too, which keeps requests and replies paired.
            out << "?";
        }
        std::cout << out.str() << std::endl;
    }
    Kv7Close(h);
    return 0;
}
