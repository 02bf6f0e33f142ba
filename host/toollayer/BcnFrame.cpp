/*
 * Hosts one plug-in's contents in a popup window and keeps the two lifetimes in step. Start
 * creates the window first, passes its handle to the plug-in's entry, then applies the requested
 * placement and shows the frame. An end can come from the main window, the user, the window's own
 * destruction or the plug-in itself; each path clears m_hosted, so contents that have gone are not
 * called again. PostNcDestroy deletes the object, so members are off limits once the window is
 * destroyed.
 */
#include "BcnFrame.h"

#include <climits>

#include "ScriboraHost/HostMessages.h"

namespace ContentsLayer {

namespace {
constexpr wchar_t kClassName[] = L"ScriboraBcnFrame";
constexpr DWORD kStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                         WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
int g_liveFrames = 0;
}  // namespace

CBcnFrame::CBcnFrame(BoardContentsInterface::IBoardMain* boardMain, HWND mainWindow)
    : IBoardContents(boardMain), m_mainWindow(mainWindow) {
    ++g_liveFrames;
}

CBcnFrame::~CBcnFrame() {
    --g_liveFrames;
    if (m_freed) *m_freed = true;
}

int CBcnFrame::LiveFrames() noexcept { return g_liveFrames; }

RECT FrameRectOnMonitor(const RECT& monitor) noexcept {
    // Whole-number eighths: a monitor of 800 x 600 at 0,0 gives dx 100 and dy 75, so the frame
    // covers 100,75 to 700,525.
    const int dx = (monitor.right - monitor.left) / 8;
    const int dy = (monitor.bottom - monitor.top) / 8;
    return RECT{monitor.left + dx, monitor.top + dy, monitor.right - dx, monitor.bottom - dy};
}

CBcnFrame* CBcnFrame::Start(BoardContentsInterface::IBoardMain* boardMain, HWND mainWindow,
                            ContentsCreateInfo* info, CreateBoardContentsProc entry, int method) {
    if (!info || !entry) return nullptr;
    if (!RegisterClass(kClassName, CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1))) return nullptr;
    auto* frame = new CBcnFrame(boardMain, mainWindow);
    const RECT rect = FrameRectOnMonitor(info->rcMonitor);
    // A window refused after its first message gets its last one too, which deletes the frame
    // inside CreateEx: only a frame that never had a window is deleted here.
    bool freed = false;
    frame->m_freed = &freed;
    if (!frame->CreateEx(0, kClassName, L"BoardFrame", kStyle, rect, nullptr, nullptr)) {
        if (!freed) delete frame;
        return nullptr;
    }
    frame->m_freed = nullptr;
    info->hwndParent = frame->m_hWnd;
    frame->m_hosted = entry(method, info);
    if (!frame->m_hosted) {
        // Taken back before the window goes, so the caller's info does not keep a dead handle.
        info->hwndParent = nullptr;
        frame->DestroyWindow();  // its own close notice, then it deletes itself
        return nullptr;
    }
    // Placement the plug-in asked for; a missing half of a pair comes from the default rectangle.
    const bool move = info->x != INT_MAX || info->y != INT_MAX;
    // INT_MAX and -1 mark values not asked for. With only x = 50 on that 800 x 600 monitor, the
    // window moves to 50,75 and keeps its size.
    const bool size = info->cx != -1 || info->cy != -1;
    if (move || size) {
        const int x = info->x != INT_MAX ? info->x : rect.left;
        const int y = info->y != INT_MAX ? info->y : rect.top;
        const int cx = info->cx != -1 ? info->cx : rect.right - rect.left;
        const int cy = info->cy != -1 ? info->cy : rect.bottom - rect.top;
        ::SetWindowPos(frame->m_hWnd, nullptr, x, y, cx, cy,
                       (move ? 0 : SWP_NOMOVE) | (size ? 0 : SWP_NOSIZE));
    }
    frame->m_minTrack = SIZE{info->cxMinTrack, info->cyMinTrack};
    frame->ShowWindow(SW_SHOW);
    return frame;
}

// A plug-in can refuse only through done; a null done leaves it no say. After DestroyWindow the
// object may be gone, so only locals are used.
int CBcnFrame::Close(int* done) {
    if (m_hosted) {
        const int result = m_hosted->Close(done);
        if (done && *done == 0) return result;  // the plug-in stays, so does the frame
        m_hosted = nullptr;
    }
    const bool destroyed = DestroyWindow();
    if (!done) return destroyed ? 1 : 0;
    *done = 1;
    return 1;
}

int CBcnFrame::Notify(int code, const POINT*, const SIZE*) {
    switch (code) {
        case 0: return ShowWindow(SW_HIDE);
        case 2:
            ::SetForegroundWindow(m_hWnd);
            ::SetActiveWindow(m_hWnd);
            ShowWindow(SW_SHOW);
            return code;
        default: return code;
    }
}

void CBcnFrame::OnHostEvent(int code, int data) {
    if (m_hosted) m_hosted->OnHostEvent(code, data);
}

// Sizes that arrive before the plug-in's entry has returned are dropped, as m_hosted is still
// null.
void CBcnFrame::OnSize(UINT, int cx, int cy) {
    if (!m_hosted) return;
    const POINT origin{0, 0};
    const SIZE client{cx, cy};
    m_hosted->Notify(1, &origin, &client);
}

void CBcnFrame::OnClose() {
    if (m_hosted) {
        int done = 1;
        m_hosted->Close(&done);
        if (done == 0) return;  // the plug-in keeps its window and the frame stays
        m_hosted = nullptr;
    }
    DestroyWindow();
}

void CBcnFrame::OnDestroy() {
    // Cleared before the call, so nothing that happens during Close reaches these contents again.
    // After an agreed Close or OnClose it is already null.
    if (BoardContentsInterface::IBoardContents* hosted = m_hosted) {
        m_hosted = nullptr;
        hosted->Close(nullptr);
    }
}

void CBcnFrame::PostNcDestroy() {
    NotifyDestroyed(this, nullptr);
    delete this;
}

LRESULT CBcnFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (m_minTrack.cx || m_minTrack.cy) info->ptMinTrackSize = POINT{m_minTrack.cx, m_minTrack.cy};
        return CLxWnd::WindowProc(msg, wParam, lParam);
    }
    if (msg == UM_CONTENTS_DESTROYED) {
        // The pointer is only compared, not followed: the contents it names may already be gone.
        if (reinterpret_cast<BoardContentsInterface::IBoardContents*>(wParam) == m_hosted) m_hosted = nullptr;
        if (m_mainWindow) ::PostMessageW(m_mainWindow, UM_CONTENTS_REMOVED, wParam, lParam);
        return 1;
    }
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

}  // namespace ContentsLayer
