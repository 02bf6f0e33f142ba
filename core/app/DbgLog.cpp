// The debug log: one text file beside the program, opened on first use.
#include <windows.h>

#include <cstdio>
#include <mutex>

#include <lxw/handles.h>

#include "LxBoard/LxBoardApp.h"

namespace {

// Writes entries made of a source position, the milliseconds since the previous entry and a
// formatted message. DbgNew starts a fresh file and DbgTextOut opens one if none is open, both
// through OpenLogLocked, which expects g_logLock to be held. The lock covers the file and the time
// of the last entry, so entries from several threads do not mix.
std::mutex g_logLock;
lxw::unique_file g_log;
ULONGLONG g_lastEntry = 0;

ULONGLONG SystemTimeNow() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

int OpenLogLocked() {
    g_log.reset();
    // The time is taken before anything can fail and becomes the base for the first entry's
    // elapsed time.
    g_lastEntry = SystemTimeNow();
    wchar_t exe[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0;
    std::wstring path(exe, n);
    // If no backslash is found, npos + 1 wraps to 0 and the path is emptied, leaving the bare file
    // name.
    path.erase(path.find_last_of(L'\\') + 1);
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t name[32];
    swprintf(name, 32, L"Dbg%02u%02u%02u%02u%02u.txt", t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    path += name;
    g_log.reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return g_log ? 1 : 0;
}

// The length vsnprintf would have written, capped to what the buffer holds.
int Clamp(int written, int capacity) {
    if (written < 0) return 0;
    return written < capacity ? written : capacity - 1;
}

}  // namespace

extern "C" int DbgNew(void) {
    std::lock_guard<std::mutex> guard(g_logLock);
    return OpenLogLocked();
}

extern "C" int DbgTextOut(const char* source, int line, const char* format, va_list arguments) {
    std::lock_guard<std::mutex> guard(g_logLock);
    if (!g_log && !OpenLogLocked()) return 0;
    const ULONGLONG now = SystemTimeNow();
    // System time counts in units of 100 ns, so 10000 make a millisecond. A clock that was set
    // back gives 0.
    const ULONGLONG elapsed = now >= g_lastEntry ? (now - g_lastEntry) / 10000 : 0;
    constexpr int kPart = 1024;
    char head[kPart];
    int headLength = Clamp(std::snprintf(head, kPart, "%s(%d)\r\n\t%d]\t", source ? source : "", line,
                                         static_cast<int>(elapsed)),
                           kPart);
    char message[kPart];
    // Room for the line end, which always closes the entry.
    int messageLength = 0;
    if (format) {
        va_list copy;
        va_copy(copy, arguments);
        messageLength = Clamp(std::vsnprintf(message, kPart - 2, format, copy), kPart - 2);
        va_end(copy);
    }
    message[messageLength++] = '\r';
    message[messageLength++] = '\n';
    DWORD done = 0;
    BOOL ok = WriteFile(g_log.get(), head, static_cast<DWORD>(headLength), &done, nullptr);
    ok = ok && WriteFile(g_log.get(), message, static_cast<DWORD>(messageLength), &done, nullptr);
    g_lastEntry = now;
    return ok ? 1 : 0;
}
