#pragma once
// The root of the tool-bar tree, which is at the same time the loaded board profile. The main
// window owns one for the life of the process.
//
// This build opens, saves and unloads the profile and answers the item interface for the root.
// Building the tree from the profile's "SystemTool" section belongs to the tool-bar items, which
// are not part of this build: until they are, the root has no children.
//
// The item factory builds what needs no tool-bar item class: program items (a section with an
// "action"), used by the host's start-up and shut-down lists.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoardProfile.h"
#include "ScriboraHost/IScriboraMenuItem.h"

namespace BoardManagerInterface {
class CMenuItemExec;
}

namespace SystemToolbar {

// A section's value count and value with language references resolved (helpers on a view).
int GetEntryDataCount(BoardContentsInterface::IProfile* profile, const wchar_t* key);
std::wstring GetEntryString(BoardContentsInterface::IProfile* profile, const wchar_t* key, int index);
BOOL SetEntryString(BoardContentsInterface::IProfile* profile, const wchar_t* key, const wchar_t* value,
                    int index);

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

// What the items need of the host (the main window implements it).
class IItemHost {
public:
    virtual ~IItemHost() = default;
    virtual void SplashShowText(const wchar_t* text, int level) = 0;
    virtual BOOL IsDrawingActive() = 0;
    virtual void OnSelect() = 0;
    virtual void StopShaderOnToolBarMonitor() = 0;
    virtual void RequestUpdateData() = 0;
};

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
    BoardManagerInterface::CMenuItemExec* m_exec;
    IItemHost* m_host;
};

class CVornBoardProfile : public CScriboraMenuItem, public CBoardProfile {
public:
    explicit CVornBoardProfile(IItemHost* host = nullptr);
    ~CVornBoardProfile() override;
    void SetHost(IItemHost* host) noexcept { m_host = host; }

    // Discards the tree and the document, then opens the file (a missing one is created empty).
    BOOL Open(const std::wstring& path);
    void Unload();
    // A file name joined to the loaded profile's folder.
    std::wstring MakeProfilePath(const wchar_t* file) const;
    // The item a section describes, or null; the caller owns it.
    IScriboraMenuItem* CreateMenuItem(const wchar_t* sectionName);

    std::wstring GetName() override { return L"SystemTool"; }
    BOOL Action(int, int) override { return FALSE; }
    BOOL IsActived() override { return TRUE; }
    BOOL IsEnabled() override { return TRUE; }
    std::wstring GetDescription() override { return std::wstring(); }
    int GetItemCount() override { return static_cast<int>(m_items.size()); }
    IScriboraMenuItem* GetItem(int index) override;
    int SelectItem(int* index) override;
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap*, int, int, BOOL, BOOL) override {}

    // The names of the tool-bar item kinds that only the tool-bar item classes build.
    static bool IsToolItemName(const std::wstring& sectionName);

private:
    void Log(const wchar_t* text, int level);
    IItemHost* m_host;
    std::vector<IScriboraMenuItem*> m_items;
    int m_selected = -1;
};

}  // namespace SystemToolbar
