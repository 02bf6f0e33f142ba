/*
 * Runs the host's main window, which joins the profile, the skin, the board layers, the tray icon,
 * hot keys and the touch frame. A command line, the host's own or one sent by another process,
 * goes through ProcessCommandLine, which reads the settings, chooses a profile and lets
 * ProfileChange swap profile and skin. Menu and tray requests meet in OnCmdMsg, while hot keys are
 * resolved against the profile's items. Requests that could tear something down or start a modal
 * loop are mostly posted, so that the caller's message returns first. The object deletes itself
 * after its window is gone.
 */
#include "MainWnd.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cwchar>

#include "ScriboraHost/HostMessages.h"
#include "HostPaths.h"
#include "PageEdge.h"
#include "ShellValues.h"
#include "HostVersion.h"
#include "LxBoard/LangManager.h"
#include "LxBoard/LxBoardApp.h"
#include "LxBoard/LxBitmap.h"
#include "LxBoard/LxGdiplusUtil.h"
#include "LxBoard/LxProfile.h"
#include "FileAssociation.h"
#include "Bcn_Setting.h"
#include "VornBoardDialog.h"
#include "resource.h"
#include "lxcom/ptr.h"
#include "lxtext/CheckedFormat.h"
#include "lxw/app.h"
#include "ui/SplashWnd.h"

using namespace BoardContentsInterface;
using namespace BoardManagerInterface;
using ScriboraHost::EqualsIgnoreCase;

namespace {
// Set by Create once the window exists and cleared by the destructor, so it is null before and
// after the window's life.
CMainWnd* g_mainWnd = nullptr;

// The debug log beside the program, when SCRIBORA_DEBUG_LOG is set in the environment: start-up
// lines and diagnostics land there as well as on the debugger output.
bool DebugLogEnabled() {
    // Read once per run, so a later change to the environment has no effect. The call returns the
    // needed size with the terminator, so a variable set to an empty text gives 1 and still counts
    // as set.
    static const bool enabled = ::GetEnvironmentVariableW(L"SCRIBORA_DEBUG_LOG", nullptr, 0) > 0;
    return enabled;
}

void WriteDebugLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    DbgTextOut("Scribora", __LINE__, format, args);
    va_end(args);
}

void DebugLog(const std::wstring& text) {
    std::wstring line = L"Scribora: " + text + L"\n";
    ::OutputDebugStringW(line.c_str());
    if (!DebugLogEnabled()) return;
    // The first call only measures. The length is passed explicitly, so n covers no terminator;
    // for an empty text it is 0 and the logged line is empty.
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                  nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), n,
                              nullptr, nullptr);
    // The text goes in as an argument and not as the format, so a percent sign in a path is not
    // read as a conversion.
    WriteDebugLog("%s", utf8.c_str());
}

// The tray menu's tool presets. The records are built from named values, one tool each.
struct WritingBrushValues {
    BYTE spreadTime;  // units of 20 ms
    BYTE speedThreshold;
    BYTE minWidthSpeed;
    WORD minWidth;
    WORD endDelay;  // ms
    BYTE feather;   // pixels of soft edge
};
WritingBrushToolInfo MakeWritingBrush(const WritingBrushValues& v) {
    return WritingBrushToolInfo(v.spreadTime, v.speedThreshold, v.minWidthSpeed, v.minWidth, v.endDelay,
                                v.feather);
}

struct RegularPolygonValues {
    BYTE shape;     // bits 0-2 of the shape byte
    BYTE star;      // bit 3
    BYTE bit4;      // bit 4
    BYTE rotation;  // bits 5-7, 45-degree steps
    WORD endDelay;  // ms
    BYTE byte12;
};
RegularPolygonToolInfo MakeRegularPolygon(const RegularPolygonValues& v) {
    return RegularPolygonToolInfo(v.shape, v.star, v.bit4, v.rotation, v.endDelay, v.byte12);
}

// Handed to CVornBoardDialog as a callback, so the handles are those of the moment it is called.
// The tool layer is offered as owner only while it has a window.
CVornBoardDialog::HostWindows DialogHostWindows() {
    CVornBoardDialog::HostWindows w;
    if (g_mainWnd) {
        w.main = g_mainWnd->GetSafeHwnd();
        w.screenLayer = g_mainWnd->ScreenLayerWindow();
        // Owned by the tool layer, a dialog is topmost above the frozen screen and the shades.
        if (SystoolLayer::CSystoolLayerWnd* toolLayer = g_mainWnd->GetSystoolLayer())
            w.preferredOwner = toolLayer->GetSafeHwnd();
    }
    return w;
}
}  // namespace

CMainWnd* GetMainWnd() noexcept { return g_mainWnd; }

CMainWnd::CMainWnd() { m_profile.SetHost(this); }

CMainWnd::~CMainWnd() {
    if (g_mainWnd == this) g_mainWnd = nullptr;
}

// Registers the class, makes the hidden window and then runs the host's own command line. OnCreate
// runs inside CreateEx, before g_mainWnd is set, so code reached from it must not count on
// GetMainWnd. The command line, show command and fallback are stored before that, and are there
// for OnCreate to use.
bool CMainWnd::Create(const std::wstring& commandLine, int showCommand, CommandFallback fallback) {
    if (!RegisterClass(kClassName, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr, nullptr, nullptr))
        return false;
    m_ownCommandLine = commandLine;
    m_showCommand = showCommand;
    m_commandFallback = std::move(fallback);
    // Owned here until the window has taken it, so the menu is freed when creation fails.
    lxw::unique_hmenu menu(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME)));
    RECT rc{0, 0, 370, 90};
    if (!CreateEx(WS_EX_TOOLWINDOW, kClassName, L"Scribora", WS_POPUP | WS_CAPTION | WS_SYSMENU, rc, nullptr,
                  menu.get())) {
        return false;
    }
    menu.release();  // the window's menu now, destroyed with it
    g_mainWnd = this;
    CVornBoardDialog::SetHostWindowsQuery(&DialogHostWindows);
    // The host's own command line goes straight to the processor: only this call can make its
    // switches count, so no message from another process can pass for it.
    ProcessCommandLine(m_ownCommandLine, true);
    ::DragAcceptFiles(m_hWnd, TRUE);
    return true;
}

