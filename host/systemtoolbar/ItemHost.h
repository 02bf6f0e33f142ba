#pragma once
// What the items of the tool-bar tree need of the host. The main window implements it; no item
// reaches the main window any other way.

#include <windows.h>

#include "LxBoard/IBoardContents.h"
#include "LxBoard/IBoardMain.h"

class CLxBitmap;
class IScriboraMenuItem;

namespace SystoolLayer {
class CSystoolLayerWnd;
}

namespace SystemToolbar {

class IItemHost {
public:
    virtual ~IItemHost() = default;
    // A start-up or loading text: level 0 information, 1 an error.
    virtual void SplashShowText(const wchar_t* text, int level) = 0;
    virtual BOOL IsDrawingActive() = 0;
    virtual void OnSelect() = 0;
    virtual void StopShaderOnToolBarMonitor() = 0;
    virtual void RequestUpdateData() = 0;

    // ---- drawing layers the tool items show and switch ----
    // A captured screen is open.
    virtual BOOL IsDrawOnWindow() = 0;
    // A shade is open on the tool bar's monitor.
    virtual BOOL IsShaderOn() = 0;
    // Opens a shade on the tool bar's monitor with this owner, or recolours the open one.
    virtual BOOL StartShader(COLORREF colour, BYTE alpha, IScriboraMenuItem* owner) = 0;
    virtual void StopShader() = 0;
    // The owner given to the shade on the tool bar's monitor; -1 when none is open.
    virtual INT_PTR GetShaderOwner() = 0;

    // ---- board contents ----
    // The host's service interface as the plug-ins receive it.
    virtual BoardContentsInterface::IBoardMain* GetBoardMain() = 0;
    // The main window, which receives the close notices of frames.
    virtual HWND GetMainWindow() = 0;
    // The monitor of the system tool bar (0 and an empty rectangle when there is none).
    virtual int GetToolBarMonitor(RECT* monitorRect) = 0;
    // The tool layer, null while the board is hidden.
    virtual SystoolLayer::CSystoolLayerWnd* GetSystoolLayer() = 0;
    // The main window's list of open contents (frames of the contents layer). Add returns the
    // entry's serial number, so a remembered contents is never taken for a later one at its address.
    virtual unsigned AddContents(BoardContentsInterface::IBoardContents* contents) = 0;
    virtual BOOL IsContentsOpen(BoardContentsInterface::IBoardContents* contents, unsigned serial) = 0;
    // One more reference on a plug-in module for a start; the contents hands it back in its close
    // notice. Null when none can be taken.
    virtual HMODULE HandOutContentsModule(HMODULE module) = 0;
    // Gives back a reference of a start that failed.
    virtual void TakeBackContentsModule(HMODULE reference) = 0;

    // ---- pages ----
    // The picture (empty for none) and the colour around it that the next page on a picture
    // (page command argument 0xFFFF) opens.
    virtual void SetPageBackground(const wchar_t* imageFile, COLORREF edgeColour) = 0;
    // The history of closed pages, newest first.
    virtual int GetHistoryCount() = 0;
    // A history page's value (its fill colour, or -1) and thumbnail (null when it has none);
    // FALSE for an index that names no page.
    virtual BOOL GetHistoryPage(int index, int* value, CLxBitmap** thumbnail) = 0;
    virtual void RemoveHistory(int index) = 0;
};

}  // namespace SystemToolbar
