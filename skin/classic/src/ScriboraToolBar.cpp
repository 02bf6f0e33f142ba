#include "ScriboraToolBar_p.h"

#include <LxBoard/LangManager.h>
#include <LxBoard/LxOverlay.h>
#include <ScriboraHost/HostMessages.h>
#include <mmsystem.h>

#include "ScriboraMain_p.h"
#include "SkinModule_p.h"

namespace lxclassic {

namespace {

constexpr wchar_t kToolBarClass[] = L"ScriboraClassicToolBar";

using BoardContentsInterface::EraserToolInfo;
using BoardContentsInterface::LineInfo;
using BoardContentsInterface::ToolInfo;

bool IsEraserType(WORD type) { return type >= 100 && type <= 199; }
bool IsMarkerType(WORD type) { return type >= 300 && type <= 349; }
bool HasValueByte(WORD type) { return type >= 200 && type <= 399; }

}  // namespace

CScriboraToolBar::CScriboraToolBar(IScriboraMenuItem* root, BoardManagerInterface::IBoardManagerMain* host,
                                   CScriboraMain* skin)
    : m_pSkin(skin),
      m_pRoot(root),
      m_pHost(host),
      m_site(host),
      m_picker(root, &m_site, this),
      m_panel(root, &m_site, &m_picker, this),
      m_pointer(root, &m_panel, &m_picker, &m_site, this) {
    m_painter = std::make_unique<CPanelPainter>(m_panel, m_picker, root, &m_site);
    // The primary monitor (the host takes -1 for it and writes its index back). The module's
    // remembered monitor is left alone, so a bar made again returns to the last bar's monitor.
    m_nMonitor = -1;
    m_site.GetMonitorRect(&m_nMonitor, &m_rcMonitor, FALSE);
    SetMonitor();
}

CScriboraToolBar::~CScriboraToolBar() {
    // The window goes first: its last messages still reach the panel and the tooltip.
    if (m_hWnd) DestroyWindow();
    if (m_pSkin) m_pSkin->OnToolBarDestroyed(this);
}

BOOL CScriboraToolBar::Create(HWND owner) {
    if (!RegisterClass(kToolBarClass, 0)) return FALSE;
    if (!CreateEx(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kToolBarClass, L"ScriboraToolBar",
                  WS_POPUP, RECT{0, 0, 0, 0}, owner, nullptr))
        return FALSE;
    SetTabletPenServiceProperty(m_hWnd, FALSE);
    return TRUE;
}

int CScriboraToolBar::OnCreate(CREATESTRUCTW* cs) {
    if (lxw::CLxWnd::OnCreate(cs) == -1) return -1;
    m_tooltip.Create(m_hWnd);
    return 0;
}

void CScriboraToolBar::OnDestroy() {
    lxw::CLxWnd::OnDestroy();
    if (m_nTickTimer) ::KillTimer(m_hWnd, TIMER_TICK);
    if (m_nLongPressTimer) ::KillTimer(m_hWnd, TIMER_LONG_PRESS);
    m_nTickTimer = m_nLongPressTimer = 0;
    g_ptToolBarPos = m_panel.GetOrigin();
    g_nToolBarMonitor = m_nMonitor;
    if (m_panel.IsCollapsed()) g_ptToolBarPos.x += 1;
}

void CScriboraToolBar::OnTimer(UINT_PTR id) {
    if (id == TIMER_TICK) m_panel.OnTick(::timeGetTime());
    if (id == TIMER_LONG_PRESS) {
        // One shot: the timer goes before the long press acts.
        KillLongPressTimer();
        m_pointer.OnLongPress();
    }
    lxw::CLxWnd::OnTimer(id);
}

LRESULT CScriboraToolBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case UM_LAYER_NOTIFY: OnLayerNotify(static_cast<int>(wParam), lParam); return 0;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        // The layer host's commands for its layers; none concerns this tool bar, and none may
        // travel on to the application.
        case WM_COMMAND: return 0;
        default: return lxw::CLxWnd::WindowProc(msg, wParam, lParam);
    }
}

// ---- layer ----

int CScriboraToolBar::GetMonitor(RECT* monitorRect) {
    if (monitorRect) *monitorRect = m_rcMonitor;
    return m_nMonitor;
}

BOOL CScriboraToolBar::HitTest(POINT point) { return ::WindowFromPoint(point) == m_hWnd ? TRUE : FALSE; }

