// Helper of the host's end-to-end test, run inside the Wine session:
//   host_e2e_helper hang              a window of the host's class whose thread never answers
//   host_e2e_helper copydata <case>   sends the running host one command-line hand-over and
//                                     prints the host's answer (1 taken, 0 refused)
// Cases: valid, noterminator, embeddednul, oddsize, empty, oversize.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr wchar_t kHostClass[] = L"Quorvik Interactive Board 1.0";

int Hang() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    if (!::RegisterClassW(&wc)) return 2;
    if (!::CreateWindowExW(0, kHostClass, L"hung", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                           nullptr)) {
        return 3;
    }
    std::puts("hanging");
    std::fflush(stdout);
    ::Sleep(25000);  // never pumps messages, then ends by itself
    return 0;
}

int CopyData(const std::wstring& which) {
    HWND host = ::FindWindowW(kHostClass, nullptr);
    if (!host) return 2;
    std::vector<wchar_t> text;
    const std::wstring valid = L"a.b.brd";
    text.assign(valid.begin(), valid.end());
    text.push_back(L'\0');
    DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (which == L"noterminator") {
        text.back() = L'x';
    } else if (which == L"embeddednul") {
        text[1] = L'\0';
    } else if (which == L"oddsize") {
        bytes -= 1;
    } else if (which == L"empty") {
        bytes = 0;
    } else if (which == L"oversize") {
        text.assign(40000, L'a');
        text.push_back(L'\0');
        bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    } else if (which != L"valid") {
        return 4;
    }
    COPYDATASTRUCT cds{};
    cds.cbData = bytes;
    cds.lpData = bytes ? text.data() : nullptr;
    DWORD_PTR answer = 99;
    if (!::SendMessageTimeoutW(host, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 20000,
                               &answer)) {
        return 5;
    }
    std::printf("%d\n", static_cast<int>(answer));
    return 0;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"hang") return Hang();
    if (argc >= 3 && std::wstring(argv[1]) == L"copydata") return CopyData(argv[2]);
    return 1;
}
