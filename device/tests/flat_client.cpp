// Test equipment: a program of the flat interface, as the on-screen keyboard uses it. It loads
// VtrnKv702.dll by name from its own folder, resolves all 39 exports by name, and answers the
// test driver's commands, one line each, on stdin and stdout; the callbacks, which arrive on its
// window thread, are kept as a log that the driver reads. Usage: kv70_flat_client <tag>.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "Kv70Device.h"

namespace {

constexpr UINT kCommandMessage = WM_APP + 1;
std::map<std::string, FARPROC> g_exports;
// Used without a lock: the callbacks and the command loop run on the same thread, and the thread
// that reads stdin does not touch it.
std::string g_log;

// T is not checked against the real signature, so each use must pair the name with its own
// function type. The map must be filled first, as at() throws for an unknown name. The step
// through void* allows the cast between unrelated function types.
template <class T>
T Export(const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(g_exports.at(name)));
}

// The semicolon separates events within one answer line, so an open followed by a close reads
// "open;close;".
void Add(const std::string& line) { g_log += line + ";"; }

// Callbacks that are not set here stay null. The lambdas capture nothing, as they must convert to
// plain function pointers, and so they write to the global log.
Kv70DeviceCallbacks Callbacks() {
    Kv70DeviceCallbacks c{};
    c.OnOpen = [](const char*, void*) { Add("open"); };
    c.OnClose = [](const char*, void*) { Add("close"); };
    c.OnTPT = [](const char*, uint16_t, int32_t, const Kv70TouchPoints* p, void*) {
        const Kv70TouchPoint* points = p->points;  // read by value: the record is packed
        std::ostringstream out;
        // One entry covers all points of a report: flag 1 at 10,20 and flag 0 at 30,40 become "tpt
        // 1@10,20 0@30,40".
        out << "tpt";
        for (int i = 0; i < p->count; ++i)
            out << " " << points[i].flag << "@" << points[i].x << "," << points[i].y;
        Add(out.str());
    };
    c.OnGST = [](const char*, uint16_t, const Kv70Gesture* g, void*) {
        const int32_t gesture = g->Gesture, x = g->X, y = g->Y;
        Add("gst " + std::to_string(gesture) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
            g->Message);
    };
    c.OnPRV = [](const char*, uint16_t, const char* part, int32_t w, int32_t h, uint16_t,
                 const uint32_t* bits, void*) {
        char first[16];
        std::snprintf(first, sizeof(first), "%06x", bits[0]);
        Add(std::string("prv ") + part + " " + std::to_string(w) + "x" + std::to_string(h) + " " + first);
    };
    c.OnIRD = [](const char*, uint16_t, const char* part, uint8_t slot, uint16_t n, const uint8_t*, void*) {
        Add(std::string("ird ") + part + " " + std::to_string(slot) + " " + std::to_string(n));
    };
    c.OnRSP = [](const char*, uint16_t, const char*, int32_t, uint8_t, const char* text, void*) {
        Add(std::string("rsp ") + text);
    };
    return c;
}

// Runs on its own thread because getline blocks, while the main thread must keep handling messages
// for the callbacks to arrive. Ownership of each string passes with the message; when posting
// fails it is deleted here.
DWORD WINAPI ReadCommands(void* mainThread) {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto* copy = new std::string(line);
        if (!PostThreadMessageW(static_cast<DWORD>(reinterpret_cast<uintptr_t>(mainThread)), kCommandMessage,
                                0, reinterpret_cast<LPARAM>(copy)))
            delete copy;
    }
    // A null pointer marks the end of the input. An empty line cannot be mistaken for it, since it
    // still posts a string, and is answered with "?".
    PostThreadMessageW(static_cast<DWORD>(reinterpret_cast<uintptr_t>(mainThread)), kCommandMessage, 0, 0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    SetEnvironmentVariableW(L"KV7_SIM_TAG", argv[1]);
    HMODULE library = LoadLibraryW(L"VtrnKv702.dll");
    if (!library) return 3;
    for (const Kv70ExportName& e : kKv70Exports) {
        FARPROC f = GetProcAddress(library, e.name);
        if (!f) return 4;
        g_exports[e.name] = f;
    }
    const Kv70DeviceCallbacks table = Callbacks();
    HKV70DEVICE device = Export<PFN_CreateKv70Device>("CreateKv70Device")(&table);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue exists before the reader posts
    CreateThread(nullptr, 0, ReadCommands,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(GetCurrentThreadId())), 0, nullptr);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Messages posted to a thread carry no window. One with the same number but a window
        // handle belongs to that window and is dispatched normally.
        if (msg.message != kCommandMessage || msg.hwnd) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        auto* line = reinterpret_cast<std::string*>(msg.lParam);
        if (!line) break;
        std::istringstream in(*line);
        delete line;
        std::string command;
        in >> command;
        std::string answer = "?";
        if (command == "open") {
            answer = std::to_string(Export<PFN_Kv70Open>("Kv70Open")(device, 0x2200, 0x3100));
        } else if (command == "report") {  // report <letter> : T, G, V or C on
            std::string letter;
            in >> letter;
            const char* name = letter == "T"   ? "Kv70SetReportTouchPoint"
                               : letter == "G" ? "Kv70SetReportGesture"
                               : letter == "V" ? "Kv70SetReportView"
                                               : "Kv70SetReportCommand";
            Export<PFN_Kv70SetReportFlag>(name)(device, true);
            answer = "ok";
        } else if (command == "send") {
            std::string text;
            in >> text;
            answer = std::to_string(
                Export<PFN_Kv70SendCommand>("Kv70SendCommand")(device, text.c_str(), false, 2000));
        } else if (command == "log") {
            answer = g_log;
            // Emptied after each read, so an answer holds the events since the previous one.
            // Nothing can be lost in between, as callbacks run on this same thread.
            g_log.clear();
        } else if (command == "exit") {
            Export<PFN_Kv70Close>("Kv70Close")(device, false);
            Export<PFN_DestroyKv70Device>("DestroyKv70Device")(device);
            // Written after the device is destroyed, so a driver that reads it knows that the
            // closing is done. endl flushes, without which a piped answer could stay in the
            // buffer.
            std::cout << "bye" << std::endl;
            return 0;
        }
        std::cout << answer << std::endl;
    }
    Export<PFN_DestroyKv70Device>("DestroyKv70Device")(device);
    return 0;
}
