// The main window's board: the screen-layer window with the tool bar, the captured screen and the
// shades, the hot keys that work while the board is shown or while drawing, and what the layers
// and the host service need of the main window.
#include <shlwapi.h>

#include <algorithm>
#include <functional>

#include "ScriboraHost/HostMessages.h"
#include "LxBoard/LxGdiplusUtil.h"
#include "MainWnd.h"
#include "lxcom/ptr.h"
#include "resource.h"

using namespace BoardContentsInterface;
using namespace BoardManagerInterface;

// Both windows must exist. A half-built board counts as not shown, so ShowBoard goes on to create
// whichever window is absent.
BOOL CMainWnd::IsBoardShown() {
    return m_screenLayer.GetSafeHwnd() != nullptr && m_systoolLayer.GetSafeHwnd() != nullptr;
}

// Safe to call again: a shown board returns at once, without a second notice to the layers or a
// second round of hot keys. If either window fails to create, the forced HideBoard clears away
// what was built, so a failed call leaves no half-built board behind.
BOOL CMainWnd::ShowBoard(BOOL notify) {
    if (IsBoardShown()) return TRUE;
    if (!m_screenLayer.GetSafeHwnd() && !m_screenLayer.Create(m_hWnd, m_skinHost.Skin(), m_biAction)) {
        HideBoard(TRUE);
        return FALSE;
    }
    // Owned by the topmost layer host, the tool layer and its contents' windows are topmost too,
    // and can be kept above the frozen screen and the shades (KeepLayersOnTop).
    if (!m_systoolLayer.GetSafeHwnd() && !m_systoolLayer.Create(m_screenLayer.GetSafeHwnd(), m_hWnd)) {
        HideBoard(TRUE);
        return FALSE;
    }
    // Pointer input over board contents (the tool layer's own windows) reaches them.
    m_screenLayer.AddPassThroughWindow(m_systoolLayer.GetSafeHwnd());
    if (m_biAction) m_biAction(BI_KEY_HOOK_START, m_hWnd, UM_CAPTURE_HOTKEY);
    m_hotKeys.Load(m_profile);
    // Group 1 of the hot keys is active for as long as the board is shown. Group 0, the drawing
    // keys, is added and removed by DrawingLayersChanged.
    m_hotKeys.Add(m_biAction, 1);
    if (notify) NotifyLayers(LAYER_NOTIFY_SHOW, 1);
    return TRUE;
}

// Returns FALSE only when the call is not forced and the screen layer refuses to close; nothing
// has been changed at that point. Every step checks its own window, so the function also cleans up
// after a ShowBoard that stopped halfway.
BOOL CMainWnd::HideBoard(BOOL force) {
    if (!force && IsBoardShown() && !m_screenLayer.CanClose()) return FALSE;
    if (m_biAction) {
        m_hotKeys.RemoveAll(m_biAction);
        m_biAction(BI_KEY_HOOK_STOP);
    }
    m_hotKeys.Clear();
    // RemoveAll took the drawing keys back as well, so the flag must follow. Left true, it would
    // make DrawingLayersChanged see no change at the next drawing and leave group 0 out.
    m_drawingKeysOn = false;
    if (m_screenLayer.GetSafeHwnd()) {
        if (m_screenLayer.HasShaderOnToolBarMonitor()) m_screenLayer.StopShader();
        if (m_screenLayer.HasCapturedScreen()) m_screenLayer.StopDrawOnWindow();
    }
    // The tool layer's contents close first, the last started first: the screen-layer window owns
    // the tool layer, and the system would destroy their windows with it in an order of its own.
    if (m_systoolLayer.GetSafeHwnd()) m_systoolLayer.Destroy();
    if (m_screenLayer.GetSafeHwnd()) m_screenLayer.DestroyWindow();
    return TRUE;
}

