/*
 * Turns rectangles, tile indexes and stylus values into numbers from the arguments alone, keeping
 * no state. The grid counted by ComputeTileGrid bounds the indexes DirtyTiles returns, and those
 * go on to TileSourceRect. All of these calls must get the same overlay rectangle, or tiles and
 * pixels no longer match.
 */
#include "overlay_logic_p.h"

#include <algorithm>

namespace lxboard::overlay {

TileGrid ComputeTileGrid(const RECT& overlay) noexcept {
    TileGrid grid;
    // Counting in long long keeps the last step from overflowing near the end of the LONG range. A
    // width of 1300 is counted at 0, 512 and 1024, so 3 columns.
    for (long long y = overlay.top; y < overlay.bottom; y += kTileSize) {
        ++grid.rows;
        if (grid.rows == 1) {
            for (long long x = overlay.left; x < overlay.right; x += kTileSize) ++grid.columns;
        }
    }
    // Without columns there is no tile in any row.
    if (grid.columns == 0) grid.rows = 0;
    return grid;
}

POINT TileScreenPosition(const RECT& overlay, int column, int row) noexcept {
    POINT p;
    p.x = overlay.left + column * kTileSize;
    p.y = overlay.top + row * kTileSize;
    return p;
}

RECT TileSourceRect(const RECT& overlay, int column, int row) noexcept {
    const LONG width = overlay.right - overlay.left;
    const LONG height = overlay.bottom - overlay.top;
    RECT r;
    r.left = column * kTileSize;
    r.top = row * kTileSize;
    // In a 1300-wide overlay, column 2 starts at 1024 and ends at min(1536, 1300), leaving it 276
    // wide.
    r.right = std::min<LONG>(r.left + kTileSize, width);
    r.bottom = std::min<LONG>(r.top + kTileSize, height);
    return r;
}

TileRange DirtyTiles(const TileGrid& grid, const RECT& overlay, const RECT& dirty) noexcept {
    TileRange range;
    if (grid.columns <= 0 || grid.rows <= 0) return range;
    // Arithmetic shifts: a rectangle left of or above the overlay rounds down to a negative tile.
    const long long left = static_cast<long long>(dirty.left) - overlay.left;
    const long long top = static_cast<long long>(dirty.top) - overlay.top;
    const long long right = static_cast<long long>(dirty.right) - overlay.left;
    const long long bottom = static_cast<long long>(dirty.bottom) - overlay.top;
    auto clampColumn = [&](long long v) {
        return static_cast<int>(std::clamp<long long>(v >> kTileShift, 0, grid.columns - 1));
    };
    auto clampRow = [&](long long v) {
        return static_cast<int>(std::clamp<long long>(v >> kTileShift, 0, grid.rows - 1));
    };
    // A right edge at 512 gives 512 >> 9 = 1, so column 1 is included as well.
    range.firstColumn = clampColumn(left);
    range.firstRow = clampRow(top);
    range.lastColumn = clampColumn(right);
    range.lastRow = clampRow(bottom);
    return range;
}

int HimetricToPixels(long value, int dpi) noexcept {
    if (dpi == 0) dpi = 96;
    // At 96 dpi a pixel is about 26.46 units, so 100 becomes 3.78 + 0.5 = 4.28, cut to 4.
    return static_cast<int>(static_cast<double>(value) / (2540.0 / dpi) + 0.5);
}

std::uintptr_t PackTileStylusWParam(unsigned cursorId, unsigned kind) noexcept {
    return static_cast<std::uintptr_t>((cursorId & 0xFFFFu) | ((kind & 0xFFFFu) << 16));
}

std::intptr_t PackTileStylusLParam(int x, int y) noexcept {
    // The masks keep a negative x out of y's half: (-1, 2) packs to 0x0002FFFF. The receiver must
    // read each half as signed 16 bits to get -1 back.
    std::uint32_t packed =
        (static_cast<std::uint32_t>(x) & 0xFFFFu) | ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16);
    return static_cast<std::intptr_t>(packed);
}

}  // namespace lxboard::overlay