int CMainWnd::OnCreate(CREATESTRUCTW*) {
    // The touch-sensor frame first: opened now, or retried every second.
    m_hostDevice.Start();
    m_boardService.LoadCursors(::GetModuleHandleW(nullptr));
    // A null result is not fatal: the window is still created, and OnDestroy then skips
    // BiDeinitialize.
    m_biAction = BiInitialize();
    if (!m_biAction) DebugLog(L"input capture is owned by another process of this session");
    // The drawing tools' setting rows open the tool-settings panels.
    SystoolLayer::RegisterSettingPanels();
    return 0;
}

// ---- the command-line hand-over ----

BOOL CMainWnd::OnCopyData(WPARAM, const COPYDATASTRUCT* data) {
    // A command line from another process: checked before use, and never the host's own (its own
    // line does not travel through this message), so its switches do not count.
    constexpr DWORD kMaxBytes = 32768 * sizeof(wchar_t);
    // The block must hold from one character up to 32768, that is 65536 bytes, and a whole number
    // of two-byte characters.
    if (!data || !data->lpData || data->cbData < sizeof(wchar_t) || data->cbData > kMaxBytes ||
        data->cbData % sizeof(wchar_t) != 0) {
        return FALSE;
    }
    const auto* text = static_cast<const wchar_t*>(data->lpData);
    const size_t chars = data->cbData / sizeof(wchar_t);
    // The last character is tested first, which keeps wcslen inside the block. For "ab" with its
    // terminator, cbData is 6, chars is 3 and wcslen must give 2; a null in the middle gives less
    // and the message is refused.
    if (text[chars - 1] != L'\0' || std::wcslen(text) != chars - 1) return FALSE;
    return ProcessCommandLine(std::wstring(text, chars - 1), false);
}

// Runs at start-up and again for each accepted line from another process, so it has to work on a
// host that already shows a board. The order matters: folders and files first, then settings and
// language, then the profile, and last the hot key, which is looked up in the profile just loaded.
// The flag own goes to IsTrayStart and IsHotKeyStart, which decide with it what the switches may
// do.
BOOL CMainWnd::ProcessCommandLine(const std::wstring& text, bool own) {
    const ScriboraHost::ParsedCommandLine cmd = ScriboraHost::ParseCommandLine(text);
    const bool tray = ScriboraHost::IsTrayStart(cmd, own);

    // Folders and the installed files.
    const std::wstring programFolder = ScriboraHost::ProgramFolder();
    const std::wstring programPath = ScriboraHost::ProgramPath();
    const std::wstring dataFolder = ScriboraHost::DataFolder();
    // Comes before the reads below, so that a first run already finds its settings file and
    // default profile in the data folder.
    ScriboraHost::InstallDataFiles(programFolder, dataFolder);

    std::wstring path = cmd.hasProfilePath ? cmd.profilePath : dataFolder + L"\\ScriboraClassic.brd";

    // Settings and language.
    std::optional<int> language;
    {
        CLxProfile settings;
        if (ScriboraHost::LoadProfileFile(dataFolder + L"\\ScriboraCfg.ini", settings)) {
            // When the settings file cannot be loaded, language stays empty and the current
            // language is kept. The lambda refers to settings, so it must not outlive this block.
            language = ScriboraHost::ApplySettings(
                m_settings,
                [&settings](const wchar_t* section, const wchar_t* key) -> std::optional<std::wstring> {
                    return ScriboraHost::ProfileValue(settings, section, key);
                });
        }
    }
    if (CLangManager* lang = CLangManager::GetInstance()) {
        lang->SetFolder((programFolder + L"\\Language").c_str());
        if (language && *language >= 0) lang->SetLanguage(*language);
    }

    // Compared before m_profilePath takes the new value; afterwards the two would be equal and
    // ProfileChange would never run. The comparison is exact, so the same path in other letter
    // case counts as a change.
    const bool changed = path != m_profilePath;
    m_profilePath = path;

    const ScriboraHost::ProfileChoice choice =
        ScriboraHost::ChooseProfilePath(path, m_firstCommandLine, programPath);
    std::wstring shortProgram;
    std::wstring iconPath;
    if (choice.accepted) {
        shortProgram = ScriboraHost::ShortPath(programPath);
        // A path equal to its own file name has no folder part; the chosen path replaces it.
        if (ScriboraHost::FileNameOf(path) == path) m_profilePath = choice.path;
        iconPath = shortProgram;
    }
    m_firstCommandLine = false;

    if (choice.accepted) {
        // Pending edits are saved even when the profile stays the same.
        if (m_profile.IsModified()) m_profile.Save();
        if (changed) {
            // Embedding and Automation are the switches COM passes when it starts a server for
            // another program, and no splash is wanted then.
            const bool showSplash =
                std::none_of(cmd.switches.begin(), cmd.switches.end(), [](const std::wstring& s) {
                    return EqualsIgnoreCase(s, L"Embedding") || EqualsIgnoreCase(s, L"Automation");
                });
            // iconPath goes in as the program's short path, and ProfileChange replaces it with the
            // skin's path when the profile names a skin. The file association below therefore has
            // to come after this call.
            ProfileChange(choice.path, tray, showSplash, iconPath);
        }
    }
    // ProfileChange removed the host's own icon if no skin was loaded before, so it is put back
    // here when there is still none. A loaded skin brings its own.
    if (!m_skinHost.Skin()) ShowOwnTrayIcon();
    if (choice.accepted) {
        ScriboraHost::RegisterFileAssociation(L".brd", L"Scribora.Profile", shortProgram.c_str(),
                                              iconPath.c_str(), 0);
    }

    const bool hotKeyStart = ScriboraHost::IsHotKeyStart(cmd, own);
    std::wstring hotKeyCommand;
    // The first switch is the key in the HotKey section.
    if (hotKeyStart) hotKeyCommand = m_profile.GetString(L"HotKey", cmd.switches.front(), 0);

    // The layers are notified right below, so an update message that is still queued has nothing
    // left to do: OnUpdateData sees the cleared flag and returns.
    m_updateRequested = false;
    if (hotKeyStart && ScriboraHost::IsDrawingToolCommand(hotKeyCommand)) {
        // A drawing tool chosen by a hot key wants the tool bar in front.
        NotifyLayers(LAYER_NOTIFY_HOTKEY_SHOW, 0);
    } else {
        NotifyLayers(LAYER_NOTIFY_SHOW, changed ? 1 : 0);
    }

    wchar_t line[128];
    std::swprintf(line, 128, L"starting successed.   - version %ls -", kHostVersionText);
    SplashShowText(line, 0);
    if (!tray) SplashNotifyInput(0, INT_MAX, INT_MAX);
    // A tray start takes precedence: a hot key on the same line still decides the layer notice
    // above, but its command is not run.
    if (tray) {
        if (IScriboraSkin* skin = m_skinHost.Skin()) skin->ShowTrayIcon();
    } else if (hotKeyStart) {
        std::vector<std::wstring> visited;
        RunHotKeyCommand(hotKeyCommand, visited);
    }
    return TRUE;
}