BOOL CMainWnd::IsDrawOnWindow() { return m_screenLayer.GetSafeHwnd() && m_screenLayer.HasCapturedScreen(); }
BOOL CMainWnd::IsShaderOn() {
    return m_screenLayer.GetSafeHwnd() && m_screenLayer.HasShaderOnToolBarMonitor();
}
BOOL CMainWnd::IsDrawingActive() { return IsDrawOnWindow() || IsShaderOn(); }

// A value of -1 asks for a plain capture of the desktop. A page that is already open counts as
// success and the bitmaps passed in are ignored, so a caller that wants a new page must call
// StopDrawOnWindow first, as OpenPage does. An active shade makes the call fail, whereas
// StartShader closes the open page itself.
BOOL CMainWnd::StartDrawOnWindow(CLxBitmap* annotation, CLxBitmap* background, int value) {
    if (!ShowBoard(TRUE)) return FALSE;
    if (IsDrawOnWindow()) return TRUE;
    if (IsShaderOn()) return FALSE;
    // A plain capture of the desktop must not capture the tool bar or the tool layer's contents.
    if (value == -1) {
        m_screenLayer.ShowToolBar(FALSE);
        m_systoolLayer.ShowAll(FALSE);
    }
    HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    if (!m_screenLayer.StartDrawOnWindow(icon, annotation, background, value)) {
        // A failed capture must bring back what was hidden above, or the user would be left
        // without a tool bar.
        if (value == -1) {
            m_systoolLayer.ShowAll(TRUE);
            m_screenLayer.ShowToolBar(TRUE);
        }
        return FALSE;
    }
    NotifyLayers(LAYER_NOTIFY_DRAWING, 1);
    if (value == -1) {
        m_systoolLayer.ShowAll(TRUE);
        m_screenLayer.ShowToolBar(TRUE);
    }
    return TRUE;
}

// Shows the board even when there is no page to close. StartShader depends on this: it has no
// other call that creates the screen layer.
void CMainWnd::StopDrawOnWindow() {
    ShowBoard(TRUE);
    if (!IsDrawOnWindow()) return;
    m_screenLayer.StopDrawOnWindow();
    NotifyLayers(LAYER_NOTIFY_DRAWING, 0);
}

void CMainWnd::StopShader() {
    ShowBoard(TRUE);
    if (!IsShaderOn()) return;
    m_screenLayer.StopShader();
}

void CMainWnd::DrawingLayersChanged() {
    // The one place where the drawing-only keys follow the layers, whatever opened or closed them.
    const bool drawing = m_hWnd && IsBoardShown() && IsDrawingActive();
    // Layers may report a change that leaves the overall state as it was. The flag keeps group 0
    // from being added or removed twice.
    if (drawing == m_drawingKeysOn) return;
    m_drawingKeysOn = drawing;
    if (drawing)
        m_hotKeys.Add(m_biAction, 0);
    else
        m_hotKeys.Remove(m_biAction, 0);
}

// Unlike StopShader, this does not bring up the board when it is hidden.
void CMainWnd::StopShaderOnToolBarMonitor() {
    if (IsShaderOn()) m_screenLayer.StopShader();
}

// Without a tool bar the result is 0 and the rectangle is emptied. PrintPage recognises that empty
// rectangle and falls back to the primary monitor.
int CMainWnd::GetToolBarMonitor(RECT* monitorRect) {
    if (!m_screenLayer.GetSafeHwnd() || !m_screenLayer.GetToolBar()) {
        if (monitorRect) *monitorRect = RECT{};
        return 0;
    }
    return m_screenLayer.GetToolBar()->GetMonitor(monitorRect);
}

// Only the screen layer receives data; the tool layer's contents get the bare code. The show
// notice is the one code that does not request an update.
void CMainWnd::NotifyLayers(int code, LPARAM data) {
    if (code != LAYER_NOTIFY_SHOW) RequestUpdateData();
    if (m_screenLayer.GetSafeHwnd()) m_screenLayer.NotifyLayers(code, data);
    if (m_systoolLayer.GetSafeHwnd()) m_systoolLayer.Broadcast(code);
}

