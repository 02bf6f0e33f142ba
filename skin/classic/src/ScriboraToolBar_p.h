#pragma once
// The classic skin's tool bar: a layered, topmost, non-activating pop-up that shows the panel of
// skin/model and is one of the host's layers. It places itself (the first bar a tenth of the
// monitor down at the docking edge, later bars where the last one was), follows the host's layer
// notices, drives the panel's animation clock and hands the host the next preset colour and width.

#include <LxBoard/IBoardMain.h>
#include <ScriboraHost/BoardChildLayer.h>
#include <lxskin/LineInfoPicker.h>
#include <lxskin/Ports.h>
#include <lxskin/ToolBarPanel.h>
#include <lxskin/ToolBarPointer.h>

#include <lxw/wnd.h>

#include <memory>

#include "PanelPainter_p.h"
#include "TooltipWnd_p.h"

namespace lxclassic {

class CScriboraMain;

// The host's service interface as the model's neutral view of it.
class CHostSite : public lxskin::IHostSite {
public:
    explicit CHostSite(BoardManagerInterface::IBoardManagerMain* host) : m_pHost(host) {}
    BOOL IsEnabled(int what) override { return m_pHost ? m_pHost->IsEnabled(what) : FALSE; }
    BOOL GetMonitorRect(int* index, RECT* rect, BOOL workArea) override {
        return m_pHost ? m_pHost->GetMonitorRect(index, rect, workArea) : FALSE;
    }
    int GetMonitorIndexFromPoint(int x, int y) override {
        return m_pHost ? m_pHost->GetMonitorIndexFromPoint(x, y) : -1;
    }
    const lxskin::LineInfo* GetLineInfo() override { return m_pHost ? m_pHost->GetLineInfo() : nullptr; }
    BOOL SetLineInfo(const lxskin::LineInfo* line) override {
        return m_pHost ? m_pHost->SetLineInfo(line) : FALSE;
    }
    const lxskin::ToolInfo* GetToolInfo() override { return m_pHost ? m_pHost->GetToolInfo() : nullptr; }
    BOOL SetToolInfo(const lxskin::ToolInfo* tool) override {
        return m_pHost ? m_pHost->SetToolInfo(tool) : FALSE;
    }
    void GetLastPenInfo(const lxskin::ToolInfo** tool, const lxskin::LineInfo** line) override {
        if (m_pHost) m_pHost->GetLastPenInfo(tool, line);
    }
    BOOL Execute(int command, int arg, int* result) override {
        return m_pHost ? m_pHost->Execute(command, arg, result) : FALSE;
    }

private:
    BoardManagerInterface::IBoardManagerMain* m_pHost;
};

class CScriboraToolBar : public lxw::CLxWnd,
                         public BoardManagerInterface::CBoardChildLayer,
                         private lxskin::IToolBarPort,
                         private lxskin::IPointerPort {
public:
    enum : UINT_PTR { TIMER_LONG_PRESS = 100, TIMER_TICK = 200 };

    CScriboraToolBar(IScriboraMenuItem* root, BoardManagerInterface::IBoardManagerMain* host,
                     CScriboraMain* skin);
    ~CScriboraToolBar() override;

    BOOL Create(HWND owner);
    // The skin object goes before its tool bar (it is told no more).
    void ForgetSkin() { m_pSkin = nullptr; }

    // CBoardChildLayer
    int GetMonitor(RECT* monitorRect) override;
    BOOL HitTest(POINT point) override;
    BOOL Show(BOOL show, BOOL bringToFront) override;
    int OnMouseEvent(int kind, POINT point) override;
    HWND GetHwnd() override { return m_hWnd; }
    COLORREF GetNextColor(BOOL forward) override;
    int GetNextWidth(BOOL thicker) override;

    void OnLayerNotify(int code, LPARAM data);
    void RestorePosition();
    void PlayClickSound() override;

    // Read by the tests.
    CToolBarPanel& Panel() { return m_panel; }
    CLineInfoPicker& Picker() { return m_picker; }
    CTooltipWnd& Tooltip() { return m_tooltip; }
    CToolBarPointer& Pointer() { return m_pointer; }
    bool IsLongPressRunning() const { return m_nLongPressTimer != 0; }
    int MonitorIndex() const { return m_nMonitor; }
    RECT MonitorRect() const { return m_rcMonitor; }
    bool IsTicking() const { return m_nTickTimer != 0; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTW* cs) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;

private:
    // IToolBarPort
    BOOL IsGripRight() override;
    void SetGripRight(BOOL right) override;
    BOOL IsTrayMode() override;
    DWORD Now() override;
    void HideWindow() override;
    COLORREF GetButtonFaceColor() override;
    void RenderBody(CLxBitmap& body) override;
    void DrawPressRing(CLxBitmap& press, const RECT& square) override;
    BOOL PushFrame(CLxBitmap& composite, POINT topLeft, SIZE size, POINT sourceOrigin) override;

    // IPointerPort (PlayClickSound is shared with IToolBarPort)
    void StartLongPressTimer(unsigned ms) override;
    void KillLongPressTimer() override;
    void ShowTooltip(const std::wstring& text, int x, int y) override;
    void HideTooltip() override;
    std::wstring GetSkinText(const wchar_t* key) override;
    void SetMonitor(int index, const RECT& rect) override;
    void StorePosition(POINT p) override;

    // The monitor's rectangle for the index, falling back to the primary monitor when the index
    // is gone; FALSE when the host answers neither.
    BOOL ReadMonitor(int index);
    void SetMonitor();
    void StartTick();

    CScriboraMain* m_pSkin;
    IScriboraMenuItem* m_pRoot;
    BoardManagerInterface::IBoardManagerMain* m_pHost;
    CHostSite m_site;
    CLineInfoPicker m_picker;
    CToolBarPanel m_panel;
    CTooltipWnd m_tooltip;
    CToolBarPointer m_pointer;
    std::unique_ptr<CPanelPainter> m_painter;
    UINT_PTR m_nTickTimer = 0;
    UINT_PTR m_nLongPressTimer = 0;
    int m_nMonitor = -1;
    RECT m_rcMonitor{};
};

}  // namespace lxclassic
