/*
 * Makes a tool-bar item out of a profile entry whose action names a .bcn plug-in, and starts,
 * notifies or closes the contents that the plug-in creates. The factory finds and loads the
 * module, and the item then starts contents either directly in the tool layer or inside a
 * CBcnFrame. A started contents is remembered by pointer and serial number, and IsActived has to
 * confirm that it is still open before the pointer is used. Each start hands out one more module
 * reference, which is taken back if nothing was created.
 */
#include "MenuItemContentsDll.h"

#include <cwchar>
#include <memory>

#include "BcnFrame.h"
#include "HostCommandLine.h"
#include "HostPaths.h"
#include "LxBoard/LxBitmap.h"
#include "LxBoard/MenuItem.h"
#include "SystoolLayerWnd.h"
#include "VornBoardProfile.h"

namespace SystemToolbar {

namespace {

// Lets the shared icon and description code, which works on a CMenuItem, serve this item. The
// active state is passed on to the item, and Action does nothing because the item's own Action
// does the starting.
class CContentsCore : public BoardManagerInterface::CMenuItem {
public:
    CContentsCore(BoardContentsInterface::IProfile* view, CMenuItemContentsDll& item)
        : CMenuItem(view, nullptr), m_item(item) {}
    BOOL Action() override { return 0; }
    BOOL IsActived() override { return m_item.IsActived(); }
    BOOL IsEnabled() override { return TRUE; }

private:
    CMenuItemContentsDll& m_item;
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Never null, so callers use it without a test; SetContentsPathCheck puts the default back when
// given null.
ContentsPathCheck g_pathCheck = &ScriboraHost::IsLocalFullPath;

std::wstring ModuleFileOf(const std::wstring& action) {
    std::wstring file = action;
    while (!file.empty() && file.front() == L'"') file.erase(0, 1);
    while (!file.empty() && file.back() == L'"') file.pop_back();
    return file;
}

}  // namespace

bool NamesContentsModule(const std::wstring& action) {
    const std::wstring file = ModuleFileOf(action);
    // Five characters is the shortest name with something before the extension, such as "a.bcn".
    // The test also keeps size() - 4 from wrapping round on shorter text.
    return file.size() >= 5 &&
           ScriboraHost::EqualsIgnoreCase(std::wstring_view(file).substr(file.size() - 4), L".bcn");
}

ContentsPathCheck SetContentsPathCheck(ContentsPathCheck check) {
    const ContentsPathCheck previous = g_pathCheck;
    g_pathCheck = check ? check : &ScriboraHost::IsLocalFullPath;
    return previous;
}

ContentsMethod ParseContentsMethod(const std::wstring& value) {
    ContentsMethod m;
    std::wstring text = value;
    if (const size_t comma = text.find(L','); comma == std::wstring::npos) {
        m.method = static_cast<int>(ScriboraHost::ParseBase0(text));
    } else {
        // Blanks after the comma are skipped so that ", contents" still matches; blanks at the end
        // are kept and make the name unknown.
        size_t start = comma + 1;
        while (start < text.size() && IsBlank(text[start])) ++start;
        text = text.substr(start);
    }
    if (ScriboraHost::EqualsIgnoreCase(text, L"systoollayer"))
        m.layer = CONTENTS_LAYER_SYSTOOL;
    else if (ScriboraHost::EqualsIgnoreCase(text, L"screenlayer"))
        m.layer = CONTENTS_LAYER_SCREEN;
    else if (ScriboraHost::EqualsIgnoreCase(text, L"contents"))
        m.layer = CONTENTS_LAYER_CONTENTS;
    else
        m.layer = CONTENTS_LAYER_NONE;
    return m;
}

// A null result leaves the view with the caller; only the item built in the last statement takes
// it over.
IScriboraMenuItem* CreateContentsDllItem(BoardContentsInterface::IProfile* view, CVornBoardProfile* profile) {
    const std::wstring action = GetEntryString(view, L"action", -1);
    if (!NamesContentsModule(action)) return nullptr;
    const std::wstring file = ModuleFileOf(action);
    // A plug-in runs from a full path on a local drive only, with its own folder searched first
    // for what it needs: one beside a profile on a share or a network drive is taken from the
    // program's folder instead.
    std::wstring path = profile->MakeProfilePath(file.c_str());
    if (!ScriboraHost::FileExists(path) || !g_pathCheck(path)) {
        const std::wstring program = HostProgramPath();
        path = MakeFilePath(std::wstring(ScriboraHost::FolderOf(program)).c_str(), file.c_str());
    }
    // Checks again because the path may now be the one in the program's folder, which has not been
    // tested yet.
    if (!g_pathCheck(path) || !ScriboraHost::FileExists(path)) return nullptr;
    lxw::unique_hmodule module(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    // Testing for the export here means that an item is never built without its entry point. On
    // failure the module handle frees the library by itself.
    if (!module || !::GetProcAddress(module.get(), kCreateBoardContentsExport)) return nullptr;
    return new CMenuItemContentsDll(view, std::move(module), profile->GetHost());
}

CMenuItemContentsDll::CMenuItemContentsDll(BoardContentsInterface::IProfile* view, lxw::unique_hmodule module,
                                           IItemHost* host)
    : m_core(nullptr), m_module(std::move(module)), m_host(host) {
    m_pProfile = view;
    m_core = new CContentsCore(view, *this);
    // The address is valid only while the module stays loaded, which m_module ensures for the
    // item's lifetime.
    m_entry = reinterpret_cast<CreateBoardContentsProc>(
        reinterpret_cast<void*>(::GetProcAddress(m_module.get(), kCreateBoardContentsExport)));
    const ContentsMethod parsed = ParseContentsMethod(GetData(L"method", -1));
    m_method = parsed.method;
    m_layer = parsed.layer;
}

CMenuItemContentsDll::~CMenuItemContentsDll() {
    delete m_core;  // deletes the view
    // The module reference goes last: contents still running hold references of their own.
}

std::wstring CMenuItemContentsDll::GetName() { return GetEntryString(m_pProfile, nullptr, -1); }

std::wstring CMenuItemContentsDll::GetDescription() {
    int length = 0;
    if (!m_core->GetDescription(nullptr, &length) || length <= 0) return std::wstring();
    // The first call gives the length and the second fills the buffer. The extra character leaves
    // room for a terminator, and the text is then cut at the first null.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    if (!m_core->GetDescription(text.data(), nullptr)) return std::wstring();
    text.resize(std::wcslen(text.c_str()));
    return text;
}

BOOL CMenuItemContentsDll::GetSize(SIZE* size) {
    if (size) *size = SIZE{32, 32};
    return FALSE;
}

void CMenuItemContentsDll::Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL) {
    DrawItemIcon(*m_core, target, x, y, highlight || IsActived(), true, true);
}

// Also forgets a contents that has closed. The remembered pointer may be stale by then, so it is
// only looked up together with its serial, in the list it was added to, and never dereferenced
// here.
BOOL CMenuItemContentsDll::IsActived() {
    if (!m_running || !m_host) {
        m_running = nullptr;
        return FALSE;
    }
    BOOL open = FALSE;
    if (m_layer == CONTENTS_LAYER_SYSTOOL) {
        SystoolLayer::CSystoolLayerWnd* layer = m_host->GetSystoolLayer();
        open = layer && layer->Contains(m_running, m_runningSerial);
    } else if (m_layer == CONTENTS_LAYER_CONTENTS) {
        open = m_host->IsContentsOpen(m_running, m_runningSerial);
    }
    if (!open) m_running = nullptr;
    return open;
}

// Call only right after IsActived returned TRUE, since m_running is used unchecked. Only the
// "run/stop" type closes the contents; other types notify it and leave it running.
BOOL CMenuItemContentsDll::ToggleRunning() {
    if (!ScriboraHost::EqualsIgnoreCase(GetData(L"action_type", -1), L"run/stop")) {
        m_running->Notify(2, nullptr, nullptr);
        return TRUE;
    }
    // Starts at 1, so a contents that leaves the value alone counts as closed. One that sets 0 has
    // declined, and stays remembered for the next click.
    int done = 1;
    m_running->Close(&done);
    if (done) m_running = nullptr;
    return done;
}

BOOL CMenuItemContentsDll::Action(int, int) {
    if (!m_host || !m_entry) return FALSE;
    if (IsActived()) return ToggleRunning();
    // Other layers are turned away before a module reference is handed out, so nothing has to be
    // undone.
    if (m_layer != CONTENTS_LAYER_SYSTOOL && m_layer != CONTENTS_LAYER_CONTENTS) return FALSE;

    RECT monitor{};
    const int index = m_host->GetToolBarMonitor(&monitor);
    ContentsCreateInfo info;
    info.Init(index, monitor, m_host->GetBoardMain());
    // The clone lives only until creation returns, so the plug-in may use info.pProfile during
    // that call but must not keep it.
    std::unique_ptr<BoardContentsInterface::IProfile> clone(m_pProfile ? m_pProfile->Clone() : nullptr);
    info.pProfile = clone.get();
    const std::wstring parameters = GetData(L"parameters", -1);
    info.pszParameters = parameters.c_str();
    // With "run/run" the contents is not remembered, so IsActived stays FALSE and each click
    // starts another one.
    const bool remember = !ScriboraHost::EqualsIgnoreCase(GetData(L"action_type", -1), L"run/run");

    if (m_layer == CONTENTS_LAYER_SYSTOOL) {
        SystoolLayer::CSystoolLayerWnd* layer = m_host->GetSystoolLayer();
        if (!layer || !layer->GetSafeHwnd()) return FALSE;
        info.dwFlags |= CONTENTS_FLAG_SYSTOOL;
        info.hwndParent = layer->GetSafeHwnd();
        // This reference belongs to the new contents and keeps its code loaded even if the item is
        // destroyed first.
        info.hModule = m_host->HandOutContentsModule(m_module.get());
        if (!info.hModule) return FALSE;
        BoardContentsInterface::IBoardContents* contents = m_entry(m_method, &info);
        clone.reset();
        if (!contents) {
            m_host->TakeBackContentsModule(info.hModule);
            return FALSE;
        }
        const unsigned serial = layer->Add(contents);
        if (remember) {
            m_running = contents;
            m_runningSerial = serial;
        }
        m_host->RequestUpdateData();
        return TRUE;
    }

    info.hModule = m_host->HandOutContentsModule(m_module.get());
    if (!info.hModule) return FALSE;
    ContentsLayer::CBcnFrame* frame = ContentsLayer::CBcnFrame::Start(
        m_host->GetBoardMain(), m_host->GetMainWindow(), &info, m_entry, m_method);
    clone.reset();
    if (!frame) {
        m_host->TakeBackContentsModule(info.hModule);
        return FALSE;
    }
    // Converted once to the interface pointer, so the list and m_running hold the same address for
    // later comparison.
    BoardContentsInterface::IBoardContents* contents = frame;
    const unsigned serial = m_host->AddContents(contents);
    if (remember) {
        m_running = contents;
        m_runningSerial = serial;
    }
    m_host->RequestUpdateData();
    return TRUE;
}

}  // namespace SystemToolbar
