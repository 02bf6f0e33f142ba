/*
 * Implements a fullscreen popup that can give the foreground back to the window it covered, and a
 * transparent overlay built from a grid of layered tile windows. Overlay painting goes from
 * UpdateWindowRect through the tile range to each tile's Update, which hands pixels to the system
 * through one replaceable function pointer. A tile's first update also attaches its stylus input,
 * and stylus events then travel back to the parent window as messages. Window properties carry the
 * touch and pen settings that steer this choice.
 */
#include <windows.h>

#include <vector>

#include "LxBoard/LxOverlay.h"
#include "LxBoard/RealTimeStylus.h"
#include "overlay_logic_p.h"
#include "overlay_seams_p.h"

using namespace lxboard::overlay;

namespace {

constexpr wchar_t kPenServiceProperty[] = L"MicrosoftTabletPenServiceProperty";
constexpr wchar_t kTouchDeviceProperty[] = L"LxBoard.TouchDeviceInUse";
constexpr wchar_t kFullscreenClass[] = L"LxFullscreenWnd";
constexpr wchar_t kTileClass[] = L"LxOverlayTile";

// Shared by the tiles of every overlay. It is never null, because SetLayeredWindowUpdater puts the
// system function in place of a null argument, so Update can call it without a check.
UpdateLayeredWindowFn g_updateLayered = &::UpdateLayeredWindow;

// The version the system really runs, whatever the program's manifest claims.
bool SystemVersion(DWORD& major, DWORD& minor) {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto get = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                           reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
                     : nullptr;
    OSVERSIONINFOW info{};
    // RtlGetVersion expects the structure size to be filled in before the call. It returns 0 on
    // success; otherwise major and minor keep the caller's values.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!get || get(&info) != 0) return false;
    major = info.dwMajorVersion;
    minor = info.dwMinorVersion;
    return true;
}

}  // namespace

namespace lxboard::overlay {
UpdateLayeredWindowFn SetLayeredWindowUpdater(UpdateLayeredWindowFn fn) noexcept {
    UpdateLayeredWindowFn previous = g_updateLayered;
    g_updateLayered = fn ? fn : &::UpdateLayeredWindow;
    return previous;
}
}  // namespace lxboard::overlay

void SetTabletPenServiceProperty(HWND window, BOOL noPressAndHold) {
    ATOM atom = ::GlobalAddAtomW(kPenServiceProperty);
    // The number itself is stored in the handle-sized property value, so there is no memory behind
    // it to free.
    const UINT_PTR value = noPressAndHold ? kPenServiceFlagsNoPressAndHold : kPenServiceFlags;
    ::SetPropW(window, kPenServiceProperty, reinterpret_cast<HANDLE>(value));
    // Gives back the reference taken by GlobalAddAtomW, so repeated calls do not pile up
    // references. A failed add returned 0 and has nothing to release.
    if (atom) ::GlobalDeleteAtom(atom);
}

void SetTouchDeviceInUse(HWND window, BOOL inUse) {
    // The presence of the property is the flag. The stored 1 only has to be non-null, since
    // GetPropW returns null for a missing property.
    if (inUse) {
        ::SetPropW(window, kTouchDeviceProperty, reinterpret_cast<HANDLE>(1));
    } else {
        ::RemovePropW(window, kTouchDeviceProperty);
    }
}

BOOL IsTouchDeviceInUse(HWND window) {
    return window && ::GetPropW(window, kTouchDeviceProperty) ? TRUE : FALSE;
}

BOOL IsWindows7OrLaterSystem() {
    DWORD major = 0, minor = 0;
    // If the version cannot be read, the answer is FALSE, which keeps tiles from attaching a
    // stylus.
    return SystemVersion(major, minor) && IsWindows7OrLater(major, minor) ? TRUE : FALSE;
}

// ---- CLxFullscreenWnd ----

CLxFullscreenWnd::~CLxFullscreenWnd() = default;

