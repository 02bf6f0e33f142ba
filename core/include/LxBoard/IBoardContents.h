#pragma once
// Base of every piece of board contents: the host's own panels and the plug-ins' windows.

#include <LxBoard/LxBoardApi.h>
#include <LxBoard/LxTypes.h>

namespace BoardContentsInterface {

class IBoardMain;  // the host's service interface

// Sent by a contents from its last window message to its host window:
// wParam = the contents' IBoardContents*, lParam = its module handle (0 for the host's own).
#ifndef UM_CONTENTS_DESTROYED
#define UM_CONTENTS_DESTROYED 0x4C8  // WM_USER + 200
#endif

#if defined(_WIN32)

class LXBOARD_API IBoardContents {
protected:
    // First slot; contents delete themselves.
    virtual ~IBoardContents();

public:
    explicit IBoardContents(IBoardMain* main) : m_pBoardMain(main) {}
    virtual HWND GetHostWnd() = 0;
    // Closes the contents; sets *done = 1 when done is given and closed. Non-zero when closed.
    virtual int Close(int* done) = 0;
    // A notice of the host (0 hide, 1 resize, 2 show in front); the result is the contents'
    // answer (contents that do not handle a code return it unchanged).
    virtual int Notify(int code, const POINT* pos, const SIZE* size) = 0;
    virtual void OnHostEvent(int code, int arg);

    void NotifyDestroyed(WPARAM wParam, LPARAM lParam) {
        ::SendMessageW(GetHostWnd(), UM_CONTENTS_DESTROYED, wParam, lParam);
    }
    void NotifyDestroyed(IBoardContents* self, HMODULE module) {
        NotifyDestroyed(reinterpret_cast<WPARAM>(self), reinterpret_cast<LPARAM>(module));
    }

protected:
    IBoardMain* m_pBoardMain;
};
#endif

}  // namespace BoardContentsInterface
