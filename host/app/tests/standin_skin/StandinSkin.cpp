// A stand-in skin module for the host's tests, built as a skin is (one export, InitializeSkin,
// found by name). It records every call it receives, in order, one line each, in the file named
// by the environment variable SCRIBORA_STANDIN_SKIN_LOG (and on the debugger output), including
// its tool bar's destruction and the module's own unloading, so a test can read the order in which
// the host released what.
//
// Its tool bar is a window of a class registered by this module, so its code lives here: a host
// that frees the module before deleting the tool bar deletes code it is still about to run.
//
// The tool bar drives the host's item tree as the skin does, through IScriboraMenuItem alone: it
// walks the tree when made (one "Tree" line per item, depth first), lays the top-level items out
// in one row of 42-pixel cells (SetRect), draws them into a 32-bit bitmap, hit-tests the routed
// clicks against the stored rectangles (GetRect) and actions the item under a released left
// button: a group by selecting it, any other item by Action; every action is recorded.
#include <windows.h>

#include <cstdio>
#include <string>

#include "LxBoard/LxBitmap.h"
#include "LxBoard/LxInputCapture.h"
#include "ScriboraHost/BoardChildLayer.h"
#include "ScriboraHost/IScriboraMenuItem.h"
#include "ScriboraHost/IScriboraSkin.h"
#include "lxw/handles.h"

namespace {

HINSTANCE g_module = nullptr;
constexpr wchar_t kToolBarClass[] = L"ScriboraStandinSkinToolBar";

void Record(const std::string& line) {
    ::OutputDebugStringA(("standin-skin: " + line + "\n").c_str());
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"SCRIBORA_STANDIN_SKIN_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    lxw::unique_file file(::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const std::string out = line + "\n";
    DWORD written = 0;
    ::WriteFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr,
                              nullptr);
    return out;
}

// "Tree <depth> <name> <w>x<h> <panel|button> items=<n> enabled=<0|1> selected=<i> tip=<description>"
void RecordTree(IScriboraMenuItem* item, int depth) {
    if (!item || depth > 8) return;
    SIZE size{-1, -1};
    const BOOL panel = item->GetSize(&size);
    const int count = item->GetItemCount();
    char line[160];
    std::snprintf(line, sizeof(line), " %ldx%ld %s items=%d enabled=%d selected=%d tip=", size.cx, size.cy,
                  panel ? "panel" : "button", count, item->IsEnabled() ? 1 : 0, item->GetSelectedItem());
    Record("Tree " + std::to_string(depth) + " " + Utf8(item->GetName()) + line +
           Utf8(item->GetDescription()));
    for (int i = 0; i < count; ++i) RecordTree(item->GetItem(i), depth + 1);
}

constexpr int kCell = 42;
using namespace BoardManagerInterface;