// Swaps the profile in place: the same m_profile object is emptied and opened again. The old
// profile's shutdown items run first, while its skin and contents are still there, and the new
// one's startup items run last, once skin and tools are loaded. iconPath is changed only when the
// new profile names a skin.
void CMainWnd::ProfileChange(const std::wstring& path, bool tray, bool showSplash, std::wstring& iconPath) {
    RunProfileItems(FALSE);
    SplashNotifyInput(0, INT_MAX, INT_MAX);
    // Has to be asked before UnloadSkin, because afterwards there is no skin and the test would no
    // longer tell whose icon is showing.
    if (!m_skinHost.Skin()) m_trayIcon.Remove();
    UnloadSkin();
    // The old profile's contents close before the next profile is loaded into the same object:
    // what they keep on closing (a plug-in's place) goes into their own profile, saved here.
    HideBoard(TRUE);
    if (m_profile.IsModified()) m_profile.Save();
    {
        std::wstring text = L"loading profile\n -'" + path + L"'";
        SplashShowText(text.c_str(), 0);
    }
    const BOOL opened = m_profile.Open(path);

    std::wstring skin = m_profile.GetString(L"", L"skin", 0);
    // Cleared first, so a profile without a skin does not keep the path of the previous one.
    m_skinPath.clear();
    if (!skin.empty()) {
        const wchar_t* folder = m_profile.GetFolder();
        std::wstring resolved = MakeFilePath(folder ? folder : L"", skin.c_str());
        // The skin is looked for beside the profile first and then beside the program. The second
        // path is kept without a check, so m_skinPath can name a file that does not exist.
        if (!ScriboraHost::FileExists(resolved))
            resolved = MakeFilePath(ScriboraHost::ProgramFolder().c_str(), skin.c_str());
        m_skinPath = resolved;
        iconPath = ScriboraHost::ShortPath(m_skinPath);
    }
    m_skinIcon.reset();
    // Takes the first large icon of the skin file. m_skinIcon owns the handle, and ShowOwnTrayIcon
    // uses it if the skin itself does not load.
    if (!m_skinPath.empty()) ::ExtractIconExW(m_skinPath.c_str(), 0, m_skinIcon.put(), nullptr, 1);

    // The skin has to be loaded before the splash, because ShowSplash lets a skin make its own and
    // falls back to the built-in one.
    if (!m_skinPath.empty()) m_skinHost.Load(m_skinPath, &m_boardService, &DebugLog);

    if (showSplash && !tray) ShowSplash();
    if (opened) m_profile.LoadSystemTool();
    RunProfileItems(TRUE);
    HideBoard(TRUE);
    ShowBoard(FALSE);
}

void CMainWnd::UnloadSkin() {
    // The skin's tool bar is one of the board's layers and its code is the skin module's: the
    // board goes first, the skin object next, the module last.
    m_skinHost.Unload([this] { HideBoard(TRUE); });
}

// ---- splash ----

void CMainWnd::ShowSplash() {
    // Dismisses a splash that is still up before another is made, since m_skinSplash holds just
    // one.
    SplashNotifyInput(0, INT_MAX, INT_MAX);
    if (IScriboraSkin* skin = m_skinHost.Skin()) {
        int index = -1;
        RECT monitor{};
        m_boardService.GetMonitorRect(&index, &monitor, FALSE);
        m_skinSplash = skin->CreateSplash(m_hWnd, &monitor);
    } else {
        CSplashWnd::ShowSplash(m_hWnd);
    }
}

void CMainWnd::SplashNotifyInput(int kind, int x, int y) {
    if (m_skinSplash) {
        // A nonzero answer means the skin's splash is finished, and the pointer is dropped so that
        // later calls do not reach it. Zero keeps it, and the next input is passed on again.
        // Without a skin splash, any input hides the built-in one.
        if (m_skinSplash->NotifyInput(kind, x, y)) m_skinSplash = nullptr;
    } else {
        CSplashWnd::HideSplash();
    }
}

