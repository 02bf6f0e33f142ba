// Disk files on Windows.
#include <windows.h>

#include <lxw/handles.h>

#include "LxBoard/ProfileDocument.h"
#include "ProfileText_p.h"

CProfileDiskFile::CProfileDiskFile() = default;

CProfileDiskFile::~CProfileDiskFile() { Close(); }

bool CProfileDiskFile::OpenRead(const wchar_t* path) noexcept {
    Close();
    if (path == nullptr) return false;
    // Others may read meanwhile, but not write.
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    m_failed = false;
    m_readFailed = false;
    m_writing = false;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not null. The other methods
    // test for nullptr, so the value is translated here.
    m_handle = h == INVALID_HANDLE_VALUE ? nullptr : h;
    return m_handle != nullptr;
}

bool CProfileDiskFile::OpenWrite(const wchar_t* path) noexcept {
    Close();
    if (path == nullptr) return false;
    // CREATE_ALWAYS empties an existing file at once, which is why ReplaceFileContents opens a
    // temporary name and not the target.
    HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    m_failed = false;
    m_readFailed = false;
    m_writing = true;
    m_handle = h == INVALID_HANDLE_VALUE ? nullptr : h;
    return m_handle != nullptr;
}

bool CProfileDiskFile::Close() noexcept {
    if (m_handle == nullptr) return !m_failed;
    lxw::unique_file file(static_cast<HANDLE>(m_handle));
    // Cleared before the flush, so that a later Close, such as the destructor's, finds nothing to
    // do and only repeats the write status.
    m_handle = nullptr;
    // What was written must be on the disk before the file takes the old one's place.
    const bool ok = !m_writing || FlushFileBuffers(file.get()) != FALSE;
    return ok && !m_failed;
}

bool CProfileDiskFile::IsOpen() const noexcept { return m_handle != nullptr; }

std::size_t CProfileDiskFile::Read(void* data, std::size_t size) {
    if (m_handle == nullptr) return 0;
    // ReadFile counts in a DWORD, so one call asks for at most 0x40000000 bytes. A larger request
    // may therefore return less than size before the end of the file is reached.
    DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD got = 0;
    // A failed read is not the end of the file: the reader must learn that it has only a part.
    if (!ReadFile(static_cast<HANDLE>(m_handle), data, chunk, &got, nullptr)) {
        m_readFailed = true;
        return 0;
    }
    return got;
}

bool CProfileDiskFile::Write(const void* data, std::size_t size) {
    if (m_handle == nullptr) return false;
    const char* p = static_cast<const char*>(data);
    // Large buffers go out in pieces that fit a DWORD: 0x50000000 bytes become one write of
    // 0x40000000 and one of 0x10000000. A size of 0 succeeds without a system call.
    while (size > 0) {
        DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD done = 0;
        if (!WriteFile(static_cast<HANDLE>(m_handle), p, chunk, &done, nullptr) || done != chunk) {
            // The flag outlives this call, so Close also returns false even if the caller ignored
            // this result.
            m_failed = true;
            return false;
        }
        p += chunk;
        size -= chunk;
    }
    return true;
}

long long CProfileDiskFile::Tell() {
    if (m_handle == nullptr) return -1;
    // Moving by zero from the current position changes nothing and yields the position as 64 bits.
    LARGE_INTEGER zero{}, pos{};
    if (!SetFilePointerEx(static_cast<HANDLE>(m_handle), zero, &pos, FILE_CURRENT)) return -1;
    return pos.QuadPart;
}

namespace lxboard::profile {

bool ReplaceFileContents(const wchar_t* path, const std::string& bytes) {
    std::wstring temp = std::wstring(path) + L".tmp";
    CProfileDiskFile file;
    if (!file.OpenWrite(temp.c_str())) return false;
    bool ok = file.Write(bytes.data(), bytes.size());
    // The file must be closed before it is moved or deleted, so Close runs whether or not the
    // write succeeded.
    ok = file.Close() && ok;
    if (ok) {
        // The move replaces the old file in one step, and write-through holds the call back until
        // the move has reached the disk.
        ok = MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    }
    if (!ok) {
        // DeleteFileW may set an error code of its own, so the code from before the cleanup is
        // kept and put back for the caller.
        DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        SetLastError(error);
    }
    return ok;
}

}  // namespace lxboard::profile
