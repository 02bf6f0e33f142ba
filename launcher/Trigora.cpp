// Trigora: runs the command line it was given (its own command-line tail) and ends. It has no
// window and reports nothing; board-profile items use it to start programs with arguments.
//
// The tail goes to CreateProcessW as it stands, in UTF-16, so names outside the ANSI code page
// reach the program unchanged.
#include <windows.h>

#include <cwchar>
#include <vector>

#include "lxw/handles.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR tail, int) {
    if (tail == nullptr) return 0;
    const wchar_t* start = tail;
    while (*start == L' ' || *start == L'\t') ++start;
    if (*start == 0) return 0;

    // CreateProcessW may write into the command line: give it a copy it owns.
    std::vector<wchar_t> command(start, start + std::wcslen(start) + 1);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &info)) {
        lxw::unique_handle process(info.hProcess);
        lxw::unique_handle thread(info.hThread);
    }
    return 0;
}