void CMainWnd::SplashShowText(const wchar_t* text, int level) {
    if (DebugLogEnabled() && text)
        DebugLog((level ? L"start-up error: " : L"start-up: ") + std::wstring(text));
    if (m_skinSplash) {
        m_skinSplash->ShowText(text, level);
    } else {
        CSplashWnd::AddMessageToCurrent(text, level != 0);
    }
}

std::wstring CMainWnd::GetProfileTitle() {
    // No path is known until the first command line has been processed; until then the
    // application's name serves as the title.
    if (m_profilePath.empty()) return ScriboraHost::LoadResourceString(IDS_APP_TITLE);
    return ScriboraHost::ProfileTitle(m_profilePath);
}

// ---- tray icon ----

void CMainWnd::ShowOwnTrayIcon() {
    // The program's icon from LoadIconW is shared and needs no freeing; the skin's icon stays
    // owned by m_skinIcon.
    HICON icon = m_skinIcon ? m_skinIcon.get()
                            : ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    std::wstring tip = ScriboraHost::TrayTip(ScriboraHost::LoadResourceString(IDS_APP_TITLE),
                                             m_profile.GetString(L"", L"description", 0));
    const bool shown = m_trayIcon.Show(m_hWnd, icon, tip, UM_TRAY_NOTIFY);
    DebugLog(shown ? L"tray icon shown: " + tip : std::wstring(L"tray icon could not be shown"));
}

LRESULT CMainWnd::OnTrayNotify(LPARAM mouseMessage) {
    LRESULT result = 1;
    // TrayRequestFor turns the mouse message, the enabled state and the board state into one
    // request, and may replace the default result of 1. The request is posted, so the shell's
    // notification returns before a menu or a dialog runs its own message loop.
    switch (ScriboraHost::TrayRequestFor(static_cast<UINT>(mouseMessage), ::IsWindowEnabled(m_hWnd) != FALSE,
                                         IsBoardShown() != FALSE, &result)) {
        case ScriboraHost::TrayRequest::kToggleBoard: PostMessage(WM_COMMAND, ID_TO_TRAYICON, 0); break;
        case ScriboraHost::TrayRequest::kActivateModal:
            PostMessage(WM_COMMAND, ID_ACTIVE_LAST_MODAL, 0);
            break;
        case ScriboraHost::TrayRequest::kShowMenu: PostMessage(WM_COMMAND, ID_SHOW_TRAYMENU, 0); break;
        case ScriboraHost::TrayRequest::kNone: break;
    }
    return result;
}

// ---- hot keys and commands ----

BOOL CMainWnd::RunHotKeyCommand(const std::wstring& command, std::vector<std::wstring>& visited) {
    // The rules for resolving a command are in ScriboraHost::RunHotKeyCommand; these callbacks
    // give it access to the window, the profile's items and the HotKey section. Callers start with
    // an empty visited list for each key press or start.
    ScriboraHost::HotKeyHost host;
    host.runSystemCommand = [this](std::wstring& word, const std::wstring& argument, int* result) {
        return RunSystemCommand(word, argument, result) != FALSE;
    };
    host.findItem = [this](const std::wstring& name) -> std::optional<bool> {
        // The answer has three states: nullopt for no such item, otherwise whether the item is
        // enabled.
        IScriboraMenuItem* item = FindMenuItem(&m_profile, name.c_str());
        if (!item) return std::nullopt;
        return item->IsEnabled() != FALSE;
    };
    host.runItem = [this](const std::wstring& name, int x, int y) {
        // Looked up again by name, so no item pointer is held between the two callbacks.
        if (IScriboraMenuItem* item = FindMenuItem(&m_profile, name.c_str())) item->Action(x, y);
    };
    host.hotKeyValue = [this](const std::wstring& key) { return m_profile.GetString(L"HotKey", key, 0); };
    return ScriboraHost::RunHotKeyCommand(host, command, visited) ? TRUE : FALSE;
}

// TRUE means the command was handled here and *result says whether it took effect. FALSE sends the
// caller on with command, which may have been rewritten. All words except ToggleMode need a
// drawing tool to be active and otherwise end as handled with result 0.
BOOL CMainWnd::RunSystemCommand(std::wstring& command, const std::wstring& argument, int* result) {
    int dummy = 0;
    if (!result) result = &dummy;
    const bool drawing = IsDrawingActive() != FALSE;
    if (EqualsIgnoreCase(command, L"Sys.Cmd.ToggleMode")) {
        if (drawing) {
            OnSelect();
        } else {
            const ToolInfo* tool = nullptr;
            const LineInfo* line = nullptr;
            // Both pointers start as null, so a pen or line that the service does not supply is
            // left unset.
            m_boardService.GetLastPenInfo(&tool, &line);
            if (tool) m_boardService.SetToolInfo(tool);
            if (line) {
                // The service gives a pointer to const; SetLineInfo gets an object of its own.
                LineInfo copy = *line;
                m_boardService.SetLineInfo(&copy);
            }
        }
        *result = 1;
        return TRUE;
    }
    if (EqualsIgnoreCase(command, L"Sys.Cmd.ToggleTool")) {
        if (!drawing) {
            *result = 0;
            return TRUE;
        }
        const ToolInfo* tool = m_boardService.GetToolInfo();
        // Type 0 stands in when there is no current tool. An empty answer leaves command as it
        // was, so the caller then looks for an item named Sys.Cmd.ToggleTool.
        std::wstring next = ScriboraHost::NextToggleTool(argument, tool ? tool->type : 0);
        if (!next.empty()) command = next;
        return FALSE;  // the caller runs the item of that name
    }
    if (EqualsIgnoreCase(command, L"Sys.Cmd.EraseAll")) {
        if (!drawing) {
            *result = 0;
            return TRUE;
        }
        m_boardService.Execute(HOST_CMD_ERASE_ALL, 0, nullptr);
        *result = 1;
        return TRUE;
    }
    if (EqualsIgnoreCase(command, L"Sys.Cmd.ThickPen") || EqualsIgnoreCase(command, L"Sys.Cmd.ThinPen") ||
        EqualsIgnoreCase(command, L"Sys.Cmd.ToggleColor")) {
        if (!drawing) {
            *result = 0;
            return TRUE;
        }
        return RunToolBarWord(command, argument, result);
    }
    return FALSE;
}

