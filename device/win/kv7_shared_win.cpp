#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <cstring>
#include <string>

#include "kv7_lock.h"
#include "kv7_win.h"

namespace kv7_hid_library {
namespace {

// Every process of the interactive user may open the objects, elevated or not: the user, the
// system and administrators get full access, and the medium integrity label keeps processes
// without elevation from being locked out of objects that an elevated one created.
class UserSecurity {
public:
    UserSecurity() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        BYTE buffer[256];
        DWORD length = 0;
        std::string sid;
        if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &length)) {
            char* text = nullptr;
            if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
                sid = text;
                LocalFree(text);
            }
        }
        CloseHandle(token);
        if (sid.empty()) return;
        const std::string sddl = "D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;" + sid + ")S:(ML;;NW;;;ME)";
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                                  nullptr)) {
            descriptor_ = nullptr;
        }
    }
    ~UserSecurity() {
        if (descriptor_) LocalFree(descriptor_);
    }
    SECURITY_ATTRIBUTES Attributes() const {
        SECURITY_ATTRIBUTES sa{sizeof(sa), descriptor_, TRUE};
        return sa;
    }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

SECURITY_ATTRIBUTES ObjectAttributes() {
    static const UserSecurity security;
    return security.Attributes();
}

}  // namespace

bool Kv7ProcessAlive(DWORD processId) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return !ended;
}

bool CNamedSharedMemory::Create(const char* semaphoreName, const char* mappingName, uint32_t size,
                                bool* created) {
    Close();
    SECURITY_ATTRIBUTES sa = ObjectAttributes();
    semaphore_ = CreateSemaphoreA(&sa, 1, 1, semaphoreName);
    if (!semaphore_) semaphore_ = CreateSemaphoreA(nullptr, 1, 1, semaphoreName);
    if (!semaphore_) return false;
    const bool locked = Lock();
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, size, mappingName);
    if (!mapping_)
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, mappingName);
    const DWORD error = GetLastError();
    if (created) *created = mapping_ && error != ERROR_ALREADY_EXISTS;
    if (mapping_) view_ = MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    size_ = size;
    if (!view_) {
        if (locked) ReleaseSemaphore(semaphore_, 1, nullptr);
        if (mapping_) CloseHandle(mapping_);
        CloseHandle(semaphore_);
        mapping_ = semaphore_ = nullptr;
        return false;
    }
    if (locked) Unlock();
    return true;
}

uint32_t* CNamedSharedMemory::HolderWord() const {
    if (holderOffset_ < 0 || !view_ || static_cast<uint32_t>(holderOffset_) + 4 > size_) return nullptr;
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(view_) + holderOffset_);
}

bool CNamedSharedMemory::Lock() {
    if (!semaphore_) return false;
    const uint32_t self = GetCurrentProcessId();
    int unknownTimeouts = 0;
    for (;;) {
        const DWORD r = WaitForSingleObject(semaphore_, kLockSlice);
        if (r == WAIT_OBJECT_0) {
            if (uint32_t* holder = HolderWord()) Kv7MarkLockHeld(holder, self);
            return true;
        }
        if (r != WAIT_TIMEOUT) return false;
        uint32_t* holder = HolderWord();
        // Memory without a holder word is never taken over: give up after one more slice.
        if (!holder) {
            if (++unknownTimeouts >= 2) return false;
            continue;
        }
        // The semaphore stays taken: the dead holder's count passes to us and our Unlock
        // returns it.
        if (Kv7TryRecoverLock(holder, self, &unknownTimeouts, 4,
                              [](uint32_t pid) { return Kv7ProcessAlive(pid); })) {
            return true;
        }
    }
}

void CNamedSharedMemory::Unlock() {
    if (!semaphore_) return;
    if (uint32_t* holder = HolderWord()) Kv7MarkLockFree(holder);
    ReleaseSemaphore(semaphore_, 1, nullptr);
}

void CNamedSharedMemory::Close() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
    if (semaphore_) CloseHandle(semaphore_);
    view_ = nullptr;
    mapping_ = semaphore_ = nullptr;
}

bool CKv7WinPlatform::SnapshotProcesses(std::vector<uint32_t>* processIds) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    processIds->clear();
    bool ok = Process32FirstW(snapshot, &entry);
    while (ok) {
        processIds->push_back(entry.th32ProcessID);
        ok = Process32NextW(snapshot, &entry);
    }
    CloseHandle(snapshot);
    return !processIds->empty();
}

bool CKv7WinPlatform::ForegroundProcess(uint32_t* processId) {
    HWND window = GetForegroundWindow();
    if (!window) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    *processId = pid;
    return pid != 0;
}

void CKv7WinPlatform::OnThreadStart(int priorityClass) {
    static const int kPriority[] = {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_NORMAL,
                                    THREAD_PRIORITY_TIME_CRITICAL};
    if (priorityClass >= 0 && priorityClass <= 2)
        SetThreadPriority(GetCurrentThread(), kPriority[priorityClass]);
}

}  // namespace kv7_hid_library
