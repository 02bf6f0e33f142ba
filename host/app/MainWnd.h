#pragma once
// The host's hidden main window: owner of the host's state for the life of the process (board
// profile with its tool-bar tree, settings, layer windows, open board contents) and the receiver
// of the host's private messages, tray notifications, commands and command lines. Its roles live
// beside it: the board service the skin and the plug-ins receive (service/BoardService), the skin
// module (skin/SkinHost), the tray icon, tray menu and file association (shell/), the hot keys
// (hotkeys/) and the module references of started contents (contents/).

#include "ScriboraHost/HostMessages.h"  // first: see there

#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "BoardService.h"
#include "ContentsModules.h"
#include "HostCommandLine.h"
#include "HostService.h"
#include "HostSettings.h"
#include "HotKeys.h"
#include "History.h"
#include "HostDevice.h"
#include "Kv70DeviceCtrlDll.h"
#include "LayerOwner.h"
#include "LayerUpkeep.h"
#include "LxBoard/IBoardContents.h"
#include "LxBoard/LxInputCapture.h"
#include "ScreenLayerWnd.h"
#include "ScriboraHost/IScriboraSkin.h"
#include "SkinHost.h"
#include "TrayIcon.h"
#include "SystoolLayerWnd.h"
#include "VornBoardProfile.h"
#include "lxw/handles.h"
#include "lxw/wnd.h"

namespace SystoolLayer {
class Bcn_Print;
}

class CMainWnd : public lxw::CLxWnd, public SystemToolbar::IItemHost {
public:
    static constexpr wchar_t kClassName[] = L"Quorvik Interactive Board 1.0";
    // The last stop of command routing, for commands that no window handles (the application's).
    using CommandFallback = std::function<bool(UINT id, UINT code)>;

    CMainWnd();
    ~CMainWnd() override;

    // Creates the window and runs the host's own command line through the command-line processor.
    bool Create(const std::wstring& commandLine, int showCommand, CommandFallback fallback);

    // ---- start-up (command lines, splash, skin, tray, association) ----
    // own: the command line is the host's own (switches count). Returns TRUE.
    BOOL ProcessCommandLine(const std::wstring& text, bool own);
    void ShowSplash();
    void SplashNotifyInput(int kind, int x, int y);
    void SplashShowText(const wchar_t* text, int level) override;
    std::wstring GetProfileTitle();
    BOOL RunHotKeyCommand(const std::wstring& command, std::vector<std::wstring>& visited);

    // ---- board and drawing ----
    BOOL IsBoardShown();
    BOOL ShowBoard(BOOL notify);
    BOOL HideBoard(BOOL force);
    BOOL IsDrawOnWindow() override;
    BOOL IsShaderOn() override;
    BOOL StartDrawOnWindow(CLxBitmap* annotation, CLxBitmap* background, int value);
    void StopDrawOnWindow();
    void StopShader() override;
    // Opens a shade on the tool bar's monitor, or recolours the open one (closes drawing first).
    BOOL StartShader(COLORREF colour, BYTE alpha, IScriboraMenuItem* owner) override;
    INT_PTR GetShaderOwner() override {
        return m_screenLayer.GetSafeHwnd() ? m_screenLayer.GetShaderOwner() : -1;
    }
    void OnShader();
    // Registers the drawing-only hot keys while a captured screen or a shade is open on the tool
    // bar's monitor, and removes them when the last of them closes.
    void DrawingLayersChanged();
    int GetToolBarMonitor(RECT* monitorRect) override;
    void OnDrawOnWindow();
    HWND ScreenLayerWindow() const noexcept { return m_screenLayer.GetSafeHwnd(); }
    BOOL IsDrawingActive() override;
    void NotifyLayers(int code, LPARAM data);
    void RequestUpdateData() override;
    void OnUpdateData();
    void KeepLayersOnTop();
    BOOL RunProfileItems(BOOL startup);
    BOOL RunSystemCommand(std::wstring& command, const std::wstring& argument, int* result);
    IScriboraMenuItem* FindMenuItem(IScriboraMenuItem* node, const wchar_t* name);
    BOOL IsContentsOpen(BoardContentsInterface::IBoardContents* contents);
    // Hands a page to the print and save dialog, opening it in the tool layer when none is open.
    BOOL PrintPage(CLxBitmap* page);
    // The tool layer while the board is shown, else null.
    SystoolLayer::CSystoolLayerWnd* GetSystoolLayer() override;
    // Lists a contents of the contents layer (a frame); returns its entry's serial number.
    unsigned AddContents(BoardContentsInterface::IBoardContents* contents) override;
    BOOL IsContentsOpen(BoardContentsInterface::IBoardContents* contents, unsigned serial) override;
    BoardContentsInterface::IBoardMain* GetBoardMain() override { return &m_boardService; }
    HWND GetMainWindow() override { return m_hWnd; }
    HMODULE HandOutContentsModule(HMODULE module) override { return m_contentsModules.HandOut(module); }
    void TakeBackContentsModule(HMODULE reference) override { m_contentsModules.Release(reference); }
    IScriboraSkin* GetSkin() const noexcept { return m_skinHost.Skin(); }
    void OnSelect() override;
    void StopShaderOnToolBarMonitor() override;