// Searches depth first, the node before its children, without regard to letter case, and returns
// the first match. The null test also covers missing children, since the recursion passes them in.
// The item still belongs to its tree, so callers must not delete it.
IScriboraMenuItem* CMainWnd::FindMenuItem(IScriboraMenuItem* node, const wchar_t* name) {
    if (!node || !name) return nullptr;
    if (EqualsIgnoreCase(node->GetName(), name)) return node;
    const int count = node->GetItemCount();
    for (int i = 0; i < count; ++i) {
        if (IScriboraMenuItem* found = FindMenuItem(node->GetItem(i), name)) return found;
    }
    return nullptr;
}

LRESULT CMainWnd::OnHookHotKey(WPARAM wParam) {
    // While a modal dialog has disabled the window, hot keys do nothing.
    if (!::IsWindowEnabled(m_hWnd)) return 0;
    if ((wParam & 0xFFFF) != BIK_KEYDOWN) return 0;
    // The low word holds the event, the next byte the virtual key and the top byte the modifiers.
    // For key 0x41 with modifiers 0x02 the high word is 0x0241, and the lookup key (0x02 << 8) |
    // 0x41 is 0x241 again.
    const unsigned vk = (wParam >> 16) & 0xFF;
    const unsigned mods = (wParam >> 24) & 0xFF;
    if (const std::wstring* command = m_hotKeys.Find((mods << 8) | vk)) {
        std::vector<std::wstring> visited;
        return RunHotKeyCommand(*command, visited);
    }
    return 0;
}

BOOL CMainWnd::RunProfileItems(BOOL startup) {
    const wchar_t* section = startup ? L"startup" : L"shutdown";
    const int n = m_profile.CBoardProfile::GetDataCount(section, L"item");
    // The loop makes one pass more than there are entries: the last uses the section's own name as
    // the item. With two entries in startup it runs item 0, item 1 and then "startup". Names for
    // which no item can be made are skipped.
    for (int i = 0; i <= n; ++i) {
        std::wstring name = i < n ? m_profile.GetString(section, L"item", i) : std::wstring(section);
        if (IScriboraMenuItem* item = m_profile.CreateMenuItem(name.c_str())) {
            item->Action(0, 0);
            // CreateMenuItem hands over a new object, unlike FindMenuItem, so it is deleted here.
            delete item;
        }
    }
    return TRUE;
}

void CMainWnd::RequestUpdateData() {
    // Any number of requests before the message is handled leads to one update: the flag stays set
    // until OnUpdateData or ProcessCommandLine clears it.
    if (m_updateRequested) return;
    m_updateRequested = true;
    PostMessage(WM_COMMAND, ID_UPDATE_DATA, 0);
}

void CMainWnd::OnUpdateData() {
    if (!m_updateRequested) return;
    m_updateRequested = false;
    NotifyLayers(LAYER_NOTIFY_SHOW, 0);
}

BOOL CMainWnd::IsContentsOpen(IBoardContents* contents) {
    return std::any_of(m_contents.begin(), m_contents.end(),
                       [contents](const ContentsEntry& e) { return e.contents == contents; });
}

// A new contents object can get the address of one that was destroyed. The serial tells the two
// apart, so a caller that waited can check that it still has the same object.
BOOL CMainWnd::IsContentsOpen(IBoardContents* contents, unsigned serial) {
    return std::any_of(m_contents.begin(), m_contents.end(),
                       [&](const ContentsEntry& e) { return e.contents == contents && e.serial == serial; });
}

unsigned CMainWnd::AddContents(IBoardContents* contents) {
    // Skips 0 when the counter wraps: 0xFFFFFFFF becomes 0 and then 1. No entry ever has serial 0.
    if (++m_lastContentsSerial == 0) ++m_lastContentsSerial;
    m_contents.push_back(ContentsEntry{contents, m_lastContentsSerial});
    return m_lastContentsSerial;
}

SystoolLayer::CSystoolLayerWnd* CMainWnd::GetSystoolLayer() {
    // The layer is a member and exists all the time; null here means that it has no window at the
    // moment.
    return m_systoolLayer.GetSafeHwnd() ? &m_systoolLayer : nullptr;
}

void CMainWnd::CloseAllContents() {
    while (!m_contents.empty()) {
        IBoardContents* c = m_contents.back().contents;
        // Removed before Close, which can send UM_CONTENTS_DESTROYED back to this window and
        // change the list. For the same reason the loop reads the last entry afresh on each pass
        // and holds no iterator.
        m_contents.pop_back();
        if (c) c->Close(nullptr);
    }
}

void CMainWnd::OnSelect() {
    SelectToolInfo tool(100);
    m_boardService.SetToolInfo(&tool);
}

// ---- the host service's outside ----

void CMainWnd::ServiceSite::DebugLine(const std::string& text) {
    DebugLog(std::wstring(text.begin(), text.end()));  // ASCII texts of the service
}
// These three are posted, so the service's call returns before the board is hidden or the window
// closes.
void CMainWnd::ServiceSite::ToggleDrawOnWindow() { m_w.PostMessage(WM_COMMAND, ID_DRAW_ON_WINDOW, 0); }
void CMainWnd::ServiceSite::PostQuit() { m_w.PostMessage(WM_CLOSE); }
void CMainWnd::ServiceSite::PostToggleBoard() { m_w.PostMessage(WM_COMMAND, ID_TO_TRAYICON, 0); }