class StandinToolBar : public BoardManagerInterface::CBoardChildLayer {
public:
    StandinToolBar(HWND parent, IScriboraMenuItem* root) : m_root(root) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &StandinToolBar::Proc;
        wc.hInstance = g_module;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kToolBarClass;
        ::RegisterClassW(&wc);
        const int count = m_root ? m_root->GetItemCount() : 0;
        for (int i = 0; i < count; ++i) {
            if (IScriboraMenuItem* item = m_root->GetItem(i))
                item->SetRect(RECT{5 + kCell * i, 5, 5 + kCell * i + 32, 5 + 32});
        }
        const int width = (count > 0 ? count : 1) * kCell + 10;
        m_window.reset(::CreateWindowExW(WS_EX_TOOLWINDOW, kToolBarClass, L"standin tool bar",
                                         WS_POPUP | WS_VISIBLE, 300, 300, width, kCell + 10, parent, nullptr,
                                         g_module, this));
        if (m_root) RecordTree(m_root, 0);
    }
    ~StandinToolBar() override { Record("ToolBar.Delete"); }
    int GetMonitor(RECT* monitorRect) override {
        if (monitorRect)
            *monitorRect = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        return 0;
    }
    BOOL HitTest(POINT point) override { return ::WindowFromPoint(point) == m_window.get(); }
    BOOL Show(BOOL show, BOOL) override {
        ::ShowWindow(m_window.get(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
        return TRUE;
    }
    int OnMouseEvent(int kind, POINT point) override {
        if (!m_root || !m_window) return 0;
        if (kind == (BIM_PASSED | BIM_LBUTTONDOWN) && m_root->GetSelectedItem() != -1) {
            m_root->SetSelectedItem(-1);
            Record("Select -1");
            Repaint();
            return 0;
        }
        if (kind != BIM_LBUTTONUP) return 0;
        ::ScreenToClient(m_window.get(), &point);
        for (int i = 0; i < m_root->GetItemCount(); ++i) {
            IScriboraMenuItem* item = m_root->GetItem(i);
            if (!item || !::PtInRect(&item->GetRect(), point)) continue;
            if (!item->IsEnabled()) return 0;
            const std::string name = Utf8(item->GetName());
            if (item->HasItems()) {
                const int before = m_root->SelectItem(&i);
                Record("Select " + std::to_string(i) + " was " + std::to_string(before) + " " + name);
            } else {
                const BOOL done = item->Action(point.x - item->GetRect().left, point.y - item->GetRect().top);
                Record("Action " + name + " " + std::to_string(done ? 1 : 0) +
                       " active=" + std::to_string(item->IsActived() ? 1 : 0));
            }
            Repaint();
            return 0;
        }
        return 0;
    }
    HWND GetHwnd() override { return m_window.get(); }
    COLORREF GetNextColor(BOOL) override { return 0; }
    int GetNextWidth(BOOL) override { return 0; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* self = reinterpret_cast<StandinToolBar*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg == UM_LAYER_NOTIFY) {
            char line[64];
            std::snprintf(line, sizeof(line), "ToolBar.Notify %d", static_cast<int>(wParam));
            Record(line);
            if (self) self->Repaint();
            return 0;
        }
        if (msg == WM_PAINT && self) {
            PAINTSTRUCT ps;
            if (HDC dc = ::BeginPaint(hwnd, &ps)) {
                self->Paint(dc);
                ::EndPaint(hwnd, &ps);
            }
            return 0;
        }
        if (msg == WM_NCDESTROY) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    void Repaint() { ::InvalidateRect(m_window.get(), nullptr, FALSE); }
    // Each item draws itself into the bitmap at its rectangle; the selected one pressed.
    void Paint(HDC dc) {
        RECT client{};
        ::GetClientRect(m_window.get(), &client);
        CLxBitmap bitmap;
        if (!bitmap.Create(client.right, client.bottom, 32)) return;
        bitmap.FillSolidRect(client, RGB(240, 240, 240), 255);
        const int selected = m_root ? m_root->GetSelectedItem() : -1;
        for (int i = 0; m_root && i < m_root->GetItemCount(); ++i) {
            IScriboraMenuItem* item = m_root->GetItem(i);
            if (!item) continue;
            const RECT& r = item->GetRect();
            item->Draw(&bitmap, r.left, r.top, FALSE, i == selected);
        }
        ::BitBlt(dc, 0, 0, client.right, client.bottom, bitmap.GetDC(), 0, 0, SRCCOPY);
    }

    IScriboraMenuItem* m_root;
    lxw::unique_hwnd m_window;
};

class StandinSkin : public IScriboraSkin {
public:
    void Release() override {
        Record("Release");
        delete this;
    }
    ISkinSplash* CreateSplash(HWND, const RECT*) override {
        Record("CreateSplash");
        return nullptr;
    }
    BoardManagerInterface::CBoardChildLayer* CreateToolBar(IScriboraMenuItem* root,
                                                           BoardManagerInterface::IBoardManagerMain* host,
                                                           HWND parent) override {
        Record(root && host ? "CreateToolBar" : "CreateToolBar without tree or host");
        return new StandinToolBar(parent, root);
    }
    void SkinWindow(HWND, BOOL on) override { Record(on ? "SkinWindow on" : "SkinWindow off"); }
    void ShowTrayIcon() override { Record("ShowTrayIcon"); }
};

}  // namespace

extern "C" IScriboraSkin* InitializeSkin(BoardManagerInterface::IBoardManagerMain* host) {
    Record(host ? "InitializeSkin" : "InitializeSkin without host");
    return new StandinSkin();
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        ::DisableThreadLibraryCalls(module);
        Record("Load");
    } else if (reason == DLL_PROCESS_DETACH) {
        ::UnregisterClassW(kToolBarClass, module);
        Record("Unload");
    }
    return TRUE;
}
