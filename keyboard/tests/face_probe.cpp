// Test equipment, never shipped: shows the keyboard face in a layered window at (40, 40) in one
// of a few states, and names in its window text the recorded key under each left click.
//   tastiq_face_probe full   zoom 1.0, Caps Lock on
//   tastiq_face_probe ext    zoom 1.5 with the extension block, Fn latched
//   tastiq_face_probe mini   the mini face

#include <windows.h>

#include <lxdraw/DrawingHelpers.h>

#include <cstdio>
#include <cwchar>

#include "VKeyWnd2.h"
#include "tastiq.h"

namespace {

constexpr wchar_t kClass[] = L"TastiqFaceProbe";

class ProbeWnd : public CVKeyWnd2 {
protected:
    // The bare face: no settings, placement, timers, hook library or device.
    int OnCreate(CREATESTRUCTW* cs) override { return lxw::CLxWnd::OnCreate(cs); }
    void OnDestroy() override { lxw::CLxWnd::OnDestroy(); }

public:
    bool Open(const wchar_t* mode) {
        const HMODULE self = ::GetModuleHandleW(nullptr);
        m_keyboardIcon = LoadImageFromResource(self, L"PNG", IDP_KEYBOARD);
        m_deviceLamp = LoadImageFromResource(self, L"PNG", IDP_DEVICE_LAMP);
        m_winLogoPicture = LoadImageFromResource(self, L"PNG", IDP_WINLOGO);
        m_menuPicture = LoadImageFromResource(self, L"PNG", IDP_MENU);
        if (std::wcscmp(mode, L"ext") == 0) {
            m_zoom = 1.5f;
            m_extentShown = TRUE;
            m_keys.fnLatch = true;
        } else if (std::wcscmp(mode, L"mini") == 0) {
            m_miniMode = TRUE;
        } else {
            m_keys.capsLock = true;
        }
        m_position = {40, 40};
        if (!RegisterClass(kClass)) return false;
        if (!CreateEx(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClass,
                      L"starting", WS_POPUP, RECT{40, 40, 50, 50}, nullptr, nullptr)) {
            return false;
        }
        Relayout(TRUE, TRUE);
        ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
        ::SetWindowTextW(m_hWnd, L"ready");
        return true;
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
        if (msg == WM_LBUTTONDOWN) {
            const float x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
            const float y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
            wchar_t text[64];
            std::swprintf(text, 64, L"none %d,%d", static_cast<int>(x), static_cast<int>(y));
            for (std::size_t i = 0; i < m_keyRects.size(); ++i) {
                if (m_keyRects[i].Contains(x, y)) {
                    std::swprintf(text, 64, L"key %08lx", static_cast<unsigned long>(m_keyIds[i]));
                    break;
                }
            }
            ::SetWindowTextW(m_hWnd, text);
            return 0;
        }
        if (msg == WM_DESTROY) ::PostQuitMessage(0);
        return CVKeyWnd2::WindowProc(msg, wParam, lParam);
    }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR cmdLine, int) {
    CGdiplusSession gdiplus;
    ProbeWnd wnd;
    if (!wnd.Open(cmdLine && *cmdLine ? cmdLine : L"full")) return 1;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
