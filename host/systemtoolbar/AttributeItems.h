#pragma once
// The attribute and command items: "Sys.PenColor", "Sys.PenWidth" and "Sys.PenOpacity" (a button
// with a picker drop-down that changes the current line), "Sys.Select", "Sys.Shader",
// "Sys.UndoRedo" and "Sys.Print"; and the picker panels' operations that the tool-settings panels
// share.

#include <windows.h>

#include <string>

#include "ItemHost.h"
#include "LxBoard/LxBitmap.h"
#include "MenuItems.h"
#include "PickerRules.h"

namespace SystemToolbar {

namespace bci = BoardContentsInterface;

// ---- picker panels (shared with the tool-settings panels) ----------------------------------
BOOL LoadColorPalette(CLxBitmap* panel);
BOOL LoadWidthPanel(CLxBitmap* panel);
BOOL LoadOpacityPanel(CLxBitmap* panel);
SIZE GetColorPaletteSize(CLxBitmap* panel);
SIZE GetWidthPanelSize(CLxBitmap* panel);
SIZE GetOpacityPanelSize(BOOL marker, CLxBitmap* panel);
void DrawColorPalette(CLxBitmap* target, RECT dst, CLxBitmap* panel);
void DrawWidthPanel(CLxBitmap* target, RECT dst, CLxBitmap* panel);
// Draws the rows (the marker's four) and a focus rectangle around row index (none below 0).
int DrawOpacityPanel(CLxBitmap* target, RECT dst, int index, BOOL marker, CLxBitmap* panel);
void DrawColorIcon(CLxBitmap* target);
void DrawWidthIcon(CLxBitmap* target);
void DrawOpacityIcon(CLxBitmap* target);

// The family's common part: the section view (owned), the description and the icon strip.
class CAttributeItem : public CScriboraMenuItem {
public:
    CAttributeItem(BoardContentsInterface::IProfile* view, IItemHost* host, int iconBitmap);
    ~CAttributeItem() override;
    CAttributeItem(const CAttributeItem&) = delete;
    CAttributeItem& operator=(const CAttributeItem&) = delete;

    std::wstring GetName() override;
    BOOL IsActived() override { return FALSE; }
    std::wstring GetDescription() override { return m_description; }
    int GetItemCount() override { return 0; }
    IScriboraMenuItem* GetItem(int) override { return nullptr; }
    int SelectItem(int*) override { return -1; }
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;

protected:
    // The strip cell to draw: 1 while disabled, else 0.
    virtual int IconCell() { return IsEnabled() ? 0 : 1; }
    bci::IBoardMain* Board() const { return m_host ? m_host->GetBoardMain() : nullptr; }
    int QueryCommand(int command);

    IItemHost* m_host;
    std::wstring m_description;
    CLxBitmap m_icons;
};

// A picker's drop-down: shares the owner's view, holds its panel picture.
class CPickerPanel : public CDropDownItem {
public:
    CPickerPanel(BoardContentsInterface::IProfile* view, IItemHost* host);
    ~CPickerPanel() override;
    CPickerPanel(const CPickerPanel&) = delete;
    CPickerPanel& operator=(const CPickerPanel&) = delete;
    std::wstring GetName() override { return GetEntryString(m_pProfile, nullptr, -1) + L".Sub"; }
    CLxBitmap& Panel() noexcept { return m_panel; }

protected:
    bci::IBoardMain* Board() const { return m_host ? m_host->GetBoardMain() : nullptr; }
    // The current line when its type word is 0 (the only lines the pickers change), else null.
    const bci::LineInfo* ChangeableLine();
    IItemHost* m_host;
    CLxBitmap m_panel;
};

// A line-attribute button: no action of its own, usable while a drawing tool is on, its one child
// the picker's drop-down.
template <class DropDown>
class CPickerItem : public CAttributeItem {
public:
    using CSubMenuItem = DropDown;
    CPickerItem(BoardContentsInterface::IProfile* view, IItemHost* host, int iconBitmap)
        : CAttributeItem(view, host, iconBitmap), m_panelItem(view, host) {}
    BOOL Action(int, int) override { return FALSE; }
    BOOL IsEnabled() override { return m_host && m_host->IsDrawingActive(); }
    int GetItemCount() override { return 1; }
    IScriboraMenuItem* GetItem(int) override { return &m_panelItem; }

private:
    DropDown m_panelItem;
};

// The drop-downs of the three line-attribute buttons.
class CPenColorPanel : public CPickerPanel {
public:
    CPenColorPanel(BoardContentsInterface::IProfile* view, IItemHost* host);
    BOOL Action(int x, int y) override;
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;
};

class CPenWidthPanel : public CPickerPanel {
public:
    CPenWidthPanel(BoardContentsInterface::IProfile* view, IItemHost* host);
    BOOL Action(int x, int y) override;
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;
};

class CPenOpacityPanel : public CPickerPanel {
public:
    CPenOpacityPanel(BoardContentsInterface::IProfile* view, IItemHost* host);
    BOOL Action(int x, int y) override;
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;

private:
    BOOL MarkerCurrent();
};

class CMenuItemSysPenColor : public CPickerItem<CPenColorPanel> {
public:
    CMenuItemSysPenColor(BoardContentsInterface::IProfile* view, IItemHost* host);
};

class CMenuItemSysPenWidth : public CPickerItem<CPenWidthPanel> {
public:
    CMenuItemSysPenWidth(BoardContentsInterface::IProfile* view, IItemHost* host);
};

class CMenuItemSysPenOpacity : public CPickerItem<CPenOpacityPanel> {
public:
    CMenuItemSysPenOpacity(BoardContentsInterface::IProfile* view, IItemHost* host);
};

class CMenuItemSysPrint : public CAttributeItem {
public:
    CMenuItemSysPrint(BoardContentsInterface::IProfile* view, IItemHost* host);
    BOOL Action(int x, int y) override;
    BOOL IsEnabled() override;
};

class CMenuItemSysSelect : public CAttributeItem {
public:
    CMenuItemSysSelect(BoardContentsInterface::IProfile* view, IItemHost* host);
    BOOL Action(int x, int y) override;
    BOOL IsActived() override;
    BOOL IsEnabled() override { return m_host && m_host->IsDrawingActive(); }

protected:
    int IconCell() override;
};

class CMenuItemSysShader : public CAttributeItem {
public:
    CMenuItemSysShader(BoardContentsInterface::IProfile* view, IItemHost* host);
    BOOL Action(int x, int y) override;
    BOOL IsActived() override;
    BOOL IsEnabled() override { return TRUE; }
    const ShadeParameters& Parameters() const noexcept { return m_shade; }

protected:
    int IconCell() override { return m_shade.iconVariant; }

private:
    ShadeParameters m_shade;
};

class CMenuItemSysUndoRedo : public CAttributeItem {
public:
    CMenuItemSysUndoRedo(BoardContentsInterface::IProfile* view, IItemHost* host);
    BOOL Action(int x, int y) override;
    BOOL IsEnabled() override;
    UndoRedoMode Mode() const noexcept { return m_mode; }

protected:
    int IconCell() override;

private:
    UndoRedoMode m_mode;
};

}  // namespace SystemToolbar