// Called from the application's OnIdle once the base class has no more idle work. Without a board
// only the update runs.
void CMainWnd::KeepLayersOnTop() {
    OnUpdateData();
    if (m_screenLayer.GetSafeHwnd()) m_layerUpkeep.Run(m_screenLayer, m_systoolLayer.GetSafeHwnd());
}

// Handles the colour and pen width words. Any command other than ToggleColor and ThickPen is taken
// as the thinner pen, so the caller must filter the words first. The result pointer must not be
// null; it receives 1 even when nothing could be changed.
BOOL CMainWnd::RunToolBarWord(const std::wstring& command, const std::wstring& argument, int* result) {
    CBoardChildLayer* toolBar = m_screenLayer.GetSafeHwnd() ? m_screenLayer.GetToolBar() : nullptr;
    if (ScriboraHost::EqualsIgnoreCase(command, L"Sys.Cmd.ToggleColor")) {
        std::wstring upper = argument;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](wchar_t c) { return ::towupper(c); });
        // The argument is upper-cased, so "Forward" and "forward" both match; any other text steps
        // the other way. With no tool bar the colour becomes 0, which is black.
        const COLORREF c = toolBar ? toolBar->GetNextColor(upper.find(L"FORWARD") != std::wstring::npos) : 0;
        if (const LineInfo* current = m_boardService.GetLineInfo()) {
            LineInfo copy = *current;
            // A COLORREF keeps red in its lowest byte, while the line colour has red in bits 16 to
            // 23, so the channels are swapped and the old top byte is kept. With a line colour of
            // 0x80000000, RGB(255, 128, 0), stored as 0x000080FF, gives 0x80FF8000.
            copy.color = (copy.color & 0xFF000000u) | (static_cast<DWORD>(GetRValue(c)) << 16) |
                         (static_cast<DWORD>(GetGValue(c)) << 8) | GetBValue(c);
            m_boardService.SetLineInfo(&copy);
        }
        *result = 1;
        return TRUE;
    }
    const bool thicker = ScriboraHost::EqualsIgnoreCase(command, L"Sys.Cmd.ThickPen");
    // 0xFFFF when going thicker and 0 when going thinner mean there is no further width. A missing
    // tool bar yields the same values, so the width then stays as it is.
    const int w = toolBar ? (toolBar->GetNextWidth(thicker ? TRUE : FALSE) & 0xFFFF) : (thicker ? 0xFFFF : 0);
    if (thicker ? w != 0xFFFF : w != 0) {
        // A tool of type 100 carries its own width and needs a new EraserToolInfo; the line width
        // is set in either case.
        if (const ToolInfo* tool = m_boardService.GetToolInfo(); tool && tool->type == 100) {
            EraserToolInfo eraser(static_cast<WORD>(w));
            m_boardService.SetToolInfo(&eraser);
        }
        m_boardService.Execute(HOST_CMD_SET_LINE_WIDTH, w, nullptr);
    }
    *result = 1;
    return TRUE;
}

BOOL CMainWnd::StartShader(COLORREF colour, BYTE alpha, IScriboraMenuItem* owner) {
    StopDrawOnWindow();
    // StopDrawOnWindow has already closed the page, so a failure here does not bring it back.
    if (!m_screenLayer.GetSafeHwnd() || !m_screenLayer.StartShader(colour, alpha, owner)) return FALSE;
    RequestUpdateData();
    return TRUE;
}

void CMainWnd::OnShader() {
    if (IsShaderOn())
        StopShader();
    else
        StartShader(RGB(0xC0, 0xC0, 0xC0), 144, nullptr);
}

void CMainWnd::OnDrawOnWindow() {
    if (IsDrawOnWindow())
        StopDrawOnWindow();
    else
        StartDrawOnWindow(nullptr, nullptr, -1);
}

// ---- pages and their history ----