BOOL CScriboraToolBar::Show(BOOL show, BOOL bringToFront) {
    const bool visible = ::IsWindowVisible(m_hWnd) != FALSE;
    if (show) {
        if (!visible) {
            ShowWindow(SW_SHOW);
            if (m_panel.HasWindow()) m_panel.Update(FALSE, TRUE);
        }
    } else if (visible) {
        ShowWindow(SW_HIDE);
    }
    if (bringToFront) ::BringWindowToTop(m_hWnd);
    return TRUE;
}

int CScriboraToolBar::OnMouseEvent(int kind, POINT point) {
    return m_pointer.OnMouseEvent(kind, point.x, point.y, m_nMonitor);
}

COLORREF CScriboraToolBar::GetNextColor(BOOL forward) { return m_picker.NextColor(forward); }

int CScriboraToolBar::GetNextWidth(BOOL thicker) { return m_picker.NextWidth(thicker); }

void CScriboraToolBar::PlayClickSound() {
    if (!Settings().clickSound) return;
    ::PlaySoundW(nullptr, nullptr, 0);
    ::PlaySoundW(MAKEINTRESOURCEW(IDW_CLICK), ModuleInstance(), SND_RESOURCE | SND_ASYNC);
}

// ---- notices and placement ----

void CScriboraToolBar::OnLayerNotify(int code, LPARAM data) {
    switch (code) {
        case LAYER_NOTIFY_SHOW:
            if (data) {
                RestorePosition();
                if (!IsTrayMode()) Show(TRUE, TRUE);
            } else {
                // The host's refresh, after every line and tool change: an open palette closes, but
                // a cell held at that moment keeps its press (closing would drop it).
                if (m_picker.IsPaletteOpen()) m_picker.ClosePalette();
                m_panel.Update(FALSE, TRUE);
            }
            break;
        case LAYER_NOTIFY_DRAWING:
            if (data == 0) {
                // Every row closes: no item stays selected once the captured screen is gone.
                CToolBarPointer::ClearSelection(m_pRoot);
            }
            break;
        case LAYER_NOTIFY_LINE_INFO: {
            const ToolInfo* tool = m_site.GetToolInfo();
            if (!tool) break;
            if (IsEraserType(tool->type)) {
                const WORD size = tool->size >= sizeof(EraserToolInfo)
                                      ? reinterpret_cast<const EraserToolInfo*>(tool)->eraserSize
                                      : 0;
                const EraserToolInfo standard(size);
                // Set only when the record is not in its standard form already: every set of a
                // tool opens a drawing layer in this host, and this notice comes with each line.
                const bool same = tool->size == standard.size && tool->type == standard.type &&
                                  tool->endDelay == standard.endDelay && tool->tag == standard.tag;
                if (!same) m_site.SetToolInfo(&standard);
                m_picker.SaveLastTool(tool->type, size, 0, 0);
                break;
            }
            // The notice is posted, and any program can post it to a window found by its class:
            // its data is never followed. The host's current line is asked for instead.
            const LineInfo* line = m_site.GetLineInfo();
            if (!line || line->type != 0 || line->size != 12) break;
            const DWORD wanted = IsMarkerType(tool->type) ? 100 : 255;
            const DWORD color = (line->color & 0x00FFFFFFu) | (wanted << 24);
            if ((line->color >> 24) != wanted) {
                // The host's record is its own (read-only to us): a corrected copy is handed back.
                LineInfo corrected = *line;
                corrected.color = color;
                m_site.SetLineInfo(&corrected);
            }
            const BYTE value = HasValueByte(tool->type) && tool->size > sizeof(ToolInfo)
                                   ? reinterpret_cast<const BYTE*>(tool)[sizeof(ToolInfo)]
                                   : 0;
            m_picker.SaveLastTool(tool->type, line->width, color, value);
            break;
        }
        case LAYER_NOTIFY_DISPLAY_CHANGED: {
            // A monitor that went away leaves the bar on the primary one, not at the coordinates
            // of a screen that no longer shows it.
            if (!ReadMonitor(m_nMonitor)) break;
            g_nToolBarMonitor = m_nMonitor;
            SetMonitor();
            POINT p = m_panel.GetPosition();
            m_panel.ClampPosition(&p);
            m_panel.MoveTo(p.x, p.y, TRUE);
            break;
        }
        case LAYER_NOTIFY_HOTKEY_SHOW:
            RestorePosition();
            m_panel.Collapse(FALSE);
            if (!IsTrayMode()) Show(TRUE, TRUE);
            break;
        default: break;
    }
}

BOOL CScriboraToolBar::ReadMonitor(int index) {
    int i = index;
    RECT rect{};
    if (m_site.GetMonitorRect(&i, &rect, FALSE)) {
        m_nMonitor = i;
        m_rcMonitor = rect;
        return TRUE;
    }
    // A monitor that is gone: the primary one, never an index that no longer exists.
    i = -1;
    if (index >= 0 && m_site.GetMonitorRect(&i, &rect, FALSE)) {
        m_nMonitor = i;
        m_rcMonitor = rect;
        return TRUE;
    }
    return FALSE;
}