// The mode is folded into m_restore: 0 for a plain window, kFullMode as a marker, or the handle of
// the window to bring back. MODE_AUTO that finds no covering window also ends at 0 and so behaves
// like the plain case. The value must be set before CreateEx, because Windows sends WM_NCCALCSIZE
// during creation and OnNcCalcSize reads it.
BOOL CLxFullscreenWnd::Create(Mode mode, const RECT& rect, HWND parent) {
    switch (mode) {
        case MODE_AUTO: m_restore = reinterpret_cast<UINT_PTR>(FindCoveringForegroundWindow(rect)); break;
        case MODE_FULL: m_restore = kFullMode; break;
        default: m_restore = 0; break;
    }
    if (!RegisterClass(kFullscreenClass, CS_HREDRAW | CS_VREDRAW,
                       static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)),
                       ::LoadCursorW(nullptr, IDC_ARROW))) {
        return FALSE;
    }
    return CreateEx(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kFullscreenClass, L"", WS_POPUP, rect, parent,
                    nullptr)
               ? TRUE
               : FALSE;
}

HWND CLxFullscreenWnd::GetRestoreWindow() const noexcept {
    // Values up to kFullMode are markers and not handles, so they yield null.
    return m_restore > kFullMode ? reinterpret_cast<HWND>(m_restore) : nullptr;
}

// Walks down the Z order from the foreground window and returns the first eligible window whose
// client area contains all of rect. The search gives up at the first captioned window that does
// not cover it, because an ordinary window lying on top means nothing below is showing fullscreen.
HWND CLxFullscreenWnd::FindCoveringForegroundWindow(const RECT& rect) {
    DWORD major = 0, minor = 0;
    const bool vistaOrLater = SystemVersion(major, minor) && major >= 6;
    HWND shellDesktop =
        ::FindWindowExW(::GetDesktopWindow(), nullptr, vistaOrLater ? L"WorkerW" : L"Progman", nullptr);
    HWND defView =
        shellDesktop ? ::FindWindowExW(shellDesktop, nullptr, L"SHELLDLL_DefView", nullptr) : nullptr;
    HWND shell = ::GetShellWindow();

    for (HWND w = ::GetForegroundWindow(); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        const LONG_PTR style = ::GetWindowLongPtrW(w, GWL_STYLE);
        const LONG_PTR exStyle = ::GetWindowLongPtrW(w, GWL_EXSTYLE);
        // Skipping layered windows also passes over the overlay's own tiles, which are created
        // with WS_EX_LAYERED.
        if (!(style & WS_VISIBLE) || (exStyle & WS_EX_LAYERED) || w == shell) continue;
        // The client area where it lies on the screen, so windows on every monitor are judged alike.
        RECT client{};
        ::GetClientRect(w, &client);
        ::MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&client), 2);
        RECT both{};
        // The intersection equals rect only when rect lies wholly inside the client area. For a
        // 1920x1080 rect, a client area 1040 high intersects to 1040 and fails. An empty rect is
        // never covered, as IntersectRect then returns FALSE.
        const bool covers = ::IntersectRect(&both, &rect, &client) && ::EqualRect(&both, &rect);
        if (covers) {
            // Windows belonging to the desktop's icon view are passed over without ending the
            // search.
            if (defView && ::GetParent(w) == defView) continue;
            return w;
        }
        // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is
        // compared; a window with just a thin border does not stop the walk.
        if ((style & WS_CAPTION) == WS_CAPTION) return nullptr;
    }
    return nullptr;
}

LRESULT CLxFullscreenWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // Answered here without the base class, so default processing neither paints a frame nor
        // redraws it on activation changes.
        case WM_ACTIVATE:
        case WM_NCPAINT:
        case WM_NCACTIVATE: return 1;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        default: return CLxWnd::WindowProc(msg, wParam, lParam);
    }
}

void CLxFullscreenWnd::OnDestroy() {
    CLxWnd::OnDestroy();
    // Runs after the base class's handling. Only a window found by MODE_AUTO is brought back; the
    // other cases give null here.
    if (HWND restore = GetRestoreWindow()) ::SetForegroundWindow(restore);
}

void CLxFullscreenWnd::OnSize(UINT, int, int) {}

LRESULT CLxFullscreenWnd::OnNcHitTest(POINT) { return HTCLIENT; }

