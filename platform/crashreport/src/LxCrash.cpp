// Crash reports: an exception filter and runtime handlers hand the fault to a watchdog thread,
// which writes the report while the faulting thread waits.

#include "lxcrash/LxCrash.h"

#include <dbghelp.h>
#include <lxw/handles.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// The faulting thread waits no longer than this for the report; then the process ends anyway. A
// minidump takes well under a second on Windows, but under Wine on a busy machine it has taken
// more than a minute (every read of the process's memory goes through the server): the bound is
// there for a reporter that hangs, not for a slow one.
constexpr DWORD kReportTimeoutMs = 180000;
constexpr size_t kErrorChars = 512;

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                          PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                          PMINIDUMP_CALLBACK_INFORMATION);

thread_local wchar_t t_lastError[kErrorChars];

// Returns the code it is given, so a failing call can record its text and leave in one statement.
// A system error of 0 leaves out the suffix; error 5 appends "(system error 5)". Callers pass
// GetLastError() as an argument, so it is read before the formatting here can change it.
int Fail(int code, const wchar_t* text, DWORD systemError = 0) noexcept {
    if (systemError != 0) {
        std::swprintf(t_lastError, kErrorChars, L"%ls (system error %lu)", text, systemError);
    } else {
        std::swprintf(t_lastError, kErrorChars, L"%ls", text);
    }
    return code;
}

// Clears the text as well, so an old failure is not reported after a later call has succeeded.
int Succeed() noexcept {
    t_lastError[0] = L'\0';
    return LXCRASH_OK;
}

// Filled in by the faulting thread before it signals m_crashEvent, and read by the watchdog after
// that. The exception pointer refers to memory of the faulting thread, which stays valid because
// that thread is waiting.
struct CrashRequest {
    EXCEPTION_POINTERS* exception = nullptr;
    DWORD threadId = 0;
    const char* reason = "";
};

// Everything the watchdog needs, prepared at install so that little is left to set up at the
// fault. The texts are copies, but m_callbackContext is the caller's pointer and must stay valid
// until uninstall. Install owns the object until it is published in g_state; from then on
// uninstall deletes it.
struct State {
    std::wstring m_appName;
    std::wstring m_appVersion;
    std::wstring m_mailTo;
    std::wstring m_mailSubject;
    std::wstring m_folder;
    LXCRASH_CALLBACK m_callback = nullptr;
    void* m_callbackContext = nullptr;
    DWORD m_flags = 0;
    MINIDUMP_TYPE m_dumpType = MiniDumpNormal;

    lxw::unique_hmodule m_dbghelp;
    MiniDumpWriteDumpFn m_writeDump = nullptr;  // lives in m_dbghelp
    lxw::unique_handle m_crashEvent;            // fault -> watchdog
    lxw::unique_handle m_doneEvent;             // watchdog -> faulting thread
    lxw::unique_handle m_stopEvent;             // uninstall -> watchdog
    lxw::unique_handle m_thread;
    DWORD m_threadId = 0;

    // Zero is a valid request (the whole virtual screen), so "none" needs a negative value. Atomic
    // because other threads may set it while the watchdog runs.
    std::atomic<LONG> m_screenshot{-1};  // requested flags, -1 for none
    CrashRequest m_request;

    LPTOP_LEVEL_EXCEPTION_FILTER m_prevFilter = nullptr;
    std::terminate_handler m_prevTerminate = nullptr;
    _invalid_parameter_handler m_prevInvalidParameter = nullptr;
    _purecall_handler m_prevPurecall = nullptr;
};

// Held exclusively to install and uninstall, shared to request a screenshot. The fault handlers do
// not take it, so a crash while it is held cannot block them here.
SRWLOCK g_installLock = SRWLOCK_INIT;
std::atomic<State*> g_state{nullptr};
// Set by the first thread that faults. It is cleared only by the next install, so each
// installation reports one fault.
std::atomic<bool> g_crashing{false};

// ---- report files ---------------------------------------------------------------------------

