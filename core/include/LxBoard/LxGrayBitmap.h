#pragma once
// The 8-bit coverage canvas on which the stroke engines render their pen paths: a CLxBitmap
// created with 8 bits per pixel, plus the grey rasteriser's drawing operations. Coordinates are
// pixel coordinates (y = 0 at the top); pixel (x, y) is sampled at the integer point (x, y).
// Coverage runs from 0 (untouched) to 255 (fully covered); shapes drawn over each other keep
// the larger value. Every operation does nothing unless the bitmap exists with 8 bits per pixel,
// and nothing outside the bitmap is ever written.

#include <LxBoard/LxBitmap.h>
#include <LxBoard/LxBoardApi.h>

class LXBOARD_API CLxGrayBitmap : public CLxBitmap {
public:
    CLxGrayBitmap();
    ~CLxGrayBitmap();

    // Thick segment from (x0, y0) with width width0 to (x1, y1) with width width1, rounded caps,
    // a soft edge of `feather` pixels; skipStartCap non-zero leaves out the cap at (x0, y0), so
    // that a polyline drawn segment by segment gets one cap per joint.
    void DrawLine(float x0, float y0, float width0, float x1, float y1, float width1, float feather,
                  int skipStartCap);
    // Corners counter-clockwise on the screen (for example top-left, bottom-left, bottom-right,
    // top-right); clockwise corners fill nothing.
    void FillQuadrilateral(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
    // Falls from 255 to 0 over `feather` pixels of distance from the line through the first two
    // corners.
    void FillGradationalQuadrilateral(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                                      float y3, float feather);
    void FillCircle(float cx, float cy, float r);
    // The ring from rInner (255) to rOuter (0).
    void FillGradationalCircle(float cx, float cy, float rInner, float rOuter);
};
