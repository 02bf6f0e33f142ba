#pragma once
// The host's hidden main window: owner of the host's state for the life of the process (board
// profile with its tool-bar tree, hot keys, skin, tray icon, layer windows, open board contents)
// and the receiver of the host's private messages, tray notifications, commands and command lines.

#include "ScriboraHost/HostMessages.h"  // first: see there

#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <string>
#include <vector>

#include "HostCommandLine.h"
#include "HostService.h"
#include "HostServiceWin.h"
#include "History.h"
#include "LayerOwner.h"
#include "ScreenLayerWnd.h"
#include "LxBoard/IBoardContents.h"
#include "LxBoard/IBoardMain.h"
#include "LxBoard/LxInputCapture.h"
#include "ScriboraHost/IScriboraSkin.h"
#include "VornBoardProfile.h"
#include "lxw/wnd.h"

class CMainWnd : public lxw::CLxWnd,
                 public BoardManagerInterface::IBoardManagerMain,
                 public SystemToolbar::IItemHost {
public:
    static constexpr wchar_t kClassName[] = L"Quorvik Interactive Board 1.0";

    CMainWnd();
    ~CMainWnd() override;

    // Creates the window and runs the host's own command line through the command-line processor.
    bool Create(const std::wstring& commandLine, int showCommand);

    // ---- start-up (command lines, splash, skin, tray, association) ----
    // own: the command line is the host's own (switches count). Returns TRUE.
    BOOL ProcessCommandLine(const std::wstring& text, bool own);
    void ShowSplash();
    void SplashNotifyInput(int kind, int x, int y);
    void SplashShowText(const wchar_t* text, int level) override;
    std::wstring GetProfileTitle();
    BOOL RunHotKeyCommand(const std::wstring& command, std::vector<std::wstring>& visited);
    BOOL RegisterFileAssociation(const wchar_t* extension, const wchar_t* className, const wchar_t* program,
                                 const wchar_t* iconPath, int iconIndex);
    static BOOL SetClassesRootValue(const wchar_t* subKey, const wchar_t* text, const wchar_t* valueName);

    // ---- board and drawing ----
    BOOL IsBoardShown();
    BOOL ShowBoard(BOOL notify);
    BOOL HideBoard(BOOL force);
    BOOL IsDrawOnWindow();
    BOOL IsShaderOn();
    BOOL StartDrawOnWindow(CLxBitmap* annotation, CLxBitmap* background, int value);
    void StopDrawOnWindow();
    void StopShader();
    int GetToolBarMonitor(RECT* monitorRect);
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
    IScriboraSkin* GetSkin() const noexcept { return m_skin; }
    void OnSelect() override;
    void StopShaderOnToolBarMonitor() override;

    // ---- state other parts read ----
    const ScriboraHost::HostSettings& Settings() const noexcept { return m_settings; }
    SystemToolbar::CVornBoardProfile& Profile() noexcept { return m_profile; }
    const std::wstring& ProfilePath() const noexcept { return m_profilePath; }
    const std::wstring& SkinPath() const noexcept { return m_skinPath; }
    HICON SkinIcon() const noexcept { return m_skinIcon; }
    BoardManagerInterface::BiActionProc CaptureEntry() const noexcept { return m_biAction; }

    // ---- the host service interface ----
    BOOL IsEnabled(int what) override;
    BOOL GetMonitorRect(int* index, RECT* rect, BOOL workArea) override;
    int GetMonitorIndexFromPoint(int x, int y) override;
    const BoardContentsInterface::LineInfo* GetLineInfo() override;
    BOOL SetLineInfo(const BoardContentsInterface::LineInfo* line) override;
    const BoardContentsInterface::SurfaceInfo* GetSurfaceInfo() override;
    BOOL SetSurfaceInfo(const BoardContentsInterface::SurfaceInfo* surface) override;
    const BoardContentsInterface::ToolInfo* GetToolInfo() override;
    BOOL SetToolInfo(const BoardContentsInterface::ToolInfo* tool) override;
    const BoardContentsInterface::EnvironmentInfo* GetEnvironmentInfo() override;
    BOOL SetEnvironmentInfo(const BoardContentsInterface::EnvironmentInfo* env) override;
    void GetLastPenInfo(const BoardContentsInterface::ToolInfo** tool,
                        const BoardContentsInterface::LineInfo** line) override;
    BOOL EnableMainWindow(BOOL enable) override;
    BOOL SetToolCursor(const BoardContentsInterface::ToolInfo* tool, BOOL sized) override;
    BOOL Execute(int command, int arg, int* result) override;
    void SkinWindow(HWND window, BOOL on) override;

    // Command routing: screen layer, tool layer, this window, the application.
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
        bool IsDeviceConnected() override { return false; }  // the device binding is not part of this build
        void SendDeviceCommand(const std::string&) override {}
        void DebugLine(const std::string& text) override;
        void NotifyLayers(int code, std::intptr_t data) override {
            m_w.NotifyLayers(code, static_cast<LPARAM>(data));
        }
        void ApplyToolCursor(const BoardContentsInterface::ToolInfo* tool) override {
            m_w.SetToolCursor(tool, FALSE);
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

    // What the screen layers need of the main window.
    class LayerOwner : public ScreenLayer::ILayerOwner {
    public:
        explicit LayerOwner(CMainWnd& w) : m_w(w) {}
        BoardManagerInterface::IBoardManagerMain* GetBoardMain() override { return &m_w; }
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
        bool IsDeviceConnected() override { return false; }  // the device binding is not part of this build
        bool IsDeviceTouching() override { return false; }
        void SetDeviceTargetMonitor(int) override {}
        void AddHistory(CLxBitmap* annotation, CLxBitmap* background, int value) override {
            m_w.m_history.Add(annotation, background, value);
        }
        BOOL PrintPage(CLxBitmap*) override { return FALSE; }  // the print dialog is not part of this build

    private:
        CMainWnd& m_w;
    };
    void AddDrawingHotKeys();
    void RemoveDrawingHotKeys();
    BOOL RunToolBarWord(const std::wstring& command, const std::wstring& argument, int* result);

    BOOL OnCopyData(WPARAM wParam, const COPYDATASTRUCT* data);
    void ProfileChange(const std::wstring& path, bool tray, bool showSplash, std::wstring& iconPath);
    void ReplaceTrayIcon();
    void DeleteTrayIcon();
    LRESULT OnTrayNotify(LPARAM mouseMessage);
    LRESULT OnHookHotKey(WPARAM wParam);
    void OnDropFiles(HDROP drop);
    void ShowTrayMenu();
    void UpdatePopupMenu(HMENU menu);
    void LoadHotKeys();
    void FreeSkin(bool hideBoardFirst);
    bool LoadSkinModule(const std::wstring& path);
    void CloseAllContents();

    // Members in construction order.
    bool m_firstCommandLine = true;
    SystemToolbar::CVornBoardProfile m_profile;
    bool m_updateRequested = false;
    std::vector<ScriboraHost::HotKeyEntry> m_hotKeys;  // the profile's values in reverse order
    std::wstring m_profilePath;
    std::wstring m_skinPath;
    HICON m_skinIcon = nullptr;
    ScriboraHost::HostSettings m_settings;
    ScriboraHost::CToolCursors m_toolCursors;
    std::vector<BoardContentsInterface::IBoardContents*> m_contents;
    std::wstring m_pagePicture;
    COLORREF m_pageEdgeColour = 0;
    ServiceSite m_site{*this};
    ScriboraHost::CHostService m_service{m_site};
    LayerOwner m_layerOwner{*this};
    ScreenLayer::CScreenLayerWnd m_screenLayer{m_layerOwner};
    ScreenLayer::CHostHistory m_history;

    std::wstring m_ownCommandLine;
    int m_showCommand = SW_SHOWNORMAL;
    bool m_trayIconAdded = false;
    HMODULE m_skinModule = nullptr;
    IScriboraSkin* m_skin = nullptr;
    ISkinSplash* m_skinSplash = nullptr;
    BoardManagerInterface::BiActionProc m_biAction = nullptr;
};

// The main window of this process, or null.
CMainWnd* GetMainWnd() noexcept;
