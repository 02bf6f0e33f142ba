/*
 * Owns the tool bar, the shades and the captured screen, and decides which of them a pointer
 * event, a host command or a touch report reaches. Captured mouse messages come in through
 * OnCaptureMouse, which empties the queue of them and gives each to RouteMouseEvent; that picks a
 * layer with FindTarget and remembers the pressed and the hovered one between events. The tool
 * bar's monitor is the key for commands and shade lookups, so these refuse to work until Create
 * has made both the window and a tool bar. OnDestroy stops the hook first and then deletes the
 * layers.
 */
#include "ScreenLayerWnd.h"

#include "CapturedScreen_p.h"
#include "DefaultSysToolBar_p.h"
#include "LayerCommand_p.h"
#include "Shader_p.h"
#include "ScriboraHost/IScriboraSkin.h"

namespace ScreenLayer {

using BoardManagerInterface::CBoardChildLayer;
namespace bmi = BoardManagerInterface;

namespace {
constexpr wchar_t kLayerHostClass[] = L"ScriboraScreenLayer";
constexpr UINT kShaderExitCommand = 32780;

// Coordinates come packed as signed 16-bit halves, and the casts keep the sign: on a monitor left
// of the primary one a low word of 0xFFF6 is x = -10, not 65526.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
}  // namespace

CScreenLayerWnd::CScreenLayerWnd(ILayerOwner& owner) : m_owner(owner) {}

CScreenLayerWnd::~CScreenLayerWnd() {
    // Destroyed from this body, while the object is still a CScreenLayerWnd, so that its own
    // OnDestroy runs and deletes the layers; in the base destructor that override would no longer
    // be called.
    if (m_hWnd) DestroyWindow();
}

// FALSE has two meanings: the window could not be made, or it exists with a working tool bar but
// the hook did not take it as the capture window.
BOOL CScreenLayerWnd::Create(HWND mainWindow, IScriboraSkin* skin, bmi::BiActionProc capture) {
    if (!RegisterClass(kLayerHostClass, 0)) return FALSE;
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kLayerHostClass, L"ScreenLayer", WS_POPUP | WS_THICKFRAME,
                  RECT{200, 0, 300, 50}, mainWindow, nullptr))
        return FALSE;
    // The window may be created again after a hide: routing starts afresh.
    m_captureIndex = m_hoverIndex = LAYER_INDEX_NONE;
    m_captureActive = FALSE;
    BOOL result = TRUE;
    m_capture = capture;
    if (m_capture) {
        // The hook is told which window and message number to use; the events then come back
        // through WindowProc to OnCaptureMouse.
        m_capture(bmi::BI_MOUSE_HOOK_START, m_hWnd, UM_CAPTURE_MOUSE);
        result = m_capture(bmi::BI_MOUSE_SET_CAPTURE_WND, m_hWnd, TRUE) ? TRUE : FALSE;
    }
    if (skin) m_toolBar = skin->CreateToolBar(m_owner.GetToolBarRoot(), m_owner.GetBoardMain(), m_hWnd);
    // The built-in bar steps in both without a skin and when the skin returns no bar, so m_toolBar
    // is set whenever the window was made.
    if (!m_toolBar) {
        auto* bar = new CDefaultSysToolBar(m_owner.GetToolBarRoot(), m_owner.GetBoardMain());
        bar->Create(m_hWnd);  // its result is not checked: a tool bar without a window still routes
        m_toolBar = bar;
    }
    return result;
}

BOOL CScreenLayerWnd::AddPassThroughWindow(HWND window) {
    if (m_capture && window) {
        // Taken out before it is added, so a window passed twice is registered afresh. Without a
        // hook, or for a null window, there is nothing to do and the call counts as a success.
        m_capture(bmi::BI_MOUSE_REMOVE_PASSTHROUGH_WND, window);
        return m_capture(bmi::BI_MOUSE_ADD_PASSTHROUGH_WND, window) ? TRUE : FALSE;
    }
    return TRUE;
}

int CScreenLayerWnd::GetToolBarMonitor() { return m_toolBar ? m_toolBar->GetMonitor(nullptr) : -1; }

