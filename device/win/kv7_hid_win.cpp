#include <windows.h>
#include <setupapi.h>
#include <hidsdi.h>
#include <hidpi.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kv7_handle.h"
#include "kv7_text.h"
#include "kv7_win.h"

namespace kv7_hid_library {
namespace {

// hid.dll bound by name, so that the library loads where it is missing and simply finds no
// device there. Bound on first use rather than inside the loader lock.
struct CHidDll {
    HMODULE module = nullptr;
    void(__stdcall* GetHidGuid)(LPGUID) = nullptr;
    BOOLEAN(__stdcall* GetPreparsedData)(HANDLE, PHIDP_PREPARSED_DATA*) = nullptr;
    BOOLEAN(__stdcall* FreePreparsedData)(PHIDP_PREPARSED_DATA) = nullptr;
    BOOLEAN(__stdcall* GetAttributes)(HANDLE, PHIDD_ATTRIBUTES) = nullptr;
    NTSTATUS(__stdcall* GetCaps)(PHIDP_PREPARSED_DATA, PHIDP_CAPS) = nullptr;
    BOOLEAN(__stdcall* SetNumInputBuffers)(HANDLE, ULONG) = nullptr;
    BOOLEAN(__stdcall* FlushQueue)(HANDLE) = nullptr;
    BOOLEAN(__stdcall* GetFeature)(HANDLE, PVOID, ULONG) = nullptr;
    BOOLEAN(__stdcall* SetFeature)(HANDLE, PVOID, ULONG) = nullptr;

    bool HasCore() const {
        return GetHidGuid && GetPreparsedData && FreePreparsedData && GetAttributes && GetCaps;
    }

    static const CHidDll& Get() {
        static CHidDll dll;
        static std::once_flag once;
        std::call_once(once, [] { dll.Load(); });
        return dll;
    }

private:
    template <class T>
    void Bind(T& fn, const char* name) {
        fn = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    void Load() {
        module = LoadLibraryA("hid.dll");
        if (!module) return;
        Bind(GetHidGuid, "HidD_GetHidGuid");
        Bind(GetPreparsedData, "HidD_GetPreparsedData");
        Bind(FreePreparsedData, "HidD_FreePreparsedData");
        Bind(GetAttributes, "HidD_GetAttributes");
        Bind(GetCaps, "HidP_GetCaps");
        Bind(SetNumInputBuffers, "HidD_SetNumInputBuffers");
        Bind(FlushQueue, "HidD_FlushQueue");
        Bind(GetFeature, "HidD_GetFeature");
        Bind(SetFeature, "HidD_SetFeature");
    }
};

constexpr NTSTATUS kHidpSuccess = static_cast<NTSTATUS>(0x00110000);

struct HidInterface {
    std::string path;
    HANDLE query = INVALID_HANDLE_VALUE;
    HANDLE read = INVALID_HANDLE_VALUE;
    HANDLE write = INVALID_HANDLE_VALUE;
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    HIDP_CAPS caps{};
    HIDD_ATTRIBUTES attributes{};
    bool open = false;

    // Query handle with preparsed data, attributes and capabilities.
    bool OpenForQuery(const CHidDll& hid) {
        query = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
        if (query == INVALID_HANDLE_VALUE) return false;
        attributes.Size = sizeof(attributes);
        if (!hid.GetPreparsedData(query, &preparsed) || !hid.GetAttributes(query, &attributes) ||
            hid.GetCaps(preparsed, &caps) != kHidpSuccess) {
            Close(hid);
            return false;
        }
        open = true;
        return true;
    }

