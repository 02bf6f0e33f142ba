/*
 * Reads and writes section values through views, wraps program sections as menu items and manages
 * the root that doubles as the loaded profile. CreateMenuItem makes a view of a section, checks
 * its action and hands the view to a CMenuItemShellExecute, whose core item then owns it. The item
 * reads its name and data through the same view and tells the host about a successful action.
 * Because deleting an attached view can save the profile, Unload empties the document before it
 * deletes items.
 */
#include "VornBoardProfile.h"

#include <algorithm>
#include <climits>
#include <cwctype>

#include "HostCommandLine.h"
#include "LxBoard/LangManager.h"
#include "LxBoard/LxBitmap.h"
#include "LxBoard/MenuItem.h"

namespace SystemToolbar {

int GetEntryDataCount(BoardContentsInterface::IProfile* profile, const wchar_t* key) {
    if (!profile) return 0;
    int count = -1;
    if (!profile->GetData(key, nullptr, nullptr, &count)) return 0;
    return count > 0 ? count : 0;
}

// A negative index sends no index at all; with a null key that yields the section name, which is
// how the program item's GetName works.
std::wstring GetEntryString(BoardContentsInterface::IProfile* profile, const wchar_t* key, int index) {
    if (!profile) return std::wstring();
    int at = index;
    int* indexArg = index < 0 ? nullptr : &at;
    int length = 0;
    if (!profile->GetData(key, nullptr, &length, indexArg) || length <= 0) return std::wstring();
    std::wstring value(static_cast<size_t>(length), L'\0');
    // GetData may have changed the index in the first pass, so it is set again for the second.
    at = index;
    if (!profile->GetData(key, value.data(), &length, indexArg)) return std::wstring();
    value.resize(std::wcslen(value.c_str()));
    if (CLangManager::IsLangReference(value.c_str())) {
        if (CLangManager* lang = CLangManager::GetInstance()) return lang->ResolveText(value.c_str());
    }
    return value;
}

BOOL SetEntryString(BoardContentsInterface::IProfile* profile, const wchar_t* key, const wchar_t* value,
                    int index) {
    return profile ? profile->SetData(key, value, index) : FALSE;
}

// ---- program item ----

CMenuItemShellExecute::CMenuItemShellExecute(BoardContentsInterface::IProfile* view,
                                             const wchar_t* programPath, IItemHost* host)
    : m_exec(new BoardManagerInterface::CMenuItemExec(view, programPath)), m_host(host) {
    // Borrowed: m_exec owns the view, so m_pProfile must not be used once m_exec is gone.
    m_pProfile = view;
}

CMenuItemShellExecute::~CMenuItemShellExecute() { delete m_exec; }  // the core item deletes the view

std::wstring CMenuItemShellExecute::GetName() { return GetEntryString(m_pProfile, nullptr, -1); }

// The host is told only after the core item has succeeded; a failed start leaves the current tool
// and the shade as they are.
BOOL CMenuItemShellExecute::Action(int, int) {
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

// State bits add up: a highlighted item that is disabled asks for the icon with both Actived and
// Disabled set. Without an icon or a device context nothing is drawn.
void CMenuItemShellExecute::Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL) {
    if (!target || !m_exec) return;
    int state = 0;
    if (highlight || IsActived()) state |= BoardManagerInterface::CMenuItem::Actived;
    if (!IsEnabled()) state |= BoardManagerInterface::CMenuItem::Disabled;
    HICON icon = m_exec->GetIcon(static_cast<BoardManagerInterface::CMenuItem::State>(state));
    if (icon && target->GetDC()) ::DrawIconEx(target->GetDC(), x, y, icon, 32, 32, 0, nullptr, DI_NORMAL);
}

// ---- root ----

CVornBoardProfile::CVornBoardProfile(IItemHost* host) : m_host(host) {}

CVornBoardProfile::~CVornBoardProfile() { Unload(); }

void CVornBoardProfile::Log(const wchar_t* text, int level) {
    if (m_host) m_host->SplashShowText(text, level);
}

BOOL CVornBoardProfile::Open(const std::wstring& path) {
    Unload();
    if (!CBoardProfile::Open(path, TRUE)) {
        Log(L"profile opening error !", 1);
        return FALSE;
    }
    Log(L" - loading contents", 0);
    return TRUE;
}

void CVornBoardProfile::Unload() {
    // Reset has to come first: it detaches the views, so deleting the items below no longer saves
    // anything. Changes worth keeping need a Save before Unload.
    Reset();
    while (!m_items.empty()) {
        delete m_items.back();
        m_items.pop_back();
    }
    m_selected = -1;
    delete m_pProfile;
    m_pProfile = nullptr;
}

// Cuts at the last backslash: C:\Boards\main.brd gives C:\Boards as the base. Without a backslash
// the base is empty.
std::wstring CVornBoardProfile::MakeProfilePath(const wchar_t* file) const {
    const std::wstring& path = GetFilePath();
    size_t slash = path.rfind(L'\\');
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    return MakeFilePath(folder.c_str(), file);
}

IScriboraMenuItem* CVornBoardProfile::GetItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
    return m_items[static_cast<size_t>(index)];
}

