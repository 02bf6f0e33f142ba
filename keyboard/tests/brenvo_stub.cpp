// Test equipment, never shipped: stands in for Brenvo.exe. It appends the full path it was
// started from, a line, to the file named by the environment variable TASTIQ_BRENVO_LOG, and ends.
#include <windows.h>

#include <string>

#include "lxw/handles.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t log[MAX_PATH * 2] = {};
    if (!::GetEnvironmentVariableW(L"TASTIQ_BRENVO_LOG", log, MAX_PATH * 2)) return 2;
    wchar_t self[MAX_PATH * 2] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2) return 1;
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, self, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string line(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, self, static_cast<int>(n), line.data(), bytes, nullptr, nullptr);
    line += "\n";
    lxw::unique_file file(::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 1;
    DWORD written = 0;
    return ::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ? 0 : 1;
}
