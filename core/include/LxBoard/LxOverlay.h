#pragma once
// Windows that lie over the desktop: CLxFullscreenWnd, a popup layer over a monitor that never
// takes activation, and CLxTransparentWnd, an overlay with per-pixel alpha cut into layered tiles
// of 512 x 512 pixels that also take pen and touch contacts.

#include <windows.h>

#include "LxBoard/LxBoardApi.h"
#include "lxw/wnd.h"

// Sent by an overlay's tiles to the overlay's parent, from the stylus thread. wParam: cursor id in
// the low word, 0 down, 1 move, 2 up in the high word; lParam: screen x and y, 16 bits each.
constexpr UINT UM_TILE_STYLUS = 0x746C;

// Sets the pen-service window property: flicks, feedback, smooth scrolling and flick fallback
// keys off (0x190018), and press-and-hold as well when noPressAndHold is non-zero (0x190019).
LXBOARD_API void SetTabletPenServiceProperty(HWND window, BOOL noPressAndHold);

// Marks a window whose overlays must keep away from the stylus (the touch-sensor device is in
// use). Kept as a window property: the user data of our windows holds their objects.
LXBOARD_API void SetTouchDeviceInUse(HWND window, BOOL inUse);
LXBOARD_API BOOL IsTouchDeviceInUse(HWND window);

// "Windows 7 or later", from the version the system reports.
LXBOARD_API BOOL IsWindows7OrLaterSystem();

class LXBOARD_API CLxFullscreenWnd : public lxw::CLxWnd {
public:
    enum Mode { MODE_AUTO = 0, MODE_INSET = 1, MODE_FULL = 2 };

    CLxFullscreenWnd() = default;
    ~CLxFullscreenWnd() override;

    // A hidden no-activate popup over rect with parent as owner. MODE_AUTO remembers the
    // application window that covers rect and activates it again when the layer is destroyed.
    BOOL Create(Mode mode, const RECT& rect, HWND parent);

    // Handlers a derived window may route; only OnDestroy and OnSize are reached without help.
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnNcHitTest(POINT screenPoint);
    LRESULT OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);

    // The window MODE_AUTO found, or null (also in the other modes).
    HWND GetRestoreWindow() const noexcept;
    bool IsFullMode() const noexcept { return m_restore == kFullMode; }

    // The visible application window whose client area covers rect, or null.
    static HWND FindCoveringForegroundWindow(const RECT& rect);

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr UINT_PTR kFullMode = 1;
    UINT_PTR m_restore = 0;  // 0 none, kFullMode, or the window to activate again
};

class CLxTransparentWnd_Instance;

class LXBOARD_API CLxTransparentWnd {
public:
    CLxTransparentWnd();
    virtual ~CLxTransparentWnd();
    CLxTransparentWnd(const CLxTransparentWnd&) = delete;
    CLxTransparentWnd& operator=(const CLxTransparentWnd&) = delete;

    // Builds the tile grid over rect (screen coordinates): invisible tiles owned by parent. A
    // tile that cannot be created leaves a hole. Always TRUE.
    BOOL Create(HWND parent, RECT rect);
    // Destroys every tile (its stylus first). Always TRUE.
    BOOL Destroy();
    // Shows the tiles that the dirty rectangle (screen coordinates) touches, each whole, from the
    // source: a 32-bit premultiplied bitmap of the whole overlay with its origin at the overlay's
    // top-left corner. A tile's first update attaches its stylus input.
    void UpdateWindowRect(HDC source, const RECT& dirty);

    // Called while the pointer is over a tile, so a derived overlay can set its cursor.
    virtual void OnSetCursor();

    const RECT& GetRect() const noexcept { return m_rect; }
    int GetColumns() const noexcept;
    int GetRows() const noexcept;
    // The tile window at row-major index, or null for a hole or an index outside the grid.
    HWND GetTileWindow(int index) const noexcept;
    // Whether the tile at the index has a stylus attached.
    bool TileHasStylus(int index) const noexcept;

protected:
    RECT m_rect{};
    CLxTransparentWnd_Instance* m_instance;
};
