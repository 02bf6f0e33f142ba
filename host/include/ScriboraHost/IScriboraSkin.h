#pragma once
// What the host needs of a skin module: the export InitializeSkin, the skin object and its
// optional start-up progress display. The order of the virtual operations is part of the contract
// between the host and the skin module: never reorder, insert or remove one.

#include <LxBoard/IBoardMain.h>
#include <LxBoard/LxTypes.h>

#include "ScriboraHost/IScriboraMenuItem.h"

namespace BoardManagerInterface {
class CBoardChildLayer;
}

// A start-up progress display of the skin.
class ISkinSplash {
public:
    virtual ~ISkinSplash() = default;
    // A captured mouse button event (kind 2 or more, screen pixels), or (0, INT_MAX, INT_MAX) to
    // end the display. Non-zero: the display is finished and the host forgets it (never deletes).
    virtual int NotifyInput(int kind, int x, int y) = 0;
    // A progress line: level 0 a start-up step, 1 an error.
    virtual void ShowText(const wchar_t* text, int level) = 0;
};

class IScriboraSkin {
public:
    virtual ~IScriboraSkin() = default;
    // Destroys the skin's window and deletes the object; the host then frees the module.
    virtual void Release() = 0;
    // The progress display over the given monitor, or null for none.
    virtual ISkinSplash* CreateSplash(HWND owner, const RECT* monitorRect) = 0;
    // The skin's tool bar for the item tree, a child of the layer-host window; null: the host
    // uses its default tool bar.
    virtual BoardManagerInterface::CBoardChildLayer* CreateToolBar(
        IScriboraMenuItem* root, BoardManagerInterface::IBoardManagerMain* host, HWND parent) = 0;
    // Paints the window's background in the skin's way (on non-zero) or stops doing so.
    virtual void SkinWindow(HWND window, BOOL on) = 0;
    // Tray mode: the skin's own tray icon, its tool bar stays hidden.
    virtual void ShowTrayIcon() = 0;
};

// The skin module's one export, found by name.
extern "C" {
typedef IScriboraSkin* (*InitializeSkinProc)(BoardManagerInterface::IBoardManagerMain* host);
}
constexpr const char kInitializeSkinExport[] = "InitializeSkin";
