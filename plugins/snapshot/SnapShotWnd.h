#pragma once
// The snapshot tool window: a small captioned window with three image buttons, Screen, Window
// and Region. Each hides the window, lets the user pick an area on a capture overlay, puts the
// image on the clipboard and offers a Save As dialog until it is saved or the user gives up. The
// item's "parameters" can start one capture at once, after which the window closes itself.

#include <windows.h>

#include <memory>
#include <string>

#include "BcnModule.h"
#include "LxBoard/IBoardContents.h"
#include "LxBoard/IProfile.h"
#include "LxBoard/LxBitmap.h"
#include "lxw/CnButton.h"
#include "lxw/wnd.h"

struct ContentsCreateInfo;

// A button that shows its parent's background under its image.
class CBgButton : public lxw::CnButton {
protected:
    void DrawBackground(DRAWITEMSTRUCT* dis) override;
};

class CSnapShotWnd : public lxw::CLxWnd, public BoardContentsInterface::IBoardContents {
public:
    static constexpr wchar_t kClassName[] = L"ScriboraSnapShot";

    explicit CSnapShotWnd(BoardContentsInterface::IBoardMain* main);

    BOOL Create(const ContentsCreateInfo& info);

    HWND GetHostWnd() override { return m_host; }
    int Close(int* done) override;
    int Notify(int code, const POINT* pos, const SIZE* size) override;

    // Writes the bitmap to path: TRUE when the command stops asking (saved, or given up), FALSE
    // when the dialog opens again. window is the snapshot window (the owner of its questions).
    BOOL SaveImage(const std::wstring& path, CLxBitmap& bitmap, HWND window);

    ~CSnapShotWnd() override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTW* cs) override;
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    void RunCapture(UINT command);
    void CaptureCommand(UINT command);
    void PutOnClipboard(CLxBitmap& bitmap);
    std::wstring DefaultFileName() const;
    void FinishDestroy();
    int Ask(const wchar_t* key, UINT buttons) const;
    POINT NormalTopLeft() const;

    bcn::ContentsEnd m_end;  // the window's end waits for a capture command on the stack
    HWND m_host = nullptr;
    std::unique_ptr<BoardContentsInterface::IProfile> m_profile;
    CBgButton m_buttons[3];
    bool m_closeAfterCommand = false;
    bool m_parked = false;
    POINT m_parkedAt{};
};
