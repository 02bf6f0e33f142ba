#pragma once
// What the drawing-tool drop-downs need of the tool-settings panels (Bcn_SettingEraser,
// Bcn_SettingNormalPen, Bcn_SettingMarkerPen, Bcn_SettingWritingBrush, Bcn_SettingRegularPolygon):
// one process-wide instance slot per kind, so at most one panel of each kind is open, and the
// constructor of each kind, which the panels register. A kind whose constructor is not registered
// opens nothing.

#include <windows.h>

#include "LxBoard/IBoardContents.h"
#include "LxBoard/IBoardMain.h"
#include "LxBoard/IProfile.h"
#include "LxBoard/LxBitmap.h"
#include "ToolPresets.h"

namespace SystemToolbar {

// A settings panel object between its construction and its window.
class ISettingPanel {
public:
    // Creates the panel's window in the tool layer; on TRUE the panel owns profile.
    virtual BOOL Create(bci::IProfile* profile, HWND parent, const RECT& monitor) = 0;
    virtual bci::IBoardContents* GetContents() = 0;
    // Deletes a panel whose Create failed; its destructor clears its slot.
    virtual void Delete() = 0;

protected:
    ~ISettingPanel() = default;
};

// The drop-down's pictures a panel shows (the ones its kind does not use are null).
struct SettingPanelBitmaps {
    CLxBitmap* icons = nullptr;
    CLxBitmap* frame = nullptr;
    CLxBitmap* backgrounds = nullptr;
};

// A panel kind's constructor: the panel clears *slot in its destructor.
using SettingPanelFactory = ISettingPanel* (*)(bci::IBoardMain* main, ISettingPanel** slot,
                                               const SettingPanelBitmaps& bitmaps);

// The instance slot of a kind: null or its open panel.
ISettingPanel*& SettingPanelSlot(PresetTool kind) noexcept;
void SetSettingPanelFactory(PresetTool kind, SettingPanelFactory factory) noexcept;
SettingPanelFactory GetSettingPanelFactory(PresetTool kind) noexcept;

}  // namespace SystemToolbar
