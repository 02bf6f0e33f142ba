/*
 * Puts plain C calls in front of the device handle class; the HKV7 a program holds is the handle's
 * own pointer. A platform must be installed before devices can be counted or opened, because
 * transports and handles are made from it. A call on an open handle then checks its pointers,
 * counts itself in through CallScope, clears the last error and forwards to the handle. In the
 * other direction CKv7NotifyTable carries the handle's notifications to the callbacks. The
 * platform pointer, the last error and the path buffer are shared by the whole process.
 */
#include "kv7_api.h"

#include <atomic>
#include <cstring>
#include <memory>

using namespace kv7_hid_library;

namespace kv7_hid_library {
namespace {
// Not owned: the installed platform must outlive every handle opened on it.
std::atomic<IKv7Platform*> g_platform{nullptr};
char g_devPath[532];

// Forwards the handle's notifications to a table of plain callbacks.
class CKv7NotifyTable final : public CKv7Handle::IKv7HandleNotify {
public:
    // The table is copied, so the caller's structure may go away after Kv7SetNotifyCallbacks
    // returns; what UserData points to must stay. Entries left null are skipped.
    explicit CKv7NotifyTable(const Kv7HandleNotifyCallbacks& table) : m_table(table) {}
    void OnWait(const Kv7DeviceInfo* d) override {
        if (m_table.OnWait) m_table.OnWait(d->handle, m_table.UserData);
    }
    void OnDeviceLost(const Kv7DeviceInfo* d) override {
        if (m_table.OnDeviceLost) m_table.OnDeviceLost(d->handle, m_table.UserData);
    }
    bool OnRawInput(const Kv7DeviceInfo* d, const uint8_t* report, int length) override {
        // Only an answer of exactly 1 counts as true; a missing callback or any other value gives
        // false.
        return m_table.OnRawInput && m_table.OnRawInput(d->handle, report, length, m_table.UserData) == 1;
    }
    void OnFirmwareDownload(const Kv7DeviceInfo* d, bool downloading) override {
        if (m_table.OnFirmwareDownload)
            m_table.OnFirmwareDownload(d->handle, downloading ? 1 : 0, m_table.UserData);
    }
    void OnReport(const Kv7DeviceInfo* d, const Kv7Report* report, bool waited) override {
        if (m_table.OnReport) m_table.OnReport(d->handle, report, waited ? 1 : 0, m_table.UserData);
    }

private:
    Kv7HandleNotifyCallbacks m_table;
};

// Counts a library call in and out of its handle, so that a close from inside the call (a
// callback during a synchronous wait) deletes the handle only when the call has left it.
class CallScope {
public:
    explicit CallScope(HKV7 h) : m_handle(h) {
        if (m_handle) m_handle->EnterCall();
    }
    ~CallScope() {
        if (m_handle) m_handle->LeaveCall();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    HKV7 m_handle;
};

// Used before CallScope is built, so a refused call neither touches the handle nor clears the
// error: it leaves Kv70ErrInvalidParameter behind.
bool Check(const void* p) {
    if (!p) {
        Kv7SetLastErrorCode(Kv70ErrInvalidParameter);
        return false;
    }
    return true;
}

}  // namespace

void Kv7SetPlatform(IKv7Platform* platform) { g_platform.store(platform); }
IKv7Platform* Kv7GetPlatform() { return g_platform.load(); }

}  // namespace kv7_hid_library

extern "C" {

int Kv7EnumDevice(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber) {
    IKv7Platform* platform = Kv7GetPlatform();
    // No platform means no devices; the last error is left as it was.
    if (!platform) return 0;
    return platform->CreateTransport()->Count(vendorId, productId, interfaceNumber);
}

const char* Kv7GetDevPath(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index) {
    // Clearing the whole buffer gives an empty string when nothing is found, and ends the text
    // after strncpy, which writes no zero when it fills its limit of 528 characters. The result
    // lasts until the next call.
    std::memset(g_devPath, 0, sizeof(g_devPath));
    if (IKv7Platform* platform = Kv7GetPlatform()) {
        auto probe = platform->CreateTransport();
        // The text is copied while probe, which supplied it, is still in scope.
        if (const char* path = probe->GetPath(vendorId, productId, interfaceNumber, index)) {
            std::strncpy(g_devPath, path, sizeof(g_devPath) - 4);
        }
    }
    return g_devPath;
}

HKV7 Kv7Open(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index) {
    IKv7Platform* platform = Kv7GetPlatform();
    if (!platform) {
        Kv7SetLastErrorCode(Kv70ErrNoDevice);
        return nullptr;
    }
    auto* handle = new CKv7Handle(platform);
    if (!handle->Open(vendorId, productId, interfaceNumber, index)) {
        // The error is saved across the delete, as tearing down the handle may set another one and
        // hide why the open failed.
        const int error = Kv7LastErrorCode();
        delete handle;
        Kv7SetLastErrorCode(error);
        return nullptr;
    }
    return handle;
}

void Kv7Close(HKV7 handle) { CKv7Handle::Destroy(handle); }

int Kv7SetNotifyCallbacks(HKV7 handle, const Kv7HandleNotifyCallbacks* callbacks) {
    if (!Check(handle) || !Check(callbacks)) return 0;
    CallScope scope(handle);
    Kv7SetLastErrorCode(Kv70ErrNone);
    // Replaces the previous table as a whole; callbacks from two tables are not combined.
    handle->SetNotify(std::make_shared<CKv7NotifyTable>(*callbacks));
    return 1;
}

const char* Kv7GetHandleDevPath(HKV7 handle) {
    // A null handle gives a null pointer here, unlike Kv7GetDevPath, which answers with an empty
    // string.
    if (!Check(handle)) return nullptr;
    CallScope scope(handle);
    Kv7SetLastErrorCode(Kv70ErrNone);
    return handle->DevicePath();
}

const char* Kv7CheckResult(const char* text) {
    // Passes the text through unchanged and sets the error to match, so a non-null text also
    // clears an earlier error.
    Kv7SetLastErrorCode(text ? Kv70ErrNone : Kv70ErrInvalidParameter);
    return text;
}

int Kv7SetInstantMode(HKV7 handle, int mask, uint16_t expiration, int gestureMask) {
    if (!Check(handle)) return 0;
    CallScope scope(handle);
    Kv7SetLastErrorCode(Kv70ErrNone);
    // Zero and negative results both become 0.
    return handle->SetInstantMode(mask, expiration, gestureMask) > 0 ? 1 : 0;
}

int Kv7SendCommand(HKV7 handle, const char* text, int async, uint16_t timeout) {
    if (!Check(handle) || !Check(text)) return 0;
    CallScope scope(handle);
    Kv7SetLastErrorCode(Kv70ErrNone);
    // Only async == 1 means asynchronous; 2 would wait like 0. The handle's own number is
    // returned, not reduced to 1 or 0 as in Kv7SendRawReport.
    return handle->SendCommand(text, async == 1, timeout);
}

int Kv7SendRawReport(HKV7 handle, const uint8_t* report, uint16_t length, int async, uint16_t timeout) {
    if (!Check(handle) || !Check(report)) return 0;
    CallScope scope(handle);
    Kv7SetLastErrorCode(Kv70ErrNone);
    return handle->SendRawReport(report, length, async == 1, timeout) ? 1 : 0;
}

int Kv7QueryFirmwareVersion(HKV7 handle, uint16_t partBits, int* probeAnswer, int async, uint16_t timeout) {
    // probeAnswer is required even for an asynchronous query.
    if (!Check(handle) || !Check(probeAnswer)) return 0;
    CallScope scope(handle);
    Kv7SetLastErrorCode(Kv70ErrNone);
    return handle->QueryFirmwareVersion(partBits, probeAnswer, async == 1, timeout) ? 1 : 0;
}

void Kv7UseTopMostApplication(HKV7 handle, int use) {
    if (!Check(handle)) return;
    CallScope scope(handle);
    Kv7SetLastErrorCode(Kv70ErrNone);
    handle->UseTopMostApplication(use == 1);
}

// Reads without clearing, so repeated calls give the same answer until another call changes it.
int Kv7GetLastError() { return Kv7LastErrorCode(); }

}  // extern "C"
