// The library module on a system without the device (as under Wine), and the Windows pieces
// under it: named shared memory, the lock's recovery from a dead holder, the process list.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <cstring>
#include <thread>

#include "Kv70Device.h"
#include "kv7_client_table.h"
#include "kv7_win.h"
#include "lxw/handles.h"

using namespace kv7_hid_library;

namespace {

template <class T>
T Bind(HMODULE m, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

std::wstring BinDir() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

// First in this program: nothing may have bound hid.dll before it.
TEST(Kv7Hid, BoundFromTheSystemFolderOnly) {
    ASSERT_EQ(GetModuleHandleW(L"hid.dll"), nullptr);
    const std::wstring planted = BinDir() + L"planted";
    ASSERT_NE(GetFileAttributesW((planted + L"\\hid.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(SetDllDirectoryW(planted.c_str()));
    {
        CKv7WinPlatform system;
        system.CreateTransport()->Count(0x2200, 0x3100, 1);
    }
    SetDllDirectoryW(nullptr);
    wchar_t mark[8] = {};
    EXPECT_EQ(GetEnvironmentVariableW(L"KV7_STAND_IN_HID_LOADED", mark, 8), 0u) << "planted hid.dll loaded";
    HMODULE hid = GetModuleHandleW(L"hid.dll");
    ASSERT_NE(hid, nullptr);
    wchar_t loaded[MAX_PATH] = {}, system[MAX_PATH] = {};
    GetModuleFileNameW(hid, loaded, MAX_PATH);
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(Lower(loaded).rfind(Lower(system) + L"\\", 0), 0u) << "loaded from " << Lower(loaded).c_str();
}

TEST(Kv7Module, WithoutADeviceOpenFailsWithNoDevice) {
    HMODULE lib = LoadLibraryW(L"VtrnKv702.dll");
    ASSERT_NE(lib, nullptr);
    for (const char* name :
         {"Kv7EnumDevice", "Kv7GetDevPath", "Kv7Open", "Kv7Close", "Kv7SetNotifyCallbacks",
          "Kv7GetHandleDevPath", "Kv7CheckResult", "Kv7SetInstantMode", "Kv7SendCommand", "Kv7SendRawReport",
          "Kv7QueryFirmwareVersion", "Kv7UseTopMostApplication", "Kv7GetLastError"}) {
        EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
    }
    auto enumDevice = Bind<int (*)(uint16_t, uint16_t, uint16_t)>(lib, "Kv7EnumDevice");
    auto getPath = Bind<const char* (*)(uint16_t, uint16_t, uint16_t, int)>(lib, "Kv7GetDevPath");
    auto open = Bind<void* (*)(uint16_t, uint16_t, uint16_t, int)>(lib, "Kv7Open");
    auto send = Bind<int (*)(void*, const char*, int, uint16_t)>(lib, "Kv7SendCommand");
    auto lastError = Bind<int (*)()>(lib, "Kv7GetLastError");
    ASSERT_TRUE(enumDevice && getPath && open && send && lastError);
    EXPECT_EQ(enumDevice(0x2200, 0x3100, 1), 0);
    EXPECT_STREQ(getPath(0x2200, 0x3100, 1, 0), "");
    EXPECT_EQ(open(0x2200, 0x3100, 1, 0), nullptr);
    EXPECT_EQ(lastError(), -1);
    EXPECT_EQ(send(nullptr, "touch_enable=1", 1, 100), 0);
    EXPECT_EQ(lastError(), -9);
    // Nothing was created on the way: no client table, no download flag.
    for (const char* name : {"Kv70Handle@SHARED_MEMORY", "Kv70DownloadCheck@SHARED_MEMORY"}) {
        lxw::unique_handle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name));
        EXPECT_FALSE(mapping) << name;
    }
    FreeLibrary(lib);
}

// The flat interface's 39 exports, each under its name and its ordinal.
TEST(Kv7Module, FlatExportsByNameAndOrdinal) {
    HMODULE lib = LoadLibraryW(L"VtrnKv702.dll");
    ASSERT_NE(lib, nullptr);
    for (const Kv70ExportName& e : kKv70Exports) {
        FARPROC byName = GetProcAddress(lib, e.name);
        EXPECT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(byName, GetProcAddress(lib, MAKEINTRESOURCEA(e.ordinal))) << e.name;
    }
    auto version = Bind<PFN_Kv70GetVersion>(lib, "Kv70GetVersion");
    auto create = Bind<PFN_CreateKv70Device>(lib, "CreateKv70Device");
    auto destroy = Bind<PFN_DestroyKv70Device>(lib, "DestroyKv70Device");
    auto open = Bind<PFN_Kv70Open>(lib, "Kv70Open");
    auto lastError = Bind<PFN_Kv70GetLastError>(lib, "Kv70GetLastError");
    auto path = Bind<PFN_Kv70GetDevPath>(lib, "Kv70GetDevPath");
    ASSERT_TRUE(version && create && destroy && open && lastError && path);
    EXPECT_EQ(version(nullptr), 0x2200);
    // Without a device: the open fails with the engine's reason, the path is empty, never null.
    Kv70DeviceCallbacks table{};
    HKV70DEVICE device = create(&table);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(open(device, 0x2200, 0x3100), 0);
    EXPECT_EQ(lastError(device), Kv70ErrNoDevice);
    ASSERT_NE(path(0), nullptr);
    EXPECT_STREQ(path(0), "");
    destroy(device);
    FreeLibrary(lib);
}

TEST(Kv7SharedMemory, CreateOpenAndRecoverFromADeadHolder) {
    const char* sem = "Kv7Test@SYNC";
    const char* map = "Kv7Test@MAP";
    CNamedSharedMemory first(kTableLockHolderOffset), second(kTableLockHolderOffset);
    bool created = false;
    ASSERT_TRUE(first.Create(sem, map, sizeof(Kv7SharedClientTable), &created));
    EXPECT_TRUE(created);
    ASSERT_TRUE(second.Create(sem, map, sizeof(Kv7SharedClientTable), &created));
    EXPECT_FALSE(created);
    ASSERT_TRUE(first.Lock());
    static_cast<uint8_t*>(first.GetData())[100] = 42;
    auto* holder =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(first.GetData()) + kTableLockHolderOffset);
    EXPECT_EQ(*holder, GetCurrentProcessId());
    EXPECT_EQ(static_cast<uint8_t*>(second.GetData())[100], 42);

    // A live holder keeps the lock: the second waiter gets it only after the unlock.
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        got = second.Lock();
        second.Unlock();
    });
    Sleep(2 * CNamedSharedMemory::kLockSlice + 200);
    EXPECT_FALSE(got.load());
    first.Unlock();
    waiter.join();
    EXPECT_TRUE(got.load());

