#pragma once
// The classic tool bar's pointer rules: presses, moves and releases on the bar's buttons, open
// pop-ups, grip parts and picker cells; dragging; the long press; the right button; hover
// tooltips; a press elsewhere closing pop-ups and taking the bar to another monitor. Window-free:
// the long-press timer, the tooltip, the click sound and the skin's texts go through
// IPointerPort, so event sequences run as tables natively.

#include <LxBoard/LxTypes.h>
#include <lxskin/Ports.h>

#include <string>

class CLineInfoPicker;
class CToolBarPanel;
class IScriboraMenuItem;

namespace lxskin {

class IPointerPort {
public:
    virtual ~IPointerPort() = default;
    // The one-shot long-press timer (the window's TIMER_LONG_PRESS).
    virtual void StartLongPressTimer(unsigned ms) = 0;
    virtual void KillLongPressTimer() = 0;
    virtual void ShowTooltip(const std::wstring& text, int x, int y) = 0;
    virtual void HideTooltip() = 0;
    // The click sound (the window side checks the setting).
    virtual void PlayClickSound() = 0;
    // A text of the skin's language section "SKIN"; empty when there is none.
    virtual std::wstring GetSkinText(const wchar_t* key) = 0;
    // The bar now lies on this monitor (index and rectangle): the window side keeps both and
    // tells the tooltip.
    virtual void SetMonitor(int index, const RECT& rect) = 0;
    // The bar's remembered place for the next bar of the module.
    virtual void StorePosition(POINT p) = 0;
};

}  // namespace lxskin

class CToolBarPointer {
public:
    static constexpr unsigned kLongPressMs = 1000;
    // The language section of the grip parts' tooltips, and the key of a part's text (null for
    // parts without one).
    static constexpr const wchar_t* kSkinTextSection = L"SKIN";
    static const wchar_t* TooltipKey(int part);

    CToolBarPointer(IScriboraMenuItem* root, CToolBarPanel* panel, CLineInfoPicker* picker,
                    lxskin::IHostSite* host, lxskin::IPointerPort* port);
    CToolBarPointer(const CToolBarPointer&) = delete;
    CToolBarPointer& operator=(const CToolBarPointer&) = delete;

    // One routed event: a BIM_* kind, with BIM_PASSED when it happened off the bar; the monitor
    // is the bar's current one. Returns 0.
    int OnMouseEvent(int kind, int x, int y, int monitor);
    void OnPointerDown(int x, int y);
    void OnPointerMove(int x, int y);
    void OnPointerUp(int x, int y);
    void OnRightButtonDown(int x, int y);
    void OnRightButtonUp(int x, int y);
    BOOL SelectItemAt(IScriboraMenuItem* item, int x, int y);
    // TIMER_LONG_PRESS fired.
    void OnLongPress();

    static BOOL IsUndoRedoItem(IScriboraMenuItem* item);
    static void ClearSelection(IScriboraMenuItem* item);
    // Index of item's first child whose rectangle (hit frame) holds the screen point, or -1.
    int ChildFromPoint(IScriboraMenuItem* item, int x, int y, IScriboraMenuItem** out) const;
    int ItemFromPoint(int x, int y, IScriboraMenuItem** out) const {
        return ChildFromPoint(m_pRoot, x, y, out);
    }
    BOOL IsPopupOpen();

    // Read by the tests.
    BOOL IsPressed() const { return m_bPressed; }
    BOOL IsDragging() const { return m_bDragging; }
    BOOL IsLongPressRunning() const { return m_bLongPressTimer; }
    IScriboraMenuItem* GetPressedItem() const { return m_pPressedItem; }

private:
    void KillLongPress();
    void StartLongPress(POINT at);
    void FollowToMonitor(int index, int x, int y, int monitor);
    void SwitchLastPen();
    // The release's work; outside: the press ends as a release off the bar with no action.
    void Release(int x, int y, bool outside);

    IScriboraMenuItem* m_pRoot;
    CToolBarPanel* m_pPanel;
    CLineInfoPicker* m_pPicker;
    lxskin::IHostSite* m_pHost;
    lxskin::IPointerPort* m_pPort;
    BOOL m_bPressed = FALSE;
    BOOL m_bDragging = FALSE;
    BOOL m_bPartPressed = FALSE;
    BOOL m_bLongPressTimer = FALSE;
    int m_nPressedPart = 0;
    IScriboraMenuItem* m_pPressedItem = nullptr;
    IScriboraMenuItem* m_pPressedParent = nullptr;
    POINT m_ptLongPress{};
    POINT m_ptDragStart{};
    POINT m_ptPanelAtDragStart{};
};