// ---- commands and menus ----

bool CMainWnd::OnCmdMsg(UINT id, UINT code, HWND control) {
    // The layers get the first chance, so a command they handle does not reach the cases below.
    // UpdatePopupMenu asks in the same order.
    if (m_screenLayer.GetSafeHwnd() && m_screenLayer.OnCmdMsg(id, code, control)) return true;
    if (m_systoolLayer.GetSafeHwnd() && m_systoolLayer.OnCmdMsg(id, code, control)) return true;
    // Code 0 is a menu choice and 1 an accelerator; notifications from controls carry other codes
    // and end here.
    if (code != 0 && code != 1) return false;
    switch (id) {
        case ID_DRAW_ON_WINDOW: OnDrawOnWindow(); return true;
        case ID_SHADER: OnShader(); return true;
        case ID_TO_TRAYICON:
            if (IsBoardShown())
                HideBoard(FALSE);
            else
                ShowBoard(TRUE);
            return true;
        case ID_SHOW_TRAYMENU:
            ScriboraHost::ShowTrayMenu(m_hWnd, ::GetModuleHandleW(nullptr), IDR_POPUP_MENUS);
            return true;
        case ID_ACTIVE_LAST_MODAL: CVornBoardDialog::ActivateLastModal(); return true;
        case ID_DRAW_SELECT: OnSelect(); return true;
        case ID_DRAW_ERASER: {
            EraserToolInfo tool(20);
            m_boardService.SetToolInfo(&tool);
            return true;
        }
        case ID_DRAW_NORMAL_PEN_1: {
            LineInfo line(5, 0xFF000000, 0);
            m_boardService.SetLineInfo(&line);
            NormalPenToolInfo tool(500, 1);
            m_boardService.SetToolInfo(&tool);
            return true;
        }
        case ID_DRAW_MARKER_1: {
            LineInfo line(15, 0x78FFFF00, 0);
            m_boardService.SetLineInfo(&line);
            MarkerPenToolInfo tool(500, 1);
            m_boardService.SetToolInfo(&tool);
            return true;
        }
        case ID_DRAW_WRITING_BRUSH_1: {
            LineInfo line(15, 0xFF000000, 0);
            m_boardService.SetLineInfo(&line);
            // A spreadTime of 7 is 7 x 20 = 140 ms. The line is set before the tool, as in the
            // other presets.
            WritingBrushToolInfo tool = MakeWritingBrush({.spreadTime = 7,
                                                          .speedThreshold = 7,
                                                          .minWidthSpeed = 20,
                                                          .minWidth = 3,
                                                          .endDelay = 500,
                                                          .feather = 1});
            m_boardService.SetToolInfo(&tool);
            return true;
        }
        case ID_DRAW_POLYGON_1: {
            LineInfo line(15, 0x78FFFF00, 0);
            m_boardService.SetLineInfo(&line);
            SurfaceInfo surface(0x320000FF);
            m_boardService.SetSurfaceInfo(&surface);
            RegularPolygonToolInfo tool = MakeRegularPolygon(
                {.shape = 0, .star = 0, .bit4 = 0, .rotation = 0, .endDelay = 0, .byte12 = 1});
            m_boardService.SetToolInfo(&tool);
            return true;
        }
        case ID_TEST_1:
        case ID_TEST_2: {
            const int index = id == ID_TEST_1 ? 2 : 3;
            // Indexes 2 and 3 are the third and fourth top-level items, so a profile with three
            // items serves ID_TEST_1 but not ID_TEST_2.
            if (m_profile.GetItemCount() > index) m_profile.GetItem(index)->Action(0, 0);
            return true;
        }
        // Goes through OnClose, so that open dialogs end before the window is destroyed.
        case ID_APP_EXIT: PostMessage(WM_CLOSE); return true;
        default: return m_commandFallback && m_commandFallback(id, code);
    }
}

// Sets the state of one menu item and returns true; false leaves the choice between enabled and
// disabled to UpdatePopupMenu. The states are read from the window and the board service each
// time, so they also follow changes made by hot keys or the skin.
bool CMainWnd::OnUpdateCmdUI(lxw::CLxCmdUI& ui) {
    switch (ui.GetID()) {
        case ID_DRAW_ON_WINDOW:
            ui.Enable(::IsWindowEnabled(m_hWnd) && !IsShaderOn());
            ui.SetCheck(IsDrawOnWindow() ? 1 : 0);
            return true;
        case ID_SHADER:
            ui.Enable(::IsWindowEnabled(m_hWnd) != FALSE);
            ui.SetCheck(IsShaderOn() ? 1 : 0);
            return true;
        case ID_TO_TRAYICON: ui.SetCheck(!IsBoardShown() || !::IsWindowEnabled(m_hWnd)); return true;
        case ID_DRAW_SELECT:
        case ID_DRAW_ERASER:
        case ID_DRAW_NORMAL_PEN_1:
        case ID_DRAW_MARKER_1:
        case ID_DRAW_WRITING_BRUSH_1:
        case ID_DRAW_POLYGON_1: {
            using ScriboraHost::ToolCommand;
            const UINT id = ui.GetID();
            const ToolCommand command = id == ID_DRAW_SELECT            ? ToolCommand::kSelect
                                        : id == ID_DRAW_ERASER          ? ToolCommand::kEraser
                                        : id == ID_DRAW_NORMAL_PEN_1    ? ToolCommand::kNormalPen
                                        : id == ID_DRAW_MARKER_1        ? ToolCommand::kMarker
                                        : id == ID_DRAW_WRITING_BRUSH_1 ? ToolCommand::kWritingBrush
                                                                        : ToolCommand::kRegularPolygon;
            const ToolInfo* tool = m_boardService.GetToolInfo();
            ui.Enable(true);
            // Checked by the type of the current tool, whatever chose it; with no tool nothing is
            // checked.
            ui.SetCheck(tool && ScriboraHost::ToolCommandChecked(command, tool->type) ? 1 : 0);
            return true;
        }
        case ID_TEST_1:
        case ID_TEST_2: {
            const int index = ui.GetID() == ID_TEST_1 ? 2 : 3;
            if (m_profile.GetItemCount() <= index) {
                ui.Enable(false);
            } else {
                IScriboraMenuItem* item = m_profile.GetItem(index);
                ui.Enable(item->IsEnabled() != FALSE);
                ui.SetCheck(item->IsActived() ? 1 : 0);
            }
            return true;
        }
        case ID_APP_ABOUT: {
            std::wstring title = GetProfileTitle();
            // A title of "Math" gives "&About Math ...", with A as the access key. An empty title
            // keeps the text from the resource.
            if (!title.empty()) {
                std::wstring text = L"&About " + title + L" ...";
                ui.SetText(text.c_str());
            }
            ui.Enable(::IsWindowEnabled(m_hWnd) != FALSE);
            return true;
        }
        default: return false;
    }
}

