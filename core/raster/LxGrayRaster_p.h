#pragma once
// The anti-aliased grey rasteriser on plain memory: an 8-bit coverage plane stored bottom-up
// (row y of the drawing, y = 0 at the top, begins at bits + (height - 1 - y) * stride).
// CLxGrayBitmap hands its pixels to these functions; the stroke engines, tests, fuzzing and
// benchmarks may call them directly on any buffer of that layout.
//
// Coverage is 0 (untouched) to 255 (fully covered). A pixel (x, y) is sampled at the integer
// point (x, y). Solid shapes write 255; gradational shapes keep the larger of old and new value.
// Nothing is ever written outside [0, width) x [0, height); a plane with no bits, a width or
// height below 1, or a stride narrower than the width is left alone, and so is a call with a
// NaN or infinite argument.

#include <LxBoard/LxBoardApi.h>
#include <LxBoard/LxTypes.h>

namespace lxboard::raster {

struct Plane {
    BYTE* bits;
    int width;
    int height;
    int stride;  // bytes from one stored row to the next (rows are stored bottom-up)
};

// Thick segment from (x0, y0) with width width0 to (x1, y1) with width width1, rounded caps and
// a soft edge of `feather` pixels; skipStartCap non-zero leaves out the cap at (x0, y0).
LXBOARD_API void DrawLine(const Plane& plane, float x0, float y0, float width0, float x1, float y1,
                          float width1, float feather, int skipStartCap);

// Corners in order around the quadrilateral, counter-clockwise on the screen (y down), for
// example top-left, bottom-left, bottom-right, top-right. Clockwise corners fill nothing.
LXBOARD_API void FillQuadrilateral(const Plane& plane, float x0, float y0, float x1, float y1, float x2,
                                   float y2, float x3, float y3);

// As FillQuadrilateral, with a value falling from 255 to 0 over `feather` pixels of distance
// from the line through the first two corners.
LXBOARD_API void FillGradationalQuadrilateral(const Plane& plane, float x0, float y0, float x1, float y1,
                                              float x2, float y2, float x3, float y3, float feather);

LXBOARD_API void FillCircle(const Plane& plane, float cx, float cy, float r);

// The ring between rInner and rOuter, falling from 255 at rInner to 0 at rOuter.
LXBOARD_API void FillGradationalCircle(const Plane& plane, float cx, float cy, float rInner, float rOuter);

}  // namespace lxboard::raster