void CScriboraToolBar::SetMonitor() {
    m_panel.SetMonitorRect(&m_rcMonitor);
    m_tooltip.SetMonitorRect(&m_rcMonitor);
}

void CScriboraToolBar::RestorePosition() {
    if (!m_panel.HasWindow()) {
        m_painter->CachePenIcons(m_pRoot);
        m_panel.SetWindowReady();
    }
    if (!g_bToolBarPlaced) {
        g_bToolBarPlaced = TRUE;
        const LONG height = m_rcMonitor.bottom - m_rcMonitor.top;
        g_ptToolBarPos = IsGripRight() ? POINT{m_rcMonitor.left, m_rcMonitor.top + height / 10}
                                       : POINT{m_rcMonitor.right - 140, m_rcMonitor.top + height / 10};
        g_nToolBarMonitor = m_nMonitor;
        m_panel.ClampPosition(&g_ptToolBarPos);
        m_panel.MoveTo(g_ptToolBarPos.x, g_ptToolBarPos.y, TRUE);
    } else {
        ReadMonitor(g_nToolBarMonitor);
        SetMonitor();
        m_panel.SetSuspended(TRUE);
        m_panel.Update(TRUE, FALSE);
        m_panel.ClampPosition(&g_ptToolBarPos);
        m_panel.SetSuspended(FALSE);
        m_panel.MoveTo(g_ptToolBarPos.x, g_ptToolBarPos.y, FALSE);
    }
    StartTick();
}

void CScriboraToolBar::StartTick() {
    if (m_nTickTimer || !m_hWnd) return;
    m_nTickTimer = ::SetTimer(m_hWnd, TIMER_TICK, 10, nullptr);
}

// ---- the panel's surroundings ----

BOOL CScriboraToolBar::IsGripRight() { return lxclassic::IsGripRight(); }
void CScriboraToolBar::SetGripRight(BOOL right) { lxclassic::SetGripRight(right); }
BOOL CScriboraToolBar::IsTrayMode() { return lxclassic::IsTrayMode(); }
DWORD CScriboraToolBar::Now() { return ::timeGetTime(); }
void CScriboraToolBar::HideWindow() { ShowWindow(SW_HIDE); }
COLORREF CScriboraToolBar::GetButtonFaceColor() { return ::GetSysColor(COLOR_BTNFACE); }
void CScriboraToolBar::RenderBody(CLxBitmap& body) { m_painter->Render(body); }
void CScriboraToolBar::DrawPressRing(CLxBitmap& press, const RECT& square) {
    m_painter->DrawPressRing(press, square);
}

BOOL CScriboraToolBar::PushFrame(CLxBitmap& composite, POINT topLeft, SIZE size, POINT sourceOrigin) {
    if (!m_hWnd || !composite.IsCreated()) return FALSE;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return ::UpdateLayeredWindow(m_hWnd, nullptr, &topLeft, &size, composite.GetDC(), &sourceOrigin, 0,
                                 &blend, ULW_ALPHA);
}

// ---- the pointer rules' surroundings ----

void CScriboraToolBar::StartLongPressTimer(unsigned ms) {
    KillLongPressTimer();
    if (m_hWnd) m_nLongPressTimer = ::SetTimer(m_hWnd, TIMER_LONG_PRESS, ms, nullptr);
}

void CScriboraToolBar::KillLongPressTimer() {
    if (m_nLongPressTimer && m_hWnd) ::KillTimer(m_hWnd, TIMER_LONG_PRESS);
    m_nLongPressTimer = 0;
}

void CScriboraToolBar::ShowTooltip(const std::wstring& text, int x, int y) {
    m_tooltip.Show(POINT{x, y}, text.c_str());
}

void CScriboraToolBar::HideTooltip() { m_tooltip.Hide(); }

std::wstring CScriboraToolBar::GetSkinText(const wchar_t* key) {
    CLangManager* lang = CLangManager::GetInstance();
    return lang ? lang->GetText(CToolBarPointer::kSkinTextSection, key) : std::wstring();
}

void CScriboraToolBar::SetMonitor(int index, const RECT& rect) {
    m_nMonitor = index;
    g_nToolBarMonitor = index;
    m_rcMonitor = rect;
    m_tooltip.SetMonitorRect(&m_rcMonitor);
}

void CScriboraToolBar::StorePosition(POINT p) { g_ptToolBarPos = p; }

}  // namespace lxclassic
