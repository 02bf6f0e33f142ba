// Test equipment: a stand-in for the host program that owns a window of the host's class and
// ignores WM_CLOSE, as a hung host would. It ends only when terminated, or after a minute so a
// failed test leaves nothing behind.
#include <windows.h>

namespace {

LRESULT CALLBACK StubProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_CLOSE: return 0;  // deaf
        case WM_TIMER: ::PostQuitMessage(0); return 0;
        default: return ::DefWindowProcW(hwnd, msg, w, l);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &StubProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"Quorvik Interactive Board 1.0";
    if (!::RegisterClassW(&wc)) return 1;
    HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"stub host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  instance, nullptr);
    if (!hwnd) return 1;
    ::SetTimer(hwnd, 1, 60000, nullptr);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    ::DestroyWindow(hwnd);
    return 0;
}
