#pragma once
// The plug-in item: a profile entry whose "action" names a ".bcn" module. A click starts the
// plug-in's contents in the tool layer or in a frame of the contents layer; each start takes one
// more reference on the module, which the contents hands back when it closes.

#include <windows.h>

#include <string>

#include "MenuItems.h"
#include "ScriboraHost/ContentsCreateInfo.h"
#include "lxw/handles.h"

namespace SystemToolbar {

class CVornBoardProfile;

// The "method" value: the number handed to CreateBoardContents and the layer.
struct ContentsMethod {
    int method = 0;
    int layer = CONTENTS_LAYER_NONE;
};
ContentsMethod ParseContentsMethod(const std::wstring& text);

class CMenuItemContentsDll : public CScriboraMenuItem {
public:
    // Takes the view and the module reference (both owned from here on).
    CMenuItemContentsDll(BoardContentsInterface::IProfile* view, lxw::unique_hmodule module, IItemHost* host);
    ~CMenuItemContentsDll() override;

    std::wstring GetName() override;
    BOOL Action(int x, int y) override;
    BOOL IsActived() override;
    BOOL IsEnabled() override { return TRUE; }
    std::wstring GetDescription() override;
    int GetItemCount() override { return 0; }
    IScriboraMenuItem* GetItem(int) override { return nullptr; }
    int SelectItem(int*) override { return -1; }
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;

    // The second click: brings the running contents up, or closes it with "run/stop".
    BOOL ToggleRunning();
    int GetLayer() const noexcept { return m_layer; }
    int GetMethod() const noexcept { return m_method; }
    HMODULE GetModule() const noexcept { return m_module.get(); }

private:
    BoardManagerInterface::CMenuItem* m_core;  // icons and description; owns the view
    lxw::unique_hmodule m_module;              // the item's own reference
    CreateBoardContentsProc m_entry = nullptr;
    int m_layer = CONTENTS_LAYER_NONE;
    int m_method = 0;
    BoardContentsInterface::IBoardContents* m_running = nullptr;  // started last, not owned
    unsigned m_runningSerial = 0;                                 // its entry in its host's list
    IItemHost* m_host;
};

// Whether an "action" value names a plug-in module (".bcn"), quotes around it allowed.
bool NamesContentsModule(const std::wstring& action);

// Where a plug-in may be loaded from: a full path on a local drive. Tests put a check of their own
// (returning the previous one) to stand in for drives they cannot make.
using ContentsPathCheck = bool (*)(const std::wstring& path);
ContentsPathCheck SetContentsPathCheck(ContentsPathCheck check);

// The plug-in step of the factory: an item when "action" names a loadable ".bcn" module that
// exports CreateBoardContents, else null (the view stays with the caller).
IScriboraMenuItem* CreateContentsDllItem(BoardContentsInterface::IProfile* view, CVornBoardProfile* profile);

}  // namespace SystemToolbar
