// Test equipment: one simulated device in its own process. Clients reach it through a data
// pipe (64-byte reports, every device report to every client); the test driver steers it
// through a control pipe of text lines, or (with --stdio after the tag, for drivers outside
// Windows) through the broker's standard input and output.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lxw/handles.h"
#include "sim/sim_device.h"
#include "win_pipe_transport.h"

using namespace kv7sim;

namespace {

SimDevice g_device;
std::mutex g_clientsMutex;
std::vector<HANDLE> g_clients;  // the pipes of the clients' threads, which own them

void WriteAll(HANDLE pipe, const void* data, DWORD length) {
    lxw::unique_handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED ov{};
    ov.hEvent = done.get();
    DWORD written = 0;
    if (WriteFile(pipe, data, length, &written, &ov) || GetLastError() == ERROR_IO_PENDING) {
        GetOverlappedResult(pipe, &ov, &written, TRUE);
    }
}

void ServeClient(lxw::unique_file owned) {
    HANDLE pipe = owned.get();
    std::vector<uint8_t> pending;
    lxw::unique_handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE event = done.get();
    for (;;) {
        uint8_t buffer[640];
        OVERLAPPED ov{};
        ov.hEvent = event;
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, sizeof(buffer), nullptr, &ov) && GetLastError() != ERROR_IO_PENDING)
            break;
        if (!GetOverlappedResult(pipe, &ov, &got, TRUE)) break;
        pending.insert(pending.end(), buffer, buffer + got);
        while (pending.size() >= 64) {
            g_device.OnOutputReport(pending.data(), 64);
            pending.erase(pending.begin(), pending.begin() + 64);
        }
    }
    std::lock_guard<std::mutex> lock(g_clientsMutex);
    for (auto it = g_clients.begin(); it != g_clients.end(); ++it) {
        if (*it == pipe) {
            g_clients.erase(it);
            break;
        }
    }
    DisconnectNamedPipe(pipe);
}

void AcceptClients(std::wstring name) {
    for (;;) {
        lxw::unique_file pipe(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                               PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 64 * 256,
                                               64 * 256, 0, nullptr));
        if (!pipe) return;
        lxw::unique_handle connectDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        OVERLAPPED ov{};
        ov.hEvent = connectDone.get();
        bool connected = ConnectNamedPipe(pipe.get(), &ov) != FALSE;
        if (!connected) {
            DWORD e = GetLastError();
            DWORD ignored = 0;
            connected = e == ERROR_PIPE_CONNECTED ||
                        (e == ERROR_IO_PENDING && GetOverlappedResult(pipe.get(), &ov, &ignored, TRUE));
        }
        if (!connected) continue;
        {
            std::lock_guard<std::mutex> lock(g_clientsMutex);
            g_clients.push_back(pipe.get());
        }
        std::thread(ServeClient, std::move(pipe)).detach();
    }
}

// One contact as the frame reports it: record 1 is the contact, record 0 carries its state at the
// same place. Device units 0..0x7FFF.
void SendContact(uint16_t tick, int x, int y, uint16_t state) {
    const auto ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
    g_device.SendTouch(0x1000, tick, {{{ux, uy, 0x100, 0x100, state}, {ux, uy, 0x100, 0x100, state}}});
}

// A frame's report period.
void FramePause() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

