#pragma once
// The five drawing-tool items ("Sys.DrawNormalPen", "Sys.DrawMarkerPen", "Sys.DrawWritingBrush",
// "Sys.DrawRegularPolygon", "Sys.DrawEraser"): a 32 x 32 button that applies the tool's chosen
// preset, with one child, the drop-down that shows the presets with live previews, frames the one
// the host's records equal, applies a clicked preset and opens the tool's settings panel from its
// setting row. The presets are read afresh from the item's section at every action and paint.

#include <windows.h>

#include <string>

#include "ItemHost.h"
#include "LxBoard/LxBitmap.h"
#include "MenuItems.h"
#include "ToolPresets.h"

namespace SystemToolbar {

// The drop-down of a drawing tool; it shares the tool item's section view and never deletes it.
class CPresetDropDown : public CDropDownItem {
public:
    CPresetDropDown(BoardContentsInterface::IProfile* view, IItemHost* host, PresetTool tool);
    ~CPresetDropDown() override;
    CPresetDropDown(const CPresetDropDown&) = delete;
    CPresetDropDown& operator=(const CPresetDropDown&) = delete;

    std::wstring GetName() override;
    BOOL Action(int x, int y) override;
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;

    PresetTool Tool() const noexcept { return m_tool; }
    // The preset applied last (the polygon starts with none, -1).
    int GetSelection() const noexcept { return m_selection; }
    CLxBitmap& Icons() noexcept { return m_icons; }
    // The preset the host's current records equal, -1 for none.
    int FindFramedPreset();

private:
    BOOL ApplyPreset(int entry);
    BOOL EraseAll();
    BOOL OpenSettingPanel();

    PresetTool m_tool;
    IItemHost* m_host;
    CLxBitmap m_icons;        // 64 x 32: normal, disabled
    CLxBitmap m_frame;        // drawn around the matching preset
    CLxBitmap m_backgrounds;  // the eraser's only
    int m_selection;
};

class CDrawToolItem : public CScriboraMenuItem {
public:
    using CSubMenuItem = CPresetDropDown;
    // Owns view.
    CDrawToolItem(BoardContentsInterface::IProfile* view, IItemHost* host, PresetTool tool);
    ~CDrawToolItem() override;
    CDrawToolItem(const CDrawToolItem&) = delete;
    CDrawToolItem& operator=(const CDrawToolItem&) = delete;

    std::wstring GetName() override;
    BOOL Action(int x, int y) override;
    BOOL IsActived() override;
    BOOL IsEnabled() override { return TRUE; }
    std::wstring GetDescription() override { return m_description; }
    int GetItemCount() override { return 1; }
    IScriboraMenuItem* GetItem(int) override { return &m_dropDown; }
    int SelectItem(int*) override { return -1; }
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;

private:
    IItemHost* m_host;
    std::wstring m_description;
    CPresetDropDown m_dropDown;
};

class CMenuItemSysDrawEraser : public CDrawToolItem {
public:
    CMenuItemSysDrawEraser(BoardContentsInterface::IProfile* view, IItemHost* host)
        : CDrawToolItem(view, host, PresetTool::kEraser) {}
};
class CMenuItemSysDrawNormalPen : public CDrawToolItem {
public:
    CMenuItemSysDrawNormalPen(BoardContentsInterface::IProfile* view, IItemHost* host)
        : CDrawToolItem(view, host, PresetTool::kNormalPen) {}
};
class CMenuItemSysDrawMarkerPen : public CDrawToolItem {
public:
    CMenuItemSysDrawMarkerPen(BoardContentsInterface::IProfile* view, IItemHost* host)
        : CDrawToolItem(view, host, PresetTool::kMarkerPen) {}
};
class CMenuItemSysDrawWritingBrush : public CDrawToolItem {
public:
    CMenuItemSysDrawWritingBrush(BoardContentsInterface::IProfile* view, IItemHost* host)
        : CDrawToolItem(view, host, PresetTool::kWritingBrush) {}
};
class CMenuItemSysDrawRegularPolygon : public CDrawToolItem {
public:
    CMenuItemSysDrawRegularPolygon(BoardContentsInterface::IProfile* view, IItemHost* host)
        : CDrawToolItem(view, host, PresetTool::kRegularPolygon) {}
};

}  // namespace SystemToolbar
