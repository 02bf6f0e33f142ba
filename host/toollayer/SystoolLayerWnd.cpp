#include "SystoolLayerWnd.h"

#include <algorithm>

#include "ScriboraHost/HostMessages.h"

namespace SystoolLayer {

namespace {
constexpr wchar_t kClassName[] = L"ScriboraSystoolLayer";
constexpr wchar_t kTitle[] = L"SystoolLayer";
// A pop-up owned by the screen-layer window, never shown.
constexpr DWORD kStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME | WS_MAXIMIZEBOX;
}  // namespace

BOOL CSystoolLayerWnd::Create(HWND parent, HWND mainWindow) {
    if (!RegisterClass(kClassName, 0, nullptr, nullptr)) return FALSE;
    m_mainWindow = mainWindow ? mainWindow : parent;
    return CreateEx(0, kClassName, kTitle, kStyle, RECT{100, 0, 200, 50}, parent, nullptr) ? TRUE : FALSE;
}

unsigned CSystoolLayerWnd::Add(BoardContentsInterface::IBoardContents* contents) {
    if (++m_lastSerial == 0) ++m_lastSerial;
    m_contents.push_back(Entry{contents, m_lastSerial});
    return m_lastSerial;
}

BOOL CSystoolLayerWnd::Contains(BoardContentsInterface::IBoardContents* contents) const {
    return std::any_of(m_contents.rbegin(), m_contents.rend(),
                       [contents](const Entry& e) { return e.contents == contents; });
}

BOOL CSystoolLayerWnd::Contains(BoardContentsInterface::IBoardContents* contents, unsigned serial) const {
    return std::any_of(m_contents.rbegin(), m_contents.rend(),
                       [&](const Entry& e) { return e.contents == contents && e.serial == serial; });
}

void CSystoolLayerWnd::ShowAll(BOOL show) {
    // A copy: a contents may close itself while it is told.
    const auto listed = m_contents;
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        if (Contains(it->contents, it->serial)) it->contents->Notify(show ? 2 : 0, nullptr, nullptr);
    }
}

void CSystoolLayerWnd::Broadcast(int code) {
    const auto listed = m_contents;
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        if (Contains(it->contents, it->serial)) it->contents->OnHostEvent(code, 0);
    }
}

void CSystoolLayerWnd::OnPaint(HDC hdc, const PAINTSTRUCT&) {
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    ::SetBkColor(hdc, RGB(255, 255, 255));
    ::ExtTextOutW(hdc, 0, rc.bottom / 3, ETO_OPAQUE, &rc, kTitle, static_cast<UINT>(std::size(kTitle) - 1),
                  nullptr);
}

void CSystoolLayerWnd::Destroy() {
    CloseAll();
    DestroyWindow();
}

void CSystoolLayerWnd::OnDestroy() { CloseAll(); }

void CSystoolLayerWnd::CloseAll() {
    // Each close sends its notice, which takes the entry off the list; the last added goes first.
    while (!m_contents.empty()) {
        const Entry last = m_contents.back();
        last.contents->Close(nullptr);
        if (!m_contents.empty() && m_contents.back().serial == last.serial)
            m_contents.pop_back();  // no notice
    }
}

LRESULT CSystoolLayerWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == UM_CONTENTS_DESTROYED) {
        auto* contents = reinterpret_cast<BoardContentsInterface::IBoardContents*>(wParam);
        m_contents.erase(std::remove_if(m_contents.begin(), m_contents.end(),
                                        [contents](const Entry& e) { return e.contents == contents; }),
                         m_contents.end());
        // Posted: the contents' code is still running. The module reference it carries is checked
        // by the main window against the references it handed out.
        if (m_mainWindow) ::PostMessageW(m_mainWindow, UM_CONTENTS_REMOVED, wParam, lParam);
        return 1;
    }
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

}  // namespace SystoolLayer
