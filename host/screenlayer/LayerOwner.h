#pragma once
// What the screen layers need of the host's main window. The main window implements it (it
// owns the layer host, the settings, the history and the device binding); a test host can too.

#include <windows.h>

#include <string>

#include <LxBoard/IBoardMain.h>
#include <LxBoard/LxBitmap.h>

class IScriboraMenuItem;

namespace ScreenLayer {

// The settings the layers read, as the main window has read them.
struct LayerSettings {
    bool autoHideCursor = false;
    bool screenLockAnimation = false;
    bool useHidTpt = false;
    bool annotationHistories = false;
    int days = 30;
};

class ILayerOwner {
public:
    virtual BoardManagerInterface::IBoardManagerMain* GetBoardMain() = 0;
    virtual IScriboraMenuItem* GetToolBarRoot() = 0;
    // The module whose resources hold the layers' cursors (207, 212, 214) and bitmap 152.
    virtual HINSTANCE GetResourceModule() = 0;
    virtual LayerSettings GetLayerSettings() = 0;
    // The main window's own closing of the captured screen and of the shades (they notify).
    virtual BOOL StopDrawOnWindow() = 0;
    virtual BOOL StopShader() = 0;
    virtual void RequestUpdateData() = 0;
    virtual bool IsDeviceConnected() = 0;
    // The touch-sensor device reported a touch within the last second.
    virtual bool IsDeviceTouching() = 0;
    virtual void SetDeviceTargetMonitor(int monitor) = 0;
    // Keeps an annotated screen in the history (copies are taken).
    virtual void AddHistory(CLxBitmap* annotation, CLxBitmap* background, int value) = 0;
    // The tool layer's window (the host's panels and dialogs), or null; it takes the activation
    // when a shade opens.
    virtual HWND GetToolLayerWindow() = 0;
    // Hands a page to the print-and-save dialog; FALSE when there is none to take it.
    virtual BOOL PrintPage(CLxBitmap* page) = 0;
    // A captured screen or a shade opened or closed, whoever asked for it (the main window, a
    // display change, the shade's own close button): what depends on drawing follows.
    virtual void DrawingLayersChanged() {}
    // A layer put itself on top of the others: the tool bar and the tool layer's windows go back
    // above it now, not at the next idle pass, since input is routed to the window under the
    // pointer and may come first.
    virtual void KeepLayersOnTop() {}

protected:
    ~ILayerOwner() = default;
};

}  // namespace ScreenLayer