void CMainWnd::SetPageBackground(const wchar_t* imageFile, COLORREF edgeColour) {
    // Only stores the choice; the next kPicture request in OpenPage reads it. A null file name
    // gives a page with no picture, just the edge colour.
    m_pagePicture = imageFile ? imageFile : L"";
    m_pageEdgeColour = edgeColour;
}

BOOL CMainWnd::GetHistoryPage(int index, int* value, CLxBitmap** thumbnail) {
    ScreenLayer::CHistoryEntry* entry = GetHistory(index);
    if (!entry) return FALSE;
    if (value) *value = entry->value;
    // The thumbnail still belongs to the history entry, so the caller must not free it or keep it
    // once the history may have changed. An entry without one gives null, and the call still
    // succeeds.
    if (thumbnail) *thumbnail = entry->thumbnail.IsCreated() ? &entry->thumbnail : nullptr;
    return TRUE;
}

// ---- the host service's outside ----

bool CMainWnd::ServiceSite::LayerExecute(int command, int arg, int* result) {
    return m_w.m_screenLayer.GetSafeHwnd() && m_w.m_screenLayer.Execute(command, arg, result);
}

void CMainWnd::ServiceSite::OpenPage(const ScriboraHost::PageRequest& page) {
    switch (page.kind) {
        case ScriboraHost::PageRequest::kFresh:
            // Without this stop, StartDrawOnWindow would return TRUE and leave the old page open.
            m_w.StopDrawOnWindow();
            m_w.StartDrawOnWindow(nullptr, nullptr, -1);
            break;
        case ScriboraHost::PageRequest::kPicture: {
            CLxBitmap picture;
            bool decoded = false;
            if (!m_w.m_pagePicture.empty()) {
                lxcom::ComPtr<IStream> stream;
                if (SUCCEEDED(::SHCreateStreamOnFileEx(m_w.m_pagePicture.c_str(),
                                                       STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE, nullptr,
                                                       stream.put()))) {
                    CLxGdiplusUtil util;
                    decoded = util.Load(stream.get(), picture) != FALSE;
                }
                // A picture that is set but cannot be opened or decoded ends the request before
                // the stop below, so the open page survives.
                if (!decoded) return;
            }
            m_w.StopDrawOnWindow();
            // The edge colour travels as the page value. A colour made with RGB has a zero top
            // byte, so it cannot be mistaken for the -1 of a plain capture.
            m_w.StartDrawOnWindow(nullptr, decoded ? &picture : nullptr,
                                  static_cast<int>(m_w.m_pageEdgeColour));
            break;
        }
        case ScriboraHost::PageRequest::kHistory:
            if (ScreenLayer::CHistoryEntry* entry = m_w.GetHistory(page.historyIndex)) {
                // Copies first: closing the open page adds to the history and may drop this entry.
                CLxBitmap annotation, background;
                // An annotation that cannot be copied is left out and the page opens without it. A
                // background that cannot be copied cancels the request, with the current page
                // still open.
                const bool withAnnotation = !page.backgroundOnly && entry->annotation.Clone(annotation);
                if (!entry->background.Clone(background)) break;
                const int value = entry->value;
                m_w.StopDrawOnWindow();
                m_w.StartDrawOnWindow(withAnnotation ? &annotation : nullptr, &background, value);
            }
            break;
        case ScriboraHost::PageRequest::kInvalid: break;
    }
}

// ---- what the layers need of the main window ----

ScreenLayer::LayerSettings CMainWnd::LayerOwner::GetLayerSettings() {
    // The layers get a copy, so later changes to m_settings do not reach a struct already handed
    // out.
    ScreenLayer::LayerSettings s;
    s.autoHideCursor = m_w.m_settings.autoHideCursor;
    s.screenLockAnimation = m_w.m_settings.screenLockAnimation;
    s.useHidTpt = m_w.m_settings.useHidTpt;
    s.annotationHistories = m_w.m_settings.annotationHistories;
    s.days = m_w.m_settings.days;
    return s;
}
