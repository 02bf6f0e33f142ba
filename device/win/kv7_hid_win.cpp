/*
 * Finds HID interfaces through SetupAPI, opens the one that matches and moves reports in both
 * directions. An enumeration opens each interface just far enough to read its identity; Count and
 * GetPath filter that list, and Open uses the path found to open separate handles for queries,
 * reading and writing. A reader thread then passes incoming data to the callbacks until it is
 * stopped or reading fails, while writes and feature reports run on the caller's thread under a
 * mutex. Close signals the reader and joins it before it releases the handles the reader uses.
 */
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
#include "lxw/handles.h"
#include "kv7_text.h"
#include "kv7_win.h"

namespace kv7_hid_library {
namespace {

// hid.dll bound at run time, so that the library loads where it is missing and simply finds no
// device there. Bound on first use rather than inside the loader lock, and only from the system
// folder: a hid.dll in the program's folder, the current folder or the path is never loaded.
struct CHidDll {
    // Held by a static object, so the module stays loaded and the pointers below stay valid while
    // the program runs.
    lxw::unique_hmodule module;
    void(__stdcall* GetHidGuid)(LPGUID) = nullptr;
    BOOLEAN(__stdcall* GetPreparsedData)(HANDLE, PHIDP_PREPARSED_DATA*) = nullptr;
    BOOLEAN(__stdcall* FreePreparsedData)(PHIDP_PREPARSED_DATA) = nullptr;
    BOOLEAN(__stdcall* GetAttributes)(HANDLE, PHIDD_ATTRIBUTES) = nullptr;
    NTSTATUS(__stdcall* GetCaps)(PHIDP_PREPARSED_DATA, PHIDP_CAPS) = nullptr;
    BOOLEAN(__stdcall* SetNumInputBuffers)(HANDLE, ULONG) = nullptr;
    BOOLEAN(__stdcall* FlushQueue)(HANDLE) = nullptr;
    BOOLEAN(__stdcall* GetFeature)(HANDLE, PVOID, ULONG) = nullptr;
    BOOLEAN(__stdcall* SetFeature)(HANDLE, PVOID, ULONG) = nullptr;

    // These five are needed to list and identify interfaces. The other four may be missing and are
    // tested where they are used.
    bool HasCore() const {
        return GetHidGuid && GetPreparsedData && FreePreparsedData && GetAttributes && GetCaps;
    }