LRESULT CLxFullscreenWnd::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
    // Returning 0 with the rectangle untouched makes the client area fill the whole window. Only a
    // window with m_restore at 0 gets the inset below.
    if (m_restore != 0 || !params) return 0;
    if (!calcValidRects) return DefWindowProc(WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(params));
    // On entry rgrc[0] is the proposed window rectangle, and on return it is the client rectangle.
    // With frame metrics of 4, (0, 0, 800, 600) becomes (4, 4, 796, 595), the bottom losing one
    // extra pixel.
    RECT& r = params->rgrc[0];
    const int cx = ::GetSystemMetrics(SM_CXFRAME);
    const int cy = ::GetSystemMetrics(SM_CYFRAME);
    r.left += cx;
    r.right -= cx;
    r.top += cy;
    r.bottom -= cy + 1;
    return 0;
}

// ---- CLxTransparentWnd ----

class CLxTransparentWnd_Instance {
public:
    // One layered popup showing one cell of the grid. It keeps a plain pointer to its overlay and
    // the parent's handle, owning neither, so the overlay object must outlive it.
    class CTileWnd : public lxw::CLxWnd, public CRTStylus::IRTSNotify {
    public:
        CTileWnd(CLxTransparentWnd* owner, HWND parent, POINT position)
            : m_owner(owner), m_parent(parent), m_position(position) {}

        POINT Position() const noexcept { return m_position; }
        bool HasStylus() const noexcept { return m_stylus.IsAttached(); }

        // Position, size and pixels are set in one call, which is how a tile created with an empty
        // rectangle gets its real size. AC_SRC_ALPHA requires a 32-bit source with premultiplied
        // alpha.
        void Update(HDC source, const RECT& src) {
            POINT dst = m_position;
            SIZE size{src.right - src.left, src.bottom - src.top};
            POINT from{src.left, src.top};
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            g_updateLayered(m_hWnd, nullptr, &dst, &size, source, &from, 0, &blend, ULW_ALPHA);
            if (!m_firstUpdate) {
                // Set before attaching, so input is set up once however often the tile is
                // repainted.
                m_firstUpdate = true;
                AttachInput();
            }
        }

        void Close() {
            // The stylus was created on this window, so it is released while the window still
            // exists.
            m_stylus.Destroy();
            DestroyWindow();
        }

        void OnStylusDown(UINT id, int x, int y) override { Send(id, kTileStylusDown, x, y); }
        void OnStylusUp(UINT id, int x, int y) override { Send(id, kTileStylusUp, x, y); }
        void OnStylusMove(UINT id, int x, int y) override { Send(id, kTileStylusMove, x, y); }

    protected:
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
            switch (msg) {
                // Returning TRUE ends cursor processing, so the class arrow is not applied and the
                // choice is left to the overlay's OnSetCursor.
                case WM_SETCURSOR: m_owner->OnSetCursor(); return TRUE;
                case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
                default: return CLxWnd::WindowProc(msg, wParam, lParam);
            }
        }

    private:
        // Uses the real-time stylus only on Windows 7 or later and when the parent is not marked
        // as having a touch device in use. In the other cases, and when the stylus cannot be
        // created, the tile gets the pen-service property with press-and-hold off. The mark is
        // read once, so changing it later does not affect a tile already set up.
        void AttachInput() {
            bool attached = false;
            if (IsWindows7OrLaterSystem() && !IsTouchDeviceInUse(m_parent))
                attached = m_stylus.Create(m_hWnd, this) != FALSE;
            if (!attached) SetTabletPenServiceProperty(m_hWnd, TRUE);
        }

        // SendMessageW returns only after the parent has handled the event, so a slow handler
        // holds up the stylus callback. Events are dropped once the parent window is gone.
        void Send(UINT id, unsigned kind, int x, int y) {
            if (!m_parent || !::IsWindow(m_parent)) return;
            ::SendMessageW(m_parent, UM_TILE_STYLUS, PackTileStylusWParam(id, kind),
                           PackTileStylusLParam(x, y));
        }

        CLxTransparentWnd* m_owner;
        HWND m_parent;
        POINT m_position;
        CRTStylus m_stylus;
        bool m_firstUpdate = false;
    };

    TileGrid grid;
    std::vector<CTileWnd*> tiles;  // row-major; null where a tile window could not be made
};

