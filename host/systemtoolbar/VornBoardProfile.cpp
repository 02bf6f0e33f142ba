/*
 * Builds a tree of tool-bar items from the "item" lists of a profile's sections, starting at
 * "SystemTool". LoadEntries passes each listed name to LoadMenuItem, which tries CreateMenuItem
 * for a single item first and otherwise makes a CMenuItemPopup that gets the same root and path
 * for its own list. The path and m_built are shared by the whole descent and keep cycles and
 * growth in bounds. Open comes before LoadSystemTool: it empties the old tree, and loading then
 * appends to m_items from the opened document.
 */
#include "VornBoardProfile.h"

#include <algorithm>
#include <cwchar>

#include "AttributeItems.h"
#include "DrawToolItems.h"
#include "HostCommandLine.h"
#include "MenuItemContentsDll.h"
#include "NewPageItem.h"

namespace SystemToolbar {

namespace {

// This item class takes no host, so it needs its own function to fit the create pointer; the host
// argument is dropped.
IScriboraMenuItem* CreateIndicator(BoardContentsInterface::IProfile* view, IItemHost*) {
    return new CMenuItemSysIndicator(view);
}

template <class Item>
IScriboraMenuItem* Create(BoardContentsInterface::IProfile* view, IItemHost* host) {
    return new Item(view, host);
}

// The tool-item steps in factory order.
const ToolItemStep kSteps[kToolItemStepCount] = {
    {L"Sys.Select", &Create<CMenuItemSysSelect>},
    {L"Sys.Indicator", &CreateIndicator},
    {L"Sys.DrawNormalPen", &Create<CMenuItemSysDrawNormalPen>},
    {L"Sys.DrawMarkerPen", &Create<CMenuItemSysDrawMarkerPen>},
    {L"Sys.DrawWritingBrush", &Create<CMenuItemSysDrawWritingBrush>},
    {L"Sys.DrawRegularPolygon", &Create<CMenuItemSysDrawRegularPolygon>},
    {L"Sys.DrawEraser", &Create<CMenuItemSysDrawEraser>},
    {L"Sys.PenColor", &Create<CMenuItemSysPenColor>},
    {L"Sys.PenWidth", &Create<CMenuItemSysPenWidth>},
    {L"Sys.PenOpacity", &Create<CMenuItemSysPenOpacity>},
    {L"Sys.NewPage", &Create<CMenuItemSysNewPage>},
    {L"Sys.UndoRedo", &Create<CMenuItemSysUndoRedo>},
    {L"Sys.Shader", &Create<CMenuItemSysShader>},
    {L"Sys.Print", &Create<CMenuItemSysPrint>},
};

}  // namespace

const ToolItemStep* ToolItemSteps() noexcept { return kSteps; }

// "Sys.PenWidth:2" is looked up as "Sys.PenWidth" and gives 8, so several sections can share a
// kind and differ after the colon. A name that starts with a colon is compared whole.
int FindToolItemStep(std::wstring_view sectionName) noexcept {
    const size_t colon = sectionName.find(L':');
    const std::wstring_view kind =
        (colon != std::wstring_view::npos && colon >= 1) ? sectionName.substr(0, colon) : sectionName;
    for (int i = 0; i < kToolItemStepCount; ++i) {
        if (ScriboraHost::EqualsIgnoreCase(kind, kSteps[i].name)) return i;
    }
    return -1;
}

CVornBoardProfile::CVornBoardProfile(IItemHost* host) : m_host(host) {}

CVornBoardProfile::~CVornBoardProfile() { Unload(); }

void CVornBoardProfile::Log(const wchar_t* text, int level) {
    if (m_host) m_host->SplashShowText(text, level);
}

BOOL CVornBoardProfile::Open(const std::wstring& path) {
    // The old items go first because their views were made from the document about to be replaced.
    // A failed opening therefore leaves an empty tree, not the previous one.
    Unload();
    if (!CBoardProfile::Open(path, TRUE)) {
        Log(L"profile opening error !", 1);
        return FALSE;
    }
    Log(L" - loading contents", 0);
    return TRUE;
}

BOOL CVornBoardProfile::LoadSystemTool() {
    std::vector<std::wstring> path;
    // The count restarts here and not in LoadItems, so the item limit covers one whole build with
    // all its groups.
    m_built = 0;
    return LoadItems(L"SystemTool", path);
}

// Can run repeatedly, since Open and the destructor both call it: the vector ends empty and the
// view pointer null, so a second run has nothing left to delete.
void CVornBoardProfile::Unload() {
    Reset();
    while (!m_items.empty()) {
        delete m_items.back();
        m_items.pop_back();
    }
    m_selected = -1;
    delete m_pProfile;
    m_pProfile = nullptr;
}

std::wstring CVornBoardProfile::MakeProfilePath(const wchar_t* file) const {
    const std::wstring& path = GetFilePath();
    size_t slash = path.rfind(L'\\');
    // The folder loses its trailing backslash: C:\Boards\a.ini gives C:\Boards. A path without a
    // backslash gives an empty folder.
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    return MakeFilePath(folder.c_str(), file);
}

IScriboraMenuItem* CVornBoardProfile::GetItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
    return m_items[static_cast<size_t>(index)];
}