    void Close(const CHidDll& hid) {
        for (HANDLE* h : {&query, &read, &write}) {
            if (*h != INVALID_HANDLE_VALUE) CloseHandle(*h);
            *h = INVALID_HANDLE_VALUE;
        }
        if (preparsed && hid.FreePreparsedData) hid.FreePreparsedData(preparsed);
        preparsed = nullptr;
        open = false;
    }
};

// Every HID interface present, each opened for information (records that failed stay closed).
std::vector<HidInterface> Enumerate(const CHidDll& hid) {
    std::vector<HidInterface> records;
    if (!hid.HasCore()) return records;
    GUID guid;
    hid.GetHidGuid(&guid);
    HDEVINFO info = SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (info == INVALID_HANDLE_VALUE) return records;
    records.reserve(8);
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof(data);
        if (!SetupDiEnumDeviceInterfaces(info, nullptr, &guid, index, &data)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
            continue;
        }
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailW(info, &data, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            size = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        std::vector<uint8_t> buffer(size + sizeof(wchar_t));
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(info, &data, detail, size, nullptr, nullptr)) {
            for (HidInterface& r : records) r.Close(hid);
            records.clear();
            break;
        }
        HidInterface record;
        const int length =
            WideCharToMultiByte(CP_THREAD_ACP, 0, detail->DevicePath, -1, nullptr, 0, nullptr, nullptr);
        if (length > 0) {
            std::string path(static_cast<size_t>(length), '\0');
            WideCharToMultiByte(CP_THREAD_ACP, 0, detail->DevicePath, -1, path.data(), length, nullptr,
                                nullptr);
            path.resize(std::strlen(path.c_str()));
            record.path = path;
            record.OpenForQuery(hid);
        }
        records.push_back(std::move(record));
    }
    SetupDiDestroyDeviceInfoList(info);
    return records;
}

class CHidTransport final : public IKv7Transport {
public:
    CHidTransport() : hid_(CHidDll::Get()) {}
    ~CHidTransport() override { Close(); }

    int Count(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber) override {
        if (!hid_.HasCore()) return 0;
        auto records = Enumerate(hid_);
        int count = 0;
        for (HidInterface& r : records) {
            if (Matches(r, vendorId, productId, interfaceNumber)) ++count;
            r.Close(hid_);
        }
        return count;
    }

    const char* GetPath(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index) override {
        lookedUp_.clear();
        if (!hid_.HasCore()) return nullptr;
        auto records = Enumerate(hid_);
        int seen = 0;
        bool found = false;
        for (HidInterface& r : records) {
            if (!found && Matches(r, vendorId, productId, interfaceNumber) && seen++ == index) {
                lookedUp_ = r.path;
                found = true;
            }
            r.Close(hid_);
        }
        return found ? lookedUp_.c_str() : nullptr;
    }

    bool Open(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index) override {
        const char* path = GetPath(vendorId, productId, interfaceNumber, index);
        if (!path) return false;
        std::lock_guard<std::mutex> lock(writeMutex_);
        open_.path = path;
        if (!open_.OpenForQuery(hid_)) return false;
        const DWORD flags = FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING;
        open_.read = CreateFileA(open_.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
        open_.write = CreateFileA(open_.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
        if (open_.read == INVALID_HANDLE_VALUE || open_.write == INVALID_HANDLE_VALUE) {
            open_.Close(hid_);
            return false;
        }
        for (HANDLE h : {open_.read, open_.query}) {
            if (hid_.SetNumInputBuffers) hid_.SetNumInputBuffers(h, 512);
            if (hid_.FlushQueue) hid_.FlushQueue(h);
        }
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!stop_) {
            open_.Close(hid_);
            return false;
        }
        reader_ = std::thread([this] { ReadLoop(); });
        return true;
    }

    bool IsOpen() override {
        std::lock_guard<std::mutex> lock(writeMutex_);
        return open_.open;
    }

    void SetReadCallbacks(const Kv7ReadCallbacks* callbacks) override {
        callbacks_ = callbacks ? *callbacks : Kv7ReadCallbacks{};
    }

    bool Write(const uint8_t* report, int length) override {
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (!open_.open || open_.write == INVALID_HANDLE_VALUE) return false;
        // Exactly one output report of the interface's length, whatever the caller holds.
        std::vector<uint8_t> out(std::max<size_t>(open_.caps.OutputReportByteLength, 1), 0);
        std::memcpy(out.data(), report,
                    std::min<size_t>(out.size(), static_cast<size_t>(std::max(length, 0))));
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!event) return false;
        OVERLAPPED ov{};
        ov.hEvent = event;
        DWORD written = 0;
        bool ok;
        if (WriteFile(open_.write, out.data(), static_cast<DWORD>(out.size()), &written, &ov)) {
            ok = written == out.size();
        } else if (GetLastError() == ERROR_IO_PENDING) {
            if (WaitForSingleObject(event, 1000) == WAIT_OBJECT_0) {
                ok = GetOverlappedResult(open_.write, &ov, &written, FALSE) != FALSE;
            } else {
                CancelIo(open_.write);
                GetOverlappedResult(open_.write, &ov, &written, TRUE);  // the buffer stays ours until then
                ok = false;
            }
        } else {
            Kv7SetLastErrorCode(GetLastError() == ERROR_DEVICE_NOT_CONNECTED ? Kv70ErrorNoDevice
                                                                             : Kv70ErrorSendFail);
            ok = false;
        }
        CloseHandle(event);
        return ok;
    }

