#pragma once
// The root of the tool-bar tree, which is at the same time the loaded board profile, and the item
// factory that turns a profile section into an item. The main window owns one root for the life
// of the process; every tool bar (the default one and the skin's) walks the same tree.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "BoardProfile.h"
#include "ItemHost.h"
#include "MenuItems.h"
#include "ScriboraHost/IScriboraMenuItem.h"

namespace SystemToolbar {

// One tool-item step of the factory: the section kind it answers and the constructor of its item
// class. The tool-bar tools fill the constructors in; a step without one builds nothing yet.
struct ToolItemStep {
    const wchar_t* name;
    IScriboraMenuItem* (*create)(BoardContentsInterface::IProfile* view, IItemHost* host);
};
constexpr int kToolItemStepCount = 14;
const ToolItemStep* ToolItemSteps() noexcept;  // kToolItemStepCount entries, in factory order
// The step whose name the section name has (the part before a colon at position 1 or later,
// ignoring case), or -1.
int FindToolItemStep(std::wstring_view sectionName) noexcept;

// Bounds of the tree: a profile that nests deeper or lists more items than these is refused
// further entries with "recursive contents loading error !".
constexpr size_t kMaxTreeDepth = 16;
constexpr int kMaxTreeItems = 256;  // a full tool bar with every preset panel has well under 100

class CVornBoardProfile : public CScriboraMenuItem, public CBoardProfile {
public:
    explicit CVornBoardProfile(IItemHost* host = nullptr);
    ~CVornBoardProfile() override;
    void SetHost(IItemHost* host) noexcept { m_host = host; }
    IItemHost* GetHost() const noexcept { return m_host; }

    // Discards the tree and the document, then opens the file (a missing one is created empty).
    BOOL Open(const std::wstring& path);
    // Builds the tree from the section "SystemTool"; FALSE when it lists nothing that loads.
    BOOL LoadSystemTool();
    void Unload();
    // A file name joined to the loaded profile's folder.
    std::wstring MakeProfilePath(const wchar_t* file) const;
    // The item a section describes, or null; the caller owns it.
    IScriboraMenuItem* CreateMenuItem(const wchar_t* sectionName);
    // An item, or a group with its children, for one entry of an "item" list; path holds the
    // sections being loaded above it.
    IScriboraMenuItem* LoadMenuItem(const wchar_t* name, std::vector<std::wstring>& path);
    // Fills the root from a section's "item" list.
    BOOL LoadItems(const wchar_t* section, std::vector<std::wstring>& path);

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

    void Log(const wchar_t* text, int level);

private:
    friend class CMenuItemPopup;
    // One more item may be built and one more level entered; logs the refusal otherwise.
    bool MayLoad(const std::vector<std::wstring>& path);
    // Loads every entry of an "item" list of view into items (the cycle check and the log texts).
    void LoadEntries(BoardContentsInterface::IProfile* view, std::vector<IScriboraMenuItem*>& items,
                     std::vector<std::wstring>& path);

    IItemHost* m_host;
    std::vector<IScriboraMenuItem*> m_items;
    int m_selected = -1;
    int m_built = 0;  // items built by the current LoadSystemTool
};

}  // namespace SystemToolbar
