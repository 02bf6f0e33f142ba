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
    explicit PipeTransport(std::wstring tag) : tag_(std::move(tag)) {}
    ~PipeTransport() override { Close(); }

    int Count(uint16_t v, uint16_t p, uint16_t i) override {
        return v == kSimVendor && p == kSimProduct && i == kSimInterface ? 1 : 0;
    }
    const char* GetPath(uint16_t v, uint16_t p, uint16_t i, int index) override {
        return Count(v, p, i) && index == 0 ? kSimPath : nullptr;
    }
    bool Open(uint16_t v, uint16_t p, uint16_t i, int index) override {
        if (!GetPath(v, p, i, index)) return false;
        const std::wstring name = DataPipeName(tag_);
        for (int attempt = 0; attempt < 50; ++attempt) {
            pipe_ = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
            if (pipe_ != INVALID_HANDLE_VALUE) break;
            WaitNamedPipeW(name.c_str(), 100);
        }
        if (pipe_ == INVALID_HANDLE_VALUE) return false;
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        open_ = true;
        reader_ = std::thread([this] { ReadLoop(); });
        return true;
    }
    bool IsOpen() override { return open_; }
    void SetReadCallbacks(const Kv7ReadCallbacks* c) override { callbacks_ = c ? *c : Kv7ReadCallbacks{}; }
    bool Write(const uint8_t* report, int length) override {
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (!open_) return false;
        uint8_t out[64] = {};
        std::memcpy(out, report, std::min(length, 64));
        OVERLAPPED ov{};
        ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD written = 0;
        bool ok = WriteFile(pipe_, out, 64, &written, &ov) || GetLastError() == ERROR_IO_PENDING;
        if (ok) ok = GetOverlappedResult(pipe_, &ov, &written, TRUE) && written == 64;
        CloseHandle(ov.hEvent);
        return ok;
    }
    bool GetFeature(uint8_t*, int) override { return false; }
    bool SetFeature(const uint8_t*, int) override { return false; }
    void Close() override {
        if (reader_.joinable()) {
            SetEvent(stop_);
            if (reader_.get_id() == std::this_thread::get_id()) return;
            reader_.join();
        }
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
        if (stop_) CloseHandle(stop_);
        pipe_ = INVALID_HANDLE_VALUE;
        stop_ = nullptr;
        open_ = false;
    }
    const char* OpenPath() override { return open_ ? kSimPath : nullptr; }

private:
    void ReadLoop() {
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        std::vector<uint8_t> pending;
        bool lost = false;
        for (;;) {
            uint8_t buffer[640];
            OVERLAPPED ov{};
            ov.hEvent = event;
            DWORD got = 0;
            if (!ReadFile(pipe_, buffer, sizeof(buffer), nullptr, &ov) &&
                GetLastError() != ERROR_IO_PENDING) {
                lost = true;
                break;
            }
            HANDLE waits[2] = {event, stop_};
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                CancelIo(pipe_);
                GetOverlappedResult(pipe_, &ov, &got, TRUE);
                break;
            }
            if (!GetOverlappedResult(pipe_, &ov, &got, FALSE)) {
                lost = true;
                break;
            }
            pending.insert(pending.end(), buffer, buffer + got);
            const size_t whole = pending.size() / 64 * 64;
            if (whole && callbacks_.data)
                callbacks_.data(pending.data(), static_cast<int>(whole), callbacks_.user);
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(whole));
        }
        CloseHandle(event);
        if (lost && WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0 && callbacks_.lost)
            callbacks_.lost(callbacks_.user);
    }

    std::wstring tag_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    HANDLE stop_ = nullptr;
    bool open_ = false;
    Kv7ReadCallbacks callbacks_;
    std::mutex writeMutex_;
    std::thread reader_;
};

}  // namespace

std::unique_ptr<IKv7Transport> CreatePipeTransport(const std::wstring& tag) {
    return std::make_unique<PipeTransport>(tag);
}

}  // namespace kv7sim