class File {
public:
    // CREATE_NEW refuses to overwrite an existing file, and the share mode of 0 keeps others out
    // while it is open. A report file must therefore be closed before WriteZip can read it back.
    explicit File(const std::wstring& path)
        : m_file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr)) {}
    bool ok() const { return static_cast<bool>(m_file); }
    HANDLE get() const { return m_file.get(); }
    bool write(const void* data, size_t size) {
        const auto* p = static_cast<const BYTE*>(data);
        while (size > 0) {
            // WriteFile takes a 32-bit size, so large data goes out in pieces of at most 256 MiB.
            // A write that succeeds with zero bytes counts as a failure, because the loop would
            // otherwise never end.
            DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
            DWORD written = 0;
            if (!::WriteFile(m_file.get(), p, chunk, &written, nullptr) || written == 0) return false;
            p += written;
            size -= written;
        }
        return true;
    }

private:
    lxw::unique_file m_file;
};

std::string ToUtf8(const std::wstring& text) {
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
    // Otherwise the first call measures and the second converts; text that cannot be measured
    // gives an empty string.
    if (text.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                              nullptr);
    }
    return out;
}

// Creates the folder and every missing parent; true when it exists as a folder afterwards.
bool CreateFolderTree(const std::wstring& path) {
    // Creates one prefix per separator and ignores the results, since most parents usually exist
    // already; only the check at the end decides. For C:\a\b the separator after the colon is
    // skipped, C:\a is created in the loop and C:\a\b after it.
    for (size_t i = path.find_first_of(L"\\/"); i != std::wstring::npos;
         i = path.find_first_of(L"\\/", i + 1)) {
        if (i == 0 || path[i - 1] == L':' || path[i - 1] == L'\\') continue;  // roots and UNC prefixes
        ::CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    }
    ::CreateDirectoryW(path.c_str(), nullptr);
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A new folder per report, named by the time of the fault and the process id.
std::wstring CreateReportFolder(const std::wstring& root) {
    SYSTEMTIME t;
    ::GetSystemTime(&t);
    wchar_t name[96];
    // CreateDirectoryW fails for a folder that exists, so success means the folder is new and
    // belongs to this report. A name already taken gets the suffix -1, then -2 and so on up to
    // -99. Any other error would fail the same way again, so it ends the loop, and the empty
    // result tells WriteReport to give up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::swprintf(name, 96, L"%04u%02u%02u-%02u%02u%02u-%lu%ls", t.wYear, t.wMonth, t.wDay, t.wHour,
                      t.wMinute, t.wSecond, ::GetCurrentProcessId(),
                      attempt ? (L"-" + std::to_wstring(attempt)).c_str() : L"");
        std::wstring path = root + L"\\" + name;
        if (::CreateDirectoryW(path.c_str(), nullptr)) return path;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return {};
}

bool WriteDump(const State& s, const std::wstring& path) {
    File file(path);
    if (!file.ok()) return false;
    MINIDUMP_EXCEPTION_INFORMATION info{};
    // The dump is written by the watchdog, so the faulting thread has to be named explicitly.
    // ClientPointers is FALSE because the exception pointers belong to this same process.
    info.ThreadId = s.m_request.threadId;
    info.ExceptionPointers = s.m_request.exception;
    info.ClientPointers = FALSE;
    return s.m_writeDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file.get(), s.m_dumpType,
                         s.m_request.exception ? &info : nullptr, nullptr, nullptr) != FALSE;
}

