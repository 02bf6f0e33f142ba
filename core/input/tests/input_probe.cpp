// Probe of the input capture for the tests.
//   lxboard_input_probe --second      exit 0 when this process got a dispatcher, 3 when not
//   lxboard_input_probe <record file> installs the capture and records every post it receives
// In record mode it shows a captioned window whose client area is a pass-through window, starts
// both hooks with the hot keys Ctrl+Alt+F (0x0546) and Ctrl+any key (0x0100), writes
// "READY <window rect> <client rect in screen coordinates>" and then one line per post:
// "M <wParam> <x> <y>" or "K <wParam>". When "<record file>.stop" appears it stops the mouse
// hook (recording the releases that posts), the keyboard hook and the capture, and ends. When
// "<record file>.capture" appears it drops the pass-through window, restricts the capture to a
// second window (client area only) and writes "CAPTURE-WINDOW <client rect>". When
// "<record file>.warp" appears (text "x y") it moves the cursor there as a program does, once, and
// writes "WARPED x y".

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "LxBoard/LxInputCapture.h"

using namespace BoardManagerInterface;

namespace {

constexpr UINT kMouseMsg = 0x4FC;
constexpr UINT kKeyMsg = 0x4FD;
FILE* g_out = nullptr;

void Line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(g_out, format, args);
    va_end(args);
    std::fputc('\n', g_out);
    std::fflush(g_out);
}

LRESULT CALLBACK TargetProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == kMouseMsg) {
        Line("M %08x %d %d", static_cast<unsigned>(w), static_cast<short>(LOWORD(l)),
             static_cast<short>(HIWORD(l)));
        return 0;
    }
    if (msg == kKeyMsg) {
        Line("K %08x", static_cast<unsigned>(w));
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, w, l);
}

void Drain() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argc < 2) return 1;
    std::wstring arg = argv[1];
    if (arg == L"--second") return BiInitialize() ? 0 : 3;

    g_out = _wfopen(arg.c_str(), L"w");
    if (!g_out) return 1;
    const std::wstring stopFile = arg + L".stop";
    const std::wstring captureFile = arg + L".capture";
    const std::wstring warpFile = arg + L".warp";
    BiActionProc capture = BiInitialize();
    if (!capture) {
        Line("NO-DISPATCHER");
        return 2;
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = TargetProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"LxInputProbeTarget";
    ::RegisterClassW(&wc);
    WNDCLASSW pc{};
    pc.lpfnWndProc = ::DefWindowProcW;
    pc.hInstance = instance;
    pc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    pc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    pc.lpszClassName = L"LxInputProbePass";
    ::RegisterClassW(&pc);

    HWND target =
        ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    HWND pass = ::CreateWindowExW(0, pc.lpszClassName, L"pass", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 700,
                                  100, 400, 300, nullptr, nullptr, instance, nullptr);
    HWND captureWnd = ::CreateWindowExW(0, pc.lpszClassName, L"capture", WS_POPUP | WS_VISIBLE, 100, 700, 300,
                                        200, nullptr, nullptr, instance, nullptr);
    if (!target || !pass || !captureWnd) return 1;
    ::UpdateWindow(pass);

    if (capture(BI_MOUSE_HOOK_START, target, kMouseMsg) != TRUE) return 5;
    capture(BI_MOUSE_ADD_PASSTHROUGH_WND, pass);
    if (capture(BI_KEY_HOOK_START, target, kKeyMsg) != TRUE) return 6;
    capture(BI_KEY_ADD_HOTKEY, 0x0546u);
    capture(BI_KEY_ADD_HOTKEY, 0x0100u);

    RECT wr{}, cr{};
    ::GetWindowRect(pass, &wr);
    ::GetClientRect(pass, &cr);
    ::MapWindowPoints(pass, nullptr, reinterpret_cast<POINT*>(&cr), 2);
    Line("READY %ld %ld %ld %ld %ld %ld %ld %ld", wr.left, wr.top, wr.right, wr.bottom, cr.left, cr.top,
         cr.right, cr.bottom);

    const DWORD start = ::GetTickCount();
    bool captureSet = false, warped = false;
    ::SetTimer(nullptr, 0, 50, nullptr);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) {
            if (::GetFileAttributesW(stopFile.c_str()) != INVALID_FILE_ATTRIBUTES) break;
            if (!captureSet && ::GetFileAttributesW(captureFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
                captureSet = true;
                capture(BI_MOUSE_REMOVE_PASSTHROUGH_WND, pass);
                capture(BI_MOUSE_SET_CAPTURE_WND, captureWnd, TRUE);
                RECT r{};
                ::GetClientRect(captureWnd, &r);
                ::MapWindowPoints(captureWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
                Line("CAPTURE-WINDOW %ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
            }
            if (!warped) {
                if (FILE* f = _wfopen(warpFile.c_str(), L"r")) {
                    int x = 0, y = 0;
                    if (std::fscanf(f, "%d %d", &x, &y) == 2) {
                        warped = true;
                        ::SetCursorPos(x, y);
                        Line("WARPED %d %d", x, y);
                    }
                    std::fclose(f);
                }
            }
            if (::GetTickCount() - start > 120000) {
                Line("TIMEOUT");
                return 4;
            }
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    capture(BI_MOUSE_HOOK_STOP);
    Drain();
    Line("STOPPED");
    capture(BI_KEY_HOOK_STOP);
    Line("DEINIT %d", BiDeinitialize(capture));
    ::DestroyWindow(captureWnd);
    ::DestroyWindow(pass);
    ::DestroyWindow(target);
    std::fclose(g_out);
    return 0;
}
