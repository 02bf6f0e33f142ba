#pragma once
// Point-in-polygon as a GDI region of the polygon answers it (CreatePolygonRgn with the alternate
// fill mode, then PtInRegion), computed without GDI: the scanline edge walk of the region code,
// which takes for each scanline y from each non-horizontal edge (top y <= scanline < bottom y) a
// Bresenham x and covers the pixels x0 <= x < x1 between pairs of sorted crossings.

#include <LxBoard/LxTypes.h>

namespace lxskin {

// points: count vertices (the figure closes by itself). Fewer than 3 vertices cover nothing.
bool PolygonRegionContains(const POINT* points, int count, LONG x, LONG y) noexcept;

}  // namespace lxskin
