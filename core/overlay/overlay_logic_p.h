#pragma once
// Geometry and numbers of the overlay windows, free of system calls: the tile grid of a tiled
// overlay and the tiles a dirty rectangle touches, the stylus's HIMETRIC to pixel conversion, the
// packing of the tile stylus message and the version test for the stylus.

#include <cstdint>

#include "LxBoard/LxTypes.h"

namespace lxboard::overlay {

constexpr int kTileShift = 9;
constexpr int kTileSize = 1 << kTileShift;  // 512

// Pen-service property values: flicks, tap and barrel feedback, smooth scrolling and flick
// fallback keys off; press-and-hold off as well with the second.
constexpr std::uint32_t kPenServiceFlags = 0x190018;
constexpr std::uint32_t kPenServiceFlagsNoPressAndHold = 0x190019;

struct TileGrid {
    int columns = 0;
    int rows = 0;
};

// ceil(width / 512) columns and ceil(height / 512) rows; an overlay without area has no tiles.
TileGrid ComputeTileGrid(const RECT& overlay) noexcept;

// Tile (column, row)'s screen position: the overlay's corner plus 512 per step.
POINT TileScreenPosition(const RECT& overlay, int column, int row) noexcept;

// The part of the overlay's source bitmap (origin at the overlay's corner) that a tile shows; the
// last column and row are narrower where the overlay is not a multiple of 512.
RECT TileSourceRect(const RECT& overlay, int column, int row) noexcept;

// The tiles to repaint for a dirty rectangle in screen coordinates: from the tile holding its
// top-left corner to the tile holding its bottom-right corner (edges count as inside), each index
// clamped into the grid. `empty` only when the grid has no tiles.
struct TileRange {
    int firstColumn = 0;
    int firstRow = 0;
    int lastColumn = -1;
    int lastRow = -1;
    bool Empty() const noexcept { return lastColumn < firstColumn || lastRow < firstRow; }
};
TileRange DirtyTiles(const TileGrid& grid, const RECT& overlay, const RECT& dirty) noexcept;

// HIMETRIC (0.01 mm) to pixels at a resolution in dots per inch, rounded half up and truncated
// toward zero; a resolution of 0 counts as 96.
int HimetricToPixels(long value, int dpi) noexcept;

// "Windows 7 or later" from the system's major and minor version numbers.
constexpr bool IsWindows7OrLater(unsigned major, unsigned minor) noexcept {
    return major > 6 || (major == 6 && minor >= 1);
}

// The tile stylus message: wParam holds the cursor id (low word) and the kind (high word: 0 down,
// 1 move, 2 up); lParam the screen point, each coordinate cut to 16 bits.
constexpr unsigned kTileStylusDown = 0;
constexpr unsigned kTileStylusMove = 1;
constexpr unsigned kTileStylusUp = 2;
std::uintptr_t PackTileStylusWParam(unsigned cursorId, unsigned kind) noexcept;
std::intptr_t PackTileStylusLParam(int x, int y) noexcept;

}  // namespace lxboard::overlay
