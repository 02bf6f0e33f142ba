#pragma once
// Aliased shapes on an 8-bit coverage plane, for the regular-polygon engine: a filled polygon and
// thick outlines with round joins and caps, each pixel sampled at its integer point and written
// with one value. Platform-neutral and exact to the pixel on every platform.

#include "LxGrayRaster_p.h"

#include <LxBoard/LxTypes.h>

namespace BoardContentsInterface {
namespace Stroke {

struct ShapeClip {
    int left, top, right, bottom;  // right and bottom exclusive
};

// Writes value into every pixel whose point lies inside the polygon (even-odd rule, points on
// the lower and right boundary excluded).
void FillPolygonAliased(const lxboard::raster::Plane& plane, const ShapeClip& clip, const float* xs,
                        const float* ys, int n, BYTE value);

// Writes value into every pixel whose point lies within radius of the segment.
void StrokeSegmentAliased(const lxboard::raster::Plane& plane, const ShapeClip& clip, float x0, float y0,
                          float x1, float y1, float radius, BYTE value);

// The closed outline of the polygon with a pen of the given width (at least one pixel).
void StrokePolygonAliased(const lxboard::raster::Plane& plane, const ShapeClip& clip, const float* xs,
                          const float* ys, int n, float penWidth, BYTE value);

}  // namespace Stroke
}  // namespace BoardContentsInterface