// Builds the whole text in memory and writes it once. Without an exception record the code and
// address stay 0 and the module stays "?".
bool WriteInfo(const State& s, const std::wstring& path) {
    File file(path);
    if (!file.ok()) return false;
    DWORD code = 0;
    void* address = nullptr;
    if (s.m_request.exception && s.m_request.exception->ExceptionRecord) {
        code = s.m_request.exception->ExceptionRecord->ExceptionCode;
        address = s.m_request.exception->ExceptionRecord->ExceptionAddress;
    }
    std::wstring module = L"?";
    HMODULE owner = nullptr;
    // Finds the module whose image contains the fault address. The reference count is left
    // unchanged, so there is nothing to release afterwards.
    if (address && ::GetModuleHandleExW(
                       GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &owner)) {
        wchar_t name[MAX_PATH];
        DWORD n = ::GetModuleFileNameW(owner, name, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            const wchar_t* base = std::wcsrchr(name, L'\\');
            module = base ? base + 1 : name;
        }
    }
    SYSTEMTIME t;
    ::GetSystemTime(&t);
    char buf[512];
    std::string text;
    text += "Application: " + ToUtf8(s.m_appName) + "\r\n";
    text += "Version: " + ToUtf8(s.m_appVersion) + "\r\n";
    text += "Reason: " + std::string(s.m_request.reason) + "\r\n";
    std::snprintf(buf, sizeof buf, "Exception code: 0x%08lX\r\nException address: %p\r\n", code, address);
    text += buf;
    // A module handle is its load address, so the difference is an offset that holds wherever the
    // module was loaded. A fault at 0x10001234 in a module loaded at 0x10000000 is written as
    // +0x1234.
    uintptr_t offset = owner ? reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(owner) : 0;
    std::snprintf(buf, sizeof buf, "Module: %s+0x%llX\r\nThread: %lu\r\nProcess: %lu\r\n",
                  ToUtf8(module).c_str(), static_cast<unsigned long long>(offset), s.m_request.threadId,
                  ::GetCurrentProcessId());
    text += buf;
    std::snprintf(buf, sizeof buf, "Time (UTC): %04u-%02u-%02u %02u:%02u:%02u\r\n", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    text += buf;
    if (!s.m_mailTo.empty()) text += "Support: " + ToUtf8(s.m_mailTo) + "\r\n";
    if (!s.m_mailSubject.empty()) text += "Subject: " + ToUtf8(s.m_mailSubject) + "\r\n";
    text += "Sent: no, kept in this folder\r\n";
    return file.write(text.data(), text.size());
}

bool WriteScreenshot(DWORD flags, const std::wstring& path) {
    int x = 0, y = 0, w = 0, h = 0;
    if (flags == LXCRASH_SCREENSHOT_PRIMARY_MONITOR) {
        w = ::GetSystemMetrics(SM_CXSCREEN);
        h = ::GetSystemMetrics(SM_CYSCREEN);
    } else {
        // The virtual screen starts left of or above zero when a monitor lies there, so its origin
        // has to be passed to BitBlt along with its size.
        x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
        y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        w = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
        h = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
    if (w <= 0 || h <= 0) return false;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = w;
    header.biHeight = h;  // bottom-up, as BMP files store rows
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // BMP rows are padded to a multiple of four bytes. A width of 1366 needs 4098 bytes of pixels,
    // which gives a stride of 4100.
    const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
    header.biSizeImage = stride * static_cast<DWORD>(h);

    bool ok = false;
    lxw::WindowDC screen(nullptr);
    lxw::unique_hdc memory(screen ? ::CreateCompatibleDC(screen.get()) : nullptr);
    void* bits = nullptr;  // owned by bitmap
    // Declared after the two device contexts, so it is destroyed before them. The select guard
    // below ends earlier still, which takes the bitmap out of the memory DC before it is deleted.
    lxw::unique_hbitmap bitmap(memory
                                   ? ::CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(&header),
                                                        DIB_RGB_COLORS, &bits, nullptr, 0)
                                   : nullptr);
    if (bitmap) {
        // The memory DC borrows the bitmap for the copy; bitmap keeps owning it.
        lxw::SelectGuard select(memory.get(), bitmap.get());
        // CAPTUREBLT includes layered windows, which a plain SRCCOPY may leave out.
        ok = ::BitBlt(memory.get(), 0, 0, w, h, screen.get(), x, y, SRCCOPY | CAPTUREBLT) != FALSE;
    }
    if (ok) {
        ::GdiFlush();
        // GDI may queue its drawing, so the flush has to come before the pixels are read through
        // bits. The file is the two headers (14 + 40 = 54 bytes, hence bfOffBits) followed by the
        // rows exactly as the DIB section holds them.
        BITMAPFILEHEADER fileHeader{};
        fileHeader.bfType = 0x4D42;  // "BM"
        fileHeader.bfOffBits = sizeof fileHeader + sizeof header;
        fileHeader.bfSize = fileHeader.bfOffBits + header.biSizeImage;
        File file(path);
        ok = file.ok() && file.write(&fileHeader, sizeof fileHeader) && file.write(&header, sizeof header) &&
             file.write(bits, header.biSizeImage);
    }
    return ok;
}

// ---- zip archive (stored entries) -----------------------------------------------------------

uint32_t Crc32(const BYTE* data, size_t size) {
    // The usual CRC-32 with the reflected polynomial, as zip requires. The table is built on first
    // use, one entry per byte value, and then kept. Empty data gives 0, and the text "123456789"
    // gives 0xCBF43926.
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool ReadWholeFile(const std::wstring& path, std::vector<BYTE>& out) {
    lxw::unique_file file(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    // The size must fit the DWORD that ReadFile takes, so files of 2 GiB or nearly that are
    // refused. A file of size 0 succeeds without a read.
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart >= 0x7FFFFFFF) return false;
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    return out.empty() ||
           (::ReadFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &read, nullptr) &&
            read == out.size());
}

// Zip fields are little-endian whatever their width, so the low byte goes first. Put32 of
// 0x04034B50 yields the bytes 50 4B 03 04, which begin with "PK".
void Put16(std::vector<BYTE>& v, uint32_t x) {
    v.push_back(static_cast<BYTE>(x));
    v.push_back(static_cast<BYTE>(x >> 8));
}
void Put32(std::vector<BYTE>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// Packs the named files of a report folder, uncompressed, into one archive beside it.
bool WriteZip(const std::wstring& folder, const std::vector<const char*>& names) {
    File zip(folder + L".zip");
    if (!zip.ok()) return false;
    std::vector<BYTE> central;
    // Where the next local header will start in the archive. Each central entry records it for its
    // own file, and after the loop it is the start of the central directory.
    uint32_t offset = 0;
    uint16_t count = 0;
    for (const char* name : names) {
        std::vector<BYTE> data;
        std::wstring wname(name, name + std::strlen(name));
        // A file that cannot be read is left out entirely: nothing has been written for it yet,
        // and neither count nor offset has moved.
        if (!ReadWholeFile(folder + L"\\" + wname, data)) continue;
        const uint32_t crc = Crc32(data.data(), data.size());
        const auto size = static_cast<uint32_t>(data.size());
        const auto nameLength = static_cast<uint32_t>(std::strlen(name));
        std::vector<BYTE> local;
        Put32(local, 0x04034B50);
        Put16(local, 20);    // version needed
        Put16(local, 0);     // flags
        Put16(local, 0);     // stored
        Put16(local, 0);     // time
        Put16(local, 0x21);  // date: 1980-01-01
        Put32(local, crc);
        // The compressed and the plain size are equal because the entry is stored, so the same
        // value is written twice.
        Put32(local, size);
        Put32(local, size);
        Put16(local, nameLength);
        Put16(local, 0);
        local.insert(local.end(), name, name + nameLength);
        if (!zip.write(local.data(), local.size()) || !zip.write(data.data(), data.size())) return false;

        // The central entry repeats the local header's values and adds the offset. It is collected
        // in memory because the directory must follow the last file.
        Put32(central, 0x02014B50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc);
        Put32(central, size);
        Put32(central, size);
        Put16(central, nameLength);
        Put16(central, 0);  // extra
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, 0);  // external attributes
        Put32(central, offset);
        central.insert(central.end(), name, name + nameLength);
        // A local header is 30 bytes plus the name. For crash.dmp with 1000 bytes of data that is
        // 39 + 1000, so the next entry starts 1039 bytes further on.
        offset += static_cast<uint32_t>(local.size()) + size;
        ++count;
    }
    // The end record closes the archive: two disk numbers, the entry count for this disk and in
    // total, the size and start of the central directory, and an empty comment.
    std::vector<BYTE> end;
    Put32(end, 0x06054B50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, count);
    Put16(end, count);
    Put32(end, static_cast<uint32_t>(central.size()));
    Put32(end, offset);
    Put16(end, 0);
    return zip.write(central.data(), central.size()) && zip.write(end.data(), end.size());
}

// ---- the watchdog ---------------------------------------------------------------------------

void WriteReport(State& s) {
    // The callback comes first, so a FALSE leaves nothing on disk, and a screenshot it asks for is
    // seen when m_screenshot is read further down.
    if (s.m_callback && !s.m_callback(s.m_callbackContext)) return;
    std::wstring folder = CreateReportFolder(s.m_folder);
    if (folder.empty()) return;
    // Each part is tried on its own, so a failed dump still leaves the text file. Only the parts
    // that succeeded are listed for the archive.
    std::vector<const char*> written;
    if (WriteDump(s, folder + L"\\crash.dmp")) written.push_back("crash.dmp");
    if (WriteInfo(s, folder + L"\\crashinfo.txt")) written.push_back("crashinfo.txt");
    LONG shot = s.m_screenshot.load();
    if (shot >= 0 && WriteScreenshot(static_cast<DWORD>(shot), folder + L"\\screenshot.bmp")) {
        written.push_back("screenshot.bmp");
    }
    if (s.m_flags & LXCRASH_FLAG_ZIP_ARCHIVES) WriteZip(folder, written);
}

DWORD WINAPI Watchdog(void* param) {
    State& s = *static_cast<State*>(param);
    HANDLE events[2] = {s.m_crashEvent.get(), s.m_stopEvent.get()};
    // Serves one crash or one stop, then the thread ends. If both events are set, the wait reports
    // the lower index, so a crash takes precedence over an uninstall.
    if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
        // An exception leaving this function would end in std::terminate on this thread. Catching
        // it lets the done event be set in every case, so the faulting thread does not sit out the
        // whole timeout and the process keeps the original exit code.
        try {
            WriteReport(s);
        } catch (...) {
            // Out of memory while reporting: the process ends all the same.
        }
        ::SetEvent(s.m_doneEvent.get());
    }
    return 0;
}

