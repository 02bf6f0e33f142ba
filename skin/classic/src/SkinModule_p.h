#pragma once
// The classic skin's module state: its own instance handle (resources, the language manager's
// module), the user's settings read on the first InitializeSkin, tray mode, the tool bar's
// remembered place across the tool bars the host makes and deletes, and the version text.

#include <windows.h>

#include <string>

namespace lxclassic {

// Resource ids of the module (ScriboraClassic.rc and the drawn pictures).
enum : UINT {
    IDR_TRAY_MENU = 3001,
    IDD_ABOUT = 3002,
    IDI_SKIN = 3002,
    IDC_ABOUT_VERSION = 3000,
    IDC_ABOUT_COPYRIGHT = 3001,
    IDW_CLICK = 3016,
    IDP_UNDERLINE = 4001,
    IDP_TITLE_LOGO = 4002,
    IDP_BOTTOM_LOGO = 4,
    IDP_GROUP_ARROW = 4003,
    IDP_GRIP_GLYPHS = 4004,
    IDP_UNDO_REDO = 3013,
    IDP_ERASE_ALL = 3009,
    IDP_PICKER_INACTIVE = 3014,
};

// Commands of the tray menu and the hidden window.
enum : UINT {
    ID_TRAY_MENU = 32772,
    ID_EXIT = 32774,
    ID_ABOUT = 32776,
    ID_SHOW_TOOLBAR = 32778,
};

// The skin's reading of the settings file ScriboraCfg.ini.
struct ClassicSettings {
    int language = -1;
    BOOL gripRight = TRUE;  // the bar docks at the LEFT edge, its grip on the right of the body
    BOOL clickSound = FALSE;
};

// Reads the file; a file that is missing or cannot be read gives the defaults.
ClassicSettings ReadClassicSettings(const std::wstring& path);
// Documents\Scribora\ScriboraCfg.ini, or the skin folder's copy when that one does not exist.
std::wstring SettingsFilePath(const std::wstring& skinFolder);

// The text before the last backslash of a module's file path.
std::wstring ModuleFolder(HMODULE module);
// The running program's folder (where ScriboraClassic.skin and ScriboraClassic.ini are installed).
std::wstring HostFolder();

// A FileVersion text with its trailing ".0" groups cut: 2.7.8.0 -> 2.7.8, 1.0.0.0 -> 1.0,
// 10.0.0.0 -> 10; 2.7.8.1 stays.
std::wstring CutVersion(const std::wstring& text);
// The FileVersion string of a file's version resource under its first translation, or empty.
std::wstring FileVersionText(const std::wstring& path);
// The version of the installed skin file (host folder\ScriboraClassic.skin), cut.
std::wstring GetSkinVersion();

// ---- module state ----
HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE instance);
// Reads the settings once (the first call) and sets up the module's language manager.
void LoadSettingsOnce();
// The skin object is gone: the module's language manager goes with it, and a later
// InitializeSkin reads the settings again.
void ReleaseSettings();
const ClassicSettings& Settings();
BOOL IsGripRight();
void SetGripRight(BOOL right);
BOOL IsTrayMode();
void SetTrayMode();

// The tool bar's place, kept while the module is loaded (never saved): the panel origin, the
// monitor index and whether the first placement was done.
extern POINT g_ptToolBarPos;
extern int g_nToolBarMonitor;
extern BOOL g_bToolBarPlaced;
// RegisterWindowMessage("TaskbarCreated").
extern UINT g_uTaskbarCreated;

// For tests of the module's code linked into a test program: the state back to a fresh load.
void ResetModuleStateForTest();

}  // namespace lxclassic