void CMainWnd::UpdatePopupMenu(HMENU menu) {
    // Every item runs its update rule; an item that nothing handles is disabled.
    static const UINT kHandled[] = {ID_DRAW_ON_WINDOW,
                                    ID_SHADER,
                                    ID_TO_TRAYICON,
                                    ID_SHOW_TRAYMENU,
                                    ID_ACTIVE_LAST_MODAL,
                                    ID_DRAW_SELECT,
                                    ID_DRAW_ERASER,
                                    ID_DRAW_NORMAL_PEN_1,
                                    ID_DRAW_MARKER_1,
                                    ID_DRAW_WRITING_BRUSH_1,
                                    ID_DRAW_POLYGON_1,
                                    ID_TEST_1,
                                    ID_TEST_2,
                                    ID_APP_EXIT,
                                    ID_APP_ABOUT};
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT id = ::GetMenuItemID(menu, i);
        // Separators have ID 0 and items that open a submenu report -1; neither is a command.
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        lxw::CLxCmdUI ui(id, menu, static_cast<UINT>(i));
        // The same road as the commands: the layer windows first.
        if (m_screenLayer.GetSafeHwnd() && m_screenLayer.OnUpdateCmdUI(ui)) continue;
        if (m_systoolLayer.GetSafeHwnd() && m_systoolLayer.OnUpdateCmdUI(ui)) continue;
        if (OnUpdateCmdUI(ui)) continue;
        // Reached by items without an update rule, such as ID_APP_EXIT, which stay enabled because
        // they are in the list. A command added to OnCmdMsg without such a rule needs its ID there
        // as well, or its menu item is disabled.
        const bool handled = std::find(std::begin(kHandled), std::end(kHandled), id) != std::end(kHandled);
        ui.Enable(handled);
    }
}

// ---- messages ----

LRESULT CMainWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COPYDATA: return OnCopyData(wParam, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        case WM_INITMENUPOPUP:
            // A nonzero high word means the window's system menu, which is left to Windows.
            if (!HIWORD(lParam)) UpdatePopupMenu(reinterpret_cast<HMENU>(wParam));
            return 0;
        case WM_ACTIVATEAPP: {
            LRESULT r = DefWindowProc(msg, wParam, lParam);
            if (wParam) RequestUpdateData();
            return r;
        }
        case WM_DISPLAYCHANGE: NotifyLayers(LAYER_NOTIFY_DISPLAY_CHANGED, 0); return 0;
        case WM_SETTINGCHANGE:
            if (wParam == SPI_SETWORKAREA) NotifyLayers(LAYER_NOTIFY_DISPLAY_CHANGED, 0);
            break;
        case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
        default: break;
    }
    if (msg == UM_TRAY_NOTIFY) return OnTrayNotify(lParam);
    if (msg == UM_CAPTURE_HOTKEY) return OnHookHotKey(wParam);
    if (msg == UM_CONTENTS_DESTROYED) {
        auto* contents = reinterpret_cast<IBoardContents*>(wParam);
        // The pointer is only compared and never followed, since the object is going away. The
        // second message is posted because the sender may still be running code from the contents'
        // module: the module reference in lParam is released only after this call has returned.
        m_contents.erase(
            std::remove_if(m_contents.begin(), m_contents.end(),
                           [contents](const ContentsEntry& e) { return e.contents == contents; }),
            m_contents.end());
        PostMessage(UM_CONTENTS_REMOVED, wParam, lParam);
        return 1;
    }
    if (msg == UM_CONTENTS_REMOVED) {
        OnContentsRemoved(lParam);
        return 0;
    }
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

void CMainWnd::OnContentsRemoved(LPARAM moduleReference) {
    // Any process can post this message: only a reference this host handed to a start is freed,
    // and each only once.
    const auto reference = reinterpret_cast<HMODULE>(moduleReference);
    // Without a reference there is no module to release, and only the update is requested.
    if (reference && !m_contentsModules.Release(reference)) {
        wchar_t text[96];
        std::swprintf(text, 96, L"contents removed with an unknown module reference %p: ignored",
                      static_cast<void*>(reference));
        DebugLog(text);
    }
    RequestUpdateData();
}

void CMainWnd::OnPaint(HDC hdc, const PAINTSTRUCT&) {
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    lxw::unique_hbrush brush(::CreateSolidBrush(RGB(200, 200, 200)));
    ::FillRect(hdc, &rc, brush.get());
}

