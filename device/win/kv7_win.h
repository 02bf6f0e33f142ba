#pragma once
// Windows side of the device library: the HID transport, named shared memory with a lock that
// survives a dead holder, the process list and the foreground window.

#include <windows.h>

#include <memory>

#include "lxw/handles.h"

#include "kv7_platform.h"

namespace kv7_hid_library {

// HID interfaces through hid.dll (bound by name on first use) and SetupDi enumeration.
std::unique_ptr<IKv7Transport> Kv7CreateHidTransport();

class CNamedSharedMemory final : public IKv7SharedMemory {
public:
    explicit CNamedSharedMemory(int lockHolderOffset) : m_holderOffset(lockHolderOffset) {}
    ~CNamedSharedMemory() override { Close(); }
    bool Create(const char* semaphoreName, const char* mappingName, uint32_t size, bool* created) override;
    bool Lock() override;
    void Unlock() override;
    void* GetData() override { return m_view.get(); }
    void Close() override;

    // How long one wait for the lock lasts before the holder is looked at.
    static constexpr DWORD kLockSlice = 500;

private:
    uint32_t* HolderWord() const;

    int m_holderOffset;
    lxw::unique_handle m_semaphore;
    lxw::unique_handle m_mapping;
    lxw::unique_view m_view;
    uint32_t m_size = 0;
};

// True unless the process is known to have ended.
bool Kv7ProcessAlive(DWORD processId);

// The system as the library uses it; tests replace the transport.
class CKv7WinPlatform : public IKv7Platform {
public:
    std::unique_ptr<IKv7Transport> CreateTransport() override { return Kv7CreateHidTransport(); }
    std::unique_ptr<IKv7SharedMemory> CreateSharedMemory(int lockHolderOffset) override {
        return std::make_unique<CNamedSharedMemory>(lockHolderOffset);
    }
    uint32_t CurrentProcessId() override { return GetCurrentProcessId(); }
    bool SnapshotProcesses(std::vector<uint32_t>* processIds) override;
    bool ForegroundProcess(uint32_t* processId) override;
    void OnThreadStart(int priorityClass) override;
};

}  // namespace kv7_hid_library
