#pragma once
// The skin object: a hidden window that never shows ("ScriboraSkin") and the host's
// IScriboraSkin. It keeps the tray icon in tray mode, answers its menu, shows the about box,
// makes the tool bars and paints the backgrounds of the windows the host asks it to skin.

#include <LxBoard/IBoardMain.h>
#include <ScriboraHost/IScriboraSkin.h>

#include <lxw/dialog.h>
#include <lxw/handles.h>
#include <lxw/wnd.h>

#include <map>
#include <memory>

namespace BoardManagerInterface {
class CBoardChildLayer;
}

namespace lxclassic {

class CScriboraToolBar;

// The about box: template 3002, modeless, hidden (not destroyed) by OK and Cancel.
class CAboutDlg : public lxw::CLxDialog {
public:
    CAboutDlg();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
};

// What SkinWindow attaches to a window as its property "PROP_SUBCLASS".
struct SubclassInfo {
    WNDPROC subclassProc;
    WNDPROC previousProc;
    class CScriboraMain* owner;
};

class CScriboraMain : public lxw::CLxWnd, public IScriboraSkin {
public:
    CScriboraMain();
    ~CScriboraMain() override;

    BOOL Create(BoardManagerInterface::IBoardManagerMain* host);

    // IScriboraSkin
    void Release() override;
    ISkinSplash* CreateSplash(HWND owner, const RECT* monitorRect) override;
    BoardManagerInterface::CBoardChildLayer* CreateToolBar(IScriboraMenuItem* root,
                                                           BoardManagerInterface::IBoardManagerMain* host,
                                                           HWND parent) override;
    void SkinWindow(HWND window, BOOL on) override;
    void ShowTrayIcon() override;

    // The tool bar tells its skin object when it goes.
    void OnToolBarDestroyed(CScriboraToolBar* toolBar);
    BoardManagerInterface::CBoardChildLayer* GetToolBarLayer() const;
    HWND GetAboutWindow() const { return m_about.GetSafeHwnd(); }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    bool OnCmdMsg(UINT id, UINT code, HWND control) override;
    bool OnUpdateCmdUI(lxw::CLxCmdUI& ui) override;

private:
    static LRESULT CALLBACK SubclassWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // NIM_DELETE, then NIM_ADD of the icon with its tip "Scribora v<version>".
    void PutTrayIcon();
    void RemoveTrayIcon();
    void OnTrayMenu();
    void OnAbout();
    void Unskin(HWND window);
    void RestoreSkinnedWindows();

    BoardManagerInterface::IBoardManagerMain* m_pHost = nullptr;
    CScriboraToolBar* m_pToolBar = nullptr;
    CAboutDlg m_about;
    lxw::unique_hicon m_trayIcon;
    bool m_trayIconUp = false;
    // The windows skinned and not yet unskinned, with their records.
    std::map<HWND, std::unique_ptr<SubclassInfo>> m_skinned;
};

}  // namespace lxclassic