// Returns the selection held before the call. A null index only queries; the clamped value is
// stored but not written back through the pointer.
int CVornBoardProfile::SelectItem(int* index) {
    const int before = m_selected;
    if (index) m_selected = ClampSelection(*index, GetItemCount());
    return before;
}

BOOL CVornBoardProfile::GetSize(SIZE* size) {
    if (size) *size = SIZE{0, 0};
    return FALSE;
}

BOOL CVornBoardProfile::LoadItems(const wchar_t* section, std::vector<std::wstring>& path) {
    CBoardProfile::CEntryData* view = CreateEntryData(section);
    if (!view) return FALSE;
    // Checked before m_pProfile is replaced, so a section that lists nothing leaves the root's
    // view and items as they were.
    if (GetEntryDataCount(view, L"item") < 1) {
        delete view;
        return FALSE;
    }
    delete m_pProfile;
    m_pProfile = view;
    LoadEntries(view, m_items, path);
    return m_items.empty() ? FALSE : TRUE;
}

// The path is measured before the new name is pushed, so it grows to 16 names at most. A refusal
// skips one entry and the caller's loop goes on.
bool CVornBoardProfile::MayLoad(const std::vector<std::wstring>& path) {
    // A profile can list a group twice on every level (2^n items) or nest without end: past
    // these bounds the entry is refused like a cycle.
    if (path.size() >= kMaxTreeDepth || m_built >= kMaxTreeItems) {
        Log(L"recursive contents loading error !", 1);
        return false;
    }
    return true;
}

void CVornBoardProfile::LoadEntries(BoardContentsInterface::IProfile* view,
                                    std::vector<IScriboraMenuItem*>& items, std::vector<std::wstring>& path) {
    const int n = GetEntryDataCount(view, L"item");
    for (int i = 0; i < n; ++i) {
        const std::wstring name = GetEntryString(view, L"item", i);
        // The path holds the names from the top entry down to the current group. If A lists B and
        // B lists A, the path is A, B when A turns up again, and that entry is skipped. The
        // comparison is case-sensitive.
        if (std::find(path.rbegin(), path.rend(), name) != path.rend()) {
            Log(L"recursive contents loading error !", 1);
            continue;
        }
        if (!MayLoad(path)) continue;
        // The name is on the path only while its own subtree loads. Taking it off afterwards lets
        // a sibling list the same section again without being taken for a cycle.
        path.push_back(name);
        if (IScriboraMenuItem* item = LoadMenuItem(name.c_str(), path)) items.push_back(item);
        path.pop_back();
    }
}

// A section that can be a single item is never opened as a group, even if it also has an "item"
// list. The list is looked at only after CreateMenuItem has returned null.
IScriboraMenuItem* CVornBoardProfile::LoadMenuItem(const wchar_t* name, std::vector<std::wstring>& path) {
    wchar_t line[400];
    if (IScriboraMenuItem* item = CreateMenuItem(name)) {
        ++m_built;
        std::swprintf(line, 400, L" - loading [%ls] contents", name);
        Log(line, 0);
        return item;
    }
    if (CBoardProfile::GetDataCount(name, L"item") < 1) {
        std::swprintf(line, 400, L" - loading error ! - [%ls]", name);
        Log(line, 1);
        return nullptr;
    }
    CBoardProfile::CEntryData* view = CreateEntryData(name);
    if (!view) return nullptr;
    // The group counts before its children load and stays counted if it turns out empty, so empty
    // groups use up the limit too.
    ++m_built;
    // The view goes into the group, which is why the failure path below deletes only the group.
    auto* group = new CMenuItemPopup(view, HostProgramPath().c_str());
    if (group->LoadItems(name, this, path) && group->GetItemCount() > 0) {
        std::swprintf(line, 400, L" - loading [%ls] contents", name);
        Log(line, 0);
        return group;
    }
    delete group;
    Log(L" - loading error ! - empty popup", 1);
    return nullptr;
}

// Tries a tool item, then a plug-in module, then a program to start, passing the same view along
// until one takes it. Null is also the normal answer for a group's section, so nothing is logged
// here.
IScriboraMenuItem* CVornBoardProfile::CreateMenuItem(const wchar_t* sectionName) {
    if (!sectionName) return nullptr;
    CBoardProfile::CEntryData* view = CreateEntryData(sectionName);
    if (!view) return nullptr;
    const int step = FindToolItemStep(sectionName);
    // A step without a constructor, or one that returns null, falls through to the later attempts.
    if (step >= 0 && kSteps[step].create) {
        if (IScriboraMenuItem* item = kSteps[step].create(view, m_host)) return item;
    }
    if (IScriboraMenuItem* item = CreateContentsDllItem(view, this)) return item;
    // A plug-in module that cannot be loaded is no program either: starting it would fail.
    const std::wstring action = GetEntryString(view, L"action", -1);
    if (action.empty() || NamesContentsModule(action)) {
        // No item has taken the view at this point, so it is deleted here.
        delete view;
        return nullptr;
    }
    return new CMenuItemShellExecute(view, HostProgramPath().c_str(), m_host);
}

}  // namespace SystemToolbar