// Hands the fault to the watchdog and waits for the report (bounded).
void Report(EXCEPTION_POINTERS* exception, const char* reason) noexcept {
    State* s = g_state.load();
    // Waiting here on the reporter's own thread would block the one thread that can set the done
    // event. Returning lets the handler go straight on to end the process.
    if (!s || ::GetCurrentThreadId() == s->m_threadId) return;  // the reporter itself failed
    // The exchange lets exactly one thread through to fill in m_request. Later ones must not
    // return early, since their handler would end the process in the middle of the report.
    if (g_crashing.exchange(true)) {
        // Another thread is already being reported; the process ends when that one is done.
        ::WaitForSingleObject(s->m_doneEvent.get(), kReportTimeoutMs);
        return;
    }
    // The request must be complete before the crash event is set, because the watchdog reads it as
    // soon as it wakes.
    s->m_request.exception = exception;
    s->m_request.threadId = ::GetCurrentThreadId();
    s->m_request.reason = reason;
    ::SetEvent(s->m_crashEvent.get());
    ::WaitForSingleObject(s->m_doneEvent.get(), kReportTimeoutMs);
}

// Builds an exception record for faults that arrive without one, so they take the same path as
// real exceptions. The record and context live on this stack, which stays in place because Report
// blocks until the watchdog is done or the time is up.
[[noreturn]] void ReportWithoutException(DWORD code, const char* reason, void* address) noexcept {
    CONTEXT context{};
    ::RtlCaptureContext(&context);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    record.ExceptionAddress = address;
    EXCEPTION_POINTERS pointers{&record, &context};
    Report(&pointers, reason);
    ::TerminateProcess(::GetCurrentProcess(), code);
    // Keeps the promise of noreturn, since the compiler does not know that TerminateProcess on the
    // own process does not come back.
    for (;;) ::Sleep(INFINITE);
}