// An index of zero or more is a position in m_shades. One past the end, left over from a closed
// shade, gives null, and Send then drops the event.
CBoardChildLayer* CScreenLayerWnd::Layer(int index) const {
    if (index == LAYER_INDEX_TOOLBAR) return m_toolBar;
    if (index == LAYER_INDEX_CAPTURED_SCREEN) return m_captured;
    if (index >= 0 && index < static_cast<int>(m_shades.size()))
        return m_shades[static_cast<std::size_t>(index)];
    return nullptr;
}

void CScreenLayerWnd::Send(int index, int kind, POINT point) {
    if (CBoardChildLayer* layer = Layer(index)) layer->OnMouseEvent(kind, point);
}

// The order of the tests is the priority where layers overlap: the tool bar, then the shades from
// the first opened, then the captured screen.
int CScreenLayerWnd::FindTarget(POINT point) const {
    if (m_toolBar && m_toolBar->HitTest(point)) return LAYER_INDEX_TOOLBAR;
    for (std::size_t i = 0; i < m_shades.size(); ++i)
        if (m_shades[i]->HitTest(point)) return static_cast<int>(i);
    if (m_captured && m_captured->HitTest(point)) return LAYER_INDEX_CAPTURED_SCREEN;
    return LAYER_INDEX_NONE;
}

// kind is an event code, with BIM_PASSED added when the event goes to something other than the
// receiver. start is the layer of the last press; the caller keeps it over a whole batch of
// events, and it is changed here.
void CScreenLayerWnd::RouteMouseEvent(int kind, POINT point, int& start) {
    const int plain = kind & ~static_cast<int>(bmi::BIM_PASSED);
    if (kind & bmi::BIM_PASSED) {
        if (m_toolBar) {
            // The bar may move to another monitor while it handles the event. The captured screen
            // belongs to the monitor it was opened on, so it is closed then, through the owner.
            const int before = m_toolBar->GetMonitor(nullptr);
            m_toolBar->OnMouseEvent(kind, point);
            if (m_toolBar->GetMonitor(nullptr) != before && m_captured) m_owner.StopDrawOnWindow();
        }
        // The tool bar has had the event just above, so the remembered layer gets it only when it
        // is a shade or the captured screen.
        if (m_captureIndex == LAYER_INDEX_CAPTURED_SCREEN || m_captureIndex >= 0)
            Send(m_captureIndex, kind, point);
        // A passed event above 1 ends the routing state: the last pressed layer gets a closing 0
        // and all indexes are reset. As start is then none, OnCaptureMouse does not send that
        // layer a second 0.
        if (plain > 1) {
            if (start != LAYER_INDEX_NONE) Send(start, 0, point);
            m_captureIndex = start = m_hoverIndex = LAYER_INDEX_NONE;
            m_captureActive = FALSE;
        }
        return;
    }
    // While a button is held there is no hit test: the pressed layer gets the events even when the
    // pointer has left it, so a drag is not cut off at its edge.
    if (m_captureActive) {
        Send(m_captureIndex, kind, point);
        if (plain == bmi::BIM_LBUTTONUP || plain == bmi::BIM_RBUTTONUP) {
            m_captureActive = FALSE;
            // Released outside the layer: it gets a passed move as well, and so learns that the
            // pointer is no longer over it.
            if (FindTarget(point) != m_captureIndex)
                Send(m_captureIndex, bmi::BIM_PASSED | bmi::BIM_MOVE, point);
        }
        return;
    }
    const int target = FindTarget(point);
    Send(target, kind, point);
    // The layer the pointer has just left sees the same event marked as passed, after the new
    // target has had it.
    if (m_hoverIndex != LAYER_INDEX_NONE && m_hoverIndex != target)
        Send(m_hoverIndex, kind | bmi::BIM_PASSED, point);
    m_hoverIndex = target;
    if (plain == bmi::BIM_LBUTTONDOWN || plain == bmi::BIM_RBUTTONDOWN) {
        if (start != target && start != LAYER_INDEX_NONE) Send(start, kind | bmi::BIM_PASSED, point);
        // The tool bar also hears of a press elsewhere. If it was the last pressed layer, the line
        // above has told it already, and if it is the target it had the real event.
        if (start != LAYER_INDEX_TOOLBAR && target != LAYER_INDEX_TOOLBAR && m_toolBar)
            m_toolBar->OnMouseEvent(kind | bmi::BIM_PASSED, point);
        // The index outlives the release; only m_captureActive ends there. That is how the next
        // press still finds the layer to notify.
        m_captureIndex = start = target;
        m_captureActive = target != LAYER_INDEX_NONE;
        if (target == LAYER_INDEX_TOOLBAR)
            m_toolBar->Show(TRUE, TRUE);
        else if (target != LAYER_INDEX_NONE)
            ::BringWindowToTop(m_hWnd);
    }
}

