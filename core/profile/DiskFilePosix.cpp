// Disk files for native builds (tests, fuzzing, benchmarks): wide paths become UTF-8.
#if !defined(_WIN32)
#include <cstdio>
#include <string>
#include <unistd.h>

#include "CodePage_p.h"
#include "LxBoard/ProfileDocument.h"
#include "ProfileText_p.h"

namespace {

std::string NarrowPath(const wchar_t* path) {
    std::string out;
    lxboard::profile::EncodeText(path, lxboard::profile::kCodePageUtf8, out);
    return out;
}

FILE* AsFile(void* h) { return static_cast<FILE*>(h); }

}  // namespace

CProfileDiskFile::CProfileDiskFile() = default;

CProfileDiskFile::~CProfileDiskFile() { Close(); }

bool CProfileDiskFile::OpenRead(const wchar_t* path) noexcept {
    Close();
    // The path conversion allocates and may throw, which must not leave a noexcept function. Such
    // a failure looks like a file that could not be opened.
    try {
        m_handle = std::fopen(NarrowPath(path).c_str(), "rb");
    } catch (...) {
        m_handle = nullptr;
    }
    m_failed = false;
    m_readFailed = false;
    m_writing = false;
    return m_handle != nullptr;
}

bool CProfileDiskFile::OpenWrite(const wchar_t* path) noexcept {
    Close();
    try {
        m_handle = std::fopen(NarrowPath(path).c_str(), "wb");
    } catch (...) {
        m_handle = nullptr;
    }
    m_failed = false;
    m_readFailed = false;
    m_writing = true;
    return m_handle != nullptr;
}

bool CProfileDiskFile::Close() noexcept {
    // Without an open file the answer is the result of the earlier writes, so a failed write is
    // still reported by a second Close. The next open clears it.
    if (m_handle == nullptr) return !m_failed;
    FILE* f = AsFile(m_handle);
    m_handle = nullptr;
    // The order matters: fflush hands the stream's buffer to the system, and only then can fsync
    // force it to disk. A file opened for reading needs neither.
    bool ok = !m_writing || (std::fflush(f) == 0 && fsync(fileno(f)) == 0);
    // fclose stands first so that it runs even when flushing failed. It can also report an error
    // of its own.
    ok = std::fclose(f) == 0 && ok;
    return ok && !m_failed;
}

bool CProfileDiskFile::IsOpen() const noexcept { return m_handle != nullptr; }

std::size_t CProfileDiskFile::Read(void* data, std::size_t size) {
    if (m_handle == nullptr) return 0;
    const std::size_t got = std::fread(data, 1, size, AsFile(m_handle));
    // A short count is normal at the end of the file; only ferror tells a read error from that.
    if (got < size && std::ferror(AsFile(m_handle))) m_readFailed = true;
    return got;
}

bool CProfileDiskFile::Write(const void* data, std::size_t size) {
    if (m_handle == nullptr) return false;
    bool ok = std::fwrite(data, 1, size, AsFile(m_handle)) == size;
    if (!ok) m_failed = true;
    return ok;
}

long long CProfileDiskFile::Tell() { return m_handle ? std::ftell(AsFile(m_handle)) : -1; }

namespace lxboard::profile {

// The new contents go to a sibling ".tmp" file that is then renamed over path. Until the rename
// succeeds the old file is untouched, and a failure at an earlier step only costs the temporary
// file.
bool ReplaceFileContents(const wchar_t* path, const std::string& bytes) {
    std::wstring temp = std::wstring(path) + L".tmp";
    CProfileDiskFile file;
    if (!file.OpenWrite(temp.c_str())) return false;
    bool ok = file.Write(bytes.data(), bytes.size());
    // Close is the left operand so that it runs after a failed write too. Its result counts, since
    // buffered data may fail only at this point.
    ok = file.Close() && ok;
    if (ok) ok = std::rename(NarrowPath(temp.c_str()).c_str(), NarrowPath(path).c_str()) == 0;
    if (!ok) std::remove(NarrowPath(temp.c_str()).c_str());
    return ok;
}

}  // namespace lxboard::profile
#endif
