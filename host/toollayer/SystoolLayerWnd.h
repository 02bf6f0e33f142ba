#pragma once
// The tool layer: a hidden pop-up owned by the screen-layer window that owns the windows of the
// board contents started in the tool layer (plug-ins, the host's panels and print dialog) and
// receives their close notices. It lists the open contents (not owned: each contents owns itself).
// Owned by the topmost layer host, it and the windows it owns are topmost too, so they can be
// kept above the frozen screen and the shades (the main window's KeepLayersOnTop).

#include <windows.h>

#include <vector>

#include "LxBoard/IBoardContents.h"
#include "lxw/wnd.h"

namespace SystoolLayer {

class CSystoolLayerWnd : public lxw::CLxWnd {
public:
    CSystoolLayerWnd() = default;
    ~CSystoolLayerWnd() override = default;

    // Creates the window, owned by parent (the screen-layer window); the main window (parent when
    // none is given) receives the UM_CONTENTS_REMOVED notices.
    BOOL Create(HWND parent, HWND mainWindow = nullptr);

    // Lists the contents; returns the serial number of this entry (never 0), so a caller that
    // remembers a contents can tell it from a later one at the same address.
    unsigned Add(BoardContentsInterface::IBoardContents* contents);
    BOOL Contains(BoardContentsInterface::IBoardContents* contents) const;
    // The entry with that serial number is still listed.
    BOOL Contains(BoardContentsInterface::IBoardContents* contents, unsigned serial) const;
    // Notify (2 shows, 0 hides) on every listed contents, the last added first.
    void ShowAll(BOOL show);
    // OnHostEvent (code, 0) on every listed contents, the last added first.
    void Broadcast(int code);
    int GetCount() const noexcept { return static_cast<int>(m_contents.size()); }
    // Closes every listed contents, the last added first, then the window. (The system destroys
    // owned windows before their owner in an order of its own: the contents go first here.)
    void Destroy();

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override;
    void OnDestroy() override;
    void CloseAll();

private:
    struct Entry {
        BoardContentsInterface::IBoardContents* contents;
        unsigned serial;
    };
    std::vector<Entry> m_contents;
    unsigned m_lastSerial = 0;
    HWND m_mainWindow = nullptr;
};

}  // namespace SystoolLayer
