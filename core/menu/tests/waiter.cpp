// Test program started by the menu-item tests: records its own command line in the file named
// after "--out" (UTF-16), then waits up to a minute so the tests can watch it run and end.

#include <windows.h>

#include <lxw/handles.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::wcscmp(argv[i], L"--out") != 0) continue;
        const wchar_t* line = ::GetCommandLineW();
        // Written to a side name and renamed, so a reader never sees half a line.
        std::wstring temp = std::wstring(argv[i + 1]) + L".part";
        lxw::unique_file file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            DWORD written = 0;
            ::WriteFile(file.get(), line, static_cast<DWORD>(std::wcslen(line) * sizeof(wchar_t)), &written,
                        nullptr);
            file.reset();
            ::MoveFileExW(temp.c_str(), argv[i + 1], MOVEFILE_REPLACE_EXISTING);
        }
        break;
    }
    ::Sleep(60000);
    return 0;
}
