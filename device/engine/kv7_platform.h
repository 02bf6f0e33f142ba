#pragma once
// What the handle engine needs of the system, as interfaces: the HID transport of one device
// object, named shared memory with its lock, and the process list. The library itself installs
// the Windows implementations; tests install their own (a simulated device, an in-process table).

#include <cstdint>
#include <memory>
#include <vector>

namespace kv7_hid_library {

// Read-callback record given by the handle: data arrives and the device is lost on the read
// thread. Any entry may be null.
struct Kv7ReadCallbacks {
    void* user = nullptr;
    void (*lost)(void* user) = nullptr;
    void (*data)(const uint8_t* data, int length, void* user) = nullptr;
};

// One device object (`CHIDDevice`): enumeration, one open interface, its read thread and writes.
class IKv7Transport {
public:
    virtual ~IKv7Transport() = default;
    virtual int Count(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber) = 0;
    // Path of the index-th match; valid until the next lookup on this object; null when none.
    virtual const char* GetPath(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber,
                                int index) = 0;
    virtual bool Open(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index) = 0;
    virtual bool IsOpen() = 0;
    virtual void SetReadCallbacks(const Kv7ReadCallbacks* callbacks) = 0;
    // One 64-byte output report.
    virtual bool Write(const uint8_t* report, int length) = 0;
    virtual bool GetFeature(uint8_t* buffer, int length) = 0;
    virtual bool SetFeature(const uint8_t* buffer, int length) = 0;
    // Stops the read thread (waiting for it unless called on it) and closes the interface.
    virtual void Close() = 0;
    virtual const char* OpenPath() = 0;
};

// Named shared memory with a lock that serialises every access across processes.
class IKv7SharedMemory {
public:
    virtual ~IKv7SharedMemory() = default;
    virtual bool Create(const char* lockName, const char* mappingName, uint32_t size, bool* created) = 0;
    // False when the lock could not be had (the memory must then be left alone).
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
    virtual void* GetData() = 0;
    virtual void Close() = 0;
};

class IKv7Platform {
public:
    virtual ~IKv7Platform() = default;
    virtual std::unique_ptr<IKv7Transport> CreateTransport() = 0;
    // `lockHolderOffset` names a 32-bit word of the memory where the lock's holder is recorded,
    // so that a holder that died can be recovered from; -1 when the memory has none.
    virtual std::unique_ptr<IKv7SharedMemory> CreateSharedMemory(int lockHolderOffset) = 0;
    virtual uint32_t CurrentProcessId() = 0;
    virtual bool SnapshotProcesses(std::vector<uint32_t>* processIds) = 0;
    // Process owning the foreground window; false when there is none.
    virtual bool ForegroundProcess(uint32_t* processId) = 0;
    // Called first on every thread the engine starts, with its priority class (0 idle, 1 normal,
    // 2 time-critical).
    virtual void OnThreadStart(int /*priorityClass*/) {}
    // False lets a test drive the instant-mode timer by hand, tick by tick.
    virtual bool RunTimerThread() { return true; }
};

}  // namespace kv7_hid_library