// The last stop for an unhandled exception. The process ends here with the exception code, or with
// 1 when there is no record, so the filter that was installed before is not called.
LONG WINAPI ExceptionFilter(EXCEPTION_POINTERS* exception) {
    Report(exception, "unhandled exception");
    ::TerminateProcess(::GetCurrentProcess(), exception && exception->ExceptionRecord
                                                  ? exception->ExceptionRecord->ExceptionCode
                                                  : 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

[[noreturn]] void OnTerminate() {
    // The return address is taken in the handler itself, so it names the code that called the
    // handler. Taken inside ReportWithoutException it would point back into this function.
    ReportWithoutException(LXCRASH_CODE_TERMINATE, "std::terminate", __builtin_return_address(0));
}

void __cdecl OnPurecall() {
    ReportWithoutException(LXCRASH_CODE_PURECALL, "pure virtual call", __builtin_return_address(0));
}

void __cdecl OnInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
    ReportWithoutException(LXCRASH_CODE_INVALID_PARAMETER, "invalid runtime parameter",
                           __builtin_return_address(0));
}

// The system C runtime's own handler setters. The import library's versions of these only keep
// the handler for this module, and the runtime of the system calls the ones set here; a runtime
// without them (Wine's msvcrt) never calls such handlers.
using SetInvalidParameterFn = _invalid_parameter_handler(__cdecl*)(_invalid_parameter_handler);
using SetPurecallFn = _purecall_handler(__cdecl*)(_purecall_handler);

// Gives null when msvcrt.dll is not loaded or lacks the function, and callers then skip that
// handler. Install and uninstall both look the setter up here, so they reach the same runtime.
template <typename Fn>
Fn RuntimeSetter(const char* name) {
    HMODULE runtime = ::GetModuleHandleW(L"msvcrt.dll");
    return runtime ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(runtime, name))) : nullptr;
}