// Returns the previous selection; a null index only reads it. New values are clamped between -1
// and the last item: with 4 items 9 becomes 3 and -5 becomes -1, and with no items 0 becomes -1.
// The clamped value is not written back to the caller.
int CVornBoardProfile::SelectItem(int* index) {
    int before = m_selected;
    if (!index) return before;
    int v = *index < -1 ? -1 : *index;
    if (v >= GetItemCount()) v = GetItemCount() - 1;
    m_selected = v;
    return before;
}

BOOL CVornBoardProfile::GetSize(SIZE* size) {
    if (size) *size = SIZE{0, 0};
    return FALSE;
}

bool CVornBoardProfile::IsToolItemName(const std::wstring& sectionName) {
    static const wchar_t* const kNames[] = {L"Sys.Select",           L"Sys.Indicator",
                                            L"Sys.DrawNormalPen",    L"Sys.DrawMarkerPen",
                                            L"Sys.DrawWritingBrush", L"Sys.DrawRegularPolygon",
                                            L"Sys.DrawEraser",       L"Sys.PenColor",
                                            L"Sys.PenWidth",         L"Sys.PenOpacity",
                                            L"Sys.NewPage",          L"Sys.UndoRedo",
                                            L"Sys.Shader",           L"Sys.Print"};
    // The part before a colon decides, ignoring case: Sys.PenColor:2 counts as Sys.PenColor, while
    // a name that starts with a colon is compared whole.
    size_t colon = sectionName.find(L':');
    std::wstring kind =
        (colon != std::wstring::npos && colon >= 1) ? sectionName.substr(0, colon) : sectionName;
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](const wchar_t* n) { return ScriboraHost::EqualsIgnoreCase(kind, n); });
}

IScriboraMenuItem* CVornBoardProfile::CreateMenuItem(const wchar_t* sectionName) {
    if (!sectionName) return nullptr;
    std::wstring name = sectionName;
    if (IsToolItemName(name)) {
        Log((L" - tool-bar item kind not available in this build - [" + name + L"]").c_str(), 1);
        return nullptr;
    }
    CBoardProfile::CEntryData* view = CreateEntryData(sectionName);
    if (!view) return nullptr;
    // Until the item takes it over, the view belongs to this method, so each early return from
    // here on deletes it.
    std::wstring action = GetEntryString(view, L"action", -1);
    if (action.empty()) {
        delete view;
        return nullptr;
    }
    // Only this copy is lowered and trimmed. The suffix test has to see past a closing quote, as
    // in "C:\Tools\Clock.bcn", while the item still reads the untouched action from the view.
    std::wstring lower = action;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
    while (!lower.empty() && (lower.back() == L'"' || lower.back() == L' ')) lower.pop_back();
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, L".bcn") == 0) {
        // Plug-in items belong to the contents hosts, which this build lacks; starting the module
        // as a program would be wrong, so the entry is left out and said so.
        Log((L" - plug-in items not available in this build - [" + name + L"]").c_str(), 1);
        delete view;
        return nullptr;
    }
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    return new CMenuItemShellExecute(view, program, m_host);
}

}  // namespace SystemToolbar
