// Test equipment, never shipped: a plain window that takes the focus when it starts and writes
// every key message it gets to a file, a line each, flushed at once:
//   keylog.exe FILE
//   "down VK PREVIOUS" for WM_KEYDOWN and WM_SYSKEYDOWN (VK in hex, PREVIOUS 1 for a repeat),
//   "up VK", and "char CODE" (hex) for WM_CHAR. Its title is "keylog ready" once it listens.
//   Shift, Ctrl and Alt are written as the key of their side (A0 to A5): left and right Shift by
//   the scan code, Ctrl and Alt by the extended flag.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "lxw/handles.h"

namespace {

constexpr wchar_t kClass[] = L"TastiqKeyLog";
lxw::unique_file g_log;

void Write(const char* line) {
    DWORD written = 0;
    ::WriteFile(g_log.get(), line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    ::FlushFileBuffers(g_log.get());
}

unsigned SidedKey(WPARAM vk, LPARAM lParam) {
    const unsigned scan = static_cast<unsigned>((lParam >> 16) & 0xFF);
    const bool extended = ((lParam >> 24) & 1) != 0;
    switch (vk) {
        case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
        case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
        case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
        default: return static_cast<unsigned>(vk);
    }
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    char line[64];
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            std::snprintf(line, sizeof(line), "down %02X %d\n", SidedKey(wParam, lParam),
                          static_cast<int>((lParam >> 30) & 1));
            Write(line);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            std::snprintf(line, sizeof(line), "up %02X\n", SidedKey(wParam, lParam));
            Write(line);
            break;
        case WM_CHAR:
            std::snprintf(line, sizeof(line), "char %04X\n", static_cast<unsigned>(wParam));
            Write(line);
            return 0;
        case WM_DESTROY: ::PostQuitMessage(0); return 0;
        default: break;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 2;
    g_log.reset(::CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    ::LocalFree(argv);
    if (!g_log) return 1;
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = ::GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kClass;
    if (!::RegisterClassW(&wc)) return 1;
    HWND hwnd = ::CreateWindowExW(0, kClass, L"keylog", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 900, 40, 300, 200,
                                  nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    ::SetForegroundWindow(hwnd);
    ::SetFocus(hwnd);
    ::SetWindowTextW(hwnd, L"keylog ready");
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