    // A holder whose process is gone: the lock passes on after one slice.
    ASSERT_TRUE(first.Lock());
    DWORD dead = 0x7FFFFFFC;
    ASSERT_FALSE(Kv7ProcessAlive(dead));
    *holder = dead;
    const DWORD start = GetTickCount();
    ASSERT_TRUE(second.Lock());
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_EQ(*holder, GetCurrentProcessId());
    second.Unlock();
    ASSERT_TRUE(first.Lock());  // the semaphore's count came back with the unlock
    first.Unlock();
}

TEST(Kv7System, ProcessesAndLiveness) {
    CKv7WinPlatform system;
    std::vector<uint32_t> pids;
    ASSERT_TRUE(system.SnapshotProcesses(&pids));
    EXPECT_NE(std::find(pids.begin(), pids.end(), GetCurrentProcessId()), pids.end());
    EXPECT_TRUE(Kv7ProcessAlive(GetCurrentProcessId()));
    EXPECT_EQ(system.CurrentProcessId(), GetCurrentProcessId());

    // The HID transport finds nothing here and does nothing: no path, no open, no write.
    auto hid = system.CreateTransport();
    EXPECT_EQ(hid->Count(0x2200, 0x3100, 1), 0);
    EXPECT_EQ(hid->GetPath(0x2200, 0x3100, 1, 0), nullptr);
    EXPECT_FALSE(hid->Open(0x2200, 0x3100, 1, 0));
    EXPECT_FALSE(hid->IsOpen());
    uint8_t report[64] = {1};
    EXPECT_FALSE(hid->Write(report, 64));
    EXPECT_FALSE(hid->GetFeature(report, 64));
    EXPECT_EQ(hid->OpenPath(), nullptr);
    hid->Close();
}

}  // namespace
