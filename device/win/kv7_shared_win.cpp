/*
 * Provides the Win32 side of the device library: a named memory block guarded by a named
 * semaphore, the process list, the foreground process and thread priorities. Create opens both
 * objects and holds the lock while the mapping is set up; after that, callers bracket their use of
 * the memory with Lock and Unlock. A process ID kept in a holder word inside the shared memory
 * lets a waiter find out that the holder has ended and take the lock over.
 */
#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <cstring>
#include <string>

#include "kv7_lock_p.h"
#include "kv7_win.h"

namespace kv7_hid_library {
namespace {

// Every process of the interactive user may open the objects, elevated or not: the user, the
// system and administrators get full access, and the medium integrity label keeps processes
// without elevation from being locked out of objects that an elevated one created.
class UserSecurity {
public:
    UserSecurity() {
        lxw::unique_handle token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return;
        // A SID takes at most 68 bytes, so TOKEN_USER with its SID fits well within 256.
        BYTE buffer[256];
        DWORD length = 0;
        std::string sid;
        if (GetTokenInformation(token.get(), TokenUser, buffer, sizeof(buffer), &length)) {
            char* text = nullptr;
            if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
                sid = text;
                LocalFree(text);
            }
        }
        token.reset();
        // Without a SID the descriptor stays null, and the objects then get the default security
        // of the creating process.
        if (sid.empty()) return;
        const std::string sddl = "D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;" + sid + ")S:(ML;;NW;;;ME)";
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                  &m_descriptor, nullptr)) {
            m_descriptor = nullptr;
        }
    }
    ~UserSecurity() {
        if (m_descriptor) LocalFree(m_descriptor);
    }
    SECURITY_ATTRIBUTES Attributes() const {
        SECURITY_ATTRIBUTES sa{sizeof(sa), m_descriptor, TRUE};
        return sa;
    }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
};

SECURITY_ATTRIBUTES ObjectAttributes() {
    // Built once and kept until exit, because the attributes handed out only borrow the
    // descriptor's pointer.
    static const UserSecurity security;
    return security.Attributes();
}

}  // namespace

bool Kv7ProcessAlive(DWORD processId) {
    lxw::unique_handle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    // Other failures, such as denied access, count as alive, so a lock is not taken from a running
    // process.
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
    return WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0;
}

bool CNamedSharedMemory::Create(const char* semaphoreName, const char* mappingName, uint32_t size,
                                bool* created) {
    Close();
    SECURITY_ATTRIBUTES sa = ObjectAttributes();
    m_semaphore.reset(CreateSemaphoreA(&sa, 1, 1, semaphoreName));
    if (!m_semaphore) m_semaphore.reset(CreateSemaphoreA(nullptr, 1, 1, semaphoreName));
    if (!m_semaphore) return false;
    // No view exists yet, so this Lock has no holder word to read or mark and gives up after two
    // slices, 2 x 500 ms. Create goes on even then; locked records whether there is a count to
    // give back.
    const bool locked = Lock();
    m_mapping.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, size, mappingName));
    if (!m_mapping)
        m_mapping.reset(
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, mappingName));
    // Read before MapViewOfFile, which can overwrite the last error. ERROR_ALREADY_EXISTS comes
    // with a valid handle and means that another creator was first.
    const DWORD error = GetLastError();
    if (created) *created = m_mapping && error != ERROR_ALREADY_EXISTS;
    if (m_mapping) m_view.reset(MapViewOfFile(m_mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    m_size = size;
    if (!m_view) {
        if (locked) ReleaseSemaphore(m_semaphore.get(), 1, nullptr);
        m_mapping.reset();
        m_semaphore.reset();
        return false;
    }
    if (locked) Unlock();
    return true;
}

uint32_t* CNamedSharedMemory::HolderWord() const {
    // A negative offset means no holder word. With offset 8, a size of 12 passes (8 + 4 = 12) and
    // 11 does not.
    if (m_holderOffset < 0 || !m_view || static_cast<uint32_t>(m_holderOffset) + 4 > m_size) return nullptr;
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_view.get()) + m_holderOffset);
}

bool CNamedSharedMemory::Lock() {
    if (!m_semaphore) return false;
    const uint32_t self = GetCurrentProcessId();
    int unknownTimeouts = 0;
    for (;;) {
        const DWORD r = WaitForSingleObject(m_semaphore.get(), kLockSlice);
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
    if (!m_semaphore) return;
    // The mark goes before the count: in the other order, the next holder could write its ID in
    // between and have it wiped.
    if (uint32_t* holder = HolderWord()) Kv7MarkLockFree(holder);
    ReleaseSemaphore(m_semaphore.get(), 1, nullptr);
}

void CNamedSharedMemory::Close() {
    m_view.reset();
    m_mapping.reset();
    m_semaphore.reset();
}

bool CKv7WinPlatform::SnapshotProcesses(std::vector<uint32_t>* processIds) {
    lxw::unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set.
    entry.dwSize = sizeof(entry);
    processIds->clear();
    bool ok = Process32FirstW(snapshot.get(), &entry);
    while (ok) {
        processIds->push_back(entry.th32ProcessID);
        ok = Process32NextW(snapshot.get(), &entry);
    }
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
    // Class 0 is idle, 1 normal and 2 time-critical; other values leave the priority as it is.
    if (priorityClass >= 0 && priorityClass <= 2)
        SetThreadPriority(GetCurrentThread(), kPriority[priorityClass]);
}

}  // namespace kv7_hid_library