    bool GetFeature(uint8_t* buffer, int length) override {
        std::lock_guard<std::mutex> lock(writeMutex_);
        return open_.open && hid_.GetFeature && buffer && length > 0 &&
               hid_.GetFeature(open_.query, buffer, static_cast<ULONG>(length));
    }

    bool SetFeature(const uint8_t* buffer, int length) override {
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (!open_.open || !hid_.SetFeature || !buffer || length <= 0) return false;
        std::vector<uint8_t> copy(buffer, buffer + length);
        return hid_.SetFeature(open_.query, copy.data(), static_cast<ULONG>(length));
    }

    void Close() override {
        if (reader_.joinable()) {
            SetEvent(stop_);
            if (reader_.get_id() == std::this_thread::get_id()) return;  // whoever deletes us joins
            reader_.join();
        }
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (open_.open) open_.Close(hid_);
        if (stop_) CloseHandle(stop_);
        stop_ = nullptr;
    }

    const char* OpenPath() override { return open_.open ? open_.path.c_str() : nullptr; }

private:
    static bool Matches(const HidInterface& r, uint16_t vendorId, uint16_t productId,
                        uint16_t interfaceNumber) {
        return r.open && r.attributes.VendorID == vendorId && r.attributes.ProductID == productId &&
               Kv7InterfaceNumberFromPath(r.path.c_str()) == interfaceNumber;
    }

    // The read loop waits for a report or for the stop signal; a stop always ends it.
    void ReadLoop() {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!event) return;
        const size_t reportLength = std::max<size_t>(open_.caps.InputReportByteLength, 1);
        std::vector<uint8_t> buffer(reportLength * 10);
        bool lost = false, failed = false;
        while (WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0) {
            OVERLAPPED ov{};
            ov.hEvent = event;
            DWORD got = 0;
            if (!ReadFile(open_.read, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &ov) &&
                GetLastError() != ERROR_IO_PENDING) {
                failed = true;
                break;
            }
            HANDLE waits[2] = {event, stop_};
            const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            if (r != WAIT_OBJECT_0) {
                CancelIo(open_.read);
                GetOverlappedResult(open_.read, &ov, &got, TRUE);
                break;
            }
            if (!GetOverlappedResult(open_.read, &ov, &got, FALSE)) {
                if (GetLastError() == ERROR_DEVICE_NOT_CONNECTED)
                    lost = true;
                else
                    failed = true;
                break;
            }
            if (got > 0 && callbacks_.data && WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0) {
                callbacks_.data(buffer.data(), static_cast<int>(std::min<size_t>(got, buffer.size())),
                                callbacks_.user);
            }
        }
        CloseHandle(event);
        if (lost && callbacks_.lost) {
            callbacks_.lost(callbacks_.user);
            return;
        }
        if (failed) {
            // A read error other than an unplug ends reading and closes the interface; later
            // writes fail because nothing is open.
            std::lock_guard<std::mutex> lock(writeMutex_);
            open_.Close(hid_);
        }
    }

    const CHidDll& hid_;
    std::string lookedUp_;
    HidInterface open_;
    Kv7ReadCallbacks callbacks_;
    std::mutex writeMutex_;
    HANDLE stop_ = nullptr;
    std::thread reader_;
};

}  // namespace

std::unique_ptr<IKv7Transport> Kv7CreateHidTransport() { return std::make_unique<CHidTransport>(); }

}  // namespace kv7_hid_library
