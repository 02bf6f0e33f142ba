#pragma once
// The generic items of the tool-bar tree: the common base with its section view, the group, the
// program item and the indicator placeholder.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "EntryStrings.h"
#include "ItemHost.h"
#include "LxBoard/IProfile.h"
#include "ScriboraHost/IScriboraMenuItem.h"

namespace BoardManagerInterface {
class CMenuItem;
class CMenuItemExec;
}  // namespace BoardManagerInterface

namespace SystemToolbar {

class CVornBoardProfile;

// The host program's full path: the default icon file of the items.
std::wstring HostProgramPath();

// The common base of the items: access to the item's section view (never deleted here).
class CScriboraMenuItem : public IScriboraMenuItem {
public:
    int GetDataCount(const wchar_t* key) override { return GetEntryDataCount(m_pProfile, key); }
    std::wstring GetData(const wchar_t* key, int index) override {
        return GetEntryString(m_pProfile, key, index);
    }
    BOOL SetData(const wchar_t* key, const std::wstring& value, int index) override {
        return SetEntryString(m_pProfile, key, value.c_str(), index);
    }

protected:
    BoardContentsInterface::IProfile* m_pProfile = nullptr;
};

// An item's drop-down panel: never active, always enabled, no description, no children of its own.
class CDropDownItem : public CScriboraMenuItem {
public:
    BOOL IsActived() override { return FALSE; }
    BOOL IsEnabled() override { return TRUE; }
    std::wstring GetDescription() override { return std::wstring(); }
    int GetItemCount() override { return 0; }
    IScriboraMenuItem* GetItem(int) override { return nullptr; }
    int SelectItem(int*) override { return -1; }
};

// Draws a core item's icon for the state at (x, y), 32 x 32; opaque sets the cell's alpha to 255.
void DrawItemIcon(BoardManagerInterface::CMenuItem& core, CLxBitmap* target, int x, int y, bool active,
                  bool enabled, bool opaque);

// A program to start (and end on the next click while it runs), from the section's "action".
class CMenuItemShellExecute : public CScriboraMenuItem {
public:
    CMenuItemShellExecute(BoardContentsInterface::IProfile* view, const wchar_t* programPath,
                          IItemHost* host);
    ~CMenuItemShellExecute() override;
    std::wstring GetName() override;
    BOOL Action(int x, int y) override;
    BOOL IsActived() override;
    BOOL IsEnabled() override;
    std::wstring GetDescription() override;
    int GetItemCount() override { return 0; }
    IScriboraMenuItem* GetItem(int) override { return nullptr; }
    int SelectItem(int*) override { return -1; }
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;

private:
    BoardManagerInterface::CMenuItemExec* m_exec;  // owns the view
    IItemHost* m_host;
};

// A group: a row of children loaded from its section's "item" list.
class CMenuItemPopup : public CScriboraMenuItem {
public:
    CMenuItemPopup(BoardContentsInterface::IProfile* view, const wchar_t* programPath);
    ~CMenuItemPopup() override;
    // Loads the children from the group's own "item" list; FALSE when it lists none.
    BOOL LoadItems(const wchar_t* section, CVornBoardProfile* factory, std::vector<std::wstring>& path);
    void RemoveAllItems();

    std::wstring GetName() override;
    BOOL Action(int, int) override { return FALSE; }
    BOOL IsActived() override { return FALSE; }
    BOOL IsEnabled() override { return TRUE; }
    std::wstring GetDescription() override { return m_description; }
    int GetItemCount() override { return static_cast<int>(m_items.size()); }
    IScriboraMenuItem* GetItem(int index) override;
    int SelectItem(int* index) override;
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;

private:
    BoardManagerInterface::CMenuItem* m_core;  // icons; owns the view
    std::vector<IScriboraMenuItem*> m_items;
    int m_selected = -1;
    std::wstring m_description;
};

// "Sys.Indicator": a cell of size 0 that the skin's tool bar fills with a control of its own.
class CMenuItemSysIndicator : public CScriboraMenuItem {
public:
    explicit CMenuItemSysIndicator(BoardContentsInterface::IProfile* view);
    ~CMenuItemSysIndicator() override;
    std::wstring GetName() override;
    BOOL Action(int, int) override { return FALSE; }
    BOOL IsActived() override { return FALSE; }
    BOOL IsEnabled() override { return TRUE; }
    std::wstring GetDescription() override { return m_description; }
    int GetItemCount() override { return 0; }
    IScriboraMenuItem* GetItem(int) override { return nullptr; }
    int SelectItem(int*) override { return -1; }
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap*, int, int, BOOL, BOOL) override {}

private:
    std::wstring m_description;
};

// Clamps a selection as the root and the groups store it.
int ClampSelection(int index, int count) noexcept;

}  // namespace SystemToolbar