    // ---- pages and their history ----
    void SetPageBackground(const wchar_t* imageFile, COLORREF edgeColour) override;
    int GetHistoryCount() override { return m_history.GetCount(); }
    // Null for an index that names no entry.
    ScreenLayer::CHistoryEntry* GetHistory(int index) { return m_history.Get(index); }
    BOOL GetHistoryPage(int index, int* value, CLxBitmap** thumbnail) override;
    void RemoveHistory(int index) override { m_history.Remove(index); }

    // ---- state other parts read ----
    const ScriboraHost::HostSettings& Settings() const noexcept { return m_settings; }
    SystemToolbar::CVornBoardProfile& Profile() noexcept { return m_profile; }
    const std::wstring& ProfilePath() const noexcept { return m_profilePath; }
    const std::wstring& SkinPath() const noexcept { return m_skinPath; }
    HICON SkinIcon() const noexcept { return m_skinIcon.get(); }
    BoardManagerInterface::BiActionProc CaptureEntry() const noexcept { return m_biAction; }
    // The host's service interface, as the skin and the plug-ins receive it.
    BoardManagerInterface::IBoardManagerMain& BoardService() noexcept { return m_boardService; }

    // ---- the touch-sensor frame ----
    BOOL IsDeviceConnected() const noexcept { return m_hostDevice.IsConnected() ? TRUE : FALSE; }
    // Connected, and a touch report came within the last second.
    BOOL IsDeviceTouching() const noexcept { return m_hostDevice.IsTouching() ? TRUE : FALSE; }
    void SendDeviceCommand(const char* text, BOOL async);
    void SetDeviceTargetMonitor(int index) { m_hostDevice.SetTargetMonitor(index); }

    // Command routing: screen layer, tool layer, this window, the fallback.
    bool OnCmdMsg(UINT id, UINT code, HWND control) override;
    bool OnUpdateCmdUI(lxw::CLxCmdUI& ui) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTW* cs) override;
    void OnDestroy() override;
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override;
    void OnTimer(UINT_PTR id) override;
    void OnClose() override;
    void PostNcDestroy() override;