std::string Answer(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "drag") {
        // drag x0 y0 x1 y1 moves: down at the start, the moves along the line, up at the end.
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0, moves = 0;
        if (!(words >> x0 >> y0 >> x1 >> y1 >> moves) || moves < 1) return "?";
        uint16_t tick = 100;
        SendContact(tick++, x0, y0, 2);
        for (int i = 1; i <= moves; ++i) {
            FramePause();
            SendContact(tick++, x0 + (x1 - x0) * i / moves, y0 + (y1 - y0) * i / moves, 2);
        }
        FramePause();
        SendContact(tick, x1, y1, 0);
        return "ok";
    }
    if (verb == "hold") {
        // hold x y ms: a contact that stays down in place, reported every frame, then lifts; the
        // broker answers at once.
        int x = 0, y = 0, ms = 0;
        if (!(words >> x >> y >> ms) || ms < 0) return "?";
        std::thread([x, y, ms] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            uint16_t tick = 500;
            SendContact(tick++, x, y, 2);
            while (std::chrono::steady_clock::now() < end) {
                FramePause();
                SendContact(tick++, x, y, 2);
            }
            SendContact(tick, x, y, 0);
        }).detach();
        return "ok";
    }
    if (line == "texts?") {
        // Every command text the device was given, in order.
        std::string texts;
        for (const auto& c : g_device.Commands()) texts += c.text + "|";
        return texts;
    }
    if (line == "touch") {
        g_device.SendTouch(0x1000, 1, {{{100, 200, 10, 10, 2}}});
        return "ok";
    }
    if (line == "msg") {
        g_device.SendTextMessage("MAIN", "hello");
        return "ok";
    }
    if (line == "raw?") {
        // The codes of the version packets the device was given, in hexadecimal.
        std::string codes;
        for (uint16_t code : g_device.RawCodes()) {
            char text[8];
            std::snprintf(text, sizeof(text), "%04x ", code);
            codes += text;
        }
        return codes;
    }
    if (line == "mode?") return g_device.LastInstantMode();
    if (line == "modes?") return std::to_string(g_device.InstantModeCount());
    if (line == "clear") {
        g_device.ClearLog();
        return "ok";
    }
    if (line == "stroke") {
        // Two records: record 1 goes down, moves and lifts; record 0 carries its state.
        for (uint16_t step = 0; step < 3; ++step) {
            const uint16_t state = step == 2 ? 0 : 2;
            g_device.SendTouch(
                0x1000, static_cast<uint16_t>(10 + step),
                {{{0, 0, 0, 0, 0},
                  {static_cast<uint16_t>(0x4000 + 0x100 * step), 0x4000, 0x100, 0x100, state}}});
        }
        return "ok";
    }
    if (verb == "gst") {
        // gst [byte]: a gesture of the main module, by default 0x85 (a zoom).
        std::string byte = "0x85";
        words >> byte;
        g_device.SendGesture(1, static_cast<uint8_t>(std::strtoul(byte.c_str(), nullptr, 0)), 0x4000, 0x2000,
                             "zoom in");
        return "ok";
    }
    if (line == "dvc") {
        // The main module's device state: flag 3, 2 objects, buttons 1, wheel 0xFF (one notch back),
        // mouse at (0x1234, 0x5678), touch at (0.5, 0.25), modifier 2, reserved 9, keys 4 to 9.
        Bytes state{3, 2, 1, 0xFF, 0x34, 0x12, 0x78, 0x56};
        for (float f : {0.5f, 0.25f}) {
            uint8_t raw[4];
            std::memcpy(raw, &f, 4);
            state.insert(state.end(), raw, raw + 4);
        }
        state.insert(state.end(), {2, 9, 4, 5, 6, 7, 8, 9});
        g_device.SendDeviceState(21, state);
        return "ok";
    }
    if (line == "objtpt") {
        // Camera 1's object ranges, then one contact down (record 1, its state in record 0).
        g_device.SendObjects(0x2000, 30, {{{0.25f, 0.5f}}, {{0.625f, 0.75f}}});
        g_device.SendTouch(0x1000, 31, {{{0, 0, 0, 0, 0}, {0x2000, 0x2000, 0x100, 0x100, 2}}});
        return "ok";
    }
    if (line == "itd") {
        // A 100-byte tracking block of camera 2 in two chunks, each packet with five detection
        // ranges (the first one also as floats).
        g_device.SendImageChunk(0x4802, 100, 0, Bytes(60, 3), 5, 0.25f, 0.75f);
        g_device.SendImageChunk(0x4802, 100, 60, Bytes(40, 4), 5, 0.25f, 0.75f);
        return "ok";
    }
    if (line == "prv") {
        for (int16_t row : {int16_t{1}, int16_t{0}, int16_t{-1}}) {
            g_device.SendPreviewRow(0x2000, 3, row, Bytes(8, static_cast<uint8_t>(0x40 + row)));
        }
        return "ok";
    }
    if (line == "cameras") {
        // A 3-row picture from each camera, rows interleaved: camera 1, camera 2, then their sub
        // cameras, in grays 0x11, 0x22, 0x33 and 0x44.
        const uint16_t parts[] = {0x2000, 0x4000, 0xA000, 0xC000};
        for (int16_t row : {int16_t{1}, int16_t{0}, int16_t{-1}}) {
            for (int k = 0; k < 4; ++k)
                g_device.SendPreviewRow(parts[k], 3, row, Bytes(8, static_cast<uint8_t>(0x11 * (k + 1))));
        }
        return "ok";
    }
    if (line == "ird") {
        g_device.SendImageChunk(0x2801, 100, 0, Bytes(60, 1));
        g_device.SendImageChunk(0x2801, 100, 60, Bytes(40, 2));
        return "ok";
    }
    if (line == "unplug") {
        // Every client's pipe breaks, as a pulled cable ends every open handle's reads.
        std::lock_guard<std::mutex> lock(g_clientsMutex);
        for (HANDLE pipe : g_clients) DisconnectNamedPipe(pipe);
        return "ok";
    }
    if (line == "plug") return "ok";  // new clients are accepted all along
    if (line == "ids?") {
        std::string ids;
        for (const auto& c : g_device.Commands()) ids += std::to_string(c.id) + " ";
        return ids;
    }
    return "?";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring tag = argv[1];
    g_device.SetSink([](const uint8_t* report, int length) {
        std::lock_guard<std::mutex> lock(g_clientsMutex);
        for (HANDLE pipe : g_clients) WriteAll(pipe, report, static_cast<DWORD>(length));
    });
    std::thread(AcceptClients, DataPipeName(tag)).detach();

    if (argc > 2 && std::wstring(argv[2]) == L"--stdio") {
        std::string request;
        while (std::getline(std::cin, request)) {
            if (!request.empty() && request.back() == '\r') request.pop_back();
            if (request == "quit") break;
            std::cout << Answer(request) << std::endl;
        }
        return 0;
    }

    lxw::unique_file controlPipe(CreateNamedPipeW(ControlPipeName(tag).c_str(), PIPE_ACCESS_DUPLEX,
                                                  PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    if (!controlPipe) return 3;
    HANDLE control = controlPipe.get();
    if (!ConnectNamedPipe(control, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 4;
    std::string line;
    for (;;) {
        char c;
        DWORD got = 0;
        if (!ReadFile(control, &c, 1, &got, nullptr) || got == 0) break;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line == "quit") break;
        std::string reply = Answer(line) + "\n";
        DWORD written = 0;
        WriteFile(control, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
        line.clear();
    }
    return 0;
}
