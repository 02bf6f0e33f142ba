#pragma once
// What the skin's model asks of the world around it, through two small interfaces that the
// window side adapts: the host's services (a neutral view of IBoardManagerMain) and the tool
// bar's own surroundings (module state, clock, sound, window, GDI+ drawing).

#include <LxBoard/BoardContents.h>
#include <LxBoard/IBoardMain.h>
#include <LxBoard/LxTypes.h>

class CLxBitmap;

namespace lxskin {

using BoardContentsInterface::LineInfo;
using BoardContentsInterface::ToolInfo;

// The host services the tool bar uses, with the host's own meanings (IBoardMain).
class IHostSite {
public:
    virtual ~IHostSite() = default;
    virtual BOOL IsEnabled(int what) = 0;
    virtual BOOL GetMonitorRect(int* index, RECT* rect, BOOL workArea) = 0;
    virtual int GetMonitorIndexFromPoint(int x, int y) = 0;
    virtual const LineInfo* GetLineInfo() = 0;
    virtual BOOL SetLineInfo(const LineInfo* line) = 0;
    virtual const ToolInfo* GetToolInfo() = 0;
    virtual BOOL SetToolInfo(const ToolInfo* tool) = 0;
    virtual void GetLastPenInfo(const ToolInfo** tool, const LineInfo** line) = 0;
    virtual BOOL Execute(int command, int arg, int* result) = 0;
};

// The tool bar's surroundings.
class IToolBarPort {
public:
    virtual ~IToolBarPort() = default;
    // The module's grip side (1: grip right of the body), kept for the module's life.
    virtual BOOL IsGripRight() = 0;
    virtual void SetGripRight(BOOL right) = 0;
    // The skin runs with a tray icon: closing the bar hides it instead of quitting the host.
    virtual BOOL IsTrayMode() = 0;
    // timeGetTime.
    virtual DWORD Now() = 0;
    virtual void PlayClickSound() = 0;
    virtual void HideWindow() = 0;
    // GetSysColor(COLOR_BTNFACE).
    virtual COLORREF GetButtonFaceColor() = 0;
    // Renders the whole bar into the cleared body layer (GDI+ on the window side).
    virtual void RenderBody(CLxBitmap& body) = 0;
    // Draws the press ring's ellipse in the square (press-layer coordinates) on the cleared
    // press layer.
    virtual void DrawPressRing(CLxBitmap& press, const RECT& square) = 0;
    // UpdateLayeredWindow with the composite layer: window top-left and size on the screen and
    // the source origin in the layer. The result is the call's.
    virtual BOOL PushFrame(CLxBitmap& composite, POINT topLeft, SIZE size, POINT sourceOrigin) = 0;
};

}  // namespace lxskin
