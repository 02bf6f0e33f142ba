/*
 * Implements the program item, the group and the indicator of the tool-bar tree, with the
 * selection and icon helpers they use. The program item and the group hand their section view to a
 * core item, which supplies the icons and deletes the view; their own m_pProfile is a second
 * pointer for reading strings and is valid only as long as that core item. The indicator has no
 * core item and deletes the view itself. A group has the factory fill its child list, and from
 * then on owns those children.
 */
#include "MenuItems.h"

#include <climits>
#include <cwchar>

#include "LxBoard/LangManager.h"
#include "LxBoard/LxBitmap.h"
#include "LxBoard/MenuItem.h"
#include "VornBoardProfile.h"

namespace SystemToolbar {

std::wstring HostProgramPath() {
    // Zero-filled, so a failed call gives an empty string.
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    return program;
}

// With a count of 3, 7 becomes 2 and -5 becomes -1. With a count of 0, index 0 becomes -1, so an
// empty list can only have no selection.
int ClampSelection(int index, int count) noexcept {
    if (index < -1) index = -1;
    if (index >= count) index = count - 1;
    return index;
}

// The two state bits are independent: an item that is both active and disabled asks the core for
// an icon with both set. Without an icon nothing is drawn, but the opaque step still runs.
void DrawItemIcon(BoardManagerInterface::CMenuItem& core, CLxBitmap* target, int x, int y, bool active,
                  bool enabled, bool opaque) {
    if (!target || !target->GetDC()) return;
    int state = 0;
    if (active) state |= BoardManagerInterface::CMenuItem::Actived;
    if (!enabled) state |= BoardManagerInterface::CMenuItem::Disabled;
    if (HICON icon = core.GetIcon(static_cast<BoardManagerInterface::CMenuItem::State>(state)))
        ::DrawIconEx(target->GetDC(), x, y, icon, 32, 32, 0, nullptr, DI_NORMAL);
    // This has to follow DrawIconEx, which may change the alpha of the pixels it covers.
    if (opaque) {
        RECT cell{x, y, x + 32, y + 32};
        target->FillSolidRect(cell, 0xFFFFFFFF, 255);  // alpha only
    }
}

// ---- program item ----

CMenuItemShellExecute::CMenuItemShellExecute(BoardContentsInterface::IProfile* view,
                                             const wchar_t* programPath, IItemHost* host)
    : m_exec(new BoardManagerInterface::CMenuItemExec(view, programPath)), m_host(host) {
    m_pProfile = view;
}

CMenuItemShellExecute::~CMenuItemShellExecute() { delete m_exec; }  // the core item deletes the view

std::wstring CMenuItemShellExecute::GetName() { return GetEntryString(m_pProfile, nullptr, -1); }

BOOL CMenuItemShellExecute::Action(int, int) {
    // The host hears of the click only when the core item reports success; a failed start leaves
    // drawing and shader as they were.
    if (!m_exec || !m_exec->Action()) return FALSE;
    if (m_host) {
        if (m_host->IsDrawingActive()) m_host->OnSelect();
        m_host->StopShaderOnToolBarMonitor();
        m_host->RequestUpdateData();
    }
    return TRUE;
}

BOOL CMenuItemShellExecute::IsActived() { return m_exec ? m_exec->IsActived() : FALSE; }
BOOL CMenuItemShellExecute::IsEnabled() { return m_exec ? m_exec->IsEnabled() : FALSE; }

std::wstring CMenuItemShellExecute::GetDescription() {
    if (!m_exec) return std::wstring();
    // Two calls: the first, without a buffer, yields the length, the second fills the text. A
    // length of 5 allocates 6 characters, and the resize below cuts the string back to its
    // terminator.
    int length = 0;
    if (!m_exec->GetDescription(nullptr, &length) || length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    if (!m_exec->GetDescription(text.data(), nullptr)) return std::wstring();
    text.resize(std::wcslen(text.c_str()));
    return text;
}

BOOL CMenuItemShellExecute::GetSize(SIZE* size) {
    if (size) *size = SIZE{32, 32};
    return FALSE;
}

void CMenuItemShellExecute::Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL) {
    if (!m_exec) return;
    DrawItemIcon(*m_exec, target, x, y, highlight || IsActived(), IsEnabled() != FALSE, false);
}

// ---- group ----

namespace {
// The core item behind a group: icons and description only.
class CPopupCore : public BoardManagerInterface::CMenuItem {
public:
    CPopupCore(BoardContentsInterface::IProfile* view, const wchar_t* programPath)
        : CMenuItem(view, programPath) {}
    BOOL Action() override { return 0; }
    BOOL IsActived() override { return FALSE; }
    BOOL IsEnabled() override { return TRUE; }
};
}  // namespace

CMenuItemPopup::CMenuItemPopup(BoardContentsInterface::IProfile* view, const wchar_t* programPath)
    : m_core(new CPopupCore(view, programPath)) {
    m_pProfile = view;
}

CMenuItemPopup::~CMenuItemPopup() {
    // The children go first, while the group's own section view still exists.
    RemoveAllItems();
    delete m_core;  // deletes the view
}

void CMenuItemPopup::RemoveAllItems() {
    while (!m_items.empty()) {
        delete m_items.back();
        m_items.pop_back();
    }
    m_selected = -1;
}

BOOL CMenuItemPopup::LoadItems(const wchar_t*, CVornBoardProfile* factory, std::vector<std::wstring>& path) {
    // The old children are gone even when the section lists no items and the result is FALSE.
    RemoveAllItems();
    if (GetDataCount(L"item") < 1) return FALSE;
    m_description = GetData(L"description", -1);
    factory->LoadEntries(m_pProfile, m_items, path);
    return TRUE;
}

std::wstring CMenuItemPopup::GetName() { return GetEntryString(m_pProfile, nullptr, -1); }

IScriboraMenuItem* CMenuItemPopup::GetItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
    return m_items[static_cast<size_t>(index)];
}

int CMenuItemPopup::SelectItem(int* index) {
    // The result is the selection before the call, so a null index just queries it. With 3
    // children, passing 9 stores 2.
    const int before = m_selected;
    if (index) m_selected = ClampSelection(*index, GetItemCount());
    return before;
}

BOOL CMenuItemPopup::GetSize(SIZE* size) {
    if (size) *size = SIZE{32, 32};
    return FALSE;
}

void CMenuItemPopup::Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) {
    DrawItemIcon(*m_core, target, x, y, highlight || pressed, true, true);
}

// ---- indicator ----

CMenuItemSysIndicator::CMenuItemSysIndicator(BoardContentsInterface::IProfile* view) {
    m_pProfile = view;
    m_description = GetData(L"description", -1);
    (void)GetData(L"aaa", -1);  // read and dropped
}

CMenuItemSysIndicator::~CMenuItemSysIndicator() { delete m_pProfile; }

std::wstring CMenuItemSysIndicator::GetName() { return GetEntryString(m_pProfile, nullptr, -1); }

BOOL CMenuItemSysIndicator::GetSize(SIZE* size) {
    if (size) *size = SIZE{0, 0};
    return FALSE;
}

}  // namespace SystemToolbar