LRESULT CScreenLayerWnd::OnCaptureMouse(WPARAM wParam, LPARAM lParam) {
    // A disabled window, as under a modal dialog, routes nothing and answers 1.
    if (!::IsWindowEnabled(m_hWnd)) return 1;
    int start = m_captureIndex;
    POINT last = PointOf(lParam);
    RouteMouseEvent(static_cast<int>(wParam & 0xFF), last, start);
    MSG msg;
    // Takes all queued capture messages in one go. m_hWnd is tested again each time because
    // routing an event may destroy the window, and a peek with a null window would take messages
    // of the thread's other windows.
    while (m_hWnd && ::PeekMessageW(&msg, m_hWnd, UM_CAPTURE_MOUSE, UM_CAPTURE_MOUSE, PM_REMOVE)) {
        last = PointOf(msg.lParam);
        RouteMouseEvent(static_cast<int>(msg.wParam & 0xFF), last, start);
    }
    // One closing 0 for the whole batch: ten queued moves give ten routed events but a single 0,
    // on which a shade refreshes its display and restarts its fade.
    if (start != LAYER_INDEX_NONE) Send(start, 0, last);
    return 0;
}

void CScreenLayerWnd::NotifyLayers(int code, LPARAM data) {
    if (m_toolBar && m_toolBar->GetHwnd()) ::PostMessageW(m_toolBar->GetHwnd(), UM_LAYER_NOTIFY, code, data);
    // Layers sized for the old display are closed before anything is posted to them. Shades on
    // other monitors stay open and get the notification.
    if (code == LAYER_NOTIFY_DISPLAY_CHANGED) {
        if (HasShaderOnToolBarMonitor()) StopShader();
        if (m_captured) StopDrawOnWindow();
    }
    for (std::size_t i = m_shades.size(); i-- > 0;)
        ::PostMessageW(m_shades[i]->GetHwnd(), UM_LAYER_NOTIFY, code, data);
    if (m_captured) ::PostMessageW(m_captured->GetHwnd(), UM_LAYER_NOTIFY, code, data);
}

// With a result pointer this is a query that waits for the answer; without one it is an action
// that is only posted, and TRUE means it was handed on, not that it was carried out.
BOOL CScreenLayerWnd::Execute(int command, int argument, int* result) {
    if (!m_hWnd || !m_toolBar) return FALSE;
    // The command goes in the low word and the argument in the high word, both cut to 16 bits:
    // command 5 with argument 2 gives 0x00020005.
    const WPARAM wParam =
        (static_cast<WPARAM>(argument & 0xFFFF) << 16) | static_cast<WPARAM>(command & 0xFFFF);
    const int monitor = GetToolBarMonitor();
    for (std::size_t i = m_shades.size(); i-- > 0;) {
        if (m_shades[i]->GetMonitor(nullptr) != monitor) continue;
        CLayerCommand::Query(m_shades[i]->GetHwnd(), wParam, result);
        // An action ends at the shade. A query the shade answers with 0 goes on to the captured
        // screen, as page and print queries do.
        if (!result || *result != 0) return TRUE;
        break;
    }
    if (!m_captured) return FALSE;
    CLayerCommand::Query(m_captured->GetHwnd(), wParam, result);
    return result ? *result != 0 : TRUE;
}

BOOL CScreenLayerWnd::HasShaderOnToolBarMonitor() {
    if (!m_hWnd || !m_toolBar) return FALSE;
    const int monitor = GetToolBarMonitor();
    for (CBoardChildLayer* shade : m_shades)
        if (shade->GetMonitor(nullptr) == monitor) return TRUE;
    return FALSE;
}