std::wstring CopyText(LPCWSTR text) { return text ? std::wstring(text) : std::wstring(); }

// Opens the system's own dbghelp by full path, never one that lies beside the program.
bool LoadDbgHelp(State& s) {
    wchar_t system[MAX_PATH];
    UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    // On a buffer that is too small the call returns the size it needs, so a result of MAX_PATH or
    // more means the path was not written.
    if (n == 0 || n >= MAX_PATH) return false;
    std::wstring path = std::wstring(system) + L"\\dbghelp.dll";
    // Loaded at install because loading a library during a crash can hang or fail when the loader
    // lock is held or memory is damaged.
    s.m_dbghelp.reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!s.m_dbghelp) return false;
    s.m_writeDump = reinterpret_cast<MiniDumpWriteDumpFn>(
        reinterpret_cast<void*>(::GetProcAddress(s.m_dbghelp.get(), "MiniDumpWriteDump")));
    return s.m_writeDump != nullptr;
}

}  // namespace

extern "C" int LxCrashInstall(const LXCRASH_INSTALL_INFO* info) noexcept {
    if (!info) return Fail(LXCRASH_E_INVALIDARG, L"The install record is null.");
    // A larger size is accepted, so a caller whose record has further fields at its end can still
    // install.
    if (info->cb < sizeof(LXCRASH_INSTALL_INFO))
        return Fail(LXCRASH_E_INVALIDARG, L"The install record size is wrong.");
    if (!info->appName || !info->appName[0])
        return Fail(LXCRASH_E_INVALIDARG, L"The application name is missing.");

    ::AcquireSRWLockExclusive(&g_installLock);
    struct Unlock {
        ~Unlock() { ::ReleaseSRWLockExclusive(&g_installLock); }
    } unlock;
    if (g_state.load()) return Fail(LXCRASH_E_ALREADY_INSTALLED, L"The crash reporter is already installed.");

    State* s = new (std::nothrow) State;
    if (!s) return Fail(LXCRASH_E_SYSTEM, L"Out of memory.");
    // Deletes the State on every failing return below. It is disarmed once g_state has taken over
    // the object.
    struct Guard {
        State* s;
        ~Guard() { delete s; }
    } guard{s};
    try {
        s->m_appName = info->appName;
        s->m_appVersion = CopyText(info->appVersion);
        s->m_mailTo = CopyText(info->mailTo);
        s->m_mailSubject = CopyText(info->mailSubject);
        std::wstring folder = CopyText(info->reportFolder);
        if (folder.empty()) {
            wchar_t temp[MAX_PATH + 1];
            DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
            // The temporary path ends with a backslash, so the folder name can be appended
            // directly.
            if (n == 0 || n > MAX_PATH)
                return Fail(LXCRASH_E_FOLDER, L"No temporary folder for the reports.", ::GetLastError());
            folder = std::wstring(temp) + L"CrashReports";
        }
        // Reports go where the caller meant at install, whatever the current folder is at the fault.
        DWORD n = ::GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
        if (n == 0)
            return Fail(LXCRASH_E_FOLDER, L"The report folder is not a valid path.", ::GetLastError());
        std::wstring full(n, L'\0');
        n = ::GetFullPathNameW(folder.c_str(), n, full.data(), nullptr);
        full.resize(n);
        while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
        if (!CreateFolderTree(full))
            return Fail(LXCRASH_E_FOLDER, L"The report folder cannot be created.", ::GetLastError());
        s->m_folder = full;
    } catch (...) {
        return Fail(LXCRASH_E_SYSTEM, L"Out of memory.");
    }
    s->m_callback = info->crashCallback;
    s->m_callbackContext = info->callbackContext;
    s->m_flags = info->flags;
    s->m_dumpType = static_cast<MINIDUMP_TYPE>(info->miniDumpType);

    if (!LoadDbgHelp(*s))
        return Fail(LXCRASH_E_SYSTEM, L"The system's dbghelp.dll cannot be loaded.", ::GetLastError());
    // The crash event resets itself because only the watchdog waits for it. The done event stays
    // set, since several faulting threads may be waiting for it at once.
    s->m_crashEvent.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    s->m_doneEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    s->m_stopEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!s->m_crashEvent || !s->m_doneEvent || !s->m_stopEvent) {
        return Fail(LXCRASH_E_SYSTEM, L"The report events cannot be created.", ::GetLastError());
    }
    // The last step that can fail. Once the thread runs it uses the State, so the guard must not
    // delete it from here on.
    s->m_thread.reset(::CreateThread(nullptr, 0, Watchdog, s, 0, &s->m_threadId));
    if (!s->m_thread)
        return Fail(LXCRASH_E_SYSTEM, L"The report thread cannot be started.", ::GetLastError());

    // The State is published before the handlers are set, so a fault that arrives right after the
    // first one already finds it.
    g_crashing = false;
    g_state = s;
    guard.s = nullptr;
    s->m_prevFilter = ::SetUnhandledExceptionFilter(ExceptionFilter);
    s->m_prevTerminate = std::set_terminate(OnTerminate);
    if (auto set = RuntimeSetter<SetInvalidParameterFn>("_set_invalid_parameter_handler")) {
        s->m_prevInvalidParameter = set(OnInvalidParameter);
    }
    if (auto set = RuntimeSetter<SetPurecallFn>("_set_purecall_handler")) s->m_prevPurecall = set(OnPurecall);
    return Succeed();
}

