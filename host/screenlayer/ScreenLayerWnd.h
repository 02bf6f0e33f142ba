#pragma once
// The layer host: one hidden window off which hang every window the host draws over the
// desktop (the tool bar, the screen shades, the captured screen). It takes the core library's
// captured mouse events, routes each to one layer by hit test (holding a pointer capture while a
// button is down), and fans the host's notifications and commands out to the layers.

#include <windows.h>

#include <vector>

#include <LxBoard/LxInputCapture.h>
#include <LxBoard/LxBitmap.h>
#include <Kv70Device.h>

#include "LayerOwner.h"
#include "ScriboraHost/BoardChildLayer.h"
#include "lxw/wnd.h"

class IScriboraSkin;
class IScriboraMenuItem;

namespace ScreenLayer {

class CScreenLayerWnd : public lxw::CLxWnd {
public:
    explicit CScreenLayerWnd(ILayerOwner& owner);
    ~CScreenLayerWnd() override;

    // capture may be null (no hook: a host that feeds UM_CAPTURE_MOUSE itself); the result is
    // then whether the window exists, else whether the hook took the capture window.
    BOOL Create(HWND mainWindow, IScriboraSkin* skin, BoardManagerInterface::BiActionProc capture);

    void NotifyLayers(int code, LPARAM data);
    BOOL Execute(int command, int argument, int* result);

    // Recolours the shade on the tool bar's monitor, or opens one there; owner is the tool-bar
    // item that asked (or null).
    BOOL StartShader(COLORREF colour, BYTE alpha, IScriboraMenuItem* owner);
    BOOL StopShader();
    INT_PTR GetShaderOwner();
    // The last shade on the tool bar's monitor, or null.
    BoardManagerInterface::CBoardChildLayer* GetShaderOnToolBarMonitor();
    BOOL HasShaderOnToolBarMonitor();

    BOOL StartDrawOnWindow(HICON icon, CLxBitmap* annotation, CLxBitmap* background, int value);
    BOOL StopDrawOnWindow();
    BOOL HasCapturedScreen() const noexcept { return m_captured != nullptr; }
    BoardManagerInterface::CBoardChildLayer* GetCapturedScreen() const noexcept { return m_captured; }

    // The windows of the shades (the last opened first), then the captured screen's: the layers
    // that the tool bar and the tool layer are kept above.
    std::vector<HWND> DrawingLayerWindows() const;

    void ShowToolBar(BOOL show);
    BoardManagerInterface::CBoardChildLayer* GetToolBar() const noexcept { return m_toolBar; }
    // The tool bar's monitor, or -1 without a tool bar.
    int GetToolBarMonitor();
    BOOL AddPassThroughWindow(HWND window);
    // The touch-sensor frame's report (screen pixels): the captured screen and the shades on the
    // tool bar's monitor take it; the cursor goes to the report's first point when it lifts.
    void OnTouchPoints(const char* path, WORD tick, int guessCount, const Kv70TouchPoints* points);
    BOOL CanClose() { return TRUE; }

    ILayerOwner& Owner() noexcept { return m_owner; }

    // Routes one captured event; public so a host without the hook (tests) drives the same path.
    void RouteMouseEvent(int kind, POINT point, int& start);

    bool OnCmdMsg(UINT id, UINT code, HWND control) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override;

private:
    LRESULT OnCaptureMouse(WPARAM wParam, LPARAM lParam);
    BoardManagerInterface::CBoardChildLayer* Layer(int index) const;
    int FindTarget(POINT point) const;
    void Send(int index, int kind, POINT point);

    ILayerOwner& m_owner;
    BoardManagerInterface::CBoardChildLayer* m_toolBar = nullptr;
    std::vector<BoardManagerInterface::CBoardChildLayer*> m_shades;
    BoardManagerInterface::CBoardChildLayer* m_captured = nullptr;
    int m_captureIndex = LAYER_INDEX_NONE;
    BOOL m_captureActive = FALSE;
    int m_hoverIndex = LAYER_INDEX_NONE;
    BoardManagerInterface::BiActionProc m_capture = nullptr;
};

}  // namespace ScreenLayer