BOOL CScreenLayerWnd::StartShader(COLORREF colour, BYTE alpha, IScriboraMenuItem* owner) {
    if (!m_hWnd || !m_toolBar) return FALSE;
    const int monitor = GetToolBarMonitor();
    // A shade already on this monitor is only given the new owner and colour; no second one is
    // opened and the owner is not told of a change.
    for (std::size_t i = m_shades.size(); i-- > 0;) {
        if (m_shades[i]->GetMonitor(nullptr) != monitor) continue;
        m_shades[i]->SetOwner(owner);
        ::PostMessageW(m_shades[i]->GetHwnd(), UM_SHADER_SET_COLOR, colour, alpha & 0xFF);
        return TRUE;
    }
    auto* shade = new CShader(m_owner, monitor, colour, alpha);
    // The shade gets the address of the list so that it can take itself out when its window goes.
    // It is listed only once Create has succeeded, so a failed one can simply be deleted.
    if (!shade->Create(this, &m_shades)) {
        delete shade;
        return FALSE;
    }
    shade->SetOwner(owner);
    m_shades.push_back(shade);
    m_owner.DrawingLayersChanged();
    m_toolBar->Show(TRUE, TRUE);
    if (HWND toolLayer = m_owner.GetToolLayerWindow()) ::SetActiveWindow(toolLayer);
    return TRUE;
}

BOOL CScreenLayerWnd::StopShader() {
    if (!m_hWnd || !m_toolBar) return FALSE;
    const int monitor = GetToolBarMonitor();
    bool closed = false;
    for (std::size_t i = m_shades.size(); i-- > 0;) {
        // Deleting a shade destroys its window and can handle sent messages meanwhile, which may
        // shorten the list; hence the index is checked again at each step.
        if (i >= m_shades.size() || m_shades[i]->GetMonitor(nullptr) != monitor) continue;
        CBoardChildLayer* shade = m_shades[i];
        // Off the list before the delete, so nothing that runs during the closing finds a
        // half-destroyed shade.
        m_shades.erase(m_shades.begin() + static_cast<std::ptrdiff_t>(i));
        delete shade;
        closed = true;
    }
    if (closed) m_owner.DrawingLayersChanged();
    return TRUE;
}

CBoardChildLayer* CScreenLayerWnd::GetShaderOnToolBarMonitor() {
    if (!m_hWnd || !m_toolBar) return nullptr;
    const int monitor = GetToolBarMonitor();
    for (std::size_t i = m_shades.size(); i-- > 0;)
        if (m_shades[i]->GetMonitor(nullptr) == monitor) return m_shades[i];
    return nullptr;
}

// -1 means that there is no shade on the monitor, while 0 means a shade that was opened without an
// owner.
INT_PTR CScreenLayerWnd::GetShaderOwner() {
    if (!m_hWnd || !m_toolBar) return -1;
    const int monitor = GetToolBarMonitor();
    for (std::size_t i = m_shades.size(); i-- > 0;)
        if (m_shades[i]->GetMonitor(nullptr) == monitor)
            return reinterpret_cast<INT_PTR>(m_shades[i]->GetOwner());
    return -1;
}

void CScreenLayerWnd::OnTouchPoints(const char* path, WORD tick, int guessCount,
                                    const Kv70TouchPoints* points) {
    if (!points || !points->points || points->count == 0) return;
    const Kv70TouchPoint& first = points->points[0];
    // The cursor is brought to the contact when it lifts, not under every report of a live
    // contact: the input capture moves the cursor to every event it swallows, and a cursor moved
    // from here as well while a stroke renders keeps the two chasing each other (under Wine it
    // starved this thread of the frame's reports). Pointer events go unused while the frame is
    // touching, so only the cursor's resting place matters.
    const bool lifted = first.flag == Kv70TouchUp;
    // The captured screen and the shades are not alternatives here: with both open, both get the
    // report.
    if (m_captured) {
        if (lifted) ::SetCursorPos(first.x, first.y);
        static_cast<CCapturedScreen*>(m_captured)->OnTouchPoints(path, tick, guessCount, points);
    }
    if (HasShaderOnToolBarMonitor()) {
        if (lifted) ::SetCursorPos(first.x, first.y);
        // A shade may close itself on the way (its close button): walk by index.
        for (std::size_t i = m_shades.size(); i-- > 0;) {
            if (i < m_shades.size())
                static_cast<CShader*>(m_shades[i])->OnTouchPoints(path, tick, guessCount, points);
        }
    }
}

