/*
 * Carries 64-byte reports between the engine and the simulated device over a named pipe that is a
 * plain byte stream. Open connects and starts a reader thread, which cuts the stream back into
 * whole reports for the data callback, while Write sends on the caller's thread through the same
 * overlapped handle. The reader uses the callbacks without a lock, so they belong in place before
 * Open. Close stops and joins the reader before it drops the handles, and must come before another
 * Open, because assigning to a joinable std::thread ends the program.
 */
#include "win_pipe_transport.h"

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace kv7_hid_library;

namespace kv7sim {

std::wstring DataPipeName(const std::wstring& tag) { return L"\\\\.\\pipe\\kv7sim-data-" + tag; }
std::wstring ControlPipeName(const std::wstring& tag) { return L"\\\\.\\pipe\\kv7sim-ctl-" + tag; }

namespace {

class PipeTransport final : public IKv7Transport {
public:
    explicit PipeTransport(std::wstring tag) : m_tag(std::move(tag)) {}
    ~PipeTransport() override { Close(); }

    // Compares the ids only and never touches the pipe, so the device counts as present even when
    // no broker is running.
    int Count(uint16_t v, uint16_t p, uint16_t i) override {
        return v == kSimVendor && p == kSimProduct && i == kSimInterface ? 1 : 0;
    }
    const char* GetPath(uint16_t v, uint16_t p, uint16_t i, int index) override {
        return Count(v, p, i) && index == 0 ? kSimPath : nullptr;
    }
    bool Open(uint16_t v, uint16_t p, uint16_t i, int index) override {
        if (!GetPath(v, p, i, index)) return false;
        const std::wstring name = DataPipeName(m_tag);
        // Between two clients the broker may have no free pipe instance, so a failed open is
        // retried. WaitNamedPipeW waits up to 100 ms for a busy pipe but returns at once if the
        // name does not exist, so the 50 attempts can pass quickly without a broker.
        for (int attempt = 0; attempt < 50; ++attempt) {
            m_pipe.reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OVERLAPPED, nullptr));
            if (m_pipe) break;
            WaitNamedPipeW(name.c_str(), 100);
        }
        if (!m_pipe) return false;
        // Manual reset keeps the stop signal set for both the reader's wait and its later check
        // for a lost pipe. It must exist before the thread starts, which copies the raw handle.
        m_stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        m_open = true;
        m_reader = std::thread([this] { ReadLoop(); });
        return true;
    }
    bool IsOpen() override { return m_open; }
    void SetReadCallbacks(const Kv7ReadCallbacks* c) override { m_callbacks = c ? *c : Kv7ReadCallbacks{}; }
    bool Write(const uint8_t* report, int length) override {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        if (!m_open) return false;
        // The broker splits the stream every 64 bytes, so a short report is padded with zeros (10
        // bytes get 54 more) and a longer one is cut; any other size would shift all later
        // reports.
        uint8_t out[64] = {};
        std::memcpy(out, report, std::min(length, 64));
        lxw::unique_handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        OVERLAPPED ov{};
        ov.hEvent = done.get();
        DWORD written = 0;
        bool ok = WriteFile(m_pipe.get(), out, 64, &written, &ov) || GetLastError() == ERROR_IO_PENDING;
        // Waits for completion because the buffer and OVERLAPPED are on this stack. The write has
        // its own event, as a read is usually pending on the same handle.
        if (ok) ok = GetOverlappedResult(m_pipe.get(), &ov, &written, TRUE) && written == 64;
        return ok;
    }
    bool GetFeature(uint8_t*, int) override { return false; }
    bool SetFeature(const uint8_t*, int) override { return false; }
    void Close() override {
        if (m_reader.joinable()) {
            SetEvent(m_stop.get());
            // A callback may call Close on the reader thread, which cannot join itself. It only
            // signals the stop; the handles and m_open stay until a Close from another thread.
            if (m_reader.get_id() == std::this_thread::get_id()) return;
            m_reader.join();
        }
        // Locked only after the join: a callback still inside Write needs this mutex, and holding
        // it earlier would deadlock. It also lets a write in progress finish before the pipe goes.
        std::lock_guard<std::mutex> lock(m_writeMutex);
        m_pipe.reset();
        m_stop.reset();
        m_open = false;
    }
    const char* OpenPath() override { return m_open ? kSimPath : nullptr; }

private:
    void ReadLoop() {
        lxw::unique_handle readDone(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        HANDLE event = readDone.get();
        HANDLE pipe = m_pipe.get();
        HANDLE stop = m_stop.get();
        std::vector<uint8_t> pending;
        bool lost = false;
        for (;;) {
            uint8_t buffer[640];
            OVERLAPPED ov{};
            ov.hEvent = event;
            DWORD got = 0;
            if (!ReadFile(pipe, buffer, sizeof(buffer), nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) {
                lost = true;
                break;
            }
            HANDLE waits[2] = {event, stop};
            // If both events are set the lower index wins, so a finished read is delivered before
            // the stop is seen.
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                CancelIo(pipe);
                // The cancelled read must have ended before the loop is left, since it could still
                // write to buffer and ov. CancelIo affects only this thread's requests, not a
                // Write elsewhere.
                GetOverlappedResult(pipe, &ov, &got, TRUE);
                break;
            }
            if (!GetOverlappedResult(pipe, &ov, &got, FALSE)) {
                lost = true;
                break;
            }
            pending.insert(pending.end(), buffer, buffer + got);
            // With 150 bytes pending, 128 go out as two reports in one call and 22 wait for the
            // next read. Without a data callback whole reports are dropped.
            const size_t whole = pending.size() / 64 * 64;
            if (whole && m_callbacks.data)
                m_callbacks.data(pending.data(), static_cast<int>(whole), m_callbacks.user);
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(whole));
        }
        // A read that fails after the stop was signalled belongs to our own Close and is not
        // reported as a loss. A real loss leaves m_open true until Close.
        if (lost && WaitForSingleObject(stop, 0) != WAIT_OBJECT_0 && m_callbacks.lost)
            m_callbacks.lost(m_callbacks.user);
    }

    std::wstring m_tag;
    lxw::unique_file m_pipe;
    lxw::unique_handle m_stop;
    bool m_open = false;
    Kv7ReadCallbacks m_callbacks;
    std::mutex m_writeMutex;
    std::thread m_reader;
};

}  // namespace

std::unique_ptr<IKv7Transport> CreatePipeTransport(const std::wstring& tag) {
    return std::make_unique<PipeTransport>(tag);
}

}  // namespace kv7sim