private:
    // What the host service reaches outside its rules.
    class ServiceSite : public ScriboraHost::IHostServiceSite {
    public:
        explicit ServiceSite(CMainWnd& w) : m_w(w) {}
        bool HasCapturedScreen() override { return m_w.IsDrawOnWindow() != FALSE; }
        bool HasShadeOnToolBarMonitor() override { return m_w.IsShaderOn() != FALSE; }
        bool HasOpenContents() override { return !m_w.m_contents.empty(); }
        bool IsMainWindowEnabled() override { return m_w.m_hWnd && ::IsWindowEnabled(m_w.m_hWnd); }
        bool IsBoardShown() override { return m_w.IsBoardShown() != FALSE; }
        bool IsDeviceConnected() override { return m_w.IsDeviceConnected() != FALSE; }
        void SendDeviceCommand(const std::string& text) override {
            m_w.SendDeviceCommand(text.c_str(), TRUE);
        }
        void DebugLine(const std::string& text) override;
        void NotifyLayers(int code, std::intptr_t data) override {
            m_w.NotifyLayers(code, static_cast<LPARAM>(data));
        }
        void ApplyToolCursor(const BoardContentsInterface::ToolInfo* tool) override {
            m_w.m_boardService.SetToolCursor(tool, FALSE);
        }
        void ToggleDrawOnWindow() override;
        bool LayerExecute(int command, int arg, int* result) override;
        void PostQuit() override;
        void PostToggleBoard() override;
        int GetHistoryCount() override { return m_w.m_history.GetCount(); }
        void OpenPage(const ScriboraHost::PageRequest& page) override;

    private:
        CMainWnd& m_w;
    };

    // What the board service reaches of the main window.
    class BoardSite : public ScriboraHost::IBoardServiceSite {
    public:
        explicit BoardSite(CMainWnd& w) : m_w(w) {}
        HWND MainWindow() override { return m_w.m_hWnd; }
        BOOL IsDrawingActive() override { return m_w.IsDrawingActive(); }
        void SkinWindow(HWND window, BOOL on) override {
            if (IScriboraSkin* skin = m_w.m_skinHost.Skin()) skin->SkinWindow(window, on);
        }

    private:
        CMainWnd& m_w;
    };

    // What the screen layers need of the main window.
    class LayerOwner : public ScreenLayer::ILayerOwner {
    public:
        explicit LayerOwner(CMainWnd& w) : m_w(w) {}
        BoardManagerInterface::IBoardManagerMain* GetBoardMain() override { return &m_w.m_boardService; }
        IScriboraMenuItem* GetToolBarRoot() override { return &m_w.m_profile; }
        HINSTANCE GetResourceModule() override { return ::GetModuleHandleW(nullptr); }
        ScreenLayer::LayerSettings GetLayerSettings() override;
        BOOL StopDrawOnWindow() override {
            m_w.StopDrawOnWindow();
            return TRUE;
        }
        BOOL StopShader() override {
            m_w.StopShader();
            return TRUE;
        }
        void RequestUpdateData() override { m_w.RequestUpdateData(); }
        bool IsDeviceConnected() override { return m_w.IsDeviceConnected() != FALSE; }
        bool IsDeviceTouching() override { return m_w.IsDeviceTouching() != FALSE; }
        void SetDeviceTargetMonitor(int monitor) override { m_w.SetDeviceTargetMonitor(monitor); }
        void AddHistory(CLxBitmap* annotation, CLxBitmap* background, int value) override {
            m_w.m_history.Add(annotation, background, value);
        }
        HWND GetToolLayerWindow() override { return m_w.m_systoolLayer.GetSafeHwnd(); }
        BOOL PrintPage(CLxBitmap* page) override { return m_w.PrintPage(page); }
        void DrawingLayersChanged() override { m_w.DrawingLayersChanged(); }
        void KeepLayersOnTop() override { m_w.KeepLayersOnTop(); }

    private:
        CMainWnd& m_w;
    };
    // What the touch-sensor role needs of the main window.
    class DeviceSite : public ScriboraHost::IHostDeviceSite {
    public:
        explicit DeviceSite(CMainWnd& w) : m_w(w) {}
        void StartTimer(UINT id, UINT milliseconds) override {
            ::SetTimer(m_w.m_hWnd, id, milliseconds, nullptr);
        }
        void StopTimer(UINT id) override { ::KillTimer(m_w.m_hWnd, id); }
        bool IsDrawingToolCurrent() override;
        void OnTouchPoints(const char* path, WORD tick, int guessCount,
                           const Kv70TouchPoints* points) override;

    private:
        CMainWnd& m_w;
    };
    BOOL RunToolBarWord(const std::wstring& command, const std::wstring& argument, int* result);

    BOOL OnCopyData(WPARAM wParam, const COPYDATASTRUCT* data);
    void ProfileChange(const std::wstring& path, bool tray, bool showSplash, std::wstring& iconPath);
    void ShowOwnTrayIcon();
    LRESULT OnTrayNotify(LPARAM mouseMessage);
    LRESULT OnHookHotKey(WPARAM wParam);
    void OnContentsRemoved(LPARAM moduleReference);
    void OnDropFiles(HDROP drop);
    void UpdatePopupMenu(HMENU menu);
    // Gives the skin up: the board (with the skin's tool bar) first, then the skin, then its module.
    void UnloadSkin();
    void CloseAllContents();

    // Members in construction order.
    bool m_firstCommandLine = true;
    SystemToolbar::CVornBoardProfile m_profile;
    bool m_updateRequested = false;
    ScriboraHost::CHotKeys m_hotKeys;
    bool m_drawingKeysOn = false;  // the flag-0 keys are registered
    ScreenLayer::CLayerUpkeep m_layerUpkeep;
    std::wstring m_profilePath;
    std::wstring m_skinPath;
    lxw::unique_hicon m_skinIcon;
    // Before the layers: a skin's tool bar among them goes before the skin module.
    ScriboraHost::CSkinHost m_skinHost;
    ScriboraHost::HostSettings m_settings;
    struct ContentsEntry {
        BoardContentsInterface::IBoardContents* contents;
        unsigned serial;
    };
    std::vector<ContentsEntry> m_contents;  // open contents of the contents layer, not owned
    unsigned m_lastContentsSerial = 0;
    ScriboraHost::CContentsModules m_contentsModules;
    std::wstring m_pagePicture;
    COLORREF m_pageEdgeColour = 0;
    ServiceSite m_site{*this};
    ScriboraHost::CHostService m_service{m_site};
    BoardSite m_boardSite{*this};
    ScriboraHost::CBoardService m_boardService{m_service, m_boardSite};
    LayerOwner m_layerOwner{*this};
    ScreenLayer::CScreenLayerWnd m_screenLayer{m_layerOwner};
    // Before the tool layer: the print dialog (one per process) clears this slot when it goes.
    SystoolLayer::Bcn_Print* m_printDialog = nullptr;
    SystoolLayer::CSystoolLayerWnd m_systoolLayer;
    ScreenLayer::CHostHistory m_history;
    // The touch-sensor binding and the role that listens to it.
    CKv70DeviceCtrlDll m_device;
    DeviceSite m_deviceSite{*this};
    ScriboraHost::CHostDevice m_hostDevice{m_device, m_deviceSite};

    std::wstring m_ownCommandLine;
    int m_showCommand = SW_SHOWNORMAL;
    CommandFallback m_commandFallback;
    ScriboraHost::CTrayIcon m_trayIcon;
    ISkinSplash* m_skinSplash = nullptr;
    BoardManagerInterface::BiActionProc m_biAction = nullptr;
};

// The main window of this process, or null.
CMainWnd* GetMainWnd() noexcept;
