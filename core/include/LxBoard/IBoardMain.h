#pragma once
// The host's service interface: what the skin, every plug-in and the host's own board contents
// may ask of the host. The host's main window implements it; all calls run on the host's
// user-interface thread.

#include <LxBoard/BoardContents.h>
#include <LxBoard/LxTypes.h>

namespace BoardContentsInterface {

// IsEnabled questions.
enum : int {
    BOARD_QUERY_WINDOW_ENABLED = 0,   // the host is not showing a modal dialog
    BOARD_QUERY_DRAWING_ACTIVE = 10,  // a captured screen, or a shade on the tool bar's monitor, is open
};

// Host commands for Execute. A null result pointer executes the command; a non-null one only
// asks whether it would do something and writes the answer there.
enum : int {
    HOST_CMD_QUIT = 0,
    HOST_CMD_HIDE_BOARD = 1,
    HOST_CMD_SHOW_BOARD = 2,
    HOST_CMD_PAGE = 10,  // argument: 0 fresh capture, 0xFFFF page picture, else history entry
    HOST_CMD_UNDO = 11,
    HOST_CMD_REDO = 12,
    HOST_CMD_ERASE_ALL = 20,
    HOST_CMD_SET_LINE_WIDTH = 31,  // argument: the new width
    HOST_CMD_PRINT = 100,
};

#if defined(_WIN32)
class IBoardMain {
public:
    virtual ~IBoardMain() = default;
    virtual BOOL IsEnabled(int what) = 0;
    // index < 0 asks for the primary monitor and receives its position in the enumeration order.
    virtual BOOL GetMonitorRect(int* index, RECT* rect, BOOL workArea) = 0;
    virtual int GetMonitorIndexFromPoint(int x, int y) = 0;
    virtual const LineInfo* GetLineInfo() = 0;
    virtual BOOL SetLineInfo(const LineInfo* line) = 0;
    virtual const SurfaceInfo* GetSurfaceInfo() = 0;
    virtual BOOL SetSurfaceInfo(const SurfaceInfo* surface) = 0;
    virtual const ToolInfo* GetToolInfo() = 0;
    virtual BOOL SetToolInfo(const ToolInfo* tool) = 0;
    virtual const EnvironmentInfo* GetEnvironmentInfo() = 0;
    virtual BOOL SetEnvironmentInfo(const EnvironmentInfo* env) = 0;
    virtual void GetLastPenInfo(const ToolInfo** tool, const LineInfo** line) = 0;
    virtual BOOL EnableMainWindow(BOOL enable) = 0;
    virtual BOOL SetToolCursor(const ToolInfo* tool, BOOL sized) = 0;
    virtual BOOL Execute(int command, int arg, int* result) = 0;
    virtual void SkinWindow(HWND window, BOOL on) = 0;
};
#endif

}  // namespace BoardContentsInterface

#if defined(_WIN32)
namespace BoardManagerInterface {
// The same interface under the name the skin receives; it adds nothing.
class IBoardManagerMain : public BoardContentsInterface::IBoardMain {};
}  // namespace BoardManagerInterface
#endif