extern "C" int LxCrashUninstall(void) noexcept {
    ::AcquireSRWLockExclusive(&g_installLock);
    State* s = g_state.load();
    if (!s) {
        ::ReleaseSRWLockExclusive(&g_installLock);
        return Fail(LXCRASH_E_NOT_INSTALLED, L"The crash reporter is not installed.");
    }
    ::SetUnhandledExceptionFilter(s->m_prevFilter);
    std::set_terminate(s->m_prevTerminate);
    if (auto set = RuntimeSetter<SetInvalidParameterFn>("_set_invalid_parameter_handler")) {
        set(s->m_prevInvalidParameter);
    }
    if (auto set = RuntimeSetter<SetPurecallFn>("_set_purecall_handler")) set(s->m_prevPurecall);
    // Cleared under the lock, so no later screenshot request can pick up the State. The lock is
    // released before the wait because a crash callback on the watchdog may need it in
    // LxCrashAddScreenshot; holding it would leave both threads waiting for each other.
    g_state = nullptr;
    ::ReleaseSRWLockExclusive(&g_installLock);
    ::SetEvent(s->m_stopEvent.get());
    ::WaitForSingleObject(s->m_thread.get(), INFINITE);
    // Only after the thread has ended, as it uses the events and the State until then. For the
    // same reason uninstall cannot be called from the crash callback, which would be waiting for
    // its own thread.
    delete s;
    return Succeed();
}

extern "C" int LxCrashGetLastErrorText(LPWSTR buffer, UINT bufferChars) noexcept {
    size_t length = std::wcslen(t_lastError);
    if (bufferChars > 0) {
        if (!buffer) return LXCRASH_E_INVALIDARG;
        // Leaves one place for the terminator. A text of 10 characters and a buffer of 4 copies 3
        // and returns 10, so a result not smaller than bufferChars means the text was cut.
        size_t copy = length < bufferChars - 1 ? length : bufferChars - 1;
        std::wmemcpy(buffer, t_lastError, copy);
        buffer[copy] = L'\0';
    }
    return static_cast<int>(length);
}

extern "C" int LxCrashAddScreenshot(DWORD flags) noexcept {
    if (flags != LXCRASH_SCREENSHOT_VIRTUAL_SCREEN && flags != LXCRASH_SCREENSHOT_PRIMARY_MONITOR) {
        return Fail(LXCRASH_E_INVALIDARG, L"Unknown screenshot flags.");
    }
    ::AcquireSRWLockShared(&g_installLock);
    State* s = g_state.load();
    // The shared lock keeps uninstall from deleting the State during this store. A later request
    // replaces an earlier one, so a report holds at most one screenshot.
    if (s) s->m_screenshot = static_cast<LONG>(flags);
    ::ReleaseSRWLockShared(&g_installLock);
    if (!s) return Fail(LXCRASH_E_NOT_INSTALLED, L"The crash reporter is not installed.");
    return Succeed();
}
