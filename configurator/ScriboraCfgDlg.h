#pragma once
// The settings dialog: every option of the settings file, the language (applied to the dialog at
// once, mirrored for right-to-left languages), the start-up entry; Apply writes the file, changes
// the start-up entry and restarts a running host.

#include <windows.h>

#include <map>
#include <memory>

#include "CfgLogic.h"
#include "LxBoard/LangManager.h"
#include "lxw/dialog.h"
#include "lxw/handles.h"

namespace Gdiplus {
class Image;
}

class CScriboraCfgDlg : public lxw::CLxDialog, public CLangManager::LangChangeNotify {
public:
    CScriboraCfgDlg();
    ~CScriboraCfgDlg() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(lxw::CLxDataExchange& dx) override;
    // Enter never closes the dialog.
    void OnOK() override {}
    bool OnCmdMsg(UINT id, UINT code, HWND control) override;
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void OnLangChange() override;

private:
    void SetControlText(int id, const wchar_t* key, bool rightToLeft);
    void SetExpanded(BOOL expanded);
    void OnCbnSelchangeLanguage();
    void OnBnClickedExpand();
    void OnBnClickedAutorun();
    void OnBnClickedSaveHistory();
    void OnBnClickedApply();
    // Writes the settings file from the members; false (with the system's error) when it failed.
    bool WriteSettingsFile(DWORD* error);
    void EnableDays();
    void MoveControl(int id, const lxcfg::Rect& r);
    lxcfg::Rect ControlRect(int id) const;
    lxcfg::Rect ScreenToLeftToRightClient(const RECT& screen) const;

    HWND m_comboLanguage = nullptr;
    int m_autoHideCursor = FALSE;
    int m_clickSound = FALSE;
    int m_useHidTpt = FALSE;
    int m_saveHistories = FALSE;
    int m_sidebarChoice = 0;
    int m_screenLockAnimation = FALSE;
    int m_startWithWindows = FALSE;
    int m_days = 30;
    BOOL m_expanded = FALSE;
    bool m_rightToLeft = false;
    lxw::unique_hfont m_glyphFont;
    HICON m_icon = nullptr;  // a shared resource icon: not destroyed
    // Client rectangles of the controls this dialog moves, in the current layout's coordinates.
    std::map<int, lxcfg::Rect> m_placed;
    std::unique_ptr<Gdiplus::Image> m_pictureFirst;
    std::unique_ptr<Gdiplus::Image> m_pictureSecond;
};