CLxTransparentWnd::CLxTransparentWnd() : m_instance(new CLxTransparentWnd_Instance) {}

CLxTransparentWnd::~CLxTransparentWnd() { delete m_instance; }

void CLxTransparentWnd::OnSetCursor() {}

BOOL CLxTransparentWnd::Create(HWND parent, RECT rect) {
    using Tile = CLxTransparentWnd_Instance::CTileWnd;
    // A second Create replaces the earlier tiles; appending to them would break the row-major
    // index.
    if (!m_instance->tiles.empty()) Destroy();
    m_instance->grid = ComputeTileGrid(rect);
    lxw::CLxWnd::RegisterClass(kTileClass, CS_HREDRAW | CS_VREDRAW,
                               static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)),
                               ::LoadCursorW(nullptr, IDC_ARROW));
    for (int row = 0; row < m_instance->grid.rows; ++row) {
        for (int column = 0; column < m_instance->grid.columns; ++column) {
            auto* tile = new Tile(this, parent, TileScreenPosition(rect, column, row));
            const RECT none{0, 0, 0, 0};
            if (tile->CreateEx(WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kTileClass, L"",
                               WS_POPUP | WS_VISIBLE | WS_SYSMENU, none, parent, nullptr)) {
                ::SetWindowPos(tile->GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0,
                               SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            } else {
                delete tile;
                // A failed tile keeps its slot as null, so later tiles stay at row * columns +
                // column.
                tile = nullptr;
            }
            m_instance->tiles.push_back(tile);
        }
    }
    // UpdateWindowRect measures against this rectangle, so it must be the one the grid was
    // computed from.
    m_rect = rect;
    return TRUE;
}

BOOL CLxTransparentWnd::Destroy() {
    // With the grid emptied first, an UpdateWindowRect call made while tiles are closing finds an
    // empty range and returns. Tiles are then closed in reverse order of creation.
    m_instance->grid = TileGrid{};
    for (auto it = m_instance->tiles.rbegin(); it != m_instance->tiles.rend(); ++it) {
        if (*it) {
            (*it)->Close();
            delete *it;
        }
    }
    m_instance->tiles.clear();
    return TRUE;
}

// Each touched tile is redrawn whole, not just its dirty part. The source must therefore hold
// valid pixels for the full area of those tiles.
void CLxTransparentWnd::UpdateWindowRect(HDC source, const RECT& dirty) {
    const TileGrid& grid = m_instance->grid;
    const TileRange range = DirtyTiles(grid, m_rect, dirty);
    if (range.Empty()) return;
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            // With 3 columns, row 1 and column 2 give index 1 * 3 + 2 = 5.
            const size_t index =
                static_cast<size_t>(row) * static_cast<size_t>(grid.columns) + static_cast<size_t>(column);
            if (index >= m_instance->tiles.size() || !m_instance->tiles[index]) continue;
            m_instance->tiles[index]->Update(source, TileSourceRect(m_rect, column, row));
        }
    }
}

int CLxTransparentWnd::GetColumns() const noexcept { return m_instance->grid.columns; }
int CLxTransparentWnd::GetRows() const noexcept { return m_instance->grid.rows; }

// The index is row-major. An index out of range and a tile that could not be made both give null,
// so callers cannot tell them apart.
HWND CLxTransparentWnd::GetTileWindow(int index) const noexcept {
    if (index < 0 || static_cast<size_t>(index) >= m_instance->tiles.size() || !m_instance->tiles[index])
        return nullptr;
    return m_instance->tiles[static_cast<size_t>(index)]->GetSafeHwnd();
}

// Stays false until the tile's first Update, since the stylus is attached there, and also
// afterwards if the tile fell back to the pen-service property.
bool CLxTransparentWnd::TileHasStylus(int index) const noexcept {
    if (index < 0 || static_cast<size_t>(index) >= m_instance->tiles.size() || !m_instance->tiles[index])
        return false;
    return m_instance->tiles[static_cast<size_t>(index)]->HasStylus();
}