    static const CHidDll& Get() {
        static CHidDll dll;
        static std::once_flag once;
        // Loading is tried once per process. After a failure the pointers stay null and HasCore
        // goes on answering false.
        std::call_once(once, [] { dll.Load(); });
        return dll;
    }

private:
    template <class T>
    void Bind(T& fn, const char* name) {
        // A missing export gives null and is noticed only by a later test of the pointer.
        fn = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module.get(), name)));
    }
    void Load() {
        module.reset(LoadLibraryExW(L"hid.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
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

// Owner of a SetupDi device-information list.
struct DeviceInfoListTraits {
    using type = HDEVINFO;
    static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
    // SetupDiGetClassDevs signals failure with INVALID_HANDLE_VALUE and not with null, so both
    // count as empty.
    static bool valid(type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void close(type h) noexcept { SetupDiDestroyDeviceInfoList(h); }
};
using DeviceInfoList = lxw::UniqueHandle<DeviceInfoListTraits>;

// HidP_GetCaps reports success as HIDP_STATUS_SUCCESS, which is not zero; a test for 0 would
// refuse every interface.
constexpr NTSTATUS kHidpSuccess = static_cast<NTSTATUS>(0x00110000);

// The handles release themselves, but preparsed is a plain pointer that only Close frees. A move
// copies that pointer, so just one of the two records may be closed; Enumerate closes only those
// in its list.
struct HidInterface {
    std::string path;
    lxw::unique_file query;
    lxw::unique_file read;
    lxw::unique_file write;
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    HIDP_CAPS caps{};
    HIDD_ATTRIBUTES attributes{};
    bool open = false;

    // Query handle with preparsed data, attributes and capabilities.
    bool OpenForQuery(const CHidDll& hid) {
        // Zero access rights are enough for queries and also work on interfaces that the system
        // holds for itself, such as keyboards and mice.
        query.reset(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr));
        if (!query) return false;
        attributes.Size = sizeof(attributes);
        if (!hid.GetPreparsedData(query.get(), &preparsed) || !hid.GetAttributes(query.get(), &attributes) ||
            hid.GetCaps(preparsed, &caps) != kHidpSuccess) {
            // Frees the preparsed data when a later call in the chain was the one that failed.
            Close(hid);
            return false;
        }
        open = true;
        return true;
    }

    // Can be called again without harm, since each member is reset. The path and capabilities
    // stay, so open is what tells whether the record is usable.
    void Close(const CHidDll& hid) {
        query.reset();
        read.reset();
        write.reset();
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
    DeviceInfoList list(SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!list) return records;
    HDEVINFO info = list.get();
    records.reserve(8);
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof(data);
        if (!SetupDiEnumDeviceInterfaces(info, nullptr, &guid, index, &data)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
            continue;
        }
        DWORD size = 0;
        // Called without a buffer just to learn the size; its failure is expected and not tested.
        SetupDiGetDeviceInterfaceDetailW(info, &data, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            size = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        // Zero-filled and one character longer than asked for, so that the path ends in a
        // terminator in any case.
        std::vector<uint8_t> buffer(size + sizeof(wchar_t));
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        // The API wants the size of the fixed structure here, not of the whole buffer, and fails
        // otherwise.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        // One unreadable entry discards the whole list. The records opened so far are closed first
        // because their destructors would not free the preparsed data.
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
            // The length from WideCharToMultiByte includes the terminator: a three-letter path
            // gives 4, and the string is cut back to 3 so that it holds no trailing zero.
            path.resize(std::strlen(path.c_str()));
            record.path = path;
            record.OpenForQuery(hid);
        }
        // Added even when it could not be opened; Matches passes over it because its open flag is
        // false.
        records.push_back(std::move(record));
    }
    return records;
}

class CHidTransport final : public IKv7Transport {
public:
    CHidTransport() : m_hid(CHidDll::Get()) {}
    ~CHidTransport() override { Close(); }

    int Count(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber) override {
        if (!m_hid.HasCore()) return 0;
        auto records = Enumerate(m_hid);
        int count = 0;
        for (HidInterface& r : records) {
            if (Matches(r, vendorId, productId, interfaceNumber)) ++count;
            r.Close(m_hid);
        }
        return count;
    }

    const char* GetPath(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index) override {
        m_lookedUp.clear();
        if (!m_hid.HasCore()) return nullptr;
        auto records = Enumerate(m_hid);
        int seen = 0;
        bool found = false;
        for (HidInterface& r : records) {
            // The index counts matches only, because seen is raised after the match test. With
            // index 1, the first match compares 0 and is passed over, the second compares 1 and is
            // taken. The loop then runs on to close the remaining records.
            if (!found && Matches(r, vendorId, productId, interfaceNumber) && seen++ == index) {
                m_lookedUp = r.path;
                found = true;
            }
            r.Close(m_hid);
        }
        // The text belongs to the transport and is valid until the next GetPath or Open, both of
        // which overwrite it.
        return found ? m_lookedUp.c_str() : nullptr;
    }

    bool Open(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index) override {
        const char* path = GetPath(vendorId, productId, interfaceNumber, index);
        if (!path) return false;
        std::lock_guard<std::mutex> lock(m_writeMutex);
        m_open.path = path;
        if (!m_open.OpenForQuery(m_hid)) return false;
        // Overlapped access lets a read wait together with the stop signal and gives a write a
        // time limit.
        const DWORD flags = FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING;
        m_open.read.reset(CreateFileA(m_open.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags,
                                      nullptr));
        m_open.write.reset(CreateFileA(m_open.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags,
                                       nullptr));
        if (!m_open.read || !m_open.write) {
            m_open.Close(m_hid);
            return false;
        }
        for (HANDLE h : {m_open.read.get(), m_open.query.get()}) {
            // The larger input queue holds more reports while the reader is busy, and the flush
            // drops what came in before, so reading starts with new data.
            if (m_hid.SetNumInputBuffers) m_hid.SetNumInputBuffers(h, 512);
            if (m_hid.FlushQueue) m_hid.FlushQueue(h);
        }
        // A manual-reset event: once set it stays set, so each of the several waits in ReadLoop
        // sees the stop.
        m_stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!m_stop) {
            m_open.Close(m_hid);
            return false;
        }
        // Assigning to a thread that is still joinable ends the program, so a reopen needs a Close
        // first, even if the reader has already ended by itself.
        m_reader = std::thread([this] { ReadLoop(); });
        return true;
    }

    bool IsOpen() override {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        return m_open.open;
    }

    void SetReadCallbacks(const Kv7ReadCallbacks* callbacks) override {
        // The reader uses this copy without a lock, so the callbacks have to be set while no
        // reader is running.
        m_callbacks = callbacks ? *callbacks : Kv7ReadCallbacks{};
    }

    bool Write(const uint8_t* report, int length) override {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        if (!m_open.open || !m_open.write) return false;
        // Exactly one output report of the interface's length, whatever the caller holds.
        std::vector<uint8_t> out(std::max<size_t>(m_open.caps.OutputReportByteLength, 1), 0);
        // With an output length of 64, a 10-byte report is followed by 54 zeros and a 100-byte one
        // is cut to 64. A negative length copies nothing.
        std::memcpy(out.data(), report,
                    std::min<size_t>(out.size(), static_cast<size_t>(std::max(length, 0))));
        lxw::unique_handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event) return false;
        OVERLAPPED ov{};
        ov.hEvent = event.get();
        DWORD written = 0;
        bool ok;
        if (WriteFile(m_open.write.get(), out.data(), static_cast<DWORD>(out.size()), &written, &ov)) {
            ok = written == out.size();
        } else if (GetLastError() == ERROR_IO_PENDING) {
            // Waits up to a second with the mutex held, so feature calls and the last part of
            // Close wait as well.
            if (WaitForSingleObject(event.get(), 1000) == WAIT_OBJECT_0) {
                ok = GetOverlappedResult(m_open.write.get(), &ov, &written, FALSE) != FALSE;
            } else {
                // Cancelling only requests the end of the write. The wait below is needed because
                // the driver may still use ov and out, which are gone once this function returns.
                CancelIo(m_open.write.get());
                GetOverlappedResult(m_open.write.get(), &ov, &written,
                                    TRUE);  // the buffer stays ours until then
                ok = false;
            }
        } else {
            // Only a write refused at once sets the error code; a timeout leaves the earlier code
            // in place.
            Kv7SetLastErrorCode(GetLastError() == ERROR_DEVICE_NOT_CONNECTED ? Kv70ErrNoDevice
                                                                             : Kv70ErrSendFail);
            ok = false;
        }
        return ok;
    }

    bool GetFeature(uint8_t* buffer, int length) override {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        // The first byte of the buffer has to hold the report number on entry. The query handle is
        // not overlapped, so the call returns with the answer in place.
        return m_open.open && m_hid.GetFeature && buffer && length > 0 &&
               m_hid.GetFeature(m_open.query.get(), buffer, static_cast<ULONG>(length));
    }

    bool SetFeature(const uint8_t* buffer, int length) override {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        if (!m_open.open || !m_hid.SetFeature || !buffer || length <= 0) return false;
        // HidD_SetFeature takes a writable buffer, so the caller's constant data is copied first.
        std::vector<uint8_t> copy(buffer, buffer + length);
        return m_hid.SetFeature(m_open.query.get(), copy.data(), static_cast<ULONG>(length));
    }

    void Close() override {
        // The reader is stopped before the mutex is taken: it may need that mutex to close the
        // interface after a failed read, and joining it with the mutex held would deadlock.
        if (m_reader.joinable()) {
            SetEvent(m_stop.get());
            if (m_reader.get_id() == std::this_thread::get_id()) return;  // whoever deletes us joins
            m_reader.join();
        }
        std::lock_guard<std::mutex> lock(m_writeMutex);
        if (m_open.open) m_open.Close(m_hid);
        // Reset only after the join, because ReadLoop waits on this handle.
        m_stop.reset();
    }

    const char* OpenPath() override { return m_open.open ? m_open.path.c_str() : nullptr; }

private:
    static bool Matches(const HidInterface& r, uint16_t vendorId, uint16_t productId,
                        uint16_t interfaceNumber) {
        // The open test comes first, as the attributes are filled in only for a record that was
        // opened.
        return r.open && r.attributes.VendorID == vendorId && r.attributes.ProductID == productId &&
               Kv7InterfaceNumberFromPath(r.path.c_str()) == interfaceNumber;
    }

    // The read loop waits for a report or for the stop signal; a stop always ends it. A read
    // that fails for another reason than an unplug ends only that wait: reading goes on.
    void ReadLoop() {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        lxw::unique_handle readDone(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!readDone) return;
        HANDLE event = readDone.get();
        // Plain copies of the handles are enough, since Close joins this thread before it resets
        // them.
        HANDLE stop = m_stop.get();
        HANDLE file = m_open.read.get();
        const size_t reportLength = std::max<size_t>(m_open.caps.InputReportByteLength, 1);
        // Room for ten reports: an input length of 64 gives 640 bytes. The minimum of 1 above
        // keeps the buffer from being empty.
        std::vector<uint8_t> buffer(reportLength * 10);
        bool lost = false, failed = false;
        while (WaitForSingleObject(stop, 0) != WAIT_OBJECT_0) {
            OVERLAPPED ov{};
            ov.hEvent = event;
            DWORD got = 0;
            // A read that completes at once also sets the event, so both outcomes go on to the
            // same wait.
            if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &ov) &&
                GetLastError() != ERROR_IO_PENDING) {
                failed = true;
                break;
            }
            // When both are signalled the lower index wins, so a finished read is seen before the
            // stop; the stop is tested again before the data is passed on.
            HANDLE waits[2] = {event, stop};
            const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            if (r != WAIT_OBJECT_0) {
                CancelIo(file);
                // Waits until the cancelled read has really ended, because it may still write to
                // buffer and ov.
                GetOverlappedResult(file, &ov, &got, TRUE);
                break;
            }
            if (!GetOverlappedResult(file, &ov, &got, FALSE)) {
                if (GetLastError() == ERROR_DEVICE_NOT_CONNECTED) {
                    lost = true;
                    break;
                }
                // No data this time; a short wait on the stop signal keeps a lasting error from
                // spinning.
                WaitForSingleObject(stop, 10);
                continue;
            }
            if (got > 0 && m_callbacks.data && WaitForSingleObject(stop, 0) != WAIT_OBJECT_0) {
                m_callbacks.data(buffer.data(), static_cast<int>(std::min<size_t>(got, buffer.size())),
                                 m_callbacks.user);
            }
        }
        readDone.reset();
        // Runs on the reader thread, so a Close from inside the callback only signals the stop.
        // The interface stays open until a Close from another thread joins the reader.
        if (lost && m_callbacks.lost) {
            m_callbacks.lost(m_callbacks.user);
            return;
        }
        if (failed) {
            // A read that cannot even be started ends reading and closes the interface; later
            // writes fail because nothing is open.
            std::lock_guard<std::mutex> lock(m_writeMutex);
            m_open.Close(m_hid);
        }
    }

    const CHidDll& m_hid;
    std::string m_lookedUp;
    HidInterface m_open;
    Kv7ReadCallbacks m_callbacks;
    // Covers more than writes: feature calls, Open and Close take it as well. The reader takes it
    // only to close the interface after a failed read.
    std::mutex m_writeMutex;
    lxw::unique_handle m_stop;
    std::thread m_reader;
};

}  // namespace

// Each call gives a new, closed transport that the caller owns; deleting it stops the reader.
std::unique_ptr<IKv7Transport> Kv7CreateHidTransport() { return std::make_unique<CHidTransport>(); }

}  // namespace kv7_hid_library
