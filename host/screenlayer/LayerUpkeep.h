#pragma once
// Keeps the tool bar and the tool layer's windows (the host's panels and dialogs and what they
// own) above the drawing layers: the frozen screen and the shades, which are topmost windows too
// and come to the front by their own timers and activations. The main window runs it at every
// idle pass and whenever a layer puts itself on top (ILayerOwner::KeepLayersOnTop).

#include <windows.h>

#include <vector>

#include "ScreenLayerWnd.h"

namespace ScreenLayer {

class CLayerUpkeep {
public:
    // toolLayer: the tool layer's window, or null without one.
    void Run(CScreenLayerWnd& layers, HWND toolLayer);

private:
    std::vector<HWND> m_raisedOver;  // the layer windows the tool layer was last kept above, sorted
};

}  // namespace ScreenLayer