BOOL CScreenLayerWnd::StartDrawOnWindow(HICON icon, CLxBitmap* annotation, CLxBitmap* background, int value) {
    // One captured screen at a time: a second start is refused until StopDrawOnWindow has emptied
    // the slot.
    if (!m_hWnd || !m_toolBar || m_captured) return FALSE;
    auto* screen = new CCapturedScreen(m_owner, GetToolBarMonitor());
    if (!screen->Create(this, icon, &m_captured, annotation, background, value)) {
        delete screen;
        m_captured = nullptr;
        return FALSE;
    }
    // The slot is filled before the owner is told, so that HasCapturedScreen already answers TRUE
    // in its handler.
    m_captured = screen;
    m_owner.DrawingLayersChanged();
    m_toolBar->Show(TRUE, TRUE);
    m_captured->Show(TRUE, TRUE);
    return TRUE;
}

BOOL CScreenLayerWnd::StopDrawOnWindow() {
    if (!m_hWnd || !m_toolBar) return FALSE;
    if (!m_captured) return TRUE;
    // A local copy is needed because the screen clears m_captured as it goes. WM_CLOSE is sent,
    // not posted, so the closing is complete before the delete.
    CBoardChildLayer* screen = m_captured;
    ::SendMessageW(screen->GetHwnd(), WM_CLOSE, 0, 0);
    delete screen;  // clears the slot
    m_captured = nullptr;
    // Otherwise the next captured screen would inherit a press or a hover that belonged to this
    // one.
    if (m_captureIndex == LAYER_INDEX_CAPTURED_SCREEN) m_captureIndex = LAYER_INDEX_NONE;
    if (m_hoverIndex == LAYER_INDEX_CAPTURED_SCREEN) m_hoverIndex = LAYER_INDEX_NONE;
    m_owner.DrawingLayersChanged();
    return TRUE;
}

std::vector<HWND> CScreenLayerWnd::DrawingLayerWindows() const {
    std::vector<HWND> windows;
    for (std::size_t i = m_shades.size(); i-- > 0;)
        if (HWND w = m_shades[i]->GetHwnd()) windows.push_back(w);
    if (m_captured && m_captured->GetHwnd()) windows.push_back(m_captured->GetHwnd());
    return windows;
}

void CScreenLayerWnd::ShowToolBar(BOOL show) {
    if (m_toolBar) m_toolBar->Show(show, FALSE);
}

bool CScreenLayerWnd::OnCmdMsg(UINT id, UINT code, HWND control) {
    if (code == 0 && !control && m_toolBar && m_toolBar->GetHwnd())
        ::PostMessageW(m_toolBar->GetHwnd(), WM_COMMAND, id, 0);
    // The shade's close button posts this command instead of closing directly, so the shade is not
    // deleted inside its own mouse handler.
    if (id == kShaderExitCommand && code == 0 && m_hWnd && m_toolBar) {
        m_owner.StopShader();
        // The press on the button was captured by the shade that has just gone, so the next event
        // must be hit-tested afresh.
        m_captureActive = FALSE;
        m_owner.RequestUpdateData();
        return true;
    }
    return CLxWnd::OnCmdMsg(id, code, control);
}

LRESULT CScreenLayerWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == UM_CAPTURE_MOUSE) return OnCaptureMouse(wParam, lParam);
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

void CScreenLayerWnd::OnPaint(HDC hdc, const PAINTSTRUCT&) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(hdc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const std::wstring title = GetWindowText();
    ::TextOutW(hdc, 0, client.bottom / 3, title.c_str(), static_cast<int>(title.size()));
}

void CScreenLayerWnd::OnDestroy() {
    // Has to come before the tool bar is deleted, since both calls need its monitor; it also tells
    // the owner. Shades on other monitors are left to the loop below.
    if (HasShaderOnToolBarMonitor()) StopShader();
    if (m_capture) {
        // Stopped before the layers go. The pointer is cleared so that a second pass does not stop
        // the hook again.
        m_capture(bmi::BI_MOUSE_HOOK_STOP);
        m_capture = nullptr;
    }
    delete m_toolBar;
    m_toolBar = nullptr;
    while (!m_shades.empty()) {
        CBoardChildLayer* shade = m_shades.back();
        m_shades.pop_back();
        delete shade;
    }
    if (m_captured) {
        CBoardChildLayer* screen = m_captured;
        // The screen's window may have been destroyed already; then only the object is left to
        // delete.
        if (::IsWindow(screen->GetHwnd())) ::SendMessageW(screen->GetHwnd(), WM_CLOSE, 0, 0);
        delete screen;
        m_captured = nullptr;
    }
    CLxWnd::OnDestroy();
}

}  // namespace ScreenLayer