void CMainWnd::OnTimer(UINT_PTR id) { m_hostDevice.OnTimer(id); }

// ---- the touch-sensor frame ----

void CMainWnd::SendDeviceCommand(const char* text, BOOL async) {
    if (!text) return;
    // The host's texts are ASCII; they go out as the frame's role converts every command.
    m_hostDevice.SendCommand(std::wstring(text, text + std::strlen(text)), async);
}

bool CMainWnd::DeviceSite::IsDrawingToolCurrent() {
    const ToolInfo* tool = m_w.m_boardService.GetToolInfo();
    return tool && tool->type >= 100;
}

void CMainWnd::DeviceSite::OnTouchPoints(const char* path, WORD tick, int guessCount,
                                         const Kv70TouchPoints* points) {
    // Touch points that arrive while there is no screen layer are dropped.
    if (m_w.m_screenLayer.GetSafeHwnd()) m_w.m_screenLayer.OnTouchPoints(path, tick, guessCount, points);
}

void CMainWnd::OnClose() {
    // A host dialog runs its modal loop inside one of this window's messages: end the dialogs
    // first and close once their loops have returned.
    const auto& dialogs = CVornBoardDialog::OpenDialogs();
    if (!dialogs.empty()) {
        for (CVornBoardDialog* dialog : dialogs) dialog->EndDialog(IDCANCEL);
        // The message comes back here after the loops have unwound, and this repeats until no
        // dialog is left and DestroyWindow is reached.
        PostMessage(WM_CLOSE);
        return;
    }
    DestroyWindow();
}

void CMainWnd::OnDropFiles(HDROP drop) {
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    // A drop of several files is ignored. Nothing in here may return early, because DragFinish at
    // the end frees the drop's memory.
    if (count == 1) {
        wchar_t path[MAX_PATH] = {};
        if (::DragQueryFileW(drop, 0, path, MAX_PATH) && path[0]) {
            lxcom::ComPtr<IStream> stream;
            if (SUCCEEDED(::SHCreateStreamOnFileEx(path, STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE, nullptr,
                                                   stream.put()))) {
                CLxBitmap bitmap;
                CLxGdiplusUtil util;
                CLxGdiplusUtil::LoadInfo info;
                const bool loaded = util.Load(stream.get(), bitmap, &info) != FALSE;
                // Only a picture over the size limit brings up a message; other files that cannot
                // be loaded are passed over quietly.
                if (!loaded && info.tooLarge) {
                    static constexpr wchar_t kTooLarge[] =
                        L"This picture is too large to open (%u x %u pixels). Pictures of up to %d pixels a "
                        L"side and %d megapixels can be opened.";
                    CLangManager* lang = CLangManager::GetInstance();
                    const std::wstring text = lxtext::FormatIntegers(
                        lang ? lang->GetText(L"SCRIBORA", L"MSG_PICTURE_TOO_LARGE") : std::wstring(),
                        kTooLarge,
                        {static_cast<int>(info.width), static_cast<int>(info.height),
                         static_cast<int>(CLxGdiplusUtil::kMaxPictureSide),
                         static_cast<int>(CLxGdiplusUtil::kMaxPicturePixels / 1000000)});
                    DebugLog(L"dropped picture refused: " + text + L" " + path);
                    ::MessageBoxW(m_hWnd, text.c_str(), L"Scribora", MB_OK | MB_ICONWARNING);
                }
                // The edge colour is computed from whole 32-bit pixels, so other depths are not
                // used. The stride is in bytes and is divided by 4: a row of 400 bytes is 100
                // pixels.
                if (loaded && bitmap.GetBitCount() == 32) {
                    const COLORREF edge = ScriboraHost::ComputeEdgeColor(
                        reinterpret_cast<const std::uint32_t*>(bitmap.GetBits()), bitmap.GetWidth(),
                        bitmap.GetHeight(), bitmap.GetStride() / 4);
                    // The page is given the path and the edge colour but no pixels, so the bitmap
                    // can be freed first.
                    bitmap.Destroy();
                    SetPageBackground(path, edge);
                    m_boardService.Execute(HOST_CMD_PAGE, 0xFFFF, nullptr);
                }
            }
        }
    }
    ::DragFinish(drop);
}

void CMainWnd::OnDestroy() {
    // Stopped first, because the frame's touch points are forwarded to the screen layer that is
    // about to go.
    m_hostDevice.Stop();
    SplashNotifyInput(0, INT_MAX, INT_MAX);
    // Has to come before UnloadSkin, as in ProfileChange, while it is still known whether the
    // host's own icon is the one showing.
    if (!m_skinHost.Skin()) m_trayIcon.Remove();
    // The board goes before the skin: its tool bar runs the skin module's code.
    UnloadSkin();
    CloseAllContents();
    // Comes after the contents have closed, so that what they write into the profile on closing is
    // saved too.
    if (m_profile.IsModified()) m_profile.Save();
    RunProfileItems(FALSE);
    m_skinIcon.reset();
    // The shutdown items run whatever actions the profile names, which may open contents or show
    // the board again, so both are closed a second time.
    CloseAllContents();
    HideBoard(TRUE);
    // The tool cursors go with the main window's object, after its last message.
    if (m_biAction) {
        BiDeinitialize(m_biAction);
        m_biAction = nullptr;
    }
    ::PostQuitMessage(0);
}

void CMainWnd::PostNcDestroy() {
    if (lxw::CLxApp* app = lxw::CLxApp::Current(); app && app->GetMainWnd() == this) app->SetMainWnd(nullptr);
    // The window has had its last message. The object must therefore have been made with new, and
    // nobody may use it after this; the application's pointer is cleared above and g_mainWnd by
    // the destructor.
    delete this;
}
