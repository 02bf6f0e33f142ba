#pragma once
// The frame of the contents layer: a resizable top-level window that hosts one plug-in's contents.
// The frame is itself a board contents, so the main window's list of open contents holds it like
// any other; it deletes itself after its window's last message.

#include <windows.h>

#include "LxBoard/IBoardContents.h"
#include "ScriboraHost/ContentsCreateInfo.h"
#include "lxw/wnd.h"

namespace ContentsLayer {

class CBcnFrame : public lxw::CLxWnd, public BoardContentsInterface::IBoardContents {
public:
    // Starts the plug-in in a new frame over the middle three quarters of info->rcMonitor and shows
    // it. The frame's close notices go to mainWindow. Null when the frame window cannot be made
    // (the frame is deleted) or the plug-in refuses (the frame closes and deletes itself).
    static CBcnFrame* Start(BoardContentsInterface::IBoardMain* boardMain, HWND mainWindow,
                            ContentsCreateInfo* info, CreateBoardContentsProc entry, int method);

    BoardContentsInterface::IBoardContents* Hosted() const noexcept { return m_hosted; }
    // Frames of the process not yet freed.
    static int LiveFrames() noexcept;

    // IBoardContents.
    HWND GetHostWnd() override { return m_mainWindow; }
    int Close(int* done) override;
    int Notify(int code, const POINT* pos, const SIZE* size) override;
    void OnHostEvent(int code, int data) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override;
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    CBcnFrame(BoardContentsInterface::IBoardMain* boardMain, HWND mainWindow);
    ~CBcnFrame() override;

    HWND m_mainWindow;
    BoardContentsInterface::IBoardContents* m_hosted = nullptr;  // not owned
    SIZE m_minTrack{0, 0};
    bool* m_freed = nullptr;  // set by the destructor while a start waits to know
};

// The frame's rectangle: the monitor shrunk by an eighth of its width and height on each side.
RECT FrameRectOnMonitor(const RECT& monitor) noexcept;

}  // namespace ContentsLayer
