// A stand-in host for the job test: starts the waiter twice through menu items (once tied to the
// library's job, once as "run/run"), prints both process ids, and ends when its input closes,
// leaving the items alive so that only the end of the process can end the first program.

#include <LxBoard/MenuItem.h>

#include <windows.h>

#include <cstdio>

#include "FakeProfile.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring outDir = argv[1];
    auto* tied = new BoardManagerInterface::CMenuItemExec(
        new FakeProfile(L"", {{L"action", L"menu_test_waiter.exe"},
                              {L"parameters", L"--out \"" + outDir + L"\\tied.txt\""}}),
        nullptr);
    auto* loose = new BoardManagerInterface::CMenuItemExec(
        new FakeProfile(L"", {{L"action", L"menu_test_waiter.exe"},
                              {L"parameters", L"--out \"" + outDir + L"\\loose.txt\""},
                              {L"action_type", L"RUN/Run"}}),
        nullptr);
    if (!tied->Action() || !loose->Action()) return 3;
    std::printf("%lu %lu\n", ::GetProcessId(tied->GetProcess()), ::GetProcessId(loose->GetProcess()));
    std::fflush(stdout);
    char line[16];
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), line, sizeof line, &got, nullptr) && got) {}
    return 0;  // the items are left as they are: the process end closes the job
}
