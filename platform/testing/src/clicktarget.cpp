// clicktarget: a minimal program of the class library for the end-to-end harness's own test. Its
// window fills red; a left click turns it green and puts the click position in the title.
//   clicktarget.exe /pattern:LEFT,TOP,WIDTH,HEIGHT
// shows a window of that place and size filled with a test pattern instead, whose pixel at client
// (x, y) is PatternPixel(x, y) (e2e tests compute the same to compare captures):
//   red 40 + (5x + y) mod 200, green 40 + (3y + 2x) mod 200, blue 40 + 7(x xor y) mod 200.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "lxw/app.h"
#include "lxw/handles.h"
#include "lxw/wnd.h"

namespace {

constexpr wchar_t kClass[] = L"ScriboraClickTarget";

// 0x00RRGGBB of the pattern at client (x, y); never black.
DWORD PatternPixel(int x, int y) {
    const DWORD r = 40 + static_cast<DWORD>(5 * x + y) % 200;
    const DWORD g = 40 + static_cast<DWORD>(3 * y + 2 * x) % 200;
    const DWORD b = 40 + static_cast<DWORD>(7 * (x ^ y)) % 200;
    return (r << 16) | (g << 8) | b;
}

class CTargetWnd : public lxw::CLxWnd {
public:
    void MakePattern(int width, int height) {
        m_width = width;
        m_height = height;
        m_pattern.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                m_pattern[static_cast<size_t>(y) * width + x] = PatternPixel(x, y);
    }

protected:
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT&) override {
        if (!m_pattern.empty()) {
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
            bi.bmiHeader.biWidth = m_width;
            bi.bmiHeader.biHeight = -m_height;  // top-down
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            ::SetDIBitsToDevice(hdc, 0, 0, m_width, m_height, 0, 0, 0, m_height, m_pattern.data(), &bi,
                                DIB_RGB_COLORS);
            return;
        }
        RECT rc;
        ::GetClientRect(m_hWnd, &rc);
        lxw::unique_hbrush brush(::CreateSolidBrush(m_clicked ? RGB(0, 255, 0) : RGB(255, 0, 0)));
        ::FillRect(hdc, &rc, brush.get());
    }

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_LBUTTONDOWN) {
            m_clicked = true;
            POINT pt{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
            ::ClientToScreen(m_hWnd, &pt);
            wchar_t title[64];
            std::swprintf(title, 64, L"clicked %ld,%ld", pt.x, pt.y);
            ::SetWindowTextW(m_hWnd, title);
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
            return 0;
        }
        return CLxWnd::WindowProc(msg, w, l);
    }
    void OnDestroy() override { ::PostQuitMessage(0); }

private:
    bool m_clicked = false;
    std::vector<DWORD> m_pattern;
    int m_width = 0;
    int m_height = 0;
};

class CTargetApp : public lxw::CLxApp {
public:
    BOOL InitInstance() override {
        if (!lxw::CLxWnd::RegisterClass(kClass)) return FALSE;
        RECT rc{100, 100, 300, 300};
        int args = 0;
        LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &args);
        int l = 0, t = 0, w = 0, h = 0;
        const bool pattern = argv && args > 1 &&
                             std::swscanf(argv[1], L"/pattern:%d,%d,%d,%d", &l, &t, &w, &h) == 4 && w > 0 &&
                             h > 0 && w <= 8192 && h <= 8192;
        ::LocalFree(argv);
        if (pattern) {
            rc = RECT{l, t, l + w, t + h};
            m_wnd.MakePattern(w, h);
        }
        if (!m_wnd.CreateEx(WS_EX_TOPMOST, kClass, pattern ? L"pattern" : L"waiting", WS_POPUP | WS_VISIBLE,
                            rc, nullptr, nullptr)) {
            return FALSE;
        }
        SetMainWnd(&m_wnd);
        return TRUE;
    }

private:
    CTargetWnd m_wnd;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    CTargetApp app;
    return app.WinMain();
}
