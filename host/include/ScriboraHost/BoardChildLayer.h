#pragma once
// The interface of every window drawn over the desktop: the tool bar (the host's default one or
// the skin's), the screen shades and the captured screen. The layer host routes pointer events,
// notifications and commands to layers only through it. Slot order is part of the contract with
// the skin, which implements it in another module.

#include <windows.h>

#include "ScriboraHost/HostMessages.h"

class IScriboraMenuItem;

namespace BoardManagerInterface {

class CBoardChildLayer {
public:
    CBoardChildLayer() = default;
    CBoardChildLayer(const CBoardChildLayer&) = delete;
    CBoardChildLayer& operator=(const CBoardChildLayer&) = delete;

    // The layer host deletes every layer through this; it destroys the layer's window.
    virtual ~CBoardChildLayer() = default;
    // Index of the monitor the layer lies on; writes its rectangle when the pointer is not null.
    virtual int GetMonitor(RECT* monitorRect) = 0;
    // Tool bars: WindowFromPoint(point) is their window; other layers: the point is in their rect.
    virtual BOOL HitTest(POINT point) = 0;
    virtual BOOL Show(BOOL show, BOOL bringToFront) = 0;
    // One routed pointer event (BIM_* kind, BIM_PASSED when it went elsewhere; 0 ends a batch).
    virtual int OnMouseEvent(int kind, POINT point) = 0;
    virtual HWND GetHwnd() = 0;
    // Next or previous preset colour; the host's own layers answer 0.
    virtual COLORREF GetNextColor(BOOL forward) = 0;
    // Next preset width in the low 16 bits; 0 (thinner) and 0xFFFF (thicker) mean none.
    virtual int GetNextWidth(BOOL thicker) = 0;

    // The tool-bar item that opened the layer (shades only), or null. Returns the previous one.
    IScriboraMenuItem* SetOwner(IScriboraMenuItem* owner) noexcept {
        IScriboraMenuItem* old = m_owner;
        m_owner = owner;
        return old;
    }
    IScriboraMenuItem* GetOwner() const noexcept { return m_owner; }

protected:
    IScriboraMenuItem* m_owner = nullptr;
};

}  // namespace BoardManagerInterface
