// clicktarget: a minimal program of the class library for the end-to-end harness's own test. Its
// window fills red; a left click turns it green and puts the click position in the title.
#include <windows.h>

#include <cstdio>

#include "lxw/app.h"
#include "lxw/handles.h"
#include "lxw/wnd.h"

namespace {

constexpr wchar_t kClass[] = L"ScriboraClickTarget";

class CTargetWnd : public lxw::CLxWnd {
protected:
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT&) override {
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
};

class CTargetApp : public lxw::CLxApp {
public:
    BOOL InitInstance() override {
        if (!lxw::CLxWnd::RegisterClass(kClass)) return FALSE;
        RECT rc{100, 100, 300, 300};
        if (!m_wnd.CreateEx(WS_EX_TOPMOST, kClass, L"waiting", WS_POPUP | WS_VISIBLE, rc, nullptr, nullptr)) {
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
